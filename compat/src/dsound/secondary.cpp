// Secondary buffers: sample memory with a play cursor that the mixer moves.
#include "objects.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace compat::dsound {

SecondaryBuffer::SecondaryBuffer(DWORD flags, const WAVEFORMATEX& format, DWORD bytes) : m_flags(flags)
{
    m_voice.channels = format.nChannels;
    m_voice.bits = format.wBitsPerSample;
    m_voice.align = format.nBlockAlign;
    // Rounds down, so a partial frame at the end is dropped and the mixer sees whole frames only.
    m_voice.frames = bytes / format.nBlockAlign;
    // Starts silent, which is 0x80 for unsigned 8-bit samples and 0 for 16-bit ones.
    m_voice.data.assign(size_t(m_voice.frames) * m_voice.align, format.wBitsPerSample == 8 ? 0x80 : 0);
    m_voice.baseRate = format.nSamplesPerSec;
    SetVoiceRate(m_voice, format.nSamplesPerSec);
    SetVoiceLevels(m_voice, 0, 0);
    // Taken only now: until AddVoice runs, no other thread can reach the voice. Once it is listed,
    // it must be complete.
    MixerLock lock;
    AddVoice(&m_voice);
}

SecondaryBuffer::~SecondaryBuffer()
{
    // Waits for a mix in progress to finish, so the audio thread cannot still be reading the voice
    // when its memory goes.
    MixerLock lock;
    RemoveVoice(&m_voice);
}

HRESULT SecondaryBuffer::QueryInterface(REFIID riid, void** object)
{
    return Answer(riid == IID_IDirectSoundBuffer || riid == IID_IDirectSoundBuffer8, object);
}

HRESULT SecondaryBuffer::GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor)
{
    MixerLock lock;
    const uint32_t frame = m_voice.Frame();
    if (playCursor)
        *playCursor = frame * DWORD(m_voice.align);
    if (writeCursor) {
        // A stopped buffer has both cursors in one place. While it plays, the write cursor runs
        // ahead and wraps: frame 990 of 1000 with a lead of 20 gives frame 10.
        const uint32_t ahead = m_voice.playing ? LeadFrames(m_voice) : 0;
        *writeCursor = DWORD((uint64_t(frame) + ahead) % m_voice.frames) * DWORD(m_voice.align);
    }
    return DS_OK;
}

HRESULT SecondaryBuffer::GetFrequency(LPDWORD frequency)
{
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    if (!frequency)
        return DSERR_INVALIDPARAM;
    MixerLock lock;
    *frequency = m_voice.rate;
    return DS_OK;
}

