// The emulated console as one object: owns every chip, the settings record, the breakpoint list
// and the emulation thread with its loop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "host/access_size.h"
#include "host/breakpoints.h"
#include "host/settings.h"
#include "host/variant.h"
#include "platform/worker_thread.h"
#include "sh2/sh2.h"

class CABusCsx;
class CBackUpRam;
class CCdBlock;
class CMc68k;
class CMemoryBus;
class CRamBlock;
class CScsp;
class CScu;
class CSh2;
class CSmpc;
class CVdp1;
class CVdp2;
class CVideoTiming;
struct BusArea;

class CSaturn {
public:
    // Results of the loop: a CPU stopped or sleeps, told to stop, and (synchronous runs only)
    // the iteration budget spent or a paused machine waiting for Step-In or Go.
    static constexpr int kLoopCpuHalted = 0;
    static constexpr int kLoopStopped = -3;
    static constexpr int kLoopBudgetSpent = 1;
    static constexpr int kLoopPausedWaiting = 2;
    // The backup RAM's file, in the current directory.
    static constexpr const char* kBackUpRamFile = "bakup.ram";

    explicit CSaturn(const std::string& biosPath, Variant variant = Variant::V06);
    virtual ~CSaturn();
    CSaturn(const CSaturn&) = delete;
    CSaturn& operator=(const CSaturn&) = delete;

    // Builds the chips, loads the BIOS, resets both CPUs and starts the emulation thread (or,
    // with startThread false, leaves the loop to RunIterations). Returns 1 when the BIOS loaded.
    // A machine that was powered off can be powered on again: its loop starts afresh.
    int PowerOn(bool startThread = true);
    // Stops the loop, joins the thread and deletes every chip. Safe to call more than once.
    void PowerOff();
    int LoadBios();
    void ApplySettings();
    void ReloadSettings();

    void Pause();
    void Step();
    void Go();
    // Called by the chips (SMPC, SCU); inline, so that the chips, which sit below the machine,
    // link nothing of it.
    void SlaveOn() {
        sh2_slave_reset(*m_pSlaveSh2);
        m_bSlaveOn.store(1);
    }
    void SlaveOff() { m_bSlaveOn.store(0); }
    void RaiseInterrupt(uint32_t vector, uint32_t level) {
        sh2_intc_request(m_pMasterSh2->m_pIntc.get(), uint8_t(vector), uint8_t(level));
    }

    // The whole emulation thread: start delay, then iterations until a CPU halts or Power Off.
    int EmulationLoop();
    // Runs at most count iterations of the same loop on the calling thread, without the start
    // delay and without waiting while paused.
    int RunIterations(int64_t count);

    // Load To Memory (GUI thread): writes the file's bytes one by one through the bus from
    // address on, with the loop parked in its paused wait, then with setAsPC starts the master
    // there (the machine stays paused) and resets the slave; else a machine that ran runs on.
    // The bytes must fit in the memory area that holds address (bus_find_memory_area): a start
    // in no memory or past what colour RAM's mode maps, or a file longer than the room left
    // there (both taken again once the loop is parked, as colour RAM follows its mode), is
    // refused with one log line before anything is written, as is a loop that does not park
    // within m_nParkTimeoutMs; "File: [%s]" is logged only for a load that goes ahead. Returns
    // 1 when the file was written, 0 when the path is empty, the file cannot be opened or read
    // or is no regular file, or it was refused.
    int LoadFileToMemory(uint32_t address, const std::string& path, bool setAsPC);

    // The breakpoints the loop tests. The loop takes a replaced list between iterations.
    void SetBreakPoints(const CBreakPointList& list);
    CBreakPointList GetBreakPoints() const;

    // The debugger's memory window: kMemoryReadBytes byte reads through the bus from start
    // (ascending, wrapping at 32 bits), each with its side effects. While the emulation thread
    // runs they are made by that thread between iterations (or in its paused wait); without a
    // thread, at once on the caller's thread. A newer request replaces an unserved one.
    static constexpr uint32_t kMemoryReadBytes = 512;
    void RequestMemoryRead(uint32_t start);
    // Copies out the bytes of the last request once they are read; never waits.
    bool TakeMemoryRead(uint32_t* start, uint8_t* bytes);

    // How often each scheduled task has run since the loop started (for tests and benchmarks).
    struct LoopStats {
        uint64_t scuSteps = 0;
        uint64_t cdSteps = 0;
        uint64_t smpcSteps = 0;
    };
    const LoopStats& Stats() const { return m_stats; }

    bool IsPoweredOn() const { return m_pBus != nullptr; }
    // Power Off has asked the loop to end (long guest work checks it now and then).
    bool StopRequested() const { return m_bStopRequest.load(std::memory_order_relaxed) != 0; }
    bool ThreadRunning() const { return m_thread.Joinable() && !m_thread.Finished(); }

