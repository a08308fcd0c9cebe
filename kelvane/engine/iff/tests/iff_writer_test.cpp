/*
 * Drives the IFF writer with correct and incorrect call sequences and checks the resulting bytes,
 * positions and error codes. A Writer bundles a memory stream with a top and a form context.
 * Groups and chunks are opened in a parent context, filled, and closed in reverse order, at which
 * point deferred sizes are filled in and given sizes are checked. Each test or table case starts
 * from a fresh Writer, so no stream or context state carries over.
 */
#include "kelvane/iff/liff.h"
#include "memory_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Kelvane_lib;
using Kelvane_lib::test::MemoryStream;

namespace {

const uint32_t kTEST = lIFF_MakeId("TEST");
const uint32_t kDATA = lIFF_MakeId("DATA");
// Used both as the type of a nested list and as a second chunk id that differs from kDATA.
const uint32_t kMORE = lIFF_MakeId("MORE");

// The widening before the shift matters: a byte of 0x80 or more shifted by 24 as a plain int would
// reach the sign bit. The caller must make sure that four bytes exist from the given position.
uint32_t BigEndianAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
           bytes[at + 3];
}

// The constructor readies the top context only. The form context stays zeroed until BeginForm
// opens it, which lets a case act on the top level before any group exists.
struct Writer {
    MemoryStream stream;
    lIFFContext top{};
    lIFFContext form{};
    Writer() { lIFF_WriterInit(&top, &stream); }
    // The size does not include the four type bytes. A successful call puts 12 bytes in the
    // stream: id, size field and type.
    int32_t BeginForm(uint32_t size = lIFF_SizeDeferred) { return lIFF_GroupBegin(&top, &form, lIFF_FORM, size, kTEST); }
};

} // namespace

TEST(IFFWriter, OddChunkIsPaddedAndFormSizeCountsIt)
{
    Writer w;
    ASSERT_EQ(w.BeginForm(), 0);
    const uint8_t data[3] = {'a', 'b', 'c'};
    ASSERT_EQ(lIFF_ChunkPut(&w.form, kDATA, data, 3), 0);
    ASSERT_EQ(lIFF_GroupEnd(&w.top, &w.form), 0);

    // The form's size is 4 + 8 + 3 + 1 = 16 and counts the pad, while the chunk's own size field
    // stays at 3.
    const std::vector<uint8_t> expected = {'F', 'O', 'R', 'M', 0, 0, 0, 16, 'T', 'E', 'S', 'T',
                                           'D', 'A', 'T', 'A', 0, 0, 0, 3,  'a', 'b', 'c', 0};
    EXPECT_EQ(w.stream.Bytes(), expected); // the chunk takes 8 + 3 + 1 bytes
    EXPECT_EQ(w.top.m_iOffset, 24);
}

TEST(IFFWriter, DeferredSizeIsPatchedAndPositionStaysAfterData)
{
    Writer w;
    ASSERT_EQ(w.BeginForm(), 0);
    ASSERT_EQ(lIFF_ChunkBegin(&w.form, kDATA, lIFF_SizeDeferred), 0);
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(lIFF_ChunkWrite(&w.form, ten, 4), 0);
    ASSERT_EQ(lIFF_ChunkWrite(&w.form, ten + 4, 6), 0);
    ASSERT_EQ(lIFF_ChunkEnd(&w.form, kDATA), 0);
    // The form's header takes 12 bytes and the chunk id 4, so the chunk's size field lies at 16.
    // It must hold the sum of both writes.
    EXPECT_EQ(BigEndianAt(w.stream.Bytes(), 16), 10u);
    // Filling in the size means going back to 16. If the position were not restored to 30, the
    // next chunk would overwrite the data.
    EXPECT_EQ(w.stream.Tell(), 12 + 8 + 10);

    ASSERT_EQ(lIFF_GroupEnd(&w.top, &w.form), 0);
    // The type takes 4 bytes and the chunk 8 + 10, which makes 22. The size field comes right
    // after the form's id, at 4.
    EXPECT_EQ(BigEndianAt(w.stream.Bytes(), 4), 4u + 18u);
    EXPECT_EQ(w.stream.Tell(), int32_t(w.stream.Bytes().size()));
}

