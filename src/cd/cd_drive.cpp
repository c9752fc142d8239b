/*
 * Runs the host CD drive for the CD block, normally on a worker thread. The constructor waits for
 * threads an earlier Stop left behind, then takes or opens a host drive. Start hooks the block and
 * starts a loop that wakes on a timer or on a request. Each timed pass serves queued requests,
 * checks the disc, feeds one data sector into the block's word queue, and stops CD audio once the
 * block no longer plays. Other threads only set request flags under m_requestLock and notify
 * m_wake, and the block is reached only through WithBlock under m_linkLock. A thread Stop cannot
 * end in time goes into a process-wide list, and its drive's LeftThreadEnd marks it ended so a
 * later wait can join it.
 */
#include "cd/cd_drive.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "cd/cd_block.h"
#include "host/host.h"

namespace {

// The drive threads that Stop left inside a host call. Each reports its end from its drive's
// destructor, once the drive is closed; waits join the ended ones. Never destroyed, so that a
// thread that outlives every wait still finds it.
class CLeftThreads {
public:
    // Keys start at 1, so the default key 0 in LeftThreadEnd never matches an entry.
    uint64_t Add(std::thread thread) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_threads.push_back(Left{++m_nLastKey, std::move(thread), false});
        return m_nLastKey;
    }
    // Only marks the entry, because the caller may be the left thread itself, which cannot join
    // itself; WaitAll does the join. An unknown key changes nothing.
    void Ended(uint64_t key) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (Left& t : m_threads) {
                if (t.key == key) t.ended = true;
            }
        }
        m_changed.notify_all();
    }
    // Waits up to ms for every left thread to end and joins those that have; the number still
    // running.
    size_t WaitAll(uint32_t ms) {
        std::vector<std::thread> ended;
        size_t running = 0;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // For an empty list the predicate holds at once, so the wait returns without sleeping.
            // On a time-out the loop below still takes every thread that has ended.
            m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] {
                return std::all_of(m_threads.begin(), m_threads.end(),
                                   [](const Left& t) { return t.ended; });
            });
            for (auto it = m_threads.begin(); it != m_threads.end();) {
                if (it->ended) {
                    ended.push_back(std::move(it->thread));
                    it = m_threads.erase(it);
                } else {
                    ++it;
                    ++running;
                }
            }
        }
        // Joined after the lock is released, so Add and Ended on other threads are not held up
        // while a join waits.
        for (std::thread& t : ended) t.join();  // each is past its drive's end already
        return running;
    }

private:
    struct Left {
        uint64_t key;
        std::thread thread;
        bool ended;
    };
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Left> m_threads;
    uint64_t m_nLastKey = 0;
};

// The function-local static is initialised once, in a thread-safe way, so callers on different
// threads share one list.
CLeftThreads& LeftThreads() {
    static CLeftThreads* const threads = new CLeftThreads;
    return *threads;
}

// Waits for the drive threads left to end alone; a log line names what is still running.
bool WaitForLeft(const char* what) {
    // False when the wait ran out with threads still inside a host call; callers go on either way,
    // and what only fills the log line.
    const size_t running = LeftThreads().WaitAll(CCdDrive::kLeftThreadWaitMs);
    if (running == 0) return true;
    LogPrintf("CD : %zu drive thread(s) of an earlier Power Off still inside a drive call; %s\r\n",
              running, what);
    return false;
}

// Runs in the member initialiser, so the wait comes before any host open and before m_aspi sees
// the host pointer. A null host selects platform::OpenCdHostDrive.
std::unique_ptr<platform::CCdHostDrive> OpenHost(std::unique_ptr<platform::CCdHostDrive> host) {
    WaitForLeft("the drive opens without them");
    return host ? std::move(host) : platform::OpenCdHostDrive();
}

// The same pair as the initial m_toc and m_tocLeadOut. When a TOC read leaves the list empty and
// the lead-out all 0xFF, the next CheckMedia reads it again.
bool TocFailed(const std::vector<CdTocEntry>& list, const CdTocEntry& leadOut) {
    return list.empty() && leadOut == CdTocEntry{0xFF, 0xFF, 0xFF, 0xFF};
}

}  // namespace

// Key 0 means Stop joined the thread or never left it, so there is nothing to report.
CCdDrive::LeftThreadEnd::~LeftThreadEnd() {
    if (key != 0) LeftThreads().Ended(key);
}

