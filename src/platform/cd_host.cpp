/*
 * Serves the CD subsystem's calls on the host drive. Each public call takes the drive's lock and
 * forwards to a Do hook. ExecuteScsi turns what the hook reports into status codes. SendString
 * matches a fixed set of CD-audio command strings and hands the rest to DoPlay, DoStop and the
 * other hooks. Two back ends live here: the empty drive, which fails every SCSI command with a
 * no-medium sense, and the libcdio device drive, which sends the CDBs on to the drive.
 * OpenCdHostDrive picks a drive in this order: a factory from the options, then the image named in
 * the environment, then the host's default device. Each of these falls back to an empty drive.
 */
#include "platform/cd_host.h"

#include <cdio/cdio.h>
// (audio.h needs cdio.h first)
#include <cdio/audio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace platform {

int CCdHostDrive::AdapterCount() {
    std::lock_guard<std::mutex> lock(m_lock);
    return DoAdapterCount();
}

int CCdHostDrive::TargetCount(uint8_t adapter) {
    std::lock_guard<std::mutex> lock(m_lock);
    return DoTargetCount(adapter);
}

int CCdHostDrive::DeviceType(uint8_t adapter, uint8_t target, uint8_t lun) {
    std::lock_guard<std::mutex> lock(m_lock);
    return DoDeviceType(adapter, target, lun);
}

bool CCdHostDrive::ExecuteScsi(uint8_t adapter, uint8_t target, uint8_t lun, const uint8_t* cdb,
                               uint32_t cdbLength, uint8_t* data, uint32_t length,
                               ScsiResult& result) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The result is cleared so that nothing from an earlier command survives into this one.
    result = ScsiResult();
    if (DoDeviceType(adapter, target, lun) < 0) {
        // An address with no device is refused before any back end sees the command.
        result.status = 0x82;  // no such device
        return false;
    }
    if (!DoScsi(cdb, cdbLength, data, length, result)) {
        // A failing hook that left the status at 1 gets 4, so false never comes with the success
        // status.
        if (result.status == 1) result.status = 4;
        return false;
    }
    // Success always reports 1, whatever the hook wrote.
    result.status = 1;
    return true;
}

uint32_t CCdHostDrive::SendString(const char* command, char* reply, size_t replySize) {
    std::lock_guard<std::mutex> lock(m_lock);
    // It sees every string, including those refused below.
    OnCommandString(command);
    // Copies at most replySize - 1 bytes and adds the terminator; with reply size 4, "false"
    // becomes "fal". A null or zero-sized reply gets nothing but still succeeds.
    auto answer = [&](const std::string& text) {
        if (reply != nullptr && replySize > 0) {
            const size_t n = std::min(text.size(), replySize - 1);
            std::memcpy(reply, text.data(), n);
            reply[n] = '\0';
        }
        return 0u;
    };
    const std::string cmd = command;
    if (cmd == "open cdaudio shareable wait" || cmd == "close cdaudio wait" ||
        cmd == "set cdaudio time format tmsf") {
        return 0;
    }
    if (cmd == "status cdaudio media present wait") {
        return answer(DoMediaPresent() ? "true" : "false");
    }
    if (cmd == "sysinfo cdaudio installname") return answer(DoInstallName());
    if (cmd == "stop cdaudio") return DoStop() ? 0 : kMciError;
    unsigned first = 0, end = 0;
    int used = 0;
    // %n records how much was matched, and the terminator test rejects trailing text. "play
    // cdaudio from 2:0:0:0 to 5:0:0:0" calls DoPlay(2, 5), which plays tracks 2 to 4.
    if (std::sscanf(command, "play cdaudio from %u:0:0:0 to %u:0:0:0%n", &first, &end, &used) ==
            2 &&
        command[used] == '\0') {
        return DoPlay(first, end) ? 0 : kMciError;
    }
    // The trailing blank in the format matches zero or more blanks. "play cdaudio from 3:0:0:0"
    // calls DoPlay(3, 0), which plays to the end of the disc. When the input stops short of
    // ":0:0:0", sscanf still returns 1 but %n is never reached, so the used > 0 test refuses it.
    used = 0;
    if (std::sscanf(command, "play cdaudio from %u:0:0:0 %n", &first, &used) == 1 && used > 0 &&
        command[used] == '\0') {
        return DoPlay(first, 0) ? 0 : kMciError;
    }
    return kMciError;
}

bool CEmptyCdDrive::DoScsi(const uint8_t*, uint32_t, uint8_t*, uint32_t, ScsiResult& result) {
    // Check condition with sense key 2 (not ready), ASC 0x3A.
    result.status = 4;
    result.targetStatus = 2;  // check condition
    result.sense[0] = 0x70;
    result.sense[2] = 0x02;   // not ready
    result.sense[12] = 0x3A;  // medium not present
    return false;
}