    const std::string m_strBiosPath;
    const Variant m_variant;
    std::unique_ptr<CMemoryBus> m_pBus;
    std::unique_ptr<CSh2> m_pMasterSh2;
    std::unique_ptr<CSh2> m_pSlaveSh2;
    std::unique_ptr<CSmpc> m_pSmpc;
    std::unique_ptr<CScu> m_pScu;
    std::unique_ptr<CScsp> m_pScsp;
    std::unique_ptr<CMc68k> m_pMc68k;
    std::unique_ptr<CVdp1> m_pVdp1;
    std::unique_ptr<CVdp2> m_pVdp2;
    std::unique_ptr<CABusCsx> m_pABusCsx;
    std::unique_ptr<CBackUpRam> m_pBackUpRam;
    std::unique_ptr<CRamBlock> m_pWorkRamL;
    std::unique_ptr<CRamBlock> m_pMinit;
    std::unique_ptr<CRamBlock> m_pSinit;
    std::unique_ptr<CCdBlock> m_pCdBlock;
    std::unique_ptr<CVideoTiming> m_pTiming;
    const std::unique_ptr<CSettings> m_pSettings;

    std::atomic<uint8_t> m_bTraceOnBreak{1};
    std::atomic<uint8_t> m_bSlaveOn{0};
    std::atomic<int32_t> m_bDebugMode{0};
    std::atomic<uint8_t> m_bPaused{0};
    std::atomic<uint8_t> m_bContinue{0};
    std::atomic<uint8_t> m_bRunning{0};

    // Set by the loop while it stands in its paused wait and will not leave it before the
    // holder of the park lock lets go.
    std::atomic<uint8_t> m_bParkedPaused{0};
    uint32_t m_nParkTimeoutMs = 5000;

    // Milliseconds Power Off waits before joining the thread (500; 1000 in v0.3).
    uint32_t m_nPowerOffDelayMs;

private:
    struct LoopState {
        bool started = false;
        bool waiting = false;  // a synchronous run returned inside the paused wait
        int32_t scuCountdown = 2;
        int32_t cdCountdown = 10000;
        int32_t smpcCountdown = 100000;
        int32_t frameCountdown = 409600;
        // v0.6: one countdown to the first due of the CD, SMPC and frame tasks; the three
        // countdowns above are brought up to date only when it runs out.
        int32_t slowCountdown = 10000;
        int32_t slowSpan = 10000;  // what slowCountdown was set to
        int32_t iterations = 0;
        int32_t frames = 0;
        int32_t reports = 0;
        uint32_t reportClock = 0;
    };

    void StartLoop();
    template <Variant V>
    int RunLoop(int64_t budget, bool threaded);
    void TimingReport();
    void TakeBreakPoints();
    void RunSlowTasks();
    void ResetSlowCountdown();
    bool PausedWait(bool threaded);
    void ReportDataFiles();
    // Calls fn with every chip owner, in the order Power Off deletes them.
    template <typename Fn>
    void ForEachChip(Fn fn);
    void DeleteChips();
    void SetParked(bool parked);
    void OnLoopEnded();
    bool ParkLoop(std::unique_lock<std::mutex>& park);
    // The memory that holds a load's start and its room from there; null, with the refusal's
    // log line, when there is none.
    const BusArea* LoadArea(uint32_t address, const std::string& path, uint32_t& room);
    void ServeMemoryRead();
    // Wakes the paused wait after a store to m_bContinue, m_bStopRequest or
    // m_bMemoryReadRequested: the wait tests them under m_wakeLock, so none is missed.
    void WakePausedWait();

    platform::CWorkerThread m_thread;
    std::atomic<uint8_t> m_bStopRequest{0};
    LoopState m_loop;

    std::mutex m_wakeLock;
    std::condition_variable m_wakeSignal;

    std::mutex m_parkLock;
    std::condition_variable m_parkChanged;
    bool m_bLoopEnded = false;  // under m_parkLock
    LoopStats m_stats;

    mutable std::mutex m_breakPointLock;
    CBreakPointList m_breakPoints;  // the list given by the GUI thread
    std::atomic<uint8_t> m_bBreakPointsChanged{0};
    CBreakPointList m_loopBreakPoints;  // the loop's own copy

    enum class ReadState : uint8_t { None, Requested, Done };
    std::mutex m_memoryReadLock;
    ReadState m_memoryReadState = ReadState::None;
    uint32_t m_nMemoryReadStart = 0;
    uint8_t m_memoryRead[kMemoryReadBytes] = {};
    std::atomic<uint8_t> m_bMemoryReadRequested{0};

    // Set with each of the three requests above (break points changed, memory read, stop):
    // the loop looks at them only when this is set.
    std::atomic<uint8_t> m_bAttention{0};
};
