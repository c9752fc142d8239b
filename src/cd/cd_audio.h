// CD audio: the host drive plays the disc's audio tracks itself, driven through the command
// strings of the "cdaudio" device; also answers whether a disc is in the drive.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class CCdHostDrive;
}

class CCdAudio {
public:
    explicit CCdAudio(platform::CCdHostDrive* host);
    virtual ~CCdAudio();  // closes the device
    CCdAudio(const CCdAudio&) = delete;
    CCdAudio& operator=(const CCdAudio&) = delete;

    bool Open();
    bool IsMediaPresent();
    // Plays tracks first to end - 1, or to the end of the disc when end is 0.
    void Play(uint32_t first, uint32_t end);
    void Stop();
    void GetDeviceName(std::string& name);

private:
    // Sends one command; true when it succeeded.
    bool Send(const char* command, char* reply = nullptr, size_t replySize = 0);
    platform::CCdHostDrive* const m_pHost;
};
