#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "host/breakpoints.h"
#include "host/message_store.h"
#include "host/settings.h"
#include "platform/host_file.h"
#include "platform/process_priority.h"
#include "platform/profile.h"
#include "support/test_host.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LogPrintf, FormatsOneEntryAndCutsAt8191) {
    CRecordingHost host;
    LogPrintf("A %d%%", 5);
    std::string big(9000, 'x');
    LogPrintf("%s", big.c_str());
    auto lines = host.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "A 5%");
    EXPECT_EQ(lines[1].size(), 8191u);
}

TEST(LogPrintf, WithoutHostStoresNothing) {
    SetHost(nullptr);
    EXPECT_EQ(LogPrintf("nobody %d\r\n", 1), 0);
}

TEST(MessageStore, Keeps501NewestAndDropsWhenBusy) {
    CMessageStore store;
    for (int i = 0; i < 600; ++i) store.AppendLine(std::to_string(i).c_str());
    auto entries = store.SnapshotWait();
    ASSERT_EQ(entries.size(), 501u);
    EXPECT_EQ(entries.front(), "99");
    EXPECT_EQ(entries.back(), "599");
}

TEST(MessageStore, ConcurrentWritersNeverCorrupt) {
    CMessageStore store;
    auto writer = [&] {
        for (int i = 0; i < 20000; ++i) store.AppendLine("line\r\n");
    };
    std::thread a(writer), b(writer);
    a.join();
    b.join();
    for (const auto& e : store.SnapshotWait()) EXPECT_EQ(e, "line\r\n");
}

TEST(BreakPointList, AddRemoveContainsToStrings) {
    CBreakPointList list;
    EXPECT_FALSE(list.Contains(0));
    list.Add(0x06004000);
    list.Add(0x06004000);
    list.Remove(0x06004000);
    EXPECT_TRUE(list.IsEmpty());

    list.Add(0x1A);
    list.Add(0x06000000);
    list.Add(0x1A);
    list.Remove(0x12345678);  // absent: nothing changes
    CBreakPointList copy = list;
    copy.Remove(0x1A);
    std::vector<std::string> texts = {"old"};
    list.ToStrings(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"0000001A", "06000000", "0000001A"}));
    copy.ToStrings(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"06000000"}));
}

TEST(Settings, MissingFileIsWrittenWithDefaultsInOrder) {
    CScratchDir dir;
    CSettings s;
    s.m_bSetTime = 0;
    s.ReadSettings();
    EXPECT_EQ(s.m_bMsgVdp2 | s.m_bMsgVdp1 | s.m_bMsgSmpc | s.m_bMsgScu | s.m_bMsgScsp, 0);
    EXPECT_EQ(s.m_bInstSh2Pri | s.m_bInstSh2Slv | s.m_bInstMC68K, 0);
    EXPECT_EQ(s.m_bSetTime, 1);
    EXPECT_EQ(s.m_nAreaCode, 1);
    EXPECT_EQ(s.m_bVideoOn & s.m_bNBG0 & s.m_bNBG1 & s.m_bNBG2 & s.m_bNBG3 & s.m_bVDP1, 1);
    EXPECT_EQ(Slurp("KWZ6.ini"),
              "[msg]\nvdp2=FALSE\nvdp1=FALSE\nsmpc=FALSE\nscu=FALSE\nscsp=FALSE\n"
              "[inst]\nSh2Pri=FALSE\nSh2Slv=FALSE\nMC68K=FALSE\n"
              "[SMPC]\nSetTime=TRUE\nAreaCode=1\n"
              "[VIDEO]\nON=TRUE\nNBG0=TRUE\nNBG1=TRUE\nNBG2=TRUE\nNBG3=TRUE\nVDP1=TRUE\n");
}

