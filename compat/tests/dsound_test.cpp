/*
 * Drives the DirectSound layer through its COM interfaces and reads the mixed sound back as
 * numbers, so levels, cursors and pitch can be checked exactly. Most tests use a fixture that
 * selects the capture output, opens a device on it and gives everything back afterwards. A test
 * creates buffers, fills them through a lock, plays them and then pulls frames from the mixer.
 * Playback advances by the frames pulled, which is what makes the cursor values predictable. The
 * chosen output is shared by the whole process, so it must be selected before a device is created,
 * and the last release of the device must bring it back to the null output.
 */
#include "compat/dsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace ds = compat::dsound;

namespace {

// Gives each test a fresh device at priority level and owns the buffers made through Create or
// Mono16. A test that creates a buffer directly on the device has to release it itself.
struct DeviceFixture : testing::Test {
    void SetUp() override
    {
        // The preference has to be in place before the device is created, because creation is what
        // opens the output.
        ds::SetPreferredOutput(ds::Output::Capture);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
        // A window is needed only because SetCooperativeLevel rejects a null one; it has no size
        // and is not shown.
        window = CreateWindowExA(0, "STATIC", "test", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(device->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override
    {
        // Buffers go first, then the device. The check at the end holds only if the device's last
        // reference is dropped here, so a test must not leave an extra reference to it.
        for (IDirectSoundBuffer* b : buffers)
            b->Release();
        device->Release();
        DestroyWindow(window);
        EXPECT_EQ(ds::CurrentOutput(), ds::Output::Null);
    }

    // Derives the two dependent fields from the others: 2 channels of 16 bits give a 4-byte frame,
    // and at 44100 Hz that makes 176400 bytes per second. A test that wants an inconsistent format
    // changes the result afterwards.
    static WAVEFORMATEX Pcm(int channels, int bits, DWORD rate)
    {
        WAVEFORMATEX f = {};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = WORD(channels);
        f.nSamplesPerSec = rate;
        f.wBitsPerSample = WORD(bits);
        f.nBlockAlign = WORD(channels * bits / 8);
        f.nAvgBytesPerSec = f.nBlockAlign * rate;
        return f;
    }

    // Passes the result code through unchanged so that tests can expect failures. Only a
    // successful buffer is recorded for release in TearDown, so callers must not drop that
    // reference themselves.
    HRESULT Create(DWORD flags, WAVEFORMATEX* format, DWORD bytes, IDirectSoundBuffer** out)
    {
        DSBUFFERDESC desc = {};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = flags;
        desc.dwBufferBytes = bytes;
        desc.lpwfxFormat = format;
        const HRESULT hr = device->CreateSoundBuffer(&desc, out, nullptr);
        if (hr == DS_OK)
            buffers.push_back(*out);
        return hr;
    }

    // The setters for volume, pan and frequency fail with DSERR_CONTROLUNAVAIL on a buffer made
    // without the matching flag, so tests that use them need this set.
    static constexpr DWORD kControls = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY |
                                       DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_LOCSOFTWARE;

    // A mono 16-bit buffer holding the samples, with every control.
    IDirectSoundBuffer* Mono16(const std::vector<int16_t>& samples, DWORD rate = ds::kOutputRate)
    {
        WAVEFORMATEX f = Pcm(1, 16, rate);
        IDirectSoundBuffer* b = nullptr;
        // EXPECT and not ASSERT, since gtest's fatal checks can only be used in functions that
        // return void.
        EXPECT_EQ(Create(kControls, &f, DWORD(samples.size() * 2), &b), DS_OK);
        Fill(b, samples.data(), samples.size() * 2);
        return b;
    }

    // Writes the whole buffer through one lock. The size must equal the buffer's size, because the
    // lock covers everything and the first part is compared with it. A failed ASSERT leaves only
    // this helper; the calling test goes on.
    static void Fill(IDirectSoundBuffer* b, const void* bytes, size_t size)
    {
        void *p1 = nullptr, *p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
        ASSERT_EQ(n1, size);
        std::memcpy(p1, bytes, n1);
        ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    }

    // Pulls the next frames from the mixer and thereby moves the cursors of the playing buffers.
    // The result is interleaved stereo: frame i has its left sample at 2 * i and its right one at
    // 2 * i + 1.
    static std::vector<int16_t> Mix(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        EXPECT_TRUE(ds::CaptureMix(out.data(), frames));
        return out;
    }

    static DWORD PlayCursor(IDirectSoundBuffer* b)
    {
        // Starting from all ones means that a call which returns DS_OK without writing the cursor
        // shows up as an impossible position.
        DWORD play = ~0u, write = ~0u;
        EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
        return play;
    }

    static DWORD Status(IDirectSoundBuffer* b)
    {
        DWORD s = ~0u;
        EXPECT_EQ(b->GetStatus(&s), DS_OK);
        return s;
    }

    IDirectSound8* device = nullptr;
    HWND window = nullptr;
    // Holds one reference for each buffer, released in TearDown.
    std::vector<IDirectSoundBuffer*> buffers;
};

// A loop of these samples is seamless only if frames * cyclesPerFrame is a whole number: 4410
// frames at 10/441 give 100 cycles. The amplitude must stay within 32767 to fit the sample type.
std::vector<int16_t> Sine(int frames, double cyclesPerFrame, double amplitude)
{
    std::vector<int16_t> s(frames);
    for (int i = 0; i < frames; ++i)
        s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * cyclesPerFrame * i)));
    return s;
}

// Root mean square of one side, 0 for left and 1 for right. It needs at least one frame, as none
// would divide zero by zero.
double Rms(const std::vector<int16_t>& stereo, int side)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = side; i < stereo.size(); i += 2, ++n)
        sum += double(stereo[i]) * stereo[i];
    return std::sqrt(sum / double(n));
}

