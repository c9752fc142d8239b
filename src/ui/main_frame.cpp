#include "ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "host/host.h"
#include "host/settings.h"
#include "machine/saturn.h"
#include "scu/scu_dsp_snapshot.h"
#include "ui/debug_windows.h"
#include "ui/dialog_units.h"
#include "ui/display_link.h"
#include "ui/load_dialog.h"
#include "ui/message_bar.h"
#include "ui/options_sheet.h"

namespace {

std::atomic<CMainFrame*> g_mainFrame{nullptr};

// The emulator's hooks, reaching the one main window.
class CUiHost : public IHost {
public:
    void AppendLogLine(const char* text) override {
        if (CMainFrame* frame = g_mainFrame.load(std::memory_order_acquire)) {
            frame->AppendLogLine(text);
        }
    }
    void RefreshDebugViews(CSaturn& machine) override {
        if (CMainFrame* frame = g_mainFrame.load(std::memory_order_acquire)) {
            frame->PostDebugSnapshot(machine);
        }
    }
    void WaitDisplayFrame() override {
        if (CMainFrame* frame = g_mainFrame.load(std::memory_order_acquire)) frame->HandOverFrame();
    }
    void ReadPadState(uint16_t* pad1, uint16_t* pad2) override {
        if (CMainFrame* frame = g_mainFrame.load(std::memory_order_acquire)) {
            frame->ReadPad(pad1, pad2);
        }
    }
};

CUiHost g_host;

constexpr int kMailboxPollMs = 20;
// How long the earlier program's message window waits for the maximised size.
constexpr int kMaximiseWaitMs = 3000;

}  // namespace

CMainFrame* CMainFrame::Instance() { return g_mainFrame.load(std::memory_order_acquire); }

struct CMainFrame::PendingRefresh {
    bool hasSh2 = false;
    Sh2Snapshot sh2;
    std::array<std::string, debug_text::kSh2FieldCount> sh2Fields;
    bool hasDsp = false;
    debug_text::ScuDspTexts dsp;
};

CMainFrame::CMainFrame(Variant variant)
    : m_variant(variant),
      m_pPending(std::make_unique<PendingRefresh>()),
      m_pDebugWndManager(std::make_unique<CDebugWndManager>(variant)) {
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(variant == Variant::V06 ? QStringLiteral("TamarackDebuger6")
                                           : QStringLiteral("TamarackDbuger"));
    // Log lines written while the window is built already find it.
    g_mainFrame.store(this, std::memory_order_release);
    SetHost(&g_host);
}

CMainFrame::~CMainFrame() {
    // Children report hiding and activation while the frame's base part takes them down.
    if (m_pMdiArea != nullptr) m_pMdiArea->disconnect(this);
    if (m_pMessageBar != nullptr) m_pMessageBar->disconnect(this);
    if (!m_bDestroyed) DestroyWindowSteps();
    SetHost(nullptr);
    CMainFrame* self = this;
    g_mainFrame.compare_exchange_strong(self, nullptr);
}

bool CMainFrame::OnCreate() {
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setObjectName(QStringLiteral("MdiArea"));
    // A window that lies past the area's edge is reached by scrolling.
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_pMdiArea);
    CreateDialogBar();
    CreateStatusBar();
    CreateMenus();

    if (m_variant == Variant::V06) {
        m_pMessageBar = new CMessageBar(this);
        m_pMessageView = m_pMessageBar->View();
        addDockWidget(Qt::BottomDockWidgetArea, m_pMessageBar);
        resizeDocks({m_pMessageBar}, {100}, Qt::Vertical);
        connect(m_pMessageBar, &QDockWidget::visibilityChanged, this,
                [this](bool) { m_pActMessage->setChecked(m_pMessageBar->isVisible()); });
        if (VerifyBarState(QStringLiteral("BarState"))) {
            m_pMessageBar->LoadState(QStringLiteral("BarState"));
            restoreState(QSettings().value(QStringLiteral("BarState/Layout")).toByteArray());
        }
    }
    // The full program opens its master SH-2 window here; the earlier one all of its windows
    // once the main window is shown (InitDebugWindows).
    if (m_variant == Variant::V06) m_pDebugWndManager->Init(m_pMdiArea);

    QSettings profile;
    SetBiosPath(profile.value(QStringLiteral("Settings/BiosFileName")).toString());
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateMenuBar(); });
    // Worker threads never post to the GUI thread: they leave their news in mailboxes that the
    // GUI thread looks into on its own time.
    auto* poll = new QTimer(this);
    poll->setInterval(kMailboxPollMs);
    connect(poll, &QTimer::timeout, this, [this] { TakeSnapshot(); });
    poll->start();
    UpdateMenuBar();
    UpdateCommandUI();
    if (m_variant == Variant::V06) {
        LogPrintf("Tamarack Debuger has initialized! push 'PowerOn' button!\r\n");
    }
    return true;
}

