// The earlier program's "Load to memory" dialog: a file chooser with the Start Address, Set as
// PC and Size fields below it.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QCheckBox;
class QFileDialog;
class QLineEdit;

class CFDlgLoad : public QDialog {
public:
    explicit CFDlgLoad(QWidget* parent);

    // Opens with "06004000", "Set as PC" ticked and Size disabled, every time.
    void OnInitDialog();
    // Takes the confirmed name and the fields; the dialog then ends with OK.
    void OnFileNameOK(const QString& path);
    QFileDialog* FileDialog() const { return m_pFiles; }

    QString m_strPath;
    uint32_t m_nAddress = 0;
    uint8_t m_bSetAsPC = 0;

private:
    QFileDialog* m_pFiles = nullptr;
    QLineEdit* m_pAddress = nullptr;
    QCheckBox* m_pSetAsPC = nullptr;
    QLineEdit* m_pSize = nullptr;
};
