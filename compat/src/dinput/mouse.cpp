// The system mouse: relative motion and wheel since the last read, and four buttons.
#include "device.h"
#include "hub.h"

namespace compat::dinput {

namespace {

// DirectInput counts this much wheel motion per notch.
constexpr LONG kWheelDelta = 120;

class Mouse final : public Device {
public:
    void OnEvent(const SDL_Event& event, DWORD, DWORD) override
    {
        if (event.type != SDL_MOUSEMOTION && event.type != SDL_MOUSEWHEEL)
            return;
        if (!Delivering())
            return;
        if (event.type == SDL_MOUSEMOTION) {
            m_dx += event.motion.xrel;
            m_dy += event.motion.yrel;
        } else {
            const LONG notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            m_dz += notches * kWheelDelta;
        }
    }

protected:
    void ReadState(RawState* raw) override
    {
        raw->axes[0] = m_dx;
        raw->axes[1] = m_dy;
        raw->axes[2] = m_dz;
        m_dx = m_dy = m_dz = 0;
        for (int b = 0; b < 4; ++b)
            raw->buttons[b] = MouseButtons()[b];
    }
    void OnAcquire() override { m_dx = m_dy = m_dz = 0; }

private:
    LONG m_dx = 0, m_dy = 0, m_dz = 0;
};

} // namespace

Device* CreateMouse() { return new Mouse; }

} // namespace compat::dinput
