// A DirectInput device over SDL events: the data format that places the device's state into the
// application's record, the cooperative level with its foreground rule, acquisition, and the buffer of
// changes that GetDeviceData hands out.
#pragma once

#include "com_object.h"
#include "compat/dinput.h"

#include <SDL2/SDL_events.h>

#include <deque>
#include <vector>

namespace compat::dinput {

// Everything a device can report, before a data format picks from it.
struct RawState {
    LONG axes[8]; // x, y, z, rx, ry, rz, slider 0, slider 1
    DWORD povs[4];
    BYTE buttons[128];
    BYTE keys[256];
};

enum class Source : BYTE { Axis, Pov, Button, Key };

// Where one object of the device goes in the application's record.
struct Placement {
    Source source;
    WORD index;
    DWORD offset;
};

// Reads a data format into placements; false when the format is malformed or places an object outside
// its record.
bool ParseDataFormat(const DIDATAFORMAT* format, std::vector<Placement>* placements);
// Writes the placed objects of `raw` into the record (`size` bytes, all zero elsewhere).
void PlaceState(const std::vector<Placement>& placements, const RawState& raw, BYTE* record, DWORD size);

class Device : public ComObject<IDirectInputDevice8A> {
public:
    Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;

    HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT GetDeviceData(DWORD objectDataSize, LPDIDEVICEOBJECTDATA data, LPDWORD inOut, DWORD flags) override;
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT Poll() override;

    // Every input event, with its time on the GetTickCount clock and its sequence number.
    virtual void OnEvent(const SDL_Event& event, DWORD time, DWORD sequence) = 0;

protected:
    ~Device() override;

    // The device's current state; relative devices report (and forget) what moved since the last read.
    virtual void ReadState(RawState* raw) = 0;
    // Acquisition starts: relative motion and buffered changes start from now.
    virtual void OnAcquire() {}
    // False once the physical device is gone.
    virtual bool Attached() const { return true; }
    virtual bool Polled() const { return false; }

    // True while the device may deliver input; an acquired device that lost the foreground is
    // unacquired here and reports the loss once.
    bool Delivering();
    // Records a change of an object for GetDeviceData (when the format has it and a buffer is set).
    void Record(Source source, WORD index, DWORD data, DWORD time, DWORD sequence);

private:
    bool InForeground() const;
    // DI_OK while acquired and readable; otherwise the code the read calls return.
    HRESULT ReadableStatus();

    std::vector<Placement> m_placements;
    DWORD m_dataSize = 0;
    bool m_hasFormat = false;
    HWND m_window = nullptr;
    DWORD m_cooperation = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool m_acquired = false;
    bool m_lost = false; // the loss is reported by the next read
    DWORD m_bufferSize = 0;
    bool m_overflow = false;
    std::deque<DIDEVICEOBJECTDATA> m_buffer;
};

Device* CreateKeyboard();
Device* CreateMouse();
// Opens the SDL joystick with this instance id; null when it is not attached.
Device* CreateJoystick(SDL_JoystickID id);

} // namespace compat::dinput
