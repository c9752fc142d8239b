// The Qt side of the platform layer: message boxes raised by the emulation core.
#pragma once

class QObject;

namespace ui {

// Installs the message-box handler: a box raised on the GUI thread is shown modally there; one
// raised on a worker thread is handed to the GUI thread and shown there without blocking the
// worker. Call on the GUI thread once the application object exists.
void InstallMessageBoxHandler();
void RemoveMessageBoxHandler();

}  // namespace ui
