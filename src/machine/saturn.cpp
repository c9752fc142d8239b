#include "machine/saturn.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cd/cd_block.h"
#include "host/host.h"
#include "host/ram_block.h"
#include "machine/abus_csx.h"
#include "machine/backup_ram.h"
#include "machine/memory_bus.h"
#include "machine/video_timing.h"
#include "platform/host_file.h"
#include "platform/platform.h"
#include "scu/scu.h"
#include "sh2/sh2.h"
#include "smpc/smpc.h"
#include "sound/mc68k.h"
#include "sound/scsp.h"
#include "vdp1/vdp1.h"
#include "vdp2/vdp2.h"

namespace {
constexpr int32_t kScuPeriod = 2;
constexpr int32_t kCdPeriod = 10000;
constexpr int32_t kSmpcPeriod = 100000;
constexpr int32_t kFirstFrame = 409600;
constexpr int32_t kFramePeriod = 204800;
constexpr int32_t kReportPeriod = 26687500;
// The earlier program: CD and SMPC share one countdown; frames come every 444,791 iterations.
constexpr int32_t kV03FirstCommand = 93312;
constexpr int32_t kV03CommandPeriod = 100000;
constexpr int32_t kV03FramePeriod = 444791;
}  // namespace

CSaturn::CSaturn(const std::string& biosPath, Variant variant)
    : m_strBiosPath(biosPath),
      m_variant(variant),
      m_pSettings(std::make_unique<CSettings>()),
      m_nPowerOffDelayMs(variant == Variant::V03 ? 1000 : 500) {
    m_pSettings->ReadSettings();
}

template <typename Fn>
void CSaturn::ForEachChip(Fn fn) {
    fn(m_pBus, m_pMasterSh2, m_pSlaveSh2, m_pSmpc, m_pScu, m_pVdp1, m_pVdp2, m_pTiming, m_pScsp,
       m_pWorkRamL, m_pMinit, m_pSinit, m_pMc68k, m_pCdBlock, m_pABusCsx, m_pBackUpRam);
}

void CSaturn::DeleteChips() {
    ForEachChip([](auto&... chips) { (chips.reset(), ...); });
}

CSaturn::~CSaturn() {
    PowerOff();
    if (m_thread.Joinable()) {
        // The thread's end was not confirmed: never delete what it may still use.
        ForEachChip([](auto&... chips) { (static_cast<void>(chips.release()), ...); });
    } else {
        DeleteChips();
    }
}

int CSaturn::PowerOn(bool startThread) {
    if (IsPoweredOn()) return 0;
    // A machine powered off before starts a new loop: no stop request, no loop state kept.
    m_bStopRequest.store(0);
    m_loop = LoopState{};
    m_bAttention.store(0);
    LogPrintf("**** Saturn Power [ON] ****\r\n");
    m_pBus = std::make_unique<CMemoryBus>(this);
    LogPrintf("\r\nPrimary Cpu ---\r\n");
    m_pMasterSh2 = std::make_unique<CSh2>(m_pBus.get());
    LogPrintf("\r\nSecondary Cpu ---\r\n");
    m_pSlaveSh2 = std::make_unique<CSh2>(m_pBus.get());
    m_pSmpc = std::make_unique<CSmpc>(this);
    m_pScu = std::make_unique<CScu>(this);
    m_pVdp1 = std::make_unique<CVdp1>(this);
    m_pVdp2 = std::make_unique<CVdp2>(m_variant);
    m_pTiming = std::make_unique<CVideoTiming>(this);
    m_pScsp = std::make_unique<CScsp>();
    if (m_variant == Variant::V06) m_pCdBlock = std::make_unique<CCdBlock>(m_variant);
    m_pMc68k = std::make_unique<CMc68k>(m_pScsp->m_pSoundRam.get(), m_variant);
    m_pABusCsx = std::make_unique<CABusCsx>();
    m_pWorkRamL = std::make_unique<CRamBlock>(0x100000);
    m_pMinit = std::make_unique<CRamBlock>(4);
    m_pSinit = std::make_unique<CRamBlock>(4);
    if (m_variant == Variant::V03) m_pCdBlock = std::make_unique<CCdBlock>(m_variant);
    m_pBackUpRam = std::make_unique<CBackUpRam>(kBackUpRamFile);
    ApplySettings();
    ReportDataFiles();
    if (LoadBios() != 1) return 0;
    sh2_power_on_reset(*m_pMasterSh2);
    sh2_power_on_reset(*m_pSlaveSh2);
    if (startThread) {
        {
            std::lock_guard<std::mutex> lock(m_parkLock);
            m_bLoopEnded = false;
        }
        m_thread.Start([this] {
            EmulationLoop();
            OnLoopEnded();
            return 0;
        });
    }
    return 1;
}

