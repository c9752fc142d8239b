// The debug windows: the manager's window set, the View toggles, and the windows over a
// running machine (SH-2 registers, breakpoints, memory dump, SCU DSP, CD block).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

#include "cd/cd_snapshot.h"
#include "machine/debug_text.h"
#include "machine/saturn.h"
#include "ui/debug_windows.h"
#include "ui/debugger_app.h"
#include "ui/main_frame.h"
#include "ui/message_bar.h"
#include "ui_support.h"

namespace {

using M = CDebugWndManager;

QString Text(QWidget* form, const QString& name) {
    auto* edit = form->findChild<QLineEdit*>(name);
    return edit != nullptr ? edit->text() : QStringLiteral("<no %1>").arg(name);
}

void SetText(QWidget* form, const char* name, const QString& text) {
    form->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
}

void Press(QWidget* form, const char* name) {
    auto* button = form->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

QString Hex8(uint32_t v) { return QString::fromStdString(debug_text::Hex8(v)); }

QString DumpText(QWidget* form) {
    return form->findChild<QPlainTextEdit*>(QStringLiteral("editDump"))->toPlainText();
}

QStringList Regions(QWidget* form) {
    QStringList names;
    auto* combo = form->findChild<QComboBox*>(QStringLiteral("comboRegion"));
    for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
    return names;
}

void Trigger(CMainFrame& frame, const char* action) {
    frame.findChild<QAction*>(QString::fromLatin1(action))->trigger();
}

}  // namespace

TEST(DebugWindows, ViewCommandsOpenAndCloseEachWindowInItsPlace) {
    CUiScratch scratch;
    CDebuggerApp app(Variant::V06);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    M& manager = frame.DebugWndManager();
    auto* mdi = frame.findChild<QMdiArea*>(QStringLiteral("MdiArea"));

    // After start-up only the master SH-2 window is open.
    ASSERT_EQ(mdi->subWindowList().size(), 1);
    QMdiSubWindow* master = manager.Frame(M::kSh2Master)->Window();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->windowTitle(), QStringLiteral("SH2 - 1"));
    EXPECT_EQ(master->geometry(), QRect(0, 0, 460, 260));
    EXPECT_TRUE(master->findChild<QCheckBox*>(QStringLiteral("checkEnable"))->isChecked());
    for (int i = M::kSh2Slave; i < M::kFrameCount; ++i) EXPECT_FALSE(manager.IsVisible(manager.Frame(i)));

    const struct {
        const char* action;
        int index;
        const char* caption;
        QRect geometry;  // empty: the default position, the cascade's
        QSize size;      // empty: the form's own size
    } rows[] = {
        {"actionSh2Slave", M::kSh2Slave, "SH2 - 1", QRect(0, 0, 460, 260), {}},
        {"actionMemory", M::kMemory, "Memory", QRect(381, 0, 500, 490), {}},
        {"actionMc68000", M::kMc68k, "Messages", QRect(0, 400, 720, 270), {}},
        {"actionScuDsp", M::kScuDsp, "SCU Dsp", {}, {}},
        {"actionCdDevice", M::kCdBlock, "Messages", {}, QSize(400, 300)},
    };
    auto* viewMenu = frame.findChild<QMenu*>(QStringLiteral("menuView"));
    for (const auto& row : rows) {
        CDebugChildFrame* f = manager.Frame(row.index);
        auto* action = frame.findChild<QAction*>(QString::fromLatin1(row.action));
        for (int round = 0; round < 2; ++round) {  // a closed window opens again anew
            Trigger(frame, row.action);
            ASSERT_NE(f->Window(), nullptr) << row.action;
            EXPECT_TRUE(manager.IsVisible(f)) << row.action;
            EXPECT_EQ(f->Window()->windowTitle(), QString::fromUtf8(row.caption)) << row.action;
            if (!row.geometry.isEmpty()) {
                EXPECT_EQ(f->Window()->geometry(), row.geometry) << row.action;
            }
            if (!row.size.isEmpty()) {
                EXPECT_EQ(f->Window()->size(), row.size) << row.action;
            }
            emit viewMenu->aboutToShow();
            EXPECT_TRUE(action->isChecked()) << row.action;
            // Activating others leaves every caption as it is.
            mdi->setActiveSubWindow(master);
            mdi->setActiveSubWindow(f->Window());
            EXPECT_EQ(master->windowTitle(), QStringLiteral("SH2 - 1"));
            EXPECT_EQ(f->Window()->windowTitle(), QString::fromUtf8(row.caption)) << row.action;
            Trigger(frame, row.action);
            EXPECT_EQ(f->Window(), nullptr) << row.action;
            EXPECT_FALSE(manager.IsVisible(f)) << row.action;
            emit viewMenu->aboutToShow();
            EXPECT_FALSE(action->isChecked()) << row.action;
        }
    }

