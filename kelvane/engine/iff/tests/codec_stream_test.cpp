/*
 * Checks lCodecStream against zlib itself: what the codec writes must inflate with plain zlib, and
 * what zlib packed must read back through the codec. Sample makes repeatable data, Deflate and
 * Inflate are the independent counterpart, and ReadAll drains a codec until it gives no more.
 * Memory streams stand under the codec, so a test can inspect the bytes and the position or make a
 * transfer fall short. The cases cover both directions, the state after an end or a failure, and
 * the balance of allocations.
 */
#include "kelvane/iff/lcodecstream.h"
#include "kelvane/platform/lmemory.h"
#include "memory_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

using namespace Kelvane_lib;
using Kelvane_lib::test::MemoryPipe;
using Kelvane_lib::test::MemoryStream;

namespace {

using Bytes = std::vector<uint8_t>;

// Every `noiseEvery`-th byte is noise: 7 compresses well but not trivially, 1 hardly at all.
Bytes Sample(size_t n, size_t noiseEvery = 7)
{
    Bytes out(n);
    // A fixed start value gives the same bytes on every run, so a failure can be repeated.
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        // The unsigned product wraps, which is well defined. Only the top byte is used below,
        // because the low bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        // With 7, indices 0, 7, 14 are noise and index 1 gives 'b', index 5 gives 'a'. With 1, i %
        // 1 is always 0, so every byte is noise.
        out[i] = uint8_t(i % noiseEvery == 0 ? x >> 24 : 'a' + i % 5);
    }
    return out;
}

Bytes Deflate(const Bytes& plain)
{
    // compressBound is the worst case for this length, so compress cannot run out of room. size
    // goes in as the capacity and comes back as the length used.
    uLongf size = compressBound(uLong(plain.size()));
    Bytes out(size);
    // ASSERT_EQ needs a function returning void, so the helpers with a result use EXPECT_EQ and
    // carry on after a failure.
    EXPECT_EQ(compress(out.data(), &size, plain.data(), uLong(plain.size())), Z_OK);
    out.resize(size);
    return out;
}

Bytes Inflate(const Bytes& packed, size_t plainSize)
{
    // The buffer has exactly the expected size: longer data makes uncompress fail, and shorter
    // data shrinks out below, so the caller's comparison notices it.
    Bytes out(plainSize);
    uLongf size = uLongf(plainSize);
    EXPECT_EQ(uncompress(out.data(), &size, packed.data(), uLong(packed.size())), Z_OK);
    out.resize(size);
    return out;
}

// Stops at the first result that is zero or less, so a normal end and an error look alike here.
// Callers that care must ask GetError afterwards.
Bytes ReadAll(lCodecStream& codec, int32_t piece)
{
    Bytes out;
    Bytes buffer(static_cast<size_t>(piece));
    for (int32_t n; (n = codec.Read(buffer.data(), piece)) > 0;)
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    return out;
}

} // namespace

TEST(CodecStream, WriteAndCloseInflatesBack)
{
    const Bytes plain = Sample(50000);
    // Buffers smaller than a flush marker must still flush and finish.
    for (const int32_t bufferSize : {1, 2, 7, 512})
    for (const bool flushBetween : {false, true}) {
        SCOPED_TRACE(testing::Message() << "buffer " << bufferSize << (flushBetween ? " with flush" : ""));
        // The sink is declared outside the inner block so that it outlives the codec and can be
        // inflated after the codec is gone.
        MemoryStream sink;
        {
            lCodecStream codec(&sink, lCodecStream_Write, bufferSize);
            ASSERT_EQ(codec.GetError(), 0);
            EXPECT_TRUE(codec.CanWrite());
            EXPECT_FALSE(codec.CanRead());
            EXPECT_EQ(codec.Write(plain.data(), 20000), 20000);
            if (flushBetween) {
                EXPECT_EQ(codec.Flush(), 0);
                // A synchronising flush makes everything so far decodable.
                z_stream z{};
                ASSERT_EQ(inflateInit(&z), Z_OK);
                // Room for exactly the 20000 bytes written so far. Any byte still held back by the
                // codec would leave total_out below that.
                Bytes part(20000);
                z.next_in = const_cast<Bytef*>(sink.Bytes().data());
                z.avail_in = uInt(sink.Bytes().size());
                z.next_out = part.data();
                z.avail_out = uInt(part.size());
                // The zlib stream has not been finished yet, so no end can be reported. The byte
                // count and the comparison decide instead of the return value.
                inflate(&z, Z_SYNC_FLUSH);
                EXPECT_EQ(z.total_out, 20000u);
                inflateEnd(&z);
                EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 20000), part);
            }
            EXPECT_EQ(codec.Write(plain.data() + 20000, 30000), 30000);
            // Closing an active stream gives the code for a normal end, not 0. From then on the
            // codec is inactive and Write takes nothing.
            EXPECT_EQ(codec.Close(), lCodecError_Ended);
            EXPECT_FALSE(codec.IsActive());
            EXPECT_EQ(codec.Write(plain.data(), 1), 0);
        }
        // One call inflates both writes, so a flush in between must not have split the output into
        // two zlib streams.
        EXPECT_EQ(Inflate(sink.Bytes(), plain.size()), plain);
    }
}

