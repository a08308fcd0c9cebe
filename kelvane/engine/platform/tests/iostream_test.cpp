/*
 * Checks the file-backed streams against real files in a temporary directory, then the stream
 * helpers and byte-order functions against memory. The file tests follow one handle through
 * opening, use and release, and count the process's descriptors to learn whether a destructor
 * really closed the file. The helper tests use a small in-memory stream that can be told to report
 * a false position, which a real file would not do on request. Expected console text is compared
 * in full, so a changed message fails here too.
 */
#include "kelvane/platform/lbytes.h"
#include "kelvane/platform/lfileiostream.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Kelvane_lib;

namespace {

int OpenDescriptors()
{
    // The count includes the "." and ".." entries and the descriptor that opendir itself holds, so
    // only the difference between two calls means anything.
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++n;
        closedir(dir);
    }
    return n;
}

const char kStillActive[] = "lFileIOStream::~lFileIOStream(): File handle still active, use Detach() or Close()\n";

} // namespace

TEST(FileStream, SlotsForwardToTheHandle)
{
    TempDir dir;
    const std::string path = dir / "s.bin";
    {
        lFileIOStream out;
        ASSERT_TRUE(out.Open(path.c_str(), lFileAccess_Write, 0));
        EXPECT_FALSE(out.CanRead());
        EXPECT_TRUE(out.CanWrite());
        EXPECT_EQ(out.Write("abcdef", 6), 6);
        EXPECT_EQ(out.Tell(), 6);
        out.Close();
        EXPECT_EQ(out.GetHandle(), nullptr);
    }
    lAutoFileIOStream in(lPlatform_FileOpen(path.c_str(), lFileAccess_Read, 0));
    ASSERT_NE(in.GetHandle(), nullptr);
    EXPECT_TRUE(in.CanRead());
    EXPECT_FALSE(in.CanWrite());
    EXPECT_EQ(in.GetLength(), 6);
    // Two back from the end of six bytes is position 4, so the read below asks for 8 and gets the
    // 2 that are left. The zeroed buffer supplies the terminator that the string comparison needs.
    EXPECT_EQ(in.Seek(-2, lSeek_End), 4);
    char buffer[8] = {};
    EXPECT_EQ(in.Read(buffer, 8), 2);
    EXPECT_STREQ(buffer, "ef");
    EXPECT_EQ(in.Write("x", 1), 0);
}

TEST(FileStream, OpenFailureLeavesNoHandle)
{
    TempDir dir;
    lFileIOStream s;
    // The captured text is dropped, so the test makes no claim about what a failed open prints.
    CapturedOutput([&] { EXPECT_FALSE(s.Open((dir / "missing").c_str(), lFileAccess_Read, 0)); });
    EXPECT_EQ(s.GetHandle(), nullptr);
    // Without a handle the slots answer 0 and name the platform call.
    EXPECT_EQ(CapturedOutput([&] { EXPECT_FALSE(s.CanRead()); }),
              "lPlatform_FileGetAccessMode: Invalid file handle (NULL)\n");
}

TEST(FileStream, DestructorsWarnOrClose)
{
    TempDir dir;
    const std::string path = dir / "d.bin";
    // Taken before the file is opened, so before + 1 means that the one handle is still open.
    const int before = OpenDescriptors();

    // A plain stream warns and leaves the file open: the handle still works afterwards.
    lPlatformFileHandle* handle = lPlatform_FileOpen(path.c_str(), lFileAccess_ReadWrite, 0);
    ASSERT_NE(handle, nullptr);
    auto* plain = new lFileIOStream(handle);
    EXPECT_EQ(CapturedOutput([&] { delete plain; }), kStillActive);
    // Writing through the raw handle proves that deleting the stream did not close it, and leaves
    // the "ok" that is read back at the end.
    EXPECT_EQ(lPlatform_FileWrite(handle, "ok", 2), 2);
    EXPECT_EQ(OpenDescriptors(), before + 1);

    // Detached, it says nothing and still leaves the file to its owner.
    auto* detached = new lFileIOStream(handle);
    detached->Detach();
    EXPECT_EQ(CapturedOutput([&] { delete detached; }), "");
    EXPECT_EQ(OpenDescriptors(), before + 1);

    // The auto stream closes the handle silently.
    lIOStreamSeekable* automatic = new lAutoFileIOStream(handle);
    EXPECT_EQ(CapturedOutput([&] { delete automatic; }), "");
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(dir.Read("d.bin"), "ok");
}

