// Every form of both programs shows its texts whole: each label's, button's and check box's text,
// and each edit field's widest value, in the room the form gives it, and inside its window.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTabWidget>
#include <map>

#include "ui/debug_windows.h"
#include "ui/debugger_app.h"
#include "ui/load_dialog.h"
#include "ui/main_frame.h"
#include "ui/message_bar.h"
#include "ui/options_sheet.h"
#include "ui_support.h"

namespace {

using M = CDebugWndManager;

// The widest text of count hex digits in a font.
QString WidestHex(const QFontMetrics& metrics, int count) {
    QChar widest = QLatin1Char('0');
    for (QChar c : QStringLiteral("0123456789ABCDEF")) {
        if (metrics.horizontalAdvance(c) > metrics.horizontalAdvance(widest)) widest = c;
    }
    return QString(count, widest);
}

// The widest value each edit field shows, in hex digits; 0 for a field of free text (a path,
// a note), negative for the decimal "Message Buffer Lines". A field missing here fails the test.
const std::map<QString, int>& FieldDigits() {
    static const std::map<QString, int> digits = [] {
        std::map<QString, int> d;
        for (const char* name : {"editR00", "editR01",  "editR02",  "editR03", "editR04", "editR05",
                                 "editR06", "editR07",  "editR08",  "editR09", "editR10", "editR11",
                                 "editR12", "editR13",  "editR14",  "editR15", "editSR",  "editGBR",
                                 "editVBR", "editMACH", "editMACL", "editPR",  "editPC"}) {
            d[QString::fromLatin1(name)] = 8;
        }
        for (int n = 0; n < 9; ++n) {
            d[QStringLiteral("editD%1").arg(n)] = 8;
            d[QStringLiteral("editA%1").arg(n)] = 8;
        }
        for (const char* name : {"editAddress", "editStartAddress", "editSize", "editRX", "editRY",
                                 "editPL", "editACL", "editRA0", "editWA0"}) {
            d[QString::fromLatin1(name)] = 8;
        }
        for (const char* name : {"editPH", "editACH", "editREG", "editMask", "editCR1", "editCR2",
                                 "editCR3", "editCR4"}) {
            d[QString::fromLatin1(name)] = 4;
        }
        d[QStringLiteral("editMULTIPLIER")] = 12;
        d[QStringLiteral("editALU")] = 12;
        d[QStringLiteral("editBufferLines")] = -9;
        for (const char* name : {"biosPath", "editInstruction", "editLarge"})
            d[QString::fromLatin1(name)] = 0;
        return d;
    }();
    return digits;
}

// What in form does not show whole, one line per fault.
QStringList Cut(QWidget* form, const QString& where) {
    QStringList faults;
    auto fault = [&](QWidget* w, const QString& text, int need, int room) {
        faults << QStringLiteral("%1: %2 \"%3\" needs %4 px, has %5")
                      .arg(where, w->objectName(), text)
                      .arg(need)
                      .arg(room);
    };
    for (QLabel* label : form->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.isEmpty()) continue;
        // A mnemonic marker shows as an underline only on a label that has a buddy.
        if (text.contains(QLatin1Char('&')) && label->buddy() == nullptr) {
            faults << QStringLiteral("%1: label \"%2\" draws its marker").arg(where, text);
        }
        const int need = label->fontMetrics().size(Qt::TextShowMnemonic, text).width();
        if (need > label->contentsRect().width())
            fault(label, text, need, label->contentsRect().width());
    }
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        if (button->text().isEmpty()) continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (button->autoDefault() || button->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        // The text is drawn in the contents and kept a pixel clear of the bevel on each side.
        const int room = button->style()
                             ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                             .width() -
                         2;
        const int need = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
        if (need > room) fault(button, button->text(), need, room);
    }
    for (QCheckBox* box : form->findChildren<QCheckBox*>()) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const int room =
            box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
        const int need = box->fontMetrics().size(Qt::TextShowMnemonic, box->text()).width();
        if (need > room) fault(box, box->text(), need, room);
    }
    for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
        if (qobject_cast<QWidget*>(edit->parent()) != nullptr &&
            edit->parent()->inherits("QAbstractSpinBox")) {
            continue;
        }
        const auto digits = FieldDigits().find(edit->objectName());
        if (digits == FieldDigits().end()) {
            faults << QStringLiteral("%1: edit %2 has no widest value here")
                          .arg(where, edit->objectName());
            continue;
        }
        if (digits->second == 0) continue;
        const QFontMetrics metrics = edit->fontMetrics();
        const QString widest = digits->second > 0 ? WidestHex(metrics, digits->second)
                                                  : QString(-digits->second, QLatin1Char('8'));
        // The edit's own frame and margins: what its size hint adds to its 17 characters; one
        // pixel more for the cursor, or the text scrolls.
        const int overhead =
            edit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
        const int need = metrics.horizontalAdvance(widest) + 1;
        if (need > edit->width() - overhead) fault(edit, widest, need, edit->width() - overhead);
    }
    return faults;
}

