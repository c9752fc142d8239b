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
    const QFont& TextFont() const { return m_font; }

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

    // The bar's own saved sizes under the profile name: its height docked at the top or bottom
    // and its width docked at a side. Loaded before the main window's layout, while that window
    // may not have its size yet: the bar then takes its saved size at each resize of the main
    // window until it has it whole, or until the user takes the main window's bars in hand.
    void LoadState(const QString& profileName);
    void SaveState(const QString& profileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The saved size of the side the bar is docked at (0 when floating or nothing is saved).
    int WantedSize(Qt::Orientation* orientation);

    CMessageStore m_entries;
    CTerminalView* m_pView;
    QSize m_docked;             // width at a side, height at the top or bottom (0: none saved)
    bool m_bRestoring = false;  // the saved size has not yet been shown whole
};
