// The application: profile names, the message-box handler, the main window and the run.
#pragma once

#include <memory>

#include "host/variant.h"

class CMainFrame;

class CDebuggerApp {
public:
    explicit CDebuggerApp(Variant variant);
    ~CDebuggerApp();

    // Sets the profile names, builds the main window and shows it maximised; false when the
    // window cannot be built. Needs a QApplication.
    bool InitInstance();
    // Closes the main window, waits for drive threads left running and removes the message-box
    // handler: once after each InitInstance, the later calls (the destructor's) do nothing.
    void ExitInstance();
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }

    // The per-user profile: organisation "TamarackProject", application "TamarackDbuger".
    static void SetProfileNames();

private:
    Variant m_variant;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    bool m_bExitDue = false;  // InitInstance ran and ExitInstance has not since
};

// The whole program: application object, start-up, message loop.
int RunDebugger(int argc, char** argv, Variant variant);