// The controls of a debug window's form that its window does not show whole.
QStringList OutsideWindow(QMdiSubWindow* window, const QString& where) {
    QStringList faults;
    const QRect visible = window->contentsRect();
    for (QWidget* control : window->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
        if (!visible.contains(at)) {
            faults << QStringLiteral("%1: %2 %3 at %4,%5 %6x%7 outside %8x%9")
                          .arg(where, QString::fromLatin1(control->metaObject()->className()),
                               control->objectName())
                          .arg(at.x())
                          .arg(at.y())
                          .arg(at.width())
                          .arg(at.height())
                          .arg(visible.width())
                          .arg(visible.height());
        }
    }
    return faults;
}

// The printable characters that font draws at another width than '0'.
QString OtherWidths(const QFont& font) {
    const QFontMetricsF metrics(font);
    QString wider;
    for (char c = 0x20; c < 0x7F; ++c) {
        if (metrics.horizontalAdvance(QLatin1Char(c)) !=
            metrics.horizontalAdvance(QLatin1Char('0'))) {
            wider += QLatin1Char(c);
        }
    }
    return wider;
}

std::string Lines(const QStringList& faults) {
    return faults.join(QLatin1Char('\n')).toStdString();
}

// Both programs' main windows with every debug window open.
TEST(FormFit, EveryFormShowsItsTextsWhole) {
    QStringList faults;
    for (Variant variant : {Variant::V06, Variant::V03}) {
        const QString program =
            variant == Variant::V06 ? QStringLiteral("v0.6") : QStringLiteral("v0.3");
        CUiScratch scratch;
        CDebuggerApp app(variant);
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        M& manager = frame.DebugWndManager();
        if (variant == Variant::V06) {
            for (const char* action : {"actionSh2Slave", "actionMemory", "actionMc68000",
                                       "actionScuDsp", "actionCdDevice"}) {
                frame.findChild<QAction*>(QString::fromLatin1(action))->trigger();
            }
        }
        ASSERT_TRUE(WaitFor(
            [&] { return frame.isVisible() && manager.IsVisible(manager.Frame(M::kMc68k)); }));
        faults << Cut(frame.findChild<QWidget*>(QStringLiteral("DialogBarPanel")),
                      program + QStringLiteral(" dialog bar"));
        for (int i = 0; i < M::kFrameCount; ++i) {
            CDebugChildFrame* f = manager.Frame(i);
            if (f == nullptr) continue;
            ASSERT_NE(f->Window(), nullptr) << i;
            const QString where =
                program + QLatin1Char(' ') + f->Window()->objectName() + QString::number(i);
            faults << Cut(f->Window()->widget(), where);
            faults << OutsideWindow(f->Window(), where);
        }
    }

    CUiScratch scratch;
    CBreakPointDlg breakPoints;
    breakPoints.show();
    faults << Cut(&breakPoints, QStringLiteral("breakpoint editor"));
    CFDlgLoad load(nullptr);
    load.show();
    faults << Cut(load.findChild<QWidget*>(QStringLiteral("LoadFields")),
                  QStringLiteral("Load dialog"));
    CTamarackPSheet sheet(QStringLiteral("Opstions"), nullptr, 0);
    sheet.AddPages();
    sheet.show();
    auto* tabs = sheet.findChild<QTabWidget*>(QStringLiteral("OptionsTabs"));
    for (int page = 0; page < tabs->count(); ++page) tabs->setCurrentIndex(page);  // each page made
    faults << Cut(&sheet, QStringLiteral("options sheet"));
    sheet.reject();
    EXPECT_TRUE(faults.isEmpty()) << Lines(faults);
}

