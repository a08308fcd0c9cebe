/*
 * Reads IFF files through nested contexts and checks the writer's layout and the error texts. The
 * helpers build files byte by byte, so neither side is judged by the other's code. Reading follows
 * a fixed pattern: ReaderInit on the top context, ChunkNext to reach a chunk, ChunkRead for its
 * data or GroupEnter for a child context, and GroupLeave to go on in the parent. The malformed
 * cases break one rule of that layout at a time.
 */
#include "kelvane/iff/liff.h"
#include "memory_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Kelvane_lib;
using Kelvane_lib::test::MemoryStream;

namespace {

using Bytes = std::vector<uint8_t>;

// The most significant byte goes first on any host: 0x00000102 is stored as 0, 0, 1, 2.
void PutBE(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// A chunk as it lies in a file, built by hand so the reader is tested apart from the writer.
Bytes Chunk(const char* id, const Bytes& data, int64_t sizeField = -1)
{
    Bytes out(id, id + 4);
    // A negative sizeField means the true length. The parameter is 64 bits wide so that 0xFFFFFFFF
    // can be passed as a real field value and stays distinct from -1.
    PutBE(out, sizeField < 0 ? uint32_t(data.size()) : uint32_t(sizeField));
    out.insert(out.end(), data.begin(), data.end());
    // The pad follows the real data length and is not counted in the size field: "abc" gives size
    // 3 but takes 8 + 3 + 1 = 12 bytes.
    if (data.size() & 1)
        out.push_back(0);
    return out;
}

// The type is the first four bytes of the group's data, so the size includes it. SUBS with one
// NAME chunk of two bytes has size 4 + 10 = 14 and takes 22 bytes in the file.
Bytes Group(const char* id, const char* type, const std::vector<Bytes>& children)
{
    Bytes data(type, type + 4);
    for (const Bytes& c : children)
        data.insert(data.end(), c.begin(), c.end());
    return Chunk(id, data);
}

// Copies up to the first zero byte and leaves that out, so "FORM\0\0" yields four bytes.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

} // namespace

TEST(IFFReader, WalksNestedGroupsAndSkipsUnreadData)
{
    MemoryStream stream(Group("FORM", "TEST",
                              {Chunk("ODD ", Text("abc")), Group("LIST", "SUBS", {Chunk("NAME", Text("xy"))}),
                               Chunk("LAST", Text("1234"))}));
    // One context for each nesting level. A parent keeps its place while its child walks the
    // group.
    lIFFContext top, form, list;
    ASSERT_EQ(lIFF_ReaderInit(&top, &stream), 0);
    ASSERT_EQ(lIFF_ChunkNext(&top), 0);
    EXPECT_EQ(top.m_uChunkId, lIFF_FORM);
    EXPECT_EQ(top.m_uGroupType, lIFF_MakeId("TEST"));
    ASSERT_EQ(lIFF_GroupEnter(&top, &form), 0);

    ASSERT_EQ(lIFF_ChunkNext(&form), 0);
    EXPECT_EQ(form.m_uChunkId, lIFF_MakeId("ODD "));
    EXPECT_EQ(form.m_uChunkSize, 3u);
    char one = 0;
    ASSERT_EQ(lIFF_ChunkRead(&form, &one, 1), 0); // the rest and the pad are skipped by the next call
    EXPECT_EQ(one, 'a');

    ASSERT_EQ(lIFF_ChunkNext(&form), 0);
    EXPECT_EQ(form.m_uChunkId, lIFF_LIST);
    EXPECT_EQ(form.m_uGroupType, lIFF_MakeId("SUBS"));
    ASSERT_EQ(lIFF_GroupEnter(&form, &list), 0);
    ASSERT_EQ(lIFF_ChunkNext(&list), 0);
    char name[2];
    ASSERT_EQ(lIFF_ChunkRead(&list, name, 2), 0);
    EXPECT_EQ(std::string(name, 2), "xy");
    // The end of a group is reported as Done, with the id set to lIFF_IdEnd, and not as a format
    // error.
    EXPECT_EQ(lIFF_ChunkNext(&list), lIFFError_Done);
    EXPECT_STREQ(lIFF_ErrorText(lIFFError_Done), "Done");
    EXPECT_EQ(list.m_uChunkId, lIFF_IdEnd);
    // After this the parent goes on, and its next ChunkNext gives the chunk behind the LIST.
    ASSERT_EQ(lIFF_GroupLeave(&form, &list), 0);

    ASSERT_EQ(lIFF_ChunkNext(&form), 0);
    EXPECT_EQ(form.m_uChunkId, lIFF_MakeId("LAST"));
    char last[4];
    ASSERT_EQ(lIFF_ChunkRead(&form, last, 4), 0);
    EXPECT_EQ(std::string(last, 4), "1234");
    EXPECT_EQ(lIFF_ChunkNext(&form), lIFFError_Done);
    ASSERT_EQ(lIFF_GroupLeave(&top, &form), 0);
    EXPECT_EQ(lIFF_ChunkNext(&top), lIFFError_Done);
}

TEST(IFFReader, LeavingAGroupEarlySkipsWhatIsLeft)
{
    MemoryStream stream(Group("FORM", "TEST", {Group("LIST", "SUBS", {Chunk("A   ", Text("aaaa")), Chunk("B   ", {})}),
                                                 Chunk("NEXT", Text("n"))}));
    lIFFContext top, form, list;
    lIFF_ReaderInit(&top, &stream);
    lIFF_ChunkNext(&top);
    lIFF_GroupEnter(&top, &form);
    ASSERT_EQ(lIFF_ChunkNext(&form), 0);
    ASSERT_EQ(lIFF_GroupEnter(&form, &list), 0);
    ASSERT_EQ(lIFF_ChunkNext(&list), 0);
    // The list stands on its first chunk with four bytes unread, and the second was never visited.
    // Leaving must step over both, or the form would take their bytes for its next header.
    ASSERT_EQ(lIFF_GroupLeave(&form, &list), 0);
    ASSERT_EQ(lIFF_ChunkNext(&form), 0);
    EXPECT_EQ(form.m_uChunkId, lIFF_MakeId("NEXT"));
    char n = 0;
    ASSERT_EQ(lIFF_ChunkRead(&form, &n, 1), 0);
    EXPECT_EQ(n, 'n');
}

// Malformed files: each gives 15 at the step named, never a read outside the data.
TEST(IFFReader, MalformedFilesGiveBadFormat)
{
    Bytes truncatedForm = Group("FORM", "TEST", {Chunk("DATA", Text("abcd"))});
    // The form's size field still says 16, so it claims 24 bytes while 22 are there.
    truncatedForm.resize(truncatedForm.size() - 2);
    // The size of 10 is true, but after the four type bytes only six are left, two fewer than a
    // chunk header needs.
    const Bytes shortHeader = Chunk("FORM", Bytes{'T', 'E', 'S', 'T', 'D', 'A', 'T', 'A', 0, 0});
    struct Case {
        const char* name;
        Bytes file;
        int depth; // 0: the top-level ChunkNext fails; 1: the first ChunkNext inside the form
    };
    // The top-level PROP and plain chunk are well formed and refused for their id alone. The
    // overrunning DATA chunk is spelled out in bytes, claiming 9 with 4 present, so that Group
    // still computes a correct size around it and only the inner check can fail.
    const Case cases[] = {
        {"top-level PROP", Group("PROP", "TEST", {}), 0},
        {"top-level plain chunk", Chunk("DATA", Text("ab")), 0},
        {"fewer than 8 bytes", Text("FORM\0\0"), 0},
        {"form longer than the file", truncatedForm, 0},
        {"deferred size in a file", Chunk("FORM", Text("TEST"), 0xFFFFFFFF), 0},
        {"group too short for its type", Chunk("FORM", Text("TE")), 0},
        {"chunk runs past its group",
         Group("FORM", "TEST", {Bytes{'D', 'A', 'T', 'A', 0, 0, 0, 9, 1, 2, 3, 4}}), 1},
        {"nested group too short for its type", Group("FORM", "TEST", {Chunk("LIST", Text("ab"))}), 1},
        {"a header cut off at the end of the group", shortHeader, 1},
    };
    for (const Case& c : cases) {
        MemoryStream stream(c.file);
        lIFFContext top, form;
        lIFF_ReaderInit(&top, &stream);
        const int32_t first = lIFF_ChunkNext(&top);
        if (c.depth == 0) {
            EXPECT_EQ(first, lIFFError_BadFormat) << c.name;
            EXPECT_EQ(top.m_uChunkId, lIFF_IdInvalid) << c.name;
            // The failure sticks: another call gives the same code and does not search on for a
            // chunk.
            EXPECT_EQ(lIFF_ChunkNext(&top), lIFFError_BadFormat) << c.name << " (asked again)";
            continue;
        }
        ASSERT_EQ(first, 0) << c.name;
        ASSERT_EQ(lIFF_GroupEnter(&top, &form), 0) << c.name;
        // For these files the outer form must be accepted and entered first, since the fault lies
        // inside it.
        EXPECT_EQ(lIFF_ChunkNext(&form), lIFFError_BadFormat) << c.name;
    }
}

TEST(IFFReader, GroupEnterRefusesAnOddEnd)
{
    // The LIST holds its type and one more byte, so its size is 5 and a pad follows. ChunkNext
    // accepts that, and only entering the group is refused.
    Bytes file = Group("FORM", "TEST", {Bytes{'L', 'I', 'S', 'T', 0, 0, 0, 5, 'S', 'U', 'B', 'S', 'x', 0}});
    MemoryStream stream(file);
    lIFFContext top, form, list;
    lIFF_ReaderInit(&top, &stream);
    ASSERT_EQ(lIFF_ChunkNext(&top), 0);
    ASSERT_EQ(lIFF_GroupEnter(&top, &form), 0);
    ASSERT_EQ(lIFF_ChunkNext(&form), 0);
    EXPECT_EQ(lIFF_GroupEnter(&form, &list), lIFFError_BadFormat);
}

TEST(IFFReader, ChunkReadStaysInsideTheChunk)
{
    MemoryStream stream(Group("FORM", "TEST", {Chunk("DATA", Text("abcd")), Chunk("NEXT", Text("zz"))}));
    lIFFContext top, form;
    lIFF_ReaderInit(&top, &stream);
    lIFF_ChunkNext(&top);
    lIFF_GroupEnter(&top, &form);
    ASSERT_EQ(lIFF_ChunkNext(&form), 0);

    char buffer[8] = {};
    // One byte too many refuses the whole read: nothing is copied and the count of bytes done
    // stays 0, so a smaller request can follow.
    EXPECT_EQ(lIFF_ChunkRead(&form, buffer, 5), lIFFError_BadFormat);
    EXPECT_EQ(form.m_uChunkDone, 0u);
    EXPECT_EQ(buffer[0], 0);
    ASSERT_EQ(lIFF_ChunkRead(&form, buffer, 3), 0);
    // Three of four bytes are done, so two are refused while the single one left is still granted.
    EXPECT_EQ(lIFF_ChunkRead(&form, buffer, 2), lIFFError_BadFormat);
    ASSERT_EQ(lIFF_ChunkRead(&form, buffer + 3, 1), 0);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    ASSERT_EQ(lIFF_ChunkNext(&form), 0); // the refused reads left the reader in step
    EXPECT_EQ(form.m_uChunkId, lIFF_MakeId("NEXT"));

    EXPECT_EQ(lIFF_ChunkNext(&form), lIFFError_Done);
    EXPECT_EQ(lIFF_ChunkRead(&form, buffer, 1), lIFFError_BadFormat); // no chunk after the end
}

TEST(IFFReader, ShortStreamReadIsReported)
{
    MemoryStream stream(Group("FORM", "TEST", {Chunk("DATA", Text("abcdef"))}));
    lIFFContext top, form;
    lIFF_ReaderInit(&top, &stream);
    lIFF_ChunkNext(&top);
    lIFF_GroupEnter(&top, &form);
    ASSERT_EQ(lIFF_ChunkNext(&form), 0);
    // Set only after the headers were read, so just the data read falls short.
    stream.m_iReadPiece = 4;
    char buffer[6];
    EXPECT_EQ(lIFF_ChunkRead(&form, buffer, 6), lIFFError_BadFormat);
    // The count shows what really arrived, 4 of 6, although the call failed.
    EXPECT_EQ(form.m_uChunkDone, 4u);
}

TEST(IFFWriter, OutputMatchesTheChunkLayout)
{
    MemoryStream stream;
    lIFFContext top, form, list;
    lIFF_WriterInit(&top, &stream);
    ASSERT_EQ(lIFF_GroupBegin(&top, &form, lIFF_FORM, lIFF_SizeDeferred, lIFF_MakeId("LIMG")), 0);
    ASSERT_EQ(lIFF_ChunkPut(&form, lIFF_MakeId("HEAD"), "hello", 5), 0);
    ASSERT_EQ(lIFF_GroupBegin(&form, &list, lIFF_LIST, lIFF_SizeDeferred, lIFF_MakeId("MIPS")), 0);
    ASSERT_EQ(lIFF_ChunkPut(&list, lIFF_MakeId("MIP0"), "abc", 3), 0);
    // Groups close from the inside out, because the outer size depends on the finished inner one.
    ASSERT_EQ(lIFF_GroupEnd(&form, &list), 0);
    ASSERT_EQ(lIFF_GroupEnd(&top, &form), 0);

    // HEAD takes 8 + 5 + 1 = 14 bytes and the LIST 8 + 4 + 12 = 24, so the FORM's size is 4 + 14 +
    // 24 = 42. A pad forgotten at either level would change it.
    const Bytes expected = Group("FORM", "LIMG", {Chunk("HEAD", Text("hello")),
                                                  Group("LIST", "MIPS", {Chunk("MIP0", Text("abc"))})});
    EXPECT_EQ(stream.Bytes(), expected);
}

TEST(IFFException, IsAnLExceptionWithTheErrorText)
{
    try {
        throw lIFFException(lIFFError_SizeMismatch);
    } catch (const lException& e) {
        EXPECT_STREQ(e.GetText(),
                     "Size specified for chunk or group and the final size (on end/close) do not match");
    }
    struct Case {
        int32_t code;
        const char* text;
    };
    // Besides the valid codes, the values just outside them are tried: -1, 16 and 254. Done lies
    // apart at 255.
    const Case cases[] = {
        {0, "No error"},
        {1, "Context passed to function is invalid (NULL, corrupt, or incorrect context)"},
        {2, "Chunk id is invalid (chunk ID's cannot be zero and must be ASCII)"},
        {3, "Already inside a chunk, cannot enter another one / chunk still open in the group"},
        {4, "Not inside a chunk (cannot write or close it)"},
        {5, "Invalid top level chunk, must be FORM, LIST or CAT"},
        {6, "Can only have a single top level chunk"},
        {7, "Operation will overflow the group size"},
        {8, "Operation will overflow the chunk size"},
        {9, "Error writing data"},
        {10, "Invalid size (0xffffffff is used as a special tag)"},
        {11, "Writing a group, cannot close the chunk or write to the context"},
        {12, "Size specified for chunk or group and the final size (on end/close) do not match"},
        {13, "Chunk id does not match the currently open id"},
        {14, "The group that is being specified is not currently open in the parent"},
        {15, "Bad format IFF"},
        {16, "Unknown IFF error code"},
        {254, "Unknown IFF error code"},
        {255, "Done"},
        {-1, "Unknown IFF error code"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(lIFF_ErrorText(c.code), c.text) << c.code;
    EXPECT_EQ(lIFF_Swap32(0x464F524Du), 0x4D524F46u);
    // The first letter lands in the top byte, so an id written in big-endian order reads as its
    // letters in the file.
    EXPECT_EQ(lIFF_MakeId("FORM"), 0x464F524Du);
}
