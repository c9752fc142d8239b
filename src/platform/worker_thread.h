// A joinable worker thread with an exit code, standing in for the OS thread calls.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace platform {

class CWorkerThread {
public:
    CWorkerThread() = default;
    ~CWorkerThread() { Join(); }
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts the thread; on failure shows "Error to Create Thread" and returns false.
    bool Start(std::function<int()> body);
    // Waits for the thread's end; returns false when there is no thread to wait for.
    bool Join();
    // Hands the thread over to a caller that joins it later; this object keeps none. What the
    // thread's body holds must keep this object alive until the body returns.
    std::thread Release() { return std::move(m_thread); }
    bool Joinable() const { return m_thread.joinable(); }
    bool Finished() const { return m_finished.load(std::memory_order_acquire); }
    int ExitCode() const { return m_exitCode.load(std::memory_order_acquire); }
    bool IsCurrent() const { return m_thread.get_id() == std::this_thread::get_id(); }

private:
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_exitCode{0};
};

}  // namespace platform
