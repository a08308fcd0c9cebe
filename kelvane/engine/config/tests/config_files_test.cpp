// Writing the text back, merging reads, disk files and the data opener hook.
#include "configtext.h"
#include "kelvane/config/ldataopener.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace Kelvane_lib;

namespace {

// Tests that configuration text survives writing and reading, that repeated reads merge, and that
// files are reached in the right way. The first tests work on memory streams; those on the
// ConfigDisk fixture run inside a temporary folder with relative names. There Load is tried with
// and without a registered opener, and TestOpener notes the names it was asked for in g_asked.
// Both the opener and the working directory are shared by the whole process, so the fixture
// restores them after each test.
TEST(ConfigWrite, ExactText)
{
    lConfigFile config;
    config.SetString("s", "k", "v");
    config.SetInt("s", "n", 3);
    config.SetString("Other Section", "empty", "");
    MemoryStream out;
    EXPECT_TRUE(config.Write(&out));
    EXPECT_EQ(out.Text(), "[s]\r\nk=\"v\"\r\nn=\"3\"\r\n[Other Section]\r\nempty=\"\"\r\n");
}

TEST(ConfigWrite, RoundTrip)
{
    lConfigFile config;
    config.SetString("plain", "key", "value");
    config.SetString("with blanks", "the key", "  padded value \t");
    config.SetString("with blanks", "quotes", "\"quoted\" and \"");
    // Written as three quotes in a row; removing the outer pair leaves the one that was stored.
    config.SetString("with blanks", "lone", "\"");
    config.SetString("symbols", "eq", "a=b#c[d]");
    config.SetString("symbols", "empty", "");
    // The empty section name is written as "[]" and has to come back as a section of its own.
    config.SetString("", "nameless", "1");
    MemoryStream out;
    ASSERT_TRUE(config.Write(&out));

    lConfigFile back;
    ASSERT_TRUE(ReadText(back, out.Text()));
    EXPECT_EQ(Dump(back), Dump(config));
    EXPECT_STREQ(back.GetString("with blanks", "the key", ""), "  padded value \t");
}

class FullStream : public MemoryStream {
public:
    int32_t Write(const void* buffer, int32_t count) override
    {
        // Takes at most 3 bytes: "[" still fits, while "section" is cut from 7 to 3 and makes the
        // write short.
        return MemoryStream::Write(buffer, count > 3 ? 3 : count);
    }
};

TEST(ConfigWrite, ShortWriteIsAFailure)
{
    lConfigFile config;
    config.SetString("section", "key", "value");
    FullStream out;
    EXPECT_FALSE(config.Write(&out));
}

TEST(ConfigRead, SecondReadMerges)
{
    lConfigFile config;
    ASSERT_TRUE(ReadText(config, "[a]\nx=1\ny=2\n[b]\nz=3\n"));
    ASSERT_TRUE(ReadText(config, "[B]\nz=30\nw=4\n[c]\nv=5\n[A]\nY=20\n"));
    // [B] and Y find the existing b and y despite their case; old spellings and positions stay, x
    // is untouched, and new names go to the end.
    EXPECT_EQ(Dump(config), "[a]x=1,y=20;[b]z=30,w=4;[c]v=5");
}

class ConfigDisk : public testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the change of folder, since TearDown needs it to return.
        ASSERT_NE(getcwd(m_cwd, sizeof m_cwd), nullptr);
        ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
    }
    void TearDown() override
    {
        lData_SetOpener(nullptr);
        // Leaves the temporary folder before m_dir, a member, is destroyed.
        EXPECT_EQ(chdir(m_cwd), 0);
    }

    TempDir m_dir;
    char m_cwd[4096];
};

TEST_F(ConfigDisk, SaveThenLoadFile)
{
    lConfigFile config;
    config.SetString("config", "xRes", "800");
    config.SetBool("config", "fullscreen", false);
    ASSERT_TRUE(config.SaveFile("render.local"));
    EXPECT_EQ(m_dir.Read("render.local"), "[config]\r\nxRes=\"800\"\r\nfullscreen=\"0\"\r\n");

    lConfigFile back;
    ASSERT_TRUE(back.LoadFile((m_dir / "render.local").c_str()));
    EXPECT_EQ(back.GetInt("config", "xRes", 0), 800);
    EXPECT_FALSE(back.GetBool("config", "fullscreen", true));
}

