// Under a real X server: start the program, power on with the picture BIOS, and look at the
// windows as a person would. The screenshots are written beside the test for viewing.
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "machine/debug_text.h"
#include "ui/debug_windows.h"
#include "ui/debugger_app.h"
#include "ui/main_frame.h"
#include "ui/saturn_window.h"
#include "ui_support.h"

namespace {

// The full program on screen, maximised, with the picture BIOS chosen.
class Screenshot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_scratch.Dir().Write("picture.bin", PictureBios());
        ASSERT_TRUE(m_app.InitInstance());
        m_pFrame = m_app.MainFrame();
        m_pFrame->SetBiosPath(QString::fromStdString(m_scratch.File("picture.bin")));
        ASSERT_TRUE(WaitFor([&] { return m_pFrame->isVisible() && m_pFrame->isMaximized(); }));
    }

    CUiScratch m_scratch;
    CDebuggerApp m_app{Variant::V06};
    CMainFrame* m_pFrame = nullptr;
};

}  // namespace

TEST_F(Screenshot, MainWindowAndSegaSaturnWindowAfterPowerOn) {
    CMainFrame& frame = *m_pFrame;
    frame.OnPowerOn();
    auto* window = dynamic_cast<CSaturnWindow*>(frame.SaturnWindow());
    ASSERT_NE(window, nullptr);
    window->move(200, 150);

    // The widget's own pixels, scaled from the display's picture: red over green.
    QImage shot;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (window->PicturesShown() == 0) return false;
            shot = window->grab().toImage();
            const int w = shot.width(), h = shot.height();
            return RedShare(shot, QRect(w / 10, h / 10, w * 8 / 10, h * 3 / 10)) > 0.9 &&
                   GreenShare(shot, QRect(w / 10, h * 6 / 10, w * 8 / 10, h * 3 / 10)) > 0.9;
        },
        60000))
        << "red " << RedShare(shot, shot.rect()) << " green " << GreenShare(shot, shot.rect());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("SEGA Saturn"));

    // The main window shows the log of the power-on; the whole screen is kept for a person.
    QImage main = frame.grab().toImage();
    EXPECT_GT(main.width(), 600);
    EXPECT_TRUE(LogHas(frame, "**** Saturn Power [ON] ****\r\n"));
    const QByteArray dir = qgetenv("TAMARACK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        WaitFor([] { return false; }, 300);  // let the window manager-less screen settle
        const QString base = QString::fromLocal8Bit(dir);
        main.save(base + QStringLiteral("/main_window.png"));
        shot.save(base + QStringLiteral("/sega_saturn_window.png"));
        QGuiApplication::primaryScreen()->grabWindow(0).save(base + QStringLiteral("/screen.png"));
    }
    frame.OnPowerOff();
    EXPECT_FALSE(frame.IsPoweredOn());
}

// The SH-2 and memory windows over the running machine: paused, the registers filled, a dump of
// the BIOS shown; the screen is kept for a person.
TEST_F(Screenshot, Sh2AndMemoryWindowsOverARunningMachine) {
    CMainFrame& frame = *m_pFrame;
    CDebugWndManager& manager = frame.DebugWndManager();
    frame.findChild<QAction*>(QStringLiteral("actionMemory"))->trigger();
    frame.OnPowerOn();
    if (frame.SaturnWindow() != nullptr) frame.SaturnWindow()->move(900, 500);

    QWidget* sh2 = manager.GetSh2MasterView()->Form();
    QWidget* memory = manager.MemoryView()->Form();
    sh2->findChild<QPushButton*>(QStringLiteral("buttonPause"))->click();
    auto field = [](QWidget* form, const char* name) {
        return form->findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    };
    ASSERT_TRUE(WaitFor([&] { return !field(sh2, "editPC").isEmpty(); }, 60000));
    EXPECT_EQ(field(sh2, "editR15"), QStringLiteral("06004000"));
    Choose(memory->findChild<QComboBox*>(QStringLiteral("comboRegion")), 0);
    auto* dump = memory->findChild<QPlainTextEdit*>(QStringLiteral("editDump"));
    ASSERT_TRUE(
        WaitFor([&] { return dump->toPlainText().startsWith(QStringLiteral("00000000: ")); }));

    // Both windows stand in the MDI area (the memory window overlaps the SH-2 window's right
    // edge) and paint their texts: the dump's pixels are not all one colour.
    QMdiSubWindow* sh2Window = manager.Frame(CDebugWndManager::kSh2Master)->Window();
    QMdiSubWindow* memoryWindow = manager.Frame(CDebugWndManager::kMemory)->Window();
    ASSERT_TRUE(sh2Window->isVisible() && memoryWindow->isVisible());
    EXPECT_EQ(memoryWindow->geometry(), QRect(381, 0, 500, 490));
    WaitFor([] { return false; }, 300);
    const QImage dumpPixels = dump->viewport()->grab().toImage();
    const QRgb first = dumpPixels.pixel(0, 0);
    bool inked = false;
    for (int y = 0; y < dumpPixels.height() && !inked; ++y) {
        for (int x = 0; x < dumpPixels.width() && !inked; ++x) inked = dumpPixels.pixel(x, y) != first;
    }
    EXPECT_TRUE(inked);
    const QByteArray dir = qgetenv("TAMARACK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        const QString base = QString::fromLocal8Bit(dir);
        frame.grab().save(base + QStringLiteral("/debug_windows.png"));
        QGuiApplication::primaryScreen()->grabWindow(0).save(base + QStringLiteral("/debug_screen.png"));
    }
    sh2->findChild<QPushButton*>(QStringLiteral("buttonGo"))->click();
    frame.OnPowerOff();
    EXPECT_FALSE(frame.IsPoweredOn());
}