HRESULT SecondaryBuffer::GetStatus(LPDWORD status)
{
    if (!status)
        return DSERR_INVALIDPARAM;
    MixerLock lock;
    *status = 0;
    if (m_voice.playing)
        *status = DSBSTATUS_PLAYING | (m_voice.looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

// Hands out a copy of the asked range in one or two parts; nothing reaches the mixer until Unlock.
// The offset is replaced by the write cursor, and the length by the whole buffer, when the flags
// say so.
HRESULT SecondaryBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2,
                              LPDWORD bytes2, DWORD flags)
{
    if (!part1 || !bytes1 || (part2 && !bytes2))
        return DSERR_INVALIDPARAM;
    if (m_locked)
        return DSERR_INVALIDCALL;
    const DWORD size = Bytes();
    MixerLock lock;
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        const uint32_t ahead = m_voice.playing ? LeadFrames(m_voice) : 0;
        offset = DWORD((uint64_t(m_voice.Frame()) + ahead) % m_voice.frames) * DWORD(m_voice.align);
    }
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = size;
    if (offset >= size || bytes == 0 || bytes > size)
        return DSERR_INVALIDPARAM;
    // A range that passes the end is split: in a 1000-byte buffer, offset 900 with 300 bytes gives
    // 100 at the end and 200 from the start. Without part2 only the first 100 are locked.
    const DWORD first = std::min(bytes, size - offset);
    const DWORD second = part2 ? bytes - first : 0;
    try {
        m_lockCopy.resize(size_t(first) + second);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    // The copy starts with the present contents, so bytes the caller leaves untouched are written
    // back unchanged.
    std::memcpy(m_lockCopy.data(), m_voice.data.data() + offset, first);
    std::memcpy(m_lockCopy.data() + first, m_voice.data.data(), second);
    m_locked = true;
    m_lockOffset = offset;
    m_lockBytes1 = first;
    m_lockBytes2 = second;
    *part1 = m_lockCopy.data();
    *bytes1 = first;
    if (part2) {
        *part2 = second ? m_lockCopy.data() + first : nullptr;
        *bytes2 = second;
    }
    return DS_OK;
}

HRESULT SecondaryBuffer::Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2)
{
    if (!m_locked)
        return DSERR_INVALIDCALL;
    // The pointers must be the ones Lock gave out, and the counts may be smaller but not larger. A
    // refused call leaves the lock in place, so it can be repeated with proper arguments.
    if (part1 != m_lockCopy.data() || bytes1 > m_lockBytes1 || bytes2 > m_lockBytes2 ||
        (bytes2 && part2 != m_lockCopy.data() + m_lockBytes1))
        return DSERR_INVALIDPARAM;
    {
        MixerLock lock;
        // Only the bytes reported as written go back; the rest of the locked range keeps its old
        // contents.
        std::memcpy(m_voice.data.data() + m_lockOffset, m_lockCopy.data(), bytes1);
        std::memcpy(m_voice.data.data(), m_lockCopy.data() + m_lockBytes1, bytes2);
    }
    m_locked = false;
    // Swapping with an empty vector gives the memory back, which clear would not do.
    std::vector<uint8_t>().swap(m_lockCopy);
    return DS_OK;
}

HRESULT SecondaryBuffer::Play(DWORD reserved, DWORD, DWORD flags)
{
    if (reserved != 0)
        return DSERR_INVALIDPARAM;
    // The position is left alone, so playing resumes where Stop left it; a sound that ran off its
    // end was already set back to 0 by the mixer. Calling this on a playing buffer only updates
    // the looping flag.
    MixerLock lock;
    m_voice.playing = true;
    m_voice.looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT SecondaryBuffer::SetCurrentPosition(DWORD position)
{
    if (position >= Bytes())
        return DSERR_INVALIDPARAM;
    MixerLock lock;
    // Rounds down to a whole frame: byte 10 at 4 bytes per frame becomes frame 2, with no
    // fraction.
    m_voice.pos = uint64_t(position / DWORD(m_voice.align)) << 32;
    return DS_OK;
}

HRESULT SecondaryBuffer::SetFormat(LPCWAVEFORMATEX) { return DSERR_INVALIDCALL; }

HRESULT SecondaryBuffer::SetVolume(LONG volume)
{
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    MixerLock lock;
    // The gains combine volume and pan, so the stored pan is passed along to keep it; SetPan does
    // the same with the volume.
    SetVoiceLevels(m_voice, volume, m_voice.pan);
    return DS_OK;
}

HRESULT SecondaryBuffer::SetPan(LONG pan)
{
    if (!(m_flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    MixerLock lock;
    SetVoiceLevels(m_voice, m_voice.volume, pan);
    return DS_OK;
}

HRESULT SecondaryBuffer::SetFrequency(DWORD frequency)
{
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    // DSBFREQUENCY_ORIGINAL is let through the range check because it stands for the rate given at
    // creation, kept in baseRate.
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    MixerLock lock;
    SetVoiceRate(m_voice, frequency == DSBFREQUENCY_ORIGINAL ? m_voice.baseRate : frequency);
    return DS_OK;
}

HRESULT SecondaryBuffer::Stop()
{
    MixerLock lock;
    // Only the flag changes; the cursor keeps its place for the next Play.
    m_voice.playing = false;
    return DS_OK;
}

} // namespace compat::dsound