void CSaturn::PowerOff() {
    if (!IsPoweredOn()) return;
    Go();
    m_bStopRequest.store(1);
    m_bAttention.store(1);
    WakePausedWait();
    m_bRunning.store(0);
    if (m_thread.Joinable()) {
        platform::Sleep(m_nPowerOffDelayMs);
        if (!m_thread.Join()) return;  // "Error to Kill Thread" was shown; chips stay
    }
    DeleteChips();
    {
        std::lock_guard<std::mutex> lock(m_memoryReadLock);
        m_memoryReadState = ReadState::None;  // nothing is read of a machine that is off
    }
    if (m_variant == Variant::V06) LogPrintf("**** Saturn Power [OFF] ****\r\n");
}

// For the data files that were missing and could not be created in the current directory (the
// machine runs without them), one line for each reason seen; and one for a settings file that
// exists but cannot be read.
void CSaturn::ReportDataFiles() {
    const CSettings& settings = *m_pSettings;
    std::vector<std::pair<int, std::string>> reasons;  // errno, the files it kept from being made
    auto add = [&reasons](int error, const std::string& file) {
        if (error == 0) return;
        const std::string quoted = "\"" + file + "\"";
        auto same = std::find_if(reasons.begin(), reasons.end(),
                                 [error](const auto& reason) { return reason.first == error; });
        if (same == reasons.end()) {
            reasons.emplace_back(error, quoted);
        } else {
            same->second += ", " + quoted;
        }
    };
    add(settings.m_fileState == CSettings::FileState::kNotCreated ? settings.m_nFileError : 0,
        CSettings::FileName());
    add(m_pBackUpRam->m_nCreateError, kBackUpRamFile);
    add(m_pSmpc->m_nSmemCreateError, CSmpc::kSmemFile);
    for (const auto& [error, files] : reasons) {
        LogPrintf("Cannot create %s in the current directory \"%s\" (%s)\r\n", files.c_str(),
                  platform::CurrentDirectory().c_str(), std::strerror(error));
    }
    if (settings.m_fileState == CSettings::FileState::kUnreadable) {
        LogPrintf(
            "Cannot read the settings file \"%s\" (%s): the default settings serve, the file "
            "is kept\r\n",
            CSettings::FileName().c_str(), std::strerror(settings.m_nFileError));
    }
}

int CSaturn::LoadBios() {
    // Only a regular file: a FIFO or a device could block or never end.
    FILE* f = platform::OpenRegularFile(m_strBiosPath, "rb");
    std::vector<uint8_t> image(CMemoryBus::kBiosSize + 1);  // one byte more tells a longer file
    size_t got = 0;
    bool readable = f != nullptr;
    int64_t size = -1;
    if (readable) {
        size = platform::FileSize(f);
        got = std::fread(image.data(), 1, image.size(), f);
        readable = !std::ferror(f);
        std::fclose(f);
    }
    if (!readable) {
        LogPrintf("Cannot open rom file \"%s\"\r\n", m_strBiosPath.c_str());
        return 0;
    }
    LogPrintf("File: [%s]\r\n", m_strBiosPath.c_str());
    const size_t fit = std::min<size_t>(got, CMemoryBus::kBiosSize);
    for (size_t i = 0; i < fit; ++i) bus_store_bios_byte(*m_pBus, uint32_t(i), image[i]);
    if (got > fit) {
        LogPrintf(
            "BIOS file is %lld bytes: only the first %u were loaded, the rest was ignored\r\n",
            static_cast<long long>(std::max<int64_t>(size, int64_t(got))), CMemoryBus::kBiosSize);
    }
    return 1;
}

