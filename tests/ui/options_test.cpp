// The "Opstions" sheet: tabs, pages made on first showing, OK and Cancel against KWZ6.ini.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include "display/d3d_wnd.h"
#include "host/settings.h"
#include "machine/saturn.h"
#include "platform/profile.h"
#include "scu/scu.h"
#include "ui/debugger_app.h"
#include "ui/main_frame.h"
#include "ui/options_sheet.h"
#include "ui_support.h"

namespace {

// Uses "<missing>" as the default, so an absent key can be told apart from an empty value.
std::string Key(const char* section, const char* key) {
    return platform::GetPrivateProfileString(section, key, "<missing>", "KWZ6.ini");
}

// Each test gets its own scratch and V06 app; members are built in declaration order, so the
// scratch exists before the app and is destroyed after it.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If start-up fails, the test stops here and frame stays null.
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
    }
    // Runs the Options command; sheetAction acts on the open sheet and closes it.
    void RunOptions(std::function<void(CTamarackPSheet*)> sheetAction) {
        // The handler is registered before trigger(), which opens the sheet modally; the lambda
        // copies sheetAction, so the handler does not depend on the caller's argument staying
        // alive.
        OnModal(QStringLiteral("OptionsSheet"),
                [sheetAction](QWidget* w) { sheetAction(static_cast<CTamarackPSheet*>(w)); });
        frame->findChild<QAction*>(QStringLiteral("actionOptions"))->trigger();
    }
    static QTabWidget* Tabs(CTamarackPSheet* s) {
        return s->findChild<QTabWidget*>(QStringLiteral("OptionsTabs"));
    }
    // Returns null for a missing name, and the tests dereference the result directly.
    template <typename T>
    static T* Child(CTamarackPSheet* s, const char* name) {
        return s->findChild<T*>(QString::fromLatin1(name));
    }

    CUiScratch scratch;
    CDebuggerApp app{Variant::V06};
    CMainFrame* frame = nullptr;
};

}  // namespace

// The sheet has four tabs in a fixed order with the first one current, only the first page built,
// and Apply disabled.
TEST_F(OptionsTest, SheetLayoutAndLazyPages) {
    // Stays false if the sheet never opened, so the test cannot pass without running its checks.
    bool checked = false;
    RunOptions([&](CTamarackPSheet* s) {
        EXPECT_EQ(s->windowTitle(), QStringLiteral("Opstions"));
        QTabWidget* tabs = Tabs(s);
        ASSERT_EQ(tabs->count(), 4);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Messages"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("SMPC"));
        EXPECT_EQ(tabs->tabText(2), QStringLiteral("SCU"));
        EXPECT_EQ(tabs->tabText(3), QStringLiteral("Video"));
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_TRUE(s->m_pMsgPage->HasWindow());
        EXPECT_FALSE(s->m_pPageSmpc->HasWindow());  // made when its tab is first shown
        EXPECT_FALSE(s->m_pVideoOption->HasWindow());
        EXPECT_FALSE(Child<QPushButton>(s, "buttonApply")->isEnabled());
        checked = true;
        s->reject();
    });
    EXPECT_TRUE(checked);
}

// A change made in the sheet and then cancelled leaves KWZ6.ini identical to its earlier bytes.
TEST_F(OptionsTest, CancelWritesNothing) {
    CSettings defaults;
    // Writing the defaults first gives the file every key before the sheet reads it.
    defaults.WriteDefaultSettings();
    platform::WritePrivateProfileString("msg", "vdp2", "yes", "KWZ6.ini");
    const std::string before = ReadFileBytes("KWZ6.ini");
    RunOptions([&](CTamarackPSheet* s) {
        Child<QCheckBox>(s, "checkScu")->setChecked(true);
        s->reject();
    });
    EXPECT_EQ(ReadFileBytes("KWZ6.ini"), before);
}

