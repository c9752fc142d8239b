/*
 * Implements the UI test helpers. A scratch directory also holds the QSettings profile, and a
 * program object is started on an idle BIOS written into that directory. Modal dialogs are
 * answered from timers, waits pump events, and further checks cover widgets, the message log, BIOS
 * images and picture colours. OnModal and AcceptFileDialog must be armed before the code under
 * test opens its dialog, because their timers poll from inside that dialog's modal loop. Each
 * timer keeps its state in shared pointers captured by its lambda, and stops itself once it acts
 * or times out.
 */
#include "ui_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "machine/saturn.h"
#include "ui/debugger_app.h"
#include "ui/main_frame.h"

// Both the native and the INI user-scope paths point at the scratch profile. The settings opened
// there are then cleared, so each test starts from an empty profile.
CUiScratch::CUiScratch() {
    CDebuggerApp::SetProfileNames();
    const QString profile = QString::fromStdString(m_dir.File("profile"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile);
    QSettings().clear();
}

CUiScratch::~CUiScratch() = default;

// m_scratch is declared before m_pApp, so the directory exists before the app is built and is
// destroyed after it. The idle BIOS is written before InitInstance. A failed InitInstance leaves
// m_pFrame null, which Started() reports.
CIdleProgram::CIdleProgram(Variant variant) : m_pApp(std::make_unique<CDebuggerApp>(variant)) {
    m_scratch.Dir().Write("bios.bin", IdleBios());
    if (!m_pApp->InitInstance()) return;
    m_pFrame = m_pApp->MainFrame();
    m_pFrame->SetBiosPath(QString::fromStdString(m_scratch.File("bios.bin")));
}

CIdleProgram::~CIdleProgram() = default;

// The timer is owned by qApp, so its 10 ms ticks keep firing while the code under test blocks in
// its own modal loop. The first tick that finds the named widget active stops the timer and
// schedules its deletion before running the action, so the action runs once even if it opens
// another modal loop. After 30 s the test fails, and a QDialog standing in the way is rejected to
// unblock the caller.
void OnModal(const QString& name, std::function<void(QWidget*)> action) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, action, clock] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->objectName() == name) {
            timer->stop();
            timer->deleteLater();
            action(modal);
            return;
        }
        // A dialog that never comes (or another one in its place) fails the test instead of
        // leaving it waiting for ever.
        if (clock->elapsed() < 30000) return;
        timer->stop();
        timer->deleteLater();
        ADD_FAILURE() << "no modal dialog \"" << name.toStdString() << "\" within 30 s; active: \""
                      << (modal != nullptr ? modal->objectName().toStdString() : std::string("none"))
                      << "\"";
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    timer->start();
}

// pred is checked before each round of events. Once the timeout passes it is evaluated once more,
// so a condition that came true in the last round still counts. Each round processes events for at
// most 10 ms and then sleeps 2 ms.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeoutMs) return pred();
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Both atomics must agree: continue cleared and parked set. The parked flag alone may still be set
// from before the step was pressed.
bool StepTaken(const CSaturn& machine) {
    return WaitUntil(
        [&] { return machine.m_bContinue.load() == 0 && machine.m_bParkedPaused.load() != 0; });
}

bool Parked(const CSaturn& machine) {
    return WaitFor([&] { return machine.m_bParkedPaused.load() != 0; });
}

void Choose(QComboBox* combo, int index) {
    // What the list's click does: the index is set, then the choice is reported.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Every fault found is collected rather than stopping at the first, so a failing test reports all
// of them. The dump's rectangle is mapped into the subwindow's coordinates before being compared
// with its contentsRect, and the block count must be exactly 32.
QStringList DumpCut(QMdiSubWindow* window) {
    QStringList faults;
    auto* dump = window->findChild<QPlainTextEdit*>(QStringLiteral("editDump"));
    if (dump == nullptr) return {QStringLiteral("no dump")};
    if (dump->horizontalScrollBar()->isVisible()) faults << QStringLiteral("horizontal scroll bar");
    if (dump->verticalScrollBar()->isVisible()) faults << QStringLiteral("vertical scroll bar");
    const QRect at(dump->mapTo(window, QPoint(0, 0)), dump->size());
    if (!window->contentsRect().contains(at)) {
        faults << QStringLiteral("the dump runs out of its window");
    }
    if (dump->blockCount() != 32) faults << QStringLiteral("%1 lines").arg(dump->blockCount());
    // The end of each line, where the cursor would stand, lies inside the edit's viewport.
    const QRect viewport = dump->viewport()->rect();
    for (QTextBlock block = dump->document()->firstBlock(); block.isValid(); block = block.next()) {
        QTextCursor end(block);
        end.movePosition(QTextCursor::EndOfBlock);
        const QRect at = dump->cursorRect(end);
        if (!viewport.contains(at)) {
            faults << QStringLiteral("line %1 ends at %2,%3 outside %4x%5")
                          .arg(block.blockNumber() + 1)
                          .arg(at.right())
                          .arg(at.bottom())
                          .arg(viewport.width())
                          .arg(viewport.height());
        }
    }
    return faults;
}

QString BoxText(QWidget* box) {
    auto* mb = qobject_cast<QMessageBox*>(box);
    return mb != nullptr ? mb->text() : QString();
}

// Buttons are checked in findChildren order, and the first one matching either its object name or
// its text is clicked. A QMessageBox with no matching button is accepted instead. Any other widget
// with no match records a failure.
void ClickButton(QWidget* dialog, const QString& nameOrText) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->objectName() == nameOrText || b->text() == nameOrText) {
            b->click();
            return;
        }
    }
    if (auto* mb = qobject_cast<QMessageBox*>(dialog)) {
        mb->accept();
        return;
    }
    ADD_FAILURE() << "no button " << nameOrText.toStdString();
}