void CMainFrame::InitDebugWindows() {
    if (m_variant != Variant::V03 || m_pMessageFrame != nullptr) return;
    m_pDebugWndManager->Init(m_pMdiArea, [this] { CreateMessageWindow(); });
    PlaceMessageWindow();  // again with the windows opened after it, which may bring scroll bars
    UpdateMenuBar();
    // On a desktop the maximised size comes after the show, when the window manager gets to it;
    // one that never maximises leaves the size the window has now.
    m_shownSize = size();
    m_bAwaitMaximise = true;
    QTimer::singleShot(kMaximiseWaitMs, this, [this] { PlaceMessageWindowOnce(); });
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    TakeMaximisedSize();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) TakeMaximisedSize();
}

void CMainFrame::TakeMaximisedSize() {
    if (size() != m_shownSize) PlaceMessageWindowOnce();
}

// At the first new size, or at the wait's end with the bars settled: once only, later sizes are
// the user's and move nothing; a message window the user has moved meanwhile stays.
void CMainFrame::PlaceMessageWindowOnce() {
    if (!m_bAwaitMaximise) return;
    m_bAwaitMaximise = false;
    if (m_pMessageFrame != nullptr && m_pMessageFrame->geometry() == m_messagePlaced) {
        PlaceMessageWindow();
    }
}

// The earlier program keeps its log in an MDI window, "Massages", in the strip right of x 697.
// Closed, it only hides: its entries stay and logging goes on.
void CMainFrame::CreateMessageWindow() {
    m_pMessageView = new CTerminalView(&m_frameStore);
    m_pMessageFrame = m_pMdiArea->addSubWindow(m_pMessageView);
    m_pMessageFrame->setObjectName(QStringLiteral("MessageFrame"));
    m_pMessageFrame->setWindowTitle(QStringLiteral("Massages"));
    m_pMessageFrame->setWindowIcon(BlankWindowIcon());
    m_pMessageFrame->setAttribute(Qt::WA_DeleteOnClose, false);
    PlaceMessageWindow();
    m_pMessageFrame->installEventFilter(this);
    m_pMessageFrame->show();
    m_pMdiArea->setActiveSubWindow(m_pMessageFrame);
}

void CMainFrame::PlaceMessageWindow() {
    if (m_pMessageFrame == nullptr) return;
    const int frameWidth = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    QRect strip = MessageWindowRect(ClientSize(), QSize(frameWidth, frameWidth));
    // The 77 pixels suit lower bars than these: the window keeps inside what the area shows,
    // where its newest lines can be read, and brings no scroll bar of its own.
    const QSize room = MessageWindowRoom();
    strip.setWidth(std::min(strip.width(), room.width() - strip.x()));
    strip.setHeight(std::min(strip.height(), room.height()));
    m_pMessageFrame->setGeometry(strip);
    m_messagePlaced = m_pMessageFrame->geometry();
}

// What the window area shows at its first scroll position once the other windows have brought
// their scroll bars: one that runs past an edge brings that edge's bar, and a bar may bring the
// other one.
QSize CMainFrame::MessageWindowRoom() const {
    QRect others;
    for (const QMdiSubWindow* window : m_pMdiArea->subWindowList()) {
        if (window != m_pMessageFrame && !window->isHidden()) others |= window->geometry();
    }
    const QSize area = m_pMdiArea->contentsRect().size();
    const QSize bars(m_pMdiArea->verticalScrollBar()->sizeHint().width(),
                     m_pMdiArea->horizontalScrollBar()->sizeHint().height());
    bool vertical = false, horizontal = false;
    for (int pass = 0; pass < 2 && !others.isEmpty(); ++pass) {
        const QSize view =
            area - QSize(vertical ? bars.width() : 0, horizontal ? bars.height() : 0);
        vertical = others.top() < 0 || others.bottom() >= view.height();
        horizontal = others.left() < 0 || others.right() >= view.width();
    }
    return area - QSize(vertical ? bars.width() : 0, horizontal ? bars.height() : 0);
}

QSize CMainFrame::ClientSize() const {
    const QWidget* menu = menuWidget();
    return QSize(width(), height() - (menu != nullptr && menu->isVisible() ? menu->height() : 0));
}

