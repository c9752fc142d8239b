// The log and the front end's hooks: what the emulation reaches of the user interface.
#include "host/host.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

namespace {
std::atomic<IHost*> g_host{nullptr};
}

namespace {
// The platform layer's lines go to the same log.
void AppendPlatformLine(const char* line) {
    if (IHost* host = g_host.load(std::memory_order_acquire)) host->AppendLogLine(line);
}
}  // namespace

void SetHost(IHost* host) {
    g_host.store(host, std::memory_order_release);
    platform::SetLogSink(&AppendPlatformLine);
}
IHost* GetHost() {
    return g_host.load(std::memory_order_acquire);
}

int LogPrintf(const char* format, ...) {
    IHost* host = GetHost();
    if (host == nullptr) return 0;
    char buffer[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);  // cut at 8,191 characters
    va_end(args);
    host->AppendLogLine(buffer);
    return 0;
}

namespace {
// Formats through a va_list, as a table's format is checked where the table is compiled.
void LogChecked(const char* format, ...) {
    IHost* host = GetHost();
    if (host == nullptr) return;
    char buffer[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    host->AppendLogLine(buffer);
}
}  // namespace

void LogLine(CLogFormat format, uint32_t value) {
    if (format) LogChecked(format.Text(), value);
}

void RefreshDebugViews(CSaturn& machine) {
    if (IHost* host = GetHost()) host->RefreshDebugViews(machine);
}

void WaitDisplayFrame() {
    if (IHost* host = GetHost()) host->WaitDisplayFrame();
}

void ReadPadState(uint16_t* pad1, uint16_t* pad2) {
    if (IHost* host = GetHost()) host->ReadPadState(pad1, pad2);
}

char SizeLetter(int size) {
    return size >= 0 && size <= 2 ? "BWL"[size] : '?';
}