    // The MC68000 window is an empty form whose buttons do nothing.
    Trigger(frame, "actionMc68000");
    QWidget* mc68k = manager.Frame(M::kMc68k)->View().Form();
    for (const char* button : {"buttonPause", "buttonStepIn", "buttonStepOut", "buttonGo"}) Press(mc68k, button);
    for (QLineEdit* edit : mc68k->findChildren<QLineEdit*>()) EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(mc68k->findChildren<QLineEdit*>().size(), 19);

    // The user's close box ends the window; the next show builds it anew.
    Trigger(frame, "actionMemory");
    QWidget* memory = manager.MemoryView()->Form();
    SetText(memory, "editAddress", QStringLiteral("1234"));
    manager.Frame(M::kMemory)->Window()->close();
    EXPECT_EQ(manager.Frame(M::kMemory)->Window(), nullptr);
    EXPECT_FALSE(manager.IsVisible(manager.Frame(M::kMemory)));
    Trigger(frame, "actionMemory");
    memory = manager.MemoryView()->Form();
    EXPECT_EQ(Text(memory, QStringLiteral("editAddress")), QStringLiteral("00000000"));
    EXPECT_EQ(manager.Frame(M::kMemory)->Window()->geometry(), QRect(381, 0, 500, 490));
    EXPECT_EQ(Regions(memory),
              (QStringList{"rom", "SMPC", "BackUp-Ram", "Work-Ram-L", "MINIT", "SINIT", "A-Bus CS0",
                           "A-Bus CS1", "A-Bus ???", "A-Bus CS2", "CD-ROM", "Sound", "VDP1 REG",
                           "VDP1 REG", "VDP2 VRAM", "VDP2 COLOR", "VDP2 REG", "SCU  REG",
                           "Work-Ram-H"}));
    EXPECT_EQ(memory->findChild<QComboBox*>(QStringLiteral("comboRegion"))->currentIndex(), -1);

    // Without a machine a region choice and a spin step write the address, and nothing is dumped.
    Choose(memory->findChild<QComboBox*>(QStringLiteral("comboRegion")), 18);
    EXPECT_EQ(Text(memory, QStringLiteral("editAddress")), QStringLiteral("06000000"));
    Press(memory, "spinDown");
    EXPECT_EQ(Text(memory, QStringLiteral("editAddress")), QStringLiteral("06000200"));
    // The spin's arrow keys: Up shows the window before, Down the one after; other keys do nothing.
    QWidget* spin = memory->findChild<QWidget*>(QStringLiteral("spinMemory"));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(Text(memory, QStringLiteral("editAddress")), QStringLiteral("05FFFE00"));
    QTest::keyClick(spin, Qt::Key_Down);
    QTest::keyClick(spin, Qt::Key_Left);
    EXPECT_EQ(Text(memory, QStringLiteral("editAddress")), QStringLiteral("06000000"));
    EXPECT_TRUE(DumpText(memory).isEmpty());

