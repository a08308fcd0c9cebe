/*
 * Turns device state and input changes into the record layout an application chose. SetDataFormat
 * parses that layout into placements, which both GetDeviceState and Record use to find offsets. A
 * format must be set before Acquire, while format, buffer size and cooperative level can change
 * only when the device is not acquired. Derived devices supply the current state through ReadState
 * and pass changes to Record, which queues them for GetDeviceData. The read calls pump events and
 * then go through ReadableStatus, where a lost foreground or a detached device ends the
 * acquisition.
 */
#include "device.h"

#include "hub.h"
#include "router.h"

#include <algorithm>
#include <cstring>

namespace compat::dinput {

namespace {

// A buffer larger than this is as good as endless for one frame of input.
constexpr DWORD kMaxBufferSize = 65536;

// Indexed by Source, so the order must follow that enum, and the numbers must match the array
// lengths in RawState because PlaceState indexes those without a further check.
constexpr WORD kLimit[] = {8, 4, 128, 256}; // objects of each source a device can have

DWORD SizeOf(Source source) { return source == Source::Axis || source == Source::Pov ? 4 : 1; }

// The source and instance an object of a format asks for; false for an object no device has.
bool Classify(const DIOBJECTDATAFORMAT& object, Source* source, WORD* instance, bool* sliderSlot)
{
    // The position in this list is the index into RawState::axes, so the order must not change.
    const GUID* axes[] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis, &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis};
    *instance = DIDFT_GETINSTANCE(object.dwType);
    *sliderSlot = false;
    if (const GUID* g = object.pguid) {
        // A named axis overrides the instance bits of dwType: GUID_RxAxis is index 3 whatever they
        // say.
        for (WORD i = 0; i < 6; ++i) {
            if (*g == *axes[i]) {
                *source = Source::Axis;
                *instance = i;
                return true;
            }
        }
        if (*g == GUID_Slider)
            *source = Source::Axis, *sliderSlot = true;
        else if (*g == GUID_POV)
            *source = Source::Pov;
        else if (*g == GUID_Button)
            *source = Source::Button;
        else if (*g == GUID_Key)
            *source = Source::Key;
        else
            return false;
        return true;
    }
    // Without a GUID the type bits decide. Axis is tested first, so an object that allows both
    // axis and button becomes an axis.
    const DWORD type = DIDFT_GETTYPE(object.dwType);
    if (type & DIDFT_AXIS)
        *source = Source::Axis;
    else if (type & DIDFT_BUTTON)
        *source = Source::Button;
    else if (type & DIDFT_POV)
        *source = Source::Pov;
    else
        return false;
    return true;
}

} // namespace

// Checks the header, then resolves each object to a source, an index and an offset. On failure the
// output may already hold some placements, so callers should parse into a temporary.
bool ParseDataFormat(const DIDATAFORMAT* format, std::vector<Placement>* placements)
{
    placements->clear();
    if (!format || format->dwSize != sizeof(DIDATAFORMAT) || format->dwObjSize != sizeof(DIOBJECTDATAFORMAT) ||
        format->dwDataSize == 0 || format->dwDataSize % 4 != 0 || (format->dwNumObjs && !format->rgodf))
        return false;
    bool used[4][256] = {};
    for (DWORD i = 0; i < format->dwNumObjs; ++i) {
        const DIOBJECTDATAFORMAT& object = format->rgodf[i];
        const bool optional = (object.dwType & DIDFT_OPTIONAL) != 0;
        Source source;
        WORD instance;
        bool sliderSlot;
        // Optional objects are skipped when no device could have them, while a required one fails
        // the whole format.
        if (!Classify(object, &source, &instance, &sliderSlot)) {
            if (optional)
                continue;
            return false;
        }
        const int s = static_cast<int>(source);
        // Sliders occupy axes 6 and 7, after the six named axes, so slider instance 1 becomes
        // index 7.
        const WORD first = sliderSlot ? 6 : 0;
        if (instance == 0xFFFF) {
            // Any instance: the next one of this source that the format has not placed yet.
            instance = first;
            // Two sliders of any instance get 6 and 7; a third reaches 8, the axis limit, and is
            // skipped or refused below.
            while (instance < kLimit[s] && used[s][instance])
                ++instance;
        } else {
            instance = static_cast<WORD>(instance + first);
        }
        if (instance >= kLimit[s]) {
            if (optional)
                continue;
            return false;
        }
        const DWORD size = SizeOf(source);
        // The data size is a nonzero multiple of 4 and an object takes at most 4 bytes, so the
        // subtraction cannot wrap. In a 16-byte record an axis may start at 12 at the latest. A
        // bad offset fails even for an optional object.
        if (object.dwOfs > format->dwDataSize - size || (size == 4 && object.dwOfs % 4 != 0))
            return false;
        used[s][instance] = true;
        placements->push_back({source, instance, object.dwOfs});
    }
    return true;
}