// A hidden message window leaves the menu to the next open window, or to the frame's own.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        m_variant == Variant::V03 && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_S && key->modifiers() == Qt::AltModifier) {
            event->accept();
            if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) OnStep();
            return true;
        }
    }
    if (watched == m_pMessageFrame && event->type() == QEvent::Hide) {
        QTimer::singleShot(0, this, [this] {
            // Only the message window's own close, not the main window's hiding.
            if (m_pMdiArea == nullptr || !m_pMessageFrame->isHidden()) return;
            QMdiSubWindow* active = m_pMdiArea->activeSubWindow();
            if (active == nullptr || active->isHidden()) {
                QMdiSubWindow* next = nullptr;
                for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder)) {
                    if (!w->isHidden()) next = w;
                }
                m_pMdiArea->setActiveSubWindow(next);
            }
            UpdateMenuBar();
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::CreateDialogBar() {
    const bool early = m_variant == Variant::V03;
    m_pDialogBar = new QToolBar(QStringLiteral("DialogBar"), this);
    m_pDialogBar->setObjectName(QStringLiteral("DialogBar"));
    m_pDialogBar->setMovable(true);
    m_pDialogBar->setFloatable(false);
    auto* panel = new QWidget(m_pDialogBar);
    panel->setObjectName(QStringLiteral("DialogBarPanel"));
    // The earlier program's template is drawn in a larger font than the full program's.
    if (early) panel->setFont(ui::FormFont(10));
    const ui::DialogUnits Dlu(panel);
    panel->setFixedSize(early ? Dlu.Size(411, 37) : Dlu.Size(330, 35));
    auto button = [panel](const QString& text, const char* name, QRect r) {
        auto* b = new QPushButton(text, panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(r);
        return b;
    };

    // The two templates place the shared controls a little apart.
    m_pPowerOn = button(QStringLiteral("Power On"), "powerOn", early ? Dlu(1, 3, 50, 33) : Dlu(0, 0, 50, 35));
    m_pPowerOff =
        button(QStringLiteral("Power Off"), "powerOff", early ? Dlu(53, 3, 50, 33) : Dlu(52, 0, 50, 35));
    m_pReset = button(QStringLiteral("Reset"), "reset", early ? Dlu(105, 3, 50, 33) : Dlu(104, 0, 50, 35));
    auto* label = new QLabel(QStringLiteral("Bios"), panel);
    label->setObjectName(QStringLiteral("labelBios"));
    label->setGeometry(early ? Dlu(164, 5, 82, 8) : Dlu(163, 2, 82, 9));
    ui::WidenToText(label);
    m_pBiosEdit = new QLineEdit(panel);
    m_pBiosEdit->setObjectName(QStringLiteral("biosPath"));
    m_pBiosEdit->setGeometry(early ? Dlu(162, 17, 85, 14) : Dlu(161, 15, 85, 15));
    auto* browse = button(QStringLiteral("..."), "biosBrowse", early ? Dlu(248, 17, 10, 13) : Dlu(247, 15, 10, 14));
    QWidget::setTabOrder(m_pBiosEdit, browse);
    QWidget::setTabOrder(browse, m_pPowerOn);
    QWidget::setTabOrder(m_pPowerOn, m_pPowerOff);
    QWidget::setTabOrder(m_pPowerOff, m_pReset);

    connect(m_pPowerOn, &QPushButton::clicked, this, [this] { OnPowerOn(); });
    connect(m_pPowerOff, &QPushButton::clicked, this, [this] { OnPowerOff(); });
    connect(m_pReset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBiosBrowse(); });

    if (early) {
        m_pDebugMode = new QCheckBox(QStringLiteral("DebugMode"), panel);
        m_pDebugMode->setObjectName(QStringLiteral("debugMode"));
        m_pDebugMode->setGeometry(Dlu(265, 3, 50, 10));
        ui::WidenToText(m_pDebugMode);
        connect(m_pDebugMode, &QCheckBox::clicked, this, [this] { OnDebugMode(); });
        connect(button(QStringLiteral("&pause"), "pause", Dlu(265, 15, 22, 14)), &QPushButton::clicked,
                this, [this] { OnPause(); });
        QPushButton* step = button(QStringLiteral("&step"), "step", Dlu(287, 15, 22, 14));
        step->setShortcut(QKeySequence());  // Alt+S is the window's accelerator below
        connect(step, &QPushButton::clicked, this, [this] { OnStep(); });
        connect(button(QStringLiteral("&go"), "go", Dlu(309, 15, 22, 14)), &QPushButton::clicked, this,
                [this] { OnGo(); });
        connect(button(QStringLiteral("EditBreakPoint"), "editBreakPoint", Dlu(333, 15, 57, 14)),
                &QPushButton::clicked, this, [this] { OnEditBreakPoint(); });
        // Alt+S, the window's accelerator, comes before any form's mnemonic.
        qApp->installEventFilter(this);
    }
    m_pDialogBar->addWidget(panel);
    addToolBar(Qt::TopToolBarArea, m_pDialogBar);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    m_pIdleText = new QLabel(QStringLiteral("ﾚﾃﾞｨ"), bar);
    m_pIdleText->setObjectName(QStringLiteral("statusMessage"));
    bar->addWidget(m_pIdleText, 1);
    // The key indicators; their state is not known to the program, so they stay greyed.
    for (const char* text : {"ｶﾅ", "CAP", "NUM", "SCRL"}) {
        auto* indicator = new QLabel(QString::fromUtf8(text), bar);
        indicator->setObjectName(QStringLiteral("indicator_") + QString::fromUtf8(text));
        indicator->setEnabled(false);
        indicator->setFrameShape(QFrame::Panel);
        indicator->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(indicator);
    }
}

void CMainFrame::CreateMenus() {
    auto action = [this](QMenu* menu, const QString& text, const char* name, bool enabled) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(enabled);
        return a;
    };
    // The File menu of the main window (and, in the earlier program, of its debug windows).
    m_pFileMenu = new QMenu(QStringLiteral("File(&F)"), this);
    m_pFileMenu->setObjectName(QStringLiteral("menuFile"));
    // Load To Memory and Save To File have handlers in the earlier program only.
    m_pActLoadToMemory = action(m_pFileMenu, QStringLiteral("&Load To Memory"), "actionLoadToMemory", false);
    m_pActSaveToFile = action(m_pFileMenu, QStringLiteral("&Save To File"), "actionSaveToFile",
                              m_variant == Variant::V03);
    if (m_variant == Variant::V03) {
        connect(m_pActLoadToMemory, &QAction::triggered, this, [this] { OnLoadToMemory(); });
        connect(m_pActSaveToFile, &QAction::triggered, this, [this] { OnSaveToFile(); });
    }
    // The text names Ctrl+S, but no key is bound to it.
    connect(action(m_pFileMenu, QStringLiteral("Save Messages\tCtrl+S"), "actionSaveMessages", true),
            &QAction::triggered, this, [this] { OnSaveMessages(); });
    connect(action(m_pFileMenu, QStringLiteral("Opstions(&O)"), "actionOptions", true),
            &QAction::triggered, this, [this] { OnOptions(); });
    m_pFileMenu->addSeparator();
    connect(action(m_pFileMenu, QStringLiteral("Exit(&X)"), "actionExit", true),
            &QAction::triggered, this, [this] { close(); });

    m_pViewMenu = new QMenu(QStringLiteral("View(&V)"), this);
    m_pViewMenu->setObjectName(QStringLiteral("menuView"));
    m_pActStatusBar = action(m_pViewMenu, QStringLiteral("Status Bar(&S)"), "actionStatusBar", true);
    m_pActStatusBar->setCheckable(true);
    m_pActStatusBar->setChecked(true);
    connect(m_pActStatusBar, &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });
    if (m_variant == Variant::V06) {
        auto debugWindow = [&](const QString& text, const char* name, int index) {
            QAction* a = action(m_pViewMenu, text, name, true);
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, [this, index] { OnViewDebugWindow(index); });
            m_pActDebug[index] = a;
            return a;
        };
        debugWindow(QStringLiteral("Sh2 Master"), "actionSh2Master", CDebugWndManager::kSh2Master);
        debugWindow(QStringLiteral("Sh2 Slave"), "actionSh2Slave", CDebugWndManager::kSh2Slave);
        debugWindow(QStringLiteral("MC68000"), "actionMc68000", CDebugWndManager::kMc68k);
        debugWindow(QStringLiteral("Memory"), "actionMemory", CDebugWndManager::kMemory);
        m_pActMessage = action(m_pViewMenu, QStringLiteral("Message"), "actionMessage", true);
        m_pActMessage->setCheckable(true);
        m_pActMessage->setChecked(true);
        connect(m_pActMessage, &QAction::triggered, this, [this] { OnViewMessageBar(); });
        debugWindow(QStringLiteral("ScuDsp"), "actionScuDsp", CDebugWndManager::kScuDsp);
        m_pActCdDevice =
            debugWindow(QStringLiteral("CD Device"), "actionCdDevice", CDebugWndManager::kCdBlock);
        connect(m_pViewMenu, &QMenu::aboutToShow, this, [this] { UpdateViewChecks(); });
    }

    m_pHelpMenu = new QMenu(QStringLiteral("Help(&H)"), this);
    m_pHelpMenu->setObjectName(QStringLiteral("menuHelp"));
    connect(action(m_pHelpMenu, QStringLiteral("TamarackDbuger のﾊﾞｰｼﾞｮﾝ情報(&A)..."), "actionAbout",
                   true),
            &QAction::triggered, this, [this] { OnAppAbout(); });

    if (m_variant == Variant::V03) {
        // The frame's own menu, shown while no MDI window is active.
        m_pOwnFileMenu = new QMenu(QStringLiteral("ﾌｧｲﾙ(&F)"), this);
        m_pOwnFileMenu->setObjectName(QStringLiteral("menuOwnFile"));
        action(m_pOwnFileMenu, QStringLiteral("新規作成(&N)\tCtrl+N"), "actionFileNew", true);
        m_pOwnFileMenu->addSeparator();
        connect(action(m_pOwnFileMenu, QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"), "actionOwnExit", true),
                &QAction::triggered, this, [this] { close(); });
        m_pOwnViewMenu = new QMenu(QStringLiteral("表示(&V)"), this);
        m_pOwnViewMenu->setObjectName(QStringLiteral("menuOwnView"));
        action(m_pOwnViewMenu, QStringLiteral("ﾂｰﾙ ﾊﾞｰ(&T)"), "actionToolBar", false);
        QAction* ownStatus =
            action(m_pOwnViewMenu, QStringLiteral("ｽﾃｰﾀｽ ﾊﾞｰ(&S)"), "actionOwnStatusBar", true);
        ownStatus->setCheckable(true);
        ownStatus->setChecked(true);
        connect(ownStatus, &QAction::toggled, m_pActStatusBar, &QAction::setChecked);
        connect(m_pActStatusBar, &QAction::toggled, ownStatus, &QAction::setChecked);
        m_pOwnHelpMenu = new QMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"), this);
        m_pOwnHelpMenu->setObjectName(QStringLiteral("menuOwnHelp"));
        m_pOwnHelpMenu->addActions(m_pHelpMenu->actions());
    }
    // Ctrl+N (the framework's New) does nothing after start-up in either program.
    auto* fileNew = new QAction(this);
    fileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    addAction(fileNew);
}

