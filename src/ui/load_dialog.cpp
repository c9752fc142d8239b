/*
 * Builds a modal dialog that embeds a non-native file chooser as a child widget above a fixed-size
 * panel holding a start-address field, a "Set as PC" box and a disabled size field. Confirming a
 * file in the chooser runs OnFileNameOK, which copies the path, the parsed address and the box's
 * state into the public members and accepts the dialog. Cancelling the chooser rejects it. The
 * constructor calls OnInitDialog last because that method needs the fields to exist.
 */
#include "ui/load_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "machine/debug_text.h"
#include "ui/dialog_units.h"

CFDlgLoad::CFDlgLoad(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LoadDialog"));
    setWindowTitle(QStringLiteral("Load to memory"));
    auto* layout = new QVBoxLayout(this);

    // The chooser lists every file and accepts a typed name of a file that does not exist.
    m_pFiles = new QFileDialog(this, Qt::Widget);
    m_pFiles->setObjectName(QStringLiteral("LoadFileDialog"));
    // With window flags of a plain widget, the chooser sits inside the layout instead of opening
    // as a window of its own.
    m_pFiles->setWindowFlags(Qt::Widget);
    m_pFiles->setOption(QFileDialog::DontUseNativeDialog);
    m_pFiles->setAcceptMode(QFileDialog::AcceptOpen);
    m_pFiles->setFileMode(QFileDialog::AnyFile);
    m_pFiles->setDirectory(QDir::currentPath());
    layout->addWidget(m_pFiles);

    auto* fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("LoadFields"));
    // Dlu turns dialog units into pixels for this panel's font, so every geometry below scales
    // with it.
    const ui::DialogUnits Dlu(fields);
    fields->setFixedSize(Dlu.Size(222, 31));
    m_pAddress = new QLineEdit(fields);
    m_pAddress->setObjectName(QStringLiteral("editStartAddress"));
    m_pAddress->setGeometry(Dlu(66, 0, 50, 12));
    auto* address = new QLabel(QStringLiteral("Start Address:"), fields);
    address->setGeometry(Dlu(7, 1, 43, 8));
    ui::WidenToText(address);
    m_pSetAsPC = new QCheckBox(QStringLiteral("Set as PC"), fields);
    m_pSetAsPC->setObjectName(QStringLiteral("checkSetAsPC"));
    m_pSetAsPC->setGeometry(Dlu(126, 2, 46, 10));
    ui::WidenToText(m_pSetAsPC);
    m_pSize = new QLineEdit(fields);
    m_pSize->setObjectName(QStringLiteral("editSize"));
    m_pSize->setGeometry(Dlu(66, 15, 50, 14));
    auto* size = new QLabel(QStringLiteral("Size:"), fields);
    size->setGeometry(Dlu(8, 20, 35, 8));
    ui::WidenToText(size);
    layout->addWidget(fields);

    // Only this route reaches accept, so the members are filled whenever the dialog ends with OK.
    connect(m_pFiles, &QFileDialog::fileSelected, this,
            [this](const QString& path) { OnFileNameOK(path); });
    // Cancel inside the embedded chooser ends the whole dialog.
    connect(m_pFiles, &QDialog::rejected, this, &QDialog::reject);
    OnInitDialog();
}

void CFDlgLoad::OnInitDialog() {
    m_pSize->setEnabled(false);  // never read: the whole file is loaded
    m_pSetAsPC->setChecked(true);
    m_pAddress->setText(QStringLiteral("06004000"));
}

void CFDlgLoad::OnFileNameOK(const QString& path) {
    m_strPath = QDir::toNativeSeparators(path);
    m_nAddress = debug_text::ParseAddress(m_pAddress->text().toLocal8Bit().toStdString());
    // Stored as 1 or 0 rather than as a bool.
    m_bSetAsPC = m_pSetAsPC->isChecked() ? 1 : 0;
    accept();
}
