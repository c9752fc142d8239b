// Power On, Power Off and closing from the dialog bar, with the machine's threads running.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "machine/memory_bus.h"
#include "display/d3d_wnd.h"
#include "machine/saturn.h"
#include "platform/platform.h"
#include "platform/process_priority.h"
#include "ui/debugger_app.h"
#include "ui/main_frame.h"
#include "ui/saturn_window.h"
#include "ui_support.h"

namespace {

const std::string kOn = "**** Saturn Power [ON] ****\r\n";
const std::string kOff = "**** Saturn Power [OFF] ****\r\n";

size_t Count(CMainFrame& frame, const std::string& entry) {
    size_t n = 0;
    for (const std::string& e : LogEntries(frame)) n += e == entry ? 1 : 0;
    return n;
}

// What a failed picture test leaves for a person: the picture and the log beside the test.
std::string DumpOnFailure(CMainFrame& frame, const QImage& picture) {
    picture.save(QStringLiteral("/tmp/tamarack_picture_failure.png"));
    std::string log;
    for (const std::string& e : LogEntries(frame)) log += e;
    char probe[200] = "";
    if (CSaturn* m = frame.Machine()) {
        std::snprintf(probe, sizeof probe, "cram2=%04X vram_top=%08X vram_bottom=%08X drawn=%u\n",
                      bus_read(*m->m_pBus, 0x25F00004, ACCESS_WORD),
                      bus_read(*m->m_pBus, 0x25E00000, ACCESS_LONG),
                      bus_read(*m->m_pBus, 0x25E00000 + 512 * 200, ACCESS_LONG),
                      unsigned(frame.Display()->FramesDrawn()));
    }
    return std::string(probe) + "picture saved to /tmp/tamarack_picture_failure.png; log:\n" + log.substr(0, 4000);
}

class PowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.Dir().Write("bios.bin", IdleBios());
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
    }
    void Click(const char* name) { frame->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
    void UseBios() { frame->SetBiosPath(QString::fromStdString(scratch.File("bios.bin"))); }
    // Powers on with the picture BIOS: the "SEGA Saturn" window once the display has drawn a
    // frame (null when it has none).
    CSaturnWindow* PowerOnWithPicture() {
        scratch.Dir().Write("picture.bin", PictureBios());
        frame->SetBiosPath(QString::fromStdString(scratch.File("picture.bin")));
        Click("powerOn");
        auto* window = dynamic_cast<CSaturnWindow*>(frame->SaturnWindow());
        CD3DWnd* display = frame->Display();
        if (window == nullptr || display == nullptr) return nullptr;
        return WaitFor([&] { return display->IsReady() && display->FramesDrawn() > 0; }) ? window
                                                                                         : nullptr;
    }
    // A left click in the window toggles full screen, a second one back.
    void ClickToFullScreenAndBack(CSaturnWindow* window) {
        CD3DWnd* display = frame->Display();
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &click);
        EXPECT_TRUE(WaitFor([&] { return display->IsFullScreen() && window->isFullScreen(); }));
        QApplication::sendEvent(window, &click);
        EXPECT_TRUE(WaitFor([&] { return !display->IsFullScreen() && !window->isFullScreen(); }));
    }

    CUiScratch scratch;
    CDebuggerApp app{Variant::V06};
    CMainFrame* frame = nullptr;
};

}  // namespace

TEST_F(PowerTest, PowerOnWithoutBiosShowsTheBoxAndCreatesNothing) {
    QString text, caption;
    OnModal(QStringLiteral("NeedBiosBox"), [&](QWidget* box) {
        text = BoxText(box);
        caption = box->windowTitle();
        static_cast<QMessageBox*>(box)->accept();
    });
    Click("powerOn");
    EXPECT_EQ(text, QStringLiteral("You need a BIOS rom file to execute this Saturn Emulator."));
    EXPECT_EQ(caption, QStringLiteral("TamarackDbuger"));
    EXPECT_FALSE(frame->IsPoweredOn());
    EXPECT_EQ(frame->Display(), nullptr);
    EXPECT_EQ(Count(*frame, kOn), 0u);

    // With a BIOS chosen, the same button works.
    UseBios();
    Click("powerOn");
    EXPECT_TRUE(frame->IsPoweredOn());
    Click("powerOff");
    EXPECT_FALSE(frame->IsPoweredOn());
}

