#include "platform/process_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

namespace {

// The ids of the process's threads (the calling one alone when /proc cannot tell).
std::vector<int> ThreadIds() {
    std::vector<int> ids;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        char* rest = nullptr;
        const long id = std::strtol(name.c_str(), &rest, 10);
        if (rest != name.c_str() && *rest == '\0' && id > 0) ids.push_back(int(id));
    }
    if (ids.empty()) ids.push_back(int(syscall(SYS_gettid)));
    return ids;
}

// Sets the nice value of every thread; the error of the first refusal, 0 when all took it.
int SetNice(int nice) {
    int failure = 0;
    for (int id : ThreadIds()) {
        if (setpriority(PRIO_PROCESS, id_t(id), nice) != 0 && errno != ESRCH && failure == 0) {
            failure = errno;
        }
    }
    return failure;
}

// The lowest nice value the user's limit lets an unprivileged process take.
int NiceFloor() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -20;
    return 20 - int(std::min<rlim_t>(limit.rlim_cur, 40));
}

}  // namespace

int CProcessPriority::NiceOf(int threadId) {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(threadId));
    return errno == 0 ? nice : 0;
}

int CProcessPriority::CurrentNice() {
    return NiceOf(int(syscall(SYS_gettid)));
}

bool CProcessPriority::Raise() {
    m_error.clear();
    if (m_bRaised) return true;
    const int old = CurrentNice();
    m_oldNice = old;
    if (old <= kHighPriorityNice) {  // already as high as asked
        m_bRaised = true;
        return true;
    }
    int failure = SetNice(std::min(old, kHighPriorityNice));
    if (failure != 0) {
        // Without the right to any value, as far as the limit allows.
        const int floor = NiceFloor();
        failure = floor < old ? SetNice(std::max(floor, kHighPriorityNice)) : failure;
    }
    if (CurrentNice() >= old) {
        SetNice(old);  // threads that took a value go back with the others
        m_error = std::strerror(failure != 0 ? failure : EPERM);
        return false;
    }
    m_bRaised = true;
    return true;
}

void CProcessPriority::Restore() {
    if (!m_bRaised) return;
    SetNice(m_oldNice);  // raising the value back is always allowed
    m_bRaised = false;
}

}  // namespace platform