    // The SH-2 frame hands the keyboard focus on to its view; the memory frame keeps its own way.
    mdi->setActiveSubWindow(master);
    master->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == master->widget(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    // Nor do the SH-2 window's buttons act, and no editor opens.
    for (const char* button : {"buttonPause", "buttonStepIn", "buttonGo", "buttonEditBreakPoint"}) {
        Press(master->widget(), button);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Every window opens whole inside the MDI area, alone or with all the others open, and the
// windows without a place of their own cascade down and to the right, wrapping back to the top
// left before they would leave the area.
TEST(DebugWindows, EveryWindowOpensWholeInsideTheArea) {
    CUiScratch scratch;
    CDebuggerApp app(Variant::V06);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    M& manager = frame.DebugWndManager();
    auto* mdi = frame.findChild<QMdiArea*>(QStringLiteral("MdiArea"));
    // The size of the main window in which "CD Device" once ran past the area's edge.
    frame.showNormal();
    frame.setGeometry(0, 0, 1600, 1000);
    ASSERT_TRUE(WaitFor([&] { return mdi->viewport()->width() > 1500; }));
    const QRect area(QPoint(0, 0), mdi->viewport()->size());
    auto inside = [&](int index) {
        QMdiSubWindow* w = manager.Frame(index)->Window();
        return w != nullptr && area.contains(w->geometry());
    };
    const struct {
        const char* action;
        int index;
    } windows[] = {{"actionSh2Slave", M::kSh2Slave},
                   {"actionMc68000", M::kMc68k},
                   {"actionMemory", M::kMemory},
                   {"actionScuDsp", M::kScuDsp},
                   {"actionCdDevice", M::kCdBlock}};
    for (const auto& w : windows) {
        Trigger(frame, w.action);
        EXPECT_TRUE(inside(w.index)) << w.action;
        Trigger(frame, w.action);
    }
    for (const auto& w : windows) Trigger(frame, w.action);
    for (int i = 0; i < M::kFrameCount; ++i) {
        EXPECT_TRUE(inside(i)) << i << ": " << manager.Frame(i)->Window()->geometry().x() << ","
                               << manager.Frame(i)->Window()->geometry().y();
    }
    // Opened again and again, "CD Device" steps down and to the right, then starts over.
    QPoint last = manager.Frame(M::kCdBlock)->Window()->pos();
    bool wrapped = false;
    for (int round = 0; round < 40; ++round) {
        Trigger(frame, "actionCdDevice");
        Trigger(frame, "actionCdDevice");
        ASSERT_TRUE(inside(M::kCdBlock)) << round;
        const QPoint at = manager.Frame(M::kCdBlock)->Window()->pos();
        if (at == QPoint(0, 0)) {
            wrapped = true;
        } else {
            const QPoint step = at - last;
            EXPECT_TRUE(step.x() > 0 && step.x() == step.y()) << step.x() << "," << step.y();
        }
        last = at;
    }
    EXPECT_TRUE(wrapped);
}

// Scrolls the area until the window's edges (bottom right, then top left) lie inside its
// viewport, as far as its scroll bars go; what of the window stays outside (empty when none).
QString OutOfReach(QMdiArea* area, QMdiSubWindow* window) {
    QScrollBar* h = area->horizontalScrollBar();
    QScrollBar* v = area->verticalScrollBar();
    auto scroll = [](QScrollBar* bar, int by) {
        if (bar->isVisible()) bar->setValue(bar->value() + by);
    };
    const QSize view = area->viewport()->size();
    scroll(h, std::max(0, window->geometry().right() + 1 - view.width()));
    scroll(v, std::max(0, window->geometry().bottom() + 1 - view.height()));
    QString out;
    const QRect end = window->geometry();
    if (end.right() >= view.width() || end.bottom() >= view.height()) {
        out += QStringLiteral("its bottom right %1,%2 ").arg(end.right()).arg(end.bottom());
    }
    scroll(h, std::min(0, window->geometry().left()));
    scroll(v, std::min(0, window->geometry().top()));
    const QRect start = window->geometry();
    if (start.left() < 0 || start.top() < 0) {
        out += QStringLiteral("its top left %1,%2 ").arg(start.left()).arg(start.top());
    }
    h->setValue(h->minimum());
    v->setValue(v->minimum());
    if (out.isEmpty()) return out;
    return out + QStringLiteral("outside a %1x%2 area").arg(view.width()).arg(view.height());
}

// At 1024 x 768 the windows at their places run past the area's edge, the more so under a tall
// message bar kept from an earlier run: the area's scroll bars reach every one of them.
TEST(DebugWindows, ScrollBarsReachEveryWindowOfASmallArea) {
    const struct {
        Variant variant;
        int messageBar;  // the bar's saved height (0: none saved)
    } cases[] = {{Variant::V06, 0}, {Variant::V06, 400}, {Variant::V03, 0}};
    for (const auto& c : cases) {
        const std::string name = (c.variant == Variant::V06 ? "v0.6, bar " : "v0.3, bar ") +
                                 std::to_string(c.messageBar);
        CUiScratch scratch;
        if (c.messageBar > 0) {
            QSettings().setValue(QStringLiteral("BarState-SCBar-123/DockedHeight"), c.messageBar);
        }
        CDebuggerApp app(c.variant);
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        M& manager = frame.DebugWndManager();
        auto* mdi = frame.findChild<QMdiArea*>(QStringLiteral("MdiArea"));
        frame.showNormal();
        frame.setGeometry(0, 0, 1024, 768);
        ASSERT_TRUE(WaitFor([&] {
            return frame.size() == QSize(1024, 768) &&
                   (c.messageBar == 0 || frame.MessageBar()->height() == c.messageBar);
        })) << name;
        if (c.variant == Variant::V06) {
            for (const char* action :
                 {"actionSh2Slave", "actionMc68000", "actionMemory", "actionScuDsp", "actionCdDevice"}) {
                Trigger(frame, action);
            }
        }
        QList<QMdiSubWindow*> windows;
        for (int i = 0; i < M::kFrameCount; ++i) {
            if (manager.Frame(i) != nullptr) windows << manager.Frame(i)->Window();
        }
        if (c.variant == Variant::V03) {
            windows << frame.findChild<QMdiSubWindow*>(QStringLiteral("MessageFrame"));
        }
        ASSERT_FALSE(windows.contains(nullptr)) << name;
        // The windows keep their places.
        EXPECT_EQ(manager.Frame(M::kMc68k)->Window()->geometry(), QRect(0, 400, 720, 270)) << name;
        if (c.variant == Variant::V06) {  // the bar's 100 pixels alone leave the area too low
            EXPECT_GT(manager.Frame(M::kMc68k)->Window()->geometry().bottom(),
                      mdi->viewport()->height())
                << name;
        }
        WaitFor([] { return false; }, 50);  // the scroll bars follow the windows
        for (QMdiSubWindow* window : windows) {
            const QString out = OutOfReach(mdi, window);
            EXPECT_TRUE(out.isEmpty()) << name << ": " << window->windowTitle().toStdString() << " "
                                       << out.toStdString();
        }
    }
}

TEST(DebugWindows, EarlierProgramOpensItsWholeWindowSetAtStartUp) {
    CUiScratch scratch;
    CDebuggerApp app(Variant::V03);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    M& manager = frame.DebugWndManager();
    auto* mdi = frame.findChild<QMdiArea*>(QStringLiteral("MdiArea"));
    QStringList titles;
    for (QMdiSubWindow* w : mdi->subWindowList(QMdiArea::CreationOrder)) titles << w->windowTitle();
    EXPECT_EQ(titles, (QStringList{"SH2 - 1", "SH2 - 2", "Memory", "Massages", ""}));
    EXPECT_EQ(manager.Frame(M::kSh2Master)->Window()->geometry(), QRect(0, 0, 380, 230));
    EXPECT_EQ(manager.Frame(M::kSh2Slave)->Window()->geometry(), QRect(0, 231, 380, 230));
    EXPECT_EQ(manager.Frame(M::kMemory)->Window()->geometry(), QRect(381, 0, 500, 490));
    EXPECT_EQ(manager.Frame(M::kMc68k)->Window()->geometry(), QRect(0, 400, 720, 270));
    EXPECT_EQ(manager.Frame(M::kScuDsp), nullptr);
    EXPECT_EQ(manager.Frame(M::kCdBlock), nullptr);
    // The four debug windows carry a caption only; the SH-2 form has no run buttons.
    for (int i : {M::kSh2Master, M::kSh2Slave, M::kMemory, M::kMc68k}) {
        const Qt::WindowFlags flags = manager.Frame(i)->Window()->windowFlags();
        EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint)) << i;
    }
    EXPECT_EQ(manager.GetSh2MasterView()->Form()->findChild<QPushButton*>(), nullptr);
    QStringList regions = Regions(manager.MemoryView()->Form());
    EXPECT_EQ(regions.size(), 18);
    EXPECT_EQ(regions.value(10), QStringLiteral("Sound"));
    EXPECT_EQ(regions.value(11), QStringLiteral("VDP1 FB"));
    EXPECT_EQ(regions.value(12), QStringLiteral("VDP1 REG"));
}

TEST(DebugWindows, EarlierProgramRefreshesItsFirstSh2WindowInDebugMode) {
    CUiScratch scratch;
    scratch.Dir().Write("bios.bin", DebugBios());
    CDebuggerApp app(Variant::V03);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    frame.SetBiosPath(QString::fromStdString(scratch.File("bios.bin")));
    M& manager = frame.DebugWndManager();
    QWidget* first = manager.GetSh2MasterView()->Form();
    QWidget* second = manager.Frame(M::kSh2Slave)->View().Form();
    frame.OnPowerOn();
    ASSERT_TRUE(frame.IsPoweredOn());
    // Without debug mode nothing is shown; with it, every iteration refreshes the first window,
    // hidden or not.
    ASSERT_TRUE(WaitFor([&] { return frame.Machine()->m_bRunning.load() != 0; }));
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(Text(first, QStringLiteral("editR02")).isEmpty());
    manager.Frame(M::kSh2Master)->Window()->hide();
    frame.Machine()->m_bDebugMode = 1;
    EXPECT_TRUE(WaitFor([&] { return Text(first, QStringLiteral("editR02")) == Hex8(0x12345678); }));
    EXPECT_TRUE(Text(second, QStringLiteral("editR02")).isEmpty());
    frame.Machine()->m_bDebugMode = 0;
    frame.OnPowerOff();
    EXPECT_FALSE(frame.IsPoweredOn());
}

TEST(DebugWindows, BreakPointEditorKeepsTheOrderAndShowsItSorted) {
    CUiScratch scratch;
    CBreakPointDlg dialog;
    dialog.m_breakPoints.Add(0x06004000);
    dialog.RefreshList();
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("listBreakPoints"));
    auto lines = [&] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    };
    const struct {
        const char* typed;
        const char* added;
    } adds[] = {{"6000000", "06000000"}, {"6004000", "06004000"}, {"123456789", "12345678"},
                {"abc", "00000ABC"},     {"zz", "00000000"},        {"", "00000000"}};
    for (const auto& add : adds) {
        SetText(&dialog, "editAddress", QString::fromLatin1(add.typed));
        Press(&dialog, "buttonAdd");
        EXPECT_TRUE(lines().contains(QString::fromLatin1(add.added))) << add.typed;
        EXPECT_EQ(Text(&dialog, QStringLiteral("editAddress")), QString::fromLatin1(add.typed));
    }
    EXPECT_EQ(lines(), (QStringList{"00000000", "00000000", "00000ABC", "06000000", "06004000",
                                    "06004000", "12345678"}));
    EXPECT_EQ(dialog.GetBreakPoints().Addresses(),
              (std::vector<uint32_t>{0x06004000, 0x06000000, 0x06004000, 0x12345678, 0xABC, 0, 0}));

    // DEL without a selection changes nothing; with one it removes every equal entry.
    list->clearSelection();
    list->setCurrentRow(-1);
    Press(&dialog, "buttonDel");
    EXPECT_EQ(dialog.GetBreakPoints().Addresses().size(), 7u);
    list->setCurrentRow(4);  // one of the two 06004000 lines
    Press(&dialog, "buttonDel");
    EXPECT_EQ(dialog.GetBreakPoints().Addresses(),
              (std::vector<uint32_t>{0x06000000, 0x12345678, 0xABC, 0, 0}));
    EXPECT_EQ(list->selectedItems().size(), 0);
}