TEST_F(PowerTest, CyclesPowerOnAndOffWithTheEmulationThread) {
    UseBios();
    for (int cycle = 0; cycle < 3; ++cycle) {
        Click("powerOn");
        ASSERT_TRUE(frame->IsPoweredOn());
        CSaturn* machine = frame->Machine();
        EXPECT_EQ(machine->m_variant, Variant::V06);
        EXPECT_EQ(machine->m_bDebugMode.load(), 1);
        ASSERT_TRUE(WaitFor([&] { return machine->m_bRunning.load() == 1; }));
        Click("powerOn");  // a second Power On creates nothing
        EXPECT_EQ(frame->Machine(), machine);
        Click("powerOff");
        EXPECT_FALSE(frame->IsPoweredOn());
        EXPECT_EQ(frame->Machine(), nullptr);
        EXPECT_EQ(frame->Display(), nullptr);
    }
    EXPECT_EQ(Count(*frame, kOn), 3u);
    EXPECT_EQ(Count(*frame, kOff), 3u);
    EXPECT_TRUE(LogHas(*frame, "File: [" + scratch.File("bios.bin") + "]\r\n"));

    // Power Off while off changes nothing and logs nothing.
    Click("powerOff");
    Click("powerOff");
    EXPECT_EQ(Count(*frame, kOff), 3u);
    // The idle rule puts the buttons back.
    EXPECT_TRUE(WaitFor([&] {
        return frame->findChild<QPushButton*>(QStringLiteral("powerOn"))->isEnabled() &&
               !frame->findChild<QPushButton*>(QStringLiteral("reset"))->isEnabled();
    }));
}

TEST_F(PowerTest, PowerOffWhileFramesFlow) {
    // The picture BIOS lets V-Blank-In through, so frames flow. Power Off comes just after the
    // emulation has handed a frame over (the display is composing it) in every other cycle,
    // and at a free moment in the others.
    scratch.Dir().Write("picture.bin", PictureBios());
    frame->SetBiosPath(QString::fromStdString(scratch.File("picture.bin")));
    for (int cycle = 0; cycle < 6; ++cycle) {
        Click("powerOn");
        ASSERT_TRUE(frame->IsPoweredOn());
        CD3DWnd* display = frame->Display();
        ASSERT_TRUE(WaitFor([&] { return display->FramesDrawn() >= 2; }));
        if (cycle % 2 == 0) {
            // The display never waits for the GUI thread: spin here without taking events.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (display->m_bFrameReady.load() == 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
            EXPECT_EQ(display->m_bFrameReady.load(), 1);
        }
        Click("powerOff");
        EXPECT_FALSE(frame->IsPoweredOn());
        EXPECT_EQ(frame->Display(), nullptr);
    }
    EXPECT_EQ(Count(*frame, kOff), 6u);
}

TEST_F(PowerTest, UnreadableBiosKeepsTheMachineWithoutThreadUntilPowerOff) {
    frame->SetBiosPath(QString::fromStdString(scratch.File("missing.bin")));
    Click("powerOn");
    ASSERT_TRUE(frame->IsPoweredOn());
    EXPECT_TRUE(LogHas(*frame, "Cannot open rom file \"" + scratch.File("missing.bin") + "\"\r\n"));
    EXPECT_FALSE(frame->Machine()->ThreadRunning());
    Click("powerOff");
    EXPECT_FALSE(frame->IsPoweredOn());
}

TEST_F(PowerTest, AFailureInsidePowerOnIsLoggedTakenDownAndEndsTheTransition) {
    UseBios();
    frame->SetMachineBuiltHook([](CSaturn&) { throw std::bad_alloc(); });
    EXPECT_NO_THROW(Click("powerOn"));
    EXPECT_FALSE(frame->InPowerTransition());
    EXPECT_FALSE(frame->IsPoweredOn());
    EXPECT_EQ(frame->Display(), nullptr);
    EXPECT_EQ(Count(*frame, "Power On failed (std::bad_alloc): the machine was powered off\r\n"),
              1u);
    frame->SetMachineBuiltHook(nullptr);
    Click("powerOn");  // the next Power On works
    EXPECT_TRUE(frame->IsPoweredOn());
    Click("powerOff");
}