// Relies on ParseDataFormat having checked offsets and indexes. The size must be the one from that
// same format, which GetDeviceState enforces.
void PlaceState(const std::vector<Placement>& placements, const RawState& raw, BYTE* record, DWORD size)
{
    std::memset(record, 0, size);
    for (const Placement& p : placements) {
        switch (p.source) {
        case Source::Axis: std::memcpy(record + p.offset, &raw.axes[p.index], 4); break;
        case Source::Pov: std::memcpy(record + p.offset, &raw.povs[p.index], 4); break;
        case Source::Button: record[p.offset] = raw.buttons[p.index]; break;
        case Source::Key: record[p.offset] = raw.keys[p.index]; break;
        }
    }
}

Device::Device() { AddDevice(this); }

Device::~Device() { RemoveDevice(this); }

HRESULT Device::QueryInterface(REFIID riid, void** object) { return Answer(riid == IID_IDirectInputDevice8A, object); }

HRESULT Device::SetProperty(REFGUID property, LPCDIPROPHEADER header)
{
    if (property != DIPROP_BUFFERSIZE)
        return DIERR_UNSUPPORTED;
    if (!header || header->dwSize != sizeof(DIPROPDWORD) || header->dwHeaderSize != sizeof(DIPROPHEADER) ||
        header->dwHow != DIPH_DEVICE || header->dwObj != 0)
        return DIERR_INVALIDPARAM;
    if (m_acquired)
        return DIERR_ACQUIRED;
    // A request for 100000 is stored as 65536, and zero turns buffering off. Changes queued under
    // the old size are dropped.
    m_bufferSize = std::min(reinterpret_cast<const DIPROPDWORD*>(header)->dwData, kMaxBufferSize);
    m_buffer.clear();
    return DI_OK;
}

HRESULT Device::Acquire()
{
    if (!m_hasFormat)
        return DIERR_INVALIDPARAM;
    // Delivering comes first because it also ends an acquisition whose foreground was lost. Such a
    // device then goes through the checks below again instead of being answered with DI_NOEFFECT.
    if (Delivering())
        return DI_NOEFFECT;
    if (!Attached())
        return DIERR_UNPLUGGED;
    if (!InForeground())
        return DIERR_OTHERAPPHASPRIO;
    // Clears what the previous acquisition left, both queued changes and a loss not yet reported,
    // before the derived device starts afresh in OnAcquire.
    m_acquired = true;
    m_lost = false;
    m_buffer.clear();
    m_overflow = false;
    OnAcquire();
    return DI_OK;
}

HRESULT Device::Unacquire()
{
    // Giving the device up also drops a pending loss, so the next read returns DIERR_NOTACQUIRED
    // and not DIERR_INPUTLOST.
    m_lost = false;
    if (!m_acquired)
        return DI_NOEFFECT;
    m_acquired = false;
    return DI_OK;
}

HRESULT Device::GetDeviceState(DWORD size, LPVOID data)
{
    sdl::PumpEvents();
    const HRESULT status = ReadableStatus();
    if (FAILED(status))
        return status;
    if (!data || size != m_dataSize)
        return DIERR_INVALIDPARAM;
    RawState raw = {};
    // All bits set means a centred POV, whereas zero would mean pointing north, so hats the device
    // does not fill in must not stay zero.
    std::fill(std::begin(raw.povs), std::end(raw.povs), 0xFFFFFFFFu);
    ReadState(&raw);
    PlaceState(m_placements, raw, static_cast<BYTE*>(data), size);
    return DI_OK;
}