// m_pHost is declared before m_aspi, so it is built first and m_aspi receives the opened host.
CCdDrive::CCdDrive(std::unique_ptr<platform::CCdHostDrive> host)
    : m_pHost(OpenHost(std::move(host))), m_aspi(m_pHost.get()) {}

// Stop runs first; a thread it joins has already stopped and reset CD audio, so the next two lines
// act only for audio opened on the stepped path.
CCdDrive::~CCdDrive() {
    Stop();
    if (m_bAudioPlaying.load()) StopAudio();
    m_pAudio.reset();
}

bool CCdDrive::WaitForLeftThreads() {
    return WaitForLeft("the program ends without them");
}

// m_linkLock is held for the whole of f, so Stop's unhook waits for a running f to return. After
// Stop returns, the block is never touched.
template <typename F>
bool CCdDrive::WithBlock(F&& f) {
    std::lock_guard<std::mutex> link(m_linkLock);
    if (m_pCdBlock == nullptr) return false;
    f(*m_pCdBlock);
    return true;
}

// The ASPI layer is initialised with the device name that CD audio reports, so CD audio must be
// opened first.
void CCdDrive::OpenDevices() {
    m_pAudio = std::make_unique<CCdAudio>(m_pHost.get());
    m_pAudio->Open();
    std::string name;
    m_pAudio->GetDeviceName(name);
    m_aspi.Init(name);
}

bool CCdDrive::Start(CCdBlock* block) {
    m_pCdBlock = block;
    const platform::CdHostOptions options = platform::GetCdHostOptions();
    m_nPollMs = options.pollMs;
    // Stepped mode: the first media check runs on the caller's thread, and false tells the caller
    // to call Pass itself.
    if (!options.startThread) {
        OpenDevices();
        CheckMedia();
        return false;
    }
    // Set before the thread starts, so PollLoop's first test sees it.
    m_bRun.store(1);
    // The thread keeps the drive alive while it runs, so that Stop need not wait for a host call.
    std::shared_ptr<CCdDrive> self = weak_from_this().lock();
    // weak_from_this is empty when no shared_ptr owns the drive. The thread then holds no
    // reference, and Stop must join it whatever the wait gives.
    m_bSelfOwned = self != nullptr;
    // m_bThreadDone is set only after CD audio is stopped and closed, so a Stop that sees it joins
    // without waiting on a host call.
    if (!m_thread.Start([this, self] {
            OpenDevices();
            CheckMedia();  // a disc already in the drive is found before the machine runs
            {
                std::lock_guard<std::mutex> lock(m_requestLock);
                m_bFirstCheckDone = true;
            }
            m_wake.notify_all();
            PollLoop();
            if (m_bAudioPlaying.load()) StopAudio();
            m_pAudio.reset();
            {
                std::lock_guard<std::mutex> lock(m_requestLock);
                m_bThreadDone = true;
            }
            m_wake.notify_all();
            return 0;
        })) {
        // The thread could not be made: same stepped path as when startThread is off.
        m_bRun.store(0);
        OpenDevices();
        CheckMedia();
        return false;
    }
    std::unique_lock<std::mutex> lock(m_requestLock);
    // The predicate returns as soon as the first check is done. A slow drive costs at most
    // firstCheckWaitMs, and Start still returns true.
    if (!m_wake.wait_for(lock, std::chrono::milliseconds(options.firstCheckWaitMs),
                         [this] { return m_bFirstCheckDone; })) {
        LogPrintf(
            "CD : the drive has not answered within %u ms; its disc is reported when it "
            "does\r\n",
            options.firstCheckWaitMs);
    }
    return true;
}

void CCdDrive::Stop() {
    {
        std::lock_guard<std::mutex> link(m_linkLock);
        // Unhooked first, so no later pass of this thread, even a left one, reaches the block.
        m_pCdBlock = nullptr;
    }
    // Not joinable: no thread was started, or an earlier Stop joined or released it, so a repeated
    // Stop only unhooks.
    if (!m_thread.Joinable()) return;
    bool ended;
    {
        std::unique_lock<std::mutex> lock(m_requestLock);
        // Cleared under m_requestLock, so a PollLoop between its predicate test and its sleep
        // cannot miss the wake.
        m_bRun.store(0);
        m_wake.notify_all();
        ended = m_wake.wait_for(lock, std::chrono::milliseconds(kStopWaitMs),
                                [this] { return m_bThreadDone; });
    }
    // A late thread without its own reference is joined anyway, since its captured this would
    // dangle once the drive is destroyed. Otherwise it is released and keeps the drive alive until
    // it returns.
    if (ended || !m_bSelfOwned) {
        m_thread.Join();
    } else {
        // This drive's destructor reports the key. That destructor runs when the last shared_ptr
        // goes, which may be the released thread's own.
        m_leftThreadEnd.key = LeftThreads().Add(m_thread.Release());
    }
}

