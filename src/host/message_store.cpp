/*
 * Keeps the log entries behind one atomic busy flag taken by TryLock. AppendLine and Snapshot give
 * up at once when the flag is held, while SnapshotWait and Clear yield until they get it. Appends
 * and clears both advance the generation count.
 */
#include "host/message_store.h"

#include <thread>

bool CMessageStore::AppendLine(const char* text) {
    if (!TryLock()) return false;
    m_entries.emplace_back(text);
    if (m_entries.size() > kMaxEntries) m_entries.pop_front();
    m_generation.fetch_add(1, std::memory_order_release);
    Unlock();
    return true;
}

bool CMessageStore::Snapshot(std::vector<std::string>& out) {
    if (!TryLock()) return false;
    out.assign(m_entries.begin(), m_entries.end());
    Unlock();
    return true;
}

std::vector<std::string> CMessageStore::SnapshotWait() {
    std::vector<std::string> out;
    while (!Snapshot(out)) std::this_thread::yield();
    return out;
}

void CMessageStore::Clear() {
    while (!TryLock()) std::this_thread::yield();
    m_entries.clear();
    m_generation.fetch_add(1, std::memory_order_release);
    Unlock();
}
