/*
 * CKeyState holds the window's key bytes, and CKeyboard copies them. KeyEvent sets bit 7 per scan
 * code. Init opens the device on a CKeyState. Acquire and ReadState take the device only while
 * that window is in the foreground. ReadState then snapshots the bytes, which Keys returns. Each
 * class guards its bytes with its own lock.
 */
#include "display/keyboard.h"

#include <cstring>

void CKeyState::KeyEvent(uint8_t code, bool down) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Any uint8_t code is a valid index into the 256 entries.
    m_keys[code] = down ? 0x80 : 0x00;
}

void CKeyState::ReleaseAll() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::memset(m_keys, 0, sizeof m_keys);
}

void CKeyState::Snapshot(uint8_t keys[256]) const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::memcpy(keys, m_keys, sizeof m_keys);
}

CKeyboard::~CKeyboard() { Free(); }

int CKeyboard::Init(CKeyState* window) {
    std::lock_guard<std::mutex> guard(m_lock);
    FreeLocked();
    m_hWnd = window;
    // A null window leaves m_hWnd cleared and reports failure with nothing opened.
    if (window == nullptr) return kKeyErrInitFailed;
    m_pDirectInput = true;
    // Failing here leaves the input object open but no device, so HasDevice reports false.
    if (window->m_bFailInit.load()) return kKeyErrInitFailed;
    m_pDevice = true;
    return 0;
}

bool CKeyboard::TryAcquireLocked() {
    // Foreground cooperative level: only the window in front gets the device.
    m_bAcquired = m_hWnd != nullptr && m_hWnd->Foreground();
    return m_bAcquired;
}

int CKeyboard::Acquire() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pDevice) return 1;
    if (m_bEnabled.load()) TryAcquireLocked();
    else m_bAcquired = false;
    return 0;
}

int CKeyboard::ReadState() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pDevice) return 0;
    // A window that left the foreground after acquisition counts as a lost device.
    if (m_bAcquired && m_hWnd->Foreground()) {
        m_hWnd->Snapshot(m_keys);
        return 0;
    }
    m_bAcquired = false;
    // The device was lost: acquire it again, a few times; the state is read on the next call.
    for (int attempt = 0; attempt < kAcquireAttempts; ++attempt) {
        if (TryAcquireLocked()) return 0;
    }
    return kKeyErrOtherAppHasPrio;
}

int CKeyboard::FreeLocked() {
    if (m_pDevice) {
        m_bAcquired = false;
        m_pDevice = false;
    }
    m_pDirectInput = false;
    return 0;
}

int CKeyboard::Free() {
    std::lock_guard<std::mutex> guard(m_lock);
    return FreeLocked();
}

void CKeyboard::Reset() {
    std::lock_guard<std::mutex> guard(m_lock);
    FreeLocked();
    m_hWnd = nullptr;
    std::memset(m_keys, 0, sizeof m_keys);
    m_bEnabled.store(1);
}

void CKeyboard::Keys(uint8_t out[256]) const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::memcpy(out, m_keys, sizeof m_keys);
}

bool CKeyboard::HasDevice() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pDevice;
}
