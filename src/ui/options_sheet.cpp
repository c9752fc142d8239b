/*
 * The options dialog and its pages: each page copies the settings it edits into int fields when
 * the sheet is built, makes its controls only the first time its tab is shown, and writes the
 * fields back into the settings on OK. The sheet reads the settings once in its constructor and
 * hands them to the Messages, SMPC and Video pages; the SCU page gets none here. AddPages must run
 * before the sheet is shown, since the tabs come from it. On show, and on each tab change while
 * visible, the current page is created. On accept, OnOK runs only for pages whose HasWindow is
 * true, all writing into the one settings object.
 */
#include "ui/options_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include "ui/dialog_units.h"

namespace {

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, QRect r) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(r);
    ui::WidenToText(box);
    return box;
}

// Lowered to the bottom of its parent's stack, so its frame never covers the check boxes placed
// inside its rectangle, whichever was made first.
QGroupBox* MakeGroup(QWidget* parent, const QString& text, QRect r) {
    auto* group = new QGroupBox(text, parent);
    group->setGeometry(r);
    group->lower();
    return group;
}

// Both collapse any nonzero value to 1, so a stored byte of 7 reads as 1 and writes back as 1.
int ToBool(uint8_t b) { return b != 0 ? 1 : 0; }
uint8_t ToByte(int b) { return b != 0 ? 1 : 0; }

}  // namespace

void CPropertyPageBase::EnsureCreated(CTamarackPSheet* sheet) {
    // The guard makes repeated tab switches cheap and keeps the controls from being built twice.
    if (m_bCreated) return;
    m_bCreated = true;
    // Set before CreateControls, so page code that runs during creation can already reach its
    // sheet.
    m_pSheet = sheet;
    CreateControls();
    // Widgets added to a parent that is already visible stay hidden until shown, and the page is
    // usually on screen by now.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->show();
    // Runs last, so it can fill and select controls that now exist.
    OnInitDialog();
}

// ---- Messages ---------------------------------------------------------------------------------

void CMsgPage::SetSettings(const CSettings& s) {
    // Only the fields are set here; the boxes do not exist yet and take these values in
    // CreateControls.
    m_bInstMC68K = ToBool(s.m_bInstMC68K);
    m_bMsgScsp = ToBool(s.m_bMsgScsp);
    m_bMsgScu = ToBool(s.m_bMsgScu);
    m_bInstSh2Pri = ToBool(s.m_bInstSh2Pri);
    m_bInstSh2Slv = ToBool(s.m_bInstSh2Slv);
    m_bMsgSmpc = ToBool(s.m_bMsgSmpc);
    m_bMsgVdp1 = ToBool(s.m_bMsgVdp1);
    m_bMsgVdp2 = ToBool(s.m_bMsgVdp2);
}

void CMsgPage::CreateControls() {
    const ui::DialogUnits Dlu(this);
    setMinimumSize(Dlu.Size(199, 240));
    MakeGroup(this, QStringLiteral("Chip Messages"), Dlu(7, 7, 185, 92));
    MakeGroup(this, QStringLiteral("CPUs"), Dlu(7, 105, 185, 66));
    auto* label = new QLabel(QStringLiteral("Message Buffer Lines"), this);
    label->setGeometry(Dlu(7, 182, 90, 10));
    auto* lines = new QLineEdit(this);  // neither stored nor used: the log's limit is fixed
    lines->setObjectName(QStringLiteral("editBufferLines"));
    lines->setValidator(new QIntValidator(0, 999999999, lines));
    lines->setGeometry(Dlu(100, 180, 60, 13));
    // Each box index pairs with the same index in the fields arrays here and in OnOK; reordering
    // one list without the others would swap settings.
    m_pBoxes[0] = MakeCheck(this, "checkScu", QStringLiteral("SCU"), Dlu(17, 20, 80, 10));
    m_pBoxes[1] = MakeCheck(this, "checkVdp1", QStringLiteral("VDP1"), Dlu(17, 34, 80, 10));
    m_pBoxes[2] = MakeCheck(this, "checkVdp2", QStringLiteral("VDP2"), Dlu(17, 48, 80, 10));
    m_pBoxes[3] = MakeCheck(this, "checkSmpc", QStringLiteral("SMPC"), Dlu(17, 62, 80, 10));
    m_pBoxes[4] = MakeCheck(this, "checkScsp", QStringLiteral("SCSP"), Dlu(17, 76, 80, 10));
    m_pBoxes[5] = MakeCheck(this, "checkSh2Master", QStringLiteral("SH2(Master) Instructions"),
                            Dlu(17, 118, 160, 10));
    m_pBoxes[6] = MakeCheck(this, "checkSh2Slave", QStringLiteral("SH2(Slave) Instructions"),
                            Dlu(17, 132, 160, 10));
    m_pBoxes[7] = MakeCheck(this, "checkMc68000", QStringLiteral("MC68000 Instructions"),
                            Dlu(17, 146, 160, 10));
    const int* fields[8] = {&m_bMsgScu,  &m_bMsgVdp1,    &m_bMsgVdp2,    &m_bMsgSmpc,
                            &m_bMsgScsp, &m_bInstSh2Pri, &m_bInstSh2Slv, &m_bInstMC68K};
    for (int i = 0; i < 8; ++i) m_pBoxes[i]->setChecked(*fields[i] != 0);
}