// ---- Over a running machine -----------------------------------------------------------------

class DebugRun : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.Dir().Write("bios.bin", DebugBios());
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
        frame->SetBiosPath(QString::fromStdString(scratch.File("bios.bin")));
    }
    M& Manager() { return frame->DebugWndManager(); }
    void PowerOn() {
        frame->findChild<QPushButton*>(QStringLiteral("powerOn"))->click();
        ASSERT_TRUE(frame->IsPoweredOn());
    }
    void PowerOff() {
        frame->findChild<QPushButton*>(QStringLiteral("powerOff"))->click();
        ASSERT_FALSE(frame->IsPoweredOn());
    }
    // Edits the breakpoints in the editor of the master SH-2 window (first deleting every line
    // when asked), then OK or Cancel.
    void EditBreakPoints(const QStringList& addresses, bool ok, bool deleteAll = false) {
        OnModal(QStringLiteral("BreakPointDlg"), [addresses, ok, deleteAll](QWidget* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listBreakPoints"));
            while (deleteAll && list->count() > 0) {
                list->setCurrentRow(0);
                Press(dialog, "buttonDel");
            }
            for (const QString& a : addresses) {
                SetText(dialog, "editAddress", a);
                Press(dialog, "buttonAdd");
            }
            Press(dialog, ok ? "buttonOk" : "buttonCancel");
        });
        Press(Manager().GetSh2MasterView()->Form(), "buttonEditBreakPoint");
    }
    QWidget* Sh2() { return Manager().GetSh2MasterView()->Form(); }

    CUiScratch scratch;
    CDebuggerApp app{Variant::V06};
    CMainFrame* frame = nullptr;
};