void CMainFrame::UpdateMenuBar() {
    QMenuBar* bar = menuBar();
    const QMdiSubWindow* active = m_pMdiArea != nullptr ? m_pMdiArea->activeSubWindow() : nullptr;
    const bool debugActive = active != nullptr && !active->isHidden();
    bar->clear();
    if (m_variant == Variant::V03 && !debugActive) {
        bar->addMenu(m_pOwnFileMenu);
        bar->addMenu(m_pOwnViewMenu);
        bar->addMenu(m_pOwnHelpMenu);
        return;
    }
    bar->addMenu(m_pFileMenu);
    bar->addMenu(m_pViewMenu);
    bar->addMenu(m_pHelpMenu);
    // The debug windows' menu is the main menu plus "CD Device".
    if (m_pActCdDevice != nullptr) m_pActCdDevice->setVisible(debugActive);
}

// The check marks of the debug windows' View commands follow whether the windows are open.
void CMainFrame::UpdateViewChecks() {
    for (int i = 0; i < CDebugWndManager::kFrameCount; ++i) {
        if (m_pActDebug[i] == nullptr) continue;
        m_pActDebug[i]->setChecked(m_pDebugWndManager->IsVisible(m_pDebugWndManager->Frame(i)));
    }
}

void CMainFrame::OnViewDebugWindow(int index) {
    CDebugWndManager& manager = *m_pDebugWndManager;
    CDebugChildFrame* frame = manager.Frame(index);
    if (manager.IsVisible(frame)) {
        manager.Close(frame);
    } else {
        manager.Show(frame);
    }
    UpdateViewChecks();
    UpdateMenuBar();
}

