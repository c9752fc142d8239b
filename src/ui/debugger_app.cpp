#include "ui/debugger_app.h"

#include <QApplication>
#include <QFont>

#include "cd/cd_drive.h"
#include "ui/main_frame.h"
#include "ui/qt_platform.h"

CDebuggerApp::CDebuggerApp(Variant variant) : m_variant(variant) {}

CDebuggerApp::~CDebuggerApp() { ExitInstance(); }

void CDebuggerApp::SetProfileNames() {
    QCoreApplication::setOrganizationName(QStringLiteral("TamarackProject"));
    QCoreApplication::setApplicationName(QStringLiteral("TamarackDbuger"));
}

bool CDebuggerApp::InitInstance() {
    m_bExitDue = true;
    SetProfileNames();
    ui::InstallMessageBoxHandler();
    m_pMainFrame = std::make_unique<CMainFrame>(m_variant);
    if (!m_pMainFrame->OnCreate()) {
        m_pMainFrame.reset();
        return false;
    }
    m_pMainFrame->showMaximized();
    m_pMainFrame->InitDebugWindows();
    return true;
}

void CDebuggerApp::ExitInstance() {
    if (!m_bExitDue) return;  // once, though the run and the destructor both ask
    m_bExitDue = false;
    m_pMainFrame.reset();  // powers off what is still on
    // A drive thread that Power Off left inside a drive call may still log or show a box.
    CCdDrive::WaitForLeftThreads();
    ui::RemoveMessageBoxHandler();
}

int RunDebugger(int argc, char** argv, Variant variant) {
    QApplication app(argc, argv);  // the program reads no command line of its own
    QApplication::setQuitOnLastWindowClosed(false);
    CDebuggerApp theApp(variant);
    if (!theApp.InitInstance()) return 1;
    // The run ends when the main window closes, whatever other windows are still open.
    theApp.MainFrame()->SetOnClosed(
        [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); });
    const int result = app.exec();
    theApp.ExitInstance();
    return result;
}
