// The host drive behind the CD block. Which thread makes which host call:
// - the thread that calls Power On: the constructor opens the drive or disc image;
// - the drive thread: everything else. It opens CD audio and lists the drives, looks at the host
//   disc every pass (reading the TOC when a disc arrives, and again while that read has failed)
//   and reports a disc arriving or leaving, feeds the sectors of a data track that the CD block
//   plays into its sector-word queue and advances the play position, plays and stops CD audio,
//   and at its end stops CD audio and closes it;
// - the destructor closes the drive (and CD audio, when no drive thread did): on the thread that
//   calls Power Off, or on the drive thread when Stop left that thread to end alone.
// Without a drive thread (the host options' startThread off, or no thread could be made) Start
// opens CD audio and makes the first media check on its caller's thread, and the caller steps
// the drive with Pass. Power On waits (bounded) for the first media check, so that the guest's
// first command finds a disc already in the drive. The emulation thread only leaves requests (a
// media check, an audio play), reads what the thread last found and reports a disc change that
// the thread found but could not report yet, so a slow drive never stalls the console.
// Locks, outer to inner: m_linkLock, the block's m_lock, m_requestLock. No host call is made
// under any of them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "cd/aspi.h"
#include "cd/cd_audio.h"
#include "platform/cd_host.h"
#include "platform/worker_thread.h"

class CCdBlock;

class CCdDrive : public std::enable_shared_from_this<CCdDrive> {
public:
    // How long Stop waits for a thread busy in a host call before it lets the thread end alone.
    static constexpr uint32_t kStopWaitMs = 250;
    // How long a new drive, and the program's exit, wait for drive threads left to end alone
    // (longer than a SCSI command's time-out).
    static constexpr uint32_t kLeftThreadWaitMs = 5000;
    // A sector that fails this many reads in a row is skipped.
    static constexpr uint32_t kReadTries = 3;

    // Takes the given host drive, or opens the configured one (platform::OpenCdHostDrive),
    // once the drive threads left to end alone have ended (bounded by kLeftThreadWaitMs).
    explicit CCdDrive(std::unique_ptr<platform::CCdHostDrive> host = nullptr);
    virtual ~CCdDrive();
    CCdDrive(const CCdDrive&) = delete;
    CCdDrive& operator=(const CCdDrive&) = delete;

    // Starts the drive thread, which opens CD audio and lists the drives, then makes the first
    // media check; Start waits for that check up to the host options' firstCheckWaitMs (a log
    // line when it runs out). Unless the host options say the caller steps the drive itself:
    // then that is done here. True when the thread runs.
    bool Start(CCdBlock* block);
    // Unhooks the block and ends the drive thread: the wait between passes is woken. A thread
    // still inside a host call after kStopWaitMs ends on its own later (it keeps this object
    // alive when it is owned by a shared_ptr) and never touches the block again; the next drive
    // and WaitForLeftThreads wait for it. An owner sharing the drive through a shared_ptr must
    // call Stop: the thread holds the drive until it is told to end.
    void Stop();
    // The program's exit, before anything static is destroyed: waits (bounded by
    // kLeftThreadWaitMs, with a log line) for the drive threads left to end alone. True when
    // every one has ended.
    static bool WaitForLeftThreads();
    // One pass of the thread's loop: requests, media check, sector feed, CD audio upkeep.
    void Pass();
    // The media check (drive thread): looks at the disc, reads the TOC of a disc that arrived
    // (or whose TOC read failed), then reports the change to the block.
    void CheckMedia();
    // Any thread, under the block's lock or not: reports to the block the disc arrival or
    // departure that the latest media check found, unless it is reported already (each change
    // is reported once; an arrival refused before the guest's first command is tried again).
    void ReportDiscChange(CCdBlock& cd);
    // Any thread, never waits on the drive: asks the drive thread for a media check now.
    void RequestMediaCheck();
    // Any thread, never waits on the drive: asks the drive thread to play CD audio.
    void PlayAudio(uint32_t first, uint32_t end);
    void StopAudio();
    // The TOC the drive thread read for the disc in the drive (empty and a lead-out of 0xFF
    // bytes before any, without a disc, or while the read fails).
    void LastToc(std::vector<CdTocEntry>& list, CdTocEntry& leadOut);

    // Declared first so that it ends last: a drive whose thread was left to end alone reports
    // that end once everything above is closed.
    struct LeftThreadEnd {
        uint64_t key = 0;  // set by Stop when it leaves the thread
        ~LeftThreadEnd();
    } m_leftThreadEnd;
    std::unique_ptr<platform::CCdHostDrive> m_pHost;
    CAspi m_aspi;
    std::unique_ptr<CCdAudio> m_pAudio;
    std::atomic<uint8_t> m_bRun{0};
    // The disc reported to the block as present (written under the block's lock).
    std::atomic<uint8_t> m_bMediaPresent{0};
    std::atomic<uint8_t> m_bAudioPlaying{0};

private:
    void OpenDevices();
    // Plays the CD audio asked for; true when a media check was asked as well.
    bool ServeRequests();
    void PollLoop();
    void FeedSector();
    // Runs f on the block unless Stop has unhooked it; false when it has.
    template <typename F>
    bool WithBlock(F&& f);

    platform::CWorkerThread m_thread;
    uint32_t m_nPollMs = 500;
    std::mutex m_linkLock;
    CCdBlock* m_pCdBlock = nullptr;  // guarded by m_linkLock once the thread runs

    std::mutex m_requestLock;
    std::condition_variable m_wake;  // a request, Stop, the first media check, the thread's end
    bool m_bMediaCheckAsked = false;
    bool m_bPlayAsked = false;  // the latest play asked for wins
    std::pair<uint32_t, uint32_t> m_playAsked;
    bool m_bFirstCheckDone = false;
    bool m_bThreadDone = false;
    bool m_bSelfOwned = false;  // the thread holds a shared_ptr to the drive
    // What the latest media check found: a disc, and its TOC.
    bool m_bDiscSeen = false;
    std::vector<CdTocEntry> m_toc;
    CdTocEntry m_tocLeadOut = {0xFF, 0xFF, 0xFF, 0xFF};

    // Drive thread only: the sector that fails to read and how often it has failed in a row.
    uint32_t m_nFailingFad = 0xFFFFFFFF;
    uint32_t m_nFailures = 0;
};
