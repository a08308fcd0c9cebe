// Confetti: a shower of small coloured triangles thrown up from an emitter; they tumble, slow down
// with their own drag and die once they fall below the emitter's height. The menu owns two and
// fires them over its celebration pages. All randomness comes from the global lRandom.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

class Confetti {
public:
    static constexpr int32_t kPieces = 255;

    struct Particle {
        lmVector3 position; // emitter space
        lmVector3 velocity; // per second
        lmVector3 rotation; // Euler angles, radians
        lmVector3 spin;     // radians per second
        uint32_t colour;    // ARGB
        bool alive;
        float drag;
    };

    Confetti();

    // Places the emitter (angles in radians turn the launch) and clears every piece.
    void SetTransform(const lmVector3& position, const lmVector3& angles);
    void Clear();
    // Launches every piece from where it is.
    void Spawn();
    void Update(float dt);
    // One indexed triangle list of the live pieces with the default draw shader.
    void Render();

    int32_t GetLiveCount() const { return m_iLiveCount; }
    const Particle& GetParticle(int32_t i) const { return m_particles[i]; }
    Particle& GetParticle(int32_t i) { return m_particles[i]; }

private:
    lArray<Particle> m_particles;
    lmMatrix4 m_mEmitter;
    lmMatrix4 m_mLaunch;
    int32_t m_iLiveCount = 0;
};

} // namespace Kelvane_lib