TEST(Settings, ValuesAreReadExactlyAndKeysCaseInsensitively) {
    CScratchDir dir;
    struct Case {
        const char* file;
        uint8_t vdp2;
        int32_t area;
        uint8_t nbg0;
    } cases[] = {
        {"[MSG]\r\nVDP2 = TRUE \r\n[smpc]\r\nareacode=4\r\n", 1, 4, 0},
        {"[msg]\nvdp2=true\n[SMPC]\nAreaCode=-1\n", 0, 1, 0},
        {"[msg]\n[SMPC]\nAreaCode=x\n[VIDEO]\nNBG0=TRUE\n", 0, 0, 1},
        {"[SMPC]\nAreaCode= 12abc\n", 0, 12, 0},
    };
    for (const Case& c : cases) {
        std::ofstream("KWZ6.ini", std::ios::binary) << c.file;
        CSettings s;
        s.ReadSettings();
        EXPECT_EQ(s.m_bMsgVdp2, c.vdp2) << c.file;
        EXPECT_EQ(s.m_nAreaCode, c.area) << c.file;
        EXPECT_EQ(s.m_bNBG0, c.nbg0) << c.file;
        EXPECT_EQ(s.m_bSetTime, 0) << c.file;  // a missing key is off, whatever its default
    }
}

TEST(Settings, WriteKeepsOtherKeysAndWritesNonZeroAsTrue) {
    CScratchDir dir;
    std::ofstream("KWZ6.ini", std::ios::binary) << "; mine\n[other]\nkeep=1\n[msg]\nextra=yes\n";
    CSettings s;
    s.ReadSettings();
    s.m_bMsgScu = 2;
    s.m_nAreaCode = -7;
    s.WriteSettings();
    EXPECT_EQ(platform::GetPrivateProfileString("other", "keep", "", "KWZ6.ini"), "1");
    EXPECT_EQ(platform::GetPrivateProfileString("msg", "extra", "", "KWZ6.ini"), "yes");
    EXPECT_EQ(platform::GetPrivateProfileString("msg", "scu", "", "KWZ6.ini"), "TRUE");
    CSettings back;
    back.ReadSettings();
    EXPECT_EQ(back.m_bMsgScu, 1);
    EXPECT_EQ(back.m_nAreaCode, -7);
}

TEST(Profile, LongValueIsCutToTheBuffer) {
    CScratchDir dir;
    std::ofstream("p.ini") << "[s]\nk=TRUE" << std::string(700, 'E') << "\n";
    EXPECT_EQ(platform::GetPrivateProfileString("s", "k", "d", "p.ini", 640).size(), 639u);
    EXPECT_EQ(platform::GetPrivateProfileString("s", "missing", "d", "p.ini", 640), "d");
    EXPECT_EQ(platform::GetPrivateProfileInt("s", "missing", -1, "none.ini"), -1);
}

mode_t Mode(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode;
}

TEST(Profile, WriteKeepsModeLinksAndWritesThroughALink) {
    CScratchDir dir;
    std::ofstream("real.ini") << "[s]\nk=1\n";
    ASSERT_EQ(chmod("real.ini", 0640), 0);
    ASSERT_EQ(link("real.ini", "hard.ini"), 0);
    ASSERT_EQ(symlink("real.ini", "KWZ6.ini"), 0);
    EXPECT_TRUE(platform::WritePrivateProfileString("s", "k", "2", "KWZ6.ini"));
    EXPECT_TRUE(S_ISLNK(Mode("KWZ6.ini")));
    EXPECT_EQ(Mode("real.ini") & 07777, 0640u);
    EXPECT_EQ(Slurp("hard.ini"), "[s]\nk=2\n");  // the other link sees the new text
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              3);  // nothing left beside them
}

TEST(Profile, AFileThatCannotBeReadOrWrittenStaysAsItIs) {
    CScratchDir dir;
    CAsUser::Give(".");  // the directory is writable: only the file's own state protects it
    struct Case {
        const char* name;
        mode_t mode;  // 0: a FIFO
    } cases[] = {{"readonly.ini", 0444}, {"writeonly.ini", 0200}, {"none.ini", 0}, {"fifo.ini", 0}};
    for (const Case& c : cases) {
        if (std::string(c.name) == "fifo.ini") {
            ASSERT_EQ(mkfifo(c.name, 0644), 0);
        } else {
            std::ofstream(c.name) << "[s]\nk=mine\n";
            ASSERT_EQ(chmod(c.name, c.mode), 0);
        }
        CAsUser::Give(c.name);
        const mode_t before = Mode(c.name);
        bool written = true;
        {
            CAsUser user;
            written = platform::WritePrivateProfileString("s", "k", "new", c.name);
        }
        EXPECT_FALSE(written) << c.name;
        EXPECT_EQ(Mode(c.name), before) << c.name;
        if (S_ISREG(before)) {
            ASSERT_EQ(chmod(c.name, 0600), 0);  // readable again, also when the tests are the user
            EXPECT_EQ(Slurp(c.name), "[s]\nk=mine\n") << c.name;
        }
    }
}

