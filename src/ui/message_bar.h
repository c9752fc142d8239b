// The message log on screen: the terminal view that paints the newest entries, the docking
// message bar that owns the store, and saving the entries to a file.
#pragma once

#include <QDockWidget>
#include <QFont>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "host/message_store.h"

class QTimer;

// Paints the newest entries of a store that fit its height, one entry a row, oldest at the top.
class CTerminalView : public QWidget {
public:
    explicit CTerminalView(CMessageStore* store, QWidget* parent = nullptr);

    // Rows that fit the client height (whole rows only) and the row height in pixels.
    int RowHeight() const;
    int VisibleRows() const;
    const std::vector<std::string>& Snapshot() const { return m_snapshot; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PollStore();

    CMessageStore* m_pStore;
    QFont m_font;
    std::vector<std::string> m_snapshot;
    uint64_t m_paintedGeneration = ~uint64_t(0);
    QTimer* m_pPoll;
};

// A log entry as the view shows it: ASCII and UTF-8 texts (host paths) as they are, any other
// 8-bit text as Shift-JIS, the code page of the log's own Japanese texts. Display only: the
// entries themselves, and Save Messages, keep their bytes.
QString DisplayText(const std::string& entry);

// Runs the save dialog and writes every entry, byte for byte, oldest first. Restores the current
// directory on every path. Returns true in every case.
bool SaveMessagesWithDialog(QWidget* parent, CMessageStore& store);
// Writes the entries back to back; false (and a file error box) when the file cannot be written.
bool WriteMessages(QWidget* parent, CMessageStore& store, const QString& path);

// The docking bar holding the message log (window text "Massages").
class CMessageBar : public QDockWidget {
public:
    static constexpr int kBarId = 123;

    explicit CMessageBar(QWidget* parent);

    // Stores text as one entry unless the store is busy; callable on any thread.
    void AppendLine(const char* text) { m_entries.AppendLine(text); }
    bool SaveMessages() { return SaveMessagesWithDialog(parentWidget(), m_entries); }

    CMessageStore& Store() { return m_entries; }
    CTerminalView* View() { return m_pView; }

private:
    CMessageStore m_entries;
    CTerminalView* m_pView;
};
