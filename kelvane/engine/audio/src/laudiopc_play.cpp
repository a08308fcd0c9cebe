// Playing on the DirectSound 8 device: samples copied whole into their own buffer, streams through a
// looping buffer of three segments that Update refills behind the play cursor.
#include "laudiopc.h"
#include "lpsadpcm.h"

#include "kelvane/audio/laudiostream.h"
#include "kelvane/audio/lsound.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Kelvane_lib::lAudioPC_Private {

namespace {

// LOCDEFER leaves the choice between hardware and software mixing until the buffer is played; the
// fallback set asks for software outright.
constexpr DWORD kSampleFlags = DSBCAPS_LOCDEFER | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME |
                               DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
constexpr DWORD kSampleFallbackFlags = DSBCAPS_LOCSOFTWARE | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME |
                                       DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
constexpr DWORD kStreamFlags = kSampleFallbackFlags | DSBCAPS_CTRLPOSITIONNOTIFY;

// A block is one sample for every channel: 16-bit stereo at 44100 Hz gives 4 bytes per block and
// 176400 bytes per second.
WAVEFORMATEX PcmFormat(uint32_t channels, uint32_t bits, uint32_t rate)
{
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = WORD(bits);
    format.nBlockAlign = WORD(bits / 8 * channels);
    format.nAvgBytesPerSec = format.nBlockAlign * rate;
    return format;
}

void LogStep(const char* op, const char* step, HRESULT hr)
{
    char name[96];
    std::snprintf(name, sizeof name, "%s::%s", op, step);
    LogResult(name, hr);
}

// Reads until the part is full or the stream gives nothing more; the rest is the format's silence.
void FillFromStream(lAudioStream* stream, void* part, DWORD bytes, uint8_t silence)
{
    auto* p = static_cast<uint8_t*>(part);
    DWORD filled = 0;
    while (filled < bytes) {
        const int32_t got = stream->Read(p + filled, int32_t(bytes - filled));
        if (got <= 0)
            break;
        // Capped at the room left, so filled cannot pass bytes and the memset length below cannot
        // wrap round.
        filled += std::min<DWORD>(DWORD(got), bytes - filled);
    }
    std::memset(p + filled, silence, bytes - filled);
}

// Locks the whole of a new buffer and lets fill write each part (with its offset in the buffer); the buffer
// is released and the result false when the lock fails.
template <class Fill>
bool WriteWhole(const char* op, IDirectSoundBuffer8* buffer, DWORD size, Fill fill)
{
    void *part1 = nullptr, *part2 = nullptr;
    DWORD bytes1 = 0, bytes2 = 0;
    HRESULT hr = buffer->Lock(0, size, &part1, &bytes1, &part2, &bytes2, 0);
    if (FAILED(hr)) {
        LogStep(op, "DirectSoundBuffer::Lock", hr);
    } else {
        // Lock splits a range that crosses the buffer's end; should a second part come back, it
        // continues at offset bytes1.
        fill(part1, bytes1, 0);
        if (part2)
            fill(part2, bytes2, bytes1);
        hr = buffer->Unlock(part1, bytes1, part2, bytes2);
        if (FAILED(hr))
            LogStep(op, "DirectSoundBuffer::Unlock", hr);
    }
    // Covers a failed Unlock as well as a failed Lock. Callers must drop their pointer when the
    // result is false.
    if (FAILED(hr))
        buffer->Release();
    return SUCCEEDED(hr);
}

// The sample as 8- or 16-bit PCM: its own data, or VAG ADPCM decoded into a new block (*decoded, freed by
// the caller). False for encodings nothing here can play.
bool PcmOf(const lSound& sound, const uint8_t** data, DWORD* size, uint32_t* bits, uint8_t** decoded)
{
    const uint32_t format = sound.GetFormat();
    const uint32_t channels = lSound::GetFormatChannels(format);
    *decoded = nullptr;
    if (!sound.GetData())
        return false;
    switch (lSound::GetFormatEncoding(format)) {
    case lSoundEncoding_PcmInteger:
        *data = sound.GetData();
        *size = sound.GetSize();
        *bits = lSound::GetFormatBits(format);
        return true;
    case lSoundEncoding_VagAdpcm: {
        const uint64_t bytes = lPsAdpcm_DecodedSize(sound.GetSize(), channels);
        // Zero means less than one whole block for each channel. The upper limit is the largest
        // buffer DirectSound accepts, and it also makes the narrowing to DWORD below lossless.
        if (bytes == 0 || bytes > DSBSIZE_MAX)
            return false;
        *decoded = static_cast<uint8_t*>(lPlatform_MemAlloc(size_t(bytes)));
        if (!*decoded)
            return false;
        lPsAdpcm_Decode(sound.GetData(), sound.GetSize(), channels, *decoded);
        *data = *decoded;
        *size = DWORD(bytes);
        *bits = 16;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Tries flags first and fallbackFlags once if that fails; the message is logged only when the
// second try works. Returns a reference the caller owns, or null after logging the failed step.
IDirectSoundBuffer8* DirectSoundDevice::CreateBuffer(const char* op, DWORD flags, DWORD fallbackFlags,
                                                     const WAVEFORMATEX& format, DWORD bytes,
                                                     const char* fallbackMessage)
{
    WAVEFORMATEX described = format;
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &described;
    IDirectSoundBuffer* buffer = nullptr;
    // Without a DirectSound object the error is supplied here, so it skips the retry and is logged
    // like any other failure.
    HRESULT hr = m_pDirectSound ? m_pDirectSound->CreateSoundBuffer(&desc, &buffer, nullptr) : DSERR_UNINITIALIZED;
    if (FAILED(hr) && m_pDirectSound) {
        desc.dwFlags = fallbackFlags;
        hr = m_pDirectSound->CreateSoundBuffer(&desc, &buffer, nullptr);
        if (SUCCEEDED(hr))
            lPrintfChannel("DX8", "%s", fallbackMessage);
    }
    if (FAILED(hr)) {
        LogStep(op, "CreateSoundBuffer", hr);
        return nullptr;
    }
    void* buffer8 = nullptr;
    hr = buffer->QueryInterface(IID_IDirectSoundBuffer8, &buffer8);
    // A successful QueryInterface has added its own reference, so the first one is dropped either
    // way; keeping it would leak the buffer.
    buffer->Release();
    if (FAILED(hr)) {
        LogStep(op, "DirectSoundBuffer::QueryInterface(DirectSoundBuffer8)", hr);
        return nullptr;
    }
    return static_cast<IDirectSoundBuffer8*>(buffer8);
}

DirectSoundDevice::Channel* DirectSoundDevice::Take(const char* op, uint32_t handle, uint32_t flags)
{
    Channel* channel = Choose(op, handle, flags);
    if (channel) {
        // The new sound replaces whatever the channel held; Update must not refill a sample's buffer.
        StopStreaming(*channel);
        ReleaseBuffers(*channel);
    }
    return channel;
}

// The last step of Play and PlayStream. It takes over the buffer and gives it up again if playing
// fails, so callers must not use it after a false result. Started is reached only on success;
// after a failure *out still holds the lAudioChannel_Any its caller wrote.
bool DirectSoundDevice::Start(const char* op, const char* playStep, Channel& channel, IDirectSoundBuffer8* buffer,
                              DWORD playFlags, uint32_t flags, uint32_t* out)
{
    channel.m_pBuffer = buffer;
    // Works from the channel alone, so m_pBuffer has to be set before it.
    ApplyLevels(op, channel);
    channel.m_uPlayFlags = playFlags;
    // A prepared sound gets everything but the Play call; its play flags stay in m_uPlayFlags.
    if (!(flags & lAudioPlay_Prepare)) {
        const HRESULT hr = buffer->Play(0, 0, playFlags);
        if (FAILED(hr)) {
            ReleaseBuffers(channel);
            LogStep(op, playStep, hr);
            return false;
        }
    }
    Started(channel, out);
    return true;
}

// Runs PcmOf, Take, CreateBuffer, WriteWhole and Start in that order. The samples are copied into
// the buffer, which is why the decoded block can be freed before playback starts.
void DirectSoundDevice::Play(uint32_t* out, lSound* sound, uint32_t handle, uint32_t flags)
{
    if (out)
        *out = lAudioChannel_Any;
    if (!sound) {
        lPrintfChannel("DX8", "Play: Invalid sound buffer\n");
        return;
    }
    // A sound the device cannot play is refused before a channel is taken, so nothing playing is stopped.
    const uint8_t* data = nullptr;
    DWORD size = 0;
    uint32_t bits = 0;
    uint8_t* decoded = nullptr;
    if (!PcmOf(*sound, &data, &size, &bits, &decoded)) {
        lPrintfChannel("DX8", "Play: Unsupported sample data (encoding %u)\n",
                       lSound::GetFormatEncoding(sound->GetFormat()));
        return;
    }
    Channel* channel = Take("Play", handle, flags);
    if (!channel) {
        lPlatform_MemFree(decoded);
        return;
    }
    const WAVEFORMATEX format = PcmFormat(lSound::GetFormatChannels(sound->GetFormat()), bits, sound->GetFrequency());
    IDirectSoundBuffer8* buffer = CreateBuffer("Play", kSampleFlags | m_uExtraFlags,
                                               kSampleFallbackFlags | m_uExtraFlags, format, size,
                                               "Play: Couldn't alloc on hardware, put on software\n");
    const bool written = buffer && WriteWhole("Play", buffer, size, [&](void* part, DWORD bytes, DWORD at) {
        // at is where this part begins in the buffer, so a second part goes on where the first
        // stopped; min keeps the read inside the sample.
        std::memcpy(part, data + at, std::min(bytes, size - at));
    });
    lPlatform_MemFree(decoded);
    // After a failed write the buffer has already been released, so it must not reach the channel.
    if (written)
        Start("Play", "DirectSoundBuffer::Play", *channel, buffer, (flags & lAudioPlay_Loop) ? DSBPLAY_LOOPING : 0,
              flags, out);
}

void DirectSoundDevice::PlayStream(uint32_t* out, lAudioStream* stream, uint32_t handle, uint32_t flags)
{
    if (out)
        *out = lAudioChannel_Any;
    if (!stream) {
        lPrintfChannel("DX8", "PlayStream: Invalid sound stream\n");
        return;
    }
    const uint32_t streamFormat = stream->GetFormat();
    // FillFromStream puts the stream's bytes into the buffer unconverted, so they must be PCM.
    // Testing this before Take means a refused stream stops nothing.
    if (lSound::GetFormatEncoding(streamFormat) != lSoundEncoding_PcmInteger) {
        lPrintfChannel("DX8", "PlayStream: Unsupported stream data (encoding %u)\n",
                       lSound::GetFormatEncoding(streamFormat));
        return;
    }
    Channel* channel = Take("PlayStream", handle, flags);
    if (!channel)
        return;
    const uint32_t bits = lSound::GetFormatBits(streamFormat);
    const WAVEFORMATEX format = PcmFormat(lSound::GetFormatChannels(streamFormat), bits, stream->GetFrequency());
    // Half a second of one channel, or 4096 bytes for slow streams; whole frames, so no refill splits one.
    const uint32_t rate = bits / 8 * stream->GetFrequency();
    // For 16-bit stereo at 22050 Hz, rate is 44100 and half of it 22050; cut to whole 4-byte
    // frames that is 22048, and the buffer takes 66144 bytes.
    uint32_t segment = rate < 8192 ? 4096 : rate / 2;
    if (format.nBlockAlign)
        segment -= segment % format.nBlockAlign;
    const uint32_t size = 3 * segment;
    IDirectSoundBuffer8* buffer = CreateBuffer("PlayStream", kStreamFlags | m_uExtraFlags, kStreamFlags | m_uExtraFlags,
                                               format, size, "PlayStream: Couldn't alloc on hardware, put on software\n");
    if (!buffer)
        return;

    // 8-bit PCM is unsigned with its midpoint at 0x80; 16-bit PCM is signed and rests at 0.
    const uint8_t silence = bits == 8 ? 0x80 : 0;
    const bool prebuffer = (flags & lAudioPlay_Prebuffer) != 0;
    // Prebuffering reads all three segments from the stream before playback starts. Without it the
    // buffer begins silent, and the stream is heard once the cursor reaches data written by
    // Update.
    if (!WriteWhole("PlayStream", buffer, size, [&](void* part, DWORD bytes, DWORD) {
            if (prebuffer)
                FillFromStream(stream, part, bytes, silence);
            else
                std::memset(part, silence, bytes);
        }))
        return;
    // The channel gets its stream only after Start has succeeded, so a failed one never joins
    // m_aStreaming.
    if (!Start("PlayStream", "DirectSoundBuffer::PlayStream", *channel, buffer, DSBPLAY_LOOPING, flags, out))
        return;
    channel->m_uSilence = silence;
    channel->m_pStream = stream;
    channel->m_uSegmentSize = segment;
    channel->m_uBufferSize = size;
    channel->m_bPaused = false;
    m_aStreaming.Append(channel); // Take took it off, so it is on the list once
}

// Refills each stream over the bytes already played, from m_uWritePos up to the play cursor. It
// must run again before the cursor gains a full lap, because the distance is known only modulo the
// buffer size: after exactly one lap it would read as 0.
void DirectSoundDevice::Update()
{
    for (int i = 0; i < m_aStreaming.Size(); ++i) {
        Channel& channel = *m_aStreaming[i];
        if (channel.m_bPaused || !channel.m_pBuffer || !channel.m_pStream)
            continue;
        DWORD play = 0;
        HRESULT hr = channel.m_pBuffer->GetCurrentPosition(&play, nullptr);
        if (FAILED(hr)) {
            LogResult("Update", hr);
            return;
        }
        // With a buffer of 66144 bytes, m_uWritePos at 60000 and the cursor at 8000, the
        // difference is -52000; adding the size gives the 14144 bytes played across the wrap.
        int64_t played = int64_t(play) - int64_t(channel.m_uWritePos);
        if (played < 0)
            played += channel.m_uBufferSize;
        // Waiting for more than half a segment keeps refills few and larger. With segments of
        // 22048 bytes the limit is 11024, which 14144 passes.
        if (played <= channel.m_uSegmentSize / 2)
            continue;

        void *part1 = nullptr, *part2 = nullptr;
        DWORD bytes1 = 0, bytes2 = 0;
        // The range may cross the buffer's end: 14144 bytes from 60000 come back as 6144 at the
        // end and 8000 at the start.
        hr = channel.m_pBuffer->Lock(channel.m_uWritePos, DWORD(played), &part1, &bytes1, &part2, &bytes2, 0);
        if (FAILED(hr)) {
            LogResult("Update", hr);
            return;
        }
        // Asked before reading, so a stream that runs dry during this refill is padded by
        // FillFromStream and marked done at a later one. Data read earlier may still be unplayed,
        // so m_bDone does not mean that the last sound has been heard.
        if (channel.m_pStream->IsDone())
            channel.m_bDone = true;
        for (auto [part, bytes] : {std::pair{part1, bytes1}, std::pair{part2, bytes2}}) {
            if (!part)
                continue;
            if (channel.m_bDone)
                std::memset(part, channel.m_uSilence, bytes);
            else
                FillFromStream(channel.m_pStream, part, bytes, channel.m_uSilence);
        }
        hr = channel.m_pBuffer->Unlock(part1, bytes1, part2, bytes2);
        if (FAILED(hr)) {
            LogResult("Update", hr);
            return;
        }
        // 60000 + 14144 wraps to 8000, the cursor position read above, so the next refill starts
        // where this one ended.
        channel.m_uWritePos = uint32_t((channel.m_uWritePos + played) % channel.m_uBufferSize);
    }
}

} // namespace Kelvane_lib::lAudioPC_Private
