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

template <typename F>
bool CCdDrive::WithBlock(F&& f) {
    std::lock_guard<std::mutex> link(m_linkLock);
    if (m_pCdBlock == nullptr) return false;
    f(*m_pCdBlock);
    return true;
}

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
    if (!options.startThread) {
        OpenDevices();
        return false;
    }
    m_bRun.store(1);
    // The thread keeps the drive alive while it runs, so that Stop need not wait for a host call.
    std::shared_ptr<CCdDrive> self = weak_from_this().lock();
    m_bSelfOwned = self != nullptr;
    if (!m_thread.Start([this, self] {
            OpenDevices();
            CheckMedia();  // a disc already in the drive has its TOC read before the first wait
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
        m_bRun.store(0);
        OpenDevices();
        return false;
    }
    return true;
}

void CCdDrive::Stop() {
    {
        std::lock_guard<std::mutex> link(m_linkLock);
        m_pCdBlock = nullptr;
    }
    if (!m_thread.Joinable()) return;
    bool ended;
    {
        std::unique_lock<std::mutex> lock(m_requestLock);
        m_bRun.store(0);
        m_wake.notify_all();
        ended = m_wake.wait_for(lock, std::chrono::milliseconds(kStopWaitMs),
                                [this] { return m_bThreadDone; });
    }
    if (ended || !m_bSelfOwned) {
        m_thread.Join();
    } else {
        m_thread.Detach();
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

void CCdDrive::LastToc(std::vector<CdTocEntry>& list, CdTocEntry& leadOut) {
    std::lock_guard<std::mutex> lock(m_requestLock);
    list = m_toc;
    leadOut = m_tocLeadOut;
}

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
            m_wake.wait_until(lock, due, [this] {
                return m_bRun.load() == 0 || m_bMediaCheckAsked || m_bPlayAsked;
            });
        }
        if (!m_bRun.load()) break;
        if (Clock::now() >= due) {
            Pass();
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
    bool playing = true;
    WithBlock([&](CCdBlock& cd) {
        std::lock_guard<std::recursive_mutex> lock(cd.m_lock);
        playing = cd.m_bPlaying != 0;
    });
    if (m_bAudioPlaying.load() && !playing) StopAudio();
}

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
    const bool dataTrack = seen.ctrlAdr == 0x41;
    CdSectorRequest request;
    std::memset(&request, 0, sizeof request);
    bool skip = false;
    if (dataTrack) {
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
            if (++m_nFailures < kReadTries) return;
            LogPrintf("CD : the sector at FAD %06X does not read; skipped\r\n", seen.fad);
            skip = true;
        }
        m_nFailingFad = 0xFFFFFFFF;
        m_nFailures = 0;
    }
    WithBlock([&](CCdBlock& cd) {
        std::lock_guard<std::recursive_mutex> lock(cd.m_lock);
        // The guest may have moved the play while the sector was read: then the sector is stale.
        if (!(take(cd) == seen)) return;
        if (dataTrack && !skip) {
            for (uint32_t at = 0; at + 4 <= cd.m_nSectorLength && at + 4 <= sizeof request.data;
                 at += 4) {
                const uint8_t* b = request.data + at;
                cd.m_sectorWords.push_back(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 |
                                           uint32_t(b[2]) << 8 | b[3]);
                if (cd.m_sectorWords.size() > CCdBlock::kMaxSectorWords) {
                    cd.m_sectorWords.pop_front();
                }
            }
        }
        ++cd.m_nFad;
        if (!skip) cd.m_bSectorReady = 1;
        cd.m_bSubcodeReady = 1;
    });
}

void CCdDrive::CheckMedia() {
    if (!m_pAudio) return;
    const bool present = m_pAudio->IsMediaPresent();
    if (present && !m_bMediaPresent.load()) {
        // The TOC is read here, outside every lock; the block's report takes it from LastToc.
        std::vector<CdTocEntry> list;
        CdTocEntry leadOut{};
        m_aspi.BuildToc(list, leadOut);
        {
            std::lock_guard<std::mutex> lock(m_requestLock);
            m_toc = std::move(list);
            m_tocLeadOut = leadOut;
        }
        WithBlock([&](CCdBlock& cd) { m_bMediaPresent.store(cd.cd_disc_inserted() ? 1 : 0); });
        return;
    }
    if (present) return;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);  // no disc, no TOC
        m_toc.clear();
        m_tocLeadOut = {0xFF, 0xFF, 0xFF, 0xFF};
    }
    if (m_bMediaPresent.load()) {
        WithBlock([](CCdBlock& cd) { cd.cd_disc_removed(); });
        m_bMediaPresent.store(0);
    }
}

void CCdDrive::StopAudio() {
    if (m_pAudio) m_pAudio->Stop();
    m_bAudioPlaying.store(0);
}