TEST_F(ConfigDisk, MissingOrEmptyFilesLeaveTheObjectAlone)
{
    m_dir.Write("empty.ini", "");
    lConfigFile config;
    config.SetInt("s", "k", 1);
    EXPECT_FALSE(config.LoadFile("absent.ini"));
    // Read accepts an empty stream, so this refusal comes from opening the file.
    EXPECT_FALSE(config.LoadFile("empty.ini"));
    EXPECT_FALSE(config.Load("absent.ini"));
    EXPECT_EQ(Dump(config), "[s]k=1");
    EXPECT_FALSE(config.SaveFile("no/such/folder/x.ini"));
    // A Linux device that fails writes for lack of space.
    EXPECT_FALSE(config.SaveFile("/dev/full"));
}

TEST_F(ConfigDisk, LoadReadsLooseFilesWithoutAGameOpener)
{
    m_dir.Write("config/Tracks.ini", "[default]\nlaps=3\n[canyon]\nmodel=c.scn\n");
    lConfigFile config;
    // The name differs from the file on disk in its separator and in the case of a letter, and
    // must still find it.
    ASSERT_TRUE(config.Load("config\\tracks.ini"));
    config.m_defaultSection = "default";
    EXPECT_EQ(config.GetInt("canyon", "laps", 0), 3);
    EXPECT_STREQ(config.GetString("canyon", "model", ""), "c.scn");
}

std::vector<std::string> g_asked;

lIOStreamSeekable* TestOpener(const char* name)
{
    g_asked.push_back(name);
    // Makes a new stream for each request because Load deletes the one it gets.
    return std::string(name) == "packed.ini" ? new MemoryStream("[p]\nk=packed\n") : nullptr;
}

TEST_F(ConfigDisk, LoadGoesThroughTheRegisteredOpener)
{
    m_dir.Write("loose.ini", "[l]\nk=loose\n");
    g_asked.clear();
    lData_SetOpener(TestOpener);
    lConfigFile config;
    EXPECT_TRUE(config.Load("packed.ini"));
    EXPECT_FALSE(config.Load("loose.ini")); // the game's opener decides, not the disk
    EXPECT_EQ(Dump(config), "[p]k=packed");
    EXPECT_EQ(g_asked, (std::vector<std::string>{"packed.ini", "loose.ini"}));

    lData_SetOpener(nullptr);
    EXPECT_TRUE(config.Load("loose.ini"));
    EXPECT_EQ(Dump(config), "[p]k=packed;[l]k=loose");
}

TEST_F(ConfigDisk, NamesOutsideTheDataFolderAreRefused)
{
    m_dir.Write("inside/a..b/x.ini", "[s]\nk=v\n");
    g_asked.clear();
    lData_SetOpener(TestOpener);
    // Covers parent folders with either separator, rooted paths, drive letters and the empty name.
    for (const char* name : {"../x.ini", "..", "a/../../x.ini", "a\\..\\x.ini", "/etc/passwd", "\\x.ini",
                             "C:\\x.ini", "c:x.ini", ""}) {
        lConfigFile config;
        const std::string log = CapturedOutput([&] { EXPECT_FALSE(config.Load(name)) << name; });
        EXPECT_NE(log.find("Refused data file name"), std::string::npos) << name;
    }
    // The opener was registered but not asked, so the refusal comes before it.
    EXPECT_TRUE(g_asked.empty());

    lData_SetOpener(nullptr);
    lConfigFile config;
    // Dots inside a longer name such as "a..b" do not mean the parent folder, and "." parts are
    // harmless too.
    EXPECT_TRUE(config.Load("inside/a..b/x.ini"));
    EXPECT_TRUE(config.Load("./inside\\.\\a..b/x.ini"));
}

} // namespace
