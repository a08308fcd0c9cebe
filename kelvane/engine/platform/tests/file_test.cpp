/*
 * Exercises the file layer against real files in temporary folders: opening, reading, writing,
 * seeking, name lookup, status, time conversion and path conversion. Handles opened for reading
 * only are mapped and clamp their position to the file, while handles with write access use a
 * system descriptor and follow its rules. Many tests run a table of cases and capture the printed
 * output, because whether a failure is logged or silent is part of what they check.
 */
#include "kelvane/platform/lfile.h"
#include "kelvane/platform/liostream.h"
#include "lfilepath.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kelvane_lib;

namespace {

// Closes the handle at the end of the scope, also when an ASSERT leaves the test early. Null is
// skipped because closing a null handle logs an error.
struct HandleCloser {
    lPlatformFileHandle* h;
    ~HandleCloser()
    {
        if (h)
            lPlatform_FileClose(h);
    }
};

// Does a single read from the current position, so it returns at most 256 bytes and moves the
// position past them.
std::string ReadAll(lPlatformFileHandle* h)
{
    char buffer[256];
    const int32_t n = lPlatform_FileRead(h, buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(n));
}

} // namespace

// Access 1 is read, 2 write and 3 both. Disposition 0 chooses by access, 1 creates only a new
// file, 2 always creates or truncates, 3 needs an existing file and 4 opens or creates.
TEST(File, AccessAndDispositionTable)
{
    struct Case {
        const char* name;
        bool exists;
        int32_t access, disposition;
        bool opens;
        const char* contentAfter; // null: no file afterwards
    };
    const Case cases[] = {
        {"read auto opens existing", true, 1, 0, true, "abc"},
        {"read auto needs the file", false, 1, 0, false, nullptr},
        {"write auto truncates", true, 2, 0, true, ""},
        {"write auto creates", false, 2, 0, true, ""},
        {"both auto keeps contents", true, 3, 0, true, "abc"},
        {"both auto creates", false, 3, 0, true, ""},
        {"create new refuses an existing file", true, 3, 1, false, "abc"},
        {"create new creates", false, 2, 1, true, ""},
        {"create always truncates", true, 3, 2, true, ""},
        {"open existing needs the file", false, 3, 3, false, nullptr},
        {"open existing keeps contents", true, 2, 3, true, "abc"},
        {"open always creates", false, 2, 4, true, ""},
        {"open always keeps contents", true, 3, 4, true, "abc"},
        // Truncated to nothing, then an empty file cannot be mapped.
        {"read with create always", true, 1, 2, false, ""},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh folder, so no file is left over from the case before.
        TempDir dir;
        if (c.exists)
            dir.Write("f.bin", "abc");
        const std::string path = dir / "f.bin";
        lPlatformFileHandle* h = nullptr;
        const std::string out = CapturedOutput([&] { h = lPlatform_FileOpen(path.c_str(), c.access, c.disposition); });
        EXPECT_EQ(h != nullptr, c.opens) << c.name;
        // A failure is logged with the system's reason; a success says nothing.
        EXPECT_EQ(out.rfind("lPlatform_FileOpen: ", 0) == 0, !c.opens) << c.name << ": " << out;
        if (h) {
            EXPECT_EQ(lPlatform_FileGetAccessMode(h), c.access) << c.name;
            // Closed before the contents are checked, and by hand because only some cases open.
            lPlatform_FileClose(h);
        }
        EXPECT_EQ(dir.Exists("f.bin"), c.contentAfter != nullptr) << c.name;
        if (c.contentAfter) {
            // Also checked when the open failed: a refused create-new must leave "abc" alone,
            // while reading with create-always has already emptied the file.
            EXPECT_EQ(dir.Read("f.bin"), c.contentAfter) << c.name;
        }
    }
}

