// Helpers for driving the front end's windows in tests: an isolated profile and current
// directory, modal dialogs answered from a timer, and waiting for conditions.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/variant.h"
#include "support/test_host.h"

class CDebuggerApp;
class CSaturn;
class CMainFrame;
class QComboBox;
class QMdiSubWindow;

// A scratch current directory with a profile of its own (QSettings under the same directory).
class CUiScratch {
public:
    CUiScratch();
    ~CUiScratch();
    const CScratchDir& Dir() const { return m_dir; }
    std::string File(const std::string& name) const { return m_dir.File(name); }

private:
    CScratchDir m_dir;
};

// A program started in a scratch directory with the idle BIOS chosen.
class CIdleProgram {
public:
    explicit CIdleProgram(Variant variant);
    ~CIdleProgram();
    bool Started() const { return m_pFrame != nullptr; }
    CMainFrame& Frame() const { return *m_pFrame; }

private:
    CUiScratch m_scratch;
    std::unique_ptr<CDebuggerApp> m_pApp;
    CMainFrame* m_pFrame = nullptr;
};

// Acts on the next modal widget whose object name is name, once it is the active modal widget.
// The action runs inside the modal loop of the code under test.
void OnModal(const QString& name, std::function<void(QWidget*)> action);
// Processes events until pred holds or timeoutMs passes; returns pred().
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 30000);
// Waits until the loop has taken the Step-In (or Step) just pressed and stands in its paused wait
// again (its refresh posted and its disassembly line logged), without running the GUI thread's
// events meanwhile. The message log drops a line written while another thread copies the
// entries (the message bar's painting, LogEntries): holding the GUI thread here leaves the log
// to the emulation thread while the step writes.
bool StepTaken(const CSaturn& machine);
// Waits, running events, until the loop stands in its paused wait (after Pause: the machine's
// chips stay still from then on).
bool Parked(const CSaturn& machine);
// Chooses an item from a combo box's list as the user does (the item already shown too).
void Choose(QComboBox* combo, int index);
// What of the memory window's dump its window does not show whole: its 32 lines and both
// columns, with no scroll bar (empty when all shows).
QStringList DumpCut(QMdiSubWindow* window);
// Text of a QMessageBox.
QString BoxText(QWidget* box);
// Clicks the button of a dialog with the given object name (or the first one with that text).
void ClickButton(QWidget* dialog, const QString& nameOrText);
// Selects a path in a file dialog and accepts it.
void AcceptFileDialog(QWidget* dialog, const QString& path);
// The entries of the frame's message log.
std::vector<std::string> LogEntries(CMainFrame& frame);
bool LogHas(CMainFrame& frame, const std::string& entry);
// Reads a whole file as bytes (empty when missing).
std::string ReadFileBytes(const std::string& path);
// A BIOS image that parks both CPUs in a loop (good for any SH-2).
std::vector<uint8_t> IdleBios();
// The boot image of picture_bios.s (red over green) and the share of pixels of an image
// region that are mostly red (or green).
std::vector<uint8_t> PictureBios();
// The boot image of debug_bios.s: a DSP program, known registers, a delay, then a line of
// "add #1, r1" (its first address is found by DebugBiosRunStart).
// delay: the count of the delay loop (its two instructions each), to be set shorter where no
// breakpoint is set while the machine runs.
std::vector<uint8_t> DebugBios(uint32_t delay = 0x01000000);
uint32_t DebugBiosRunStart();
double RedShare(const QImage& image, const QRect& region);
double GreenShare(const QImage& image, const QRect& region);