HRESULT Device::GetDeviceData(DWORD objectDataSize, LPDIDEVICEOBJECTDATA data, LPDWORD inOut, DWORD flags)
{
    if (!inOut || objectDataSize != sizeof(DIDEVICEOBJECTDATA))
        return DIERR_INVALIDPARAM;
    // The parameter carries the capacity in and the count out. Zeroing it now makes the failure
    // returns below report no entries.
    const DWORD room = *inOut;
    *inOut = 0;
    sdl::PumpEvents();
    const HRESULT status = ReadableStatus();
    if (FAILED(status))
        return status;
    if (m_bufferSize == 0)
        return DIERR_NOTBUFFERED;
    // With 10 changes queued and room for 4, the oldest 4 are handed out and 6 remain. A null data
    // pointer skips only the copy, so without DIGDD_PEEK the entries are still removed.
    const DWORD n = std::min<DWORD>(room, static_cast<DWORD>(m_buffer.size()));
    if (data)
        std::copy_n(m_buffer.begin(), n, data);
    const bool peek = (flags & DIGDD_PEEK) != 0;
    if (!peek)
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + n);
    *inOut = n;
    // The overflow is reported until a call without DIGDD_PEEK clears it. DI_BUFFEROVERFLOW is a
    // success code, and the entries returned with it are valid.
    const bool overflow = m_overflow;
    if (!peek)
        m_overflow = false;
    return overflow ? DI_BUFFEROVERFLOW : DI_OK;
}

HRESULT Device::SetDataFormat(LPCDIDATAFORMAT format)
{
    if (m_acquired)
        return DIERR_ACQUIRED;
    // Parsed into a local so that a rejected format leaves the current one in place.
    std::vector<Placement> placements;
    if (!ParseDataFormat(format, &placements))
        return DIERR_INVALIDPARAM;
    m_placements = std::move(placements);
    m_dataSize = format->dwDataSize;
    m_hasFormat = true;
    return DI_OK;
}

HRESULT Device::SetCooperativeLevel(HWND window, DWORD flags)
{
    // Exactly one flag of each pair must be given; neither or both is invalid.
    const DWORD sharing = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    if (sharing == 0 || sharing == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE) || focus == 0 ||
        focus == (DISCL_FOREGROUND | DISCL_BACKGROUND))
        return DIERR_INVALIDPARAM;
    // Only background, nonexclusive use can do without a valid window.
    if ((flags & (DISCL_FOREGROUND | DISCL_EXCLUSIVE)) && !IsWindow(window))
        return E_HANDLE;
    if (m_acquired)
        return DIERR_ACQUIRED;
    m_window = window;
    m_cooperation = flags;
    return DI_OK;
}

HRESULT Device::Poll()
{
    sdl::PumpEvents();
    const HRESULT status = ReadableStatus();
    if (FAILED(status))
        return status;
    return Polled() ? DI_OK : DI_NOEFFECT;
}

bool Device::InForeground() const
{
    return !(m_cooperation & DISCL_FOREGROUND) || (m_window && GetForegroundWindow() == m_window);
}

// More than a query: when the device is detached or out of the foreground, it ends the acquisition
// and marks the loss for the next read to report.
bool Device::Delivering()
{
    if (!m_acquired)
        return false;
    if (!Attached() || !InForeground()) {
        m_acquired = false;
        m_lost = true;
        return false;
    }
    return true;
}

// After a loss the first read returns DIERR_INPUTLOST and later ones DIERR_NOTACQUIRED, until
// Acquire succeeds.
HRESULT Device::ReadableStatus()
{
    if (Delivering())
        return DI_OK;
    if (m_lost) {
        m_lost = false;
        return DIERR_INPUTLOST;
    }
    return DIERR_NOTACQUIRED;
}

void Device::Record(Source source, WORD index, DWORD data, DWORD time, DWORD sequence)
{
    if (m_bufferSize == 0 || !Delivering())
        return;
    // Objects the format did not place are ignored. For the others the entry carries the offset in
    // the application's record, which is how the application recognises the object.
    auto p = std::find_if(m_placements.begin(), m_placements.end(),
                          [&](const Placement& q) { return q.source == source && q.index == index; });
    if (p == m_placements.end())
        return;
    if (m_buffer.size() >= m_bufferSize) {
        m_overflow = true; // as on Windows the newest changes are lost; GetDeviceState stays right
        return;
    }
    m_buffer.push_back({p->offset, data, time, sequence, 0});
}

} // namespace compat::dinput
