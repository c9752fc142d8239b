// The process's scheduling priority, standing in for the high and normal priority classes: on
// Linux the nice value, which belongs to each thread, so every thread of the process is set.
#pragma once

#include <string>

namespace platform {

// The nice value Raise aims at (high priority).
inline constexpr int kHighPriorityNice = -10;

class CProcessPriority {
public:
    // Lowers the nice value of every thread to kHighPriorityNice, or as far as the user's limit
    // (RLIMIT_NICE) allows, and keeps the old value. False, with the reason in Error(), when the
    // system allows no raise at all; the process then keeps its priority.
    bool Raise();
    // Gives every thread the value kept by Raise; nothing when nothing was raised.
    void Restore();
    bool Raised() const { return m_bRaised; }
    const std::string& Error() const { return m_error; }

    // The nice value of the calling thread, and of the thread with that id.
    static int CurrentNice();
    static int NiceOf(int threadId);

private:
    bool m_bRaised = false;
    int m_oldNice = 0;
    std::string m_error;
};

}  // namespace platform
