// Private-profile (INI) settings files: sections and keys matched without regard to case,
// other sections and keys kept on write, values trimmed, "\n" written and "\n" or "\r\n" read.
// Only regular files are read or written: a FIFO, a device or a directory reads as unreadable.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Value of key in section, or def when the file, section or key is missing. The result is cut to
// size - 1 characters when size is given (as the Windows buffer would cut it).
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& file,
                                    size_t size = 0);
// Leading decimal number of the value (blanks, optional sign, digits); def when missing.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int def,
                         const std::string& file);
// Writes key=value into section, creating the file and section when missing. False on failure.
// A file that exists but cannot be read, or cannot be written, stays as it is. A link is written
// through to its target; the file keeps its mode, owner and links.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file);

struct ProfileEntry {
    std::string section, key, value;
};
// Writes the entries in order as WritePrivateProfileString would, in one write of the file: it
// holds either its old text or all of them. False on failure (errno set), the file as it was.
bool WritePrivateProfileStrings(const std::vector<ProfileEntry>& entries, const std::string& file);

}  // namespace platform