TEST_F(PowerTest, PauseStepGoReachTheFrontEndAsSnapshots) {
    UseBios();
    Click("powerOn");
    CSaturn* machine = frame->Machine();
    ASSERT_TRUE(WaitFor([&] { return machine->m_bRunning.load() == 1; }));
    machine->Pause();
    ASSERT_TRUE(WaitFor([&] { return frame->SnapshotsTaken() >= 1; }));
    const int taken = frame->SnapshotsTaken();
    machine->Step();
    ASSERT_TRUE(WaitFor([&] { return frame->SnapshotsTaken() > taken; }));
    // The paused machine stands still: the snapshot shows the BIOS's idle loop.
    const Sh2Snapshot s = frame->LastSh2Snapshot();
    EXPECT_EQ(s.R[15], 0x06004000u);
    EXPECT_GE(s.PC, 0x8u);
    machine->Go();
    ASSERT_TRUE(WaitFor([&] { return machine->m_bContinue.load() == 0; }));  // running again
    Click("powerOff");  // joins the thread, never waits for the GUI thread
    EXPECT_FALSE(frame->IsPoweredOn());
}

TEST_F(PowerTest, PowerOffReleasesAPausedMachine) {
    UseBios();
    Click("powerOn");
    CSaturn* machine = frame->Machine();
    ASSERT_TRUE(WaitFor([&] { return machine->m_bRunning.load() == 1; }));
    machine->Pause();
    ASSERT_TRUE(WaitFor([&] { return frame->SnapshotsTaken() >= 1; }));
    Click("powerOff");
    EXPECT_FALSE(frame->IsPoweredOn());
    EXPECT_EQ(Count(*frame, kOff), 1u);
}

TEST_F(PowerTest, ClosingWhilePoweredOnStopsEverything) {
    UseBios();
    Click("powerOn");
    ASSERT_TRUE(WaitFor([&] { return frame->Machine()->m_bRunning.load() == 1; }));
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(frame->IsPoweredOn());
    EXPECT_EQ(frame->Display(), nullptr);
    EXPECT_EQ(Count(*frame, kOff), 1u);
    // Nothing powers on again once closing has begun.
    Click("powerOn");
    EXPECT_FALSE(frame->IsPoweredOn());
}

TEST_F(PowerTest, TransitionsDoNotNestAndClosingWaitsForThem) {
    // While Power On shows its box, a second Power On, a Power Off and closing all wait.
    int closedCalls = 0;
    frame->SetOnClosed([&] { ++closedCalls; });
    bool closedDuringBox = true;
    OnModal(QStringLiteral("NeedBiosBox"), [&](QWidget* box) {
        UseBios();
        frame->OnPowerOn();
        EXPECT_FALSE(frame->IsPoweredOn());
        frame->OnPowerOff();
        frame->close();
        closedDuringBox = !frame->isVisible();
        static_cast<QMessageBox*>(box)->accept();
    });
    frame->OnPowerOn();
    EXPECT_FALSE(closedDuringBox);
    EXPECT_FALSE(frame->IsPoweredOn());
    EXPECT_TRUE(WaitFor([&] { return !frame->isVisible(); }));  // the deferred close
    EXPECT_EQ(closedCalls, 1);  // the program's run ends only now
}

TEST_F(PowerTest, WorkerThreadBoxesDoNotBlockTheWorker) {
    std::thread worker([] { platform::MessageBox("Error to Create Thread", "Error"); });
    worker.join();  // returns without the GUI thread running
    QMessageBox* shown = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("CoreMessageBox") && w->isVisible()) {
                shown = qobject_cast<QMessageBox*>(w);
            }
        }
        return shown != nullptr;
    }));
    EXPECT_EQ(shown->text(), QStringLiteral("Error to Create Thread"));
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Error"));
    shown->accept();
}

TEST(PowerEarlier, ResetPowersOffAndOnAgain) {
    CUiScratch scratch;
    scratch.Dir().Write("bios.bin", IdleBios());
    CDebuggerApp app(Variant::V03);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    frame.SetBiosPath(QString::fromStdString(scratch.File("bios.bin")));
    frame.findChild<QPushButton*>(QStringLiteral("powerOn"))->click();
    ASSERT_TRUE(frame.IsPoweredOn());
    EXPECT_EQ(frame.Machine()->m_variant, Variant::V03);
    CSaturn* first = frame.Machine();
    frame.findChild<QPushButton*>(QStringLiteral("reset"))->click();
    ASSERT_TRUE(frame.IsPoweredOn());
    EXPECT_NE(frame.Machine(), nullptr);
    (void)first;
    EXPECT_EQ(Count(frame, kOn), 2u);
    EXPECT_EQ(Count(frame, kOff), 0u);  // the earlier program logs no power-off line
    frame.findChild<QPushButton*>(QStringLiteral("powerOff"))->click();
    EXPECT_FALSE(frame.IsPoweredOn());
}

