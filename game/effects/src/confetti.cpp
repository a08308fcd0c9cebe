/*
 * Throws a fixed pool of small coloured triangles into the air and lets them tumble, slow down and
 * fall. SetTransform places the emitter and aims the launch, Spawn gives the whole pool new random
 * motion, Update moves the live pieces, and Render packs them into the shared static arrays for
 * one draw. Piece positions are relative to the emitter, whose translation is added only while
 * drawing. Spawn leaves position and rotation alone, so a burst starts at the emitter only after
 * Clear, which SetTransform calls itself.
 */
#include "effects/confetti.h"

#include "kelvane/platform/lrandom.h"
#include "kelvane/render/lrender.h"
#include "kelvane/render/lrshader.h"
#include "kelvane/render/lrvertexdesc.h"

namespace Kelvane_lib {

namespace {

constexpr float kDegrees = 0.017453292f;
constexpr float kGravity = -12.0f;
constexpr float kHalfSide = 0.03f;

float Unit() { return static_cast<float>(g_random.Next()) * (1.0f / 4294967296.0f); }

// One frame's triangles; the draw reads them before Render returns.
lrStandardVertex g_vertices[Confetti::kPieces * 3];
// Render numbers corners in 16 bits, so kPieces * 3 must not exceed 65536.
uint16_t g_indices[Confetti::kPieces * 3];

} // namespace

Confetti::Confetti()
{
    m_particles.AddDefault(kPieces);
    lmMatrix4::Identity(m_mEmitter);
    lmMatrix4::Identity(m_mLaunch);
}

void Confetti::SetTransform(const lmVector3& position, const lmVector3& angles)
{
    lmMatrix4::Identity(m_mEmitter);
    m_mEmitter[3][0] = position.x;
    m_mEmitter[3][1] = position.y;
    m_mEmitter[3][2] = position.z;
    lmMatrix4::Identity(m_mLaunch);
    // The angles turn only the launch velocity. The emitter keeps plain axes, so gravity still
    // pulls straight down in Update however the burst is aimed.
    m_mLaunch.RotateEuler(angles);
    Clear();
}

void Confetti::Clear()
{
    const lmVector3 zero(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < kPieces; ++i) {
        Particle& p = m_particles[i];
        p.position = p.velocity = p.rotation = p.spin = zero;
        p.colour = 0xFFFFFFFF;
        p.drag = 0.0f;
        p.alive = false;
    }
    m_iLiveCount = 0;
}

void Confetti::Spawn()
{
    for (int32_t i = 0; i < kPieces; ++i) {
        Particle& p = m_particles[i];
        p.velocity = lmVector3(0.0f, 50.0f, 0.0f);
        p.velocity.x += 20.0f * Unit() - 10.0f;
        p.velocity.y += 20.0f * Unit() - 10.0f;
        p.velocity.z += 15.0f * Unit() - 7.5f;
        p.spin.x = 2000.0f * Unit() * kDegrees;
        p.spin.y = 2000.0f * Unit() * kDegrees;
        // Between 0 and 10 per second, so pieces launched alike soon spread out.
        p.drag = 10.0f * Unit();
        const uint32_t r = static_cast<uint32_t>(255.0f * Unit());
        const uint32_t g = static_cast<uint32_t>(255.0f * Unit());
        const uint32_t b = static_cast<uint32_t>(255.0f * Unit());
        p.colour = 0xFF000000u | r << 16 | g << 8 | b;
        // The launch matrix holds no translation, so transforming the velocity as a point only
        // turns it.
        lmMatrix4::TransformPoint(p.velocity, p.velocity, m_mLaunch);
        p.alive = true;
    }
}

void Confetti::Update(float dt)
{
    m_iLiveCount = 0;
    for (int32_t i = 0; i < kPieces; ++i) {
        Particle& p = m_particles[i];
        if (!p.alive)
            continue;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        p.position.z += p.velocity.z * dt;
        p.rotation.x += p.spin.x * dt;
        p.rotation.y += p.spin.y * dt;
        p.rotation.z += p.spin.z * dt;
        p.velocity.y += kGravity * dt;
        // Dividing keeps the drag stable: with dt 0.1 and drag 10 the velocity halves, and a
        // longer step shrinks it further without ever reversing it.
        const float slow = 1.0f + dt * p.drag;
        p.velocity.x /= slow;
        p.velocity.y /= slow;
        p.velocity.z /= slow;
        // Zero is the emitter's own height, not the ground's. A launch aimed downwards therefore
        // loses its pieces on the first step.
        if (p.position.y < 0.0f)
            p.alive = false;
        else
            ++m_iLiveCount;
    }
}

void Confetti::Render()
{
    static const lmVector3 kCorners[3] = {
        lmVector3(-kHalfSide, kHalfSide, 0.0f), lmVector3(-kHalfSide, -kHalfSide, 0.0f),
        lmVector3(kHalfSide, -kHalfSide, 0.0f)};
    uint32_t n = 0;
    for (int32_t i = 0; i < kPieces; ++i) {
        const Particle& p = m_particles[i];
        if (!p.alive)
            continue;
        lmMatrix4 turn;
        lmMatrix4::Identity(turn);
        turn.RotateEuler(p.rotation);
        for (const lmVector3& corner : kCorners) {
            lmVector3 v;
            // Turned about the piece's own origin first, then moved to its place, then to the
            // emitter; another order would swing the piece around the emitter.
            lmMatrix4::TransformPoint(v, corner, turn);
            v.x += p.position.x;
            v.y += p.position.y;
            v.z += p.position.z;
            lmMatrix4::TransformPoint(v, v, m_mEmitter);
            g_vertices[n] = {v.x, v.y, v.z, 0.0f, 1.0f, 0.0f, p.colour, 0.0f, 0.0f};
            g_indices[n] = static_cast<uint16_t>(n);
            ++n;
        }
    }
    if (n == 0)
        return;
    // Whatever an earlier draw left in the shared default shader goes back to its defaults.
    lrDefaultDrawShader* shader = lRender::GetDefaultShader();
    shader->m_uFillMode = D3DFILL_SOLID;
    shader->m_uCullMode = 2;
    shader->m_bAlphaTest = false;
    shader->m_bAlphaBlend = false;
    shader->m_bZEnable = true;
    shader->m_bZWrite = true;
    lRender::SetShader(shader);
    lRender::SetVertexDesc(lRender::GetStandardVertexDesc());
    for (int stage = 0; stage < 4; ++stage)
        lRender::SetTexture(stage, nullptr);
    lRender::SetVertexStream({0, g_vertices, sizeof(lrStandardVertex), static_cast<uint32_t>(n * sizeof(lrStandardVertex)), nullptr});
    lRender::SetIndexStream({g_indices, 2, n * 2, nullptr});
    lRender::Draw(kTriangleList, 0, n, __FILE__, __func__, __LINE__);
}

} // namespace Kelvane_lib