TEST(CodecStream, ReadsInPiecesThenEnds)
{
    const Bytes plain = Sample(100);
    MemoryStream source(Deflate(plain));
    lCodecStream codec(&source, lCodecStream_Read, 16384);
    ASSERT_TRUE(codec.CanRead());
    uint8_t buffer[64];
    EXPECT_EQ(codec.Read(buffer, 64), 64);
    EXPECT_EQ(Bytes(buffer, buffer + 64), Bytes(plain.begin(), plain.begin() + 64));
    // Of 100 bytes 64 are gone, so the second read is short with 36 and the third gives 0.
    // Reaching the end by reading leaves the error at 0, unlike an early Close.
    EXPECT_EQ(codec.Read(buffer, 64), 36);
    EXPECT_EQ(codec.Read(buffer, 64), 0);
    EXPECT_FALSE(codec.IsActive());
    EXPECT_EQ(codec.GetError(), 0);
    EXPECT_EQ(codec.Close(), 0); // already inactive: the close gives the error code
}

TEST(CodecStream, SmallBufferRoundTripAndStreamLeftAfterTheData)
{
    const Bytes plain = Sample(30000);
    Bytes file = Deflate(plain);
    const size_t packed = file.size();
    file.insert(file.end(), {'T', 'A', 'I', 'L'});
    MemoryStream source(file);
    lCodecStream codec(&source, lCodecStream_Read, 100);
    EXPECT_EQ(ReadAll(codec, 777), plain);
    // Input is fetched through a 100-byte buffer that may take in part of the tail, yet the stream
    // must end up exactly behind the packed data, so that its owner can read on from there.
    EXPECT_EQ(source.Tell(), int32_t(packed));
}

TEST(CodecStream, ReopenReadsAgainFromWhereTheStreamStands)
{
    const Bytes a = Sample(300), b = Sample(500);
    Bytes file = Deflate(a);
    const Bytes second = Deflate(b);
    file.insert(file.end(), second.begin(), second.end());
    MemoryStream source(file);
    lCodecStream codec(&source, lCodecStream_Read, 64);
    EXPECT_EQ(ReadAll(codec, 1000), a);
    // This works only because the first pass left the source at the first byte of the second zlib
    // stream. The codec begins afresh there, not at the start of the file.
    EXPECT_EQ(codec.Reopen(), 0);
    EXPECT_EQ(ReadAll(codec, 1000), b);
}

TEST(CodecStream, ClosingBeforeTheEndEndsNormally)
{
    MemoryStream source(Deflate(Sample(1000)));
    lCodecStream codec(&source, lCodecStream_Read, 64);
    uint8_t buffer[10];
    ASSERT_EQ(codec.Read(buffer, 10), 10);
    // Only 10 of 1000 bytes were read, so the codec is still active and Close itself ends it.
    EXPECT_EQ(codec.Close(), lCodecError_Ended);
    EXPECT_EQ(codec.GetError(), lCodecError_Ended);
    EXPECT_STREQ(codec.GetErrorText(), "Codec stream has ended normally");
    EXPECT_EQ(codec.Read(buffer, 10), 0);
}

TEST(CodecStream, RefusedConstructionsStayInactive)
{
    MemoryStream readOnly(Deflate(Sample(10)));
    readOnly.m_bCanWrite = false;
    MemoryStream writeOnly;
    writeOnly.m_bCanRead = false;
    struct Case {
        const char* name;
        lIOStream* stream;
        int32_t mode;
        int32_t bufferSize;
    };
    // Each row has one wrong argument and is otherwise valid, so the refusal can be traced to that
    // argument alone.
    const Case cases[] = {
        {"buffer size 0", &readOnly, lCodecStream_Read, 0},
        {"unknown mode", &readOnly, 3, 64},
        {"no stream", nullptr, lCodecStream_Read, 64},
        {"reading a stream that cannot read", &writeOnly, lCodecStream_Read, 64},
        {"writing a stream that cannot write", &readOnly, lCodecStream_Write, 64},
    };
    for (const Case& c : cases) {
        lCodecStream codec(c.stream, c.mode, c.bufferSize);
        EXPECT_FALSE(codec.IsActive()) << c.name;
        EXPECT_EQ(codec.GetError(), lCodecError_Internal) << c.name;
        uint8_t buffer[8];
        EXPECT_EQ(codec.Read(buffer, 8), 0) << c.name;
        // Reopen cannot revive a codec whose construction was refused.
        EXPECT_EQ(codec.Reopen(), lCodecError_Internal) << c.name;
    }
}

