// Sample file loaders: the choice by extension, the format words, and hostile files.
#include "audiotest.h"

#include "memory_stream.h"

#include "kelvane/audio/lsoundload.h"

#include <memory>

using Kelvane_lib::test::MemoryStream;

using namespace Kelvane_lib;

namespace {

std::string U16(uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
// Big-endian, for the rate in a VAG header; the other number fields built here are little-endian.
std::string U32BE(uint32_t v) { return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)}; }

// A RIFF chunk: id, body size, body, and a pad byte after an odd body. The size leaves the pad
// out, so "abc" is stored with size 3 but takes 12 bytes with its header.
std::string Chunk(const std::string& id, const std::string& body)
{
    std::string c = id + U32(uint32_t(body.size())) + body;
    if (body.size() & 1)
        c += '\0';
    return c;
}

// The 16-byte body of a plain fmt chunk. The byte rate is derived, so 44100 Hz with 4-byte blocks
// gives 176400.
std::string Fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t blockAlign, uint32_t bits)
{
    return U16(tag) + U16(channels) + U32(rate) + U32(rate * blockAlign) + U16(blockAlign) + U16(bits);
}

// The 40-byte extensible body: the 16 bytes of Fmt, a count of the 22 bytes that follow it, the
// valid bits, the speaker mask and a 16-byte subformat GUID. The format tag is the first four
// bytes of that GUID, and the tail is the rest.
std::string Extensible(uint32_t bits, uint32_t validBits, uint32_t subFormat, bool standardTail = true)
{
    // The explicit length is needed because the literal contains zero bytes, and the first would
    // end a plain C string.
    std::string tail("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    if (!standardTail)
        tail[11] = 0x70;
    return Fmt(0xFFFE, 2, 48000, 2 * bits / 8, bits) + U16(22) + U16(validBits) + U32(3) + U32(subFormat) + tail;
}

// The RIFF size counts "WAVE" and the chunks but not the 8 bytes before them. A nonzero sizeDelta
// makes the header claim more or less than the file holds.
std::string Riff(const std::string& chunks, int64_t sizeDelta = 0)
{
    return "RIFF" + U32(uint32_t(int64_t(chunks.size()) + 4 + sizeDelta)) + "WAVE" + chunks;
}

struct Loaded {
    std::unique_ptr<lSound> sound;
    std::string log;
};

// The stream is destroyed on return, so the tests look at the sound after its source is gone.
Loaded Load(const std::string& bytes, const char* name)
{
    Loaded r;
    MemoryStream stream(bytes);
    r.log = Logged([&] { r.sound.reset(lSound_Load(&stream, name)); });
    return r;
}

const std::string kPcmData(400, '\x11');

struct Refusal {
    const char* name;
    std::string file;
    const char* log;
};

// The whole log must match, so a missing message or an additional one fails the case too.
void ExpectRefused(const std::vector<Refusal>& cases, const char* fileName)
{
    for (const Refusal& c : cases) {
        const Loaded r = Load(c.file, fileName);
        EXPECT_EQ(r.sound, nullptr) << c.name;
        EXPECT_EQ(r.log, c.log) << c.name;
    }
}

} // namespace

// The same valid WAVE bytes are loaded under each name, so the name alone decides the result. Case
// does not matter, but the dot does: ".wav" loads and "wav" does not.
TEST(SoundLoad, TheExtensionChoosesTheLoader)
{
    const std::string wav = Riff(Chunk("fmt ", Fmt(1, 1, 22050, 2, 16)) + Chunk("data", kPcmData));
    struct Case {
        const char* name;
        bool loads;
        uint32_t format;
    };
    const Case cases[] = {
        {"music.wav", true, 0x01101001},
        {"MUSIC.WAV", true, 0x01101001},
        {"a/b.Wav", true, 0x01101001},
        {"sound.ogg", false, 0},
        {"wav", false, 0},
        {".wav", true, 0x01101001},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        const Loaded r = Load(wav, c.name);
        ASSERT_EQ(r.sound != nullptr, c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(r.sound->GetFormat(), c.format) << c.name;
        }
    }
    MemoryStream stream(wav);
    EXPECT_EQ(lSound_Load(nullptr, "a.wav"), nullptr);
    EXPECT_EQ(lSound_Load(&stream, nullptr), nullptr);

    // A .vb file is raw ADPCM at 25000 Hz, whatever it holds.
    const Loaded vb = Load(std::string(64, '\x22'), "a.vb");
    ASSERT_NE(vb.sound, nullptr);
    EXPECT_EQ(vb.sound->GetFormat(), 0x01048008u);
    EXPECT_EQ(vb.sound->GetFrequency(), 25000u);
    EXPECT_EQ(vb.sound->GetSize(), 64u);
    EXPECT_EQ(vb.log, "Data (from file size): 64\n");
}

