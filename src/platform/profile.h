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
// Writes the entries in order as WritePrivateProfileString would, in one write of the file. True
// when the file holds all of them; false on failure with errno of the first failure, the file
// holding its old text.
// A file of one link (and the same owner, group and mode as a new file beside it would have) is
// replaced by a new file renamed over it: whatever happens, it holds one text or the other. A
// process killed between the new file's making and the rename leaves the new file beside it,
// named as the file with a dot and six characters that make the name unique ("KWZ6.ini.a1B2c3").
// Any other file is rewritten in place, room for a longer text reserved first; a call that fails
// there has the old text written back and the file cut to its old length. When that fails too,
// *damaged (when given) is set: the file may hold neither text. A call that fails at the
// reservation has changed no byte of the text, and is not damaged; the part of the room that the
// file system kept may stay allocated past the file's end when the cut fails too. A process
// killed or a machine stopped in the middle of an in-place rewrite can leave the new text's start
// over the old text's end; for a new text longer than a page (4 KiB), its first 4,096 bytes or a
// multiple of them and nothing after them; or, for a longer text where the file system has no
// fallocate, the old text followed by the new text's end or only part of it.
bool WritePrivateProfileStrings(const std::vector<ProfileEntry>& entries, const std::string& file,
                                bool* damaged = nullptr);

}  // namespace platform