TEST(CodecStream, WrongDirectionMovesNothing)
{
    MemoryStream source(Deflate(Sample(10)));
    lCodecStream reader(&source, lCodecStream_Read, 64);
    EXPECT_EQ(reader.Write("abc", 3), 0);
    // Flush on a reader gives 0, the same value as a successful flush, so the result does not
    // reveal the wrong direction.
    EXPECT_EQ(reader.Flush(), 0);
    MemoryStream sink;
    lCodecStream writer(&sink, lCodecStream_Write, 64);
    uint8_t buffer[4];
    EXPECT_EQ(writer.Read(buffer, 4), 0);
}

// A truncated entry ends with error 4 and what could be produced, instead of waiting for input forever.
TEST(CodecStream, TruncatedInputEnds)
{
    const Bytes plain = Sample(20000);
    const Bytes packed = Deflate(plain);
    // The lengths cut at different places: no input, half of the two-byte zlib header, the header
    // alone, the middle of the data, and the four-byte checksum missing wholly or by one byte.
    for (const size_t keep : {size_t(0), size_t(1), size_t(2), packed.size() / 2, packed.size() - 4, packed.size() - 1}) {
        MemoryStream source(Bytes(packed.begin(), packed.begin() + keep));
        MemoryPipe pipe(source);
        lCodecStream codec(&pipe, lCodecStream_Read, 256);
        const Bytes got = ReadAll(codec, 4096);
        // When only the checksum is cut, all of the plain data may already have come out, hence
        // "at most" and not "less than".
        EXPECT_LE(got.size(), plain.size()) << keep;
        EXPECT_EQ(got, Bytes(plain.begin(), plain.begin() + got.size())) << keep;
        EXPECT_FALSE(codec.IsActive()) << keep;
        EXPECT_EQ(codec.GetError(), lCodecError_ReadFailed) << keep;
        EXPECT_STREQ(codec.GetErrorText(), "Error reading from the input stream") << keep;
    }
}

TEST(CodecStream, CorruptInputIsAnInternalError)
{
    Bytes packed = Deflate(Sample(5000));
    // Starting at 2 keeps the zlib header intact, so the failure arises in the data behind it. XOR
    // with a nonzero value changes each byte it touches.
    for (size_t i = 2; i < packed.size(); i += 3)
        packed[i] ^= 0x5A;
    MemoryStream source(packed);
    lCodecStream codec(&source, lCodecStream_Read, 128);
    // How much comes out before the damage is noticed does not matter, so the bytes are dropped.
    ReadAll(codec, 1000);
    EXPECT_FALSE(codec.IsActive());
    EXPECT_EQ(codec.GetError(), lCodecError_Internal);
    EXPECT_STREQ(codec.GetErrorText(), "An interal codec error has occured");
}

TEST(CodecStream, ShortWriteOfTheOutputStream)
{
    MemoryStream sink;
    sink.m_iWriteLimit = 100;
    lCodecStream codec(&sink, lCodecStream_Write, 64);
    // Pure noise hardly shrinks, so 100000 bytes cannot fit into the 100 the sink accepts and the
    // failure must show during Write.
    const Bytes plain = Sample(100000, 1);
    EXPECT_LT(codec.Write(plain.data(), int32_t(plain.size())), int32_t(plain.size()));
    EXPECT_FALSE(codec.IsActive());
    EXPECT_EQ(codec.GetError(), lCodecError_WriteFailed);
    // After a failure Close reports that failure again and does not turn it into a normal end.
    EXPECT_EQ(codec.Close(), lCodecError_WriteFailed);
    EXPECT_STREQ(lCodecStream_ErrorText(3), "Error writing to the output stream");
    EXPECT_STREQ(lCodecStream_ErrorText(0), "No error");
    EXPECT_STREQ(lCodecStream_ErrorText(5), "Unknown codec error code");
}

TEST(CodecStream, MemoryComesFromTheCountingAllocator)
{
    lMemStats before, after;
    lPlatform_MemStatsGet(&before);
    {
        MemoryStream sink;
        lCodecStream codec(&sink, lCodecStream_Write, 64);
        // Taken while the codec is alive, so its allocations are counted. The second snapshot
        // follows the block, when destruction must have brought the live count back.
        lPlatform_MemStatsGet(&after);
        EXPECT_GE(after.allocCalls - before.allocCalls, 3); // state, buffer, zlib's own
    }
    lPlatform_MemStatsGet(&after);
    EXPECT_EQ(after.liveAllocs, before.liveAllocs);
}
