// Shared by the tests of the input stand-ins and of the input device over them: a window in the table
// that can have the focus, injected SDL events, virtual SDL joysticks and controllers, and COM pointers
// that release themselves.
#pragma once

#include "compat/dinput.h"
#include "router.h"
#include "window_table.h"

#include <memory>
#include <string>

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using ComPtr = std::unique_ptr<T, ComRelease>;

inline HWND TestWindow()
{
    static HWND window = [] {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "InputTestWindow";
        RegisterClassExA(&wc);
        HWND w = CreateWindowExA(0, "InputTestWindow", "input", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
        ShowWindow(w, SW_SHOW); // the foreground window where COMPAT_FORCE_FOREGROUND is set
        return w;
    }();
    return window;
}

inline void InjectKey(SDL_Scancode scancode, bool down, bool repeat = false)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = scancode;
    compat::sdl::Inject(e);
}

// A virtual device SDL counts as attached hardware; detached again at the end of its scope.
class VirtualJoystick {
public:
    VirtualJoystick(SDL_JoystickType type, int axes, int buttons, int hats, Uint16 vendor = 0x1234,
                    Uint16 product = 0x5678, int (*rumble)(void*, Uint16, Uint16) = nullptr, void* user = nullptr)
    {
        compat::sdl::EnsureSubsystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = "Test device";
        desc.Rumble = rumble;
        desc.userdata = user;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        m_id = index < 0 ? -1 : SDL_JoystickGetDeviceInstanceID(index);
        compat::sdl::PumpEvents();
    }
    ~VirtualJoystick() { Detach(); }
    VirtualJoystick(const VirtualJoystick&) = delete;
    VirtualJoystick& operator=(const VirtualJoystick&) = delete;

    SDL_JoystickID Id() const { return m_id; }
    int Index() const
    {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == m_id)
                return i;
        return -1;
    }
    void Detach()
    {
        const int index = Index();
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
        compat::sdl::PumpEvents();
    }

private:
    SDL_JoystickID m_id = -1;
};
