// Host platform services used by the emulation core: clock, sleeps, threads, message boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32 (as timeGetTime).
uint32_t timeGetTime();

void Sleep(uint32_t ms);
// The Sleep calls made on the calling thread so far (tests see by it that a step does not wait).
uint64_t SleepsOnThisThread();

// Message boxes. Headless builds record them and print them to stderr; the front end installs a
// handler that shows them. The handler may be called on any thread.
using MessageBoxHandler = std::function<void(const std::string& text, const std::string& caption)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
void MessageBox(const std::string& text, const std::string& caption = "");

// The log of the layers above. The host services install the sink that keeps it (SetHost);
// without one a line is dropped. Log formats at most 8,191 characters as one line.
using LogSink = void (*)(const char* line);
void SetLogSink(LogSink sink);
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
