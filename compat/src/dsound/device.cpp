// The DirectSound object and the two entry points: one default output, mixed in software.
#include "objects.h"

#include <new>

// Interface ids. Nothing stores them; they only have to differ.
extern "C" const IID IID_IDirectSound8 = {0x6b0e7f01, 0xd501, 0x4c13, {0x9a, 0x01, 0x53, 0x4b, 0x61, 0x72, 0x6e, 0x01}};
extern "C" const IID IID_IDirectSoundBuffer = {0x6b0e7f02, 0xd501, 0x4c13, {0x9a, 0x01, 0x53, 0x4b, 0x61, 0x72, 0x6e, 0x02}};
extern "C" const IID IID_IDirectSoundBuffer8 = {0x6b0e7f03, 0xd501, 0x4c13, {0x9a, 0x01, 0x53, 0x4b, 0x61, 0x72, 0x6e, 0x03}};
extern "C" const IID IID_IDirectSound3DListener = {0x6b0e7f04, 0xd501, 0x4c13, {0x9a, 0x01, 0x53, 0x4b, 0x61, 0x72, 0x6e, 0x04}};

namespace compat::dsound {

namespace {

// PrimaryBuffer answers its volume, pan and frequency calls with DSERR_CONTROLUNAVAIL, so a
// request for one of these controls is already refused at creation.
constexpr DWORD kPrimaryControls = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;

// A null pointer and an all-zero GUID both select the default device.
bool IsNullGuid(LPCGUID guid)
{
    static const GUID kNull = {};
    return !guid || *guid == kNull;
}

// The primary buffer has no memory or format of its own here, so a description that gives either
// is refused; a format comes later through SetFormat.
HRESULT CreatePrimary(Device* device, const DSBUFFERDESC& desc, LPDIRECTSOUNDBUFFER* buffer)
{
    if (desc.dwBufferBytes != 0 || desc.lpwfxFormat)
        return DSERR_INVALIDPARAM;
    if (desc.dwFlags & kPrimaryControls)
        return DSERR_CONTROLUNAVAIL;
    *buffer = new PrimaryBuffer(device, desc.dwFlags);
    return DS_OK;
}

HRESULT CreateSecondary(const DSBUFFERDESC& desc, LPDIRECTSOUNDBUFFER* buffer)
{
    const DWORD flags = desc.dwFlags;
    const DWORD places = flags & (DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE | DSBCAPS_LOCDEFER);
    // Clearing the lowest set bit leaves something only if two or more were set: 4 | 8 = 12, and
    // 12 & 11 = 8, is refused, while 8 & 7 = 0 passes. No placement at all passes too.
    if (places & (places - 1))
        return DSERR_INVALIDPARAM; // at most one placement
    if (!desc.lpwfxFormat)
        return DSERR_INVALIDPARAM;
    if (!IsMixablePcm(desc.lpwfxFormat))
        return DSERR_BADFORMAT;
    // The buffer must hold at least one whole frame, since SecondaryBuffer takes cursor positions
    // modulo its frame count, which therefore may not be zero.
    if (desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX ||
        desc.dwBufferBytes < desc.lpwfxFormat->nBlockAlign)
        return DSERR_INVALIDPARAM;
    // Sample memory can be large, so running out of it becomes an error code here instead of an
    // exception crossing the COM interface.
    try {
        SecondaryBuffer* made = new SecondaryBuffer(flags, *desc.lpwfxFormat, desc.dwBufferBytes);
        *buffer = made;
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}

} // namespace

// Each Device holds one count on the shared output for its whole life, so several devices mix into
// the same one.
Device::Device() { OpenOutput(); }

Device::~Device() { CloseOutput(); }

HRESULT Device::QueryInterface(REFIID riid, void** object) { return Answer(riid == IID_IDirectSound8, object); }

HRESULT Device::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer)
{
    // Aggregation is refused before the other arguments are looked at. The result pointer is
    // cleared only once the arguments pass, and it stays null if the creation below then fails.
    if (outer)
        return DSERR_NOAGGREGATION;
    if (!desc || !buffer || desc->dwSize != sizeof(DSBUFFERDESC))
        return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER)
        return CreatePrimary(this, *desc, buffer);
    return CreateSecondary(*desc, buffer);
}

HRESULT Device::GetCaps(LPDSCAPS caps)
{
    if (!caps || caps->dwSize != sizeof(DSCAPS))
        return DSERR_INVALIDPARAM;
    *caps = DSCAPS{};
    // The reset above wiped the size the caller had filled in, so it is put back.
    caps->dwSize = sizeof(DSCAPS);
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                    DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    // Mixing is done in software whatever these say; the count is the one given to
    // SetReportedHardwareBuffers, 0 by default.
    caps->dwMaxHwMixingAllBuffers = ReportedHardwareBuffers();
    caps->dwMaxHwMixingStaticBuffers = ReportedHardwareBuffers();
    caps->dwMaxHwMixingStreamingBuffers = ReportedHardwareBuffers();
    caps->dwFreeHwMixingAllBuffers = ReportedHardwareBuffers();
    return DS_OK;
}

HRESULT Device::SetCooperativeLevel(HWND hwnd, DWORD level)
{
    if (!IsWindow(hwnd) || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
        return DSERR_INVALIDPARAM;
    // PrimaryBuffer::SetFormat reads this through Level and refuses anything below DSSCL_PRIORITY.
    m_level = level;
    return DS_OK;
}

} // namespace compat::dsound

using namespace compat::dsound;

extern "C" {

HRESULT DirectSoundCreate8(LPCGUID device, LPDIRECTSOUND8* ds, LPUNKNOWN outer)
{
    if (!ds)
        return DSERR_INVALIDPARAM;
    *ds = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    if (!IsNullGuid(device))
        return DSERR_NODRIVER;
    *ds = new Device();
    return DS_OK;
}

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context)
{
    if (!callback)
        return DSERR_INVALIDPARAM;
    // The single entry carries a null GUID, which DirectSoundCreate8 accepts. The callback's
    // answer is not needed, as no further entry could follow.
    callback(nullptr, "Primary Sound Driver", "", context);
    return DS_OK;
}

} // extern "C"
