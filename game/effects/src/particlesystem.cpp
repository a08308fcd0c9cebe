/*
 * Emits, moves and draws short-lived textured quads. Update adds particles at the set rate and
 * then ages and moves the whole array, while Burst adds a batch at once; both finish each particle
 * through DrawRest and respect the limit that Room works out. Render has BuildQuads turn the first
 * particles of the array into corners in a shared static store and submits them in one draw. The
 * number and order of random draws matter throughout, since the generator is global and other
 * users see its sequence.
 */
#include "effects/particlesystem.h"

#include "effects/effectsworld.h"

#include "kelvane/platform/lrandom.h"
#include "kelvane/render/lrender.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

// u in [0, 1) from the global generator.
float Unit() { return static_cast<float>(g_random.Next()) * (1.0f / 4294967296.0f); }
// With mid 5 and range 2, a Unit of 0 gives 3, 0.5 gives 5 and 0.75 gives 6.
float Random(float mid, float range) { return mid - range + 2.0f * range * Unit(); }

// x, y and z drawn in that order (the arguments of one call would be drawn in any order).
lmVector3 RandomVector(const lmVector3& mid, const lmVector3& range)
{
    lmVector3 v;
    v.x = Random(mid.x, range.x);
    v.y = Random(mid.y, range.y);
    v.z = Random(mid.z, range.z);
    return v;
}

bool Finite(const lmVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A count from a float that may be anything: truncated, 0 for what is not a number or below 0.
int Count(float value, int limit)
{
    // Phrased so that a value that is not a number fails too. The limit is compared before the
    // cast, because casting a float too large for an int is undefined.
    if (!(value >= 1.0f))
        return 0;
    return value >= static_cast<float>(limit) ? limit : static_cast<int>(value);
}

} // namespace

ParticleSystem::ParticleSystem(const EffectsWorld* world) : m_pWorld(world) { ResetBounds(); }

ParticleSystem::~ParticleSystem()
{
    m_particles.Clear();
    m_pTexture = RcPtr<lrTextureResourcePC>();
}

void ParticleSystem::ResetBounds()
{
    // An inside-out box, minimum above maximum, so the first particle moved replaces both ends.
    m_vBoundsMin = lmVector3(999999.0f, 999999.0f, 999999.0f);
    m_vBoundsMax = lmVector3(-999999.0f, -999999.0f, -999999.0f);
}

void ParticleSystem::Clear()
{
    m_particles.Clear();
    ResetBounds();
    m_bEmitting = false;
}

int ParticleSystem::Room(int n) const
{
    const int room = kMaxParticles - m_particles.Size();
    return n < room ? n : room;
}

bool ParticleSystem::DrawRest(Particle& p) const
{
    // Changing the order of these lines changes which random number each value gets. All six draws
    // are made before the check, so a rejected particle uses up as many as a kept one.
    p.size = Random(m_fSizeMid, m_fSizeRange);
    p.life = Random(m_fLifeMid, m_fLifeRange);
    p.gravity = Random(m_fGravityMid, m_fGravityRange);
    p.growth = Random(m_fGrowthMid, m_fGrowthRange);
    p.alpha = Random(m_fAlphaMid, m_fAlphaRange);
    p.angle = Unit() * kTwoPi;
    // An emitter placed from a broken transform would hand out particles that never die or draw.
    return Finite(p.position) && Finite(p.velocity) && std::isfinite(p.size) && std::isfinite(p.life) &&
           std::isfinite(p.gravity) && std::isfinite(p.growth) && std::isfinite(p.alpha);
}

