// The system keyboard: key bytes by DirectInput scan code, and a record per press and release.
#include "device.h"
#include "hub.h"
#include "keymap.h"

#include <cstring>

namespace compat::dinput {

namespace {

class Keyboard final : public Device {
public:
    void OnEvent(const SDL_Event& event, DWORD time, DWORD sequence) override
    {
        if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
            return;
        const BYTE scan = ScanCodeOf(event.key.keysym.scancode);
        Record(Source::Key, scan, event.type == SDL_KEYDOWN ? 0x80 : 0, time, sequence);
    }

protected:
    void ReadState(RawState* raw) override { std::memcpy(raw->keys, KeyStates(), sizeof raw->keys); }
};

} // namespace

Device* CreateKeyboard() { return new Keyboard; }

} // namespace compat::dinput