// Compares each sample with the one a frame earlier on the same side. Zero counts as not negative,
// so 5, 0, -5 is one change. A full sine cycle gives two.
int SignChanges(const std::vector<int16_t>& stereo, int side)
{
    int changes = 0;
    for (size_t i = side + 2; i < stereo.size(); i += 2)
        changes += (stereo[i - 2] < 0) != (stereo[i] < 0);
    return changes;
}

} // namespace

TEST(DirectSound, EnumeratesOneDefaultOutput)
{
    struct Seen {
        int calls = 0;
        bool nullGuid = false;
        std::string name;
    } seen;
    auto callback = [](LPGUID guid, LPCSTR description, LPCSTR, LPVOID context) -> BOOL {
        auto* s = static_cast<Seen*>(context);
        ++s->calls;
        s->nullGuid = guid == nullptr;
        s->name = description;
        // Returning TRUE asks for the enumeration to go on, so the count of one comes from the
        // list and not from the callback ending it.
        return TRUE;
    };
    ASSERT_EQ(DirectSoundEnumerateA(callback, &seen), DS_OK);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.nullGuid);
    EXPECT_FALSE(seen.name.empty());
    EXPECT_EQ(DirectSoundEnumerateA(nullptr, nullptr), DSERR_INVALIDPARAM);
}

