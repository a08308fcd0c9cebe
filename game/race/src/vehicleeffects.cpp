// A vehicle's effects: the four particle emitters it carries (exhaust always, mud while skidding,
// sparks and debris thrown by impacts), its ground shadow, and drawing it all with the model.
#include "race/vehicle.h"

#include "data/options.h"
#include "data/texturecache.h"
#include "data/vehicledesc.h"
#include "effects/groundshadow.h"
#include "effects/particlesystem.h"
#include "race/raceworld.h"
#include "race/vehiclephysics.h"

#include "kelvane/input/linput.h"
#include "kelvane/scene/lscenemeshrender.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

// With the debug keys on, D or the pad's START shows the physics in place of the model.
bool DebugViewHeld()
{
    // With the debug option off, the controls aren't looked at, so D and START keep their normal
    // use in play.
    if (!GetDebugKeys())
        return false;
    const lInput* input = lInput::GetCurrent();
    return input && (input->m_controls[0][32] != 0.0f || input->m_controls[0][542] != 0.0f);
}

// The Range fields go to the setters as their second argument, beside the base value. Growth has
// no such field: CreateEmitters passes 0 for its range.
struct EmitterSetting {
    const char* texture;
    float size, sizeRange, growth, life, lifeRange, gravity, gravityRange;
    bool fade;
    float alpha; // the exhaust's is set every frame
    bool emitting;
};

// Exhaust, mud, spark, debris.
constexpr EmitterSetting kEmitters[Vehicle::kEmitterCount] = {
    {"3d/exhaustparticle", 0.25f, 0.05f, 0.45f, 3.0f, 0.5f, -0.33f, 0.03f, true, 0.0f, true},
    {"3d/mudparticle", 0.09f, 0.05f, 0.0f, 3.0f, 0.0f, 9.8f, 0.0f, false, 180.0f, false},
    {"3d/sparkparticle", 0.07f, 0.01f, -0.02f, 1.0f, 0.0f, 1.0f, 0.0f, false, 200.0f, false},
    {"3d/debrisparticle", 0.08f, 0.03f, 0.0f, 1.0f, 0.0f, 5.0f, 0.0f, false, 255.0f, false},
};

// The boost exhaust is thicker; a boost force of 10 or more is the start boost, which smokes as usual.
constexpr float kBoostExhaustLimit = 10.0f;

// For positions: the full matrix applies, translation included. Directions go through Turn, which
// uses the 3x3 part alone, so the vehicle's place in the world doesn't leak into a velocity.
lmVector3 Point(const lmVector3& p, const lmMatrix4& T)
{
    lmVector3 out = p;
    out.TransformBy(T);
    return out;
}

lmVector3 Turn(const lmVector3& v, const lmMatrix4& R)
{
    lmVector3 out;
    v.MulMatrix3(out, R);
    return out;
}

// Only a is scaled; b is added whole. The mud uses this to take half of the vehicle's velocity
// plus all of its own spray.
lmVector3 Sum(const lmVector3& a, const lmVector3& b, float scaleA = 1.0f)
{
    return lmVector3(a.x * scaleA + b.x, a.y * scaleA + b.y, a.z * scaleA + b.z);
}

} // namespace

// Fills every slot of m_apEmitters. Must run before UpdateParticles, ThrowSparks and Render, which
// use the pointers without a null test.
void Vehicle::CreateEmitters()
{
    for (int i = 0; i < kEmitterCount; ++i) {
        const EmitterSetting& e = kEmitters[i];
        ParticleSystem* system = new ParticleSystem(m_pWorld);
        system->SetTexture(GameData::GetTexture(e.texture));
        system->SetSize(e.size, e.sizeRange);
        system->SetGrowth(e.growth, 0.0f);
        system->SetLife(e.life, e.lifeRange);
        system->SetGravity(e.gravity, e.gravityRange);
        system->SetFade(e.fade);
        // The exhaust's alpha is left out because UpdateParticles sets it before each update.
        if (i != kExhaust)
            system->SetAlpha(e.alpha, 0.0f);
        if (e.emitting)
            system->Start();
        m_apEmitters[i] = system;
    }
}

