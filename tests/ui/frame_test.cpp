// Start-up, the dialog bar, the BIOS path in the profile, menus and the About box.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "ui/debugger_app.h"
#include "ui/main_frame.h"
#include "ui/message_bar.h"
#include "ui_support.h"

namespace {

QStringList MenuTitles(QMainWindow& w) {
    QStringList titles;
    for (QAction* a : w.menuBar()->actions()) titles << a->text();
    return titles;
}

QStringList ItemTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && a->isVisible()) texts << a->text();
    }
    return texts;
}

}  // namespace

// Starts the V06 program on a fresh scratch profile and checks what it shows at once: a maximised
// frame, its title, an empty BIOS field, power off, a single greeting, the three menus, the dialog
// bar, the status-bar panes and the message bar docked at the bottom.
TEST(FrontEndStart, FullProgramShowsGreetingMenusAndBars) {
    // Declared before the app, so by C++ rules it is destroyed after the app at the end of the
    // test.
    CUiScratch scratch;
    CDebuggerApp app(Variant::V06);
    // ASSERT rather than EXPECT: if start-up fails, the test stops before MainFrame() is
    // dereferenced.
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    // Either report of the maximised state is accepted.
    EXPECT_TRUE(frame.isMaximized() || frame.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("TamarackDebuger6"));
    EXPECT_EQ(frame.BiosPath(), QString());  // empty profile
    EXPECT_FALSE(frame.IsPoweredOn());

    // Exactly one entry is allowed, so any other start-up message also fails the test.
    const auto entries = LogEntries(frame);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], "Tamarack Debuger has initialized! push 'PowerOn' button!\r\n");

    // The brace list sits in parentheses because EXPECT_EQ is a macro, and the commas inside the
    // braces would otherwise split its arguments.
    EXPECT_EQ(MenuTitles(frame),
              (QStringList{QStringLiteral("File(&F)"), QStringLiteral("View(&V)"),
                           QStringLiteral("Help(&H)")}));
    // Menus and actions are looked up by object name, so the text checks below test the labels
    // independently of the lookup.
    auto* file = frame.findChild<QMenu*>(QStringLiteral("menuFile"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ItemTexts(file),
              (QStringList{QStringLiteral("&Load To Memory"), QStringLiteral("&Save To File"),
                           QStringLiteral("Save Messages\tCtrl+S"), QStringLiteral("Opstions(&O)"),
                           QStringLiteral("Exit(&X)")}));
    // The master SH-2 window is open and active: the debug windows' menu adds "CD Device".
    auto* view = frame.findChild<QMenu*>(QStringLiteral("menuView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ItemTexts(view),
              (QStringList{QStringLiteral("Status Bar(&S)"), QStringLiteral("Sh2 Master"),
                           QStringLiteral("Sh2 Slave"), QStringLiteral("MC68000"),
                           QStringLiteral("Memory"), QStringLiteral("Message"),
                           QStringLiteral("ScuDsp"), QStringLiteral("CD Device")}));
    // Load To Memory and Save To File stay disabled while the machine is off.
    EXPECT_FALSE(frame.findChild<QAction*>(QStringLiteral("actionLoadToMemory"))->isEnabled());
    EXPECT_FALSE(frame.findChild<QAction*>(QStringLiteral("actionSaveToFile"))->isEnabled());
    // The key named beside "Save Messages" is not bound.
    EXPECT_TRUE(frame.findChild<QAction*>(QStringLiteral("actionSaveMessages"))->shortcut().isEmpty());

    // Dialog bar: the idle rule leaves "Reset" disabled and the power buttons enabled.
    EXPECT_TRUE(frame.findChild<QPushButton*>(QStringLiteral("powerOn"))->isEnabled());
    EXPECT_TRUE(frame.findChild<QPushButton*>(QStringLiteral("powerOff"))->isEnabled());
    EXPECT_FALSE(frame.findChild<QPushButton*>(QStringLiteral("reset"))->isEnabled());
    // The browse button beside the BIOS field is labelled with three dots.
    EXPECT_EQ(frame.findChild<QPushButton*>(QStringLiteral("biosBrowse"))->text(),
              QStringLiteral("..."));

    // Status bar panes and the docked message bar.
    EXPECT_EQ(frame.findChild<QLabel*>(QStringLiteral("statusMessage"))->text(),
              QStringLiteral("ﾚﾃﾞｨ"));
    // Each lock indicator is found by "indicator_" plus its UTF-8 text; the streamed text names
    // the one that is missing.
    for (const char* indicator : {"ｶﾅ", "CAP", "NUM", "SCRL"}) {
        EXPECT_NE(frame.findChild<QLabel*>(QStringLiteral("indicator_") + QString::fromUtf8(indicator)),
                  nullptr)
            << indicator;
    }
    // Asserted before the dereferences below, which would crash on a null bar.
    ASSERT_NE(frame.MessageBar(), nullptr);
    EXPECT_EQ(frame.MessageBar()->windowTitle(), QStringLiteral("Massages"));
    // With no saved layout in the profile the bar sits at the bottom; the layout test below
    // expects this default when a saved layout is rejected.
    EXPECT_EQ(frame.dockWidgetArea(frame.MessageBar()), Qt::BottomDockWidgetArea);
}

// The View menu's Message and Status Bar items hide and show their bars in both directions, and
// the check mark follows the bar even when the bar is closed by its own button.
TEST(FrontEndStart, ToggleMessageBarAndStatusBar) {
    CUiScratch scratch;
    CDebuggerApp app(Variant::V06);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    QAction* message = frame.findChild<QAction*>(QStringLiteral("actionMessage"));
    // Visibility settles only after events have run, so it is polled rather than read at once.
    ASSERT_TRUE(WaitFor([&] { return frame.MessageBar()->isVisible(); }));
    message->trigger();
    EXPECT_FALSE(frame.MessageBar()->isVisible());
    EXPECT_FALSE(message->isChecked());
    // Logged while the bar is hidden; the LogHas check after the bar is shown again proves the
    // entry was kept.
    LogPrintf("hidden bars still log\r\n");
    message->trigger();
    EXPECT_TRUE(frame.MessageBar()->isVisible());
    EXPECT_TRUE(message->isChecked());
    EXPECT_TRUE(LogHas(frame, "hidden bars still log\r\n"));
    // Closing the bar by its own close button unchecks the item.
    frame.MessageBar()->close();
    // The uncheck arrives through events after close(), so it is waited for.
    EXPECT_TRUE(WaitFor([&] { return !message->isChecked(); }));

    QAction* status = frame.findChild<QAction*>(QStringLiteral("actionStatusBar"));
    status->trigger();
    EXPECT_FALSE(frame.statusBar()->isVisible());
    status->trigger();
    EXPECT_TRUE(frame.statusBar()->isVisible());
}

// A path stored under Settings/BiosFileName before start-up must appear unchanged in the BIOS
// field.
TEST(FrontEndStart, BiosPathComesFromTheProfile) {
    CUiScratch scratch;
    // Written before the app is constructed, so the first InitInstance already reads it.
    QSettings().setValue(QStringLiteral("Settings/BiosFileName"), QStringLiteral("/roms/bios.bin"));
    CDebuggerApp app(Variant::V06);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.MainFrame()->BiosPath(), QStringLiteral("/roms/bios.bin"));
}