TEST(Settings, UnreadableOrUncreatableFileLeavesTheDefaultsAndTheFile) {
    CScratchDir dir;
    ASSERT_EQ(chmod(".", 0555), 0);  // nothing can be created here (as root: not by the user)
    {
        CAsUser user;
        CSettings s;
        s.m_bNBG0 = 0;
        s.ReadSettings();
        EXPECT_EQ(s.m_fileState, CSettings::FileState::kNotCreated);
        EXPECT_EQ(s.m_bNBG0 & s.m_bVideoOn & s.m_bSetTime, 1);  // the defaults, not all off
        EXPECT_EQ(s.m_nAreaCode, 1);
    }
    EXPECT_FALSE(std::filesystem::exists("KWZ6.ini"));
    ASSERT_EQ(chmod(".", 0755), 0);
    CAsUser::Give(".");
    std::ofstream("KWZ6.ini") << "[VIDEO]\nON=FALSE\n";
    ASSERT_EQ(chmod("KWZ6.ini", 0200), 0);
    CAsUser::Give("KWZ6.ini");
    {
        CAsUser user;
        CSettings s;
        s.ReadSettings();
        EXPECT_EQ(s.m_fileState, CSettings::FileState::kUnreadable);
        EXPECT_EQ(s.m_bVideoOn, 1);
        EXPECT_EQ(s.WriteSettings(), 0);
    }
    EXPECT_EQ(Mode("KWZ6.ini") & 07777, 0200u);
    ASSERT_EQ(chmod("KWZ6.ini", 0600), 0);
    EXPECT_EQ(Slurp("KWZ6.ini"), "[VIDEO]\nON=FALSE\n");
}

// Raise sets every thread, one started before it too, to high priority (or as far as allowed),
// or, refused, changes nothing and says why; Restore gives every thread its old value.
TEST(ProcessPriority, RaiseReachesEveryThreadAndRestoreGivesTheOldValueBack) {
    using platform::CProcessPriority;
    std::mutex lock;
    std::condition_variable changed;
    int otherId = 0;
    bool done = false;
    std::thread other([&] {
        std::unique_lock<std::mutex> held(lock);
        otherId = int(syscall(SYS_gettid));
        changed.notify_all();
        changed.wait(held, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return otherId != 0; });
    }
    const int before = CProcessPriority::CurrentNice();
    CProcessPriority priority;
    if (priority.Raise()) {
        EXPECT_TRUE(priority.Raised());
        const int raised = CProcessPriority::CurrentNice();
        EXPECT_GE(raised, platform::kHighPriorityNice);
        EXPECT_TRUE(raised < before || before <= platform::kHighPriorityNice);
        EXPECT_EQ(CProcessPriority::NiceOf(otherId), raised);
        EXPECT_TRUE(priority.Raise());  // a second raise keeps the first's old value
    } else {
        EXPECT_FALSE(priority.Error().empty());
        EXPECT_FALSE(priority.Raised());
        EXPECT_EQ(CProcessPriority::CurrentNice(), before);
    }
    priority.Restore();
    priority.Restore();  // nothing more to give back
    EXPECT_EQ(CProcessPriority::CurrentNice(), before);
    EXPECT_EQ(CProcessPriority::NiceOf(otherId), before);
    {
        std::lock_guard<std::mutex> held(lock);
        done = true;
    }
    changed.notify_all();
    other.join();
}

size_t EntriesHere() {
    return size_t(std::distance(std::filesystem::directory_iterator("."),
                                std::filesystem::directory_iterator()));
}

