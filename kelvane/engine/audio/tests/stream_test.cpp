// Streams on the device (segments, refills, the end of a stream), Ogg Vorbis decoding and the music player.
#include "audiotest.h"

#include "memory_stream.h"
#include "oggencode.h"

#include "kelvane/audio/lstreamsystem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

using Kelvane_lib::test::MemoryStream;

using namespace Kelvane_lib;

namespace {

// A file for one test, removed afterwards.
struct TempFile {
    explicit TempFile(const std::vector<uint8_t>& bytes)
    {
        char pattern[] = "/tmp/audio_test_XXXXXX";
        const int fd = mkstemp(pattern);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
        path = pattern;
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

struct Streams : testing::Test {
    void SetUp() override
    {
        TestDevice();
        StopAllChannels();
    }
    void TearDown() override { StopAllChannels(); }

    static uint32_t Start(lAudioStream* stream, uint32_t flags = lAudioPlay_Prebuffer)
    {
        uint32_t h = 0;
        lAudio::PlayStream(&h, stream, lAudioChannel_Any, flags);
        return h;
    }
    static const lAudioPC_Private::DirectSoundDevice::Channel& ChannelOf(uint32_t handle)
    {
        for (int i = 0; i < TestDevice()->ChannelCount(); ++i)
            if (uint32_t(TestDevice()->ChannelAt(i).m_iLogicalIndex) == (handle & 0xFFF))
                return TestDevice()->ChannelAt(i);
        ADD_FAILURE() << "no channel " << handle;
        return TestDevice()->ChannelAt(0);
    }
};

// 16-bit stereo frames of an Ogg stream, read in one piece.
std::vector<int16_t> Decode(lOGGStream& ogg, size_t frames, int channels)
{
    std::vector<int16_t> out(frames * size_t(channels));
    const int32_t bytes = int32_t(out.size() * 2);
    EXPECT_EQ(ogg.Read(out.data(), bytes), bytes);
    return out;
}

} // namespace

TEST_F(Streams, SegmentsAreWholeFramesOfHalfASecondOfOneChannel)
{
    struct Case {
        uint32_t format, rate, segment;
        uint8_t silence;
    };
    const Case cases[] = {
        {0x01080801, 22050, 11025, 0x80}, // 8-bit mono
        {0x01080801, 8000, 4096, 0x80},   // slow streams get 4096 bytes
        {0x02101001, 44100, 44100, 0},    // 16-bit stereo: 0.75 s in three segments
        {0x02101001, 11025, 11024, 0},    // 11025 would split a 4-byte frame
        {0x02080801, 22050, 11024, 0x80}, // and a 2-byte one
    };
    for (const Case& c : cases) {
        CountingStream stream(c.format, c.rate, 1u << 20);
        const uint32_t h = Start(&stream, 0);
        ASSERT_NE(h, lAudioChannel_Any);
        const auto& channel = ChannelOf(h);
        EXPECT_EQ(channel.m_uSegmentSize, c.segment) << c.rate;
        EXPECT_EQ(channel.m_uBufferSize, 3 * c.segment) << c.rate;
        EXPECT_EQ(channel.m_uSilence, c.silence) << c.rate;
        lAudio::ChannelStop(h);
    }
}

TEST_F(Streams, RefillsKeepTheStreamContinuousThroughTheRing)
{
    // At the output rate every output frame is one stream frame, so the output must count 0, 1, 2, ...
    CountingStream stream(0x01101001, 44100, 1u << 30);
    const uint32_t h = Start(&stream);
    ASSERT_NE(h, lAudioChannel_Any);
    const std::vector<int16_t> out = MixFrames(44100 * 4); // more than five trips round the ring
    int wrong = 0;
    for (size_t k = 0; k < out.size() / 2; ++k)
        wrong += out[2 * k] != CountingStream::Value(k, 16);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(lAudio::ChannelIsPlaying(h));
}

TEST_F(Streams, WithoutPrebufferTheRingStartsSilent)
{
    CountingStream stream(0x01101001, 44100, 1u << 30);
    const uint32_t h = Start(&stream, 0);
    ASSERT_NE(h, lAudioChannel_Any);
    const std::vector<int16_t> out = MixFrames(1000, false);
    EXPECT_EQ(Rms(out, 0), 0.0);
}

TEST_F(Streams, AnEndedStreamIsFollowedBySilenceWhileTheChannelPlays)
{
    // 8-bit: silence is 0x80, so a refill padded with zero bytes would come out at full negative scale.
    struct Case {
        uint32_t format;
        int bits;
    };
    for (const Case& c : {Case{0x01080801, 8}, Case{0x01101001, 16}}) {
        const uint64_t frames = 30000; // ends in the middle of a refill
        CountingStream stream(c.format, 44100, frames);
        const uint32_t h = Start(&stream);
        const std::vector<int16_t> out = MixFrames(44100 * 2);
        int wrong = 0;
        for (size_t k = 0; k < out.size() / 2; ++k) {
            const int value = CountingStream::Value(k, c.bits);
            const int expected = k >= frames ? 0 : c.bits == 8 ? value << 8 : value;
            if (out[2 * k] != expected && wrong++ < 5)
                ADD_FAILURE() << k << ": " << out[2 * k] << " != " << expected;
        }
        EXPECT_EQ(wrong, 0) << c.bits;
        EXPECT_TRUE(stream.IsDone());
        EXPECT_TRUE(ChannelOf(h).m_bDone);
        EXPECT_TRUE(lAudio::ChannelIsPlaying(h));
        lAudio::ChannelStop(h);
    }
}

TEST(OggStream, ReadsInAnyPiecesGiveTheSameBytes)
{
    const std::vector<uint8_t> file = EncodeOgg(SineFrames(50, 200, 2, 9000), 2, 22050);
    lOGGStream whole(new MemoryStream(file), false);
    lOGGStream pieces(new MemoryStream(file), false);
    ASSERT_FALSE(whole.IsDone());
    EXPECT_EQ(whole.GetFormat(), 0x02101001u);
    EXPECT_EQ(whole.GetFrequency(), 22050u);

    std::vector<uint8_t> a(40000), b(40000);
    ASSERT_EQ(whole.Read(a.data(), 40000), 40000);
    size_t at = 0;
    // Odd sizes split decoded pieces; what a read does not take waits for the next one.
    for (int n : {100, 3996, 1, 4095, 7, 12345}) {
        ASSERT_EQ(pieces.Read(b.data() + at, n), n);
        at += size_t(n);
    }
    ASSERT_EQ(pieces.Read(b.data() + at, int32_t(b.size() - at)), int32_t(b.size() - at));
    EXPECT_EQ(a, b);
}

TEST(OggStream, DecodesTheWholeLengthAndEndsWithoutLoop)
{
    const std::vector<int16_t> sine = SineFrames(25, 441, 1, 10000); // 11025 frames
    lOGGStream ogg(new MemoryStream(EncodeOgg(sine, 1, 22050)), false);
    std::vector<int16_t> out(20000);
    EXPECT_EQ(ogg.Read(out.data(), 40000), 11025 * 2);
    EXPECT_TRUE(ogg.IsDone());
    double worst = 0;
    for (size_t i = 0; i < sine.size(); ++i)
        worst = std::max(worst, std::abs(double(out[i]) - sine[i]));
    EXPECT_LT(worst, 1500);

    ogg.Rewind();
    EXPECT_FALSE(ogg.IsDone());
    EXPECT_EQ(ogg.Read(out.data(), 100), 100);

    lOGGStream eight(new MemoryStream(EncodeOgg(sine, 1, 22050)), true);
    EXPECT_EQ(eight.GetFormat(), 0x01080801u);
    std::vector<uint8_t> bytes(11025);
    EXPECT_EQ(eight.Read(bytes.data(), 11025), 11025);
    EXPECT_NEAR(bytes[6], 0x80 + 10000 / 256, 8); // a quarter cycle in: the crest, unsigned
}

TEST(OggStream, ALoopPlaysItsEndAndItsStartBackToBack)
{
    const std::vector<int16_t> sine = SineFrames(25, 441, 1, 10000);
    lOGGStream ogg(new MemoryStream(EncodeOgg(sine, 1, 22050)), false);
    ogg.SetLoop(true);
    // Three passes continue the sine with no gap and no extra frame at either seam.
    const std::vector<int16_t> out = Decode(ogg, 3 * sine.size(), 1);
    EXPECT_FALSE(ogg.IsDone());
    double worst = 0;
    for (size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, std::abs(double(out[i]) - sine[i % sine.size()]));
    EXPECT_LT(worst, 1500);
}

TEST(OggStream, ALoopThatDecodesNothingIsDone)
{
    lOGGStream empty(new MemoryStream(EncodeOgg({}, 1, 22050)), false);
    ASSERT_FALSE(empty.IsDone());
    empty.SetLoop(true);
    std::vector<uint8_t> out(1000, 0xEE);
    EXPECT_EQ(empty.Read(out.data(), 1000), 0);
    EXPECT_TRUE(empty.IsDone());
}

TEST(OggStream, OpenFailuresLeaveTheStreamDone)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    };
    const std::vector<uint8_t> good = EncodeOgg(SineFrames(25, 100, 1, 5000), 1, 22050);
    std::string cut(good.begin(), good.begin() + 60); // inside the first header page
    const Case cases[] = {
        {"wave file", "RIFF\x24\x01\x02\x03WAVEfmt data", "Bitstream is not Vorbis data.\n"},
        {"text", std::string(9000, 'x'), "Bitstream is not Vorbis data.\n"},
        {"cut header", cut, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<lOGGStream> ogg;
        const std::string log = Logged([&] { ogg.reset(new lOGGStream(new MemoryStream(c.bytes), false)); });
        EXPECT_TRUE(ogg->IsDone()) << c.name;
        if (*c.text) {
            EXPECT_EQ(log, c.text) << c.name;
        }
        char buffer[16];
        EXPECT_EQ(ogg->Read(buffer, 16), 0) << c.name;
    }
    lOGGStream missing("/nonexistent/cue.ogg", false);
    EXPECT_TRUE(missing.IsDone());
}

TEST(OggStream, DamagedDataEndsOrPlaysButNeverHangs)
{
    std::vector<uint8_t> file = EncodeOgg(SineFrames(50, 2000, 1, 9000), 1, 22050);
    // Scribble over everything after the headers; the pages fail their checks or decode as garbage.
    uint32_t seed = 12345;
    for (size_t i = 4000; i < file.size(); i += 7) {
        seed = seed * 1103515245 + 12345;
        file[i] = uint8_t(seed >> 16);
    }
    lOGGStream ogg(new MemoryStream(file), false);
    ogg.SetLoop(true);
    std::vector<uint8_t> out(1 << 16);
    int32_t total = 0;
    for (int i = 0; i < 50 && !ogg.IsDone(); ++i)
        total += ogg.Read(out.data(), int32_t(out.size()));
    EXPECT_TRUE(ogg.IsDone() || total == 50 * int32_t(out.size()));
}

TEST_F(Streams, TheMusicPlayerLoadsPausedPlaysPausesAndRewinds)
{
    const std::vector<int16_t> sine = SineFrames(100, 441, 1, 12000); // 1 s at 44100 Hz
    TempFile cue(EncodeOgg(sine, 1, 44100));

    Logged([] { lStreamSystem::Init(); });
    EXPECT_EQ(Logged([] { lStreamSystem::Init(); }), "STREAM  : Init: Stream already initialised\n");
    Logged([] { lStreamSystem::Reset(); }); // whatever an earlier test left
    EXPECT_EQ(Logged([] { EXPECT_FALSE(lStreamSystem::Play()); }), "STREAM  : Play: No stream loaded\n");

    // A volume set before the load is applied by it.
    ASSERT_TRUE(lStreamSystem::SetVolume(0.5f));
    std::string log = Logged([&] { EXPECT_TRUE(lStreamSystem::Load(cue.path.c_str(), false)); });
    EXPECT_NE(log.find("STREAM  : Load: Playing without stealing\nSTREAM  : Load: Loaded on chan "), std::string::npos)
        << log;
    const uint32_t h = lStreamSystem::GetChannel();
    ASSERT_NE(h, lAudioChannel_Any);
    EXPECT_EQ(TestDevice()->ChannelGetVolume(h), 0.5f);
    EXPECT_FALSE(lStreamSystem::IsPlaying());
    EXPECT_FALSE(lStreamSystem::Tick()); // loaded paused
    lStreamSystem::SetVolume(1.0f);

    // Nothing moves until Play; then the cue starts at its beginning.
    EXPECT_EQ(Rms(MixFrames(2000), 0), 0.0);
    EXPECT_EQ(Logged([] { EXPECT_TRUE(lStreamSystem::Play()); }), "STREAM  : Play: Resuming\n");
    EXPECT_TRUE(lStreamSystem::IsPlaying());
    EXPECT_TRUE(lStreamSystem::Tick());
    std::vector<int16_t> out = MixFrames(300);
    EXPECT_NEAR(out[2 * 25], 12000, 1500); // a quarter cycle in: the first crest

    // Pause keeps the place; Play goes on from it.
    MixFrames(50 - 300 % 100 + 100); // to a whole cycle plus half
    ASSERT_TRUE(lStreamSystem::Pause());
    EXPECT_FALSE(lStreamSystem::IsPlaying());
    EXPECT_EQ(Rms(MixFrames(1000), 0), 0.0);
    ASSERT_TRUE(lStreamSystem::Play());
    out = MixFrames(100);
    EXPECT_NEAR(out[2 * 25], -12000, 1500); // resumed half a cycle on: a trough

    // Stop rewinds: Play starts again from the beginning.
    log = Logged([] { EXPECT_TRUE(lStreamSystem::Stop()); });
    EXPECT_EQ(log.rfind("STREAM  : Stop: Loaded on chan ", 0), 0u) << log;
    EXPECT_EQ(lStreamSystem::GetChannel(), h);
    EXPECT_FALSE(lStreamSystem::IsPlaying());
    ASSERT_TRUE(lStreamSystem::Play());
    out = MixFrames(100);
    EXPECT_NEAR(out[2 * 25], 12000, 1500);

    // Without loop the cue ends in silence while its channel keeps running.
    MixFrames(44100 * 2);
    EXPECT_EQ(Rms(MixFrames(4000), 0), 0.0);
    EXPECT_TRUE(lStreamSystem::IsPlaying());

    ASSERT_TRUE(lStreamSystem::Reset());
    EXPECT_EQ(Logged([] { lStreamSystem::Reset(); }), "STREAM  : Reset: Stream system not playing\n");
    EXPECT_EQ(lStreamSystem::GetChannel(), h); // the channel is kept for the next cue
}

TEST_F(Streams, AResetCueLeavesNothingOnItsChannelThatReadsTheDeletedStream)
{
    TempFile cue(EncodeOgg(SineFrames(100, 441, 1, 12000), 1, 44100));
    Logged([] { lStreamSystem::Init(); });
    Logged([] { lStreamSystem::Reset(); });
    const int streaming = TestDevice()->StreamingChannels();
    Logged([&] { ASSERT_TRUE(lStreamSystem::Load(cue.path.c_str(), true)); });
    Logged([] { lStreamSystem::Play(); });
    MixFrames(5000);
    const uint32_t h = lStreamSystem::GetChannel();
    ASSERT_TRUE(lStreamSystem::Reset());
    EXPECT_EQ(lStreamSystem::GetChannel(), h);
    ASSERT_EQ(ChannelOf(h).m_pStream, nullptr);
    ASSERT_EQ(TestDevice()->StreamingChannels(), streaming);

    // Whoever still holds the handle may resume it: the refills must not read the deleted stream.
    lAudio::ChannelResume(h);
    EXPECT_EQ(Rms(MixFrames(44100), 0), 0.0);
    EXPECT_FALSE(lAudio::ChannelIsPlaying(h));
    // The next cue plays on the same channel.
    Logged([&] { EXPECT_TRUE(lStreamSystem::Load(cue.path.c_str(), true)); });
    EXPECT_EQ(lStreamSystem::GetChannel(), h);
    Logged([] { lStreamSystem::Reset(); });
}

TEST_F(Streams, ALoopedCueNeverFallsSilentAcrossItsSeam)
{
    const std::vector<int16_t> sine = SineFrames(50, 441, 1, 12000); // 0.5 s at 44100 Hz
    TempFile cue(EncodeOgg(sine, 1, 44100));
    Logged([] { lStreamSystem::Init(); });
    Logged([] { lStreamSystem::Reset(); });
    Logged([&] { EXPECT_TRUE(lStreamSystem::Load(cue.path.c_str(), true)); });
    Logged([] { lStreamSystem::Play(); });
    const std::vector<int16_t> out = MixFrames(44100 * 3); // six passes
    // Every 50-frame cycle keeps the sine's level: a gap at a seam or a late refill would show.
    double quietest = 1e9;
    for (size_t start = 0; start + 50 <= out.size() / 2; start += 50) {
        double sum = 0;
        for (size_t k = start; k < start + 50; ++k)
            sum += double(out[2 * k]) * out[2 * k];
        quietest = std::min(quietest, std::sqrt(sum / 50));
    }
    EXPECT_GT(quietest, 12000 / std::sqrt(2.0) * 0.8);
    Logged([] { lStreamSystem::Reset(); });
}

TEST_F(Streams, TheMusicPlayerRefusesWhatItCannotPlay)
{
    Logged([] { lStreamSystem::Init(); });
    Logged([] { lStreamSystem::Reset(); });
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'o', 'g', 'g', '\n'};
    TempFile notOgg(text);
    std::string log = Logged([&] { EXPECT_FALSE(lStreamSystem::Load(notOgg.path.c_str(), true)); });
    EXPECT_EQ(log, "Bitstream is not Vorbis data.\nSTREAM  : Load: Error with lOGGStream\n");
    log = Logged([] { EXPECT_FALSE(lStreamSystem::Load("/nonexistent/fetitle.ogg", true)); });
    EXPECT_NE(log.find("STREAM  : Load: Error with lOGGStream\n"), std::string::npos) << log;
    EXPECT_EQ(Logged([] { EXPECT_FALSE(lStreamSystem::Pause()); }), "STREAM  : Pause: No stream loaded\n");
    EXPECT_EQ(Logged([] { EXPECT_FALSE(lStreamSystem::Stop()); }), "STREAM  : Stop: No stream loaded\n");