namespace {

// Saves a picture beside the test for a person to look at.
void Keep(const QImage& picture, const char* name) {
    const QByteArray dir = qgetenv("TAMARACK_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    picture.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
}

}  // namespace

// The earlier program's main window with its five windows, the registers filled with their
// widest values and a dump of the BIOS shown; kept for a person.
TEST(EarlierScreenshot, MainWindowWithItsWindowSet) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CUiScratch scratch;
    scratch.Dir().Write("picture.bin", PictureBios());
    CDebuggerApp app(Variant::V03);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    CDebugWndManager& manager = frame.DebugWndManager();
    ASSERT_TRUE(WaitFor([&] {
        return frame.isVisible() && manager.IsVisible(manager.Frame(CDebugWndManager::kMc68k));
    }));
    frame.SetBiosPath(QString::fromStdString(scratch.File("picture.bin")));
    frame.OnPowerOn();
    ASSERT_TRUE(frame.IsPoweredOn());
    if (frame.SaturnWindow() != nullptr) frame.SaturnWindow()->move(900, 500);
    QWidget* memory = manager.MemoryView()->Form();
    Choose(memory->findChild<QComboBox*>(QStringLiteral("comboRegion")), 0);
    auto* dump = memory->findChild<QPlainTextEdit*>(QStringLiteral("editDump"));
    ASSERT_TRUE(
        WaitFor([&] { return dump->toPlainText().startsWith(QStringLiteral("00000000: ")); }));
    frame.OnPowerOff();
    std::array<std::string, debug_text::kSh2FieldCount> fields;
    fields.fill("DDDDDDDD");
    fields[0] = "00D4D33A";
    manager.GetSh2MasterView()->ShowFields(fields);
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(DumpCut(manager.Frame(CDebugWndManager::kMemory)->Window()).isEmpty());
    Keep(frame.grab().toImage(), "earlier_main_window.png");
}

// The SCU DSP window with every field at its widest; kept for a person.
TEST_F(Screenshot, ScuDspWindow) {
    CMainFrame& frame = *m_pFrame;
    frame.findChild<QAction*>(QStringLiteral("actionScuDsp"))->trigger();
    CScuDspView* view = frame.DebugWndManager().ScuDspView();
    ASSERT_NE(view->Form(), nullptr);
    debug_text::ScuDspTexts texts;
    for (std::string* f : {&texts.ACL, &texts.PL, &texts.RX, &texts.RY, &texts.RA0, &texts.WA0}) {
        *f = "DDDDDDDD";
    }
    texts.ACH = texts.PH = "DDDD";
    texts.ALU = texts.MULTIPLIER = "DDDDDDDDDDDD";
    for (auto& bank : texts.MD) bank.fill("DDDDDDDD");
    view->UpdateDsp(texts);
    QMdiSubWindow* window = frame.DebugWndManager().Frame(CDebugWndManager::kScuDsp)->Window();
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    WaitFor([] { return false; }, 300);
    Keep(window->grab().toImage(), "scu_dsp_window.png");
}

// The earlier program as it comes up: a click on the memory window's caption raises it and makes
// the main window active, which repaints every window frame. Where "SH2 - 2" and the MC68000
// window overlap the screen shows the MC68000 window's own pixels, nothing of the one beneath.
TEST(EarlierScreenshot, OverlapOfTheSecondSh2AndMc68000WindowsShowsTheUpperOneAfterAClick) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CUiScratch scratch;
    CDebuggerApp app(Variant::V03);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    CDebugWndManager& manager = frame.DebugWndManager();
    QMdiSubWindow* second = manager.Frame(CDebugWndManager::kSh2Slave)->Window();
    QMdiSubWindow* mc68k = manager.Frame(CDebugWndManager::kMc68k)->Window();
    QMdiSubWindow* memory = manager.Frame(CDebugWndManager::kMemory)->Window();
    ASSERT_TRUE(WaitFor([&] { return frame.isVisible() && mc68k->isVisible(); }));
    WaitFor([] { return false; }, 300);
    const QRect strip = second->geometry() & mc68k->geometry();
    ASSERT_FALSE(strip.isEmpty());

    QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {},
                      memory->mapTo(&frame, QPoint(memory->width() / 2, 8)));
    frame.activateWindow();
    auto* area = frame.findChild<QMdiArea*>();
    ASSERT_TRUE(
        WaitFor([&] { return frame.isActiveWindow() && area->activeSubWindow() == memory; }));

    // Shades may round apart; a window beneath differs by far more. The frame's rounded corner
    // (outside its mask) shows what is beneath. The X server draws in its own time: the screen
    // is read until it shows the window's pixels.
    auto apart = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b)) > 24;
    };
    const QPoint inMc68k = strip.topLeft() - mc68k->pos();
    QImage shown, own;
    int differ = -1;
    EXPECT_TRUE(WaitFor([&] {
        const QPoint atScreen = mc68k->mapToGlobal(inMc68k);
        shown = frame.screen()
                    ->grabWindow(0, atScreen.x(), atScreen.y(), strip.width(), strip.height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
        own = mc68k->grab(QRect(inMc68k, strip.size()))
                  .toImage()
                  .convertToFormat(QImage::Format_RGB32);
        if (shown.size() != own.size()) return false;
        const QRegion mask = mc68k->mask();
        differ = 0;
        for (int y = 0; y < own.height(); ++y) {
            for (int x = 0; x < own.width(); ++x) {
                if (!mask.isEmpty() && !mask.contains(inMc68k + QPoint(x, y))) continue;
                differ += apart(shown.pixel(x, y), own.pixel(x, y)) ? 1 : 0;
            }
        }
        return differ == 0;
    })) << differ << " of " << own.width() * own.height() << " pixels differ";
    Keep(shown, "earlier_overlap_shown.png");
}