void CCdDrive::RequestMediaCheck() {
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_bMediaCheckAsked = true;
    }
    m_wake.notify_all();
}

void CCdDrive::PlayAudio(uint32_t first, uint32_t end) {
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_bPlayAsked = true;
        m_playAsked = {first, end};
    }
    m_wake.notify_all();
}

// Both are copied under one lock, so the caller gets the list and lead-out of a single media
// check, never a mix.
void CCdDrive::LastToc(std::vector<CdTocEntry>& list, CdTocEntry& leadOut) {
    std::lock_guard<std::mutex> lock(m_requestLock);
    list = m_toc;
    leadOut = m_tocLeadOut;
}

// Both flags are read and cleared in one locked step, so a request made while the play runs is
// kept for the next call.
bool CCdDrive::ServeRequests() {
    bool play, media;
    std::pair<uint32_t, uint32_t> tracks;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        play = m_bPlayAsked;
        tracks = m_playAsked;
        media = m_bMediaCheckAsked;
        m_bPlayAsked = m_bMediaCheckAsked = false;
    }
    if (play) {
        if (m_pAudio) m_pAudio->Play(tracks.first, tracks.second);
        // Marked playing even without CD audio, so Pass's test clears the mark once the block
        // stops.
        m_bAudioPlaying.store(1);
    }
    return media;
}

void CCdDrive::PollLoop() {
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now() + std::chrono::milliseconds(m_nPollMs);
    while (m_bRun.load()) {
        {
            std::unique_lock<std::mutex> lock(m_requestLock);
            // A request ends the wait early and is served alone, while due stays put. Example with
            // m_nPollMs 500: a play asked at 100 ms is served then, and the pass still runs at 500
            // ms.
            m_wake.wait_until(lock, due, [this] {
                return m_bRun.load() == 0 || m_bMediaCheckAsked || m_bPlayAsked;
            });
        }
        if (!m_bRun.load()) break;
        if (Clock::now() >= due) {
            Pass();
            // Taken after the pass, so a pass slower than m_nPollMs is followed by a full
            // interval, not by another pass at once.
            due = Clock::now() + std::chrono::milliseconds(m_nPollMs);
        } else if (ServeRequests()) {
            CheckMedia();
        }
    }
}

void CCdDrive::Pass() {
    ServeRequests();
    CheckMedia();
    FeedSector();
    // Defaults to true, so with the block unhooked the audio is left alone here; the thread's end
    // stops it instead.
    bool playing = true;
    WithBlock([&](CCdBlock& cd) {
        std::lock_guard<std::recursive_mutex> lock(cd.m_lock);
        playing = cd.m_bPlaying != 0;
    });
    if (m_bAudioPlaying.load() && !playing) StopAudio();
}