// The idle rule: a command with a handler is enabled, one without is disabled.
void CMainFrame::UpdateCommandUI() {
    m_pPowerOn->setEnabled(true);
    m_pPowerOff->setEnabled(true);
    m_pReset->setEnabled(m_variant == Variant::V03);
    m_pActLoadToMemory->setEnabled(m_variant == Variant::V03 && m_pSaturn != nullptr);
}

void CMainFrame::SwitchPowerButtons(bool on) {
    m_pPowerOn->setEnabled(!on);
    m_pPowerOff->setEnabled(on);
    m_pReset->setEnabled(on);
    QTimer::singleShot(0, this, [this] { UpdateCommandUI(); });
}

QString CMainFrame::BiosPath() const { return m_pBiosEdit->text(); }
void CMainFrame::SetBiosPath(const QString& path) { m_pBiosEdit->setText(path); }

CMessageStore& CMainFrame::MessageStore() {
    return m_pMessageBar != nullptr ? m_pMessageBar->Store() : m_frameStore;
}

// ---- Commands ---------------------------------------------------------------------------------

void CMainFrame::OnBiosBrowse() {
    const QString kept = QDir::currentPath();
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("BiosFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(kept);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString path = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
        SetBiosPath(path);
        QSettings().setValue(QStringLiteral("Settings/BiosFileName"), path);
    }
    QDir::setCurrent(kept);  // the data files are found through the current directory
}

void CMainFrame::OnPowerOn() {
    if (m_bInTransition) return;
    SwitchPowerButtons(true);
    if (m_pSaturn != nullptr || m_pD3DWnd != nullptr) return;
    RunTransition("Power On", [this] { PowerOnSteps(); });
}