void CSaturn::ApplySettings() {
    const CSettings& s = *m_pSettings;
    m_pVdp2->m_bLog = s.m_bMsgVdp2;
    m_pVdp1->m_bLog = s.m_bMsgVdp1;
    m_pSmpc->m_bLog = s.m_bMsgSmpc;
    m_pSmpc->m_bSetTime = s.m_bSetTime;
    m_pSmpc->m_nAreaCode = s.m_nAreaCode;
    m_pScsp->m_bLogAccess = s.m_bMsgScsp;
    m_pScu->m_bLog = s.m_bMsgScu;
}

void CSaturn::ReloadSettings() {
    m_pSettings->ReadSettings();
    if (IsPoweredOn()) ApplySettings();
}

void CSaturn::Pause() {
    m_bPaused.store(1);
    m_bTraceOnBreak.store(1);
}

void CSaturn::Step() {
    m_bContinue.store(1);
    WakePausedWait();
}

void CSaturn::Go() {
    m_bPaused.store(0);
    m_bContinue.store(1);
    WakePausedWait();
}

void CSaturn::WakePausedWait() {
    {
        // The wait is either before its test (and sees the store) or inside its wait.
        std::lock_guard<std::mutex> lock(m_wakeLock);
    }
    m_wakeSignal.notify_all();
}

void CSaturn::SetParked(bool parked) {
    {
        std::lock_guard<std::mutex> lock(m_parkLock);
        m_bParkedPaused.store(parked ? 1 : 0);
    }
    m_parkChanged.notify_all();
}

void CSaturn::OnLoopEnded() {
    {
        std::lock_guard<std::mutex> lock(m_parkLock);
        m_bLoopEnded = true;
    }
    m_parkChanged.notify_all();
}

// Holds the loop in its paused wait (m_bPaused must be set): true once it is parked there, or
// when no loop runs. While park stays locked the parked loop cannot leave the wait.
bool CSaturn::ParkLoop(std::unique_lock<std::mutex>& park) {
    if (!m_thread.Joinable()) return true;  // no thread: the caller owns the machine
    park = std::unique_lock<std::mutex>(m_parkLock);
    return m_parkChanged.wait_for(park, std::chrono::milliseconds(m_nParkTimeoutMs), [this] {
        return m_bParkedPaused.load() != 0 || m_bLoopEnded;
    });
}

const BusArea* CSaturn::LoadArea(uint32_t address, const std::string& path, uint32_t& room) {
    const BusArea* area = bus_find_memory_area(*m_pBus, address, &room);
    if (area != nullptr) return area;
    uint32_t mapped = 0;
    // Colour RAM is the memory whose chip maps less of it in some modes.
    if (const BusArea* block = bus_find_unmapped_memory(*m_pBus, address, &mapped)) {
        LogPrintf(
            "Cannot load \"%s\": %08X is in %s, but its current mode maps only %u bytes from "
            "%08X; nothing was written\r\n",
            path.c_str(), address, block->name, mapped,
            (address & ~(kBusWindowSize - 1)) + block->first);
    } else {
        LogPrintf(
            "Cannot load \"%s\": %08X is in no memory (the BIOS, the A-bus, a chip's "
            "registers or a hole); nothing was written\r\n",
            path.c_str(), address);
    }
    return nullptr;
}