TEST_F(DebugRun, BreakPointStopsTheMachineAndStepInShowsEachInstruction) {
    Trigger(*frame, "actionScuDsp");
    Trigger(*frame, "actionSh2Slave");
    PowerOn();
    CSaturn* machine = frame->Machine();
    const uint32_t run = DebugBiosRunStart();
    ASSERT_NE(run, 0u);
    const uint32_t bp = run + 10;  // after five adds

    EditBreakPoints({QStringLiteral("6004000")}, false);
    EXPECT_TRUE(machine->GetBreakPoints().IsEmpty());
    EditBreakPoints({Hex8(bp)}, true);
    EXPECT_EQ(machine->GetBreakPoints().Addresses(), std::vector<uint32_t>{bp});

    ASSERT_TRUE(WaitFor([&] { return Text(Sh2(), QStringLiteral("editPC")) == Hex8(bp); }, 60000))
        << Text(Sh2(), QStringLiteral("editPC")).toStdString();
    // SR keeps the T bit of the delay's last dt.
    const struct {
        const char* field;
        uint32_t value;
    } known[] = {{"editR01", 5},          {"editR02", 0x12345678}, {"editR03", 0},
                 {"editR04", 0xFFFFFFFF}, {"editR07", 0xABCD},     {"editR08", 0x25FE0080},
                 {"editR15", 0x06004000}, {"editGBR", 0xABCD},     {"editVBR", 0},
                 {"editSR", 0xF1},         {"editMACH", 0},         {"editPR", 0}};
    for (const auto& k : known) {
        EXPECT_EQ(Text(Sh2(), QString::fromLatin1(k.field)), Hex8(k.value)) << k.field;
    }

    // The DSP program has run: its registers and data RAM show at the pause.
    QWidget* dsp = Manager().ScuDspView()->Form();
    ASSERT_TRUE(WaitFor([&] { return Text(dsp, QStringLiteral("editRX")) == Hex8(0x123); }));
    EXPECT_EQ(Text(dsp, QStringLiteral("editPL")), Hex8(0x456));
    EXPECT_EQ(Text(dsp, QStringLiteral("editALU")), QStringLiteral("000000000000"));
    EXPECT_EQ(Text(dsp, QStringLiteral("editInstruction")), QString());
    for (int bank = 0; bank < 4; ++bank) {
        EXPECT_EQ(dsp->findChild<QListWidget*>(QStringLiteral("listMD%1").arg(bank))->count(), 64);
    }
    EXPECT_EQ(dsp->findChild<QListWidget*>(QStringLiteral("listMD1"))->item(2)->text(),
              QStringLiteral("CAFEBABE"));
    // The slave window is never filled.
    QWidget* slave = Manager().Frame(M::kSh2Slave)->View().Form();
    EXPECT_TRUE(Text(slave, QStringLiteral("editPC")).isEmpty());

    // Each Step-In runs one instruction.
    for (uint32_t k = 1; k <= 3; ++k) {
        Press(Sh2(), "buttonStepIn");
        ASSERT_TRUE(WaitFor([&] { return Text(Sh2(), QStringLiteral("editPC")) == Hex8(bp + 2 * k); }))
            << k;
        EXPECT_EQ(Text(Sh2(), QStringLiteral("editR01")), Hex8(5 + k));
    }
    // "Enable" off: the machine steps, the fields stay; on again: the next step shows.
    Sh2()->findChild<QCheckBox*>(QStringLiteral("checkEnable"))->setChecked(false);
    const int taken = frame->SnapshotsTaken();
    Press(Sh2(), "buttonStepIn");
    ASSERT_TRUE(StepTaken(*machine));
    const std::string line = debug_text::Hex8(bp + 8) + " 7101: ";
    const std::vector<std::string> log = LogEntries(*frame);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [&](const std::string& e) { return e.rfind(line, 0) == 0; }))
        << "no line " << line;
    EXPECT_EQ(Text(Sh2(), QStringLiteral("editPC")), Hex8(bp + 6));
    EXPECT_EQ(frame->SnapshotsTaken(), taken);
    Sh2()->findChild<QCheckBox*>(QStringLiteral("checkEnable"))->setChecked(true);
    Press(Sh2(), "buttonStepIn");
    ASSERT_TRUE(WaitFor([&] { return Text(Sh2(), QStringLiteral("editPC")) == Hex8(bp + 10); }));
    EXPECT_EQ(Text(Sh2(), QStringLiteral("editR01")), Hex8(10));

    // A DSP window opened again shows the last refresh's fields and empty lists.
    Trigger(*frame, "actionScuDsp");
    Trigger(*frame, "actionScuDsp");
    dsp = Manager().ScuDspView()->Form();
    EXPECT_EQ(Text(dsp, QStringLiteral("editRX")), Hex8(0x123));
    EXPECT_EQ(dsp->findChild<QListWidget*>(QStringLiteral("listMD1"))->count(), 0);

    // Go runs on to the idle loop; a breakpoint set there while it runs stops it; Pause, Step-In
    // and Go keep working around it.
    Press(Sh2(), "buttonGo");
    const uint32_t idle = run + 128;
    EditBreakPoints({Hex8(idle)}, true, true);
    EXPECT_EQ(machine->GetBreakPoints().Addresses(), std::vector<uint32_t>{idle});
    ASSERT_TRUE(WaitFor([&] { return Text(Sh2(), QStringLiteral("editPC")) == Hex8(idle); }));
    EXPECT_EQ(Text(Sh2(), QStringLiteral("editR01")), Hex8(64));
    EditBreakPoints({}, true, true);
    EXPECT_TRUE(machine->GetBreakPoints().IsEmpty());
    Press(Sh2(), "buttonGo");
    Press(Sh2(), "buttonStepIn");  // while running: nothing lasting
    const int running = frame->SnapshotsTaken();
    Press(Sh2(), "buttonPause");
    ASSERT_TRUE(WaitFor([&] { return frame->SnapshotsTaken() > running; }));
    Press(Sh2(), "buttonGo");
    PowerOff();
    // The view lets go of the machine: the buttons do nothing and no editor opens.
    Press(Sh2(), "buttonEditBreakPoint");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DebugRun, MemoryWindowDumpsTheRunningMachine) {
    Trigger(*frame, "actionMemory");
    QWidget* memory = Manager().MemoryView()->Form();
    auto* combo = memory->findChild<QComboBox*>(QStringLiteral("comboRegion"));
    Press(memory, "buttonUpdate");  // before Power On: nothing
    EXPECT_TRUE(DumpText(memory).isEmpty());
    PowerOn();

    // The BIOS image is the known content of region "rom".
    std::vector<uint8_t> image = DebugBios();
    image.resize(512, 0);
    const QString romDump = QString::fromLatin1(debug_text::MemoryDump(0, image.data()))
                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                .chopped(1);  // 32 lines, the last without its line end
    Choose(combo, 0);
    EXPECT_EQ(Text(memory, QStringLiteral("editAddress")), QStringLiteral("00000000"));
    ASSERT_TRUE(WaitFor([&] { return DumpText(memory) == romDump; }))
        << DumpText(memory).toStdString();

    Press(memory, "spinUp");
    EXPECT_EQ(Text(memory, QStringLiteral("editAddress")), QStringLiteral("FFFFFE00"));
    ASSERT_TRUE(WaitFor([&] { return DumpText(memory).startsWith(QStringLiteral("FFFFFE00: ")); }));
    EXPECT_TRUE(DumpText(memory).contains(QStringLiteral("\nFFFFFFF0: ")));
    // The region the list shows, chosen again, goes back to its start.
    ASSERT_EQ(combo->currentIndex(), 0);
    Choose(combo, 0);
    EXPECT_EQ(Text(memory, QStringLiteral("editAddress")), QStringLiteral("00000000"));
    ASSERT_TRUE(WaitFor([&] { return DumpText(memory) == romDump; }))
        << DumpText(memory).toStdString();

    // Pause: the paused wait serves the dump too.
    Press(Sh2(), "buttonPause");
    ASSERT_TRUE(Parked(*frame->Machine()));
    SetText(memory, "editAddress", QStringLiteral("6000000"));
    Press(memory, "buttonUpdate");
    ASSERT_TRUE(WaitFor([&] { return DumpText(memory).startsWith(QStringLiteral("06000000: ")); }));
    EXPECT_EQ(Text(memory, QStringLiteral("editAddress")), QStringLiteral("6000000"));
    EXPECT_EQ(DumpText(memory).count(QLatin1Char('\n')), 31);  // 32 lines
    Press(Sh2(), "buttonGo");

    PowerOff();
    Choose(combo, 0);  // no machine: the dump keeps its text
    EXPECT_TRUE(DumpText(memory).startsWith(QStringLiteral("06000000: ")));
}

