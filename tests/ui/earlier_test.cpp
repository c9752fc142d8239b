// The earlier program's own controls: the dialog bar's run controls and breakpoint editor, Load
// To Memory, and its window set.
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "host/host.h"
#include "machine/saturn.h"
#include "ui/debug_windows.h"
#include "ui/debugger_app.h"
#include "ui/load_dialog.h"
#include "ui/main_frame.h"
#include "ui/message_bar.h"
#include "ui_support.h"

namespace {

using M = CDebugWndManager;

QString Hex8(uint32_t v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); }

QString Field(QWidget* form, const char* name) {
    return form->findChild<QLineEdit*>(QString::fromLatin1(name))->text();
}

struct EarlierRun : ::testing::Test {
    void SetUp() override {
        // The breakpoints here are set before Power On: a short delay does.
        scratch.Dir().Write("bios.bin", DebugBios(0x10000));
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
        frame->SetBiosPath(QString::fromStdString(scratch.File("bios.bin")));
    }
    void Press(const char* name) { frame->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
    QCheckBox* DebugMode() { return frame->findChild<QCheckBox*>(QStringLiteral("debugMode")); }
    QWidget* Sh2() { return frame->DebugWndManager().GetSh2MasterView()->Form(); }
    bool ShowsPc(uint32_t pc) {
        return WaitFor([&] { return Field(Sh2(), "editPC") == Hex8(pc); });
    }
    // Adds the addresses in the editor of "EditBreakPoint" after checking what it opened with.
    void EditBreakPoints(const QStringList& opensWith, const QStringList& add) {
        OnModal(QStringLiteral("BreakPointDlg"), [opensWith, add](QWidget* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listBreakPoints"));
            QStringList shown;
            for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
            EXPECT_EQ(shown, opensWith);
            for (const QString& a : add) {
                dialog->findChild<QLineEdit*>(QStringLiteral("editAddress"))->setText(a);
                ClickButton(dialog, QStringLiteral("buttonAdd"));
            }
            ClickButton(dialog, QStringLiteral("buttonOk"));
        });
        Press("editBreakPoint");
    }

    CUiScratch scratch;
    CDebuggerApp app{Variant::V03};
    CMainFrame* frame = nullptr;
};

TEST_F(EarlierRun, DialogBarRunsTheMachineInDebugMode) {
    // Without a machine the run controls and Alt+S change nothing, and the breakpoint editor
    // starts empty.
    for (const char* name : {"pause", "step", "go"}) Press(name);
    frame->activateWindow();
    QTest::keyClick(frame->windowHandle(), Qt::Key_S, Qt::AltModifier);
    const uint32_t run = DebugBiosRunStart();
    ASSERT_NE(run, 0u);
    EditBreakPoints({}, {Hex8(run + 4)});
    EXPECT_EQ(frame->BreakPoints().Addresses(), std::vector<uint32_t>{run + 4});

    // Out of debug mode (the delay runs at full speed) the SH-2 window stays empty.
    Press("powerOn");
    ASSERT_TRUE(frame->IsPoweredOn());
    CSaturn* machine = frame->Machine();
    EXPECT_EQ(machine->m_bDebugMode.load(), 0);
    ASSERT_TRUE(WaitFor([&] { return machine->m_bPaused.load() == 1; }, 60000));
    Press("step");
    ASSERT_TRUE(StepTaken(*machine));
    WaitFor([] { return false; }, 100);  // no refresh comes
    EXPECT_TRUE(Field(Sh2(), "editPC").isEmpty());

    // In debug mode "&step" and Alt+S each run one instruction, shown by the refresh.
    DebugMode()->click();
    EXPECT_EQ(machine->m_bDebugMode.load(), 1);
    Press("step");
    ASSERT_TRUE(ShowsPc(run + 8));
    const QString r1 = Field(Sh2(), "editR01");
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame->windowHandle(), Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(ShowsPc(run + 10));
    EXPECT_EQ(Field(Sh2(), "editR01"), Hex8(r1.toUInt(nullptr, 16) + 1));

    // "&go" runs on, "&pause" stops; unticking DebugMode stops the refresh.
    Press("go");
    EXPECT_TRUE(WaitFor([&] { return Field(Sh2(), "editPC") != Hex8(run + 10); }));
    Press("pause");
    EXPECT_EQ(machine->m_bPaused.load(), 1);
    DebugMode()->click();
    EXPECT_EQ(machine->m_bDebugMode.load(), 0);

    // With a machine the editor opens with its list; OK sets both lists, which Reset keeps. The
    // box ticked while powered off takes effect at the next Power On (here, Reset's).
    EditBreakPoints({Hex8(run + 4)}, {Hex8(run + 12)});
    EXPECT_EQ(machine->GetBreakPoints().Addresses(), (std::vector<uint32_t>{run + 4, run + 12}));
    Press("powerOff");
    DebugMode()->click();
    ASSERT_TRUE(WaitFor([&] { return frame->findChild<QPushButton*>(QStringLiteral("reset"))->isEnabled(); }));
    Press("reset");
    ASSERT_TRUE(frame->IsPoweredOn());
    EXPECT_EQ(frame->Machine()->GetBreakPoints().Addresses(),
              (std::vector<uint32_t>{run + 4, run + 12}));
    EXPECT_EQ(frame->Machine()->m_bDebugMode.load(), 1);
    Press("powerOff");
    // Powered off, the editor starts empty again and its OK replaces the kept list.
    EditBreakPoints({}, {});
    EXPECT_TRUE(frame->BreakPoints().IsEmpty());
}

QAction* LoadAction(CMainFrame& frame) {
    return frame.findChild<QAction*>(QStringLiteral("actionLoadToMemory"));
}

// Accepts the Load To Memory dialog with path, after checking its defaults and typing address.
void AcceptLoad(const QString& path, const QString& address = {}) {
    OnModal(QStringLiteral("LoadDialog"), [path, address](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Load to memory"));
        auto* start = dialog->findChild<QLineEdit*>(QStringLiteral("editStartAddress"));
        EXPECT_EQ(start->text(), QStringLiteral("06004000"));
        EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("checkSetAsPC"))->isChecked());
        EXPECT_FALSE(dialog->findChild<QLineEdit*>(QStringLiteral("editSize"))->isEnabled());
        if (!address.isEmpty()) start->setText(address);
        // The chooser reads its folder in the background and may not take the name yet; then
        // the name is confirmed as the chooser would.
        auto* files = dialog->findChild<QFileDialog*>(QStringLiteral("LoadFileDialog"));
        files->selectFile(path);
        static_cast<QDialog*>(files)->accept();
        if (dialog->isVisible()) static_cast<CFDlgLoad*>(dialog)->OnFileNameOK(path);
    });
}

