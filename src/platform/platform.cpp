/*
 * Clock, per-thread sleep counting, message boxes and log routing for the layers above. The
 * message-box handler is kept under a mutex, while the log sink is an atomic function pointer
 * stored with release and read with acquire.
 */
#include "platform/platform.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

namespace platform {

uint32_t timeGetTime() {
    using namespace std::chrono;
    // The cut to 32 bits wraps about every 49.7 days (2^32 ms).
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {
// Each thread counts only its own Sleep calls.
thread_local uint64_t t_sleeps = 0;
}  // namespace

void Sleep(uint32_t ms) {
    ++t_sleeps;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint64_t SleepsOnThisThread() { return t_sleeps; }

namespace {
std::mutex g_boxMutex;
MessageBoxHandler g_boxHandler;
}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_boxHandler = std::move(handler);
}

void MessageBox(const std::string& text, const std::string& caption) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_boxMutex);
        // The handler is copied and called outside the lock, so it can run long or call
        // SetMessageBoxHandler without deadlocking.
        handler = g_boxHandler;
    }
    if (handler) {
        handler(text, caption);
    } else {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    }
}

namespace {
std::atomic<LogSink> g_logSink{nullptr};
}  // namespace

void SetLogSink(LogSink sink) {
    g_logSink.store(sink, std::memory_order_release);
}

void Log(const char* format, ...) {
    const LogSink sink = g_logSink.load(std::memory_order_acquire);
    if (sink == nullptr) return;
    char line[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);  // cut at 8,191 characters
    va_end(args);
    sink(line);
}

}  // namespace platform