int CSaturn::LoadFileToMemory(uint32_t address, const std::string& path, bool setAsPC) {
    if (path.empty() || !IsPoweredOn()) return 0;
    // Only a regular file, never waited on.
    FILE* f = platform::OpenRegularFile(path, "rb");
    if (f == nullptr) {
        LogPrintf("Cannot open selected file \"%s\"\r\n", path.c_str());
        return 0;
    }
    // A load stays inside the memory that holds its start: it never reaches a chip's registers
    // or a second area, and is refused whole, with one line, before anything is written.
    uint32_t room = 0;
    const BusArea* area = LoadArea(address, path, room);
    if (area == nullptr) {
        std::fclose(f);
        return 0;
    }
    const int64_t size = platform::FileSize(f);
    std::vector<uint8_t> bytes;
    bool failed = false;
    if (size <= int64_t(room)) {
        bytes.resize(size_t(room) + 1);  // one byte more tells a file that grew meanwhile
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        failed = std::ferror(f) != 0;
    }
    std::fclose(f);
    if (failed) {
        LogPrintf("Cannot read selected file \"%s\"; nothing was written\r\n", path.c_str());
        return 0;
    }
    const auto tooLong = [&] {
        if (size <= int64_t(room) && bytes.size() <= room) return false;
        LogPrintf(
            "Cannot load \"%s\": the file is %lld bytes, but %s has room for %u bytes from "
            "%08X; nothing was written\r\n",
            path.c_str(), static_cast<long long>(std::max<int64_t>(size, int64_t(bytes.size()))),
            area->name, room, address);
        return true;
    };
    if (tooLong()) return 0;
    LogPrintf("File: [%s]\r\n", path.c_str());
    const bool wasPaused = m_bPaused.load() != 0;
    m_bPaused.store(1);
    std::unique_lock<std::mutex> park;
    const bool parked = ParkLoop(park);
    if (!parked) {
        LogPrintf(
            "Cannot load \"%s\": the emulation did not pause within %u ms; nothing was "
            "written\r\n",
            path.c_str(), m_nParkTimeoutMs);
    }
    // The start and the room again, parked: the guest may have changed the colour RAM mode
    // meanwhile.
    if (!parked || LoadArea(address, path, room) == nullptr || tooLong()) {
        if (park.owns_lock()) park.unlock();
        if (!wasPaused) Go();
        return 0;
    }
    {
        // The paused loop serves the memory window's reads; none may meet the writes.
        std::lock_guard<std::mutex> reads(m_memoryReadLock);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bus_write(*m_pBus, address + uint32_t(i), bytes[i], ACCESS_BYTE);
        }
    }
    if (setAsPC) {
        sh2_start_at_address(*m_pMasterSh2, address);
        sh2_power_on_reset(*m_pSlaveSh2);
    } else if (!wasPaused) {
        Go();
    }
    return 1;
}

void CSaturn::SetBreakPoints(const CBreakPointList& list) {
    std::lock_guard<std::mutex> lock(m_breakPointLock);
    m_breakPoints = list;
    m_bBreakPointsChanged.store(1, std::memory_order_release);
    m_bAttention.store(1, std::memory_order_release);
}

CBreakPointList CSaturn::GetBreakPoints() const {
    std::lock_guard<std::mutex> lock(m_breakPointLock);
    return m_breakPoints;
}

void CSaturn::TakeBreakPoints() {
    std::lock_guard<std::mutex> lock(m_breakPointLock);
    m_bBreakPointsChanged.store(0, std::memory_order_relaxed);
    m_loopBreakPoints = m_breakPoints;
}

void CSaturn::RequestMemoryRead(uint32_t start) {
    if (!IsPoweredOn()) return;
    {
        std::lock_guard<std::mutex> lock(m_memoryReadLock);
        m_nMemoryReadStart = start;
        m_memoryReadState = ReadState::Requested;
        if (!ThreadRunning()) {
            ServeMemoryRead();
            return;
        }
        m_bMemoryReadRequested.store(1, std::memory_order_release);
        m_bAttention.store(1, std::memory_order_release);
    }
    WakePausedWait();  // a paused loop serves it at once
}

bool CSaturn::TakeMemoryRead(uint32_t* start, uint8_t* bytes) {
    std::unique_lock<std::mutex> lock(m_memoryReadLock, std::try_to_lock);
    if (!lock.owns_lock()) return false;  // the emulation thread is reading right now
    // A thread that ended before it got to the request leaves it to the caller.
    if (m_memoryReadState == ReadState::Requested && !ThreadRunning() && IsPoweredOn()) {
        ServeMemoryRead();
    }
    if (m_memoryReadState != ReadState::Done) return false;
    m_memoryReadState = ReadState::None;
    *start = m_nMemoryReadStart;
    std::copy(m_memoryRead, m_memoryRead + kMemoryReadBytes, bytes);
    return true;
}

// With m_memoryReadLock held.
void CSaturn::ServeMemoryRead() {
    m_bMemoryReadRequested.store(0, std::memory_order_relaxed);
    if (m_memoryReadState != ReadState::Requested) return;
    for (uint32_t i = 0; i < kMemoryReadBytes; ++i) {
        m_memoryRead[i] = uint8_t(bus_read(*m_pBus, m_nMemoryReadStart + i, ACCESS_BYTE));
    }
    m_memoryReadState = ReadState::Done;
}

