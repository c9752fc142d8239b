// The front end's handle on the display object: creating, starting, stopping and deleting it,
// and the GUI-thread window "SEGA Saturn" that shows the display's frames.
#pragma once

#include <cstdint>

class CD3DWnd;
class CSaturn;
class QWidget;

namespace ui {

CD3DWnd* CreateDisplay();
// Starts the display thread; 0, or -1 when it could not be started.
int StartDisplay(CD3DWnd* display, CSaturn* machine);
// Ends the display thread; a waiting emulation thread is released.
int StopDisplay(CD3DWnd* display);
void DeleteDisplay(CD3DWnd* display);
void LoadDisplayVideoSettings(CD3DWnd* display);
// The window that shows the display's frames (GUI thread); null when there is none.
QWidget* CreateSaturnWindow(CD3DWnd* display);

}  // namespace ui