namespace {

// libcdio reports through its own handler; its messages would only repeat ours.
void QuietCdioLog(cdio_log_level_t, const char*) {}


// The host's own drive through libcdio: the CDBs go to the drive as they are.
class CDeviceCdDrive : public CCdHostDrive {
public:
    explicit CDeviceCdDrive(CdIo_t* cdio) : m_pCdio(cdio) {}
    ~CDeviceCdDrive() override { cdio_destroy(m_pCdio); }

protected:
    bool DoScsi(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t length,
                ScsiResult& result) override {
        mmc_cdb_t c{};
        // At most the size of the field is copied, while cdbLength itself goes to libcdio.
        std::memcpy(c.field, cdb, std::min<uint32_t>(cdbLength, sizeof c.field));
        // The buffer is zeroed first, so a short transfer leaves zeros behind its data.
        std::memset(data, 0, length);
        const driver_return_code_t rc = mmc_run_cmd_len(m_pCdio, kScsiTimeoutMs, &c, cdbLength,
                                                        SCSI_MMC_DATA_READ, length, data);
        if (rc == DRIVER_OP_SUCCESS) return true;
        result.status = 4;
        result.targetStatus = 2;
        cdio_mmc_request_sense_t* sense = nullptr;
        const int n = mmc_last_cmd_sense(m_pCdio, &sense);
        if (sense != nullptr) {
            // A negative sense length copies nothing, and a long one is cut to 16 bytes.
            std::memcpy(result.sense, sense, std::min<size_t>(size_t(std::max(n, 0)), 16));
            cdio_free(sense);
        }
        return false;
    }
    bool DoMediaPresent() override {
        // An all-zero 6-byte CDB is TEST UNIT READY.
        mmc_cdb_t c{};  // TEST UNIT READY
        return mmc_run_cmd_len(m_pCdio, kScsiTimeoutMs, &c, 6, SCSI_MMC_DATA_NONE, 0, nullptr) ==
               DRIVER_OP_SUCCESS;
    }
    bool DoPlay(uint32_t first, uint32_t end) override {
        const track_t last = cdio_get_last_track_num(m_pCdio);
        if (last == CDIO_INVALID_TRACK || first < 1 || first > last) return false;
        msf_t from{}, to{};
        // The play stops at the start of track end; an end of 0 or past the last track runs to the
        // lead-out.
        const track_t stop = end == 0 || end > last ? track_t(CDIO_CDROM_LEADOUT_TRACK)
                                                    : track_t(end);
        if (!cdio_get_track_msf(m_pCdio, track_t(first), &from) ||
            !cdio_get_track_msf(m_pCdio, stop, &to)) {
            return false;
        }
        return cdio_audio_play_msf(m_pCdio, &from, &to) == DRIVER_OP_SUCCESS;
    }
    bool DoStop() override { return cdio_audio_stop(m_pCdio) == DRIVER_OP_SUCCESS; }
    std::string DoInstallName() override {
        cdio_hwinfo_t hw{};
        if (!cdio_get_hwinfo(m_pCdio, &hw)) return std::string();
        return hw.psz_model;
    }

private:
    CdIo_t* m_pCdio;
};

std::mutex g_optionsLock;
CdHostOptions g_options;

}  // namespace

void InstallCdioLogHandler() {
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(QuietCdioLog); });
}

std::unique_ptr<CCdHostDrive> OpenCdHostDrive() {
    InstallCdioLogHandler();
    // A copy taken under the options lock, so a concurrent SetCdHostOptions cannot change it
    // midway.
    const CdHostOptions options = GetCdHostOptions();
    if (options.factory) {
        std::unique_ptr<CCdHostDrive> drive = options.factory();
        // When the factory gives null, an empty drive is returned without a log line.
        if (drive) return drive;
        return std::make_unique<CEmptyCdDrive>();
    }
    // The variable must be set and non-empty to be used.
    if (const char* image = std::getenv("TAMARACK_CD_IMAGE"); image != nullptr && *image) {
        std::string error;
        std::unique_ptr<CCdImageDrive> drive = CCdImageDrive::Open(image, error);
        if (drive) {
            platform::Log("CD : disc image \"%s\", %zu tracks\r\n", image, drive->TrackCount());
            return drive;
        }
        platform::Log("CD : cannot use disc image \"%s\": %s; the drive is empty\r\n", image,
                      error.c_str());
        return std::make_unique<CEmptyCdDrive>();
    }
    CdIo_t* cdio = cdio_open(nullptr, DRIVER_DEVICE);
    if (cdio == nullptr) {
        platform::Log("CD : no CD drive found; the drive is empty\r\n");
        return std::make_unique<CEmptyCdDrive>();
    }
    return std::make_unique<CDeviceCdDrive>(cdio);
}

void SetCdHostOptions(const CdHostOptions& options) {
    std::lock_guard<std::mutex> lock(g_optionsLock);
    g_options = options;
}

CdHostOptions GetCdHostOptions() {
    std::lock_guard<std::mutex> lock(g_optionsLock);
    return g_options;
}

}  // namespace platform