// The memory window at its frame's size shows the whole dump, in both programs, in a font as
// large as the window allows.
TEST(FormFit, MemoryDumpShowsWholeInItsWindow) {
    for (Variant variant : {Variant::V06, Variant::V03}) {
        CIdleProgram program(variant);
        ASSERT_TRUE(program.Started());
        CMainFrame& frame = program.Frame();
        if (variant == Variant::V06)
            frame.findChild<QAction*>(QStringLiteral("actionMemory"))->trigger();
        frame.OnPowerOn();
        ASSERT_TRUE(frame.IsPoweredOn());
        QMdiSubWindow* window = frame.DebugWndManager().Frame(M::kMemory)->Window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
        EXPECT_EQ(window->geometry(), QRect(381, 0, 500, 490));
        Choose(window->findChild<QComboBox*>(QStringLiteral("comboRegion")), 0);
        auto* dump = window->findChild<QPlainTextEdit*>(QStringLiteral("editDump"));
        ASSERT_TRUE(
            WaitFor([&] { return dump->toPlainText().startsWith(QStringLiteral("00000000: ")); }));
        WaitFor([] { return false; }, 50);  // the scroll bars follow the text
        const QStringList faults = DumpCut(window);
        const char* name = variant == Variant::V06 ? "v0.6: " : "v0.3: ";
        EXPECT_TRUE(faults.isEmpty()) << name << Lines(faults);
        // In columns: every printable character as wide as the others, whatever family the
        // desktop's "monospace" resolves to.
        const QString wider = OtherWidths(dump->font());
        EXPECT_TRUE(wider.isEmpty()) << name << QFontInfo(dump->font()).family().toStdString()
                                     << " draws \"" << wider.toStdString() << "\" at other widths";
        // And as legible as the window's width allows, whatever family's line spacing: one pixel
        // more and the columns, with the spin beside them, would run out of the window.
        const QString line = dump->document()->firstBlock().text();
        QFont larger = dump->font();
        larger.setPixelSize(larger.pixelSize() + 1);
        const qreal grow = QFontMetricsF(larger).horizontalAdvance(line) -
                           QFontMetricsF(dump->font()).horizontalAdvance(line);
        auto* spin = window->findChild<QWidget*>(QStringLiteral("spinMemory"));
        const int right = spin->mapTo(window, QPoint(spin->width(), 0)).x();
        EXPECT_GT(right + grow, window->contentsRect().right() + 1)
            << name << QFontInfo(dump->font()).family().toStdString() << " at "
            << dump->font().pixelSize() << " px leaves room";
        frame.OnPowerOff();
    }
}

// The message log of both programs draws in columns too, whatever family the desktop's
// "monospace" resolves to.
TEST(FormFit, MessageLogDrawsInColumns) {
    for (Variant variant : {Variant::V06, Variant::V03}) {
        CIdleProgram program(variant);
        ASSERT_TRUE(program.Started());
        const auto* view = static_cast<const CTerminalView*>(
            program.Frame().findChild<QWidget*>(QStringLiteral("TerminalView")));
        ASSERT_NE(view, nullptr);
        const QString wider = OtherWidths(view->TextFont());
        EXPECT_TRUE(wider.isEmpty()) << (variant == Variant::V06 ? "v0.6: " : "v0.3: ")
                                     << QFontInfo(view->TextFont()).family().toStdString()
                                     << " draws \"" << wider.toStdString() << "\" at other widths";
        EXPECT_EQ(view->TextFont().pointSize(), 10);
    }
}

}  // namespace
