#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "machine/host/breakpoints.h"
#include "machine/host/message_store.h"
#include "machine/host/settings.h"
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

}  // namespace