void CMainFrame::PowerOnSteps() {
    const QString path = BiosPath();
    if (path.isEmpty()) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("TamarackDbuger"),
                        QStringLiteral("You need a BIOS rom file to execute this Saturn Emulator."),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("NeedBiosBox"));
        box.exec();
        return;
    }
    m_pSaturn = new CSaturn(path.toLocal8Bit().toStdString(), m_variant);
    if (m_machineBuiltHook) m_machineBuiltHook(*m_pSaturn);
    m_pSaturn->SetBreakPoints(m_breakPoints);
    // The full program's loop never reads the flag; the earlier one follows its box.
    m_pSaturn->m_bDebugMode = m_pDebugMode == nullptr || m_pDebugMode->isChecked() ? 1 : 0;
    m_pD3DWnd = ui::CreateDisplay();
    m_pSaturnWindow = ui::CreateSaturnWindow(m_pD3DWnd);  // receives the display's pictures
    m_displayLink.Attach(m_pD3DWnd);
    if (m_variant == Variant::V06) m_pDebugWndManager->GetSh2MasterView()->m_pSaturn = m_pSaturn;
    m_pSaturn->PowerOn();  // goes on whatever its outcome
    ui::StartDisplay(m_pD3DWnd, m_pSaturn);
    if (CCdBlockView* cd = m_pDebugWndManager->CdBlockView()) cd->m_pCdBlock = m_pSaturn->m_pCdBlock.get();
    m_pSaturnWindow->show();
    // The full program runs the machine at high priority; the earlier one leaves it.
    if (m_variant == Variant::V06 && !m_priority.Raise()) {
        LogPrintf("Could not raise the process priority (%s): the machine runs at normal "
                  "priority\r\n",
                  m_priority.Error().c_str());
    }
}

void CMainFrame::OnPowerOff() {
    if (m_bInTransition) return;
    RunTransition("Power Off", [this] {
        SwitchPowerButtons(false);
        StopAndDelete();
    });
}

void CMainFrame::RunTransition(const char* command, const std::function<void()>& steps) {
    m_bInTransition = true;
    std::string failure;
    try {
        steps();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (!failure.empty()) {
        LogPrintf("%s failed (%s): the machine was powered off\r\n", command, failure.c_str());
        try {
            StopAndDelete();
        } catch (...) {  // nothing more can be taken down
        }
        SwitchPowerButtons(false);
    }
    EndTransition();
}

void CMainFrame::OnReset() {
    // Only the earlier program acts on "Reset": Power Off, then Power On.
    if (m_variant != Variant::V03 || m_bInTransition) return;
    OnPowerOff();
    OnPowerOn();
}

// Give back the priority, stop the display thread, power the machine off (its thread joined),
// then delete the display and the machine: nothing is deleted while a thread that uses it may
// still run.
void CMainFrame::StopAndDelete() {
    m_priority.Restore();
    m_pDebugWndManager->GetSh2MasterView()->m_pSaturn = nullptr;
    if (CCdBlockView* cd = m_pDebugWndManager->CdBlockView()) cd->m_pCdBlock = nullptr;
    if (m_pD3DWnd != nullptr) ui::StopDisplay(m_pD3DWnd);
    if (m_pSaturn != nullptr) m_pSaturn->PowerOff();
    m_displayLink.Detach();
    if (m_pD3DWnd != nullptr) {
        ui::DeleteDisplay(m_pD3DWnd);
        m_pD3DWnd = nullptr;
    }
    delete m_pSaturnWindow;
    m_pSaturnWindow = nullptr;
    delete m_pSaturn;
    m_pSaturn = nullptr;
}

void CMainFrame::EndTransition() {
    m_bInTransition = false;
    if (m_bCloseRequested) QTimer::singleShot(0, this, [this] { close(); });
}

void CMainFrame::OnDebugMode() {
    if (m_pSaturn != nullptr) m_pSaturn->m_bDebugMode = m_pDebugMode->isChecked() ? 1 : 0;
}

void CMainFrame::OnPause() {
    if (m_pSaturn != nullptr) m_pSaturn->Pause();
}

void CMainFrame::OnStep() {
    if (m_pSaturn != nullptr) m_pSaturn->Step();
}

void CMainFrame::OnGo() {
    if (m_pSaturn != nullptr) m_pSaturn->Go();
}

// Without a machine the editor starts empty; its OK sets the machine's list (if any) and the
// list each later Power On hands to its machine.
void CMainFrame::OnEditBreakPoint() {
    if (m_bInTransition) return;
    CBreakPointDlg dialog(this);
    if (m_pSaturn != nullptr) dialog.m_breakPoints = m_pSaturn->GetBreakPoints();
    if (dialog.DoModal() != QDialog::Accepted) return;
    // A power transition never runs inside the modal editor.
    if (m_pSaturn != nullptr) m_pSaturn->SetBreakPoints(dialog.GetBreakPoints());
    m_breakPoints = dialog.GetBreakPoints();
}

void CMainFrame::OnLoadToMemory() {
    if (m_bInTransition) return;
    const QString kept = QDir::currentPath();
    CFDlgLoad dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        if (m_pSaturn != nullptr) {
            m_pSaturn->LoadFileToMemory(dialog.m_nAddress, dialog.m_strPath.toLocal8Bit().toStdString(),
                                        dialog.m_bSetAsPC != 0);
        } else {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("TamarackDbuger"),
                            QStringLiteral("You should 'Power On' before Loading"), QMessageBox::Ok,
                            this);
            box.setObjectName(QStringLiteral("PowerOnFirstBox"));
            box.exec();
        }
    }
    QDir::setCurrent(kept);  // the chooser may have moved it
}