namespace {

// A stream over bytes in memory whose reports can be made nonsense.
struct BytesStream : lIOStreamSeekable {
    explicit BytesStream(int32_t length) : bytes(size_t(length), 0x5A) {}
    bool CanRead() override { return true; }
    bool CanWrite() override { return true; }
    int32_t Read(void* buffer, int32_t count) override
    {
        // Caps the count at what is left: at position 4 of 10, a request for 7 yields 6.
        const int32_t n = std::min<int32_t>(count, Length() - position);
        std::memcpy(buffer, bytes.data() + position, size_t(n));
        position += n;
        return n;
    }
    // Stores nothing and accepts at most 3 bytes, which makes a write of 4 come up short and a
    // write of 3 complete.
    int32_t Write(const void*, int32_t count) override { return std::min<int32_t>(count, 3); }
    // The origin argument is ignored and the offset is taken as absolute. Clamping means a seek to
    // 11 lands on 10, so a caller notices only by comparing the result with its target.
    int32_t Seek(int32_t offset, int32_t) override { return position = std::clamp(offset, 0, Length()); }
    int32_t Tell() override { return reported >= -1 ? reported : position; }
    int32_t GetLength() override { return Length(); }
    int32_t Length() const { return int32_t(bytes.size()); }
    std::vector<uint8_t> bytes;
    int32_t position = 0;
    int32_t reported = -2; // -2: the true position
};

} // namespace

TEST(StreamHelpers, ReadsAreWholeAndTheRestIsNeverMoreThanTheStreamHolds)
{
    BytesStream s(10);
    uint8_t buffer[16];
    EXPECT_TRUE(lIOStream_ReadAll(&s, buffer, 4));
    EXPECT_EQ(lIOStream_Remaining(&s), 6u);
    EXPECT_FALSE(lIOStream_ReadAll(&s, buffer, 7)); // six arrive
    EXPECT_EQ(lIOStream_Remaining(&s), 0u);
    EXPECT_TRUE(lIOStream_ReadAll(&s, buffer, 0));
    EXPECT_FALSE(lIOStream_WriteAll(&s, buffer, 4));
    EXPECT_TRUE(lIOStream_WriteAll(&s, buffer, 3));

    struct Case {
        int32_t told;
        uint64_t rest;
    };
    for (const Case& c : {Case{3, 7}, Case{10, 0}, Case{12, 0}, Case{-1, 0}}) {
        // A told position of 3 leaves 10 - 3 = 7. At 12, past the end, and at -1 the answer must
        // be 0, because a plain unsigned subtraction would give a huge or too large count.
        s.reported = c.told;
        EXPECT_EQ(lIOStream_Remaining(&s), c.rest) << c.told;
    }
    s.reported = -2;
    EXPECT_TRUE(lIOStream_SeekTo(&s, 10));
    EXPECT_FALSE(lIOStream_SeekTo(&s, 11)); // the stream stops at its end
    EXPECT_FALSE(lIOStream_SeekTo(&s, -1));
    // Cut to 32 bits this offset would become 0, a position the stream can reach, so it has to be
    // refused before it is narrowed.
    EXPECT_FALSE(lIOStream_SeekTo(&s, int64_t(1) << 32));
}

TEST(StreamHelpers, FieldsAreLittleEndianUnlessNamedOtherwise)
{
    // 0x82 and 0xF4 have their top bit set, so a sign extension while the bytes are combined would
    // show in the results.
    const uint8_t b[4] = {0x01, 0x82, 0x03, 0xF4};
    EXPECT_EQ(lBytes_U16(b), 0x8201u);
    EXPECT_EQ(lBytes_U32(b), 0xF4038201u);
    EXPECT_EQ(lBytes_U32BE(b), 0x018203F4u);
    uint8_t out[4] = {};
    lBytes_PutU32(out, 0xF4038201u);
    EXPECT_EQ(std::memcmp(out, b, 4), 0);
}