// Browsing for a BIOS file puts the working directory back whether the dialog is cancelled or
// accepted; a cancel stores nothing, and OK stores the full path in the field and the profile,
// from which the next start reads it.
TEST(FrontEndStart, BrowseStoresThePathAndKeepsTheCurrentDirectory) {
    CUiScratch scratch;
    scratch.Dir().Write("bios.bin", IdleBios());
    // A second directory for the dialog handlers to switch into, so that a directory left changed
    // would show in the checks.
    std::filesystem::create_directories(scratch.Dir().Path() / "elsewhere");
    CDebuggerApp app(Variant::V06);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    const QString before = QDir::currentPath();
    const QString chosen = QString::fromStdString(scratch.File("bios.bin"));

    // Cancel: nothing changes, the directory is restored even after the dialog moved about.
    OnModal(QStringLiteral("BiosFileDialog"), [&](QWidget* d) {
        // Changes the working directory from inside the open dialog, before rejecting it, so
        // restoring it is up to the command.
        QDir::setCurrent(QString::fromStdString(scratch.File("elsewhere")));
        static_cast<QDialog*>(d)->reject();
    });
    // The handler was registered before this call, which runs the dialog modally and returns only
    // after the handler closes it.
    frame.OnBiosBrowse();
    EXPECT_EQ(frame.BiosPath(), QString());
    EXPECT_EQ(QDir::currentPath(), before);
    // A cancel must not create the key at all, not merely leave it empty.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("Settings/BiosFileName")));

    // OK: the full path goes to the field and to the profile.
    OnModal(QStringLiteral("BiosFileDialog"), [&](QWidget* d) {
        QDir::setCurrent(QString::fromStdString(scratch.File("elsewhere")));
        AcceptFileDialog(d, chosen);
    });
    // This time the command is reached through the button's click, so the button's connection is
    // covered too.
    frame.findChild<QPushButton*>(QStringLiteral("biosBrowse"))->click();
    EXPECT_EQ(frame.BiosPath(), chosen);
    EXPECT_EQ(QSettings().value(QStringLiteral("Settings/BiosFileName")).toString(), chosen);
    EXPECT_EQ(QDir::currentPath(), before);

    // The next start reads it back.
    app.ExitInstance();
    CDebuggerApp again(Variant::V06);
    ASSERT_TRUE(again.InitInstance());
    // The path chosen in the dialog comes back in the second program's field.
    EXPECT_EQ(again.MainFrame()->BiosPath(), chosen);
}

