// Forwards the emulation side's display hooks (WaitDisplayFrame, ReadPadState) to a display
// object. A host holds one link: Attach after the display is made, Detach before it is deleted.
// Detach waits until no hook call is in progress, so a detached display is never reached again.
// The front end's order stays: stop the display, power the machine off, detach and delete the
// display, delete the machine.
#pragma once

#include <atomic>
#include <cstdint>

class CD3DWnd;

class CDisplayHostLink {
public:
    void Attach(CD3DWnd* display);
    void Detach();
    CD3DWnd* Display() const { return m_pDisplay.load(); }

    // The hooks: without a display the frame passes at once and the pad words are unchanged.
    void WaitDisplayFrame();
    void ReadPadState(uint16_t* pad1, uint16_t* pad2);

private:
    std::atomic<CD3DWnd*> m_pDisplay{nullptr};
    std::atomic<int> m_nCalls{0};
};
