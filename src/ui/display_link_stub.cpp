// Without a display object: the machine runs with no picture window.
#include "ui/display_link.h"

namespace ui {
CD3DWnd* CreateDisplay() { return nullptr; }
int StartDisplay(CD3DWnd*, CSaturn*) { return 0; }
int StopDisplay(CD3DWnd*) { return 0; }
void DeleteDisplay(CD3DWnd*) {}
void LoadDisplayVideoSettings(CD3DWnd*) {}
void DisplayHandOverFrame(CD3DWnd*) {}
void DisplayReadPad(CD3DWnd*, uint16_t*, uint16_t*) {}
QWidget* CreateSaturnWindow(CD3DWnd*) { return nullptr; }
}  // namespace ui