TEST(IFFWriter, NestedGroupsWithKnownSizes)
{
    Writer w;
    // The list takes 8 + 4 + 8 = 20 bytes and the empty chunk after it 8.
    ASSERT_EQ(w.BeginForm(20 + 8), 0);
    lIFFContext list{};
    ASSERT_EQ(lIFF_GroupBegin(&w.form, &list, lIFF_LIST, 8, kMORE), 0);
    // The end is an absolute stream position: 12 bytes of form header, 12 of list header and 8 of
    // contents.
    EXPECT_EQ(list.m_iEnd, 12 + 12 + 8);
    const uint8_t x[2] = {7, 8};
    // An empty chunk is only its header, and its 8 bytes fill the list completely.
    ASSERT_EQ(lIFF_ChunkPut(&list, kDATA, x, 0), 0);
    EXPECT_EQ(lIFF_ChunkPut(&list, kDATA, x, 2), lIFFError_GroupOverflow); // 8 + 2 more than the list holds
    // Success here also shows that the refused chunk left the list's fill level untouched, since a
    // given size must be met exactly.
    ASSERT_EQ(lIFF_GroupEnd(&w.form, &list), 0);
    ASSERT_EQ(lIFF_ChunkPut(&w.form, kDATA, x, 0), 0);
    ASSERT_EQ(lIFF_GroupEnd(&w.top, &w.form), 0);
    EXPECT_EQ(w.stream.Bytes().size(), 8u + 4 + 12 + 8 + 8);
}