// The nice values of the process's threads that differ from nice, as "thread: value".
std::vector<std::string> ThreadsNotAt(int nice) {
    std::vector<std::string> others;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const int id = std::stoi(task.path().filename().string());
        const int value = platform::CProcessPriority::NiceOf(id);
        if (value != nice) others.push_back(std::to_string(id) + ": " + std::to_string(value));
    }
    return others;
}

// The full program runs its machine at high priority, every thread of it, or one log line says
// the system refused; Power Off gives the old priority back. The earlier program leaves it.
TEST(PowerPriority, FullProgramRaisesItWhilePoweredOn) {
    const std::string refusal = "Could not raise the process priority";
    for (Variant variant : {Variant::V06, Variant::V03}) {
        CIdleProgram program(variant);
        ASSERT_TRUE(program.Started());
        CMainFrame& frame = program.Frame();
        const int before = platform::CProcessPriority::CurrentNice();
        frame.findChild<QPushButton*>(QStringLiteral("powerOn"))->click();
        ASSERT_TRUE(frame.IsPoweredOn());
        ASSERT_TRUE(WaitFor([&] { return frame.Machine()->m_bRunning.load() == 1; }));
        size_t refusals = 0;
        for (const std::string& e : LogEntries(frame)) refusals += e.rfind(refusal, 0) == 0 ? 1 : 0;
        const int during = platform::CProcessPriority::CurrentNice();
        if (variant == Variant::V06 && refusals == 0) {
            EXPECT_LE(during, std::max(before, platform::kHighPriorityNice));
            EXPECT_LT(during, std::max(before, platform::kHighPriorityNice + 1));
            // The machine's threads too.
            EXPECT_EQ(ThreadsNotAt(during), std::vector<std::string>{});
        } else {
            EXPECT_EQ(refusals, variant == Variant::V06 ? 1u : 0u);
            EXPECT_EQ(during, before);
        }
        frame.findChild<QPushButton*>(QStringLiteral("powerOff"))->click();
        EXPECT_EQ(platform::CProcessPriority::CurrentNice(), before);
        EXPECT_EQ(ThreadsNotAt(before), std::vector<std::string>{});
    }
}

TEST_F(PowerTest, PictureBiosDrawsIntoTheSegaSaturnWindow) {
    scratch.Dir().Write("picture.bin", PictureBios());
    frame->SetBiosPath(QString::fromStdString(scratch.File("picture.bin")));
    for (int cycle = 0; cycle < 2; ++cycle) {
        Click("powerOn");
        auto* window = dynamic_cast<CSaturnWindow*>(frame->SaturnWindow());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("SEGA Saturn"));
        EXPECT_TRUE(window->isVisible());
        // Red over the top half, green over the bottom half of the picture.
        ASSERT_TRUE(WaitFor(
            [&] {
                const QImage p = window->Picture();
                return !p.isNull() &&
                       RedShare(p, QRect(0, 0, p.width(), p.height() * 2 / 5)) > 0.95 &&
                       GreenShare(p, QRect(0, p.height() * 3 / 5, p.width(), p.height() * 2 / 5)) >
                           0.95;
            },
            60000))
            << DumpOnFailure(*frame, window->Picture());
        Click("powerOff");
        EXPECT_EQ(frame->SaturnWindow(), nullptr);
    }
}