TEST(File, BadAccessOrDispositionFailsWithoutSystemCall)
{
    TempDir dir;
    const std::string missing = dir / "missing";
    struct Case {
        const char* name;
        int32_t access, disposition;
    };
    const Case cases[] = {{"access 0", 0, 0}, {"access 4", 4, 0}, {"disposition 5", 1, 5}, {"disposition -1", 3, -1}};
    for (const Case& c : cases) {
        // Starts out non-null, so the null check below proves that the call itself returned null.
        lPlatformFileHandle* h = reinterpret_cast<lPlatformFileHandle*>(1);
        // A system call on a missing file would have logged its error.
        EXPECT_EQ(CapturedOutput([&] { h = lPlatform_FileOpen(missing.c_str(), c.access, c.disposition); }), "")
            << c.name;
        EXPECT_EQ(h, nullptr) << c.name;
    }
    EXPECT_EQ(lPlatform_FileOpen(nullptr, 1, 0), nullptr);
    EXPECT_FALSE(dir.Exists("missing"));
}

// Reading maps the file and an empty file cannot be mapped, so read access fails with a message.
// With write access a descriptor is used, and length 0 is no obstacle.
TEST(File, EmptyFileOpensOnlyWithWriteAccess)
{
    TempDir dir;
    dir.Write("empty", "");
    const std::string path = dir / "empty";
    lPlatformFileHandle* h = nullptr;
    EXPECT_NE(CapturedOutput([&] { h = lPlatform_FileOpen(path.c_str(), lFileAccess_Read, 0); }), "");
    EXPECT_EQ(h, nullptr);

    HandleCloser rw{lPlatform_FileOpen(path.c_str(), lFileAccess_ReadWrite, 0)};
    ASSERT_NE(rw.h, nullptr);
    EXPECT_EQ(lPlatform_FileLength(rw.h), 0);
    char byte;
    EXPECT_EQ(lPlatform_FileRead(rw.h, &byte, 1), 0);
}

TEST(File, MappedReadAndSeekClamp)
{
    TempDir dir;
    dir.Write("ten", "0123456789");
    const std::string path = dir / "ten";
    // Each step: a seek (origin, offset) or, with origin -1, a read of `offset` bytes.
    struct Step {
        int32_t origin, value, result;
        const char* bytes; // read steps: the bytes expected
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Origin 0 is the start, 1 the current position and 2 the end. In the overflow case, 5 +
    // INT32_MAX does not fit in 32 bits and must still clamp to 10, the file length.
    const Case cases[] = {
        {"short read at the end", {{0, 8, 8, nullptr}, {-1, 5, 2, "89"}, {-1, 5, 0, ""}}},
        {"seek past the end stops at the end", {{0, 20, 10, nullptr}, {-1, 1, 0, ""}}},
        {"seek before the start stops at 0", {{0, 3, 3, nullptr}, {1, -5, 0, nullptr}, {-1, 2, 2, "01"}}},
        {"from the end", {{2, -4, 6, nullptr}, {-1, 10, 4, "6789"}, {2, 4, 10, nullptr}, {2, -20, 0, nullptr}}},
        {"no overflow near the limits",
         {{0, 5, 5, nullptr}, {1, INT32_MAX, 10, nullptr}, {1, INT32_MIN, 0, nullptr}, {2, INT32_MIN, 0, nullptr}}},
        {"unknown origin gives 0 and keeps the position", {{0, 4, 4, nullptr}, {3, 1, 0, nullptr}, {-1, 1, 1, "4"}}},
        {"negative or zero counts read nothing", {{0, 2, 2, nullptr}, {-1, -1, 0, ""}, {-1, 0, 0, ""}, {-1, 1, 1, "2"}}},
    };
    for (const Case& c : cases) {
        // Opened anew for each case, so every list of steps starts at position 0.
        HandleCloser h{lPlatform_FileOpen(path.c_str(), lFileAccess_Read, 0)};
        ASSERT_NE(h.h, nullptr);
        EXPECT_EQ(lPlatform_FileLength(h.h), 10);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.origin == -1) {
                char buffer[16] = {};
                EXPECT_EQ(lPlatform_FileRead(h.h, buffer, s.value), s.result) << c.name << " step " << i;
                // The buffer is zeroed and has no reliable end mark, so the expected count sets
                // how much of it is compared.
                EXPECT_EQ(std::string(buffer, static_cast<size_t>(s.result > 0 ? s.result : 0)), s.bytes)
                    << c.name << " step " << i;
            } else {
                EXPECT_EQ(lPlatform_FileSeek(h.h, s.value, s.origin), s.result) << c.name << " step " << i;
            }
        }
    }
}

