// The host keyboard as the console's pad 1. The display window's key events write a 256-byte key
// state (CKeyState, indexed by keyboard scan code, bit 7 = down); CKeyboard stands for the system
// keyboard device opened on that window: it is set up, enabled and released on the display
// thread and read on the emulation thread, always under its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// Scan codes of the keys the pad uses.
enum KeyCode : uint8_t {
    KEY_Q = 0x10,
    KEY_E = 0x12,
    KEY_RETURN = 0x1C,
    KEY_A = 0x1E,
    KEY_S = 0x1F,
    KEY_D = 0x20,
    KEY_Z = 0x2C,
    KEY_X = 0x2D,
    KEY_C = 0x2E,
    KEY_UP = 0xC8,
    KEY_LEFT = 0xCB,
    KEY_RIGHT = 0xCD,
    KEY_DOWN = 0xD0,
};

// Keyboard result codes (negative: failure).
constexpr int kKeyErrInputLost = -20;
constexpr int kKeyErrOtherAppHasPrio = -21;
constexpr int kKeyErrInitFailed = -22;

// The window side of the keyboard: what the window's key events and focus changes write.
class CKeyState {
public:
    // From the window (any thread): a key went down or up.
    void KeyEvent(uint8_t code, bool down);
    // Releases every key (e.g. when the window loses focus in the front end).
    void ReleaseAll();
    // The window is (or is no longer) in the foreground: the device can be acquired only then.
    void SetForeground(bool foreground) { m_bForeground.store(foreground); }
    bool Foreground() const { return m_bForeground.load(); }
    void Snapshot(uint8_t keys[256]) const;

    // Test knob: the device cannot be opened on this window.
    std::atomic<bool> m_bFailInit{false};

private:
    mutable std::mutex m_lock;
    uint8_t m_keys[256] = {};
    std::atomic<bool> m_bForeground{true};
};

class CKeyboard {
public:
    static constexpr int kAcquireAttempts = 8;

    CKeyboard() = default;
    virtual ~CKeyboard();
    CKeyboard(const CKeyboard&) = delete;
    CKeyboard& operator=(const CKeyboard&) = delete;

    // Opens the device on a window's key state: 0, or a negative code (nothing opened).
    int Init(CKeyState* window);
    // Acquires the device while enabled, gives it up while disabled: 1 without a device, else 0.
    int Acquire();
    // Reads the key state into m_keys: 0, or a negative code (m_keys keeps the last state).
    int ReadState();
    // Releases the device: 0.
    int Free();
    // Back to the state of a new keyboard (no window, no device, no keys, enabled), in place:
    // the emulation thread may be reading it.
    void Reset();

    // Copy of the key state last read (for the pad mapping).
    void Keys(uint8_t out[256]) const;
    bool HasDevice() const;

    std::atomic<int32_t> m_bEnabled{1};

private:
    int FreeLocked();
    bool TryAcquireLocked();

    mutable std::mutex m_lock;
    CKeyState* m_hWnd = nullptr;
    bool m_pDirectInput = false;  // the input object is open
    bool m_pDevice = false;       // the keyboard device is open
    bool m_bAcquired = false;
    uint8_t m_keys[256] = {};
};