// Each case sets up a writer and makes one call; when several mistakes apply, the first check in the
// order of the function wins.
TEST(IFFWriter, ErrorCodesInCheckOrder)
{
    // The lambdas that need data capture this by reference, so it has to outlive the table.
    const uint8_t six[6] = {};
    struct Case {
        const char* name;
        // Results of the setup calls inside a lambda are ignored, and only the last call's code is
        // compared.
        std::function<int32_t(Writer&)> call;
        int32_t expected;
    };
    // The figures follow from 12 bytes of form header and 8 of chunk header. A limit of 23 lets 3
    // of 6 data bytes through after position 20, and a limit of 21 stops just the pad after one
    // data byte. A form of 8 + 2 has two bytes left behind a chunk header, so writing three
    // overflows it. 0xFFFFFFFC plus the four type bytes is 2^32, too large for the size field.
    const Case cases[] = {
        {"top-level DATA", [](Writer& w) { return lIFF_ChunkBegin(&w.top, kDATA, 0); }, 5},
        {"id 0", [](Writer& w) { return lIFF_ChunkBegin(&w.top, 0, 0); }, 2},
        {"id 0 beats an open chunk",
         [](Writer& w) { w.BeginForm(); return lIFF_ChunkBegin(&w.top, 0, 0); }, 2},
        {"open chunk beats a bad top-level id",
         [](Writer& w) { w.BeginForm(); return lIFF_ChunkBegin(&w.top, kDATA, 0); }, 3},
        {"second top-level chunk",
         [](Writer& w) { w.BeginForm(); lIFF_GroupEnd(&w.top, &w.form); return lIFF_ChunkBegin(&w.top, lIFF_FORM, 4); }, 6},
        {"second top-level beats a bad id",
         [](Writer& w) { w.BeginForm(); lIFF_GroupEnd(&w.top, &w.form); return lIFF_ChunkBegin(&w.top, kDATA, 4); }, 6},
        {"top level must start at position 0",
         [](Writer& w) { w.stream.Write("x", 1); lIFF_WriterInit(&w.top, &w.stream); return w.BeginForm(); }, 6},
        {"closed child context", [](Writer& w) { w.BeginForm(); lIFF_GroupEnd(&w.top, &w.form); return lIFF_ChunkBegin(&w.form, kDATA, 0); }, 4},
        {"closed child beats id 0", [](Writer& w) { w.BeginForm(); lIFF_GroupEnd(&w.top, &w.form); return lIFF_ChunkBegin(&w.form, 0, 0); }, 4},
        {"chunk past the group end", [](Writer& w) { w.BeginForm(8); return lIFF_ChunkBegin(&w.form, kDATA, 1); }, 7},
        {"deferred chunk counts only its header", [](Writer& w) { w.BeginForm(8); return lIFF_ChunkBegin(&w.form, kDATA, lIFF_SizeDeferred); }, 0},
        {"write without a chunk", [&](Writer& w) { w.BeginForm(); return lIFF_ChunkWrite(&w.form, six, 1); }, 4},
        {"write while a group is open", [&](Writer& w) { w.BeginForm(); return lIFF_ChunkWrite(&w.top, six, 1); }, 11},
        {"write of the deferred tag", [&](Writer& w) { w.BeginForm(); lIFF_ChunkBegin(&w.form, kDATA, lIFF_SizeDeferred); return lIFF_ChunkWrite(&w.form, six, lIFF_SizeDeferred); }, 10},
        {"write past the group", [&](Writer& w) { w.BeginForm(8 + 2); lIFF_ChunkBegin(&w.form, kDATA, lIFF_SizeDeferred); return lIFF_ChunkWrite(&w.form, six, 3); }, 7},
        {"write past the chunk", [&](Writer& w) { w.BeginForm(); lIFF_ChunkBegin(&w.form, kDATA, 5); return lIFF_ChunkWrite(&w.form, six, 6); }, 8},
        {"short write", [&](Writer& w) { w.BeginForm(); lIFF_ChunkBegin(&w.form, kDATA, 6); w.stream.m_iWriteLimit = 23; return lIFF_ChunkWrite(&w.form, six, 6); }, 9},
        {"short header write", [](Writer& w) { w.stream.m_iWriteLimit = 4; return w.BeginForm(); }, 9},
        {"short pad write", [&](Writer& w) { w.BeginForm(); lIFF_ChunkBegin(&w.form, kDATA, 1); lIFF_ChunkWrite(&w.form, six, 1); w.stream.m_iWriteLimit = 21; return lIFF_ChunkEnd(&w.form, kDATA); }, 9},
        {"end of a null context", [](Writer&) { return lIFF_ChunkEnd(nullptr, kDATA); }, 1},
        {"end while a group is open", [](Writer& w) { w.BeginForm(); return lIFF_ChunkEnd(&w.top, lIFF_FORM); }, 11},
        {"end without a chunk", [](Writer& w) { w.BeginForm(); return lIFF_ChunkEnd(&w.form, kDATA); }, 4},
        {"end of another id", [](Writer& w) { w.BeginForm(); lIFF_ChunkBegin(&w.form, kDATA, 0); return lIFF_ChunkEnd(&w.form, kMORE); }, 13},
        {"end short of the given size", [&](Writer& w) { w.BeginForm(); lIFF_ChunkBegin(&w.form, kDATA, 8); lIFF_ChunkWrite(&w.form, six, 6); return lIFF_ChunkEnd(&w.form, kDATA); }, 12},
        {"group end of a stranger", [](Writer& w) { w.BeginForm(); lIFFContext other{}; return lIFF_GroupEnd(&w.top, &other); }, 14},
        {"group end with a chunk open", [](Writer& w) { w.BeginForm(); lIFF_ChunkBegin(&w.form, kDATA, 0); return lIFF_GroupEnd(&w.top, &w.form); }, 3},
        {"group end of a closed group", [](Writer& w) { w.BeginForm(); lIFF_GroupEnd(&w.top, &w.form); return lIFF_GroupEnd(&w.top, &w.form); }, 14},
        {"group whose given size is not met", [](Writer& w) { w.BeginForm(8); return lIFF_GroupEnd(&w.top, &w.form); }, 12},
        {"group of a size that cannot take its type", [](Writer& w) { return w.BeginForm(0xFFFFFFFCu); }, 10},
    };
    for (const Case& c : cases) {
        Writer w;
        EXPECT_EQ(c.call(w), c.expected) << c.name;
    }
}

TEST(IFFWriter, FailedCallsChangeNothing)
{
    Writer w;
    ASSERT_EQ(w.BeginForm(), 0);
    // The chunk is given two bytes and stays open, so all three calls below have something to
    // violate: its size, its id and its being open.
    lIFF_ChunkBegin(&w.form, kDATA, 2);
    // A copy by value, compared byte for byte afterwards, so a change to any field of the context
    // is caught without naming the fields.
    const lIFFContext before = w.form;
    const size_t bytes = w.stream.Bytes().size();
    const uint8_t three[3] = {};
    EXPECT_EQ(lIFF_ChunkWrite(&w.form, three, 3), lIFFError_ChunkOverflow);
    EXPECT_EQ(lIFF_ChunkEnd(&w.form, kMORE), lIFFError_IdMismatch);
    EXPECT_EQ(lIFF_ChunkBegin(&w.form, kMORE, 0), lIFFError_ChunkOpen);
    EXPECT_EQ(std::memcmp(&before, &w.form, sizeof before), 0);
    // The context alone would not show stray output, so the stream's length is compared too.
    EXPECT_EQ(w.stream.Bytes().size(), bytes);
}
