#include "cd/cd_drive.h"

#include <chrono>
#include <cstring>

#include "cd/cd_block.h"
#include "host/host.h"

CCdDrive::CCdDrive(std::unique_ptr<platform::CCdHostDrive> host)
    : m_pHost(host ? std::move(host) : platform::OpenCdHostDrive()), m_aspi(m_pHost.get()) {}

CCdDrive::~CCdDrive() {
    Stop();
    if (m_bAudioPlaying.load()) StopAudio();
    m_pAudio.reset();
}

bool CCdDrive::Start(CCdBlock* block) {
    m_pCdBlock = block;
    m_pAudio = std::make_unique<CCdAudio>(m_pHost.get());
    m_pAudio->Open();
    std::string name;
    m_pAudio->GetDeviceName(name);
    m_aspi.Init(name);
    const platform::CdHostOptions options = platform::GetCdHostOptions();
    m_nPollMs = options.pollMs;
    if (!options.startThread) return false;
    m_bRun.store(1);
    if (!m_thread.Start([this] {
            PollLoop();
            return 0;
        })) {
        m_bRun.store(0);
        return false;
    }
    return true;
}

void CCdDrive::Stop() {
    if (!m_thread.Joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_bRun.store(0);
    }
    m_wake.notify_all();
    m_thread.Join();
}

void CCdDrive::PollLoop() {
    while (m_bRun.load()) {
        {
            std::unique_lock<std::mutex> lock(m_wakeLock);
            m_wake.wait_for(lock, std::chrono::milliseconds(m_nPollMs),
                            [this] { return m_bRun.load() == 0; });
        }
        if (!m_bRun.load()) break;
        Pass();
    }
}

void CCdDrive::Pass() {
    CheckMedia();
    FeedSector();
    bool playing;
    {
        std::lock_guard<std::recursive_mutex> lock(m_pCdBlock->m_lock);
        playing = m_pCdBlock->m_bPlaying != 0;
    }
    if (m_bAudioPlaying.load() && !playing) StopAudio();
}

void CCdDrive::FeedSector() {
    CCdBlock& cd = *m_pCdBlock;
    struct Position {
        uint16_t status;
        uint32_t fad, endFad, ctrlAdr;
        bool hasEnd;
        bool operator==(const Position&) const = default;
    };
    auto take = [&cd] {
        return Position{cd.m_nStatus, cd.m_nFad, cd.m_nEndFad, cd.m_nCtrlAdr, cd.m_bHasEndFad};
    };
    Position seen;
    {
        std::lock_guard<std::recursive_mutex> lock(cd.m_lock);
        seen = take();
    }
    if ((seen.status & 0x0F) != 3 || (seen.hasEnd && seen.endFad <= seen.fad)) return;
    const bool dataTrack = seen.ctrlAdr == 0x41;
    CdSectorRequest request;
    std::memset(&request, 0, sizeof request);
    if (dataTrack) {
        request.startLba = seen.fad - 150;
        request.sectorCount = 1;
        request.capacity = sizeof request.data;
        if (!m_aspi.AtapiRead(request)) {
            // Nothing is queued and the position stays: the next pass tries the sector again.
            if (!m_bReadFailing) {
                LogPrintf("CD : cannot read the sector at FAD %06X; retrying\r\n", seen.fad);
            }
            m_bReadFailing = true;
            return;
        }
        m_bReadFailing = false;
    }
    std::lock_guard<std::recursive_mutex> lock(cd.m_lock);
    // The guest may have moved the play while the sector was read: then the sector is stale.
    if (!(take() == seen)) return;
    if (dataTrack) {
        for (uint32_t at = 0; at + 4 <= cd.m_nSectorLength && at + 4 <= sizeof request.data;
             at += 4) {
            const uint8_t* b = request.data + at;
            cd.m_sectorWords.push_back(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 |
                                       uint32_t(b[2]) << 8 | b[3]);
            if (cd.m_sectorWords.size() > CCdBlock::kMaxSectorWords) cd.m_sectorWords.pop_front();
        }
    }
    ++cd.m_nFad;
    cd.m_bSectorReady = 1;
    cd.m_bSubcodeReady = 1;
}

void CCdDrive::CheckMedia() {
    if (!m_pAudio) return;
    const bool present = m_pAudio->IsMediaPresent();
    if (present && !m_bMediaPresent.load()) {
        m_bMediaPresent.store(m_pCdBlock->cd_disc_inserted() ? 1 : 0);
    } else if (!present && m_bMediaPresent.load()) {
        m_pCdBlock->cd_disc_removed();
        m_bMediaPresent.store(0);
    }
}

void CCdDrive::PlayAudio(uint32_t first, uint32_t end) {
    if (m_pAudio) m_pAudio->Play(first, end);
    m_bAudioPlaying.store(1);
}

void CCdDrive::StopAudio() {
    if (m_pAudio) m_pAudio->Stop();
    m_bAudioPlaying.store(0);
}