// OK writes every key back as TRUE or FALSE, including keys on pages that were never opened, and
// the next sheet starts again from the file.
TEST_F(OptionsTest, OkRewritesEveryKeyInTheWritersForm) {
    CSettings defaults;
    defaults.WriteDefaultSettings();
    platform::WritePrivateProfileString("msg", "vdp2", "yes", "KWZ6.ini");  // not "TRUE": off
    platform::WritePrivateProfileString("VIDEO", "NBG2", "FALSE", "KWZ6.ini");
    platform::WritePrivateProfileString("SMPC", "AreaCode", "4", "KWZ6.ini");
    RunOptions([&](CTamarackPSheet* s) {
        EXPECT_FALSE(Child<QCheckBox>(s, "checkVdp2")->isChecked());
        Child<QCheckBox>(s, "checkScu")->setChecked(true);
        Child<QCheckBox>(s, "checkSh2Slave")->setChecked(true);
        Child<QLineEdit>(s, "editBufferLines")->setText(QStringLiteral("2000"));
        ClickButton(s, QStringLiteral("buttonOk"));
    });
    // "yes" was read as off, so it is written back as FALSE.
    EXPECT_EQ(Key("msg", "vdp2"), "FALSE");
    EXPECT_EQ(Key("msg", "scu"), "TRUE");
    EXPECT_EQ(Key("inst", "Sh2Slv"), "TRUE");
    // The 68000 switch was not touched and keeps its default, FALSE.
    EXPECT_EQ(Key("inst", "MC68K"), "FALSE");
    // Pages never shown write back what was read.
    EXPECT_EQ(Key("VIDEO", "NBG2"), "FALSE");
    EXPECT_EQ(Key("VIDEO", "NBG0"), "TRUE");
    EXPECT_EQ(Key("SMPC", "AreaCode"), "4");
    EXPECT_EQ(Key("SMPC", "SetTime"), "TRUE");

    // The next run starts from the file again; the buffer-lines field is empty.
    RunOptions([&](CTamarackPSheet* s) {
        EXPECT_TRUE(Child<QCheckBox>(s, "checkScu")->isChecked());
        // The 2000 entered in the last run is not shown again; the field starts empty.
        EXPECT_TRUE(Child<QLineEdit>(s, "editBufferLines")->text().isEmpty());
        s->reject();
    });
}

// Each case gives the AreaCode in the file, the row to choose, whether the SMPC page is opened,
// the text shown, whether the internalError box appears, and the value written on OK.
TEST_F(OptionsTest, AreaCodeRowsRoundTrip) {
    struct Case {
        const char* fileValue;
        int chooseRow;  // -1: keep the selection
        bool openPage;
        const char* selected;  // row shown when the page opens
        bool internalError;
        const char* written;
    };
    // For example, "1" shows as "01 - Japan" and choosing row 2 writes "4"; "3" matches no row, so
    // the page shows empty text and the error box, and OK writes "0" unless a row is chosen; with
    // the page never opened, "3" is written back.
    const Case cases[] = {
        {"12", -1, true, "12 - Europe PAL", false, "12"},
        {"1", 2, true, "01 - Japan", false, "4"},
        {"3", -1, true, "", true, "0"},
        {"3", 2, true, "", true, "4"},
        {"3", -1, false, "", false, "3"},
    };
    for (const Case& c : cases) {
        // The trace names the file value and whether the page was opened.
        SCOPED_TRACE(std::string(c.fileValue) + (c.openPage ? " opened" : " not opened"));
        CSettings defaults;
        // The defaults are written again for each case, so every case starts from the same file.
        defaults.WriteDefaultSettings();
        platform::WritePrivateProfileString("SMPC", "AreaCode", c.fileValue, "KWZ6.ini");
        bool sawError = false;
        RunOptions([&](CTamarackPSheet* s) {
            if (c.openPage) {
                if (c.internalError) {
                    // Registered before the tab switch, because the page and its error box appear
                    // when the tab is first shown.
                    OnModal(QStringLiteral("internalErrorBox"), [&](QWidget* box) {
                        sawError = BoxText(box) == QStringLiteral("internalError");
                        static_cast<QMessageBox*>(box)->accept();
                    });
                }
                // Index 1 is the SMPC tab.
                Tabs(s)->setCurrentIndex(1);
                QComboBox* area = Child<QComboBox>(s, "comboArea");
                // The combo always holds eight rows, whatever the file says.
                EXPECT_EQ(area->count(), 8);
                EXPECT_EQ(area->currentText(), QString::fromUtf8(c.selected));
                if (c.chooseRow >= 0) area->setCurrentIndex(c.chooseRow);
            }
            ClickButton(s, QStringLiteral("buttonOk"));
        });
        EXPECT_EQ(sawError, c.internalError);
        EXPECT_EQ(Key("SMPC", "AreaCode"), c.written);
    }
}