// Takes the block's play state, releases every lock for the host read, then writes only if the
// state is still the same.
void CCdDrive::FeedSector() {
    struct Position {
        uint16_t status;
        uint32_t fad, endFad, ctrlAdr, leadOut;
        bool hasEnd;
        bool operator==(const Position&) const = default;
    };
    auto take = [](const CCdBlock& cd) {
        return Position{cd.m_nStatus, cd.m_nFad,  cd.m_nEndFad, cd.m_nCtrlAdr,
                        cd.LeadOutFad(), cd.m_bHasEndFad};
    };
    Position seen{};
    const bool linked = WithBlock([&](CCdBlock& cd) {
        std::lock_guard<std::recursive_mutex> lock(cd.m_lock);
        seen = take(cd);
    });
    // Nothing to read outside a play, at its end or at the lead-out (where the block ends it).
    if (!linked || (seen.status & CdStatus::kCodeMask) != CdStatus::kPlay ||
        (seen.hasEnd && seen.endFad <= seen.fad) || seen.fad >= seen.leadOut) {
        return;
    }
    // Control/ADR 0x41 marks a data track. For any other track nothing is read or queued, but the
    // position advances and both ready flags are set.
    const bool dataTrack = seen.ctrlAdr == 0x41;
    CdSectorRequest request;
    std::memset(&request, 0, sizeof request);
    bool skip = false;
    if (dataTrack) {
        // FAD counts the 150-frame offset that LBA does not: FAD 150 is LBA 0, and FAD 4096 is LBA
        // 3946.
        request.startLba = seen.fad - 150;
        request.sectorCount = 1;
        request.capacity = sizeof request.data;
        if (!m_aspi.AtapiRead(request)) {
            // Nothing is queued and the position stays: the next pass tries the sector again,
            // and after kReadTries failures in a row the play moves past it.
            if (m_nFailingFad != seen.fad) {
                m_nFailingFad = seen.fad;
                m_nFailures = 0;
                LogPrintf("CD : cannot read the sector at FAD %06X; retrying\r\n", seen.fad);
            }
            // With kReadTries 3, failures 1 and 2 return to retry. The third falls through with
            // skip set, so the position advances without a sector.
            if (++m_nFailures < kReadTries) return;
            LogPrintf("CD : the sector at FAD %06X does not read; skipped\r\n", seen.fad);
            skip = true;
        }
        // Reset on success or skip, so the next failing sector starts its own count.
        m_nFailingFad = 0xFFFFFFFF;
        m_nFailures = 0;
    }
    WithBlock([&](CCdBlock& cd) {
        std::lock_guard<std::recursive_mutex> lock(cd.m_lock);
        // The guest may have moved the play while the sector was read: then the sector is stale.
        if (!(take(cd) == seen)) return;
        if (dataTrack && !skip) {
            // Words are assembled big-endian from the bytes, up to the block's sector length or
            // the buffer, whichever ends first. A length that is not a multiple of 4 drops its
            // last 1 to 3 bytes.
            for (uint32_t at = 0; at + 4 <= cd.m_nSectorLength && at + 4 <= sizeof request.data;
                 at += 4) {
                const uint8_t* b = request.data + at;
                cd.m_sectorWords.push_back(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 |
                                           uint32_t(b[2]) << 8 | b[3]);
                // The oldest word is dropped, so a guest that never drains the queue keeps the
                // newest kMaxSectorWords.
                if (cd.m_sectorWords.size() > CCdBlock::kMaxSectorWords) {
                    cd.m_sectorWords.pop_front();
                }
            }
        }
        // Advances past a skipped sector as well; m_bSectorReady stays unset then, so only the
        // subcode is signalled.
        ++cd.m_nFad;
        if (!skip) cd.m_bSectorReady = 1;
        cd.m_bSubcodeReady = 1;
    });
}

void CCdDrive::CheckMedia() {
    // Before OpenDevices there is no CD audio to ask.
    if (!m_pAudio) return;
    const bool present = m_pAudio->IsMediaPresent();
    bool readToc;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        // Read when a disc is present and either none was there at the last check or the last read
        // failed. An unchanged disc with a good TOC costs no read.
        readToc = present && (!m_bDiscSeen || TocFailed(m_toc, m_tocLeadOut));
    }
    // The TOC is read here, outside every lock; the block's report takes it from LastToc.
    std::vector<CdTocEntry> list;
    CdTocEntry leadOut = {0xFF, 0xFF, 0xFF, 0xFF};
    if (readToc) m_aspi.BuildToc(list, leadOut);
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_bDiscSeen = present;
        // A present disc whose TOC was not read again keeps its stored TOC.
        if (readToc || !present) {  // no disc, no TOC
            m_toc = std::move(list);
            m_tocLeadOut = leadOut;
        }
    }
    // Skipped for an unhooked block. The same report can be made later from another thread through
    // ReportDiscChange.
    WithBlock([this](CCdBlock& cd) { ReportDiscChange(cd); });
}

void CCdDrive::ReportDiscChange(CCdBlock& cd) {
    std::lock_guard<std::recursive_mutex> block(cd.m_lock);
    bool seen;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        seen = m_bDiscSeen;
    }
    // An arrival counts as reported only when cd_disc_inserted returns true; otherwise
    // m_bMediaPresent stays 0 and the next call tries again. A departure is always taken.
    if (seen && !m_bMediaPresent.load()) {
        m_bMediaPresent.store(cd.cd_disc_inserted() ? 1 : 0);
    } else if (!seen && m_bMediaPresent.load()) {
        cd.cd_disc_removed();
        m_bMediaPresent.store(0);
    }
}

void CCdDrive::StopAudio() {
    if (m_pAudio) m_pAudio->Stop();
    m_bAudioPlaying.store(0);
}