TEST(DirectSound, CreationTakesOnlyTheDefaultOutput)
{
    ds::SetPreferredOutput(ds::Output::Capture);
    // An all-zero GUID is accepted like a null pointer, as the default output.
    const GUID zero = {};
    const GUID other = {1, 2, 3, {4}};
    IDirectSound8* d = nullptr;
    ASSERT_EQ(DirectSoundCreate8(&zero, &d, nullptr), DS_OK);
    EXPECT_EQ(ds::CurrentOutput(), ds::Output::Capture);
    void* same = nullptr;
    EXPECT_EQ(d->QueryInterface(IID_IDirectSound8, &same), S_OK);
    EXPECT_EQ(same, d);
    // QueryInterface added a reference, so the first release leaves one and the second destroys
    // the device, which also closes the capture output.
    EXPECT_EQ(d->Release(), 1u);
    EXPECT_EQ(d->Release(), 0u);
    EXPECT_EQ(ds::CurrentOutput(), ds::Output::Null);

    // Here d still holds the address of the released device, so finding null afterwards proves
    // that a failed creation clears the result.
    EXPECT_EQ(DirectSoundCreate8(&other, &d, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(d, nullptr);
    // The outer object only has to be non-null to be refused; the address of d merely serves as
    // such a value.
    EXPECT_EQ(DirectSoundCreate8(nullptr, &d, reinterpret_cast<LPUNKNOWN>(&d)), DSERR_NOAGGREGATION);
}

TEST_F(DeviceFixture, CapsReportSoftwareMixingAndTheHardwareHook)
{
    DSCAPS caps = {};
    EXPECT_EQ(device->GetCaps(&caps), DSERR_INVALIDPARAM); // size not set
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(device->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwFlags & DSCAPS_EMULDRIVER, 0u);
    EXPECT_EQ(caps.dwMaxHwMixingAllBuffers, 0u);
    // The count is changed while the device is already open, and its next GetCaps must report it.
    // It is set outside the device, so the test puts it back to 0 to keep the 31 from other tests.
    ds::SetReportedHardwareBuffers(31);
    ASSERT_EQ(device->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwMaxHwMixingAllBuffers, 31u);
    ds::SetReportedHardwareBuffers(0);
}

TEST_F(DeviceFixture, CooperativeLevelNeedsAWindowAndGuardsThePrimaryFormat)
{
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
    EXPECT_EQ(device->SetCooperativeLevel(window, 9), DSERR_INVALIDPARAM);

    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof(desc);
    // The 3D flag is what makes the listener available on the primary buffer; the second primary
    // below lacks it and answers E_NOINTERFACE.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(device->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    WAVEFORMATEX f = Pcm(2, 16, 44100);
    EXPECT_EQ(primary->SetFormat(&f), DS_OK);
    EXPECT_EQ(primary->Play(0, 0, 0), DSERR_INVALIDPARAM); // the primary only plays looping
    EXPECT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    void* listener = nullptr;
    ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, &listener), S_OK);
    auto* l = static_cast<IDirectSound3DListener*>(listener);
    EXPECT_EQ(l->SetPosition(0, 0, 0, DS3D_IMMEDIATE), DS_OK);
    EXPECT_EQ(primary->Release(), 1u); // the listener keeps the primary alive
    EXPECT_EQ(l->Release(), 0u);

    // Lowering the level to normal makes SetFormat on a primary buffer fail, although the same
    // format was accepted at priority level.
    ASSERT_EQ(device->SetCooperativeLevel(window, DSSCL_NORMAL), DS_OK);
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    ASSERT_EQ(device->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    EXPECT_EQ(primary->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
    EXPECT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, &listener), E_NOINTERFACE);
    primary->Release();
}

