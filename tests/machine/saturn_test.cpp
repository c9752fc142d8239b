/*
 * Tests Power On and Off together with the files the machine opens: BIOS images that are missing,
 * short, oversized, huge or not regular files, and the data files bakup.ram, KWZ6.ini and Smem.dat
 * when they cannot be read or made. Each test builds a CSaturn over a scratch directory with a
 * CRecordingHost. It then checks what PowerOn returns, the exact lines logged and what the bus
 * reads back. The data-file cases set up permissions with CAsUser::Give and build the machine
 * inside a CAsUser scope. After each case they check that the existing file was left as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "machine/memory_bus.h"
#include "scu/scu.h"
#include "smpc/smpc.h"
#include "support/machine_fixture.h"
#include "vdp2/vdp2.h"

namespace {

TEST(Saturn, PowerOnWithAMissingBiosLogsAndPowerOffEnds) {
    CScratchDir dir;
    CRecordingHost host;
    {
        CSaturn m(dir.File("missing.bin"));
        // A missing BIOS makes PowerOn return 0, yet the machine counts as powered on, with no
        // thread and no SH2 reset logged. The CPU headers are still logged, and PowerOff still
        // ends the log with the OFF line, with no message box.
        EXPECT_EQ(m.PowerOn(), 0);
        EXPECT_TRUE(m.IsPoweredOn());
        EXPECT_FALSE(m.ThreadRunning());
        m.m_nPowerOffDelayMs = 0;
        m.PowerOff();
    }
    auto lines = host.Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "**** Saturn Power [ON] ****\r\n");
    EXPECT_TRUE(host.HasLine("\r\nPrimary Cpu ---\r\n"));
    EXPECT_TRUE(host.HasLine("\r\nSecondary Cpu ---\r\n"));
    EXPECT_TRUE(host.HasLine("Cannot open rom file \"" + dir.File("missing.bin") + "\"\r\n"));
    EXPECT_EQ(host.CountContaining("SH2 Processor reset."), 0u);
    EXPECT_EQ(lines.back(), "**** Saturn Power [OFF] ****\r\n");
    EXPECT_TRUE(host.Boxes().empty());
}

TEST(Saturn, ShortBiosFillsItsBytesAndLeavesTheRestZero) {
    std::vector<uint8_t> bios = SpinBios(600);
    bios[599] = 0x77;
    MachineFixture f(Variant::V06, bios);
    // Byte 599 is the last byte of the 600-byte image; the long word from 600 onward reads zero.
    // The two resets are those of the master and the slave.
    EXPECT_EQ(f.Read(599, ACCESS_BYTE), 0x77u);
    EXPECT_EQ(f.Read(600, ACCESS_LONG), 0u);
    EXPECT_EQ(f.host.CountContaining("SH2 Processor reset.\r\n"), 2u);
    EXPECT_EQ(f.host.CountContaining("File: ["), 1u);
}

TEST(Saturn, OversizedBiosLoadsItsFirst512KAndSaysSo) {
    std::vector<uint8_t> bios = SpinBios(0x80000 + 100);
    bios[0x7FFFF] = 0x5A;
    bios[0x80000] = 0xEE;
    MachineFixture f(Variant::V06, bios);
    // Only the first 0x80000 bytes (512 KiB) are loaded: the byte at 0x7FFFF is kept, and the one
    // at 0x80000 is dropped and noted in the log.
    EXPECT_EQ(f.Read(0x7FFFF, ACCESS_BYTE), 0x5Au);
    EXPECT_EQ(f.host.CountContaining("the rest was ignored"), 1u);
}

TEST(Saturn, ADirectoryAsBiosCannotBeOpened) {
    CScratchDir dir;
    CRecordingHost host;
    CSaturn m(dir.Path().string());
    m.m_nPowerOffDelayMs = 0;
    EXPECT_EQ(m.PowerOn(), 0);
    EXPECT_EQ(host.CountContaining("Cannot open rom file"), 1u);
}

TEST(Saturn, BiosThatIsNoRegularFileIsRefusedAtOnce) {
    CScratchDir dir;
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    for (const std::string& path : {dir.File("fifo"), std::string("/dev/zero")}) {
        CRecordingHost host;
        CSaturn m(path);
        m.m_nPowerOffDelayMs = 0;
        EXPECT_EQ(m.PowerOn(), 0) << path;  // a FIFO opened for reading would block here
        EXPECT_TRUE(host.HasLine("Cannot open rom file \"" + path + "\"\r\n")) << path;
        EXPECT_FALSE(m.ThreadRunning());
    }
}

TEST(Saturn, HugeBiosIsReadOnlyAsFarAsItFitsAndItsSizeIsLogged) {
    CScratchDir dir;
    dir.Write("bios.bin", SpinBios());
    // 200 << 20 is 209,715,200 bytes. truncate makes the file sparse, so it takes no disk space.
    ASSERT_EQ(truncate(dir.File("bios.bin").c_str(), 200LL << 20), 0);  // sparse
    CRecordingHost host;
    CSaturn m(dir.File("bios.bin"));
    m.m_nPowerOffDelayMs = 0;
    EXPECT_EQ(m.PowerOn(false), 1);
    EXPECT_TRUE(
        host.HasLine("BIOS file is 209715200 bytes: only the first 524288 were loaded, the rest "
                     "was ignored\r\n"));
    // The spin code's word at 0x100 shows that the first 524,288 bytes still loaded.
    EXPECT_EQ(bus_read(*m.m_pBus, 0x100, ACCESS_LONG), 0xAFFE0009u);
}

TEST(Saturn, DataFilesThatCannotBeUsedAreKeptAndSaidAndNeverWaitedOn) {
    struct Case {
        const char* file;
        bool fifo;  // else a file its user may write but not read
        const char* line;
    } cases[] = {
        {"bakup.ram", false, "Cannot open backup RAM file \"bakup.ram\" (Permission denied)"},
        {"KWZ6.ini", false, "Cannot read the settings file \"KWZ6.ini\" (Permission denied)"},
        {"Smem.dat", false, "SMPC : Cannot read \"Smem.dat\""},
        {"bakup.ram", true, "Cannot open backup RAM file \"bakup.ram\""},
        {"KWZ6.ini", true, "Cannot read the settings file \"KWZ6.ini\""},
        {"Smem.dat", true, "SMPC : Cannot read \"Smem.dat\""},
    };
    // Each case makes the data file either write-only (mode 0200) or a FIFO. PowerOn must still
    // return 1, log one line for that file and leave the file as it was.
    for (const Case& c : cases) {
        CScratchDir dir;
        dir.Write("bios.bin", SpinBios());
        CAsUser::Give(".");
        if (c.fifo) {
            ASSERT_EQ(mkfifo(c.file, 0666), 0);
        } else {
            dir.Write(c.file, {'s', 'a', 'v', 'e', 's'});
            ASSERT_EQ(chmod(c.file, 0200), 0);
        }
        CAsUser::Give(c.file);
        CRecordingHost host;
        int on = -1;
        {
            CAsUser user;
            CSaturn m(dir.File("bios.bin"));
            m.m_nPowerOffDelayMs = 0;
            on = m.PowerOn(false);
            m.PowerOff();
        }
        EXPECT_EQ(on, 1) << c.file;
        EXPECT_EQ(host.CountContaining(c.line), 1u) << c.file << (c.fifo ? " (FIFO)" : "");
        struct stat st {};
        ASSERT_EQ(lstat(c.file, &st), 0);
        if (c.fifo) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.file;
        } else {
            // Read permission is given back first, because mode 0200 would stop the contents from
            // being read back.
            ASSERT_EQ(chmod(c.file, 0600), 0);
            EXPECT_EQ(dir.Read(c.file), (std::vector<uint8_t>{'s', 'a', 'v', 'e', 's'})) << c.file;
        }
    }
}

// The data files that are missing and cannot be made are told once at Power On, one line for each
// reason seen, and the machine works without them: a folder that cannot be written keeps all three
// from being made; a disk with room for the settings file and Smem.dat but not for the 64 KB of
// backup RAM keeps only that one (and says nothing of the folder being unwritable).
TEST(Saturn, DataFilesThatCannotBeMadeAreToldWithTheReasonSeen) {
    struct Case {
        bool readOnlyFolder;
        uint64_t limit;
        const char* files;
        int error;
        bool made;  // KWZ6.ini and Smem.dat
    } cases[] = {
        {true, kNoFileSizeLimit, "\"KWZ6.ini\", \"bakup.ram\", \"Smem.dat\"", EACCES, false},
        {false, 4096, "\"bakup.ram\"", EFBIG, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        CScratchDir dir;
        dir.Write("bios.bin", SpinBios());
        CAsUser::Give(".");
        if (c.readOnlyFolder) {
            ASSERT_EQ(chmod(".", 0555), 0);
        }
        const int result = WithFileSizeLimit(c.limit, [&] {
            CRecordingHost host;
            {
                CAsUser user;
                CSaturn m(dir.File("bios.bin"));
                m.m_nPowerOffDelayMs = 0;
                EXPECT_EQ(m.PowerOn(false), 1);
                // With no backup RAM file, the backup RAM byte reads 0.
                EXPECT_EQ(bus_read(*m.m_pBus, 0x00180001, ACCESS_BYTE), 0u);  // no file: reads 0
            }
            const std::string reason = std::string(" (") + std::strerror(c.error) + ")";
            const std::string line = "Cannot create " + std::string(c.files) +
                                     " in the current directory \"" + dir.Path().string() + "\"" +
                                     reason + "\r\n";
            EXPECT_TRUE(host.HasLine(line)) << line;
            // Only one folder line is logged. Besides it, backup RAM gets its own line with the
            // same reason, and no "cannot be written" line appears.
            EXPECT_EQ(host.CountContaining("in the current directory"), 1u);
            EXPECT_EQ(host.CountContaining("Cannot create backup RAM file \"bakup.ram\"" + reason),
                      1u);
            EXPECT_EQ(host.CountContaining("cannot be written"), 0u);
            // The result tells the caller outside WithFileSizeLimit whether any expectation in the
            // callback failed.
            return ::testing::Test::HasFailure() ? 1 : 0;
        });
        EXPECT_EQ(result, 0);
        // The folder is made writable again before the exists checks and before the next case.
        chmod(".", 0755);
        EXPECT_EQ(std::filesystem::exists("KWZ6.ini"), c.made);
        EXPECT_EQ(std::filesystem::exists("Smem.dat"), c.made);
        EXPECT_FALSE(std::filesystem::exists("bakup.ram"));
    }
}

TEST(Saturn, SettingsReachTheChipsAndReloadTakesTheFile) {
    MachineFixture f;
    // These are the defaults before the settings file is written: no VDP2 log, area code 1.
    EXPECT_EQ(f.m.m_pVdp2->m_bLog.load(), 0);
    EXPECT_EQ(f.m.m_pSmpc->m_nAreaCode.load(), 1);
    CSettings s;
    s.ReadSettings();
    s.m_bMsgVdp2 = s.m_bMsgScu = 1;
    s.m_nAreaCode = 4;
    s.m_bSetTime = 0;
    s.WriteSettings();
    // ReloadSettings must take the values just written to the file and pass them on to VDP2, SCU
    // and SMPC.
    f.m.ReloadSettings();
    EXPECT_EQ(f.m.m_pVdp2->m_bLog.load(), 1);
    EXPECT_EQ(f.m.m_pScu->m_bLog.load(), 1);
    EXPECT_EQ(f.m.m_pSmpc->m_nAreaCode.load(), 4);
    EXPECT_EQ(f.m.m_pSmpc->m_bSetTime.load(), 0);
}

TEST(Saturn, EarlierProgramLogsNoOffLine) {
    MachineFixture f(Variant::V03);
    // The V03 variant powers off without the OFF line.
    f.m.PowerOff();
    EXPECT_EQ(f.host.CountContaining("Power [OFF]"), 0u);
    EXPECT_FALSE(f.m.IsPoweredOn());
}

}  // namespace