void ParticleSystem::Update(float dt)
{
    // A step that is not a number would make every particle's life and place one.
    if (!std::isfinite(dt))
        return;
    if (m_bEmitting) {
        // The clock gathers time until a whole particle is due. At rate 20 with steps of 0.016,
        // three steps give 0.32, 0.64 and 0.96 and emit nothing; the fourth gives 1.28, emits one
        // and sets the clock to 0.
        const int n = Count((dt + m_fEmitClock) * m_fRate, kMaxParticles);
        // The fraction left over is dropped once something is emitted.
        m_fEmitClock = n > 0 ? 0.0f : dt + m_fEmitClock;
        // Taken once before the loop, as the array grows inside it.
        const int room = Room(n);
        for (int i = 0; i < n; ++i) {
            Particle p;
            p.position = RandomVector(m_vEmitter, m_vEmitterRange);
            p.velocity = RandomVector(m_vVelocity, m_vVelocityRange);
            // DrawRest comes first in the test, so the draws are made for all n particles even
            // when the store is full, and the random sequence does not depend on the room left.
            if (DrawRest(p) && i < room)
                m_particles.Append(&p, 1);
        }
    }

    // In place, keeping the order: the live ones move up over the dead.
    int kept = 0;
    for (int i = 0; i < m_particles.Size(); ++i) {
        Particle& p = m_particles[i];
        p.life -= dt;
        // Also drops a life that is not a number. Particles emitted above are aged in this same
        // pass, so one whose life is no longer than dt is never drawn.
        if (!(p.life > 0.0f))
            continue;
        p.size += dt * p.growth;
        if (m_bFade) {
            // Life has already been reduced by dt here. Alpha 200 with 0.5 left and a dt of 0.1
            // loses 40 and becomes 160. A step longer than the life left would take alpha below 0,
            // hence the clamp.
            p.alpha -= dt * p.alpha / p.life;
            if (p.alpha < 0.0f)
                p.alpha = 0.0f;
        }
        p.velocity.y -= dt * p.gravity;
        // Applied once per call whatever dt is: 60 updates leave about 74% of the speed.
        if (m_bDamping)
            lmVector3::Scale(p.velocity, p.velocity, m_fDamping);
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        p.position.z += p.velocity.z * dt;
        // A position that has overflowed is dropped before it can spoil the bounds.
        if (!Finite(p.position))
            continue;
        // The bounds only grow until Clear, so they cover every centre reached since then,
        // including those of dead particles. Quad sizes are not added.
        m_vBoundsMin = lmVector3(std::fmin(m_vBoundsMin.x, p.position.x), std::fmin(m_vBoundsMin.y, p.position.y),
                                 std::fmin(m_vBoundsMin.z, p.position.z));
        m_vBoundsMax = lmVector3(std::fmax(m_vBoundsMax.x, p.position.x), std::fmax(m_vBoundsMax.y, p.position.y),
                                 std::fmax(m_vBoundsMax.z, p.position.z));
        // kept never passes i, so a copy cannot overwrite a particle that is still to be visited.
        if (kept != i)
            m_particles[kept] = p;
        ++kept;
    }
    // Removing the tail lets the store shrink by the array's own rule.
    m_particles.Remove(kept, m_particles.Size() - kept);
}

void ParticleSystem::Burst(const lmVector3& position, const lmVector3& direction, float speedMid, float speedRange)
{
    const int n = Count(m_fRate, kMaxParticles);
    const int room = Room(n);
    for (int i = 0; i < n; ++i) {
        // Each angle lies between -90 and 90 degrees. Three statements fix the order of the draws,
        // which a single call's arguments would not.
        const float a = Unit() * kPi - kPi * 0.5f;
        const float b = Unit() * kPi - kPi * 0.5f;
        const float c = Unit() * kPi - kPi * 0.5f;
        lmMatrix4 turn;
        lmMatrix4::Identity(turn);
        turn.RotateEuler(lmVector3(a, b, c));
        lmVector3 k;
        direction.MulMatrix3(k, turn);
        // Only the way direction points matters; its length is removed here and the drawn speed
        // takes its place.
        k.Normalise();
        const float speed = Random(speedMid, speedRange);
        Particle p;
        // The set velocity is added as it stands, without its range, so a burst can inherit the
        // motion of its source.
        p.velocity = lmVector3(m_vVelocity.x + k.x * speed, m_vVelocity.y + k.y * speed, m_vVelocity.z + k.z * speed);
        p.position = position;
        if (DrawRest(p) && i < room)
            m_particles.Append(&p, 1);
    }
}

