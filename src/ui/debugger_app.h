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
    void ExitInstance();
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }

    // The per-user profile: organisation "TamarackProject", application "TamarackDbuger".
    static void SetProfileNames();

private:
    Variant m_variant;
    std::unique_ptr<CMainFrame> m_pMainFrame;
};

// The whole program: application object, start-up, message loop.
int RunDebugger(int argc, char** argv, Variant variant);