// On a full disk a longer text is refused before the file is touched, both when it is written
// beside and renamed over (one link) and when it is rewritten in place (a hard link); a text that
// fits is still written, and nothing is left beside. The same where the file system has no
// fallocate.
TEST(Profile, AFullDiskLeavesTheOldTextWhole) {
    const std::string old = "[s]\nk=1\n[t]\nkeep=yes\n";
    struct Case {
        const char* value;
        uint64_t limit;
        bool written;
    } cases[] = {
        {"a longer value", old.size(), false},      // no room past the old end
        {"a longer value", old.size() + 3, false},  // room for part of the growth only
        {"a longer value", kNoFileSizeLimit, true},
        {"2", old.size(), true},  // as long as before
        {"", old.size(), true},   // shorter
    };
    for (Fallocate fallocate : {Fallocate::kWorks, Fallocate::kNotSupported}) {
        for (bool linked : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(linked ? "hard-linked" : "one link") +
                             (fallocate == Fallocate::kWorks ? "" : ", no fallocate") +
                             ", value \"" + c.value + "\", limit " + std::to_string(c.limit));
                CScratchDir dir;
                std::ofstream("KWZ6.ini", std::ios::binary) << old;
                if (linked) {
                    ASSERT_EQ(link("KWZ6.ini", "other.ini"), 0);
                }
                const int result = WithFileSizeLimit(
                    c.limit,
                    [&c] {
                        errno = 0;
                        if (platform::WritePrivateProfileString("s", "k", c.value, "KWZ6.ini")) {
                            return 1;
                        }
                        return errno == EFBIG ? 0 : 2;
                    },
                    fallocate);
                EXPECT_EQ(result, c.written ? 1 : 0);
                const std::string expected =
                    c.written ? "[s]\nk=" + std::string(c.value) + "\n[t]\nkeep=yes\n" : old;
                EXPECT_EQ(Slurp("KWZ6.ini"), expected);
                if (linked) {
                    EXPECT_EQ(Slurp("other.ini"), expected);
                }
                EXPECT_EQ(EntriesHere(), linked ? 2u : 1u);
            }
        }
    }
}

nlink_t Links(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_nlink;
}

// One file call that fails once (EIO) leaves the old text and a failure with that error, or,
// where no such call was needed, the new text: never a mix. A file rewritten in place (a hard
// link) has its old text written back; one replaced by a new file (one link) never changed. The
// file keeps its links either way, with fallocate and where it is not supported alike.
TEST(Profile, AFileCallThatFailsOnceLeavesOneTextWhole) {
    const std::string old = "[s]\nk=old value\n[t]\nkeep=yes\n";
    const char* const values[] = {"x", "new value", "a much longer value"};
    const FailingCall calls[] = {FailingCall::kFirstWrite, FailingCall::kSecondWrite,
                                 FailingCall::kTruncate, FailingCall::kFlush};
    const char* const callNames[] = {"first write", "second write", "truncate", "flush"};
    for (Fallocate fallocate : {Fallocate::kWorks, Fallocate::kNotSupported}) {
        for (bool linked : {false, true}) {
            for (size_t c = 0; c < std::size(calls); ++c) {
                for (const std::string value : values) {
                    SCOPED_TRACE(std::string(linked ? "hard-linked" : "one link") +
                                 (fallocate == Fallocate::kWorks ? "" : ", no fallocate") + ", " +
                                 callNames[c] + " fails, value \"" + value + "\"");
                    CScratchDir dir;
                    std::ofstream("KWZ6.ini", std::ios::binary) << old;
                    if (linked) {
                        ASSERT_EQ(link("KWZ6.ini", "other.ini"), 0);
                    }
                    bool damaged = true, failed = false, written = false;
                    int error = 0;
                    {
                        CFailingFileCall failing(calls[c], fallocate);
                        errno = 0;
                        written = platform::WritePrivateProfileStrings({{"s", "k", value}},
                                                                       "KWZ6.ini", &damaged);
                        error = errno;
                        failed = failing.Failed();
                    }
                    EXPECT_EQ(written, !failed);
                    if (!written) {
                        EXPECT_EQ(error, EIO);
                    }
                    EXPECT_FALSE(damaged);
                    // Every write has a first write and a flush.
                    if (calls[c] == FailingCall::kFirstWrite || calls[c] == FailingCall::kFlush) {
                        EXPECT_TRUE(failed);
                    }
                    const std::string expected =
                        written ? "[s]\nk=" + value + "\n[t]\nkeep=yes\n" : old;
                    EXPECT_EQ(Slurp("KWZ6.ini"), expected);
                    if (linked) {
                        EXPECT_EQ(Slurp("other.ini"), expected);
                    }
                    EXPECT_EQ(Links("KWZ6.ini"), linked ? 2u : 1u);
                    EXPECT_EQ(EntriesHere(), linked ? 2u : 1u);
                }
            }
        }
    }
}

