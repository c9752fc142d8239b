// The host drive behind the CD block: its thread looks at the host disc every pass, reports a
// disc arriving or leaving, feeds the sectors of a data track that the CD block plays into its
// sector-word queue and advances the play position.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "cd/aspi.h"
#include "cd/cd_audio.h"
#include "platform/cd_host.h"
#include "platform/worker_thread.h"

class CCdBlock;

class CCdDrive {
public:
    // Takes the given host drive, or opens the configured one (platform::OpenCdHostDrive).
    explicit CCdDrive(std::unique_ptr<platform::CCdHostDrive> host = nullptr);
    virtual ~CCdDrive();
    CCdDrive(const CCdDrive&) = delete;
    CCdDrive& operator=(const CCdDrive&) = delete;

    // Opens CD audio, lists the drives and starts the drive thread (unless the host options
    // say the caller steps the drive itself). True when the thread runs.
    bool Start(CCdBlock* block);
    // Ends the drive thread at once: the wait between passes is woken.
    void Stop();
    // One pass of the thread's loop: media check, sector feed, CD audio upkeep.
    void Pass();
    void CheckMedia();
    void PlayAudio(uint32_t first, uint32_t end);
    void StopAudio();

    std::unique_ptr<platform::CCdHostDrive> m_pHost;
    CAspi m_aspi;
    std::unique_ptr<CCdAudio> m_pAudio;
    CCdBlock* m_pCdBlock = nullptr;
    std::atomic<uint8_t> m_bRun{0};
    std::atomic<uint8_t> m_bMediaPresent{0};
    std::atomic<uint8_t> m_bAudioPlaying{0};

private:
    void PollLoop();
    void FeedSector();

    platform::CWorkerThread m_thread;
    uint32_t m_nPollMs = 500;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_bReadFailing = false;  // drive thread only: a failure streak is logged once
};