// On the Video page the Display Screen box greys the layer switches only when it is clicked, not
// when the page opens; VSync and the device combo start disabled.
TEST_F(OptionsTest, DisplayScreenGreysTheLayerSwitchesOnClickOnly) {
    CSettings defaults;
    defaults.WriteDefaultSettings();
    platform::WritePrivateProfileString("VIDEO", "ON", "FALSE", "KWZ6.ini");
    RunOptions([&](CTamarackPSheet* s) {
        Tabs(s)->setCurrentIndex(3);
        auto* screen = Child<QCheckBox>(s, "checkDisplayScreen");
        auto* nbg1 = Child<QCheckBox>(s, "checkNbg1");
        auto* sprite = Child<QCheckBox>(s, "checkSpriteOn");
        EXPECT_FALSE(screen->isChecked());
        // Each click toggles the check, and the layer switches follow: enabled after the first
        // click, greyed after the second.
        EXPECT_TRUE(nbg1->isEnabled());  // not applied when the page opens
        EXPECT_FALSE(Child<QCheckBox>(s, "checkVSync")->isEnabled());
        EXPECT_FALSE(Child<QComboBox>(s, "comboDevice")->isEnabled());
        screen->click();
        EXPECT_TRUE(nbg1->isEnabled());
        screen->click();
        EXPECT_FALSE(nbg1->isEnabled());
        EXPECT_FALSE(sprite->isEnabled());
        nbg1->setChecked(false);  // a disabled switch is stored all the same
        ClickButton(s, QStringLiteral("buttonOk"));
    });
    // Two clicks return ON to FALSE.
    EXPECT_EQ(Key("VIDEO", "ON"), "FALSE");
    EXPECT_EQ(Key("VIDEO", "NBG1"), "FALSE");
    EXPECT_EQ(Key("VIDEO", "VDP1"), "TRUE");
}

// With the machine powered on, OK pushes the new settings into the running machine.
TEST_F(OptionsTest, OkWhilePoweredOnReloadsTheMachine) {
    scratch.Dir().Write("bios.bin", IdleBios());
    frame->SetBiosPath(QString::fromStdString(scratch.File("bios.bin")));
    frame->OnPowerOn();
    ASSERT_TRUE(frame->IsPoweredOn());
    // SCU messages are off in the running machine before the sheet opens.
    EXPECT_EQ(frame->Machine()->m_pSettings->m_bMsgScu, 0);
    RunOptions([&](CTamarackPSheet* s) {
        Child<QCheckBox>(s, "checkScu")->setChecked(true);
        ClickButton(s, QStringLiteral("buttonOk"));
    });
    EXPECT_EQ(frame->Machine()->m_pSettings->m_bMsgScu, 1);
    // Powered off at the end, so the fixture is not torn down with the machine running.
    frame->OnPowerOff();
}

