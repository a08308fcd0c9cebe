// ParticleSystem: an emitter of textured, alpha-blended quads in world space (a vehicle's exhaust,
// mud, sparks and debris). Every particle quantity is drawn as a mid value plus or minus a range from
// the engine's global generator, so the draws are part of the program's one random sequence.
// Particles move under their own gravity and a fixed damping, grow, fade, and collide with nothing.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/rcptr.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/render/lrtextureresourcepc.h"
#include "kelvane/render/lrvertexdesc.h"

#include <cstdint>

namespace Kelvane_lib {

class EffectsWorld;

class ParticleSystem {
public:
    struct Particle {
        lmVector3 position; // world metres
        lmVector3 velocity; // metres per second
        float size;         // side of the quad, metres
        float growth;       // size per second
        float life;         // seconds left; dies at 0
        float gravity;      // downward acceleration; negative rises
        float alpha;        // 0 to 255
        float angle;        // turn of the quad about its centre, radians
    };

    // At most this many are drawn (4000 vertices, 6000 indices in one draw).
    static constexpr int kMaxDrawn = 1000;
    // No more than this many live at once: past the drawn ones, a runaway rate would only grow the store.
    static constexpr int kMaxParticles = 4096;

    explicit ParticleSystem(const EffectsWorld* world);
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // Particles per second while emitting, or the count of a burst.
    void SetRate(float rate) { m_fRate = rate; }
    void SetSize(float mid, float range) { m_fSizeMid = mid, m_fSizeRange = range; }
    void SetLife(float mid, float range) { m_fLifeMid = mid, m_fLifeRange = range; }
    void SetGravity(float mid, float range) { m_fGravityMid = mid, m_fGravityRange = range; }
    void SetGrowth(float mid, float range) { m_fGrowthMid = mid, m_fGrowthRange = range; }
    void SetAlpha(float mid, float range) { m_fAlphaMid = mid, m_fAlphaRange = range; }
    void SetFade(bool fade) { m_bFade = fade; }
    void SetTexture(const RcPtr<lrTextureResourcePC>& texture) { m_pTexture = texture; }
    void SetEmitter(const lmVector3& position, const lmVector3& range) { m_vEmitter = position, m_vEmitterRange = range; }
    void SetVelocity(const lmVector3& velocity, const lmVector3& range) { m_vVelocity = velocity, m_vVelocityRange = range; }
    void Start() { m_bEmitting = true; }
    void Stop() { m_bEmitting = false; }

    // No particles, bounds reset, not emitting.
    void Clear();
    // Continuous emission, then ageing and motion of every particle, in array order.
    void Update(float dt);
    // trunc(rate) particles at the position, flying out about the direction at the speed.
    void Burst(const lmVector3& position, const lmVector3& direction, float speedMid, float speedRange);
    // The first kMaxDrawn particles in one draw, facing the frame of the rider the race view follows.
    void Render() const;
    // The quads of the first kMaxDrawn particles, four corners each, their offsets turned by each
    // particle's angle and then by the frame's rotation; the number of quads.
    int BuildQuads(lrStandardVertex* out, const lmMatrix4& frame) const;

    float GetRate() const { return m_fRate; }
    bool IsEmitting() const { return m_bEmitting; }
    float GetEmitClock() const { return m_fEmitClock; }
    float GetAlphaMid() const { return m_fAlphaMid; }
    float GetAlphaRange() const { return m_fAlphaRange; }
    const lmVector3& GetEmitter() const { return m_vEmitter; }
    const lmVector3& GetEmitterRange() const { return m_vEmitterRange; }
    const lmVector3& GetVelocity() const { return m_vVelocity; }
    const lmVector3& GetVelocityRange() const { return m_vVelocityRange; }
    const RcPtr<lrTextureResourcePC>& GetTexture() const { return m_pTexture; }
    int GetCount() const { return m_particles.Size(); }
    const Particle& GetParticle(int i) const { return m_particles[i]; }
    const lmVector3& GetBoundsMin() const { return m_vBoundsMin; }
    const lmVector3& GetBoundsMax() const { return m_vBoundsMax; }

private:
    // How many of n new particles there is room for.
    int Room(int n) const;
    // The shared draws of a new particle after its position and velocity: size, life, gravity,
    // growth, alpha, angle. False when the result is not a usable particle (values not numbers).
    bool DrawRest(Particle& p) const;
    void ResetBounds();

    const EffectsWorld* m_pWorld;
    lmVector3 m_vEmitter{0.0f, 0.0f, 0.0f};
    lmVector3 m_vEmitterRange{0.0f, 0.0f, 0.0f};
    float m_fRate = 0.0f;
    bool m_bEmitting = false;
    lmVector3 m_vVelocity{0.0f, 0.0f, 0.0f};
    lmVector3 m_vVelocityRange{0.0f, 0.0f, 0.0f};
    float m_fSizeMid = 0.0f;
    float m_fSizeRange = 0.0f;
    float m_fLifeMid = 0.0f;
    float m_fLifeRange = 0.0f;
    float m_fGravityMid = 0.0f;
    float m_fGravityRange = 0.0f;
    float m_fAlphaMid = 0.0f;
    float m_fAlphaRange = 0.0f;
    float m_fGrowthMid = 0.0f;
    float m_fGrowthRange = 0.0f;
    float m_fEmitClock = 0.0f;
    bool m_bFade = true;
    bool m_bDamping = true;
    float m_fDamping = 0.995f;
    lArray<Particle> m_particles;
    RcPtr<lrTextureResourcePC> m_pTexture;
    lmVector3 m_vBoundsMin;
    lmVector3 m_vBoundsMax;
};

} // namespace Kelvane_lib
