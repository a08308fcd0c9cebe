// A DirectInput, an XInput and a clock made of test data, put in place of the platform's for one test:
// records and states are what the test puts in, and every call the device makes is counted.
#pragma once

#include "linputpc_platform.h"

#include "compat/dinput.h"
#include "compat/xinput.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace fake {

class Device : public IDirectInputDevice8A {
public:
    explicit Device(BYTE type) : m_type(type) {}

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; } // the test owns the object
    HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT GetDeviceData(DWORD objectDataSize, LPDIDEVICEOBJECTDATA data, LPDWORD inOut, DWORD flags) override;
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT Poll() override { return acquired ? DI_OK : DIERR_NOTACQUIRED; }

    // Test side.
    void Key(BYTE scan, bool down, DWORD time); // a record, and the key state it leaves
    void LoseFocus() { acquired = false, focus = false; }

    ULONG refs = 1;
    bool focus = true; // Acquire succeeds
    bool acquired = false;
    bool overflow = false; // the next read reports an overflow
    HRESULT formatResult = DI_OK, propertyResult = DI_OK;
    const DIDATAFORMAT* format = nullptr;
    HWND window = nullptr;
    DWORD cooperation = 0, bufferSize = 0;
    int acquires = 0, unacquires = 0, reads = 0;
    std::deque<DIDEVICEOBJECTDATA> records;
    BYTE keys[256] = {};
    DIMOUSESTATE mouse = {};
    DIJOYSTATE joystick = {};

private:
    BYTE m_type;
    DWORD m_sequence = 0;
};

class DirectInput : public IDirectInput8A {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN outer) override;
    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) override;

    // Adds an attached device; null for `device` makes its creation fail.
    void Attach(BYTE type, const char* name, Device* device, bool xinputPad = false);

    ULONG refs = 1;
    int creates = 0;
    bool refuseCreation = false; // DirectInput8Create fails
    struct Entry {
        DIDEVICEINSTANCEA instance;
        Device* device;
        bool xinputPad;
    };
    std::vector<Entry> entries;
};

// One pad as XInputGetState reports it.
struct Pad {
    bool connected = false;
    XINPUT_STATE state = {};
};

// What the fake XInput and clock report, and what they were given.
extern DWORD g_now;                              // the tick clock
extern Pad g_pads[XUSER_MAX_COUNT];              // what XInputGetState reports
extern std::vector<XINPUT_VIBRATION> g_vibrations; // what XInputSetState was given for pad 0
extern int g_vibrationsOfOtherPads;

// Puts the fakes in place for one test and the platform's own back afterwards.
class Platform : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // XInput as a module with these exports (all three by default), or absent.
    static void InstallXInput(bool getState = true, bool getCapabilities = true, bool setState = true);
    static void RemoveXInput();

    DirectInput m_directInput; // what DirectInput8Create gives
};

} // namespace fake