QRect CMainFrame::MessageWindowRect(QSize client, QSize frame) {
    return QRect(697, 0, client.width() - frame.width() - 697, client.height() - frame.height() - 77);
}

void CMainFrame::OnOptions() {
    if (m_bInTransition) return;  // never against a machine that is being built or taken down
    CTamarackPSheet sheet(QStringLiteral("Opstions"), this, 0);
    sheet.AddPages();
    if (sheet.exec() != QDialog::Accepted) return;
    bool damaged = false;
    if (sheet.m_pSettings->WriteSettings(&damaged) == 0) {
        // The options still hold for this run: the settings record keeps them.
        const std::string reason = std::strerror(errno);
        const std::string file =
            QDir::current()
                .absoluteFilePath(QString::fromLocal8Bit(CSettings::FileName().c_str()))
                .toLocal8Bit()
                .toStdString();
        // A rewrite whose old text could not be put back either.
        const char* state = damaged ? ", and the file may be damaged" : "";
        LogPrintf(
            "Cannot write the settings file \"%s\" (%s)%s: the options hold until the program "
            "ends\r\n",
            file.c_str(), reason.c_str(), state);
        QMessageBox box(
            QMessageBox::Warning, windowTitle(),
            QStringLiteral("Cannot write the settings file \"%1\" (%2)%3.\nThe options "
                           "hold until the program ends.")
                .arg(QString::fromLocal8Bit(file.c_str()), QString::fromLocal8Bit(reason.c_str()),
                     QString::fromLatin1(state)),
            QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("SettingsNotWrittenBox"));
        box.exec();
    }
    // A power transition never runs inside the sheet, so the machine is whole here.
    if (m_pSaturn != nullptr) m_pSaturn->ReloadSettings();
    if (m_pD3DWnd != nullptr) ui::LoadDisplayVideoSettings(m_pD3DWnd);
}

void CMainFrame::OnSaveMessages() {
    if (m_pMessageBar != nullptr) {
        m_pMessageBar->SaveMessages();
    } else {
        SaveMessagesWithDialog(this, m_frameStore);
    }
}

void CMainFrame::OnViewMessageBar() {
    if (m_pMessageBar == nullptr) return;
    m_pMessageBar->setVisible(!m_pMessageBar->isVisible());
    m_pActMessage->setChecked(m_pMessageBar->isVisible());
}

void CMainFrame::OnAppAbout() {
    QDialog about(this);
    about.setObjectName(QStringLiteral("AboutDialog"));
    const bool full = m_variant == Variant::V06;
    about.setWindowTitle(full ? QStringLiteral("TamarackDebuger6のﾊﾞｰｼﾞｮﾝ情報")
                              : QStringLiteral("TamarackDbugerのﾊﾞｰｼﾞｮﾝ情報"));
    const ui::DialogUnits Dlu(&about);
    auto* icon = new QLabel(&about);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    icon->setGeometry(Dlu(11, 17, 21, 20));
    auto* version = new QLabel(full ? QStringLiteral("TamarackDebuger Version 0.6")
                                    : QStringLiteral("TamarackDbuger Version 0.3"),
                               &about);
    version->setObjectName(QStringLiteral("aboutVersion"));
    auto* line = new QLabel(QStringLiteral("Sega Saturn emulator and debugger"), &about);
    // The texts keep their places; the box grows when this font needs more room than the
    // template's.
    const QRect textRect = Dlu(40, 10, 119, 8);
    int textWidth = textRect.width();
    for (QLabel* label : {version, line}) textWidth = std::max(textWidth, label->sizeHint().width());
    version->setGeometry(textRect.x(), textRect.y(), textWidth, version->sizeHint().height());
    line->setGeometry(textRect.x(), Dlu(40, 25, 1, 1).y(), textWidth, line->sizeHint().height());
    auto* ok = new QPushButton(QStringLiteral("OK"), &about);
    ok->setObjectName(QStringLiteral("aboutOk"));
    ok->setDefault(true);
    const QRect okRect = Dlu(178, 7, 50, 14);
    const int okX = std::max(okRect.x(), textRect.x() + textWidth + 12);
    ok->setGeometry(okX, okRect.y(), okRect.width(), okRect.height());
    const QSize box = Dlu.Size(235, 55);
    about.setFixedSize(std::max(box.width(), okX + okRect.width() + 10), box.height());
    connect(ok, &QPushButton::clicked, &about, &QDialog::accept);
    about.exec();
}