// An OK whose file cannot be written says so, naming the file and the reason, and the options
// hold for this run all the same: the machine, the display and the next sheet have them, while
// the file keeps what it held.
TEST_F(OptionsTest, OkThatCannotWriteTheFileSaysSoAndTheOptionsHold) {
    CSettings defaults;
    defaults.WriteDefaultSettings();
    scratch.Dir().Write("bios.bin", IdleBios());
    frame->SetBiosPath(QString::fromStdString(scratch.File("bios.bin")));
    frame->OnPowerOn();
    ASSERT_TRUE(frame->IsPoweredOn());
    const std::string before = ReadFileBytes("KWZ6.ini");
    // Mode 0444 makes the file read-only; the bytes were read just before, so the file can later
    // be compared with them.
    ASSERT_EQ(chmod("KWZ6.ini", 0444), 0);
    CAsUser::Give("KWZ6.ini");
    QString boxText;
    {
        CAsUser user;  // even root cannot write the file now
        OnModal(QStringLiteral("SettingsNotWrittenBox"), [&](QWidget* box) {
            boxText = BoxText(box);
            static_cast<QMessageBox*>(box)->accept();
        });
        RunOptions([&](CTamarackPSheet* s) {
            Child<QCheckBox>(s, "checkScu")->setChecked(true);
            Tabs(s)->setCurrentIndex(3);
            Child<QCheckBox>(s, "checkNbg2")->setChecked(false);
            ClickButton(s, QStringLiteral("buttonOk"));
        });
    }
    // The box and the log must name the file by its absolute path.
    const std::string file = QDir::current().absoluteFilePath("KWZ6.ini").toStdString();
    EXPECT_TRUE(boxText.contains(QString::fromStdString(file))) << boxText.toStdString();
    EXPECT_TRUE(boxText.contains(QStringLiteral("Permission denied"))) << boxText.toStdString();
    EXPECT_TRUE(LogHas(*frame, "Cannot write the settings file \"" + file +
                                   "\" (Permission denied): the options hold until the program "
                                   "ends\r\n"));
    // The failed write leaves the file's old bytes in place.
    EXPECT_EQ(ReadFileBytes("KWZ6.ini"), before);
    // The settings, the SCU's log flag and the display's NBG2 switch take the new values all the
    // same.
    EXPECT_EQ(frame->Machine()->m_pSettings->m_bMsgScu, 1);
    EXPECT_EQ(frame->Machine()->m_pScu->m_bLog.load(), 1);
    EXPECT_EQ(frame->Display()->m_bNBG2.load(), 0);
    // The next sheet shows the options of this run, not the file's older text.
    RunOptions([&](CTamarackPSheet* s) {
        EXPECT_TRUE(Child<QCheckBox>(s, "checkScu")->isChecked());
        s->reject();
    });
    frame->OnPowerOff();
}

// An OK whose in-place rewrite failed and whose old text could not be written back either says
// that the file may be damaged.
TEST_F(OptionsTest, OkThatMayHaveDamagedTheFileSaysSo) {
    CSettings defaults;
    defaults.WriteDefaultSettings();
    // A second hard link to the same file: the other name shares the data only as long as the file
    // is rewritten in place.
    ASSERT_EQ(link("KWZ6.ini", "other.ini"), 0);  // rewritten in place
    QString boxText;
    OnModal(QStringLiteral("SettingsNotWrittenBox"), [&](QWidget* box) {
        boxText = BoxText(box);
        static_cast<QMessageBox*>(box)->accept();
    });
    {
        // Active only within this block; it makes the first write fail, as its arguments name.
        CFailingFileCall failing(FailingCall::kFirstWrite, Fallocate::kWorks, true);
        RunOptions([&](CTamarackPSheet* s) {
            Child<QCheckBox>(s, "checkScu")->setChecked(true);
            ClickButton(s, QStringLiteral("buttonOk"));
        });
    }
    const std::string file = QDir::current().absoluteFilePath("KWZ6.ini").toStdString();
    // The box must add the warning that the file may be damaged after the reason.
    EXPECT_TRUE(
        boxText.contains(QStringLiteral("(Input/output error), and the file may be damaged")))
        << boxText.toStdString();
    EXPECT_TRUE(LogHas(*frame, "Cannot write the settings file \"" + file +
                                   "\" (Input/output error), and the file may be damaged: the "
                                   "options hold until the program ends\r\n"));
}
