// Save storage against a documents folder of its own: locations, the checksum frame, saves that
// fail without losing the previous one, and the fallback folder.
#include "kelvane/platform/lassert.h"
#include "kelvane/platform/lcrc32.h"
#include "kelvane/storage/lstorage.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace Kelvane_lib;

namespace {

// The id uses a backslash, as the game writes it; on disk it becomes the folder Brindle with Skarn
// Frenzy inside it.
const char kLocation[] = "Brindle\\Skarn Frenzy";
const char kSave[] = "Skarn Frenzy";

// Builds the expected file by hand: the checksum, lowest byte first, then the payload. A checksum
// of 0x11223344 would give the bytes 44 33 22 11.
std::string Framed(const std::string& payload)
{
    const uint32_t crc = lCRC32(0, payload.data(), static_cast<uint32_t>(payload.size()));
    std::string frame(4, '\0');
    for (int i = 0; i < 4; ++i)
        frame[i] = static_cast<char>(crc >> (8 * i));
    return frame + payload;
}

// Keeps an environment variable and puts it back afterwards.
class SavedEnv {
public:
    explicit SavedEnv(const char* name) : m_name(name)
    {
        // The text is copied because a later setenv may invalidate the pointer from getenv. A
        // variable that was not set leaves m_value empty, and the destructor then removes it
        // instead of setting it to an empty string.
        if (const char* value = std::getenv(name))
            m_value = value;
    }
    ~SavedEnv()
    {
        if (m_value)
            setenv(m_name, m_value->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must live as long as the object; the fixture passes
    // literals.
    const char* m_name;
    std::optional<std::string> m_value;
};

// Files may grow to `bytes` only, as on a full disk: writes past it take what fits, then fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default this signal ends the process when a write passes the limit. With the signal
        // ignored, the write reports an error that the code under test can handle.
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the old handler returns. It applies to the whole process, so
        // the object should live only around the save being tested.
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old;
    sighandler_t m_oldHandler;
};

// Gives each test a documents folder and a current directory inside one temporary folder, so
// neither the normal path nor the fallback touches real saves.
class Storage : public testing::Test {
protected:
    void SetUp() override
    {
        // The old directory is stored before the change so that TearDown can leave the temporary
        // folder before the m_dir member is destroyed.
        ASSERT_NE(getcwd(m_cwd, sizeof m_cwd), nullptr);
        m_dir.MakeDir("documents");
        m_dir.MakeDir("cwd");
        ASSERT_EQ(chdir((m_dir / "cwd").c_str()), 0);
        setenv("XDG_DATA_HOME", (m_dir / "documents").c_str(), 1);
        m_storage.Init();
        // Init leaves the index at -1, and the file calls assert that it is 0. Tests that count
        // asserts depend on this selection.
        m_storage.SetCurrentDeviceIdx(0);
    }
    void TearDown() override { EXPECT_EQ(chdir(m_cwd), 0); }

    bool OpenLocation(bool create, const char* displayName = "Skarn Frenzy")
    {
        return m_storage.OpenSaveLocation(kLocation, displayName, nullptr, create, false);
    }
    bool Save(const std::string& payload, bool checksum = true)
    {
        return m_storage.SaveFile(kSave, payload.data(), static_cast<int32_t>(payload.size()), checksum);
    }
    // The payload loaded into a buffer of `size` bytes, or nullopt when the load failed.
    std::optional<std::string> Load(int32_t size, bool checksum = true)
    {
        std::string buffer(static_cast<size_t>(size), '\0');
        int32_t got = -1;
        if (!m_storage.LoadFile(kSave, buffer.data(), size, &got, checksum))
            return std::nullopt;
        // The buffer is cut to the count the load reported, so a large buffer does not add
        // trailing zeros to the result.
        return buffer.substr(0, static_cast<size_t>(got));
    }
    const std::string kFolder = "documents/Brindle/Skarn Frenzy";
    std::string SavePath() const { return kFolder + "/" + kSave; }

