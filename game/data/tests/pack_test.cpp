// The pack reader, its entry streams and the data opener over packs and loose files.
#include "packchecksum.h"
#include "packstreams.h"
#include "packtesting.h"
#include "tempdir.h"
#include "data/gamedata.h"
#include "data/gamedatahooks.h"
#include "data/packreader.h"

#include "kelvane/config/lconfigfile.h"
#include "kelvane/platform/lfileiostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <zlib.h>

using namespace Kelvane_lib;

namespace {

using Stream = std::unique_ptr<lIOStreamSeekable>;

// Builds packs in memory, damages chosen bytes and checks what PackReader mounts, opens and reads.
// Mount hands a pack to a reader, Open gives an entry's stream or null, and ReadRest drains it.
// Offsets used for the damage follow the layout: a 12-byte trailer holds the directory's offset,
// then its entry count; a directory record holds the name, with size at 324, data offset at 328
// and method at 336. Further down, OpenerTest goes through GameData with a pack on disk.
// GameData's reader and root are shared by the process, hence the clearing in SetUp and TearDown.
class PackTest : public testing::Test {
protected:
    void SetUp() override
    {
        reader.Clear();
        GameData::GetPackReader().Clear();
    }
    void TearDown() override
    {
        GameData::GetPackReader().Clear();
        // An empty root makes names relative to the working directory again for the tests that
        // follow.
        CapturedOutput([] { GameData::SetRoot(""); });
    }

    bool Mount(const std::string& bytes) { return Mount(reader, bytes); }
    static bool Mount(PackReader& r, const std::string& bytes)
    {
        // The stream is deleted here just when the pack is refused; a mounted pack goes on reading
        // from it.
        auto* stream = new MemoryStream(bytes);
        bool ok = false;
        CapturedOutput([&] { ok = r.LoadStream(stream); });
        if (!ok)
            delete stream;
        return ok;
    }
    Stream Open(const char* name)
    {
        Stream s;
        // Null means the name was not found or its entry could not be opened; the log is dropped,
        // so use the reader directly where the message matters.
        CapturedOutput([&] { s.reset(reader.Open(name)); });
        return s;
    }

    PackReader reader;
};

TEST_F(PackTest, EntriesReadBackWhateverTheirMethodAndSize)
{
    // Sizes sit one below, at and one above 16384, besides the empty entry and one that spans
    // several such blocks.
    const std::vector<size_t> sizes = {0, 1, 5, 16383, 16384, 16385, 100000};
    std::vector<PackItem> items;
    for (size_t size : sizes)
        for (uint32_t method : {kPackMethod_Stored, kPackMethod_Deflated})
            items.push_back({"data/" + std::to_string(method) + "_" + std::to_string(size), Pattern(size, size + 1), method});
    ASSERT_TRUE(Mount(BuildPack(items)));
    ASSERT_EQ(reader.GetPack(0).m_directory.Size(), static_cast<int>(items.size()));

    for (const PackItem& item : items) {
        SCOPED_TRACE(item.name);
        // Reads of 7 bytes end at odd places, reads of 16384 match the block size, and 1 << 20
        // asks for more than any entry holds.
        for (int32_t chunk : {7, 16384, 1 << 20}) {
            Stream s = Open(item.name.c_str());
            ASSERT_TRUE(s);
            EXPECT_FALSE(s->CanWrite());
            EXPECT_EQ(s->Write("x", 1), 0);
            EXPECT_EQ(s->GetLength(), static_cast<int32_t>(item.data.size()));
            EXPECT_EQ(ReadRest(s.get(), chunk), item.data);
            EXPECT_EQ(s->Tell(), static_cast<int32_t>(item.data.size()));
            char byte;
            // One more read at the end must give 0 rather than an error or bytes of the next
            // entry.
            EXPECT_EQ(s->Read(&byte, 1), 0);
        }
    }
    EXPECT_FALSE(Open("data/missing"));
}

// The reader's own checksum against zlib's, over lengths around its step and run sizes, from every
// alignment, in one piece and in pieces; bytes of 255 give the largest sums.
TEST(PackChecksum, MatchesZlibsAdler32)
{
    // The longest case ends at 299980 + 15 = 299995, just inside these 300000 bytes.
    std::string bytes = Pattern(300000, 9);
    for (size_t i = 0; i < 70000; ++i)
        bytes[i] = '\xFF';
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t size : {0, 1, 15, 16, 17, 31, 33, 5551, 5552, 5553, 65535, 65536, 65537, 65552, 299980}) {
        for (size_t at : {0, 1, 7, 15}) {
            // 1 is the starting value that Adler-32 defines, so kPackAdlerStart has to agree with
            // it.
            const uint32_t want = static_cast<uint32_t>(adler32(1, data + at, static_cast<uInt>(size)));
            EXPECT_EQ(PackAdler32(kPackAdlerStart, data + at, size), want) << size << " from " << at;
            // For sizes 0 and 1 the first piece is empty, which must leave the running sum as it
            // was.
            const size_t half = size / 3;
            EXPECT_EQ(PackAdler32(PackAdler32(kPackAdlerStart, data + at, half), data + at + half, size - half), want)
                << size << " in two pieces from " << at;
        }
    }
}

