// The message log's entries: at most 501, the oldest dropped first. One writer at a time: a
// writer that finds the store busy drops its text (the log never waits).
#pragma once

#include <atomic>
#include <deque>
#include <string>
#include <vector>

class CMessageStore {
public:
    static constexpr size_t kMaxEntries = 501;

    // Appends text as one entry unless the store is busy. Returns true when stored.
    bool AppendLine(const char* text);
    // Copies the entries; false (and nothing copied) when the store is busy.
    bool Snapshot(std::vector<std::string>& out);
    // Waits for the store to be free, then copies the entries (for saving and painting).
    std::vector<std::string> SnapshotWait();
    void Clear();
    // Counts appends, so a view can tell when to repaint.
    uint64_t Generation() const { return m_generation.load(std::memory_order_acquire); }

private:
    bool TryLock() { return !m_busy.exchange(true, std::memory_order_acquire); }
    void Unlock() { m_busy.store(false, std::memory_order_release); }

    std::atomic<bool> m_busy{false};
    std::atomic<uint64_t> m_generation{0};
    std::deque<std::string> m_entries;
};
