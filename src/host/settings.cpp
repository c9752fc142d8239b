#include "host/settings.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/host_file.h"
#include "platform/profile.h"

namespace {

std::mutex g_fileNameMutex;
std::string g_fileName = "KWZ6.ini";
// The options of the last WriteSettings that the file could not take: this run's, until a write
// succeeds or the file name changes (under g_fileNameMutex).
std::optional<CSettings> g_unwritten;

struct FlagKey {
    const char* section;
    const char* key;
    uint8_t CSettings::*field;
    bool defaultOn;
};

// The fifteen switches in file order; "AreaCode" follows "SetTime".
constexpr FlagKey kFlags[] = {
    {"msg", "vdp2", &CSettings::m_bMsgVdp2, false},
    {"msg", "vdp1", &CSettings::m_bMsgVdp1, false},
    {"msg", "smpc", &CSettings::m_bMsgSmpc, false},
    {"msg", "scu", &CSettings::m_bMsgScu, false},
    {"msg", "scsp", &CSettings::m_bMsgScsp, false},
    {"inst", "Sh2Pri", &CSettings::m_bInstSh2Pri, false},
    {"inst", "Sh2Slv", &CSettings::m_bInstSh2Slv, false},
    {"inst", "MC68K", &CSettings::m_bInstMC68K, false},
    {"SMPC", "SetTime", &CSettings::m_bSetTime, true},
    {"VIDEO", "ON", &CSettings::m_bVideoOn, true},
    {"VIDEO", "NBG0", &CSettings::m_bNBG0, true},
    {"VIDEO", "NBG1", &CSettings::m_bNBG1, true},
    {"VIDEO", "NBG2", &CSettings::m_bNBG2, true},
    {"VIDEO", "NBG3", &CSettings::m_bNBG3, true},
    {"VIDEO", "VDP1", &CSettings::m_bVDP1, true},
};
constexpr size_t kAreaCodeAfter = 8;  // index of "SetTime"

// Writes every key in one write of the file, which holds either the old options or all the new
// ones; 1 when written, else 0 (errno kept, damaged set when the old text could not be put back).
template <typename FlagText, typename AreaText>
int WriteAll(FlagText flagText, AreaText areaText, bool* damaged = nullptr) {
    std::vector<platform::ProfileEntry> entries;
    for (size_t i = 0; i < std::size(kFlags); ++i) {
        entries.push_back({kFlags[i].section, kFlags[i].key, flagText(kFlags[i])});
        if (i == kAreaCodeAfter) entries.push_back({"SMPC", "AreaCode", areaText()});
    }
    errno = 0;
    if (platform::WritePrivateProfileStrings(entries, CSettings::FileName(), damaged)) return 1;
    if (errno == 0) errno = EIO;
    return 0;
}

}  // namespace

void CSettings::SetFileName(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_fileNameMutex);
    g_fileName = path;
    g_unwritten.reset();
}

std::string CSettings::FileName() {
    std::lock_guard<std::mutex> lock(g_fileNameMutex);
    return g_fileName;
}

int CSettings::ReadSettings() {
    m_fileState = FileState::kRead;
    m_nFileError = 0;
    std::string file;
    {
        std::lock_guard<std::mutex> lock(g_fileNameMutex);
        if (g_unwritten) {
            *this = *g_unwritten;
            m_fileState = FileState::kRead;
            m_nFileError = 0;
            return 1;
        }
        file = g_fileName;
    }
    if (FILE* f = platform::OpenRegularFile(file, "r")) {
        std::fclose(f);
    } else if (errno != ENOENT) {
        m_fileState = FileState::kUnreadable;  // kept as it is: never replaced by the defaults
        m_nFileError = errno;
    } else if (!WriteDefaultSettings()) {
        m_fileState = FileState::kNotCreated;
        m_nFileError = errno;
    }
    if (m_fileState != FileState::kRead) {
        for (const FlagKey& flag : kFlags) this->*flag.field = flag.defaultOn;
        m_nAreaCode = 1;
        return 1;
    }
    for (const FlagKey& flag : kFlags) {
        this->*flag.field = platform::GetPrivateProfileString(flag.section, flag.key, "ErrorStr",
                                                              file, 640) == "TRUE";
    }
    const int area = platform::GetPrivateProfileInt("SMPC", "AreaCode", -1, file);
    m_nAreaCode = area == -1 ? 1 : area;
    return 1;
}

int CSettings::WriteSettings(bool* fileDamaged) const {
    const int written =
        WriteAll([this](const FlagKey& f) { return this->*f.field ? "TRUE" : "FALSE"; },
                 [this] { return std::to_string(m_nAreaCode); }, fileDamaged);
    const int error = errno;
    {
        std::lock_guard<std::mutex> lock(g_fileNameMutex);
        if (written) {
            g_unwritten.reset();
        } else {
            g_unwritten = *this;
        }
    }
    errno = error;
    return written;
}

int CSettings::WriteDefaultSettings() const {
    return WriteAll([](const FlagKey& f) { return f.defaultOn ? "TRUE" : "FALSE"; },
                    [] { return std::string("1"); });
}