    // With every channel busy there is nowhere to load: false, and nothing is left loaded.
    TempFile cue(EncodeOgg(SineFrames(50, 100, 1, 5000), 1, 44100));
    std::unique_ptr<lSound> tone(MakePcmSound(std::vector<int16_t>(100, 1), 44100));
    std::vector<uint32_t> busy;
    for (int i = 0; i < TestDevice()->ChannelCount(); ++i) {
        uint32_t h = 0;
        lAudio::Play(&h, tone.get(), lAudioChannel_Any, lAudioPlay_Loop);
        busy.push_back(h);
    }
    Logged([&] { EXPECT_FALSE(lStreamSystem::Load(cue.path.c_str(), true)); }); // the old channel was taken
    log = Logged([&] { EXPECT_FALSE(lStreamSystem::Load(cue.path.c_str(), true)); });
    EXPECT_EQ(lStreamSystem::GetChannel(), lAudioChannel_Any);
    EXPECT_FALSE(lStreamSystem::Tick());
    EXPECT_EQ(Logged([] { EXPECT_FALSE(lStreamSystem::Play()); }), "STREAM  : Play: No stream loaded\n");

    // A channel coming free lets the next load through.
    lAudio::ChannelStop(busy[7]);
    Logged([&] { EXPECT_TRUE(lStreamSystem::Load(cue.path.c_str(), true)); });
    EXPECT_EQ(lStreamSystem::GetChannel() & 0xFFF, busy[7] & 0xFFF);
    Logged([] { lStreamSystem::Reset(); });
}