TEST_F(DeviceFixture, BufferDescriptionsAreChecked)
{
    struct Case {
        const char* name;
        DWORD flags;
        WAVEFORMATEX format;
        bool withFormat;
        DWORD bytes;
        HRESULT expected;
    };
    // Starts from a valid description and spoils single fields, so that the bits per sample or the
    // format tag is what gets refused.
    WAVEFORMATEX fourBit = Pcm(1, 16, 22050);
    fourBit.wBitsPerSample = 4;
    fourBit.nBlockAlign = 0; // what a 4-bit description works out to
    WAVEFORMATEX adpcm = Pcm(1, 16, 22050);
    adpcm.wFormatTag = 0x11;
    const Case cases[] = {
        {"16-bit stereo", kControls, Pcm(2, 16, 44100), true, 4096, DS_OK},
        {"8-bit mono", kControls, Pcm(1, 8, 8000), true, 100, DS_OK},
        {"size below one frame", kControls, Pcm(2, 16, 44100), true, 2, DSERR_INVALIDPARAM},
        {"too large", kControls, Pcm(1, 8, 8000), true, DSBSIZE_MAX + 1u, DSERR_INVALIDPARAM},
        {"no format", kControls, {}, false, 4096, DSERR_INVALIDPARAM},
        {"4-bit data", kControls, fourBit, true, 4096, DSERR_BADFORMAT},
        {"not PCM", kControls, adpcm, true, 4096, DSERR_BADFORMAT},
        {"six channels", kControls, Pcm(6, 16, 44100), true, 4096, DSERR_BADFORMAT},
        {"24 bits", kControls, Pcm(2, 24, 44100), true, 4096, DSERR_BADFORMAT},
        {"rate below 100 Hz", kControls, Pcm(1, 16, 50), true, 4096, DSERR_BADFORMAT},
        {"two placements", DSBCAPS_LOCDEFER | DSBCAPS_LOCSOFTWARE, Pcm(1, 16, 22050), true, 4096,
         DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        WAVEFORMATEX f = c.format;
        // A non-null marker that is never dereferenced. A failed creation has to replace it with
        // null, while a successful one stores a real buffer.
        IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
        EXPECT_EQ(Create(c.flags, c.withFormat ? &f : nullptr, c.bytes, &b), c.expected) << c.name;
        if (c.expected != DS_OK) {
            EXPECT_EQ(b, nullptr) << c.name;
        }
    }

    DSBUFFERDESC primary = {};
    primary.dwSize = sizeof(primary);
    primary.dwFlags = DSBCAPS_PRIMARYBUFFER;
    primary.dwBufferBytes = 4096;
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(device->CreateSoundBuffer(&primary, &b, nullptr), DSERR_INVALIDPARAM);
    // The size goes back to 0 so that the volume flag is the only thing left to refuse.
    primary.dwBufferBytes = 0;
    primary.dwFlags |= DSBCAPS_CTRLVOLUME;
    EXPECT_EQ(device->CreateSoundBuffer(&primary, &b, nullptr), DSERR_CONTROLUNAVAIL);
    // The volume flag is still set, so getting DSERR_INVALIDPARAM here shows that the structure
    // size is judged before the controls.
    primary.dwSize = 20;
    EXPECT_EQ(device->CreateSoundBuffer(&primary, &b, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DeviceFixture, BufferInterfacesAndControls)
{
    WAVEFORMATEX f = Pcm(1, 16, 22050);
    IDirectSoundBuffer* bare = nullptr;
    ASSERT_EQ(Create(DSBCAPS_LOCSOFTWARE, &f, 4096, &bare), DS_OK);
    EXPECT_EQ(bare->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(bare->SetPan(100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(bare->SetFrequency(8000), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(bare->SetFormat(&f), DSERR_INVALIDCALL);

    void* eight = nullptr;
    ASSERT_EQ(bare->QueryInterface(IID_IDirectSoundBuffer8, &eight), S_OK);
    EXPECT_EQ(eight, static_cast<void*>(bare));
    // Drops only the reference that QueryInterface added; the fixture still holds its own.
    static_cast<IDirectSoundBuffer8*>(eight)->Release();
    EXPECT_EQ(bare->QueryInterface(IID_IDirectSound3DListener, &eight), E_NOINTERFACE);
    EXPECT_EQ(eight, nullptr);

    // 64 samples of 2 bytes make 128 bytes, so position 128 in the table below is the first one
    // past the end.
    IDirectSoundBuffer* b = Mono16(std::vector<int16_t>(64));
    struct Case {
        HRESULT (*call)(IDirectSoundBuffer*);
        HRESULT expected;
    };
    // The refused values lie just outside the limits: volume runs from -10000 to 0, pan up to
    // 10000 and frequency from 100 to 200000. The last case passes a non-zero reserved argument to
    // Play.
    const Case cases[] = {
        {[](IDirectSoundBuffer* x) { return x->SetVolume(DSBVOLUME_MIN); }, DS_OK},
        {[](IDirectSoundBuffer* x) { return x->SetVolume(1); }, DSERR_INVALIDPARAM},
        {[](IDirectSoundBuffer* x) { return x->SetVolume(-10001); }, DSERR_INVALIDPARAM},
        {[](IDirectSoundBuffer* x) { return x->SetPan(DSBPAN_RIGHT); }, DS_OK},
        {[](IDirectSoundBuffer* x) { return x->SetPan(DSBPAN_RIGHT + 1); }, DSERR_INVALIDPARAM},
        {[](IDirectSoundBuffer* x) { return x->SetFrequency(99); }, DSERR_INVALIDPARAM},
        {[](IDirectSoundBuffer* x) { return x->SetFrequency(200001); }, DSERR_INVALIDPARAM},
        {[](IDirectSoundBuffer* x) { return x->SetCurrentPosition(128); }, DSERR_INVALIDPARAM},
        {[](IDirectSoundBuffer* x) { return x->Play(1, 0, 0); }, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(b), c.expected);

    DWORD rate = 0;
    ASSERT_EQ(b->SetFrequency(11025), DS_OK);
    ASSERT_EQ(b->GetFrequency(&rate), DS_OK);
    EXPECT_EQ(rate, 11025u);
    // DSBFREQUENCY_ORIGINAL is a request and not a rate: reading the frequency back gives the rate
    // of the buffer's format.
    ASSERT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    ASSERT_EQ(b->GetFrequency(&rate), DS_OK);
    EXPECT_EQ(rate, DWORD(ds::kOutputRate));
}

TEST_F(DeviceFixture, TwoPartLockWrapsAndWritesBack)
{
    WAVEFORMATEX f = Pcm(1, 8, 8000);
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(Create(kControls, &f, 100, &b), DS_OK);

    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(p1)[0], 0x80); // a new 8-bit buffer holds silence
    for (int i = 0; i < 100; ++i)
        static_cast<uint8_t*>(p1)[i] = uint8_t(i);
    // The refused lock must leave p1 and n1 as they were, since the next line unlocks with them.
    EXPECT_EQ(b->Lock(0, 10, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDCALL); // one lock at a time
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DSERR_INVALIDCALL);

    // 30 bytes from offset 80 wrap: 20 at the end, 10 from the start.
    ASSERT_EQ(b->Lock(80, 30, &p1, &n1, &p2, &n2, 0), DS_OK);
    ASSERT_EQ(n1, 20u);
    ASSERT_EQ(n2, 10u);
    // The bytes were filled with their own offsets, so the first part starts with 80 and the tenth
    // byte of the second part is 9.
    EXPECT_EQ(static_cast<uint8_t*>(p1)[0], 80);
    EXPECT_EQ(static_cast<uint8_t*>(p2)[9], 9);
    std::memset(p1, 0xAA, n1);
    std::memset(p2, 0xBB, n2);
    // A refused Unlock keeps the lock in force, which is why the correct call after these two
    // still succeeds.
    EXPECT_EQ(b->Unlock(p2, n1, p1, n2), DSERR_INVALIDPARAM); // parts swapped
    EXPECT_EQ(b->Unlock(p1, n1 + 1, p2, n2), DSERR_INVALIDPARAM);
    ASSERT_EQ(b->Unlock(p1, n1, p2, 5), DS_OK); // only what was written goes back

    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    const uint8_t* all = static_cast<uint8_t*>(p1);
    // All 10 bytes of the second part were set to 0xBB but only 5 were handed back, so bytes 0 to
    // 4 changed and byte 5 keeps its old value. The first part was returned in full, from 80 to
    // 99.
    EXPECT_EQ(all[4], 0xBB);
    EXPECT_EQ(all[5], 5);
    EXPECT_EQ(all[79], 79);
    EXPECT_EQ(all[80], 0xAA);
    EXPECT_EQ(all[99], 0xAA);
    // Unlocking with zero bytes ends a lock that was used only for reading.
    ASSERT_EQ(b->Unlock(p1, 0, nullptr, 0), DS_OK);

    struct Bad {
        DWORD offset, bytes, flags;
    };
    // In turn: an offset equal to the buffer size, a length of zero, and a length one byte over
    // the size.
    for (const Bad& c : {Bad{100, 1, 0}, Bad{0, 0, 0}, Bad{0, 101, 0}}) {
        EXPECT_EQ(b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, c.flags), DSERR_INVALIDPARAM) << c.offset;
    }
    // Without a second part pointer a wrapping lock gives only the first part.
    ASSERT_EQ(b->Lock(90, 20, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    // From offset 90 only 10 of the 20 bytes asked for fit before the end of the buffer.
    EXPECT_EQ(n1, 10u);
    ASSERT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
}

TEST_F(DeviceFixture, CursorsFollowTheMixLoopingAndEnd)
{
    // Both buffers hold a constant 1000, so the value of an output sample tells how many of them
    // were playing at that frame.
    IDirectSoundBuffer* once = Mono16(std::vector<int16_t>(1000, 1000));
    IDirectSoundBuffer* loop = Mono16(std::vector<int16_t>(300, 1000));
    EXPECT_EQ(Status(once), 0u);
    ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Status(once), DWORD(DSBSTATUS_PLAYING));
    EXPECT_EQ(Status(loop), DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));

    Mix(250);
    // Cursors count bytes, not frames: 250 mono 16-bit frames are 500 bytes.
    EXPECT_EQ(PlayCursor(once), 500u);
    EXPECT_EQ(PlayCursor(loop), 500u);
    Mix(250);
    EXPECT_EQ(PlayCursor(once), 1000u);
    // 500 less one pass of 300 leaves 200 frames, or 400 bytes.
    EXPECT_EQ(PlayCursor(loop), 400u); // 500 frames into a 300-frame loop

    // The one-shot ends after its 1000th frame and goes back to the start; the loop plays on.
    std::vector<int16_t> out = Mix(600);
    EXPECT_EQ(Status(once), 0u);
    EXPECT_EQ(PlayCursor(once), 0u);
    EXPECT_EQ(Status(loop), DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    // 500 of the 1000 one-shot frames were already mixed, so its last one is frame 499 of this
    // block. The factor 2 picks the left sample of the stereo pair.
    EXPECT_EQ(out[2 * 499], 2000); // both
    EXPECT_EQ(out[2 * 500], 1000); // the loop alone

    // Stop keeps the position; SetCurrentPosition moves it to the frame holding the byte.
    ASSERT_EQ(loop->Stop(), DS_OK);
    // 1100 frames in all leave the loop 200 frames into its fourth pass, but the test only needs
    // the value to stay the same while other frames are mixed.
    const DWORD stopped = PlayCursor(loop);
    Mix(100);
    EXPECT_EQ(PlayCursor(loop), stopped);
    // Byte 101 lies inside the frame that starts at byte 100, so the position is rounded down.
    ASSERT_EQ(loop->SetCurrentPosition(101), DS_OK);
    EXPECT_EQ(PlayCursor(loop), 100u);
    DWORD play = 0, write = 0;
    ASSERT_EQ(loop->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(write, play);
}

TEST_F(DeviceFixture, VolumeAndPanGiveTheDecibelLevelsPerSide)
{
    // A 1 kHz-ish sine, whole cycles in the buffer so the loop is seamless.
    const std::vector<int16_t> sine = Sine(4410, 10.0 / 441.0, 16000);
    IDirectSoundBuffer* b = Mono16(sine);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Measured at the default volume and pan, this is the reference for the gains below. One block
    // of 4410 frames is exactly one pass of the loop, so every measurement covers whole cycles.
    const double full = Rms(Mix(4410), 0);
    ASSERT_NEAR(full, 16000 / std::sqrt(2.0), 50);

    struct Case {
        LONG volume, pan;
        double left, right; // expected gains
    };
    // Volume and pan are in hundredths of a decibel, and the gain is 10 to the power of value /
    // 2000: -1000 gives 0.316228. A positive pan lowers the left side and a negative one the
    // right, on top of the volume, so -1000 with pan 1000 puts the left at -20 dB, or 0.1. The
    // extremes of 100 dB are zero within the tolerance.
    const Case cases[] = {
        {0, 0, 1, 1},
        {-1000, 0, 0.316228, 0.316228},
        {-600, 0, 0.501187, 0.501187},
        {0, 2500, 0.056234, 1},
        {0, -2500, 1, 0.056234},
        {-1000, 1000, 0.1, 0.316228},
        {0, DSBPAN_LEFT, 1, 0},
        {DSBVOLUME_MIN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        const std::vector<int16_t> out = Mix(4410);
        EXPECT_NEAR(Rms(out, 0) / full, c.left, 0.002) << c.volume << " " << c.pan;
        EXPECT_NEAR(Rms(out, 1) / full, c.right, 0.002) << c.volume << " " << c.pan;
    }
}

TEST_F(DeviceFixture, FrequencyChangesThePitchAndTheCursorSpeed)
{
    // 100 cycles per second at the buffer's own rate.
    IDirectSoundBuffer* b = Mono16(Sine(4410, 100.0 / 44100.0, 12000));
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    struct Case {
        DWORD rate;
        int crossings; // sign changes in one second of output
    };
    // The pitch follows the rate. At 22050 the 44100 output frames use up 22050 source frames,
    // which is 50 cycles and so 100 sign changes. The tolerance of 2 allows for where the block
    // starts and ends.
    for (const Case& c : {Case{44100, 200}, Case{22050, 100}, Case{88200, 400}, Case{11025, 50}}) {
        ASSERT_EQ(b->SetFrequency(c.rate), DS_OK);
        ASSERT_EQ(b->SetCurrentPosition(2), DS_OK); // one frame in, off the zero at the start
        EXPECT_NEAR(SignChanges(Mix(44100), 0), c.crossings, 2) << c.rate;
    }
    ASSERT_EQ(b->SetFrequency(22050), DS_OK);
    ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
    Mix(1000);
    EXPECT_EQ(PlayCursor(b), 1000u); // 500 source frames of 2 bytes
}

TEST_F(DeviceFixture, FormatsMixToTheSameLevel)
{
    // The same constant signal, a quarter of full scale, in every layout the mixer takes.
    WAVEFORMATEX f8s = Pcm(2, 8, 44100), f16s = Pcm(2, 16, 44100), f8m = Pcm(1, 8, 44100);
    IDirectSoundBuffer *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(Create(kControls, &f8s, 200, &a), DS_OK);
    ASSERT_EQ(Create(kControls, &f16s, 400, &b), DS_OK);
    ASSERT_EQ(Create(kControls, &f8m, 100, &c), DS_OK);
    std::vector<uint8_t> eightStereo(200);
    // 8-bit samples are unsigned with silence at 0x80, so 32 above it is 32/128 of full scale, the
    // same level as 8192 in 16 bits.
    for (size_t i = 0; i < 200; i += 2) {
        eightStereo[i] = 0x80 + 32; // left +0.25
        eightStereo[i + 1] = 0x80;  // right silent
    }
    Fill(a, eightStereo.data(), 200);
    std::vector<int16_t> sixteenStereo(200);
    for (size_t i = 0; i < 200; i += 2)
        sixteenStereo[i + 1] = -8192; // right -0.25
    Fill(b, sixteenStereo.data(), 400);
    const std::vector<uint8_t> eightMono(100, 0x80 + 32);
    Fill(c, eightMono.data(), 100);

    // Each buffer is stopped before the next one plays, so the outputs do not add up. Samples 40
    // and 41 are the left and right of frame 20, and the mono buffer must reach both sides at full
    // level.
    for (auto [buffer, left, right] : {std::tuple{a, 8192, 0}, std::tuple{b, 0, -8192}, std::tuple{c, 8192, 8192}}) {
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        const std::vector<int16_t> out = Mix(50);
        EXPECT_EQ(out[40], left);
        EXPECT_EQ(out[41], right);
        ASSERT_EQ(buffer->Stop(), DS_OK);
    }

    // Sums clip at full scale instead of wrapping.
    IDirectSoundBuffer* loud1 = Mono16(std::vector<int16_t>(100, 30000));
    IDirectSoundBuffer* loud2 = Mono16(std::vector<int16_t>(100, 30000));
    ASSERT_EQ(loud1->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(loud2->Play(0, 0, 0), DS_OK);
    // 30000 + 30000 is 60000, which would turn negative if it were cut to 16 bits.
    EXPECT_EQ(Mix(10)[0], 32767);
}

// No device is open here: the tests above end with the output back at null, and this one must not
// open one before it calls CaptureMix.
TEST(DirectSoundCapture, MixRefusedWithoutACaptureOutput)
{
    int16_t out[4];
    EXPECT_FALSE(ds::CaptureMix(out, 2));
}