TEST_F(PowerTest, KeysReachPadOneByTheirKey) {
    UseBios();
    Click("powerOn");
    auto* window = dynamic_cast<CSaturnWindow*>(frame->SaturnWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitFor([&] { return frame->Display()->IsReady(); }));
    uint16_t pad1 = 0, pad2 = 0;
    frame->ReadPad(&pad1, &pad2);
    EXPECT_EQ(pad1, 0x00FF);
    EXPECT_EQ(pad2, 0x00FF);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(window, &up);
    QApplication::sendEvent(window, &a);
    frame->ReadPad(&pad1, &pad2);
    EXPECT_EQ(pad1, 0x00FF & ~0x10);
    EXPECT_EQ(pad2, 0x00FF & ~0x40);
    QKeyEvent upRelease(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(window, &upRelease);
    frame->ReadPad(&pad1, &pad2);
    EXPECT_EQ(pad1, 0x00FF);
    Click("powerOff");
}

TEST_F(PowerTest, SegaSaturnWindowEventsReachTheDisplayThread) {
    CSaturnWindow* window = PowerOnWithPicture();
    ASSERT_NE(window, nullptr);
    CD3DWnd* display = frame->Display();

    // Minimised, the display draws nothing and the machine waits at its next V-Blank-In, its
    // frame handed over and not taken.
    window->showMinimized();
    ASSERT_TRUE(WaitFor([&] { return !display->IsActive(); }));
    const uint64_t drawn = display->FramesDrawn();
    ASSERT_TRUE(WaitFor([&] { return display->m_bFrameReady.load() == 1; }));
    EXPECT_FALSE(WaitFor([&] { return display->FramesDrawn() != drawn; }, 200));
    EXPECT_EQ(display->m_bFrameReady.load(), 1);
    window->showNormal();
    ASSERT_TRUE(WaitFor([&] { return display->IsActive() && display->FramesDrawn() > drawn + 2; }));

    ClickToFullScreenAndBack(window);

    // The user cannot close it; it goes with Power Off.
    window->close();
    EXPECT_TRUE(window->isVisible());
    Click("powerOff");
    EXPECT_EQ(frame->SaturnWindow(), nullptr);
}

// A paused machine sends no frames: a click in the picture waits in the display's frame wait
// and toggles full screen at the first frame after Go.
TEST_F(PowerTest, AClickWhilePausedTogglesFullScreenAtTheFirstFrameAfterGo) {
    CSaturnWindow* window = PowerOnWithPicture();
    ASSERT_NE(window, nullptr);
    CD3DWnd* display = frame->Display();
    CSaturn* machine = frame->Machine();
    machine->Pause();
    ASSERT_TRUE(WaitFor([&] { return frame->SnapshotsTaken() >= 1 && display->WaitsForFrame(); }));
    const uint64_t drawn = display->FramesDrawn();

    QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &click);
    EXPECT_FALSE(WaitFor([&] { return display->IsFullScreen() || window->isFullScreen(); }, 200));
    EXPECT_EQ(drawn, display->FramesDrawn());

    machine->Go();
    EXPECT_TRUE(WaitFor([&] { return display->IsFullScreen() && window->isFullScreen(); }));
    EXPECT_GT(display->FramesDrawn(), drawn);
    // Frames flow: the next click takes it back.
    QApplication::sendEvent(window, &click);
    EXPECT_TRUE(WaitFor([&] { return !display->IsFullScreen() && !window->isFullScreen(); }));
    Click("powerOff");
}

// A guest that never lets V-Blank-In through hands no frame over: clicks wait, and Power Off
// still ends the display at once.
TEST_F(PowerTest, ClicksWaitWhileNoFrameComesAndPowerOffStillEndsTheDisplay) {
    UseBios();
    Click("powerOn");
    auto* window = dynamic_cast<CSaturnWindow*>(frame->SaturnWindow());
    ASSERT_NE(window, nullptr);
    CD3DWnd* display = frame->Display();
    ASSERT_TRUE(WaitFor([&] { return display->WaitsForFrame(); }));
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &click);
    EXPECT_FALSE(WaitFor([&] { return display->IsFullScreen() || window->isFullScreen(); }, 200));
    EXPECT_EQ(0u, display->FramesDrawn());
    Click("powerOff");
    EXPECT_FALSE(frame->IsPoweredOn());
    EXPECT_EQ(frame->SaturnWindow(), nullptr);
    EXPECT_EQ(frame->Display(), nullptr);
}

TEST(PowerEarlier, PictureBiosDrawsWithoutTheHandshake) {
    CUiScratch scratch;
    scratch.Dir().Write("picture.bin", PictureBios());
    CDebuggerApp app(Variant::V03);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    frame.SetBiosPath(QString::fromStdString(scratch.File("picture.bin")));
    frame.OnPowerOn();
    auto* window = dynamic_cast<CSaturnWindow*>(frame.SaturnWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(WaitFor(
        [&] {
            const QImage p = window->Picture();
            return !p.isNull() && RedShare(p, QRect(0, 0, p.width(), p.height() * 2 / 5)) > 0.95 &&
                   GreenShare(p, QRect(0, p.height() * 3 / 5, p.width(), p.height() * 2 / 5)) > 0.95;
        },
        60000));
    frame.OnPowerOff();
    EXPECT_FALSE(frame.IsPoweredOn());
}
