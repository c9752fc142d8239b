#include "ui/debug_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "cd/cd_snapshot.h"
#include "machine/saturn.h"
#include "ui/dialog_units.h"
#include "ui/main_frame.h"

namespace {

// A debug window: tells its frame when the user closes it, so the frame lets go at once.
class CDebugSubWindow : public QMdiSubWindow {
public:
    std::function<void()> m_onClose;
    bool m_bFocusView = false;  // the frame hands the keyboard focus on to its view

protected:
    void closeEvent(QCloseEvent* event) override {
        QMdiSubWindow::closeEvent(event);
        if (event->isAccepted() && m_onClose) m_onClose();
    }
    void focusInEvent(QFocusEvent* event) override {
        QMdiSubWindow::focusInEvent(event);
        if (m_bFocusView && widget() != nullptr) widget()->setFocus(Qt::OtherFocusReason);
    }
};

// The memory window's spin control: two arrows, and the Up and Down keys while it has the focus
// (upper arrow -1, lower arrow +1).
class CSpinControl : public QWidget {
public:
    CSpinControl(QWidget* parent, std::function<void(int)> onDelta)
        : QWidget(parent), m_onDelta(std::move(onDelta)) {
        setObjectName(QStringLiteral("spinMemory"));
        setFocusPolicy(Qt::StrongFocus);
        m_up = Arrow(QStringLiteral("spinUp"), Qt::UpArrow, -1);
        m_down = Arrow(QStringLiteral("spinDown"), Qt::DownArrow, 1);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int half = height() / 2;
        m_up->setGeometry(0, 0, width(), half);
        m_down->setGeometry(0, half, width(), height() - half);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Up) m_onDelta(-1);
        else if (event->key() == Qt::Key_Down) m_onDelta(1);
        else QWidget::keyPressEvent(event);
    }

private:
    QToolButton* Arrow(const QString& name, Qt::ArrowType type, int delta) {
        auto* arrow = new QToolButton(this);
        arrow->setObjectName(name);
        arrow->setArrowType(type);
        arrow->setFocusPolicy(Qt::NoFocus);
        QObject::connect(arrow, &QToolButton::clicked, this, [this, delta] {
            setFocus(Qt::MouseFocusReason);
            m_onDelta(delta);
        });
        return arrow;
    }

    std::function<void(int)> m_onDelta;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};

// A label; one whose text marks a mnemonic names the control it focuses (its buddy).
QLabel* Label(QWidget* parent, const QString& text, QRect r, QWidget* buddy = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(r);
    if (buddy != nullptr) label->setBuddy(buddy);
    ui::WidenToText(label);
    return label;
}

QLineEdit* Edit(QWidget* parent, const QString& name, QRect r, bool readOnly) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(r);
    edit->setReadOnly(readOnly);
    return edit;
}

// A form's mnemonic acts while the focus is in that form, as a dialog's keys do, so it never
// clashes with the main window's accelerators or another window's mnemonics.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, QRect r) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(r);
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    if (!mnemonic.isEmpty()) {
        button->setShortcut(QKeySequence());
        auto* key = new QShortcut(mnemonic, parent, button, [button] { button->animateClick(); },
                                  Qt::WidgetWithChildrenShortcut);
        key->setObjectName(QString::fromLatin1(name) + QStringLiteral("Key"));
    }
    return button;
}

// A form on a template of dlu dialog units, drawn in font.
QWidget* NewForm(const char* name, QSize dlu, const QFont& font = QApplication::font()) {
    auto* form = new QWidget;
    form->setObjectName(QString::fromLatin1(name));
    form->setFont(font);
    form->setMinimumSize(ui::DialogUnits(font).Size(dlu.width(), dlu.height()));
    return form;
}

// The forms of the windows whose frames fix their size draw in a smaller font than the toolkit's,
// near the templates' own units for which those sizes were made, so that they fit the windows:
// 8 points, and 7.5 for the MC68000 form, whose window is the lowest for its template.
constexpr double kFixedWindowPoints = 8;
constexpr double kMc68kPoints = 7.5;

std::string Text(const QLineEdit* edit) { return edit->text().toLocal8Bit().toStdString(); }