void CMsgPage::OnOK(CSettings& r) {
    int* fields[8] = {&m_bMsgScu,  &m_bMsgVdp1,    &m_bMsgVdp2,    &m_bMsgSmpc,
                      &m_bMsgScsp, &m_bInstSh2Pri, &m_bInstSh2Slv, &m_bInstMC68K};
    // The fields are refreshed from the boxes first, so the page's fields and the settings agree
    // after OK.
    for (int i = 0; i < 8; ++i) *fields[i] = m_pBoxes[i]->isChecked() ? 1 : 0;
    r.m_bInstMC68K = ToByte(m_bInstMC68K);
    r.m_bMsgScsp = ToByte(m_bMsgScsp);
    r.m_bMsgScu = ToByte(m_bMsgScu);
    r.m_bInstSh2Pri = ToByte(m_bInstSh2Pri);
    r.m_bInstSh2Slv = ToByte(m_bInstSh2Slv);
    r.m_bMsgSmpc = ToByte(m_bMsgSmpc);
    r.m_bMsgVdp1 = ToByte(m_bMsgVdp1);
    r.m_bMsgVdp2 = ToByte(m_bMsgVdp2);
}

// ---- SMPC -------------------------------------------------------------------------------------

CPageSmpc::CPageSmpc() : CPropertyPageBase(QStringLiteral("SMPC")) {
    m_areaNames << QStringLiteral("01 - Japan") << QStringLiteral("02 - Asia NTSC")
                << QStringLiteral("04 - North America") << QStringLiteral("05 - South America NTSC")
                << QStringLiteral("06 - Korea") << QStringLiteral("10 - Asia PAL")
                << QStringLiteral("12 - Europe PAL") << QStringLiteral("13 - South America PAL");
}

void CPageSmpc::SetSettings(const CSettings& s) {
    m_bSetTime = ToBool(s.m_bSetTime);
    char text[16];
    // The code is padded to two digits to compare with each row's prefix: area code 4 gives "04"
    // and picks "04 - North America". A code with no row, such as 3 or 123, leaves m_strArea as it
    // was.
    std::snprintf(text, sizeof text, "%02d", int(s.m_nAreaCode));
    const QString code = QString::fromLatin1(text);
    for (const QString& row : m_areaNames) {
        if (row.left(2) == code) m_strArea = row;  // the last matching row stands
    }
}

void CPageSmpc::CreateControls() {
    const ui::DialogUnits Dlu(this);
    setMinimumSize(Dlu.Size(187, 169));
    m_pSetTime = MakeCheck(this, "checkSetTime", QStringLiteral("SetTime"), Dlu(14, 14, 80, 10));
    auto* label = new QLabel(QStringLiteral("Area"), this);
    label->setGeometry(Dlu(14, 36, 40, 10));
    m_cbArea = new QComboBox(this);
    m_cbArea->setObjectName(QStringLiteral("comboArea"));
    m_cbArea->setGeometry(Dlu(56, 34, 120, 14));
}