// A process killed right after the room for a longer text is reserved leaves the old text, with
// no tail of zero bytes.
TEST(Profile, AKillAfterTheRoomIsReservedLeavesTheOldText) {
    CScratchDir dir;
    const std::string old = "[s]\nk=1\n";
    std::ofstream("KWZ6.ini", std::ios::binary) << old;
    ASSERT_EQ(link("KWZ6.ini", "other.ini"), 0);  // rewritten in place
    const int result = WithFileSizeLimit(kNoFileSizeLimit, [] {
        platform::FileCalls calls;
        calls.fallocate = [](int fd, int mode, off_t offset, off_t length) -> int {
            std::_Exit(fallocate(fd, mode, offset, length) == 0 ? 3 : 4);  // killed here
        };
        platform::ReplaceFileCalls(calls);
        platform::WritePrivateProfileString("s", "k", "a longer value", "KWZ6.ini");
        return 0;
    });
    EXPECT_EQ(result, 3);
    EXPECT_EQ(Slurp("KWZ6.ini"), old);
}

// A refused reservation for a longer text (a hard link: rewritten in place) gives back what it
// had reserved before it failed, as a full ext4 keeps it, and the failure keeps its error.
TEST(Profile, ARefusedReservationGivesBackTheRoomItGot) {
    static int s_error = 0;
    for (int error : {ENOSPC, EDQUOT, EIO}) {
        SCOPED_TRACE(std::strerror(error));
        CScratchDir dir;
        const std::string old = "[s]\nk=1\n";
        std::ofstream("KWZ6.ini", std::ios::binary) << old;
        ASSERT_EQ(link("KWZ6.ini", "other.ini"), 0);
        struct stat before {}, after {};
        ASSERT_EQ(stat("KWZ6.ini", &before), 0);
        s_error = error;
        platform::FileCalls calls;
        calls.fallocate = [](int fd, int mode, off_t offset, off_t length) -> int {
            fallocate(fd, mode, offset, length);  // reserves for real, then runs out
            errno = s_error;
            return -1;
        };
        const platform::FileCalls real = platform::ReplaceFileCalls(calls);
        errno = 0;
        const bool written =
            platform::WritePrivateProfileString("s", "k", std::string(64 * 1024, 'v'), "KWZ6.ini");
        const int failure = errno;
        platform::ReplaceFileCalls(real);
        EXPECT_FALSE(written);
        EXPECT_EQ(failure, error);
        EXPECT_EQ(Slurp("KWZ6.ini"), old);
        ASSERT_EQ(stat("KWZ6.ini", &after), 0);
        EXPECT_EQ(after.st_blocks, before.st_blocks);
    }
}

// When the old text cannot be written back either, the failure keeps the first call's error,
// whatever error the later calls give, and says that the file may be damaged.
TEST(Profile, AFailureThatCannotBeUndoneSaysTheFileMayBeDamaged) {
    const struct {
        FailingCall first;
        int laterError;
    } rows[] = {
        {FailingCall::kFirstWrite, EIO},
        {FailingCall::kFirstWrite, ENOSPC},
        {FailingCall::kTruncate, ENOSPC},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.first == FailingCall::kFirstWrite ? "write" : "truncate") +
                     " fails, then " + std::strerror(r.laterError));
        CScratchDir dir;
        std::ofstream("KWZ6.ini", std::ios::binary) << "[s]\nk=old value\n";
        ASSERT_EQ(link("KWZ6.ini", "other.ini"), 0);
        CFailingFileCall failing(r.first, Fallocate::kWorks, true, r.laterError);
        bool damaged = false;
        errno = 0;
        EXPECT_FALSE(platform::WritePrivateProfileStrings({{"s", "k", "x"}}, "KWZ6.ini", &damaged));
        EXPECT_EQ(errno, EIO);
        EXPECT_TRUE(damaged);
    }
}

