// The primary buffer stands for the output itself: its format is remembered, its data is never exposed,
// and its 3-D listener only records what callers set (nothing here mixes in 3-D).
#include "objects.h"

namespace compat::dsound {

PrimaryBuffer::PrimaryBuffer(Device* device, DWORD flags) : m_device(device), m_flags(flags) { m_device->AddRef(); }

PrimaryBuffer::~PrimaryBuffer() { m_device->Release(); }

HRESULT PrimaryBuffer::QueryInterface(REFIID riid, void** object)
{
    if (riid == IID_IDirectSound3DListener) {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!(m_flags & DSBCAPS_CTRL3D))
            return E_NOINTERFACE;
        *object = static_cast<IDirectSound3DListener*>(new Listener(this));
        return S_OK;
    }
    return Answer(riid == IID_IDirectSoundBuffer, object);
}

HRESULT PrimaryBuffer::GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor)
{
    if (playCursor)
        *playCursor = 0;
    if (writeCursor)
        *writeCursor = 0;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetFrequency(LPDWORD) { return DSERR_CONTROLUNAVAIL; }

HRESULT PrimaryBuffer::GetStatus(LPDWORD status)
{
    if (!status)
        return DSERR_INVALIDPARAM;
    *status = m_playing ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
    return DS_OK;
}

// Writing the primary buffer needs the write-primary level, which nothing asks for.
HRESULT PrimaryBuffer::Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD)
{
    return DSERR_PRIOLEVELNEEDED;
}

HRESULT PrimaryBuffer::Unlock(LPVOID, DWORD, LPVOID, DWORD) { return DSERR_INVALIDCALL; }

HRESULT PrimaryBuffer::Play(DWORD reserved, DWORD, DWORD flags)
{
    if (reserved != 0 || !(flags & DSBPLAY_LOOPING))
        return DSERR_INVALIDPARAM;
    m_playing = true;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetCurrentPosition(DWORD) { return DSERR_INVALIDCALL; }

HRESULT PrimaryBuffer::SetFormat(LPCWAVEFORMATEX format)
{
    if (m_device->Level() < DSSCL_PRIORITY)
        return DSERR_PRIOLEVELNEEDED;
    if (!format)
        return DSERR_INVALIDPARAM;
    // The output keeps its own rate and layout; any mixable PCM description is accepted.
    return IsMixablePcm(format) ? DS_OK : DSERR_BADFORMAT;
}

HRESULT PrimaryBuffer::SetVolume(LONG) { return DSERR_CONTROLUNAVAIL; }
HRESULT PrimaryBuffer::SetPan(LONG) { return DSERR_CONTROLUNAVAIL; }
HRESULT PrimaryBuffer::SetFrequency(DWORD) { return DSERR_CONTROLUNAVAIL; }

HRESULT PrimaryBuffer::Stop()
{
    m_playing = false;
    return DS_OK;
}

Listener::Listener(PrimaryBuffer* primary) : m_primary(primary) { m_primary->AddRef(); }

Listener::~Listener() { m_primary->Release(); }

HRESULT Listener::QueryInterface(REFIID riid, void** object) { return Answer(riid == IID_IDirectSound3DListener, object); }

HRESULT Listener::SetPosition(FLOAT, FLOAT, FLOAT, DWORD apply)
{
    return apply == DS3D_IMMEDIATE || apply == DS3D_DEFERRED ? DS_OK : DSERR_INVALIDPARAM;
}

} // namespace compat::dsound