// ---- Docking layout ---------------------------------------------------------------------------

// The bars a saved layout may name: the dialog bar, the message bar and the status bar.
bool CMainFrame::VerifyBarState(const QString& profileName) const {
    QSettings profile;
    profile.beginGroup(profileName);
    const QStringList bars = profile.value(QStringLiteral("Bars")).toStringList();
    for (const QString& bar : bars) {
        if (findChild<QWidget*>(bar) == nullptr) return false;  // ignored as a whole
    }
    return true;
}

void CMainFrame::SaveBarState(const QString& profileName) const {
    QSettings profile;
    profile.beginGroup(profileName);
    profile.setValue(QStringLiteral("Bars"),
                     QStringList{m_pDialogBar->objectName(), m_pMessageBar->objectName(),
                                 statusBar()->objectName()});
    profile.setValue(QStringLiteral("Layout"), saveState());
    profile.endGroup();
    m_pMessageBar->SaveState(profileName);
}

// ---- Closing ----------------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (m_bInTransition) {
        // Closing waits for the running Power On or Power Off to end.
        m_bCloseRequested = true;
        event->ignore();
        return;
    }
    if (m_variant == Variant::V06) SaveBarState(QStringLiteral("BarState"));
    DestroyWindowSteps();
    event->accept();
    if (m_onClosed) m_onClosed();
}

void CMainFrame::DestroyWindowSteps() {
    m_bInTransition = true;  // nothing may power on again
    m_bDestroyed = true;
    StopAndDelete();
}

// ---- Host hooks -------------------------------------------------------------------------------

void CMainFrame::AppendLogLine(const char* text) {
    if (m_pMessageBar != nullptr) {
        m_pMessageBar->AppendLine(text);
    } else if (m_pMessageFrame != nullptr) {
        m_frameStore.AppendLine(text);
    }
}

// On the emulation thread: the views that are open get their texts formatted here and left in
// the mailbox (newest wins); the GUI thread's poll writes them into the controls.
void CMainFrame::PostDebugSnapshot(CSaturn& machine) {
    if (machine.m_bRunning.load() == 0 || machine.m_pMasterSh2 == nullptr) return;
    const CDebugWndManager& manager = *m_pDebugWndManager;
    // The earlier program refreshes its first SH-2 window whether it is visible or not.
    const bool sh2 = (m_variant == Variant::V03 || manager.Frame(CDebugWndManager::kSh2Master)->Shown()) &&
                     manager.GetSh2MasterView()->Enabled();
    const CDebugChildFrame* dspFrame = manager.Frame(CDebugWndManager::kScuDsp);
    const bool dsp = dspFrame != nullptr && dspFrame->Shown() && machine.m_pScu != nullptr;
    if (!sh2 && !dsp) return;
    PendingRefresh fresh;
    if (sh2) {
        fresh.hasSh2 = true;
        fresh.sh2 = sh2_snapshot(*machine.m_pMasterSh2);
        fresh.sh2Fields = debug_text::Sh2Fields(fresh.sh2);
    }
    if (dsp) {
        fresh.hasDsp = true;
        fresh.dsp = debug_text::ScuDspFields(scu_dsp_snapshot(*machine.m_pScu));
    }
    {
        std::lock_guard<std::mutex> lock(m_snapshotLock);
        PendingRefresh& pending = *m_pPending;
        if (fresh.hasSh2) {
            pending.hasSh2 = true;
            pending.sh2 = fresh.sh2;
            pending.sh2Fields = std::move(fresh.sh2Fields);
        }
        if (fresh.hasDsp) {
            pending.hasDsp = true;
            pending.dsp = std::move(fresh.dsp);
        }
    }
    m_bSnapshotPosted.store(true, std::memory_order_release);
}

void CMainFrame::TakeSnapshot() {
    m_pDebugWndManager->MemoryView()->Poll();
    if (!m_bSnapshotPosted.exchange(false, std::memory_order_acq_rel)) return;
    PendingRefresh taken;
    {
        std::lock_guard<std::mutex> lock(m_snapshotLock);
        std::swap(taken, *m_pPending);
    }
    if (taken.hasSh2) {
        m_shownSnapshot = taken.sh2;
        ++m_nSnapshotsTaken;
        m_pDebugWndManager->GetSh2MasterView()->ShowFields(taken.sh2Fields);
    }
    if (taken.hasDsp) {
        if (CScuDspView* view = m_pDebugWndManager->ScuDspView()) view->UpdateDsp(taken.dsp);
    }
}

void CMainFrame::HandOverFrame() { m_displayLink.WaitDisplayFrame(); }

void CMainFrame::ReadPad(uint16_t* pad1, uint16_t* pad2) { m_displayLink.ReadPadState(pad1, pad2); }