// The memory window's named regions.
struct MemoryRegion {
    const char* name;
    const char* address;
};
constexpr MemoryRegion memory_view_regions[] = {
    {"rom", "00000000"},        {"SMPC", "00100000"},       {"BackUp-Ram", "00180000"},
    {"Work-Ram-L", "00200000"}, {"MINIT", "01000000"},      {"SINIT", "01800000"},
    {"A-Bus CS0", "02000000"},  {"A-Bus CS1", "04000000"},  {"A-Bus ???", "05000000"},
    {"A-Bus CS2", "05800000"},  {"CD-ROM", "05890000"},     {"Sound", "05A00000"},
    {"VDP1 REG", "05C00000"},   {"VDP1 REG", "05D00000"},   {"VDP2 VRAM", "05E00000"},
    {"VDP2 COLOR", "05F00000"}, {"VDP2 REG", "05F80000"},   {"SCU  REG", "05FE0000"},
    {"Work-Ram-H", "06000000"},
};
constexpr int kCdRomRow = 10;
constexpr int kVdp1FrameBufferRow = 12;

}  // namespace

// ---- SH-2 register window -----------------------------------------------------------------------

QWidget* CSh2View::CreateView() {
    const bool full = m_variant == Variant::V06;
    QWidget* form = NewForm("CSh2View", full ? QSize(254, 147) : QSize(212, 136),
                            ui::FormFont(kFixedWindowPoints));
    const ui::DialogUnits Dlu(form);
    // Columns: R00-R07, R08-R15, then SR GBR VBR MACH MACL PR PC (fields 22 16 17 18 19 21 20).
    const int labelX[3] = {7, full ? 88 : 72, full ? 170 : 140};
    const int editW = full ? 50 : 45;
    for (int n = 0; n < 16; ++n) {
        const int column = n / 8, y = 7 + (n % 8) * 15;
        const QString name = QStringLiteral("R%1").arg(n, 2, 10, QLatin1Char('0'));
        Label(form, name, Dlu(labelX[column], y + 2, 20, 8));
        m_fields[size_t(n)] =
            Edit(form, QStringLiteral("edit") + name, Dlu(labelX[column] + 20, y, editW, 12), true);
    }
    const struct {
        const char* name;
        size_t field;
    } right[] = {{"SR", 22}, {"GBR", 16}, {"VBR", 17}, {"MACH", 18}, {"MACL", 19}, {"PR", 21},
                 {"PC", 20}};
    for (int i = 0; i < 7; ++i) {
        const QString name = QString::fromLatin1(right[i].name);
        Label(form, name, Dlu(labelX[2], 9 + i * 15, 26, 8));
        m_fields[right[i].field] =
            Edit(form, QStringLiteral("edit") + name, Dlu(labelX[2] + 26, 7 + i * 15, editW, 12), true);
    }
    auto* enable = new QCheckBox(QStringLiteral("Enable"), form);
    enable->setObjectName(QStringLiteral("checkEnable"));
    enable->setGeometry(Dlu(labelX[2], 7 + 7 * 15, 50, 10));
    ui::WidenToText(enable);
    enable->setChecked(true);  // ticked on every creation
    m_bEnabled.store(true, std::memory_order_release);
    QObject::connect(enable, &QCheckBox::toggled, form,
                     [this](bool on) { m_bEnabled.store(on, std::memory_order_release); });
    if (full) {
        QObject::connect(Button(form, "buttonPause", QStringLiteral("&Pause"), Dlu(7, 128, 50, 14)),
                         &QPushButton::clicked, form, [this] { OnPause(); });
        QObject::connect(Button(form, "buttonStepIn", QStringLiteral("&Step-In"), Dlu(62, 128, 50, 14)),
                         &QPushButton::clicked, form, [this] { OnStepIn(); });
        QObject::connect(Button(form, "buttonGo", QStringLiteral("&Go"), Dlu(117, 128, 50, 14)),
                         &QPushButton::clicked, form, [this] { OnGo(); });
        QObject::connect(Button(form, "buttonEditBreakPoint", QStringLiteral("Edit &BreakPoint"),
                                Dlu(172, 128, 70, 14)),
                         &QPushButton::clicked, form, [this] { OnEditBreakPoint(); });
    }
    m_pForm = form;
    return form;
}

void CSh2View::ShowFields(const std::array<std::string, debug_text::kSh2FieldCount>& fields) {
    if (!Enabled()) return;
    for (size_t i = 0; i < debug_text::kSh2FieldCount; ++i) {
        if (m_fields[i].isNull()) return;  // the window went meanwhile
        m_fields[i]->setText(QString::fromStdString(fields[i]));
    }
}

void CSh2View::OnPause() {
    if (m_pSaturn != nullptr) m_pSaturn->Pause();
}

