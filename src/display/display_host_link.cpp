/*
 * Brackets each hook call with m_nCalls, so Detach, once it has cleared the pointer, can spin
 * until any call that may still hold the old display has returned.
 */
#include "display/display_host_link.h"

#include <thread>

#include "display/d3d_wnd.h"

void CDisplayHostLink::Attach(CD3DWnd* display) { m_pDisplay.store(display); }

void CDisplayHostLink::Detach() {
    m_pDisplay.store(nullptr);
    while (m_nCalls.load() != 0) std::this_thread::yield();
}

void CDisplayHostLink::WaitDisplayFrame() {
    // The count rises before the pointer is loaded, so Detach cannot miss a call in progress.
    m_nCalls.fetch_add(1);
    if (CD3DWnd* display = m_pDisplay.load()) display->HandOverFrame();
    m_nCalls.fetch_sub(1);
}

void CDisplayHostLink::ReadPadState(uint16_t* pad1, uint16_t* pad2) {
    m_nCalls.fetch_add(1);
    if (CD3DWnd* display = m_pDisplay.load()) display->ReadPad(pad1, pad2);
    m_nCalls.fetch_sub(1);
}
