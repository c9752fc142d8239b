#include "ui/qt_platform.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "platform/platform.h"

namespace ui {

namespace {

QMessageBox* MakeBox(const QString& text, const QString& caption) {
    // The core's boxes name a caption of their own or none; none shows the application name.
    auto* box = new QMessageBox(QMessageBox::NoIcon,
                                caption.isEmpty() ? QStringLiteral("TamarackDbuger") : caption,
                                text, QMessageBox::Ok, QApplication::activeWindow());
    box->setObjectName(QStringLiteral("CoreMessageBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (caption == QLatin1String("Error")) box->setIcon(QMessageBox::Critical);
    return box;
}

}  // namespace

void InstallMessageBoxHandler() {
    platform::SetMessageBoxHandler([](const std::string& text, const std::string& caption) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return;
        const QString qText = QString::fromStdString(text);
        const QString qCaption = QString::fromStdString(caption);
        if (QThread::currentThread() == app->thread()) {
            MakeBox(qText, qCaption)->exec();
            return;
        }
        // A worker never waits for the GUI thread: the box is queued and shown window-modal.
        QMetaObject::invokeMethod(
            app, [qText, qCaption] { MakeBox(qText, qCaption)->open(); }, Qt::QueuedConnection);
    });
}

void RemoveMessageBoxHandler() { platform::SetMessageBoxHandler(nullptr); }

}  // namespace ui