void CSh2View::OnStepIn() {
    if (m_pSaturn != nullptr) m_pSaturn->Step();
}

void CSh2View::OnGo() {
    if (m_pSaturn != nullptr) m_pSaturn->Go();
}

void CSh2View::OnEditBreakPoint() {
    CBreakPointDlg dialog(CMainFrame::Instance());
    if (m_pSaturn == nullptr) return;
    dialog.m_breakPoints = m_pSaturn->GetBreakPoints();
    // The loop takes the replaced list whole, between two iterations.
    if (dialog.DoModal() == QDialog::Accepted && m_pSaturn != nullptr) {
        m_pSaturn->SetBreakPoints(dialog.GetBreakPoints());
    }
}

// ---- Breakpoint editor --------------------------------------------------------------------------

CBreakPointDlg::CBreakPointDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BreakPointDlg"));
    setWindowTitle(QStringLiteral("BreakPoint Editor"));
    const ui::DialogUnits Dlu(this);
    setFixedSize(Dlu.Size(131, 207));
    m_edit = Edit(this, QStringLiteral("editAddress"), Dlu(7, 7, 70, 12), false);
    auto* add = Button(this, "buttonAdd", QStringLiteral("ADD"), Dlu(81, 6, 43, 14));
    m_listBox = new QListWidget(this);
    m_listBox->setObjectName(QStringLiteral("listBreakPoints"));
    m_listBox->setGeometry(Dlu(7, 24, 70, 176));
    m_listBox->setSortingEnabled(true);
    m_listBox->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* del = Button(this, "buttonDel", QStringLiteral("DEL"), Dlu(81, 24, 43, 14));
    auto* ok = Button(this, "buttonOk", QStringLiteral("OK"), Dlu(81, 168, 43, 14));
    ok->setDefault(true);
    auto* cancel = Button(this, "buttonCancel", QStringLiteral("ｷｬﾝｾﾙ"), Dlu(81, 186, 43, 14));
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDel(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        m_strAddress = m_edit->text();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CBreakPointDlg::DoModal() {
    RefreshList();
    return exec();
}

void CBreakPointDlg::RefreshList() {
    m_listBox->clear();
    std::vector<std::string> texts;
    m_breakPoints.ToStrings(texts);
    for (const std::string& text : texts) m_listBox->addItem(QString::fromStdString(text));
}

void CBreakPointDlg::OnAdd() {
    m_strAddress = m_edit->text();
    m_breakPoints.Add(debug_text::ParseAddress(m_strAddress.toLocal8Bit().toStdString()));
    RefreshList();
}

void CBreakPointDlg::OnDel() {
    QListWidgetItem* selected = m_listBox->currentItem();
    if (selected == nullptr || !selected->isSelected()) return;
    m_breakPoints.Remove(debug_text::ParseAddress(selected->text().toStdString()));
    RefreshList();
}

// ---- Memory window ------------------------------------------------------------------------------

namespace {

// The memory form's template, in dialog units, and where the dump stands in it.
constexpr QSize kMemoryTemplate(328, 281);
constexpr int kDumpLeft = 4, kDumpTop = 25;

// The room a dump takes in its edit, drawn in font: its longest line and all its lines, with the
// edit's frame and margins, so that it shows whole with no scroll bar.
QSize DumpSize(const QPlainTextEdit& edit, const QFont& font) {
    const uint8_t zeros[debug_text::kDumpBytes] = {};
    const QString dump = QString::fromLatin1(debug_text::MemoryDump(0, zeros));
    const QStringList lines = dump.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    qreal width = 0, height = 0;
    for (const QString& text : lines) {  // laid out as the edit lays out its lines
        QTextLayout layout(text, font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        width = std::max(width, line.naturalTextWidth());
        height += std::ceil(line.height());
    }
    const int margins = 2 * (int(std::ceil(edit.document()->documentMargin())) + edit.frameWidth());
    // One pixel more each way: the cursor's column and the edit's test for a whole last line.
    return QSize(int(std::ceil(width)) + margins + edit.cursorWidth() + 1,
                 int(height) + margins + 2);
}

// The smallest pixel size the dump is drawn in; below it the edit scrolls instead.
constexpr int kMinDumpPixels = 6;

// The largest pixel size from `from` down to `to` at which a dump in font fits room; 0 when none.
int FitPixels(const QPlainTextEdit& edit, QFont font, QSize room, int from, int to) {
    for (int pixels = from; pixels >= to; --pixels) {
        font.setPixelSize(pixels);
        const QSize need = DumpSize(edit, font);
        if (need.width() <= room.width() && need.height() <= room.height()) return pixels;
    }
    return 0;
}

// The dump's font: the desktop's fixed-pitch family at the largest pixel size at which the
// columns fit the room's width, if its 32 lines fit there too. Families differ most in their
// line spacing: where the desktop's lines are too tall for that size, another fixed-pitch family
// whose lines fit at a larger size (up to that one) is taken, else the desktop's own, smaller.
// A desktop "monospace" that does not draw the dump in columns (it may resolve to a proportional
// family) gives way to the first family that does.
QFont DumpFont(const QPlainTextEdit& edit, QSize room) {
    QFont font = ui::InColumns(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QStringList families = QFontDatabase::families(QFontDatabase::Latin);
    // No line is lower than its font's pixel size: no larger size fits 32 of them.
    const int most = std::max(kMinDumpPixels, room.height() / 32);
    const QSize width(room.width(), QWIDGETSIZE_MAX);
    const int wide = std::max(kMinDumpPixels, FitPixels(edit, font, width, most, kMinDumpPixels));
    int best = FitPixels(edit, font, room, wide, kMinDumpPixels);
    for (const QString& family : families) {
        if (best >= wide) break;
        if (!ui::ColumnFamily(family)) continue;
        const QFont other(family);
        const int above = std::max(best + 1, kMinDumpPixels);
        if (const int pixels = FitPixels(edit, other, room, wide, above)) {
            best = pixels;
            font = other;
        }
    }
    font.setPixelSize(std::max(best, kMinDumpPixels));
    return font;
}

}  // namespace

QWidget* CMemoryView::CreateView() {
    QWidget* form = NewForm("CMemoryView", kMemoryTemplate, ui::FormFont(kFixedWindowPoints));
    m_pForm = form;
    const ui::DialogUnits Dlu(form);
    m_comboRegion = new QComboBox(form);
    m_comboRegion->setObjectName(QStringLiteral("comboRegion"));
    m_comboRegion->setGeometry(Dlu(7, 7, 80, 12));
    Label(form, QStringLiteral("Start Addres"), Dlu(91, 9, 52, 8));
    m_address = Edit(form, QStringLiteral("editAddress"), Dlu(144, 7, 58, 12), false);
    m_address->setText(QStringLiteral("00000000"));
    auto* update = Button(form, "buttonUpdate", QStringLiteral("Update"), Dlu(206, 6, 50, 14));
    m_dump = new QPlainTextEdit(form);
    m_dump->setObjectName(QStringLiteral("editDump"));
    m_dump->setReadOnly(true);
    m_dump->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_dump->document()->setDocumentMargin(2);
    m_spin = new CSpinControl(form, [this](int proposed) { OnDeltaposSpin(proposed); });
    LayOutDump(Dlu.Size(kMemoryTemplate.width(), kMemoryTemplate.height()));
    QObject::connect(update, &QPushButton::clicked, form, [this] { OnUpdateClicked(); });
    return form;
}

void CMemoryView::LayOutDump(QSize form) {
    if (m_dump.isNull() || m_spin.isNull()) return;
    const ui::DialogUnits Dlu(m_pForm.data());
    // The dump stands where the template puts it, with the spin right of it and the template's
    // margin below; its font is fitted to what is left of the form.
    const QPoint at = Dlu(kDumpLeft, kDumpTop, 0, 0).topLeft();
    const int spin = Dlu.X(1) + Dlu.X(10);
    const QSize room(form.width() - at.x() - spin, form.height() - at.y() - Dlu.Y(4));
    m_dump->setFont(DumpFont(*m_dump, room));
    const QRect dumpAt(at, DumpSize(*m_dump, m_dump->font()).boundedTo(room));
    m_dump->setGeometry(dumpAt);
    m_spin->setGeometry(dumpAt.right() + 1 + Dlu.X(1), dumpAt.y(), Dlu.X(10), dumpAt.height());
    m_pForm->setMinimumSize(m_spin->geometry().right() + 1, dumpAt.bottom() + 1 + Dlu.Y(4));
}

void CMemoryView::OnInitialUpdate() {
    if (m_comboRegion.isNull()) return;
    // The window's client area may be smaller than the template: the dump fits what shows.
    if (QWidget* window = m_pForm->parentWidget()) {
        const ui::DialogUnits Dlu(m_pForm.data());
        const QSize form = Dlu.Size(kMemoryTemplate.width(), kMemoryTemplate.height());
        LayOutDump(form.boundedTo(window->contentsRect().size()));
    }
    const QSignalBlocker quiet(m_comboRegion.data());
    for (int row = 0; row < int(std::size(memory_view_regions)); ++row) {
        if (m_variant == Variant::V03 && row == kCdRomRow) continue;
        const char* name = m_variant == Variant::V03 && row == kVdp1FrameBufferRow
                               ? "VDP1 FB"
                               : memory_view_regions[row].name;
        m_comboRegion->addItem(QString::fromLatin1(name),
                               QString::fromLatin1(memory_view_regions[row].address));
    }
    m_comboRegion->setCurrentIndex(-1);  // nothing chosen yet
    // Every choice from the list, the region already shown too, goes to the region's start.
    QObject::connect(m_comboRegion.data(), &QComboBox::activated, m_pForm.data(),
                     [this] { OnSelchangeRegion(); });
}

void CMemoryView::OnSelchangeRegion() {
    if (m_comboRegion.isNull() || m_comboRegion->currentIndex() < 0) return;
    m_address->setText(m_comboRegion->currentData().toString());
    OnUpdateClicked();
}

void CMemoryView::OnUpdateClicked() {
    if (m_address.isNull()) return;
    DumpMemory(debug_text::ParseAddress(Text(m_address)));
}

void CMemoryView::OnDeltaposSpin(int proposed) {
    if (m_address.isNull()) return;
    const uint32_t address = debug_text::SpinAddress(debug_text::ParseAddress(Text(m_address)), proposed);
    m_address->setText(QString::fromStdString(debug_text::Hex8(address)));
    DumpMemory(address);
}

void CMemoryView::DumpMemory(uint32_t start) {
    CMainFrame* frame = CMainFrame::Instance();
    CSaturn* machine = frame != nullptr ? frame->Machine() : nullptr;
    if (machine == nullptr) return;
    m_pAsked = machine;
    machine->RequestMemoryRead(start);  // read at once when no emulation thread runs
    Poll();
}

void CMemoryView::Poll() {
    if (m_pAsked == nullptr) return;
    CMainFrame* frame = CMainFrame::Instance();
    if (frame == nullptr || frame->Machine() != m_pAsked) {
        m_pAsked = nullptr;  // that machine is gone
        return;
    }
    uint32_t start = 0;
    uint8_t bytes[debug_text::kDumpBytes];
    if (!m_pAsked->TakeMemoryRead(&start, bytes)) return;
    m_pAsked = nullptr;
    if (m_dump.isNull()) return;
    QString text = QString::fromLatin1(debug_text::MemoryDump(start, bytes));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.chop(1);  // 32 lines: the last one's line end would start a 33rd, empty one
    m_dump->setPlainText(text);
}

// ---- MC68000 window -----------------------------------------------------------------------------

QWidget* CMc68kView::CreateView() {
    QWidget* form = NewForm("CMc68kView", QSize(405, 157), ui::FormFont(kMc68kPoints));
    const ui::DialogUnits Dlu(form);
    for (int n = 0; n < 8; ++n) {
        const QString d = QStringLiteral("D%1").arg(n);
        Label(form, d, Dlu(7, 9 + n * 14, 12, 8));
        Edit(form, QStringLiteral("edit") + d, Dlu(20, 7 + n * 14, 50, 12), true);
    }
    for (int n = 0; n < 9; ++n) {
        const QString a = QStringLiteral("A%1").arg(n);
        Label(form, a, Dlu(80, 9 + n * 14, 12, 8));
        Edit(form, QStringLiteral("edit") + a, Dlu(93, 7 + n * 14, 50, 12), true);
    }
    Label(form, QStringLiteral("PC"), Dlu(153, 9, 12, 8));
    Edit(form, QStringLiteral("editPC"), Dlu(166, 7, 50, 12), true);
    Label(form, QStringLiteral("SR"), Dlu(153, 23, 12, 8));
    Edit(form, QStringLiteral("editSR"), Dlu(166, 21, 50, 12), true);
    auto* large = new QPlainTextEdit(form);
    large->setObjectName(QStringLiteral("editTrace"));
    large->setGeometry(Dlu(226, 7, 172, 124));
    large->setReadOnly(true);
    // The run buttons have no handlers.
    Button(form, "buttonPause", QStringLiteral("&Pause"), Dlu(7, 138, 50, 14));
    Button(form, "buttonStepIn", QStringLiteral("&Step-In"), Dlu(62, 138, 50, 14));
    Button(form, "buttonStepOut", QStringLiteral("&Step-Out"), Dlu(117, 138, 50, 14));
    Button(form, "buttonGo", QStringLiteral("&Go"), Dlu(172, 138, 50, 14));
    m_pForm = form;
    return form;
}

// ---- SCU DSP window -----------------------------------------------------------------------------

QWidget* CScuDspView::CreateView() {
    QWidget* form = NewForm("CScuDspView", QSize(283, 269));
    const ui::DialogUnits Dlu(form);
    for (int bank = 0; bank < 4; ++bank) {
        auto* list = new QListWidget(form);
        list->setObjectName(QStringLiteral("listMD%1").arg(bank));
        list->setGeometry(Dlu(7 + bank * 68, 15, 62, 110));
        Label(form, QStringLiteral("MD&%1").arg(bank), Dlu(7 + bank * 68, 5, 40, 8), list);
        m_lists[size_t(bank)] = list;
    }
    const struct {
        const char* label;
        const char* name;
        size_t index;
        QRect label_at;
        QRect edit_at;
    } fields[] = {
        {"R&X", "editRX", kRX, Dlu(7, 136, 30, 8), Dlu(45, 134, 50, 12)},
        {"R&Y", "editRY", kRY, Dlu(7, 152, 30, 8), Dlu(45, 150, 50, 12)},
        {"MULTIPLIER", "editMULTIPLIER", kMULTIPLIER, Dlu(7, 168, 38, 8), Dlu(45, 166, 100, 12)},
        {"PH", "editPH", kPH, Dlu(105, 136, 20, 8), Dlu(125, 134, 50, 12)},
        {"PL", "editPL", kPL, Dlu(105, 152, 20, 8), Dlu(125, 150, 50, 12)},
        {"ACH", "editACH", kACH, Dlu(185, 136, 20, 8), Dlu(205, 134, 50, 12)},
        {"ACL", "editACL", kACL, Dlu(185, 152, 20, 8), Dlu(205, 150, 50, 12)},
        {"ALU", "editALU", kALU, Dlu(150, 168, 20, 8), Dlu(170, 166, 100, 12)},
        {"RA0", "editRA0", kRA0, Dlu(185, 228, 20, 8), Dlu(205, 226, 50, 12)},
        {"WA0", "editWA0", kWA0, Dlu(185, 244, 20, 8), Dlu(205, 242, 50, 12)},
    };
    for (const auto& f : fields) {
        m_edits[f.index] = Edit(form, QString::fromLatin1(f.name), f.edit_at, false);
        // "R&X" and "R&Y" mark the key that focuses their field.
        const QString text = QString::fromLatin1(f.label);
        QWidget* buddy = text.contains(QLatin1Char('&')) ? m_edits[f.index].data() : nullptr;
        Label(form, text, f.label_at, buddy);
    }
    auto* line = new QFrame(form);
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(Dlu(7, 128, 269, 2));
    int x = 7;
    for (const char* flag : {"T0", "S", "Z", "C", "V", "E", "ES", "EX", "LE"}) {
        Label(form, QString::fromLatin1(flag), Dlu(x, 186, 14, 8));
        x += 16;
    }
    auto* check = Button(form, "checkPauseWhenStart", QStringLiteral("Pause when Start"),
                         Dlu(150, 182, 70, 14));
    check->setCheckable(true);  // read by nothing
    auto* step = Button(form, "buttonStep", QStringLiteral("&Step"), Dlu(225, 182, 50, 14));
    step->setDefault(true);  // no handler
    auto* line2 = new QFrame(form);
    line2->setFrameShape(QFrame::HLine);
    line2->setGeometry(Dlu(7, 200, 269, 2));
    Label(form, QStringLiteral("Instruction"), Dlu(7, 206, 50, 8));
    m_edits[kInstruction] = Edit(form, QStringLiteral("editInstruction"), Dlu(7, 216, 170, 40), false);
    // A new window shows the texts of the last refresh; its lists start empty.
    for (size_t i = 0; i < kCount; ++i) m_edits[i]->setText(m_strings[i]);
    m_pForm = form;
    return form;
}

void CScuDspView::UpdateDsp(const debug_text::ScuDspTexts& t) {
    const std::string* texts[kCount] = {&t.ACH, &t.ACL, &t.ALU, &t.MULTIPLIER, &t.PH, &t.PL,
                                        &t.RX,  &t.RY,  nullptr, &t.RA0, &t.WA0};
    for (size_t i = 0; i < kCount; ++i) {
        if (texts[i] != nullptr) m_strings[i] = QString::fromStdString(*texts[i]);
    }
    for (size_t bank = 0; bank < 4; ++bank) {
        if (m_lists[bank].isNull()) return;  // the window went meanwhile
        m_lists[bank]->clear();
        for (const std::string& word : t.MD[bank]) m_lists[bank]->addItem(QString::fromStdString(word));
    }
    for (size_t i = 0; i < kCount; ++i) {
        if (m_edits[i].isNull()) return;
        m_edits[i]->setText(m_strings[i]);
    }
}

// ---- CD block window ----------------------------------------------------------------------------

QWidget* CCdBlockView::CreateView() {
    QWidget* form = NewForm("CCdBlockView", QSize(200, 142));
    const ui::DialogUnits Dlu(form);
    const char* labels[6] = {"REG", "Mask", "CR1", "CR2", "CR3", "CR4"};
    for (int i = 0; i < 6; ++i) {
        const QString label = QString::fromLatin1(labels[i]);
        Label(form, label, Dlu(7, 9 + i * 16, 25, 8));
        m_fields[size_t(i)] =
            Edit(form, QStringLiteral("edit") + label, Dlu(35, 7 + i * 16, 50, 12), false);
    }
    auto* autoMode = new QCheckBox(QStringLiteral("AutoMode"), form);
    autoMode->setObjectName(QStringLiteral("checkAutoMode"));  // read by nothing
    autoMode->setGeometry(Dlu(7, 104, 60, 10));
    ui::WidenToText(autoMode);
    QObject::connect(Button(form, "buttonGet", QStringLiteral("Get"), Dlu(7, 120, 38, 14)),
                     &QPushButton::clicked, form, [this] { OnGet(); });
    QObject::connect(Button(form, "buttonSet", QStringLiteral("Set"), Dlu(48, 120, 38, 14)),
                     &QPushButton::clicked, form, [this] { OnSet(); });
    Edit(form, QStringLiteral("editLarge"), Dlu(95, 7, 98, 100), false);  // used by nothing
    m_pForm = form;
    return form;
}

void CCdBlockView::OnGet() {
    if (m_pCdBlock == nullptr) return;
    const auto texts = debug_text::CdFields(cd_take_snapshot(m_pCdBlock));
    for (size_t i = 0; i < 6; ++i) {
        if (!m_fields[i].isNull()) m_fields[i]->setText(QString::fromStdString(texts[i]));
    }
}

void CCdBlockView::OnSet() {
    if (m_pCdBlock == nullptr || m_fields[0].isNull()) return;
    uint16_t hirq = 0;
    if (debug_text::ParseWord(Text(m_fields[0]), &hirq)) cd_set_hirq(m_pCdBlock, hirq);
}

// ---- Frames -------------------------------------------------------------------------------------

// Registered without an icon: a blank one in place of the toolkit's logo.
QIcon BlankWindowIcon() {
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

CDebugChildFrame::~CDebugChildFrame() { Close(); }

bool CDebugChildFrame::Create(QMdiArea* area) {
    auto* window = new CDebugSubWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QString::fromLatin1(WindowName()));
    window->setWindowIcon(BlankWindowIcon());
    // Every debug window starts with the caption of its creation resource.
    window->setWindowTitle(m_variant == Variant::V06 ? QStringLiteral("Messages") : QString());
    if (CaptionOnly()) {
        window->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    QWidget* form = View().CreateView();
    if (form == nullptr) {
        delete window;
        return false;
    }
    window->setWidget(form);
    window->m_bFocusView = FocusesView();
    area->addSubWindow(window);
    Place(window);
    const QString caption = Caption();
    if (!caption.isNull()) window->setWindowTitle(caption);
    // The user's close lets go of the window at once (it is deleted later); a window that goes
    // with the main window lets go when it is destroyed.
    window->m_onClose = [this] { Forget(); };
    m_destroyed = QObject::connect(window, &QObject::destroyed, [this] {
        m_pWindow = nullptr;
        SetShown(false);
    });
    m_pWindow = window;
    return true;
}

void CDebugChildFrame::Forget() {
    QObject::disconnect(m_destroyed);
    m_pWindow = nullptr;
    SetShown(false);
}

void CDebugChildFrame::Close() {
    QMdiSubWindow* window = m_pWindow;
    Forget();
    delete window;
}

void CChildFrame::Place(QMdiSubWindow* window) const {
    if (m_variant == Variant::V06) window->setGeometry(0, 0, 460, 260);
    else window->setGeometry(0, m_bSecond ? 231 : 0, 380, 230);
}

void CMemoryFrame::Place(QMdiSubWindow* window) const { window->setGeometry(381, 0, 500, 490); }

void CMc68kFrame::Place(QMdiSubWindow* window) const { window->setGeometry(0, 400, 720, 270); }

// The size only: the position is the framework's default.
void CCdBlockFrame::Place(QMdiSubWindow* window) const { window->resize(400, 300); }

// ---- Manager ------------------------------------------------------------------------------------

CDebugWndManager::CDebugWndManager(Variant variant) : m_variant(variant) {
    m_pFrames[kSh2Master] = std::make_unique<CChildFrame>(variant);
    m_pFrames[kSh2Slave] = std::make_unique<CChildFrame>(variant, true);
    m_pFrames[kMemory] = std::make_unique<CMemoryFrame>(variant);
    m_pFrames[kMc68k] = std::make_unique<CMc68kFrame>(variant);
    if (variant == Variant::V06) {
        m_pFrames[kScuDsp] = std::make_unique<CScuDspFrame>(variant);
        m_pFrames[kCdBlock] = std::make_unique<CCdBlockFrame>(variant);
    }
}

CDebugWndManager::~CDebugWndManager() {
    for (auto& frame : m_pFrames) frame.reset();  // in index order
}

int CDebugWndManager::Init(QMdiArea* area, const std::function<void()>& makeMessageWindow) {
    m_pArea = area;
    if (m_variant == Variant::V06) {
        Show(Frame(kSh2Master));
        return 0;
    }
    Show(Frame(kSh2Master));
    Show(Frame(kSh2Slave));
    Show(Frame(kMemory));
    if (makeMessageWindow) makeMessageWindow();
    Show(Frame(kMc68k));
    return 0;
}

void CDebugWndManager::Show(CDebugChildFrame* frame) {
    if (frame == nullptr || m_pArea == nullptr) return;
    if (frame->Window() == nullptr) {
        if (!frame->Create(m_pArea)) return;
        QMdiSubWindow* window = frame->Window();
        const QPoint cascade = CascadePosition(window);
        if (frame->DefaultPosition()) window->move(cascade);
        window->show();
        m_pArea->setActiveSubWindow(window);
        frame->View().OnInitialUpdate();
    }
    frame->Window()->show();
    frame->SetShown(true);
}

// Each window made in the area goes one caption height down and to the right of the one made
// before it, and back to the top left where it would not lie whole inside the area.
QPoint CDebugWndManager::CascadePosition(const QMdiSubWindow* window) {
    QStyleOptionTitleBar caption;
    caption.initFrom(window);
    caption.titleBarFlags = window->windowFlags();
    const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &caption, window);
    QPoint at(m_nCascade * step, m_nCascade * step);
    if (!QRect(QPoint(0, 0), m_pArea->viewport()->size()).contains(QRect(at, window->size()))) {
        m_nCascade = 0;
        at = QPoint(0, 0);
    }
    ++m_nCascade;
    return at;
}

void CDebugWndManager::Close(CDebugChildFrame* frame) {
    if (frame != nullptr) frame->Close();
}

bool CDebugWndManager::IsVisible(const CDebugChildFrame* frame) const {
    if (frame == nullptr || frame->Window() == nullptr) return false;
    return frame->Window()->isVisible();  // a minimised window is still visible
}

CSh2View* CDebugWndManager::GetSh2MasterView() const {
    return &static_cast<CChildFrame*>(m_pFrames[kSh2Master].get())->View();
}

CDebugChildFrame* CDebugWndManager::Frame(int index) const {
    return index >= 0 && index < kFrameCount ? m_pFrames[index].get() : nullptr;
}

CScuDspView* CDebugWndManager::ScuDspView() const {
    auto* frame = static_cast<CScuDspFrame*>(m_pFrames[kScuDsp].get());
    return frame != nullptr ? &frame->View() : nullptr;
}

CCdBlockView* CDebugWndManager::CdBlockView() const {
    auto* frame = static_cast<CCdBlockFrame*>(m_pFrames[kCdBlock].get());
    return frame != nullptr ? &frame->View() : nullptr;
}

CMemoryView* CDebugWndManager::MemoryView() const {
    return &static_cast<CMemoryFrame*>(m_pFrames[kMemory].get())->View();
}
