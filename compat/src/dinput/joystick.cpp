// A joystick that is not a game controller: absolute axes in the default range 0-65535, point-of-view
// hats in hundredths of a degree, buttons. The state follows the joystick's events, so injected events
// drive it as real ones do.
#include "device.h"
#include "hub.h"

#include <algorithm>

namespace compat::dinput {

namespace {

// Axes the joystick lacks rest at the centre, so they never read as pushed.
constexpr LONG kCentre = 32768;

// Angles run clockwise from up, so right-down, at 135 degrees, is 13500. Up is 0, so a centred hat
// needs a value of its own; opposing directions held together get it too.
DWORD PovOf(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

// Takes a snapshot of the joystick when created, then changes it only from events, and ReadState
// copies it out. The 8 axes, 4 hats and 128 buttons accepted here bound every index into the
// state.
class Joystick final : public Device {
public:
    // Takes over the open handle, which the destructor closes.
    Joystick(SDL_Joystick* joystick) : m_joystick(joystick), m_id(SDL_JoystickInstanceID(joystick))
    {
        std::fill(std::begin(m_state.axes), std::end(m_state.axes), kCentre);
        // A zero here would read as a hat held up, so absent hats must be set to centred.
        std::fill(std::begin(m_state.povs), std::end(m_state.povs), 0xFFFFFFFFu);
        // Extra axes are dropped. If SDL reports failure with a negative count, the loop does not
        // run and the resting values stay.
        const int axes = std::min(SDL_JoystickNumAxes(joystick), 8);
        // Shifts SDL's signed range to an unsigned one: -32768 becomes 0, 0 becomes 32768 and
        // 32767 becomes 65535.
        for (int a = 0; a < axes; ++a)
            m_state.axes[a] = SDL_JoystickGetAxis(joystick, a) + kCentre;
        const int hats = std::min(SDL_JoystickNumHats(joystick), 4);
        for (int h = 0; h < hats; ++h)
            m_state.povs[h] = PovOf(SDL_JoystickGetHat(joystick, h));
        const int buttons = std::min(SDL_JoystickNumButtons(joystick), 128);
        for (int b = 0; b < buttons; ++b)
            m_state.buttons[b] = SDL_JoystickGetButton(joystick, b) ? 0x80 : 0;
    }

    // The hub hands events of every joystick to every device, so each case checks the instance id
    // first and then the index. Events update the state only; none is recorded with its time or
    // sequence.
    void OnEvent(const SDL_Event& event, DWORD, DWORD) override
    {
        switch (event.type) {
        case SDL_JOYAXISMOTION:
            if (event.jaxis.which == m_id && event.jaxis.axis < 8)
                m_state.axes[event.jaxis.axis] = event.jaxis.value + kCentre;
            break;
        case SDL_JOYHATMOTION:
            if (event.jhat.which == m_id && event.jhat.hat < 4)
                m_state.povs[event.jhat.hat] = PovOf(event.jhat.value);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (event.jbutton.which == m_id && event.jbutton.button < 128)
                m_state.buttons[event.jbutton.button] = event.type == SDL_JOYBUTTONDOWN ? 0x80 : 0;
            break;
        // For a removal, which is the instance id. Nothing sets the flag back: SDL gives a
        // replugged joystick a new id, so it needs a new device.
        case SDL_JOYDEVICEREMOVED:
            if (event.jdevice.which == m_id)
                m_attached = false;
            break;
        default: break;
        }
    }

protected:
    // SDL counts opens per joystick, so closing here leaves another device on the same joystick
    // working.
    ~Joystick() override { SDL_JoystickClose(m_joystick); }

    // Copies without clearing, unlike the mouse: these are positions, so two reads with no event
    // between them agree.
    void ReadState(RawState* raw) override
    {
        std::copy(std::begin(m_state.axes), std::end(m_state.axes), raw->axes);
        std::copy(std::begin(m_state.povs), std::end(m_state.povs), raw->povs);
        std::copy(std::begin(m_state.buttons), std::end(m_state.buttons), raw->buttons);
    }
    bool Attached() const override { return m_attached; }
    bool Polled() const override { return true; }

private:
    SDL_Joystick* m_joystick;
    SDL_JoystickID m_id;
    RawState m_state = {};
    bool m_attached = true;
};

} // namespace

// SDL opens by index, so the id is translated first. Returns null when the joystick is gone or
// will not open, which CreateDevice reports as not registered.
Device* CreateJoystick(SDL_JoystickID id)
{
    const int index = JoystickIndexOf(id);
    SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    return joystick ? new Joystick(joystick) : nullptr;
}

} // namespace compat::dinput
