#include "ui/qt_platform.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/platform.h"

namespace ui {

namespace {

constexpr int kPollMs = 50;

// Boxes raised on worker threads, waiting for the GUI thread to show them.
std::mutex g_boxLock;
std::deque<std::pair<std::string, std::string>> g_pendingBoxes;
QPointer<QTimer> g_boxPoll;

QMessageBox* MakeBox(const std::string& text, const std::string& caption) {
    // The core's boxes name a caption of their own or none; none shows the application name.
    auto* box = new QMessageBox(
        QMessageBox::NoIcon,
        caption.empty() ? QStringLiteral("TamarackDbuger") : QString::fromStdString(caption),
        QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
    box->setObjectName(QStringLiteral("CoreMessageBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (caption == "Error") box->setIcon(QMessageBox::Critical);
    return box;
}

void ShowPendingBoxes() {
    std::deque<std::pair<std::string, std::string>> boxes;
    {
        std::lock_guard<std::mutex> lock(g_boxLock);
        boxes.swap(g_pendingBoxes);
    }
    for (const auto& [text, caption] : boxes) MakeBox(text, caption)->open();
}

}  // namespace

void InstallMessageBoxHandler() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    if (g_boxPoll.isNull()) {
        g_boxPoll = new QTimer(app);
        g_boxPoll->setInterval(kPollMs);
        QObject::connect(g_boxPoll.data(), &QTimer::timeout, app, [] { ShowPendingBoxes(); });
        g_boxPoll->start();
    }
    const std::thread::id guiThread = std::this_thread::get_id();  // called on the GUI thread
    platform::SetMessageBoxHandler([guiThread](const std::string& text, const std::string& caption) {
        if (std::this_thread::get_id() == guiThread) {
            MakeBox(text, caption)->exec();
            return;
        }
        // A worker never waits for the GUI thread: the box waits in the mailbox and is shown
        // window-modal by the GUI thread's next look.
        std::lock_guard<std::mutex> lock(g_boxLock);
        g_pendingBoxes.emplace_back(text, caption);
    });
}

void RemoveMessageBoxHandler() {
    platform::SetMessageBoxHandler(nullptr);
    delete g_boxPoll.data();
}

}  // namespace ui