void CPageSmpc::OnInitDialog() {
    m_pSetTime->setChecked(m_bSetTime != 0);
    // The rows are added here rather than in CreateControls, so the selection below searches a
    // filled list.
    for (const QString& row : m_areaNames) m_cbArea->addItem(row);
    // Select by text: a case-insensitive prefix search from the second row, wrapping round to
    // the first.
    int found = -1;
    const int n = m_cbArea->count();
    if (!m_strArea.isEmpty()) {
        // With 8 rows, k runs 1 to 8 and i takes 1 to 7 and then 0, so row 0 is tried last. An
        // empty m_strArea skips the search and leaves found at -1.
        for (int k = 1; k <= n && found < 0; ++k) {
            const int i = k % n;
            if (m_cbArea->itemText(i).startsWith(m_strArea, Qt::CaseInsensitive)) found = i;
        }
    }
    // An index of -1 leaves the combo with no current item, and the message box follows.
    m_cbArea->setCurrentIndex(found);
    if (found < 0) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("TamarackDbuger"),
                        QStringLiteral("internalError"), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("internalErrorBox"));
        box.exec();
    }
}

void CPageSmpc::OnOK(CSettings& r) {
    m_bSetTime = m_pSetTime->isChecked() ? 1 : 0;
    r.m_bSetTime = ToByte(m_bSetTime);
    // Only the first two characters are parsed: "13 - South America PAL" gives 13. With no
    // selection, the text is empty and strtol returns 0.
    const QByteArray two = m_cbArea->currentText().left(2).toLatin1();
    r.m_nAreaCode = int32_t(std::strtol(two.constData(), nullptr, 10));
}

// ---- Video ------------------------------------------------------------------------------------

void CVideoOption::SetSettings(const CSettings& s) {
    m_bNBG0 = ToBool(s.m_bNBG0);
    m_bNBG1 = ToBool(s.m_bNBG1);
    m_bNBG2 = ToBool(s.m_bNBG2);
    m_bNBG3 = ToBool(s.m_bNBG3);
    m_bVideoOn = ToBool(s.m_bVideoOn);
    m_bVDP1 = ToBool(s.m_bVDP1);
}

void CVideoOption::CreateControls() {
    const ui::DialogUnits Dlu(this);
    setMinimumSize(Dlu.Size(187, 189));
    auto* label = new QLabel(QStringLiteral("Device"), this);
    label->setGeometry(Dlu(10, 12, 30, 10));
    auto* device = new QComboBox(this);  // never filled, never enabled
    device->setObjectName(QStringLiteral("comboDevice"));
    device->setGeometry(Dlu(42, 10, 135, 14));
    device->setEnabled(false);
    auto* vsync = MakeCheck(this, "checkVSync", QStringLiteral("VSync"), Dlu(10, 30, 60, 10));
    vsync->setEnabled(false);
    MakeGroup(this, QStringLiteral("BackGrounds"), Dlu(7, 46, 173, 86));
    m_pBoxes[0] = MakeCheck(this, "checkNbg0", QStringLiteral("NBG0"), Dlu(17, 60, 60, 10));
    m_pBoxes[1] = MakeCheck(this, "checkNbg1", QStringLiteral("NBG1"), Dlu(17, 74, 60, 10));
    m_pBoxes[2] = MakeCheck(this, "checkNbg2", QStringLiteral("NBG2"), Dlu(17, 88, 60, 10));
    m_pBoxes[3] = MakeCheck(this, "checkNbg3", QStringLiteral("NBG3"), Dlu(17, 102, 60, 10));
    // Index 4 is Display Screen, which maps to m_bVideoOn in the fields arrays.
    m_pBoxes[4] =
        MakeCheck(this, "checkDisplayScreen", QStringLiteral("Display Screen"), Dlu(90, 60, 80, 10));
    MakeGroup(this, QStringLiteral("Sprite"), Dlu(7, 138, 173, 34));
    m_pBoxes[5] = MakeCheck(this, "checkSpriteOn", QStringLiteral("On"), Dlu(17, 152, 60, 10));
    const int* fields[6] = {&m_bNBG0, &m_bNBG1, &m_bNBG2, &m_bNBG3, &m_bVideoOn, &m_bVDP1};
    for (int i = 0; i < 6; ++i) m_pBoxes[i]->setChecked(*fields[i] != 0);
    // clicked fires on user clicks only, not on setChecked, so this handler runs when the user
    // toggles Display Screen.
    connect(m_pBoxes[4], &QCheckBox::clicked, this, [this] { OnDisplayScreen(); });
}

