#include "platform/worker_thread.h"

#include <system_error>

#include "platform/platform.h"

namespace platform {

bool CWorkerThread::Start(std::function<int()> body) {
    Join();
    m_finished.store(false);
    try {
        m_thread = std::thread([this, body = std::move(body)] {
            m_exitCode.store(body(), std::memory_order_release);
            m_finished.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        MessageBox("Error to Create Thread", "Error");
        return false;
    }
    return true;
}

bool CWorkerThread::Join() {
    if (!m_thread.joinable()) return false;
    if (IsCurrent()) {
        // A thread cannot wait for itself; this is the one join that cannot happen.
        MessageBox("Error to Kill Thread", "Error");
        return false;
    }
    m_thread.join();
    return true;
}

}  // namespace platform