// v0.6: the CD, SMPC and frame tasks, each on its own period, in that order. Each countdown
// stands as it did when slowCountdown was last set; slowSpan iterations have passed since, and
// this is one more.
void CSaturn::RunSlowTasks() {
    LoopState& s = m_loop;
    const int32_t passed = std::max(s.slowSpan, 0);
    const auto due = [passed](int32_t& countdown, int32_t period) {
        if (countdown - passed <= 0) {
            countdown = period;
            return true;
        }
        countdown -= passed + 1;
        return false;
    };
    if (due(s.cdCountdown, kCdPeriod)) {
        cd_process_command(m_pCdBlock.get());
        ++m_stats.cdSteps;
    }
    if (due(s.smpcCountdown, kSmpcPeriod)) {
        smpc_process_command(m_pSmpc.get());
        ++m_stats.smpcSteps;
    }
    if (due(s.frameCountdown, kFramePeriod)) {
        m_pTiming->OnVBlankOut();
        ++s.frames;
    }
    ResetSlowCountdown();
}

void CSaturn::ResetSlowCountdown() {
    LoopState& s = m_loop;
    s.slowSpan = std::min({s.cdCountdown, s.smpcCountdown, s.frameCountdown});
    s.slowCountdown = s.slowSpan;
}

void CSaturn::StartLoop() {
    m_loop = LoopState{};
    m_stats = LoopStats{};
    m_loop.started = true;
    if (m_variant == Variant::V03) {
        m_loop.cdCountdown = kV03FirstCommand;
        m_loop.frameCountdown = kV03FramePeriod;
    }
    ResetSlowCountdown();
    m_loop.reportClock = platform::timeGetTime();
    TakeBreakPoints();
}

int CSaturn::EmulationLoop() {
    platform::Sleep(100);
    m_bRunning.store(1);
    if (m_bStopRequest.load()) return kLoopStopped;  // Power Off came during the start delay
    StartLoop();
    if (m_pMasterSh2->m_bSleeping != 0) return kLoopCpuHalted;
    return m_variant == Variant::V06 ? RunLoop<Variant::V06>(-1, true)
                                     : RunLoop<Variant::V03>(-1, true);
}

int CSaturn::RunIterations(int64_t count) {
    if (!IsPoweredOn()) return kLoopStopped;
    if (!m_loop.started) {
        m_bRunning.store(1);
        StartLoop();
        if (m_pMasterSh2->m_bSleeping != 0) return kLoopCpuHalted;
    }
    return m_variant == Variant::V06 ? RunLoop<Variant::V06>(count, false)
                                     : RunLoop<Variant::V03>(count, false);
}

void CSaturn::TimingReport() {
    const uint32_t now = platform::timeGetTime();
    const double seconds = double(float(now - m_loop.reportClock) * 0.001f);
    m_loop.reportClock = now;
    m_loop.iterations = 0;
    ++m_loop.reports;
    if (m_variant == Variant::V06) {
        LogPrintf("PLL : CPU Time Passed ... %d / %f, vblank %d fps %f\r\n", m_loop.reports,
                  seconds, m_loop.frames, m_loop.frames / seconds);
    } else {
        LogPrintf("PLL : CPU Time Passed ... %d / %f, vblank %d \r\n", m_loop.reports, seconds,
                  m_loop.frames);
    }
    m_loop.frames = 0;
}

// The paused end of an iteration: refresh, the disassembly line(s), then wait for Step-In or Go.
// Returns false when a synchronous run must return to its caller still waiting.
bool CSaturn::PausedWait(bool threaded) {
    if (!m_loop.waiting) {
        if (m_variant == Variant::V06) RefreshDebugViews(*this);
        if (m_bTraceOnBreak.load()) {
            for (uint32_t address : m_pMasterSh2->m_pcHistory) {
                sh2_disassemble(*m_pMasterSh2, address);
                platform::Sleep(10);
            }
            sh2_disassemble(*m_pMasterSh2, m_pMasterSh2->PC);
            m_bTraceOnBreak.store(0);
        } else {
            sh2_disassemble(*m_pMasterSh2, m_pMasterSh2->PC);
        }
    }
    if (!threaded) {
        m_loop.waiting = m_bContinue.load() == 0;
        return !m_loop.waiting;
    }
    SetParked(true);
    // Woken by Step-In or Go, by Power Off and by the memory window's requests, served here.
    auto released = [this] { return m_bContinue.load() != 0 || m_bStopRequest.load() != 0; };
    std::unique_lock<std::mutex> wake(m_wakeLock);
    for (;;) {
        m_wakeSignal.wait(wake, [&] {
            return released() || m_bMemoryReadRequested.load(std::memory_order_acquire) != 0;
        });
        if (released()) break;
        wake.unlock();
        {
            std::lock_guard<std::mutex> lock(m_memoryReadLock);
            ServeMemoryRead();
        }
        wake.lock();
    }
    wake.unlock();
    SetParked(false);  // waits while a load holds the machine
    return true;
}

