// The user's options, kept in the settings file "KWZ6.ini" in the current directory.
#pragma once

#include <cstdint>
#include <string>

class CSettings {
public:
    CSettings() = default;
    ~CSettings() = default;

    // Fills every field from the file, writing the default file first when there is none. When
    // the file exists but cannot be read, or is missing and cannot be made, the defaults serve
    // and the file is left as it is; m_fileState says which.
    int ReadSettings();
    // 1 when every key was written; 0 when they were not. All keys go in one write of the file,
    // so a failed one leaves its old text (errno gives the reason); *fileDamaged, when given, is
    // set when even the old text could not be put back. The values are this run's either way:
    // until a later WriteSettings succeeds or the file name changes, ReadSettings gives them,
    // not the file's.
    int WriteSettings(bool* fileDamaged = nullptr) const;
    int WriteDefaultSettings() const;

    // The file the settings live in; tests point it elsewhere.
    static void SetFileName(const std::string& path);
    static std::string FileName();

    enum class FileState { kRead, kUnreadable, kNotCreated };
    FileState m_fileState = FileState::kRead;
    int m_nFileError = 0;  // errno of the failed open or create

    uint8_t m_bMsgVdp2 = 0;
    uint8_t m_bMsgVdp1 = 0;
    uint8_t m_bMsgSmpc = 0;
    uint8_t m_bMsgScu = 0;
    uint8_t m_bMsgScsp = 0;
    uint8_t m_bInstSh2Pri = 0;
    uint8_t m_bInstSh2Slv = 0;
    uint8_t m_bInstMC68K = 0;
    uint8_t m_bSetTime = 1;
    int32_t m_nAreaCode = 1;
    uint8_t m_bVideoOn = 1;
    uint8_t m_bNBG0 = 1;
    uint8_t m_bNBG1 = 1;
    uint8_t m_bNBG2 = 1;
    uint8_t m_bNBG3 = 1;
    uint8_t m_bVDP1 = 1;
};