// One OK writes all the options in one write of the file. On a full disk, where the keys that
// change shorten the file but the missing "AreaCode" lengthens it, the file keeps its old text
// byte for byte and the failure is told; with room, it takes all of them in the usual form.
TEST(Settings, AFullDiskKeepsTheOldOptionsWhole) {
    const std::string head =
        "; mine\n[msg]\nvdp2=FALSE\nvdp1=FALSE\nsmpc=FALSE\nscu=FALSE\nscsp=FALSE\n"
        "[inst]\nSh2Pri=FALSE\nSh2Slv=FALSE\nMC68K=FALSE\n[SMPC]\nSetTime=FALSE\n";
    const std::string tail =
        "[VIDEO]\nON=TRUE\nNBG0=TRUE\nNBG1=TRUE\nNBG2=TRUE\nNBG3=TRUE\nVDP1=TRUE";
    const std::string old = head + tail;  // no AreaCode, no final newline
    for (Fallocate fallocate : {Fallocate::kWorks, Fallocate::kNotSupported}) {
        for (bool linked : {false, true}) {
            SCOPED_TRACE(std::string(linked ? "hard-linked" : "one link") +
                         (fallocate == Fallocate::kWorks ? "" : ", no fallocate"));
            CScratchDir dir;
            std::ofstream("KWZ6.ini", std::ios::binary) << old;
            if (linked) {
                ASSERT_EQ(link("KWZ6.ini", "other.ini"), 0);
            }
            CSettings chosen;
            chosen.ReadSettings();
            chosen.m_bMsgVdp2 = chosen.m_bMsgScu = 1;
            chosen.m_nAreaCode = 4;
            auto write = [&chosen] {
                errno = 0;
                return chosen.WriteSettings() == 1 ? 1 : errno == EFBIG ? 0 : 2;
            };
            EXPECT_EQ(WithFileSizeLimit(old.size(), write, fallocate), 0);
            EXPECT_EQ(Slurp("KWZ6.ini"), old);
            EXPECT_EQ(EntriesHere(), linked ? 2u : 1u);
            EXPECT_EQ(WithFileSizeLimit(kNoFileSizeLimit, write, fallocate), 1);
            std::string now = head + "AreaCode=4\n" + tail + "\n";
            now.replace(now.find("vdp2=FALSE"), 10, "vdp2=TRUE");
            now.replace(now.find("scu=FALSE"), 9, "scu=TRUE");
            EXPECT_EQ(Slurp("KWZ6.ini"), now);
        }
    }
}

// The options of a WriteSettings that the file could not take are what ReadSettings gives for
// the rest of the run, until a write succeeds.
TEST(Settings, OptionsTheFileCouldNotTakeHoldForTheRun) {
    CScratchDir dir;
    CSettings defaults;
    defaults.WriteDefaultSettings();
    const std::string before = Slurp("KWZ6.ini");
    ASSERT_EQ(chmod("KWZ6.ini", 0444), 0);
    CAsUser::Give("KWZ6.ini");
    CSettings chosen;
    chosen.ReadSettings();
    chosen.m_bMsgScu = 1;
    chosen.m_nAreaCode = 4;
    {
        CAsUser user;
        errno = 0;
        EXPECT_EQ(chosen.WriteSettings(), 0);
        EXPECT_EQ(errno, EACCES);
    }
    EXPECT_EQ(Slurp("KWZ6.ini"), before);
    CSettings read;
    read.ReadSettings();
    EXPECT_EQ(read.m_bMsgScu, 1);
    EXPECT_EQ(read.m_nAreaCode, 4);
    EXPECT_EQ(read.m_fileState, CSettings::FileState::kRead);

    ASSERT_EQ(chmod("KWZ6.ini", 0644), 0);
    EXPECT_EQ(chosen.WriteSettings(), 1);
    platform::WritePrivateProfileString("SMPC", "AreaCode", "12", "KWZ6.ini");
    read.ReadSettings();  // from the file again
    EXPECT_EQ(read.m_nAreaCode, 12);
    EXPECT_EQ(read.m_bMsgScu, 1);
}

}  // namespace
