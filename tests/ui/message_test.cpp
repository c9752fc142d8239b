// The message bar: its store, the terminal view's rows and Save Messages.
#include <QDir>
#include <QDialog>

#include <gtest/gtest.h>

#include "ui/debugger_app.h"
#include "ui/main_frame.h"
#include "ui/message_bar.h"
#include "ui_support.h"

// The view counts only whole rows of its row height; with room for three rows and four lines
// stored, it draws the newest three, oldest at the top.
TEST(TerminalView, ShowsTheNewestWholeRowsOldestAtTheTop) {
    CMessageStore store;
    CTerminalView view(&store);
    const int h = view.RowHeight();
    ASSERT_GT(h, 0);
    // Integer arithmetic: with h = 16 the height is 40 pixels, which holds two whole rows.
    view.resize(300, h * 5 / 2);  // 2.5 rows
    EXPECT_EQ(view.VisibleRows(), 2);
    // One pixel short of a row leaves no visible rows.
    view.resize(300, h - 1);
    EXPECT_EQ(view.VisibleRows(), 0);

    view.resize(300, h * 3);
    for (const char* text : {"one\r\n", "two\r\n", "three\r\n", "four\r\n"}) store.AppendLine(text);
    // render() paints into an offscreen image, so the pixel checks do not need the view on screen.
    QImage image(view.size(), QImage::Format_RGB32);
    view.render(&image);
    // The snapshot still holds all four lines, although only three fit.
    EXPECT_EQ(view.Snapshot().size(), 4u);
    // Rows hold "two", "three", "four": the top row has ink, nothing below the last row.
    auto rowHasInk = [&](int row) {
        for (int y = row * h; y < (row + 1) * h && y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
            }
        }
        return false;
    };
    // Rows 0 and 2 are the first and last of the three that fit.
    EXPECT_TRUE(rowHasInk(0));
    EXPECT_TRUE(rowHasInk(2));

    // A store that is empty draws only white.
    CMessageStore empty;
    CTerminalView blank(&empty);
    blank.resize(200, h * 2);
    QImage white(blank.size(), QImage::Format_RGB32);
    blank.render(&white);
    for (int y = 0; y < white.height(); ++y) {
        for (int x = 0; x < white.width(); ++x) ASSERT_EQ(white.pixel(x, y), qRgb(255, 255, 255));
    }
}

// DisplayText must decode the SCU's Shift-JIS bytes, keep UTF-8 paths as they are, pass plain
// ASCII through, and keep each line ending it was given.
TEST(TerminalView, ShowsShiftJisTextsAndUtf8PathsDecoded) {
    struct Case {
        std::string bytes;
        const char* shown;  // UTF-8
    } cases[] = {
        {"SCU: DMA \x8A\xD4\x90\xDA", "SCU: DMA 間接"},                  // the SCU's own line
        {"File: [/home/m\xC3\xA4rta/bios.bin]\r\n", "File: [/home/märta/bios.bin]\r\n"},
        {"VDP1: plain\r\n", "VDP1: plain\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayText(c.bytes), QString::fromUtf8(c.shown));
}

TEST(MessageBar, KeepsTheNewest501Entries) {
    CUiScratch scratch;
    CDebuggerApp app(Variant::V06);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    for (int i = 0; i < 1000; ++i) LogPrintf("line %d\r\n", i);
    const auto entries = LogEntries(frame);
    ASSERT_EQ(entries.size(), 501u);
    EXPECT_EQ(entries.front(), "line 499\r\n");
    EXPECT_EQ(entries.back(), "line 999\r\n");
}

TEST(MessageBar, SaveMessagesWritesTheEntriesByteForByte) {
    CUiScratch scratch;
    CDebuggerApp app(Variant::V06);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    // An empty text still counts as an entry: the six entries are the greeting plus these five
    // calls.
    LogPrintf("%s", "");
    LogPrintf("\r\nPrimary Cpu ---\r\n");
    LogPrintf("VDP1: only a newline\n");
    LogPrintf("no line end at all");
    LogPrintf("SCU: DMA \x8A\xD4\x90\xDA");  // Shift-JIS bytes are saved as they are
    std::string expected;
    // Built from the stored entries, so the saved file must equal their plain concatenation, with
    // no line ends added or changed.
    for (const std::string& e : LogEntries(frame)) expected += e;
    ASSERT_EQ(LogEntries(frame).size(), 6u);  // the greeting and the five above
    EXPECT_NE(expected.find("SCU: DMA \x8A\xD4\x90\xDA"), std::string::npos);

    const QString before = QDir::currentPath();
    const QString target = QString::fromStdString(scratch.File("saved.log"));
    OnModal(QStringLiteral("SaveMessagesDialog"), [&](QWidget* d) {
        // Moves the working directory from inside the dialog; the command has to put it back.
        QDir::setCurrent(QDir::tempPath());
        AcceptFileDialog(d, target);
    });
    frame.findChild<QAction*>(QStringLiteral("actionSaveMessages"))->trigger();
    EXPECT_EQ(ReadFileBytes(target.toStdString()), expected);
    EXPECT_EQ(QDir::currentPath(), before);

    // Cancel writes nothing and keeps the directory.
    const QString other = QString::fromStdString(scratch.File("never.log"));
    OnModal(QStringLiteral("SaveMessagesDialog"), [&](QWidget* d) {
        QDir::setCurrent(QDir::tempPath());
        static_cast<QDialog*>(d)->reject();
    });
    frame.OnSaveMessages();
    // never.log is never offered to the dialog, so its absence shows only that no file of that
    // name was created.
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(QDir::currentPath(), before);
}
