// The host drive behind the CD block. Its thread makes every call on the host drive: it opens CD
// audio and lists the drives, looks at the host disc every pass (reading the TOC when a disc
// arrives) and reports a disc arriving or leaving, feeds the sectors of a data track that the CD
// block plays into its sector-word queue and advances the play position, and plays and stops CD
// audio. The emulation thread only leaves requests (a media check, an audio play) and reads what
// the thread last reported, so a slow drive never stalls the console.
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
    // A sector that fails this many reads in a row is skipped.
    static constexpr uint32_t kReadTries = 3;

    // Takes the given host drive, or opens the configured one (platform::OpenCdHostDrive).
    explicit CCdDrive(std::unique_ptr<platform::CCdHostDrive> host = nullptr);
    virtual ~CCdDrive();
    CCdDrive(const CCdDrive&) = delete;
    CCdDrive& operator=(const CCdDrive&) = delete;

    // Starts the drive thread, which opens CD audio and lists the drives first (unless the host
    // options say the caller steps the drive itself: then that is done here). True when the
    // thread runs.
    bool Start(CCdBlock* block);
    // Unhooks the block and ends the drive thread: the wait between passes is woken. A thread
    // still inside a host call after kStopWaitMs ends on its own later (it keeps this object
    // alive when it is owned by a shared_ptr) and never touches the block again.
    void Stop();
    // One pass of the thread's loop: requests, media check, sector feed, CD audio upkeep.
    void Pass();
    // The media check (drive thread): a disc arriving has its TOC read, then is reported.
    void CheckMedia();
    // Any thread, never waits on the drive: asks the drive thread for a media check now.
    void RequestMediaCheck();
    // Any thread, never waits on the drive: asks the drive thread to play CD audio.
    void PlayAudio(uint32_t first, uint32_t end);
    void StopAudio();
    // The TOC the drive thread read at the disc's last arrival (empty and a lead-out of 0xFF
    // bytes before any, or when the read failed).
    void LastToc(std::vector<CdTocEntry>& list, CdTocEntry& leadOut);

    std::unique_ptr<platform::CCdHostDrive> m_pHost;
    CAspi m_aspi;
    std::unique_ptr<CCdAudio> m_pAudio;
    std::atomic<uint8_t> m_bRun{0};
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
    std::condition_variable m_wake;  // a request, Stop, or the thread's end
    bool m_bMediaCheckAsked = false;
    bool m_bPlayAsked = false;  // the latest play asked for wins
    std::pair<uint32_t, uint32_t> m_playAsked;
    bool m_bThreadDone = false;
    bool m_bSelfOwned = false;  // the thread holds a shared_ptr to the drive
    std::vector<CdTocEntry> m_toc;
    CdTocEntry m_tocLeadOut = {0xFF, 0xFF, 0xFF, 0xFF};

    // Drive thread only: the sector that fails to read and how often it has failed in a row.
    uint32_t m_nFailingFad = 0xFFFFFFFF;
    uint32_t m_nFailures = 0;
};
