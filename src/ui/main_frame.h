// The debugger's main window: MDI area, dialog bar with the BIOS path and the power buttons,
// menus, status bar, message log, and the machine and display it owns while powered on.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "display/display_host_link.h"
#include "host/breakpoints.h"
#include "host/message_store.h"
#include "host/variant.h"
#include "platform/process_priority.h"
#include "sh2/sh2_snapshot.h"

class CD3DWnd;
class CDebugWndManager;
class CMessageBar;
class CSaturn;
class CTerminalView;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QToolBar;

class CMainFrame : public QMainWindow {
public:
    // Control-bar ids of the frame.
    static constexpr int kStatusBarId = 59393;
    static constexpr int kReBarId = 59396;
    static constexpr int kDialogBarId = 59397;

    explicit CMainFrame(Variant variant);
    ~CMainFrame() override;

    // Builds the bars; false when a bar cannot be made.
    bool OnCreate();
    // The earlier program's five windows, opened once after the window is shown. The message
    // window takes its strip of the window's next new size, the maximised one a desktop gives a
    // shown window on its own time, or where none comes within 3 s, of the size it has then.
    void InitDebugWindows();
    // Whether the message window still waits for the maximised size.
    bool AwaitsMaximisedSize() const { return m_bAwaitMaximise; }

    // Commands.
    void OnBiosBrowse();
    void OnPowerOn();
    void OnPowerOff();
    void OnReset();
    void OnOptions();
    void OnSaveMessages();
    void OnViewMessageBar();
    // A View command of a debug window: close it when open, else show it.
    void OnViewDebugWindow(int index);
    void OnAppAbout();
    // The earlier program's dialog-bar controls and File commands.
    void OnDebugMode();
    void OnPause();
    void OnStep();
    void OnGo();
    void OnEditBreakPoint();
    void OnLoadToMemory();
    void OnSaveToFile() {}
    // Where the earlier program's message window goes for a main-window client of client and
    // the system's dialog frame of frame.
    static QRect MessageWindowRect(QSize client, QSize frame);
    // The client area as the system reports it: the window less its menu bar (the other bars
    // lie inside it).
    QSize ClientSize() const;
    const CBreakPointList& BreakPoints() const { return m_breakPoints; }

    // Whether the layout saved under the profile name names only bars this window has.
    bool VerifyBarState(const QString& profileName) const;
    void SaveBarState(const QString& profileName) const;

    Variant GetVariant() const { return m_variant; }
    bool IsPoweredOn() const { return m_pSaturn != nullptr; }
    bool InPowerTransition() const { return m_bInTransition; }
    CSaturn* Machine() const { return m_pSaturn; }
    CD3DWnd* Display() const { return m_pD3DWnd; }
    QWidget* SaturnWindow() const { return m_pSaturnWindow; }
    QString BiosPath() const;
    void SetBiosPath(const QString& path);

    // The message log of this program (the bar in the full program, the window in v0.3).
    CMessageStore& MessageStore();
    CTerminalView* MessageView() const { return m_pMessageView; }
    CMessageBar* MessageBar() const { return m_pMessageBar; }
    CDebugWndManager& DebugWndManager() const { return *m_pDebugWndManager; }

    // Host hooks, callable on any thread.
    void AppendLogLine(const char* text);
    void PostDebugSnapshot(CSaturn& machine);
    void HandOverFrame();
    void ReadPad(uint16_t* pad1, uint16_t* pad2);

    // The newest master SH-2 snapshot the GUI thread has shown, and how many it has taken.
    Sh2Snapshot LastSh2Snapshot() const { return m_shownSnapshot; }
    int SnapshotsTaken() const { return m_nSnapshotsTaken; }

    // Called by Power On right after the machine is built, before it is powered on (tests use it).
    void SetMachineBuiltHook(std::function<void(CSaturn&)> hook) {
        m_machineBuiltHook = std::move(hook);
    }

    // Called once the window has closed (the program then ends its message loop).
    void SetOnClosed(std::function<void()> onClosed) { m_onClosed = std::move(onClosed); }

    // The one main window of the process (set while it exists).
    static CMainFrame* Instance();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateDialogBar();
    void CreateMenus();
    void CreateStatusBar();
    void UpdateCommandUI();
    void UpdateMenuBar();
    void UpdateViewChecks();
    void CreateMessageWindow();
    void PlaceMessageWindow();
    QSize MessageWindowRoom() const;
    void TakeMaximisedSize();
    void PlaceMessageWindowOnce();
    void SwitchPowerButtons(bool on);
    void DestroyWindowSteps();
    void TakeSnapshot();
    void StopAndDelete();
    void EndTransition();
    // Runs a power command's steps with the transition flag set. The flag is cleared however the
    // steps end, and no exception leaves: what was built is taken down and one line says why.
    void RunTransition(const char* command, const std::function<void()>& steps);
    void PowerOnSteps();

    const Variant m_variant;
    CSaturn* m_pSaturn = nullptr;
    CD3DWnd* m_pD3DWnd = nullptr;
    CDisplayHostLink m_displayLink;  // what the emulation thread reaches of the display
    QWidget* m_pSaturnWindow = nullptr;
    CBreakPointList m_breakPoints;
    platform::CProcessPriority m_priority;  // high while the full program's machine is on

    QMdiArea* m_pMdiArea = nullptr;
    QToolBar* m_pDialogBar = nullptr;
    QLineEdit* m_pBiosEdit = nullptr;
    QPushButton* m_pPowerOn = nullptr;
    QPushButton* m_pPowerOff = nullptr;
    QPushButton* m_pReset = nullptr;
    QCheckBox* m_pDebugMode = nullptr;  // v0.3
    CMessageBar* m_pMessageBar = nullptr;
    QMdiSubWindow* m_pMessageFrame = nullptr;  // v0.3: the "Massages" window
    CMessageStore m_frameStore;                 // v0.3: the message window's entries
    CTerminalView* m_pMessageView = nullptr;
    QLabel* m_pIdleText = nullptr;
    bool m_bAwaitMaximise = false;  // v0.3: the message window waits for the maximised size
    QSize m_shownSize;              // the size the window had when its windows were opened
    QRect m_messagePlaced;          // where the message window was put

    QMenu* m_pFileMenu = nullptr;
    QMenu* m_pViewMenu = nullptr;
    QMenu* m_pHelpMenu = nullptr;
    QMenu* m_pOwnFileMenu = nullptr;  // v0.3: the frame's own Japanese menu
    QMenu* m_pOwnViewMenu = nullptr;
    QMenu* m_pOwnHelpMenu = nullptr;
    QAction* m_pActMessage = nullptr;
    QAction* m_pActLoadToMemory = nullptr;
    QAction* m_pActSaveToFile = nullptr;
    QAction* m_pActStatusBar = nullptr;
    QAction* m_pActCdDevice = nullptr;
    QAction* m_pActDebug[6] = {};  // the View commands of the six debug windows

    std::function<void(CSaturn&)> m_machineBuiltHook;
    bool m_bInTransition = false;
    bool m_bCloseRequested = false;
    bool m_bDestroyed = false;
    std::function<void()> m_onClosed;

    // The emulation thread's refreshes, formatted there and left here for the GUI thread.
    struct PendingRefresh;
    std::mutex m_snapshotLock;
    std::unique_ptr<PendingRefresh> m_pPending;
    std::atomic<bool> m_bSnapshotPosted{false};
    Sh2Snapshot m_shownSnapshot;
    int m_nSnapshotsTaken = 0;

    // Last: its windows go before the frame's own children.
    std::unique_ptr<CDebugWndManager> m_pDebugWndManager;
};