TEST_F(DebugRun, CdBlockGetShowsAndSetStoresHirq) {
    Trigger(*frame, "actionCdDevice");
    QWidget* cd = Manager().CdBlockView()->Form();
    Press(cd, "buttonGet");  // no CD block yet
    EXPECT_TRUE(Text(cd, QStringLiteral("editREG")).isEmpty());
    PowerOn();
    CSaturn* machine = frame->Machine();
    Press(Sh2(), "buttonPause");
    ASSERT_TRUE(Parked(*machine));  // the block's command pass stays still
    const struct {
        const char* typed;
        uint16_t hirq;
    } cases[] = {{"1", 0x0001}, {"12345", 0x1234}, {"", 0x1234}, {"zz", 0x1234}, {"ffff", 0xFFFF}};
    for (const auto& c : cases) {
        SetText(cd, "editREG", QString::fromLatin1(c.typed));
        Press(cd, "buttonSet");
        EXPECT_EQ(Text(cd, QStringLiteral("editREG")), QString::fromLatin1(c.typed));
        EXPECT_EQ(cd_take_snapshot(machine->m_pCdBlock.get()).HIRQ, c.hirq) << c.typed;
        Press(cd, "buttonGet");
        EXPECT_EQ(Text(cd, QStringLiteral("editREG")), QString::fromStdString(debug_text::Hex4(c.hirq)));
        EXPECT_EQ(Text(cd, QStringLiteral("editMask")), QStringLiteral("FFFF"));  // start values
        EXPECT_EQ(Text(cd, QStringLiteral("editCR4")), QStringLiteral("434B"));
    }
    Press(Sh2(), "buttonGo");
    PowerOff();
    Press(cd, "buttonGet");  // the fields keep their texts
    EXPECT_EQ(Text(cd, QStringLiteral("editREG")), QStringLiteral("FFFF"));
}