TEST_F(EarlierRun, LoadToMemoryStartsTheMasterAtTheLoadedCode) {
    scratch.Dir().Write("prog.bin", {0xE0, 0x05, 0xAF, 0xFE});  // mov #5,r0 ; bra .
    const QString prog = QString::fromStdString(scratch.File("prog.bin"));
    const QString kept = QDir::currentPath();
    EXPECT_FALSE(LoadAction(*frame)->isEnabled());
    EXPECT_TRUE(frame->findChild<QAction*>(QStringLiteral("actionSaveToFile"))->isEnabled());

    // A command that gets here without a machine is answered by the box.
    AcceptLoad(prog);
    QString box;
    OnModal(QStringLiteral("PowerOnFirstBox"), [&box](QWidget* b) {
        box = BoxText(b);
        ClickButton(b, QStringLiteral("OK"));
    });
    frame->OnLoadToMemory();
    EXPECT_EQ(box, QStringLiteral("You should 'Power On' before Loading"));

    DebugMode()->click();
    Press("powerOn");
    ASSERT_TRUE(WaitFor([&] { return LoadAction(*frame)->isEnabled(); }));
    ASSERT_TRUE(WaitFor([&] { return !Field(Sh2(), "editPC").isEmpty(); }, 60000));
    AcceptLoad(prog);
    LoadAction(*frame)->trigger();
    EXPECT_EQ(QDir::currentPath(), kept);
    EXPECT_TRUE(LogHas(*frame, "File: [" + prog.toStdString() + "]\r\n"));
    CSaturn* machine = frame->Machine();
    EXPECT_EQ(machine->m_bPaused.load(), 1);
    Press("step");
    ASSERT_TRUE(ShowsPc(0x06004002));
    EXPECT_EQ(Field(Sh2(), "editR00"), Hex8(5));
    EXPECT_EQ(Field(Sh2(), "editVBR"), Hex8(0x06000000));
    EXPECT_EQ(Field(Sh2(), "editR15"), Hex8(0x06002000));

    // A typed address of another place, without a machine being at it.
    AcceptLoad(prog, QStringLiteral("6008000"));
    LoadAction(*frame)->trigger();
    Press("step");
    ASSERT_TRUE(ShowsPc(0x06008002));
    Press("powerOff");
    EXPECT_TRUE(WaitFor([&] { return !LoadAction(*frame)->isEnabled(); }));
}