// The exit's work happens once: the destructor after the run's own ExitInstance neither waits
// for drive threads again nor removes a message-box handler installed since.
TEST(FrontEndStart, ExitWorkHappensOnce) {
    CUiScratch scratch;
    std::vector<std::string> shown;
    {
        CDebuggerApp app(Variant::V06);
        ASSERT_TRUE(app.InitInstance());
        app.ExitInstance();
        // Installed after ExitInstance but before the app's destructor runs at the closing brace;
        // if the destructor repeated the exit work, it would remove this handler and the message
        // below would not reach shown.
        platform::SetMessageBoxHandler(
            [&](const std::string& text, const std::string&) { shown.push_back(text); });
    }
    // Reaches shown only if the handler survived the destructor.
    platform::MessageBox("after the exit");
    // Cleared before the checks, because the handler captures shown by reference and must not
    // outlive this test.
    platform::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"after the exit"});
}

// Opens About from its menu action, reads the caption and the version label while the dialog is
// open, and closes it with its OK button.
TEST(FrontEndStart, AboutBoxShowsTheVersion) {
    CUiScratch scratch;
    CDebuggerApp app(Variant::V06);
    ASSERT_TRUE(app.InitInstance());
    // Filled by the handler while the modal dialog is open, so both hold values once trigger()
    // returns.
    QString caption, version;
    OnModal(QStringLiteral("AboutDialog"), [&](QWidget* d) {
        caption = d->windowTitle();
        version = d->findChild<QLabel*>(QStringLiteral("aboutVersion"))->text();
        ClickButton(d, QStringLiteral("aboutOk"));
    });
    app.MainFrame()->findChild<QAction*>(QStringLiteral("actionAbout"))->trigger();
    EXPECT_EQ(caption, QStringLiteral("TamarackDebuger6のﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(version, QStringLiteral("TamarackDebuger Version 0.6"));
    // Opening About leaves the machine powered off.
    EXPECT_FALSE(app.MainFrame()->IsPoweredOn());
}

// The V03 program has its own title, no dockable message bar but an MDI message window, no
// greeting and an enabled Reset, and its menu bar changes with the active child window.
TEST(FrontEndStart, EarlierProgramHasItsOwnMenusAndMessageWindow) {
    CUiScratch scratch;
    CDebuggerApp app(Variant::V03);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("TamarackDbuger"));
    // The bar is null in this program, so any code that calls MessageBar() has to allow for null
    // here.
    EXPECT_EQ(frame.MessageBar(), nullptr);
    EXPECT_TRUE(LogEntries(frame).empty());  // no greeting in the earlier program
    auto* messages = frame.findChild<QMdiSubWindow*>(QStringLiteral("MessageFrame"));
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->windowTitle(), QStringLiteral("Massages"));
    EXPECT_TRUE(frame.findChild<QPushButton*>(QStringLiteral("reset"))->isEnabled());
    // Every window of the set carries the program's blank icon, not the toolkit's logo.
    for (QMdiSubWindow* window : frame.findChildren<QMdiSubWindow*>()) {
        // Each icon is rendered at 16 by 16; a null image means the window has no icon, and the
        // failure names that window.
        const QImage icon = window->windowIcon().pixmap(16, 16).toImage();
        ASSERT_FALSE(icon.isNull()) << window->windowTitle().toStdString();
        // blank stays true only while every pixel has alpha 0; a single visible pixel makes it
        // false.
        bool blank = true;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) blank = blank && qAlpha(icon.pixel(x, y)) == 0;
        }
        EXPECT_TRUE(blank) << window->windowTitle().toStdString();
    }

    // With the message window active the debug windows' English menu shows; without, the frame's
    // own Japanese menu.
    auto* mdi = frame.findChild<QMdiArea*>(QStringLiteral("MdiArea"));
    // With the message window active, the first menu title shows which menu set is installed.
    mdi->setActiveSubWindow(messages);
    // QStringList::value(0) returns an empty string on an empty bar, so polling while the bar is
    // rebuilt never indexes out of range.
    EXPECT_TRUE(WaitFor([&] { return MenuTitles(frame).value(0) == QStringLiteral("File(&F)"); }));
    // In this menu set the View menu holds only Status Bar.
    EXPECT_EQ(ItemTexts(frame.findChild<QMenu*>(QStringLiteral("menuView"))),
              QStringList{QStringLiteral("Status Bar(&S)")});
    mdi->setActiveSubWindow(nullptr);
    // With no active child, the frame's own menu set returns.
    EXPECT_TRUE(WaitFor([&] { return MenuTitles(frame).value(0) == QStringLiteral("ﾌｧｲﾙ(&F)"); }));
    EXPECT_EQ(MenuTitles(frame), (QStringList{QStringLiteral("ﾌｧｲﾙ(&F)"), QStringLiteral("表示(&V)"),
                                              QStringLiteral("ﾍﾙﾌﾟ(&H)")}));
    // The frame's own View menu has an object name distinct from the debug windows' menuView.
    EXPECT_EQ(ItemTexts(frame.findChild<QMenu*>(QStringLiteral("menuOwnView"))),
              (QStringList{QStringLiteral("ﾂｰﾙ ﾊﾞｰ(&T)"), QStringLiteral("ｽﾃｰﾀｽ ﾊﾞｰ(&S)")}));

    // With no message bar, the log line goes to the MDI message window, and LogHas finds it there.
    LogPrintf("logged into the window\r\n");
    EXPECT_TRUE(LogHas(frame, "logged into the window\r\n"));
}