    // Both variables are captured when the fixture is built, before SetUp changes one and the
    // fallback test removes both. They are put back when the fixture is destroyed, even after a
    // failed test.
    SavedEnv m_xdg{"XDG_DATA_HOME"};
    SavedEnv m_home{"HOME"};
    TempDir m_dir;
    lStorage m_storage;
    char m_cwd[4096];
};

TEST_F(Storage, OpeningWithoutCreateMakesNothing)
{
    EXPECT_FALSE(m_storage.DoesExistSaveLocation(kLocation));
    EXPECT_FALSE(OpenLocation(false));
    EXPECT_FALSE(m_dir.Exists("documents/Brindle"));

    // A folder without its name file is not a location yet either.
    m_dir.MakeDir(kFolder);
    EXPECT_FALSE(OpenLocation(false));
    EXPECT_FALSE(m_dir.Exists(kFolder + "/_locname_.txt"));
}

TEST_F(Storage, CreatingMakesTheFolderChainAndTheNameFileOnce)
{
    ASSERT_TRUE(OpenLocation(true));
    EXPECT_TRUE(m_storage.CloseSaveLocation());
    // The length is spelled out so that the terminating zero is compared too: 12 characters and
    // the zero.
    EXPECT_EQ(m_dir.Read(kFolder + "/_locname_.txt"), std::string("Skarn Frenzy\0", 13));
    EXPECT_TRUE(m_storage.DoesExistSaveLocation(kLocation));
    EXPECT_TRUE(m_storage.DoesExistSaveLocation("Brindle/Skarn Frenzy"));

    // The second open offers another name, but the file from the first one has to stay unchanged.
    ASSERT_TRUE(OpenLocation(true, "Another Name"));
    m_storage.CloseSaveLocation();
    EXPECT_EQ(m_dir.Read(kFolder + "/_locname_.txt"), std::string("Skarn Frenzy\0", 13));

    ASSERT_TRUE(m_storage.OpenSaveLocation("Brindle\\Empty", "", nullptr, true, false));
    m_storage.CloseSaveLocation();
    EXPECT_EQ(m_dir.Read("documents/Brindle/Empty/_locname_.txt"), std::string(1, '\0'));
}

TEST_F(Storage, RoundTripWithAndWithoutChecksum)
{
    ASSERT_TRUE(OpenLocation(true));
    // The explicit length keeps the zero byte in the middle from ending the string, and 25 also
    // takes in the literal's own terminator. With the checksum in front the file has 29 bytes.
    const std::string payload("save data \0\x01\xff with bytes", 25);
    ASSERT_TRUE(Save(payload));
    EXPECT_EQ(m_dir.Read(SavePath()), Framed(payload));
    EXPECT_EQ(m_storage.GetFileSize(kSave), static_cast<int32_t>(payload.size()) + 4);
    EXPECT_EQ(Load(static_cast<int32_t>(payload.size())), payload);
    EXPECT_EQ(Load(1000), payload); // a larger buffer reports the bytes there are

    ASSERT_TRUE(Save(payload, false));
    EXPECT_EQ(m_dir.Read(SavePath()), payload);
    EXPECT_EQ(Load(1000, false), payload);

    // No data gives a file with nothing but a zero checksum. Loading it has to succeed and return
    // an empty payload, which is different from a failed load.
    EXPECT_TRUE(m_storage.SaveFile(kSave, nullptr, 0, true));
    EXPECT_EQ(m_dir.Read(SavePath()), std::string(4, '\0'));
    EXPECT_EQ(Load(10), "");
    EXPECT_FALSE(m_dir.Exists(SavePath() + ".tmp"));
    EXPECT_EQ(m_storage.GetFileSize("absent"), -1);
}

TEST_F(Storage, DamagedSavesAreRefused)
{
    ASSERT_TRUE(OpenLocation(true));
    const std::string payload = "records and unlocks";
    const std::string good = Framed(payload);
    struct Damage {
        const char* what;
        std::string bytes;
        const char* log;
    };
    // Index 2 lies inside the four checksum bytes, index 4 is the first payload byte and back()
    // the last, so both parts of the file and the ends of the payload are covered.
    std::string flippedCrc = good, flippedFirst = good, flippedLast = good;
    flippedCrc[2] ^= 0x10;
    flippedFirst[4] ^= 0x01;
    flippedLast.back() ^= 0x80;
    const Damage damages[] = {
        {"flipped checksum byte", flippedCrc, "Failed checksum!"},
        {"flipped first payload byte", flippedFirst, "Failed checksum!"},
        {"flipped last payload byte", flippedLast, "Failed checksum!"},
        {"truncated payload", good.substr(0, good.size() - 1), "Failed checksum!"},
        {"shorter than the frame", good.substr(0, 3), "is shorter than its checksum"},
    };
    for (const Damage& d : damages) {
        m_dir.Write(SavePath(), d.bytes);
        std::optional<std::string> loaded;
        const std::string log = CapturedOutput([&] { loaded = Load(100); });
        EXPECT_FALSE(loaded) << d.what;
        // The log text tells the two causes apart, since the return value is the same for a wrong
        // checksum and for a file too short to hold one.
        EXPECT_NE(log.find(d.log), std::string::npos) << d.what << "\n" << log;
    }

    // A buffer smaller than the payload checks only what it took, which fails.
    m_dir.Write(SavePath(), good);
    // The payload has 19 bytes and the buffer 18, so the checksum is computed over one byte too
    // few.
    EXPECT_FALSE(Load(static_cast<int32_t>(payload.size()) - 1));
}

TEST_F(Storage, AFailedSaveKeepsThePreviousOne)
{
    ASSERT_TRUE(OpenLocation(true));
    const std::string old = "the save from last time";
    ASSERT_TRUE(Save(old));
    const std::string bigger(100, 'n');

    {
        // The disk fills up part of the way through the payload.
        FileSizeLimit limit(24);
        // A limit of 24 bytes takes the checksum and 20 of the 100 payload bytes. The write comes
        // up short, so the temporary file is dropped and the old save is not replaced.
        EXPECT_FALSE(Save(bigger));
    }
    EXPECT_EQ(m_dir.Read(SavePath()), Framed(old));
    EXPECT_FALSE(m_dir.Exists(SavePath() + ".tmp"));
    EXPECT_EQ(Load(100), old);

    // The new file cannot even be created.
    m_dir.MakeDir(SavePath() + ".tmp");
    // A directory now holds the temporary file's name, so opening it for writing fails before any
    // data is written.
    EXPECT_FALSE(Save(bigger));
    EXPECT_EQ(m_dir.Read(SavePath()), Framed(old));
    // The directory has to go before the next save can succeed. The rmdir also shows that it was
    // left empty.
    ASSERT_EQ(rmdir((m_dir / SavePath() + ".tmp").c_str()), 0);

    ASSERT_TRUE(Save(bigger));
    EXPECT_EQ(m_dir.Read(SavePath()), Framed(bigger));
    EXPECT_FALSE(m_dir.Exists(SavePath() + ".tmp"));
}

TEST_F(Storage, ACopyHasTheSameBytesAndReplacesAnOlderCopy)
{
    ASSERT_TRUE(OpenLocation(true));
    std::string payload;
    for (int i = 0; i < 10000; ++i) // more than one buffer of the copy
        payload += static_cast<char>(i * 7);
    // With the checksum the file has 10004 bytes, so the copy takes two full blocks of 4096 and
    // one of 1812.
    ASSERT_TRUE(Save(payload));
    const std::string copy = kFolder + "/" + kSave + ".bad";
    m_dir.Write(copy, "an older copy");
    EXPECT_TRUE(m_storage.CopyFile(kSave, "Skarn Frenzy.bad"));
    EXPECT_EQ(m_dir.Read(copy), Framed(payload));

    // A copy that cannot be made leaves the older one.
    EXPECT_FALSE(m_storage.CopyFile("absent", "Skarn Frenzy.bad"));
    m_dir.MakeDir(copy + ".tmp");
    EXPECT_FALSE(m_storage.CopyFile(kSave, "Skarn Frenzy.bad"));
    ASSERT_EQ(rmdir((m_dir / copy + ".tmp").c_str()), 0);
    EXPECT_FALSE(m_storage.CopyFile(kSave, "../outside"));
    EXPECT_EQ(m_dir.Read(copy), Framed(payload));
    EXPECT_FALSE(m_dir.Exists(copy + ".tmp"));
}

TEST_F(Storage, FallbackFolderWithoutADocumentsFolder)
{
    // With both variables gone no documents folder is found, and the location falls back to Saves
    // below the current directory, which SetUp placed inside the temporary folder.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    ASSERT_TRUE(OpenLocation(true));
    ASSERT_TRUE(Save("fallback"));
    EXPECT_EQ(Load(100), "fallback");
    m_storage.CloseSaveLocation();
    EXPECT_EQ(m_dir.Read("cwd/Saves/Brindle/Skarn Frenzy/Skarn Frenzy"), Framed("fallback"));
    EXPECT_TRUE(m_dir.Exists("cwd/Saves/Brindle/Skarn Frenzy/_locname_.txt"));
    EXPECT_FALSE(m_dir.Exists("documents/Brindle"));
}

TEST_F(Storage, NamesThatLeaveTheirFolderAreRefused)
{
    m_dir.Write("documents/victim", "keep");
    // The ids climb directly, start at the root, climb after a valid first part, name a drive, or
    // are empty. The third one passes through Brindle before it leaves the documents folder.
    for (const char* location : {"../escape", "/abs", "Brindle\\..\\..\\escape", "C:\\Saves", ""}) {
        EXPECT_FALSE(m_storage.OpenSaveLocation(location, "x", nullptr, true, false)) << location;
        EXPECT_FALSE(m_storage.DoesExistSaveLocation(location)) << location;
    }
    EXPECT_FALSE(m_dir.Exists("escape"));

    ASSERT_TRUE(OpenLocation(true));
    char buffer[8];
    for (const char* name : {"../victim", "..\\victim", "sub/file", "..", ".", ""}) {
        // The log is checked as well, so the save must fail because of its name and not for some
        // other reason, such as a file that cannot be opened.
        std::string log = CapturedOutput([&] { EXPECT_FALSE(m_storage.SaveFile(name, "bad", 3, true)) << name; });
        EXPECT_NE(log.find("Refused save file name"), std::string::npos) << name;
        EXPECT_FALSE(m_storage.LoadFile(name, buffer, sizeof buffer, nullptr, false)) << name;
        EXPECT_EQ(m_storage.GetFileSize(name), -1) << name;
    }
    EXPECT_EQ(m_dir.Read("documents/victim"), "keep");
}

TEST_F(Storage, FilesNeedAnOpenLocation)
{
    const int asserts = lPlatform_AssertCount();
    char buffer[4];
    EXPECT_FALSE(m_storage.SaveFile(kSave, "x", 1, true));
    EXPECT_FALSE(m_storage.LoadFile(kSave, buffer, 4, nullptr, true));
    EXPECT_EQ(m_storage.GetFileSize(kSave), -1);
    // Each of the three calls records one assert and returns before it builds a path. With an
    // empty folder path the save would otherwise land in the current directory, which the last
    // check rules out.
    EXPECT_EQ(lPlatform_AssertCount(), asserts + 3);
    EXPECT_FALSE(m_dir.Exists(std::string("cwd/") + kSave));
}

TEST_F(Storage, LogLines)
{
    ASSERT_TRUE(OpenLocation(true));
    const std::string folder = m_dir / kFolder;
    const std::string path = folder + "/" + kSave;
    const std::string saved = CapturedOutput([&] { Save("abc"); });
    const std::string loaded = CapturedOutput([&] { Load(3); });
    const std::vector<std::string> expected = {
        folder + "," + kSave,
        "AppendSaveFilename: " + path,
        "Performing file save " + std::string(kSave) + " (" + path + ") of 3 bytes",
        "Opening file " + path + ".tmp (access 514)",
        "Writing 4 bytes of data to current file handle ",
        "Writing 3 bytes of data to current file handle ",
        "Closing file handle ",
        "Performing file load " + std::string(kSave) + " (" + path + ") into a buffer 3 bytes",
        "Opening file " + path + " (access 1)",
        "Reading 4 bytes of data from current file handle ",
        "Reading 3 bytes of data from current file handle ",
        "Closing file handle ",
    };
    // The expected lines have to appear in this order, but others may stand between them. Lines
    // that mention a handle stop before its value, which differs from run to run.
    const std::string log = saved + loaded;
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = log.find("STORAGE : " + line, at);
        // This is an ASSERT because after a miss the position would be meaningless and the
        // remaining lines would fail as well.
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found + line.size();
    }
    m_storage.CloseSaveLocation();
    EXPECT_NE(CapturedOutput([&] { OpenLocation(false); }).find(folder + " already exists"), std::string::npos);
    EXPECT_NE(CapturedOutput([&] { m_storage.Init(); }).find("LSTORAGE: Init storage"), std::string::npos);
}

TEST_F(Storage, Devices)
{
    // A separate object that has not been initialised, unlike the one in the fixture, so its
    // starting index of -1 can be seen.
    lStorage storage;
    EXPECT_EQ(storage.GetCurrentDeviceIdx(), -1);
    EXPECT_EQ(storage.Init(), 1);
    EXPECT_EQ(storage.GetNumDevices(), 1);
    lString name;
    const struct {
        int index;
        int type;
        const char* name;
    } devices[] = {{0, 1, "hard drive"}, {1, 3, ""}, {-1, 3, ""}};
    for (const auto& d : devices) {
        EXPECT_EQ(storage.GetDeviceType(d.index), d.type) << d.index;
        storage.GetDeviceName(name, d.index);
        EXPECT_STREQ(name.CStr(), d.name) << d.index;
    }

    const int asserts = lPlatform_AssertCount();
    storage.SetCurrentDeviceIdx(2);
    EXPECT_EQ(lPlatform_AssertCount(), asserts + 1);
    // The bad index is kept despite the assert, and the validity query is what reports it.
    // Selecting 0 again makes the device usable.
    EXPECT_EQ(storage.GetCurrentDeviceIdx(), 2);
    EXPECT_FALSE(storage.IsCurrentDeviceValid());
    storage.SetCurrentDeviceIdx(0);
    EXPECT_TRUE(storage.IsCurrentDeviceValid());
    EXPECT_TRUE(storage.CheckDevice(0));

    lStorageDeviceInfo info;
    storage.GetDeviceInfo(&info);
    EXPECT_EQ(std::vector<int>(info.m_flags, info.m_flags + 4), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_GT(info.m_iFreeBytes, 0);

    lArray<int32_t> sizes;
    EXPECT_EQ(storage.CalcSaveSize(sizes), 0);
    sizes.Append(100);
    sizes.Append(28);
    EXPECT_EQ(storage.CalcSaveSize(sizes), 128);
    EXPECT_TRUE(storage.HasSpaceForSaveLocation(kLocation, "x", nullptr, sizes));
    // The true sum is 128 more than a 32-bit value can hold, so the result must stop at INT32_MAX
    // and not wrap to a negative size.
    sizes.Append(INT32_MAX);
    EXPECT_EQ(storage.CalcSaveSize(sizes), INT32_MAX);
    const int64_t free = storage.GetFreeSpace(nullptr);
    if (free <= INT32_MAX) { // only a drive with less than 2 GB free can be too full for this
        EXPECT_FALSE(storage.HasSpaceForSaveLocation(kLocation, "x", nullptr, sizes));
    }
}

} // namespace