TEST(File, FilesTooLargeForThe32BitSizeAreNotMapped)
{
    TempDir dir;
    const std::string path = dir / "sparse";
    dir.Write("sparse", "");
    // 2^31 bytes is one more than a signed 32-bit length can hold.
    ASSERT_EQ(truncate(path.c_str(), off_t{1} << 31), 0); // sparse: takes no space
    lPlatformFileHandle* h = reinterpret_cast<lPlatformFileHandle*>(1);
    const std::string out = CapturedOutput([&] { h = lPlatform_FileOpen(path.c_str(), lFileAccess_Read, 0); });
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(out, "lPlatform_FileOpen: File too large\n");
    ASSERT_EQ(truncate(path.c_str(), INT32_MAX), 0);
    HandleCloser largest{lPlatform_FileOpen(path.c_str(), lFileAccess_Read, 0)};
    ASSERT_NE(largest.h, nullptr);
    // The largest length that fits does open, and seeking 10 past its end must clamp rather than
    // overflow to a negative position.
    EXPECT_EQ(lPlatform_FileSeek(largest.h, 10, lSeek_End), INT32_MAX);
}

TEST(File, MappedHandleRefusesWritesSilently)
{
    TempDir dir;
    dir.Write("ro", "xyz");
    const std::string path = dir / "ro";
    HandleCloser h{lPlatform_FileOpen(path.c_str(), lFileAccess_Read, 0)};
    ASSERT_NE(h.h, nullptr);
    // Starts at -1 so that the 0 expected below must come from the call.
    int32_t written = -1;
    EXPECT_EQ(CapturedOutput([&] { written = lPlatform_FileWrite(h.h, "abc", 3); }), "");
    EXPECT_EQ(written, 0);
    // A null buffer reads nothing and leaves the position alone, so the next read still returns
    // all of "xyz".
    EXPECT_EQ(lPlatform_FileRead(h.h, nullptr, 3), 0);
    EXPECT_EQ(ReadAll(h.h), "xyz");
    EXPECT_EQ(dir.Read("ro"), "xyz");
}

// With write access the handle works on a descriptor, and reads, writes and seeks share one
// position: after writing 11 bytes, Tell gives 11.
TEST(File, DescriptorHandleReadsWritesAndSeeks)
{
    TempDir dir;
    const std::string path = dir / "rw";
    HandleCloser h{lPlatform_FileOpen(path.c_str(), lFileAccess_ReadWrite, 0)};
    ASSERT_NE(h.h, nullptr);
    EXPECT_EQ(lPlatform_FileWrite(h.h, "hello world", 11), 11);
    EXPECT_EQ(lPlatform_FileWrite(h.h, nullptr, 3), 0);
    EXPECT_EQ(lPlatform_FileWrite(h.h, "x", 0), 0);
    EXPECT_EQ(lPlatform_FileTell(h.h), 11);
    EXPECT_EQ(lPlatform_FileLength(h.h), 11);
    // 5 before the end of 11 bytes is position 6, where "world" starts.
    EXPECT_EQ(lPlatform_FileSeek(h.h, -5, lSeek_End), 6);
    EXPECT_EQ(ReadAll(h.h), "world");
    // The system pointer is not clamped; a seek before the start fails and is logged.
    std::string out = CapturedOutput([&] { EXPECT_EQ(lPlatform_FileSeek(h.h, -100, lSeek_Current), 0); });
    EXPECT_EQ(out.rfind("lPlatform_FileSeek: ", 0), 0u) << out;
    // Unlike a mapped handle, a descriptor may be moved past the end, and doing so does not
    // lengthen the file.
    EXPECT_EQ(lPlatform_FileSeek(h.h, 20, lSeek_Begin), 20);
    EXPECT_EQ(lPlatform_FileLength(h.h), 11);
}