template <Variant V>
int CSaturn::RunLoop(int64_t budget, bool threaded) {
    CSh2& master = *m_pMasterSh2;
    LoopState& s = m_loop;
    // The chips stay put while the loop runs: keep them in registers.
    CScu* const scu = m_pScu.get();
    CCdBlock* const cdBlock = m_pCdBlock.get();
    CSmpc* const smpc = m_pSmpc.get();
    CMc68k* const sound = m_pMc68k.get();
    CVideoTiming* const timing = m_pTiming.get();
    if (s.waiting) {  // a synchronous run resumes inside the paused wait
        if (!PausedWait(threaded)) return kLoopPausedWaiting;
        m_bContinue.store(0, std::memory_order_relaxed);
        if (master.m_bSleeping != 0) return kLoopCpuHalted;
    }
    for (int64_t done = 0; budget < 0 || done < budget; ++done) {
        if (master.m_bStopped == 1) return kLoopCpuHalted;
        ++s.iterations;
        sh2_step(master);
        if constexpr (V == Variant::V06) {
            if (m_bSlaveOn.load(std::memory_order_relaxed)) sh2_step(*m_pSlaveSh2);
            if (s.scuCountdown-- <= 0) {
                scu_step(scu);
                if (sound->m_bSoundOn) sound->m68k_step();
                s.scuCountdown = kScuPeriod;
                ++m_stats.scuSteps;
            }
            if (s.slowCountdown-- <= 0) RunSlowTasks();
            if (timing->m_nSlotCountdown != -1) timing->Tick();
        } else {
            if ((s.iterations & 1) == 0) {
                scu_step(scu);
                if (sound->m_bSoundOn) sound->m68k_step();
                ++m_stats.scuSteps;
            }
            if (--s.cdCountdown <= 0) {
                cd_process_command(cdBlock);
                smpc_process_command(smpc);
                s.cdCountdown = kV03CommandPeriod;
                ++m_stats.cdSteps;
                ++m_stats.smpcSteps;
            }
            if (--s.frameCountdown <= 0) {
                s.frameCountdown = kV03FramePeriod;
                timing->OnVBlankOut();
                ++s.frames;
            }
            timing->Tick();
        }
        if (s.iterations >= kReportPeriod) TimingReport();

        // Requests from other threads: one load when there are none. The flag is taken (and
        // cleared) before the requests are read, so one made meanwhile is seen next time.
        const bool attention = m_bAttention.load(std::memory_order_relaxed) != 0 &&
                               m_bAttention.exchange(0, std::memory_order_acquire) != 0;
        if (attention && m_bBreakPointsChanged.load(std::memory_order_relaxed)) TakeBreakPoints();
        if (!m_loopBreakPoints.IsEmpty() && m_loopBreakPoints.Contains(master.PC)) {
            m_bTraceOnBreak.store(1);
            m_bPaused.store(1);
        }
        if (attention) {
            if (m_bMemoryReadRequested.load(std::memory_order_relaxed) && threaded) {
                std::lock_guard<std::mutex> lock(m_memoryReadLock);
                ServeMemoryRead();
            }
            if (m_bStopRequest.load(std::memory_order_relaxed)) {
                m_bAttention.store(1, std::memory_order_relaxed);  // a later run stops at once too
                return kLoopStopped;
            }
        }
        if constexpr (V == Variant::V03) {
            if (m_bDebugMode.load(std::memory_order_relaxed) == 1) RefreshDebugViews(*this);
        }
        if (m_bPaused.load(std::memory_order_relaxed)) {
            if (!PausedWait(threaded)) return kLoopPausedWaiting;
        }
        m_bContinue.store(0, std::memory_order_relaxed);
        if (master.m_bSleeping != 0) return kLoopCpuHalted;
    }
    return kLoopBudgetSpent;
}