TEST(EarlierLoadDialog, StartAddressIsReadAsHexadecimal) {
    CUiScratch scratch;
    const struct {
        const char* typed;
        uint32_t address;
    } cases[] = {{"6004000", 0x06004000}, {"xyz", 0}, {"0600400G", 0x00600400},
                 {"123456789", 0x12345678}, {" 1f", 0x1F}};
    for (const auto& c : cases) {
        CFDlgLoad dialog(nullptr);
        dialog.findChild<QLineEdit*>(QStringLiteral("editStartAddress"))->setText(QString::fromLatin1(c.typed));
        dialog.findChild<QCheckBox*>(QStringLiteral("checkSetAsPC"))->setChecked(false);
        dialog.OnFileNameOK(QStringLiteral("/x/y.bin"));
        EXPECT_EQ(dialog.m_nAddress, c.address) << c.typed;
        EXPECT_EQ(dialog.m_bSetAsPC, 0) << c.typed;
        EXPECT_EQ(dialog.m_strPath, QStringLiteral("/x/y.bin"));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

// What the window area shows once its layout has followed the windows' last moves: less the
// scroll bars that then show.
QRect Viewport(QMdiArea* mdi) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return QRect(QPoint(0, 0), mdi->viewport()->size());
}

// Where the message window stands in the frame at its size: the strip right of x 697 of its client
// area, cut to what the window area shows.
QRect MessageStrip(CMainFrame& frame) {
    const int f = frame.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &frame);
    return CMainFrame::MessageWindowRect(frame.ClientSize(), QSize(f, f)) &
           Viewport(frame.findChild<QMdiArea*>(QStringLiteral("MdiArea")));
}

// Whether the message window lies whole in what the area shows, its newest row too.
testing::AssertionResult InView(QMdiSubWindow* messages) {
    auto* mdi = messages->mdiArea();
    const QRect viewport = Viewport(mdi);
    if (!viewport.contains(messages->geometry())) {
        return testing::AssertionFailure() << "the window runs out of a " << viewport.width() << "x"
                                           << viewport.height() << " view";
    }
    const auto* view = static_cast<const CTerminalView*>(
        messages->findChild<QWidget*>(QStringLiteral("TerminalView")));
    if (view == nullptr || view->VisibleRows() <= 0) {
        return testing::AssertionFailure() << "no rows";
    }
    const QRect lastRow(
        view->mapTo(mdi->viewport(), QPoint(0, (view->VisibleRows() - 1) * view->RowHeight())),
        QSize(view->width(), view->RowHeight()));
    if (!viewport.contains(lastRow)) return testing::AssertionFailure() << "the newest row is cut";
    return testing::AssertionSuccess();
}