// A layout saved at close is applied at the next start and VerifyBarState accepts it; a saved bar
// list naming an unknown bar is rejected whole, and the bar stays at its default place at the
// bottom.
TEST(FrontEndStart, SavedLayoutIsAppliedOnlyWhenItsBarsExist) {
    CUiScratch scratch;
    {
        CDebuggerApp app(Variant::V06);
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        // Moves the bar to the top dock area and shows it, so the layout saved by close() records
        // it there.
        frame.removeDockWidget(frame.MessageBar());
        frame.addDockWidget(Qt::TopDockWidgetArea, frame.MessageBar());
        frame.MessageBar()->show();
        frame.close();  // the layout goes to the profile
    }
    {
        CDebuggerApp app(Variant::V06);
        ASSERT_TRUE(app.InitInstance());
        // Checks the layout stored under the "BarState" section against the frame's bars.
        EXPECT_TRUE(app.MainFrame()->VerifyBarState(QStringLiteral("BarState")));
        EXPECT_EQ(app.MainFrame()->dockWidgetArea(app.MainFrame()->MessageBar()),
                  Qt::TopDockWidgetArea);
        app.ExitInstance();
    }
    // A layout naming a bar this window lacks is not applied at all.
    QSettings().setValue(QStringLiteral("BarState/Bars"),
                         QStringList{QStringLiteral("MessageBar"), QStringLiteral("NoSuchBar")});
    // A third start reads the altered bar list.
    CDebuggerApp app(Variant::V06);
    ASSERT_TRUE(app.InitInstance());
    // One unknown name is enough for the layout to be rejected, even though MessageBar is also in
    // the list.
    EXPECT_FALSE(app.MainFrame()->VerifyBarState(QStringLiteral("BarState")));
    EXPECT_EQ(app.MainFrame()->dockWidgetArea(app.MainFrame()->MessageBar()),
              Qt::BottomDockWidgetArea);
}

// The bar's height as the user left it comes back with the maximised window at the next start.
TEST(FrontEndStart, MessageBarKeepsItsSavedHeight) {
    CUiScratch scratch;
    // The height reached in the first run, compared exactly in the second.
    int saved = 0;
    {
        CDebuggerApp app(Variant::V06);
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        // Waits until the frame fills the screen's available area, so the resize below happens at
        // the maximised size.
        ASSERT_TRUE(WaitFor([&] {
            return frame.MessageBar()->isVisible() &&
                   frame.frameGeometry().size() == frame.screen()->availableGeometry().size();
        }));
        const int wanted = frame.height() / 2;  // more than the unmaximised window has room for
        frame.resizeDocks({frame.MessageBar()}, {wanted}, Qt::Vertical);
        // Accepts a height within 40 pixels of the request; on failure, the streamed heights show
        // what was reached.
        ASSERT_TRUE(WaitFor([&] { return frame.MessageBar()->height() > wanted - 40; }))
            << frame.height() << " " << frame.MessageBar()->height();
        // The height actually reached, not the requested one, is what the next start must show.
        saved = frame.MessageBar()->height();
        frame.close();
    }
    CDebuggerApp app(Variant::V06);
    ASSERT_TRUE(app.InitInstance());
    CMessageBar* bar = app.MainFrame()->MessageBar();
    // Compared exactly; the wait allows time for the restored frame to maximise and lay out its
    // docks.
    EXPECT_TRUE(WaitFor([&] { return bar->isVisible() && bar->height() == saved; }))
        << "saved " << saved << ", shown " << bar->height();
}