// Runs once a frame after the physics has moved, since the emitters are placed from its transform,
// velocity and revs.
void Vehicle::UpdateParticles(float dt)
{
    const lmMatrix4& T = m_pPhysics->GetTransform();
    const lmVector3& velocity = m_pPhysics->GetVelocity();
    const float revs = m_pPhysics->GetRevs();

    ParticleSystem& exhaust = *m_apEmitters[kExhaust];
    exhaust.SetEmitter(Point(lmVector3(0.0f, 0.9f, -1.8f), T), lmVector3(0.0f, 0.0f, 0.0f));
    // The smoke keeps the vehicle's velocity and adds a push towards its rear: 2 units a second at
    // 1000 revs, 1 at none.
    const lmVector3 blow = Sum(velocity, Turn(lmVector3(0.0f, 0.0f, -(revs * 0.001f + 1.0f)), T));
    // At 3000 revs a boost gives a rate of 60 and alpha 70, while normal running gives a rate of
    // 19 and alpha 18.
    if (m_fBoostForce > 0.0f && m_fBoostForce < kBoostExhaustLimit) {
        exhaust.SetVelocity(blow, lmVector3(0.5f, 0.5f, 0.5f));
        exhaust.SetRate(std::fabs(revs * 0.01f) + 30.0f);
        exhaust.SetAlpha(70.0f, 25.0f);
    } else {
        exhaust.SetVelocity(blow, lmVector3(0.2f, 0.2f, 0.2f));
        exhaust.SetRate(std::fabs(revs * 0.005f) + 4.0f);
        // Smoke thins as revs climb and reaches zero at 7500; the fmax keeps alpha from going
        // negative beyond that.
        exhaust.SetAlpha(std::fmax(0.0f, 30.0f - std::fabs(revs * 0.004f)), 0.0f);
    }
    exhaust.Update(dt);

    ParticleSystem& mud = *m_apEmitters[kMud];
    if (m_bSkidding) {
        // The whole spray scales with speed: u is 1 at speed 7, giving a rate of 60, and 0.5 at
        // speed 3.5, giving 30.
        const float u = std::sqrt(velocity.LengthSquared()) / 7.0f;
        mud.SetEmitter(Point(lmVector3(0.0f, -0.2f, -1.5f), T), lmVector3(0.3f, 0.0f, 0.0f));
        mud.SetVelocity(Sum(velocity, Turn(lmVector3(0.0f, 1.5f * u, -u), T), 0.5f),
                        lmVector3(0.2f * u, u, 0.5f * u));
        mud.SetRate(60.0f * u);
        mud.Start();
    } else {
        mud.Stop();
    }
    mud.Update(dt);

    // These two get only their time step here; ThrowSparks is what makes them emit.
    m_apEmitters[kSpark]->Update(dt);
    m_apEmitters[kDebris]->Update(dt);
}

// Sets rate and velocity before each Burst, so sparks and debris from a moving vehicle carry its
// speed along.
void Vehicle::ThrowSparks(const lmVector3& point, const lmVector3& normal, float sparks, float sparkSpeed,
                          float sparkRange, float debris, float debrisSpeed, float debrisRange)
{
    const lmVector3& velocity = m_pPhysics->GetVelocity();
    const struct {
        ParticleSystem* system;
        float rate, speed, range;
    } bursts[] = {{m_apEmitters[kSpark], sparks, sparkSpeed, sparkRange},
                  {m_apEmitters[kDebris], debris, debrisSpeed, debrisRange}};
    for (const auto& b : bursts) {
        b.system->SetRate(b.rate);
        // The emitter's own velocity range is handed back to it, so only the base velocity
        // changes.
        b.system->SetVelocity(velocity, b.system->GetVelocityRange());
        b.system->Burst(point, normal, b.speed, b.range);
    }
}

// The shadow goes first and writes no depth, so it can't hide the model or particles drawn over
// it. The options are copied because the flag must not reach the model.
void Vehicle::Render(const lSceneMeshRenderOptions& options) const
{
    if (m_pShadow) {
        lSceneMeshRenderOptions shadow = options;
        shadow.m_uFlags |= lSceneMeshRenderOptions::kNoDepthWrite;
        m_pShadow->Render(shadow);
    }
    if (DebugViewHeld()) {
        m_pPhysics->DebugDraw();
    } else {
        lmMatrix4 world;
        // The shrink matrix comes before the physics transform, so it acts in the model's own
        // space and doesn't move the vehicle in the world.
        lmMatrix4::Multiply(world, m_shrinkMatrix, m_pPhysics->GetTransform());
        m_pDesc->PoseModel(options, world);
    }
    for (ParticleSystem* emitter : m_apEmitters)
        emitter->Render();
}

// Rebuilds the shadow from the triangles the physics has cached, so the physics should have
// stepped at the new position first. Does nothing for a vehicle without a shadow.
void Vehicle::UpdateShadow(float value)
{
    if (!m_pShadow)
        return;
    m_pShadow->Build(m_pPhysics->GetGroundCache(), GetPosition(), GetHeading(), m_pDesc->GetShadowSize(),
                     m_pDesc->GetShadowAspect());
    m_pShadow->Update(value);
}

} // namespace Kelvane_lib