// The data chunk is the same in each case, so a refusal comes from the fmt body. An accepted
// format word holds, from the top byte down, channels, valid bits, stored bits and encoding: 20
// valid bits in 24, stereo PCM, give 0x02141801.
TEST(SoundLoad, WaveFormats)
{
    struct Case {
        const char* name;
        std::string fmt;
        uint32_t format; // 0: refused
        uint32_t rate;
    };
    // The channel count has one byte in the format word, so 300 could not be represented there.
    const Case cases[] = {
        {"16-bit stereo PCM", Fmt(1, 2, 44100, 4, 16), 0x02101001, 44100},
        {"8-bit mono PCM", Fmt(1, 1, 11025, 1, 8), 0x01080801, 11025},
        {"12 bits in 16", Fmt(1, 1, 22050, 2, 12), 0x010C1001, 22050},
        {"IMA ADPCM", Fmt(0x11, 1, 22050, 512, 4), 0x01040409, 22050},
        {"extensible PCM", Extensible(24, 20, 1), 0x02141801, 48000},
        {"extensible IMA", Extensible(4, 4, 0x11), 0x02040409, 48000},
        {"extensible float", Extensible(32, 32, 3), 0, 0},
        {"extensible with another tail", Extensible(16, 16, 1, false), 0, 0},
        {"PCM with no channels", Fmt(1, 0, 22050, 2, 16), 0, 0},
        {"300 channels", Fmt(1, 300, 22050, 600, 16), 0, 0},
        {"MP3", Fmt(0x55, 2, 44100, 1, 0), 0, 0},
        {"fmt cut to 14 bytes", Fmt(1, 1, 22050, 2, 16).substr(0, 14), 0, 0},
        {"extensible cut short", Extensible(16, 16, 1).substr(0, 30), 0, 0},
    };
    for (const Case& c : cases) {
        const Loaded r = Load(Riff(Chunk("fmt ", c.fmt) + Chunk("data", kPcmData)), "x.wav");
        if (!c.format) {
            EXPECT_EQ(r.sound, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(r.sound, nullptr) << c.name;
        EXPECT_EQ(r.sound->GetFormat(), c.format) << c.name;
        EXPECT_EQ(r.sound->GetFrequency(), c.rate) << c.name;
        EXPECT_EQ(r.sound->GetSize(), kPcmData.size()) << c.name;
    }
}

// Follows the loader from chunk to chunk. A fmt chunk must come before the data, and the latest
// one before it applies; damage after a complete data chunk does no harm, while a data chunk that
// claims more than the file holds is refused.
TEST(SoundLoad, WaveChunkWalk)
{
    const std::string fmt = Chunk("fmt ", Fmt(1, 1, 22050, 2, 16));
    const std::string fmt8 = Chunk("fmt ", Fmt(1, 1, 8000, 1, 8));
    const std::string data = Chunk("data", kPcmData);
    struct Case {
        const char* name;
        std::string file;
        uint32_t size; // 0: refused
        uint32_t format;
    };
    // The odd LIST chunk shows why padding matters: without skipping the pad byte, the next header
    // would be read one byte early. In the "RIFF size of 4" case the delta cancels both chunks,
    // leaving only "WAVE" inside the claimed size, so the chunks that follow are not used.
    const Case cases[] = {
        {"data before fmt is skipped", Riff(data + fmt), 0, 0},
        {"an odd chunk is padded", Riff(Chunk("LIST", "abc") + fmt + data), 400, 0x01101001},
        {"a later fmt wins", Riff(fmt + fmt8 + data), 400, 0x01080801},
        {"only the first data counts", Riff(fmt + data + Chunk("data", "xy")), 400, 0x01101001},
        {"a RIFF size past the end stops at the last header", Riff(fmt + data, 1 << 30), 400, 0x01101001},
        {"trailing bytes too short for a header", Riff(fmt + data + "abc", 0), 400, 0x01101001},
        {"a chunk running past the end ends the walk", Riff(fmt + data + "LIST" + U32(1u << 31)), 400, 0x01101001},
        {"data running past the end", Riff(fmt + "data" + U32(1000) + kPcmData), 0, 0},
        {"data of 4 GB", Riff(fmt + "data" + U32(0xFFFFFFFF) + kPcmData), 0, 0},
        {"fmt running past the end", Riff("fmt " + U32(0x7FFFFFF0) + Fmt(1, 1, 22050, 2, 16)), 0, 0},
        {"no data", Riff(fmt), 0, 0},
        {"empty data", Riff(fmt + Chunk("data", "")), 0, 0},
        {"RIFF size of 4", Riff(fmt + data, -int64_t(fmt.size() + data.size())), 0, 0},
        {"not RIFF", "RIFX" + Riff(fmt + data).substr(4), 0, 0},
        {"not WAVE", Riff(fmt + data).replace(8, 4, "AVI "), 0, 0},
        {"header only", "RIFF", 0, 0},
    };
    for (const Case& c : cases) {
        const Loaded r = Load(c.file, "x.wav");
        if (!c.size) {
            EXPECT_EQ(r.sound, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(r.sound, nullptr) << c.name;
        EXPECT_EQ(r.sound->GetSize(), c.size) << c.name;
        EXPECT_EQ(r.sound->GetFormat(), c.format) << c.name;
        // Every byte of kPcmData is 0x11, while chunk ids and the "xy" body start with letters, so
        // this catches a pointer to the wrong place.
        EXPECT_EQ(r.sound->GetData()[0], 0x11) << c.name;
    }
}

TEST(SoundLoad, VagFiles)
{
    // The rate sits at offset 16, after the id and 12 zero bytes. The other fields stay zero, yet
    // 64 bytes of data are expected, so the size cannot come from the header.
    const std::string header = "VAGp" + std::string(12, '\0') + U32BE(22050) + std::string(28, '\0');
    ASSERT_EQ(header.size(), 48u);
    // The fill byte 0x02 lacks the end bit 0x01, so the sound is not cut at an end block and keeps
    // its 64 bytes.
    const Loaded ok = Load(header + std::string(64, '\x02'), "s.vag");
    ASSERT_NE(ok.sound, nullptr);
    EXPECT_EQ(ok.sound->GetFormat(), 0x01040408u);
    EXPECT_EQ(ok.sound->GetFrequency(), 22050u);
    EXPECT_EQ(ok.sound->GetSize(), 64u);

    ExpectRefused({
                      {"wrong id", "VAGx" + header.substr(4) + "1234", "VAG     : Invalid VAG header.\n"},
                      {"shorter than its header", header.substr(0, 30), "VAG     : Invalid VAG header.\n"},
                      {"header without data", header, "VAG     : Failed to read data.\n"},
                  },
                  "s.VAG");
}

TEST(SoundLoad, AdsFiles)
{
    // The header takes 32 bytes in all; its size field counts the 24 after the id and the size
    // itself.
    auto header = [](uint32_t size, uint32_t channels, uint32_t interleave) {
        return "SShd" + U32(size) + U32(0x10) + U32(32000) + U32(channels) + U32(interleave) + std::string(8, '\0');
    };
    const std::string body(1024, '\x02'); // no block carries the end flag
    // Stereo with an interleave of 512 makes the 1024-byte body exactly one piece for each
    // channel.
    const Loaded ok = Load(header(24, 2, 512) + "SSbd" + U32(1024) + body, "m.ads");
    ASSERT_NE(ok.sound, nullptr);
    EXPECT_EQ(ok.sound->GetFormat(), 0x02040408u);
    EXPECT_EQ(ok.sound->GetFrequency(), 32000u);
    EXPECT_EQ(ok.sound->GetSize(), 1024u);

    // The cut header has the right id but only 20 of its 32 bytes, and it is still reported as an
    // invalid id.
    ExpectRefused(
        {
            {"wrong id", "SShx" + header(24, 2, 512).substr(4), "ADS     : Invalid header id!\n"},
            {"header size 28", header(28, 2, 512), "ADS     : Invalid header size!\n"},
            {"interleave 1024", header(24, 2, 1024), "ADS     : Error, ADS interleave is 1024, must be 512\n"},
            {"wrong body id", header(24, 2, 512) + "SSbx" + U32(16) + body, "ADS     : Invalid body header id!\n"},
            {"body past the end", header(24, 2, 512) + "SSbd" + U32(0x7FFFFFFF) + body, "ADS     : Failed to read data\n"},
            {"cut header", header(24, 2, 512).substr(0, 20), "ADS     : Invalid header id!\n"},
        },
        "m.ads");
}

TEST(SoundLoad, SwavFiles)
{
    // Samples start at offset 36, after 16 and 8 filler bytes and a 12-byte block with the type
    // first and the rate at its third byte. The filler stands where ids and sizes would be, and
    // the file still loads, so those are not checked.
    auto file = [](uint8_t type, uint32_t dataBytes) {
        return std::string(16, 'F') + std::string(8, 'D') + std::string(1, char(type)) + '\0' + U16(16384) +
               std::string(8, '\0') + std::string(dataBytes, '\x05');
    };
    struct Case {
        uint8_t type;
        uint32_t format;
    };
    // Types 0, 1 and 2 stand for 8-bit PCM, 16-bit PCM and IMA ADPCM; type 3 below is the first
    // one refused.
    for (const Case& c : {Case{0, 0x01080801}, Case{1, 0x01101001}, Case{2, 0x01040409}}) {
        const Loaded r = Load(file(c.type, 100), "n.swav");
        // Without the cast, the uint8_t would be printed as a character instead of a number.
        ASSERT_NE(r.sound, nullptr) << int(c.type);
        EXPECT_EQ(r.sound->GetFormat(), c.format);
        EXPECT_EQ(r.sound->GetFrequency(), 16384u);
        EXPECT_EQ(r.sound->GetSize(), 100u);
        EXPECT_EQ(r.log, "lSound_SWAVLoad: Load\nlSound_SWAVLoad: 100 bytes, type " + std::to_string(c.type) + "\n");
    }
    Loaded r = Load(file(3, 100), "n.swav");
    EXPECT_EQ(r.sound, nullptr);
    EXPECT_EQ(r.log, "lSound_SWAVLoad: Load\nlSound_SWAVLoad: Unknown format 3\n");
    // Twenty bytes end inside the second filler, before the type and rate can be read.
    r = Load(file(0, 0).substr(0, 20), "n.swav");
    EXPECT_EQ(r.sound, nullptr);
    r = Load(file(0, 0), "n.swav"); // a header and no samples
    EXPECT_EQ(r.sound, nullptr);
}

TEST(SoundLoad, HostileFilesAreRefusedWithoutLargeAllocations)
{
    // Sizes claimed by the files run to gigabytes; the loaders must notice before allocating.
    const std::string fmt = Chunk("fmt ", Fmt(1, 1, 22050, 2, 16));
    // The two sizes cover both signs: 0x7FFFFFFF is the largest int32_t, and 0xFFFFFFF0 becomes
    // -16 if it is taken as signed.
    const std::string files[] = {
        Riff(fmt + "data" + U32(0x7FFFFFFF)),
        "SShd" + U32(24) + U32(0) + U32(1) + U32(1) + U32(512) + std::string(8, '\0') + "SSbd" + U32(0xFFFFFFF0),
    };
    const char* names[] = {"a.wav", "a.ads"};
    for (int i = 0; i < 2; ++i) {
        // The stream is built before the first snapshot, so its own storage cannot affect the
        // comparison.
        MemoryStream stream(files[i]);
        lMemStats before, after;
        lPlatform_MemStatsGet(&before);
        lSound* sound = lSound_Load(&stream, names[i]);
        lPlatform_MemStatsGet(&after);
        EXPECT_EQ(sound, nullptr) << names[i];
        // Comparing calls rather than live allocations also catches a buffer that was allocated
        // and freed again before the refusal.
        EXPECT_EQ(after.allocCalls, before.allocCalls) << names[i]; // nothing was even tried
    }
}
