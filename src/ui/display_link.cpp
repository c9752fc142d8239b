/*
 * Forwards each display call to the CD3DWnd object. The object made with new in CreateDisplay is
 * freed with delete in DeleteDisplay, and CreateSaturnWindow wraps it in a CSaturnWindow.
 */
#include "ui/display_link.h"

#include "display/d3d_wnd.h"
#include "ui/saturn_window.h"

namespace ui {

CD3DWnd* CreateDisplay() { return new CD3DWnd; }
int StartDisplay(CD3DWnd* display, CSaturn* machine) { return display->Start(machine); }
int StopDisplay(CD3DWnd* display) { return display->Stop(); }
void DeleteDisplay(CD3DWnd* display) { delete display; }
void LoadDisplayVideoSettings(CD3DWnd* display) { display->LoadVideoSettings(); }
QWidget* CreateSaturnWindow(CD3DWnd* display) { return new CSaturnWindow(display); }

}  // namespace ui