TEST(EarlierWindows, MessageWindowTakesTheStripRightOf697AndItsCloseLeavesTheMenu) {
    EXPECT_EQ(CMainFrame::MessageWindowRect(QSize(1024, 700), QSize(3, 3)), QRect(697, 0, 324, 620));
    CUiScratch scratch;
    CMainFrame frame(Variant::V03);
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(1024, 768);
    frame.show();
    frame.InitDebugWindows();
    auto* messages = frame.findChild<QMdiSubWindow*>(QStringLiteral("MessageFrame"));
    ASSERT_NE(messages, nullptr);
    // The client area is the window less its menu bar. Here the MC68000 window runs past the
    // area's bottom and brings the vertical scroll bar: the message window keeps out from under
    // it, its newest line shows whole, and it brings no horizontal bar.
    EXPECT_EQ(frame.ClientSize(), QSize(1024, 768 - frame.menuBar()->height()));
    auto* mdi = frame.findChild<QMdiArea*>(QStringLiteral("MdiArea"));
    EXPECT_EQ(messages->geometry().topLeft(), QPoint(697, 0));
    EXPECT_TRUE(InView(messages));
    EXPECT_TRUE(mdi->verticalScrollBar()->isVisible());
    EXPECT_FALSE(mdi->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(messages->windowFlags() & Qt::WindowSystemMenuHint);
    auto firstMenu = [&] { return frame.menuBar()->actions().value(0)->text(); };

    // Closed, the message window hands the menu to the next window; with none left, the frame's
    // own menu shows. Logging goes on into the kept entries.
    mdi->setActiveSubWindow(messages);
    messages->close();
    EXPECT_TRUE(WaitFor([&] { return mdi->activeSubWindow() != nullptr && mdi->activeSubWindow() != messages; }));
    EXPECT_EQ(firstMenu(), QStringLiteral("File(&F)"));
    M& manager = frame.DebugWndManager();
    for (int i : {M::kSh2Master, M::kSh2Slave, M::kMemory, M::kMc68k}) manager.Close(manager.Frame(i));
    messages->show();
    mdi->setActiveSubWindow(messages);
    EXPECT_TRUE(WaitFor([&] { return firstMenu() == QStringLiteral("File(&F)"); }));
    messages->close();
    EXPECT_TRUE(WaitFor([&] { return firstMenu() == QStringLiteral("ﾌｧｲﾙ(&F)"); }));
    LogPrintf("after the close\r\n");
    EXPECT_TRUE(LogHas(frame, "after the close\r\n"));
}

// A desktop maximises a shown window on its own time, after the windows are open: the message
// window then moves to the strip of the maximised size, and only then. Where no new size comes,
// it keeps the strip of the size it was shown at.
TEST(EarlierWindows, MessageWindowTakesTheStripOfTheSizeTheDesktopGivesOnce) {
    for (const bool maximised : {true, false}) {
        CUiScratch scratch;
        CMainFrame frame(Variant::V03);
        ASSERT_TRUE(frame.OnCreate());
        frame.resize(1100, 720);
        frame.show();
        frame.InitDebugWindows();
        auto* messages = frame.findChild<QMdiSubWindow*>(QStringLiteral("MessageFrame"));
        ASSERT_NE(messages, nullptr);
        EXPECT_EQ(messages->geometry().topLeft(), QPoint(697, 0)) << maximised;
        EXPECT_TRUE(InView(messages)) << maximised;
        EXPECT_TRUE(frame.AwaitsMaximisedSize());
        if (maximised) {
            frame.resize(1400, 900);  // what the window manager does
            ASSERT_TRUE(WaitFor([&] { return frame.size() == QSize(1400, 900); }));
            EXPECT_FALSE(frame.AwaitsMaximisedSize());
        } else {
            ASSERT_TRUE(WaitFor([&] { return !frame.AwaitsMaximisedSize(); }));
        }
        const QRect kept = MessageStrip(frame);
        EXPECT_EQ(messages->geometry(), kept) << maximised;
        EXPECT_TRUE(InView(messages)) << maximised;
        // Later sizes are the user's: the message window stays where it is.
        frame.resize(1250, 800);
        ASSERT_TRUE(WaitFor([&] { return frame.size() == QSize(1250, 800); }));
        EXPECT_EQ(messages->geometry(), kept) << maximised;
    }
}

}  // namespace