// Each function must name itself in the message and return 0, so a log line shows which call got
// the null handle.
TEST(File, NullHandleIsReportedByName)
{
    char buffer[4];
    struct Case {
        const char* function;
        // The lambdas capture nothing, so they convert to plain function pointers; the buffer
        // comes in as an argument for that reason.
        void (*call)(char*);
    };
    const Case cases[] = {
        {"lPlatform_FileRead", [](char* b) { EXPECT_EQ(lPlatform_FileRead(nullptr, b, 4), 0); }},
        {"lPlatform_FileWrite", [](char* b) { EXPECT_EQ(lPlatform_FileWrite(nullptr, b, 4), 0); }},
        {"lPlatform_FileSeek", [](char*) { EXPECT_EQ(lPlatform_FileSeek(nullptr, 1, 0), 0); }},
        {"lPlatform_FileTell", [](char*) { EXPECT_EQ(lPlatform_FileTell(nullptr), 0); }},
        {"lPlatform_FileLength", [](char*) { EXPECT_EQ(lPlatform_FileLength(nullptr), 0); }},
        {"lPlatform_FileGetAccessMode", [](char*) { EXPECT_EQ(lPlatform_FileGetAccessMode(nullptr), 0); }},
        {"lPlatform_FileClose", [](char*) { lPlatform_FileClose(nullptr); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CapturedOutput([&] { c.call(buffer); }), std::string(c.function) + ": Invalid file handle (NULL)\n");
}

TEST(File, BackslashesAndCaseBlindLookup)
{
    TempDir dir;
    dir.Write("Data/Config/Menu.INI", "menu");
    const std::string base = dir.Path();

    // Every folder and the file name differ in case from what is on disk, and backslashes separate
    // them, so each part of the path has to be looked up.
    HandleCloser h{lPlatform_FileOpen((base + "\\data\\CONFIG\\menu.ini").c_str(), lFileAccess_Read, 0)};
    ASSERT_NE(h.h, nullptr);
    EXPECT_EQ(ReadAll(h.h), "menu");

    EXPECT_TRUE(lPlatform_FileExists((base + "/DATA/config/MENU.ini").c_str()));
    EXPECT_TRUE(lPlatform_DirectoryExists((base + "\\dAtA\\cOnFiG").c_str()));
    // A file cannot serve as a folder in the middle of a path, and on the next line a folder name
    // matches only as a whole: "Conf" does not find "Config".
    EXPECT_FALSE(lPlatform_FileExists((base + "/Data/Config/Menu.INI/x").c_str()));
    EXPECT_FALSE(lPlatform_FileExists((base + "/Data/Conf/Menu.INI").c_str()));

    // A new file goes into the folder that was found, under the name as written.
    HandleCloser w{lPlatform_FileOpen((base + "\\DATA\\config\\New.txt").c_str(), lFileAccess_Write, 0)};
    ASSERT_NE(w.h, nullptr);
    EXPECT_TRUE(dir.Exists("Data/Config/New.txt"));
    // A second folder spelled "DATA" would show that the path was created as written instead of
    // being resolved first.
    EXPECT_FALSE(dir.Exists("DATA"));
}

// An exact name wins. Otherwise the smallest name in byte order is taken, and capitals sort before
// small letters, so "A.txt" and "a.TXT" both find "A.TXT".
TEST(File, CaseBlindLookupPrefersExactThenSmallestName)
{
    TempDir dir;
    dir.Write("a.txt", "lower");
    dir.Write("A.TXT", "upper");
    struct Case {
        const char* name;
        const char* content;
    };
    const Case cases[] = {{"a.txt", "lower"}, {"A.TXT", "upper"}, {"A.txt", "upper"}, {"a.TXT", "upper"}};
    for (const Case& c : cases) {
        HandleCloser h{lPlatform_FileOpen((dir / c.name).c_str(), lFileAccess_Read, 0)};
        ASSERT_NE(h.h, nullptr) << c.name;
        EXPECT_EQ(ReadAll(h.h), c.content) << c.name;
    }
}

TEST(File, RelativeNamesResolveFromTheCurrentFolder)
{
    TempDir dir;
    dir.Write("Audio/Cues/FeTitle.ogg", "ogg");
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    lPlatformFileHandle* h = lPlatform_FileOpen("audio\\cues\\fetitle.ogg", lFileAccess_Read, 0);
    const bool exists = lPlatform_FileExists("./AUDIO/cues/FETITLE.OGG");
    // The old folder is restored before the results are checked, because a failed ASSERT would
    // otherwise leave later tests running in a folder that is about to vanish.
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ReadAll(h), "ogg");
    lPlatform_FileClose(h);
    EXPECT_TRUE(exists);
}

// Each query accepts only its own kind: a folder is not an existing file, nor a file an existing
// directory. Missing and null names give false for both.
TEST(File, ExistsTellsFilesFromDirectories)
{
    TempDir dir;
    dir.Write("file", "x");
    dir.MakeDir("folder");
    EXPECT_TRUE(lPlatform_FileExists((dir / "file").c_str()));
    EXPECT_FALSE(lPlatform_FileExists((dir / "folder").c_str()));
    EXPECT_TRUE(lPlatform_DirectoryExists((dir / "folder").c_str()));
    EXPECT_FALSE(lPlatform_DirectoryExists((dir / "file").c_str()));
    EXPECT_FALSE(lPlatform_FileExists((dir / "none").c_str()));
    EXPECT_FALSE(lPlatform_DirectoryExists((dir / "none").c_str()));
    EXPECT_FALSE(lPlatform_FileExists(nullptr));
    EXPECT_FALSE(lPlatform_DirectoryExists(nullptr));
}

TEST(File, WildcardMatchTable)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // "*.*" also matches names without a dot, but the part before it still counts, so "x*.*"
    // rejects "README". "*ab" against "aab" needs the star to try again after a first partial
    // match, and "?" needs one character.
    const Case cases[] = {
        {"*.ini", "menu.INI", true},     {"a?c", "abc", true},        {"a?c", "ac", false},
        {"*a*b", "xxaYYb", true},        {"*.txt", "a.txt.bak", false}, {"ab*", "ab", true},
        {"*.*", "README", true},         {"readme.*", "README", true}, {"*.*", "a.b", true},
        {"x*.*", "README", false},       {"*", ".", true},             {"MENU.INI", "menu.ini", true},
        {"*ab", "aab", true},            {"?", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lFilePath_WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST(File, StatusOfFilesFoldersAndWildcards)
{
    TempDir dir;
    dir.Write("Tex/b.png", "12345");
    dir.Write("Tex/A.png", "1");
    dir.Write("Tex/readme", "123");
    lPlatformFileStatus status{};

    ASSERT_TRUE(lPlatform_FileStatus((dir / "tex\\B.PNG").c_str(), &status));
    EXPECT_EQ(status.m_uFlags, 0u);
    EXPECT_EQ(status.m_uSize, 5u);
    struct stat st;
    ASSERT_EQ(stat((dir / "Tex/b.png").c_str(), &st), 0);
    // The reported times have gone through the same conversion, so the raw stat time is converted
    // before comparing; the two can differ in summer.
    EXPECT_EQ(status.m_iWriteTime, lPlatform_FileTimeToTime(st.st_mtime));
    EXPECT_EQ(status.m_iAccessTime, lPlatform_FileTimeToTime(st.st_atime));

    ASSERT_TRUE(lPlatform_FileStatus((dir / "TEX").c_str(), &status));
    EXPECT_EQ(status.m_uFlags, uint32_t{lFileStatus_Directory});

    // The first entry in case-blind order.
    ASSERT_TRUE(lPlatform_FileStatus((dir / "tex/*.PNG").c_str(), &status));
    // "A.png" holds 1 byte and "b.png" 5, so the size tells which entry the wildcard picked.
    EXPECT_EQ(status.m_uSize, 1u);
    // "readme" has no dot, yet "read*.*" must find it, as in the match table.
    ASSERT_TRUE(lPlatform_FileStatus((dir / "Tex/read*.*").c_str(), &status));
    EXPECT_EQ(status.m_uSize, 3u);

    std::string out = CapturedOutput([&] { EXPECT_FALSE(lPlatform_FileStatus((dir / "Tex/*.jpg").c_str(), &status)); });
    // A wildcard without a match reports the same error as a plain missing name.
    EXPECT_EQ(out, "lPlatform_FileStatus: No such file or directory\n");
    out = CapturedOutput([&] { EXPECT_FALSE(lPlatform_FileStatus((dir / "none.png").c_str(), &status)); });
    EXPECT_EQ(out, "lPlatform_FileStatus: No such file or directory\n");
    EXPECT_FALSE(lPlatform_FileStatus(nullptr, &status));
    EXPECT_FALSE(lPlatform_FileStatus((dir / "Tex/b.png").c_str(), nullptr));
}

namespace {

// tm counts years from 1900 and months from 0. timegm ignores the time zone, so the results do not
// depend on TZ.
lPlatformFileTime Utc(int year, int month, int day, int hour)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    return timegm(&t);
}

// Sets the process-wide time zone for one scope and restores it afterwards, so neither later cases
// nor other tests inherit it.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        // Copied because setenv may invalidate the pointer that getenv returned.
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        // The C library may keep using the old zone until tzset rereads TZ.
        tzset();
    }
    ~ZoneGuard()
    {
        // An unset TZ and an empty one mean different things, so m_had records which case to
        // restore.
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    std::string m_old;
};

} // namespace

TEST(File, FileTimeToTimeTable)
{
    struct Case {
        const char* name;
        const char* zone;
        lPlatformFileTime time;
        int64_t expected;
    };
    const int64_t summer = Utc(2007, 7, 1, 12);
    const int64_t winter = Utc(2007, 1, 1, 12);
    // In the summer case east of UTC, 12:00 UTC is 14:00 local; read as UTC and less the standard
    // hour, that is 13:00, so 3600 seconds too many. West of UTC, 08:00 local plus 5 hours gives
    // 13:00 as well. Times before 1970 or past the signed 32-bit limit in January 2038 give -1.
    const Case cases[] = {
        {"UTC is unchanged", "UTC0", summer, summer},
        // Local summer time read as UTC, plus UTC minus standard time: one daylight hour too many.
        {"summer east of UTC", "CET-1CEST,M3.5.0,M10.5.0/3", summer, summer + 3600},
        {"winter east of UTC", "CET-1CEST,M3.5.0,M10.5.0/3", winter, winter},
        {"summer west of UTC", "EST5EDT,M3.2.0,M11.1.0", summer, summer + 3600},
        {"year 2040", "UTC0", Utc(2040, 6, 1, 0), -1},
        {"year 1969", "UTC0", Utc(1969, 6, 1, 0), -1},
        {"2038 past the 32-bit limit", "UTC0", Utc(2038, 6, 1, 0), -1},
        {"2038 before the limit", "UTC0", Utc(2038, 1, 1, 0), Utc(2038, 1, 1, 0)},
    };
    for (const Case& c : cases) {
        // Must be in place before the conversion below, which depends on the current zone.
        ZoneGuard zone(c.zone);
        EXPECT_EQ(lPlatform_FileTimeToTime(c.time), c.expected) << c.name;
    }
}

// The result is the size needed with the terminator: "audio\\cues\\x.ogg" has 16 characters, so
// 17. If the destination is smaller, nothing is written. A null name counts as empty, and long
// names are cut to 255 characters, so 256 is the largest result.
TEST(File, NativePathTable)
{
    const std::string longName(300, 'n');
    struct Case {
        const char* name;
        int32_t size;
        int32_t result;
        const char* copied; // null: destination untouched
    };
    const Case cases[] = {
        {"audio\\cues\\x.ogg", 64, 17, "audio/cues/x.ogg"},
        {"exact", 6, 6, "exact"},
        {"short", 5, 6, nullptr},
        {nullptr, 64, 1, ""},
        {nullptr, 0, 1, nullptr},
        {longName.c_str(), 300, 256, nullptr},
    };
    for (const Case& c : cases) {
        char buffer[300];
        // The filler shows whether the call wrote anything: an untouched destination still starts
        // with '#'.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(lPlatform_FileNativePath(buffer, c.size, c.name), c.result);
        if (c.copied) {
            EXPECT_STREQ(buffer, c.copied);
        } else if (c.name && c.result <= c.size) {
            // Would apply to a long name that fits. It compares all 256 bytes, so both the cut and
            // the position of the terminator are checked.
            EXPECT_EQ(std::string(buffer, 256), std::string(255, 'n') + '\0');
        } else {
            EXPECT_EQ(buffer[0], '#');
        }
    }
    // With size 0 a null destination is allowed, so a caller can ask for the size first: 3
    // characters and the terminator.
    EXPECT_EQ(lPlatform_FileNativePath(nullptr, 0, "abc"), 4);
}
