/*
 * Plays the host drive's audio tracks by sending command strings to its cdaudio device. Every
 * method goes through Send, which reports failure when no host drive was given or the host answers
 * nonzero. Open and Stop report a failure in a message box, and the destructor closes the device.
 */
#include "cd/cd_audio.h"

#include <cstdio>
#include <cstring>

#include "platform/cd_host.h"
#include "platform/platform.h"

CCdAudio::CCdAudio(platform::CCdHostDrive* host) : m_pHost(host) {}

CCdAudio::~CCdAudio() { Send("close cdaudio wait"); }

bool CCdAudio::Send(const char* command, char* reply, size_t replySize) {
    return m_pHost != nullptr && m_pHost->SendString(command, reply, replySize) == 0;
}

bool CCdAudio::Open() {
    if (Send("open cdaudio shareable wait")) return true;
    platform::MessageBox("MCI Init faild.");
    return false;
}

bool CCdAudio::IsMediaPresent() {
    char reply[256] = {};
    return Send("status cdaudio media present wait", reply, sizeof reply) &&
           std::strcmp(reply, "true") == 0;
}

// The time format is set to tracks before every play, so from n:0:0:0 starts at track n. With end
// 0 the command has no to part and plays on to the disc's end.
void CCdAudio::Play(uint32_t first, uint32_t end) {
    char command[256];
    Send("set cdaudio time format tmsf");
    if (end != 0) {
        std::snprintf(command, sizeof command, "play cdaudio from %u:0:0:0 to %u:0:0:0", first, end);
    } else {
        std::snprintf(command, sizeof command, "play cdaudio from %u:0:0:0 ", first);
    }
    Send(command);
}

void CCdAudio::Stop() {
    if (!Send("stop cdaudio")) platform::MessageBox("Error Play");
}

void CCdAudio::GetDeviceName(std::string& name) {
    char reply[256] = {};
    if (Send("sysinfo cdaudio installname", reply, sizeof reply)) {
        name = reply;
    } else {
        platform::MessageBox("Error Get Devicename");
        name.clear();
    }
}