void CVideoOption::OnDisplayScreen() {
    // Guards a call made before CreateControls has filled the boxes.
    if (m_pBoxes[4] == nullptr) return;
    const bool on = m_pBoxes[4]->isChecked();
    // The other four backgrounds and the sprite box (index 5) follow Display Screen; the Display
    // Screen box itself stays enabled.
    for (int i : {0, 1, 2, 3, 5}) m_pBoxes[i]->setEnabled(on);
}

void CVideoOption::OnOK(CSettings& r) {
    int* fields[6] = {&m_bNBG0, &m_bNBG1, &m_bNBG2, &m_bNBG3, &m_bVideoOn, &m_bVDP1};
    // Same index-to-field pairing as in CreateControls.
    for (int i = 0; i < 6; ++i) *fields[i] = m_pBoxes[i]->isChecked() ? 1 : 0;
    r.m_bNBG0 = ToByte(m_bNBG0);
    r.m_bNBG1 = ToByte(m_bNBG1);
    r.m_bNBG2 = ToByte(m_bNBG2);
    r.m_bNBG3 = ToByte(m_bNBG3);
    r.m_bVideoOn = ToByte(m_bVideoOn);
    r.m_bVDP1 = ToByte(m_bVDP1);
}

// ---- The sheet --------------------------------------------------------------------------------

CTamarackPSheet::CTamarackPSheet(const QString& caption, QWidget* parent, int firstPage)
    : QDialog(parent), m_nFirstPage(firstPage) {
    setObjectName(QStringLiteral("OptionsSheet"));
    setWindowTitle(caption);
    m_pMsgPage = new CMsgPage;
    m_pPageSmpc = new CPageSmpc;
    m_pPageScu = new CPageScu;
    m_pVideoOption = new CVideoOption;
    // The settings are read once here; every page's OnOK writes into this same object when the
    // sheet is accepted.
    m_pSettings = std::make_unique<CSettings>();
    m_pSettings->ReadSettings();
    m_pMsgPage->SetSettings(*m_pSettings);
    m_pPageSmpc->SetSettings(*m_pSettings);
    m_pVideoOption->SetSettings(*m_pSettings);

    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName(QStringLiteral("OptionsTabs"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("buttonOk"));
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("buttonCancel"));
    // No page reports a change, so Apply stays disabled.
    QPushButton* apply = buttons->addButton(QStringLiteral("適用(&A)"), QDialogButtonBox::ApplyRole);
    apply->setObjectName(QStringLiteral("buttonApply"));
    apply->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(buttons);
}

CTamarackPSheet::~CTamarackPSheet() = default;  // the tab widget owns and deletes the pages

void CTamarackPSheet::AddPages() {
    // The order fixes the tab indices that firstPage refers to: 0 Messages, 1 SMPC, 2 SCU, 3
    // Video.
    for (CPropertyPageBase* page : std::initializer_list<CPropertyPageBase*>{
             m_pMsgPage, m_pPageSmpc, m_pPageScu, m_pVideoOption}) {
        m_pTabs->addTab(page, page->Title());
    }
    connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Adding the first tab emits currentChanged before the sheet is shown; that page is
        // created in showEvent instead.
        if (isVisible()) ShowPage(index);
    });
}

void CTamarackPSheet::ShowPage(int index) {
    if (auto* page = dynamic_cast<CPropertyPageBase*>(m_pTabs->widget(index))) {
        page->EnsureCreated(this);
    }
}

void CTamarackPSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A firstPage at or past the tab count keeps the current tab. Changing the index while visible
    // already creates the page through currentChanged; the ShowPage below covers an unchanged
    // index, and EnsureCreated ignores the repeat.
    if (m_pTabs->currentIndex() != m_nFirstPage && m_nFirstPage < m_pTabs->count()) {
        m_pTabs->setCurrentIndex(m_nFirstPage);
    }
    ShowPage(m_pTabs->currentIndex());
}

void CTamarackPSheet::accept() {
    for (int i = 0; i < m_pTabs->count(); ++i) {
        auto* page = dynamic_cast<CPropertyPageBase*>(m_pTabs->widget(i));
        // Pages that were never opened have no controls to read, so their part of the settings
        // stays as it was read.
        if (page != nullptr && page->HasWindow()) page->OnOK(*m_pSettings);
    }
    QDialog::accept();
}
