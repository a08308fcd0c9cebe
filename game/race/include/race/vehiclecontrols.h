// The control record of one racer: what the player's bindings or the computer rider ask of the bike
// this frame. The vehicle reads it; nothing in it outlives the frame.
#pragma once

namespace Kelvane_lib {

class VehicleControls {
public:
    VehicleControls() { Clear(); }

    void Clear()
    {
        m_bBrake = false;
        m_bSpare0 = false;
        m_bAccelerate = false;
        m_fSteer = 0.0f;
        m_bSpare1 = false;
        m_bSpare2 = false;
        m_bHorn = false;
    }

    bool GetBrake() const { return m_bBrake; }
    bool GetAccelerate() const { return m_bAccelerate; }
    float GetSteer() const { return m_fSteer; }
    // The horn.
    bool GetFlag() const { return m_bHorn; }
    void SetBrake(bool on) { m_bBrake = on; }
    void SetAccelerate(bool on) { m_bAccelerate = on; }
    void SetSteer(float steer) { m_fSteer = steer; }

private:
    bool m_bBrake;
    bool m_bSpare0;
    bool m_bAccelerate;
    float m_fSteer; // -1 full left to 1 full right
    bool m_bSpare1;
    bool m_bSpare2;
    bool m_bHorn;
};

} // namespace Kelvane_lib