void AcceptFileDialog(QWidget* dialog, const QString& path) {
    auto* fd = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(fd, nullptr);
    // An absolute name typed in the dialog's field is taken as it stands, whether or not the
    // dialog's file model (filled on its own thread) has read the folder yet. Should the dialog
    // still refuse it (its "File not found" box runs inside accept()), the box is closed and the
    // accept tried again, for ten seconds at most; then the dialog is cancelled and the test fails.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // busy is true only while attempt is inside accept(). A tick that sees it set is running
    // inside the refusal box's modal loop, so it rejects that box rather than nesting another
    // attempt.
    auto busy = std::make_shared<bool>(false);
    auto attempt = [fd, absolute, busy] {
        *busy = true;
        fd->setDirectory(QFileInfo(absolute).absolutePath());
        // If the dialog's own name field exists, the path is typed there as a user would;
        // otherwise selectFile sets it.
        if (auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            edit->setText(absolute);
        } else {
            fd->selectFile(absolute);
        }
        static_cast<QDialog*>(fd)->accept();
        *busy = false;
    };
    attempt();
    // An accept() that took the path closes the dialog, so no retry timer is started.
    if (!fd->isVisible()) return;
    // The timer is a child of the dialog and the connection uses fd as its context, so both go
    // away with the dialog.
    auto* retry = new QTimer(fd);
    retry->setInterval(50);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(retry, &QTimer::timeout, fd, [retry, fd, attempt, busy, clock, absolute] {
        if (!fd->isVisible()) {
            retry->stop();
            return;
        }
        if (*busy) {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
            return;
        }
        if (clock->elapsed() > 10000) {
            retry->stop();
            ADD_FAILURE() << "the file dialog did not take \"" << absolute.toStdString() << "\"";
            static_cast<QDialog*>(fd)->reject();
            return;
        }
        attempt();
    });
    retry->start();
}

std::vector<std::string> LogEntries(CMainFrame& frame) { return frame.MessageStore().SnapshotWait(); }

bool LogHas(CMainFrame& frame, const std::string& entry) {
    for (const std::string& e : LogEntries(frame)) {
        if (e == entry) return true;
    }
    return false;
}

// A file that cannot be opened yields no characters, so the result is an empty string.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<uint8_t> IdleBios() {
    // Vectors: PC 0x00000008, SP 0x06004000; then "bra ." with a nop in its delay slot.
    return {0x00, 0x00, 0x00, 0x08, 0x06, 0x00, 0x40, 0x00, 0xAF, 0xFE, 0x00, 0x09};
}

std::vector<uint8_t> PictureBios() { return ReadBinary(PICTURE_BIOS); }

// The delay is stored big-endian in the last four bytes; for example, the default 0x01000000
// becomes 01 00 00 00. Images shorter than 12 bytes are returned unchanged.
std::vector<uint8_t> DebugBios(uint32_t delay) {
    std::vector<uint8_t> image = ReadBinary(DEBUG_BIOS);
    // The delay's count is the image's last long.
    if (image.size() >= 12) {
        for (int i = 0; i < 4; ++i) image[image.size() - 4 + i] = uint8_t(delay >> (24 - 8 * i));
    }
    return image;
}

// Scans halfword-aligned from offset 8, past the two vector longs, for the first 0x71 0x01 pair.
// It returns that byte offset, or 0 when the pair is absent. The i + 1 < size test keeps both
// bytes in bounds.
uint32_t DebugBiosRunStart() {
    const std::vector<uint8_t> image = DebugBios();
    for (size_t i = 8; i + 1 < image.size(); i += 2) {
        if (image[i] == 0x71 && image[i + 1] == 0x01) return uint32_t(i);  // add #1, r1
    }
    return 0;
}

namespace {
// Counts the pixels, within the part of region inside the image, whose chosen channel is above 160
// while the larger of the other two is below 80. It returns their fraction of that part, or 0 when
// region and image do not overlap. Example: (200, 30, 10) counts as red, while (200, 200, 0) does
// not, since its green of 200 is not below 80.
double Share(const QImage& image, const QRect& region, bool red) {
    // red: mostly red; otherwise mostly green.
    const QRect r = region.intersected(image.rect());
    if (r.isEmpty()) return 0.0;
    int hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int main = red ? qRed(p) : qGreen(p);
            const int other = std::max(qBlue(p), red ? qGreen(p) : qRed(p));
            hits += main > 160 && other < 80 ? 1 : 0;
        }
    }
    return double(hits) / double(r.width() * r.height());
}
}  // namespace

double RedShare(const QImage& image, const QRect& region) { return Share(image, region, true); }
double GreenShare(const QImage& image, const QRect& region) { return Share(image, region, false); }
