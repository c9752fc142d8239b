// The emulator's hooks into the front end and the display. Emulation code reaches the user
// interface only through these functions; the front end (or a test) installs one IHost.
#pragma once

#include <cstdint>

class CSaturn;

// What the front end offers the emulation side. Every method may be called on any thread.
class IHost {
public:
    virtual ~IHost() = default;
    // Appends one log entry; may drop it when the message store is busy.
    virtual void AppendLogLine(const char* text) = 0;
    // From the paused emulation loop: refresh the debug views of this machine.
    virtual void RefreshDebugViews(CSaturn& machine) { (void)machine; }
    // From V-Blank-In: hand the finished frame to the display (may block until it is drawn).
    virtual void WaitDisplayFrame() {}
    // From the SMPC's INTBACK: read pad 1. Without a display the words are left as they are.
    virtual void ReadPadState(uint16_t* pad1, uint16_t* pad2) {
        (void)pad1;
        (void)pad2;
    }
};

// Installs the process-wide host (null to remove it). Not thread-safe against calls in flight:
// install before powering on, remove after powering off.
void SetHost(IHost* host);
IHost* GetHost();

// printf-style; formats at most 8,191 characters and appends them as one entry. Returns 0.
int LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RefreshDebugViews(CSaturn& machine);
void WaitDisplayFrame();
void ReadPadState(uint16_t* pad1, uint16_t* pad2);

// The letter of "BWL" for an access size (any other size prints '?').
char SizeLetter(int size);