TEST_F(PackTest, DeflatedEntriesAreSmallerInThePack)
{
    const std::string data = Pattern(50000);
    const std::string stored = BuildPack({{"a", data, kPackMethod_Stored}});
    const std::string deflated = BuildPack({{"a", data, kPackMethod_Deflated}});
    EXPECT_LT(deflated.size(), stored.size() / 2);
    // A stored pack is the data, one fixed-size record per entry and the 12-byte trailer, with no
    // padding between them.
    EXPECT_EQ(stored.size(), data.size() + sizeof(fileEntry) + 12);
}

TEST_F(PackTest, NamesCompareWithoutRegardToCaseButWhole)
{
    ASSERT_TRUE(Mount(BuildPack({{"Config/Tracks.ini", "t", kPackMethod_Stored}})));
    EXPECT_TRUE(Open("config/tracks.ini"));
    EXPECT_TRUE(Open("CONFIG/TRACKS.INI"));
    EXPECT_FALSE(Open("config/tracks.in"));
    EXPECT_FALSE(Open("config/tracks.ini2"));
    // An empty name must not count as the beginning of some entry's name.
    EXPECT_FALSE(Open(""));
}

TEST_F(PackTest, StoredEntrySeeksAnywhereAndReadsUpToItsEnd)
{
    // The second entry is there so that a read running past "a" would bring back wrong bytes
    // instead of hitting the end of the pack.
    ASSERT_TRUE(Mount(BuildPack({{"a", "0123456789", kPackMethod_Stored}, {"b", "after", kPackMethod_Stored}})));
    Stream s = Open("a");
    char buffer[32];
    EXPECT_EQ(s->Seek(6, lSeek_Begin), 6);
    // 32 bytes are asked for, but from position 6 of 10 just 4 are left.
    EXPECT_EQ(s->Read(buffer, 32), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(s->Read(buffer, 32), 0);
    // The end origin counts from the entry's length, 10 - 3 = 7, not from the end of the pack.
    EXPECT_EQ(s->Seek(-3, lSeek_End), 7);
    EXPECT_EQ(s->Seek(-2, lSeek_Current), 5);
    EXPECT_EQ(s->Seek(100, 7), 5) << "an unknown origin stays put";
    EXPECT_EQ(s->Seek(20, lSeek_Begin), 20) << "past the end is accepted";
    EXPECT_EQ(s->Read(buffer, 32), 0) << "and never reaches the next entry";
}

TEST_F(PackTest, DeflatedEntrySeeksForwardBackwardAndStopsAtItsEnd)
{
    const std::string data = Pattern(70000);
    ASSERT_TRUE(Mount(BuildPack({{"z", data, kPackMethod_Deflated}})));
    Stream s = Open("z");
    char buffer[8];
    EXPECT_EQ(s->Seek(0, lSeek_Current), 0);
    // Going forward means inflating and dropping 40000 bytes; the read that follows shows that
    // position and data still agree.
    EXPECT_EQ(s->Seek(40000, lSeek_Begin), 40000);
    ASSERT_EQ(s->Read(buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), data.substr(40000, 8));
    // Inflating cannot run backwards, so even a step of 8 bytes starts over. Callers that seek
    // back often pay for it each time, which is why it is logged.
    std::string log = CapturedOutput([&] { EXPECT_EQ(s->Seek(-8, lSeek_Current), 40000); });
    EXPECT_EQ(log, "FILE    : Seek backwards in pack file ZIP stream z: inflating again from the start\n");
    ASSERT_EQ(s->Read(buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), data.substr(40000, 8));
    // A stored entry accepts a position past its end; a deflated one stops at its last byte.
    EXPECT_EQ(s->Seek(10, lSeek_End), 70000) << "clamped to the data there is";
    EXPECT_EQ(s->Read(buffer, 8), 0);
    // 70000 - 70100 is below zero and is clamped to the start.
    CapturedOutput([&] { EXPECT_EQ(s->Seek(-70100, lSeek_Current), 0); });
    ASSERT_EQ(s->Read(buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), data.substr(0, 8));
}

TEST_F(PackTest, EntriesOfOnePackReadInterleaved)
{
    const std::string a = Pattern(60000, 3), b = Pattern(50000, 4), c = Pattern(3000, 5);
    ASSERT_TRUE(Mount(BuildPack({{"a", a, kPackMethod_Deflated}, {"b", b, kPackMethod_Deflated}, {"c", c, kPackMethod_Stored}})));
    Stream sa = Open("a"), sb = Open("b"), sc = Open("c");
    std::string ra, rb, rc;
    char buffer[1000];
    // The three streams take turns at 1000 bytes, so between two reads of one entry the others
    // have moved about in the same pack. Each stream has to keep its own place. The loop ends
    // after a round in which none of them gave data.
    for (bool more = true; more;) {
        more = false;
        for (auto [s, out] : {std::pair{sa.get(), &ra}, std::pair{sb.get(), &rb}, std::pair{sc.get(), &rc}}) {
            const int32_t n = s->Read(buffer, sizeof buffer);
            // A negative result must not reach append as a huge unsigned count.
            out->append(buffer, static_cast<size_t>(std::max(n, 0)));
            more |= n > 0;
        }
    }
    EXPECT_EQ(ra, a);
    EXPECT_EQ(rb, b);
    EXPECT_EQ(rc, c);
}

TEST_F(PackTest, OpenStreamsAreListedAndOutliveTheirPack)
{
    const std::string data = Pattern(30000);
    ASSERT_TRUE(Mount(BuildPack({{"s", "stored", kPackMethod_Stored}, {"z", data, kPackMethod_Deflated}})));
    Stream s = Open("s"), z = Open("z");
    EXPECT_EQ(reader.GetPack(0).m_openStreams.Size(), 2);
    s.reset();
    // Destroying a stream takes it off its pack's list.
    EXPECT_EQ(reader.GetPack(0).m_openStreams.Size(), 1);
    reader.Clear();
    EXPECT_EQ(reader.GetPackCount(), 0);
    // Nothing was read from z before Clear, so all 30000 bytes have to come after the reader has
    // let the pack go.
    EXPECT_EQ(ReadRest(z.get()), data);
}

TEST_F(PackTest, FirstMountedPackWinsEvenWithAnEntryItCannotOpen)
{
    std::string first = BuildPack({{"same", "first", kPackMethod_Stored}, {"odd", "x", kPackMethod_Stored}});
    PutU32(first, EntryAt(first, 1) + 336, 2); // an unknown method
    ASSERT_TRUE(Mount(first));
    ASSERT_TRUE(Mount(BuildPack({{"same", "second", kPackMethod_Stored}, {"odd", "good", kPackMethod_Stored},
                                 {"only2", "2", kPackMethod_Stored}})));
    EXPECT_EQ(ReadRest(Open("same").get()), "first");
    // The search stops at the first pack that has the name. The second pack's good copy is not
    // used as a fallback.
    EXPECT_FALSE(Open("odd"));
    EXPECT_EQ(ReadRest(Open("only2").get()), "2");
}

// Packs whose trailer or directory lies: the pack is refused.
TEST_F(PackTest, LyingTrailersAreRefused)
{
    const std::string good = BuildPack({{"a", "hello", kPackMethod_Stored}, {"b", Pattern(100), kPackMethod_Deflated}});
    const size_t L = good.size();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Gives a copy of the good pack with one 32-bit field replaced, so a case has a single fault.
    auto with = [&](size_t at, uint32_t value) {
        std::string s = good;
        PutU32(s, at, value);
        return s;
    };
    // Moved up by one byte, a directory of two records no longer fits before the trailer. With the
    // count 0x80000001 and an even record size, the 32-bit product would come out as one record
    // and seem to fit, so the check needs wider arithmetic.
    const uint32_t dir = GetU32(good, L - 12);
    const std::vector<Case> cases = {
        {"empty", ""},
        {"shorter than a trailer", good.substr(L - 11)},
        {"directory offset past the end", with(L - 12, 0xFFFFFFF0u)},
        {"directory one byte too long", with(L - 12, dir + 1)},
        {"entry count one too many", with(L - 8, 3)},
        {"entry count whose size wraps in 32 bits", with(L - 8, 0x80000001u)},
        {"entry count at the largest value", with(L - 8, 0xFFFFFFFFu)},
    };
    for (const Case& c : cases) {
        PackReader r;
        EXPECT_FALSE(Mount(r, c.bytes)) << c.what;
        // A refused pack must leave no half-filled entry in the reader's list.
        EXPECT_EQ(r.GetPackCount(), 0) << c.what;
    }
    PackReader r;
    EXPECT_TRUE(Mount(r, with(L - 8, 0))) << "an empty directory is a valid pack";
    // A null stream is turned down with a message, not dereferenced.
    EXPECT_EQ(CapturedOutput([&] { EXPECT_FALSE(r.LoadStream(nullptr)); }), "Unable to load stream\n");
}

TEST_F(PackTest, CutOffPacksAreRefusedOrReadSafely)
{
    const std::string good = BuildPack({{"a", "hello", kPackMethod_Stored}, {"b", Pattern(3000), kPackMethod_Deflated}});
    int mounted = 0;
    // Cutting one byte more each time makes any 12 bytes of the pack serve as the trailer at some
    // point.
    for (size_t cut = 1; cut < good.size(); ++cut) {
        PackReader r;
        if (!Mount(r, good.substr(0, good.size() - cut)))
            continue;
        ++mounted;
        for (const fileEntry& entry : r.GetPack(0).m_directory) {
            // After a cut the directory may start anywhere, so a name field may have no NUL;
            // strnlen keeps the read inside it.
            std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
            Stream s;
            CapturedOutput([&] { s.reset(r.Open(name.c_str())); });
            if (s) {
                // An entry that does open must deliver its full stated length, whatever bytes
                // those are.
                EXPECT_EQ(ReadRest(s.get()).size(), static_cast<size_t>(s->GetLength())) << "cut " << cut;
            }
        }
    }
    // Most cuts leave zeros of a directory name as the trailer: an empty directory at 0.
    EXPECT_GT(mounted, 0);
}

// Packs whose directory records lie: the pack mounts, and the entry either cannot be opened (what the
// record says is impossible on its face) or fails the read that reaches the lie.
TEST_F(PackTest, LyingEntriesCannotBeOpenedOrFailTheirRead)
{
    const std::string data = Pattern(40000);
    const std::string good = BuildPack({{"s", "stored bytes", kPackMethod_Stored}, {"z", data, kPackMethod_Deflated}});
    const size_t s = EntryAt(good, 0), z = EntryAt(good, 1);
    const uint32_t zOffset = GetU32(good, z + 328), zSize = GetU32(good, z + 324);
    struct Case {
        const char* what;
        size_t field;
        uint32_t value;
        const char* name;
        bool opens;
    };
    {
        // The control case: without it, the refusals below could come from a pack that was bad to
        // begin with.
        PackReader r;
        ASSERT_TRUE(Mount(r, good));
        Stream a, b;
        CapturedOutput([&] { a.reset(r.Open("s")), b.reset(r.Open("z")); });
        EXPECT_TRUE(a && b) << "the unchanged pack opens";
    }
    // Fields that contradict the pack's size or each other stop the opening. An offset of
    // 0xFFFFFFFF plus the 12 stored bytes comes to 11 in 32 bits and would look valid without
    // wider sums. A size of 0x80000000 does not fit the signed 32-bit length of a stream. A wrong
    // inflated size or bad data shows no sooner than the inflating itself, so those entries open
    // and fail in the read.
    const std::vector<Case> cases = {
        {"stored offset past the pack", s + 328, static_cast<uint32_t>(good.size()), "s", false},
        {"stored size one byte past the pack", s + 324, static_cast<uint32_t>(good.size()) + 1, "s", false},
        {"stored offset and size that wrap", s + 328, 0xFFFFFFFFu, "s", false},
        {"deflated entry of size 0 with data", z + 324, 0, "z", false},
        {"deflated size past 2 GiB", z + 324, 0x80000000u, "z", false},
        {"deflated offset past the pack", z + 328, 0xFFFFFF00u, "z", false},
        {"deflated entry that inflates short", z + 324, zSize + 1, "z", true},
        {"deflated entry that inflates long", z + 324, zSize - 1, "z", true},
        {"deflated offset into the middle of its data", z + 328, zOffset + 100, "z", true},
        {"corrupt deflated data", zOffset + 30, GetU32(good, zOffset + 30) ^ 0x5555u, "z", true},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        PutU32(bytes, c.field, c.value);
        PackReader r;
        ASSERT_TRUE(Mount(r, bytes)) << c.what;
        Stream opened;
        CapturedOutput([&] { opened.reset(r.Open(c.name)); });
        if (!c.opens) {
            EXPECT_FALSE(opened) << c.what;
            // A failed open must not leave a stream on the pack's list.
            EXPECT_EQ(r.GetPack(0).m_openStreams.Size(), 0) << c.what;
            continue;
        }
        ASSERT_TRUE(opened) << c.what;
        std::string read;
        // Small reads of 7 bytes let the good part through before the fault, so the result is
        // short but need not be empty.
        const std::string log = CapturedOutput([&] { read = ReadRest(opened.get(), 7); });
        EXPECT_LT(read.size(), static_cast<size_t>(opened->GetLength())) << c.what;
        EXPECT_NE(log.find("Pack entry z is damaged"), std::string::npos) << c.what << "\n" << log;
        char byte;
        EXPECT_EQ(opened->Read(&byte, 1), 0) << c.what << ": a failed entry stays failed";
    }
}

TEST_F(PackTest, ADeflatedEntryFailsOnlyTheReadThatReachesItsFault)
{
    const std::string data = Pattern(40000);
    const std::string good = BuildPack({{"z", data, kPackMethod_Deflated}});
    const size_t z = EntryAt(good, 0);
    // With a single entry the directory starts right after its data, so the last four bytes before
    // it are the checksum that closes a zlib stream.
    const size_t checksum = GetU32(good, good.size() - 12) - 4; // the zlib stream's last four bytes
    std::string longByOne = good, shortByOne = good, badChecksum = good;
    // The data inflates to 40000 bytes, so a record saying 39999 makes it one too long and 40001
    // one too short.
    PutU32(longByOne, z + 324, 39999);
    PutU32(shortByOne, z + 324, 40001);
    // Flips the lowest bit of the checksum's last byte; the data before it stays correct.
    badChecksum[checksum + 3] ^= 1;
    // Room for the largest of the three stated sizes.
    std::vector<char> buffer(40001);
    for (const auto& [what, bytes] : {std::pair{"long", longByOne}, {"short", shortByOne}, {"checksum", badChecksum}}) {
        SCOPED_TRACE(what);
        PackReader r;
        ASSERT_TRUE(Mount(r, bytes));
        Stream s;
        CapturedOutput([&] { s.reset(r.Open("z")); });
        ASSERT_TRUE(s);
        const int32_t size = s->GetLength();
        ASSERT_EQ(s->Read(buffer.data(), 39990), 39990) << "short of the end, the data is good";
        EXPECT_EQ(std::string(buffer.data(), 39990), data.substr(0, 39990));
        // Asks for more than is left, so the read reaches the end, where length and checksum are
        // tested. It returns 0 rather than the last few bytes, and Tell below shows that the
        // position did not move.
        std::string log = CapturedOutput([&] { EXPECT_EQ(s->Read(buffer.data(), size), 0); });
        EXPECT_EQ(log, "FILE    : Pack entry z is damaged: it does not inflate to its " + std::to_string(size) +
                           " bytes\n");
        EXPECT_EQ(s->Tell(), 39990);
        // Inflated again from the start, the same read fails again.
        CapturedOutput([&] { EXPECT_EQ(s->Seek(0, lSeek_Begin), 0); });
        ASSERT_EQ(s->Read(buffer.data(), 100), 100);
        EXPECT_EQ(std::string(buffer.data(), 100), data.substr(0, 100));
        // Seeking forward inflates the same bytes as a read would, so it meets the same fault and
        // reports the place it started from, 100.
        CapturedOutput([&] { EXPECT_EQ(s->Seek(size, lSeek_Begin), 100) << "a skip over the fault fails too"; });
    }
}

TEST_F(PackTest, NamesWithoutTheirNulNeverMatch)
{
    const std::string longName(323, 'n');
    std::string bytes = BuildPack({{longName, "x", kPackMethod_Stored}});
    {
        PackReader r;
        ASSERT_TRUE(Mount(r, bytes));
        Stream ok;
        CapturedOutput([&] { ok.reset(r.Open(longName.c_str())); });
        EXPECT_TRUE(ok) << "323 characters and the NUL fill the field";
    }
    // Overwrites the NUL in the field's last byte; the name now runs straight into the size field.
    bytes[EntryAt(bytes, 0) + 323] = 'n';
    PackReader r;
    ASSERT_TRUE(Mount(r, bytes));
    // Lengths of 323, 324 and 325: the original name, one that fills the whole field, and one that
    // would need bytes from beyond it.
    for (const std::string& name : {longName, longName + "n", longName + "nn"}) {
        Stream opened;
        CapturedOutput([&] { opened.reset(r.Open(name.c_str())); });
        EXPECT_FALSE(opened) << name.size();
    }
}

TEST_F(PackTest, WriterRefusesNamesTheReaderCouldNotFind)
{
    PackWriter writer;
    EXPECT_TRUE(writer.Add("config/a.ini", "a", 1, kPackMethod_Stored));
    // Refused are the empty name, paths that climb or start at a root or drive, a backslash, and
    // CONFIG/A.INI, which the reader could not tell from the entry added above.
    for (const char* name : {"", "../a", "config/../../a", "/etc/a", "c:/a", "config\\b.ini", "CONFIG/A.INI"})
        EXPECT_FALSE(writer.Add(name, "b", 1, kPackMethod_Stored)) << name;
    // 324 characters would fill the name field and leave no place for the NUL.
    EXPECT_FALSE(writer.Add(std::string(324, 'n').c_str(), "b", 1, kPackMethod_Stored));
    EXPECT_FALSE(writer.Add("config/b.ini", "b", 1, 2));
    // Refused entries must not be counted or written.
    EXPECT_EQ(writer.GetEntryCount(), 1);
}

// The opener, with the pack mounted from a data root on disk.
class OpenerTest : public PackTest {
protected:
    void SetUp() override
    {
        // The base clears the shared reader first; a pack left from another test would be searched
        // before this one.
        PackTest::SetUp();
        // Names found in both places have different contents, so the text that comes back tells
        // which copy was opened.
        dir.Write("datapc.pak", BuildPack({{"config/tracks.ini", "[packed]\nname=p\n", kPackMethod_Deflated},
                                           {"both.txt", "from the pack", kPackMethod_Stored},
                                           {"packonly.txt", "only in the pack", kPackMethod_Stored}}));
        dir.Write("config/tracks.ini", "[loose]\nname=l\n");
        dir.Write("both.txt", "from the disk");
        dir.Write("loose.txt", "only on disk");
    }
    std::string Text(const char* name, std::string* log = nullptr)
    {
        Stream s;
        // Just the opening is captured here; anything printed while reading the text is not part
        // of the log.
        const std::string out = CapturedOutput([&] { s.reset(GameData::OpenFile(name)); });
        if (log)
            *log = out;
        return s ? ReadRest(s.get()) : "<null>";
    }

    // Destroyed after TearDown, by which time the shared reader has let go of the pack file in it.
    TempDir dir;
};

TEST_F(OpenerTest, PackComesBeforeLooseFiles)
{
    std::string log;
    // The path has no slash at its end; the root used in the messages below does.
    log = CapturedOutput([&] { GameData::Init(dir.Path().c_str()); });
    EXPECT_TRUE(GameData::IsPackLoaded());
    const std::string root = dir.Path() + "/";
    EXPECT_NE(log.find("Set System Folder to '" + root + "'\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Loaded pack file " + root + "datapc.pak\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Pack stream loaded, 3 file entries\n"), std::string::npos) << log;

    // The pack's names are relative to the data root it lies in: the root is not put in front of the
    // name to look it up there, or a pack below any root but the empty one would hold nothing.
    EXPECT_EQ(Text("packonly.txt", &log), "only in the pack");
    // The log shows the full path although the lookup used the bare name.
    EXPECT_EQ(log, "FILE    : PACK: " + root + "packonly.txt\n");
    EXPECT_EQ(Text("both.txt", &log), "from the pack");
    EXPECT_EQ(log, "FILE    : PACK: " + root + "both.txt\n");
    EXPECT_EQ(Text("BOTH.TXT"), "from the pack");
    EXPECT_EQ(Text("loose.txt", &log), "only on disk");
    EXPECT_EQ(log, "FILE    : LOCAL: " + root + "loose.txt\n");
    EXPECT_EQ(Text("missing.txt", &log), "<null>");
    EXPECT_EQ(log, "") << "a file in neither place prints nothing";

    EXPECT_EQ(Text("config\\TRACKS.ini", &log), "[packed]\nname=p\n");
    // Backslashes become slashes, but the letters keep the caller's case; the match itself ignores
    // it.
    EXPECT_EQ(log, "FILE    : PACK: " + root + "config/TRACKS.ini\n");

    lConfigFile config;
    // lConfigFile is given a plain name and still finds the packed copy, so its file access goes
    // through the same opener.
    CapturedOutput([&] { EXPECT_TRUE(config.Load("config/tracks.ini")); });
    EXPECT_STREQ(config.NextSection(nullptr), "packed") << "configuration files come from the pack too";
}

TEST_F(OpenerTest, NamesOutsideTheDataRootAreRefused)
{
    dir.Write("inner/data.txt", "inner");
    // The root is one level below dir, so loose.txt really exists just outside it: a null result
    // means refused, not missing.
    CapturedOutput([&] { GameData::SetRoot((dir.Path() + "/inner").c_str()); });
    EXPECT_EQ(Text("data.txt"), "inner");
    // The name a/../../loose.txt goes down one level and up two, which shows that checking the
    // first part of a path is not enough.
    for (const char* name : {"../loose.txt", "..\\loose.txt", "a/../../loose.txt", "/etc/passwd", "\\etc\\passwd"})
        EXPECT_EQ(Text(name), "<null>") << name;
}

TEST_F(OpenerTest, WithoutAPackEveryFileIsLoose)
{
    TempDir empty;
    empty.Write("loose.txt", "disk");
    std::string log = CapturedOutput([&] { GameData::Init(empty.Path().c_str()); });
    EXPECT_FALSE(GameData::IsPackLoaded());
    EXPECT_NE(log.find("Unable to load " + empty.Path() + "/datapc.pak\n"), std::string::npos) << log;
    // A missing pack is no failure: files are still opened from disk.
    EXPECT_EQ(Text("loose.txt"), "disk");
}

// A pack that is there and cannot be mounted is refused with a line naming it and why, and the game
// is told; no pack at all is the loose-file layout.
TEST_F(OpenerTest, APackThatIsThereAndRefusedIsToldApartFromNoPack)
{
    std::string log = CapturedOutput([&] { GameData::Init(dir.Path().c_str()); });
    EXPECT_FALSE(GameData::IsPackRefused()) << log;

    dir.Write("datapc.pak", "short");
    // Init does not drop a mounted pack for the test, so the one from the first call has to go
    // before the damaged file is tried.
    GameData::GetPackReader().Clear();
    log = CapturedOutput([&] { GameData::Init(dir.Path().c_str()); });
    EXPECT_FALSE(GameData::IsPackLoaded());
    EXPECT_TRUE(GameData::IsPackRefused());
    // 5 bytes cannot hold the 12-byte trailer, and the message gives the size found.
    EXPECT_NE(log.find("PackReader: " + dir.Path() + "/datapc.pak refused: no pack trailer in its 5 bytes\n"),
              std::string::npos)
        << log;

    TempDir empty;
    CapturedOutput([&] { GameData::Init(empty.Path().c_str()); });
    EXPECT_FALSE(GameData::IsPackLoaded());
    // The refusal of the previous Init must not carry over to a folder that has no pack.
    EXPECT_FALSE(GameData::IsPackRefused());
}

TEST_F(OpenerTest, InitMakesTheDefaultTextureBeforeMounting)
{
    // Static, so that the lambda can reach it without a capture. It starts as true, so the test
    // also fails if the hook is not called at all.
    static bool s_mountedWhenCreated;
    s_mountedWhenCreated = true;
    GameDataHooks hooks;
    hooks.createDefaultTexture = [] { s_mountedWhenCreated = GameData::GetPackReader().GetPackCount() > 0; };
    GameData::SetHooks(hooks);
    CapturedOutput([&] { GameData::Init(dir.Path().c_str()); });
    // The hooks are shared by the process and are put back before the checks.
    GameData::SetHooks(GameDataHooks());
    EXPECT_FALSE(s_mountedWhenCreated);
    EXPECT_EQ(GameData::GetPackReader().GetPackCount(), 1);
}

TEST(GameDataRoot, FolderIsStoredWithForwardSlashesAndATrailingOne)
{
    // The empty folder stays empty: adding a slash would turn it into the root of the file system.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"", ""}, {"a\\b", "a/b/"}, {"a/b/", "a/b/"}, {"data", "data/"}, {"c:\\x\\", "c:/x/"}};
    for (auto [folder, root] : cases) {
        const std::string log = CapturedOutput([&] { GameData::SetRoot(folder); });
        EXPECT_STREQ(GameData::GetRoot().CStr(), root) << folder;
        EXPECT_EQ(log, std::string("Set System Folder to '") + root + "'\n");
    }
    CapturedOutput([] { GameData::SetRoot(""); });
}

TEST(GameDataDefaultTexture, RedDiagonalsOnGreyAndBlackQuarters)
{
    // A row is 8 pixels of 4 bytes, 32 in all, which leaves 8 spare bytes before the next one.
    constexpr int kPitch = 40; // wider than a row, to see that rows follow the pitch
    uint8_t bits[8 * kPitch];
    // A filler that none of the three colours contains, so an untouched byte can be recognised.
    std::memset(bits, 0xEE, sizeof bits);
    GameData::FillDefaultTexture(bits, kPitch);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = bits + y * kPitch + x * 4;
        // The bytes lie in memory as blue, green, red, alpha and are put together as 0xAARRGGBB.
        return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    };
    const uint32_t red = 0xFFFF0000, grey = 0xFF808080, black = 0xFF000000;
    EXPECT_EQ(pixel(0, 0), red);
    EXPECT_EQ(pixel(7, 0), red);
    EXPECT_EQ(pixel(1, 0), grey);
    EXPECT_EQ(pixel(5, 1), black);
    // Red is where x equals y or x + y is 7, as here with 4 + 3. Elsewhere the upper left and
    // lower right quarters are grey and the other two black.
    EXPECT_EQ(pixel(4, 3), red);
    EXPECT_EQ(pixel(6, 6), red);
    EXPECT_EQ(pixel(5, 7), grey);
    EXPECT_EQ(pixel(2, 6), black);
    // Byte 32 is the first one after the pixels of row 0.
    EXPECT_EQ(bits[32], 0xEE) << "bytes between rows are left alone";
}

} // namespace
