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

// A log format kept in a table, where the compiler cannot check it at the call: checked when the
// table is compiled to convert at most one unsigned value (%X, %02X, %08X, %u and the like), so a
// line may show the value or leave it out. Null stands for no line.
class CLogFormat {
public:
    constexpr CLogFormat() = default;
    consteval CLogFormat(const char* text) : m_text(text) {
        if (text != nullptr && !ConvertsOneUnsigned(text))
            throw "a table's log format converts one unsigned value";
    }
    const char* Text() const { return m_text; }
    explicit operator bool() const { return m_text != nullptr; }

private:
    static consteval bool ConvertsOneUnsigned(const char* t) {
        int conversions = 0;
        while (*t != '\0') {
            if (*t++ != '%') continue;
            if (*t == '%') {
                ++t;
                continue;
            }
            while (*t >= '0' && *t <= '9') ++t;
            if (*t != 'X' && *t != 'x' && *t != 'u') return false;
            ++t;
            ++conversions;
        }
        return conversions <= 1;
    }
    const char* m_text = nullptr;
};

// Logs a table's line with its value (nothing for a null format).
void LogLine(CLogFormat format, uint32_t value);

// The letter of "BWL" for an access size (any other size prints '?').
char SizeLetter(int size);