int ParticleSystem::BuildQuads(lrStandardVertex* out, const lmMatrix4& frame) const
{
    static const float kCorners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    static const float kUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // The caller's array must have room for four vertices per particle, up to kMaxDrawn particles.
    const int count = m_particles.Size() < kMaxDrawn ? m_particles.Size() : kMaxDrawn;
    for (int i = 0; i < count; ++i) {
        const Particle& p = m_particles[i];
        const float h = p.size * 0.5f;
        const float c = std::cos(p.angle), s = std::sin(p.angle);
        // Capped before the cast, since a larger value would spill out of the top byte when
        // shifted.
        const float alpha = p.alpha < 255.0f ? p.alpha : 255.0f;
        const uint32_t colour = static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu;
        for (int k = 0; k < 4; ++k) {
            const float x = kCorners[k][0] * h, y = kCorners[k][1] * h;
            const float tx = x * c - y * s, ty = x * s + y * c;
            lrStandardVertex& v = out[4 * i + k];
            // Rows 0 and 1 of the frame serve as the quad's sideways and upward axes. Its
            // translation is not used, so only the frame's rotation affects the quads.
            v.x = p.position.x + tx * frame[0][0] + ty * frame[1][0];
            v.y = p.position.y + tx * frame[0][1] + ty * frame[1][1];
            v.z = p.position.z + tx * frame[0][2] + ty * frame[1][2];
            v.nx = v.ny = v.nz = 0.0f;
            v.colour = colour;
            v.u = kUV[k][0];
            v.v = kUV[k][1];
        }
    }
    return count;
}

void ParticleSystem::Render() const
{
    if (m_particles.IsEmpty())
        return;

    // The quads of one draw; built anew every call, so one store serves every system.
    static lrStandardVertex s_vertices[kMaxDrawn * 4];
    // Filled on the first call and reused, as the pattern never changes. Quad 1 gets 4, 5, 6, 6,
    // 5, 7, and the highest index, 3999, fits in 16 bits.
    static const uint16_t* s_indices = [] {
        static uint16_t indices[kMaxDrawn * 6];
        const uint16_t order[6] = {0, 1, 2, 2, 1, 3};
        for (int i = 0; i < kMaxDrawn; ++i)
            for (int j = 0; j < 6; ++j)
                indices[6 * i + j] = static_cast<uint16_t>(4 * i + order[j]);
        return indices;
    }();

    // The quads turn with the bike the race view follows.
    lmMatrix4 frame;
    lmMatrix4::Identity(frame);
    // Without a world or a followed rider the identity stays, and the quads lie in the world's x-y
    // plane.
    if (const lmMatrix4* viewed = m_pWorld ? m_pWorld->GetViewedFrame() : nullptr)
        frame = *viewed;
    const auto quads = static_cast<uint32_t>(BuildQuads(s_vertices, frame));

    lrDefaultDrawShader shader;
    shader.m_bAlphaBlend = true;
    // Quads are drawn in array order, not sorted by depth. If they wrote depth, a near one drawn
    // early would cut holes in those behind it.
    shader.m_bZWrite = false;
    lRender::SetShader(&shader);
    lRender::SetVertexDesc(lRender::GetStandardVertexDesc());
    lRender::SetTexture(0, m_pTexture);
    lRender::SetVertexStream(
        {0, s_vertices, sizeof(lrStandardVertex), static_cast<uint32_t>(quads * 4 * sizeof(lrStandardVertex)), nullptr});
    lRender::SetIndexStream({s_indices, 2, quads * 6 * 2, nullptr});
    lRender::Draw(kTriangleList, 0, quads * 6, __FILE__, __func__, __LINE__);
}

} // namespace Kelvane_lib
