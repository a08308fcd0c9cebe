/*
 * Runs a single pickup that spins while idle, can be collected, and can play a timed effect,
 * during which a rocket flies. Activate settles the type, loads the model when forced or for a
 * rocket, and picks the effect length that Trigger later copies into the effect timer. Collect
 * starts a separate respawn timer; Update counts both timers down and Render reads both to decide
 * whether to draw. LoadModel also measures the box that FillGeom and CreateGeom hand out for
 * collision, so they give nothing until a model with a mesh has loaded.
 */
#include "effects/pickup.h"

#include "effects/effectsworld.h"

#include "kelvane/math/lmaabox.h"
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenode.h"

#include "compat/win32.h"


namespace Kelvane_lib {

namespace {

constexpr float kModelScale = 0.025f;
constexpr float kSpinRate = 0.34906584f; // 20 degrees a second
constexpr float kRocketSpeed = 30.0f;
constexpr float kBig = 3.4028235e38f;

const char* const kSceneNames[Pickup::kTypeCount] = {
    "3d/pickups/boost.scn", "3d/pickups/bully.scn", "3d/pickups/shrink.scn",
    "3d/pickups/reverse.scn", "3d/pickups/bomb.scn", "3d/pickups/rocket.scn",
};

uint32_t TickSeed() { return GetTickCount(); }

uint32_t (*g_seedSource)() = TickSeed;

} // namespace

// Null puts the tick counter back. The constructor reads the source once per pickup, so a change
// reaches just the pickups built afterwards.
void Pickup::SetSeedSource(uint32_t (*source)()) { g_seedSource = source ? source : TickSeed; }

const char* Pickup::GetSceneName(int32_t type)
{
    return type >= 0 && type < kTypeCount ? kSceneNames[type] : nullptr;
}

Pickup::Pickup(const lmVector3& position, int32_t type)
    : m_vPosition(position), m_vBoundsMin(kBig, kBig, kBig), m_vBoundsMax(-kBig, -kBig, -kBig), m_iType(type)
{
    lmMatrix4::Identity(m_matrix);
    m_matrix[0][0] = m_matrix[1][1] = m_matrix[2][2] = kModelScale;
    m_matrix[3][0] = position.x;
    m_matrix[3][1] = position.y;
    m_matrix[3][2] = position.z;
    m_uRandomSeed = m_uRandomState = g_seedSource();
}

int32_t Pickup::Activate(bool force)
{
    if (force || m_iType == kRocket) {
        // A new model replaces (and releases) the one an earlier activation made.
        m_modelScene = lSharedPtr<lSceneNode>();
        m_bHasModel = true;
        if (m_iType == kRandom) {
            m_bRandom = true;
            // One step of a linear congruential generator; bits 16 to 30 are reduced to a type
            // from 0 to 5. From state 0 the new state is 2531011, whose upper bits give 38, and 38
            // % 6 picks type 2. This has to come before LoadModel, which chooses the scene by
            // type.
            m_uRandomState = m_uRandomState * 214013u + 2531011u;
            m_iType = int32_t(((m_uRandomState >> 16) & 0x7fffu) % 6u);
        }
        LoadModel();
    }
    switch (m_iType) {
    case kBully: m_fEffectLength = 20.0f; break;
    case kBomb: m_fEffectLength = 1.0f; break;
    case kRocket: m_fEffectLength = 10.0f; break;
    case kBoost:
    case kShrink:
    case kMirror: m_fEffectLength = 7.0f; break;
    default: break;
    }
    return m_iType;
}

void Pickup::LoadModel()
{
    if (const char* name = GetSceneName(m_iType))
        m_modelScene = LoadWorldScene(name);
    lmAABox bounds;
    // The box starts inverted so that the first mesh sets both corners. With no model or no mesh
    // it stays inverted, which FillGeom detects as a negative size.
    bounds.m_vMin = lmVector3(kBig, kBig, kBig);
    bounds.m_vMax = lmVector3(-kBig, -kBig, -kBig);
    if (lSceneNode* root = m_modelScene.Get()) {
        for (lSceneNode::Iterator it(root); it.Current(); it.Next()) {
            lSceneNode* node = it.Current();
            if (!node->IsKindOf(lSceneMesh::GetStaticClass()))
                continue;
            lmAABox box;
            node->GetBounds(box);
            bounds.Union(box);
        }
    }
    m_vBoundsMin = bounds.m_vMin;
    m_vBoundsMax = bounds.m_vMax;
}

void Pickup::Update(float dt)
{
    if (m_fEffectTimer <= 0.0f)
        m_matrix.RotateEuler(lmVector3(0.0f, dt * kSpinRate, 0.0f));

    if (m_fRespawnTimer > 0.0f) {
        m_fRespawnTimer -= dt;
        if (m_fRespawnTimer <= 0.0f) {
            m_fRespawnTimer = 0.0f;
            if (m_bRandom) {
                // Activate draws a new type just for kRandom, so the type drawn last time has to
                // be reset first.
                m_iType = kRandom;
                Activate(true);
            }
        }
    }

    if (m_fEffectTimer > 0.0f) {
        m_fEffectTimer -= dt;
        if (m_fEffectTimer <= 0.0f) {
            m_fEffectTimer = 0.0f;
        } else if (m_iType == kRocket) {
            m_vPosition.x += m_vVelocity.x * dt * kRocketSpeed;
            m_vPosition.y += m_vVelocity.y * dt * kRocketSpeed;
            m_vPosition.z += m_vVelocity.z * dt * kRocketSpeed;
            m_matrix[3][0] = m_vPosition.x;
            m_matrix[3][1] = m_vPosition.y;
            m_matrix[3][2] = m_vPosition.z;
        }
    }
}

void Pickup::Render(const RaceRenderOptions& options) const
{
    // A collected pickup is hidden until it respawns, except while its effect runs, so a rocket in
    // flight stays visible.
    if (m_fRespawnTimer > 0.0f && m_fEffectTimer <= 0.0f)
        return;
    lSceneNode* scene = m_modelScene.Get();
    void (*draw)(lSceneNode&, const lmMatrix4&, const RaceRenderOptions&) = GetEffectsHooks().drawScene;
    if (scene && draw)
        draw(*scene, m_matrix, options);
}

void Pickup::Collect()
{
    if (m_fRespawnTimer > 0.0f)
        return;
    lPrintf("PICKUP COLLECTED\n");
    m_fRespawnTimer = m_fRespawnDelay;
}

void Pickup::Trigger()
{
    // A running effect is neither restarted nor extended by a second trigger.
    if (m_fEffectTimer <= 0.0f)
        m_fEffectTimer = m_fEffectLength;
}

void Pickup::Launch(const lmVector3& position, const lmVector3& heading)
{
    m_vPosition = position;
    // Writing just the translation row keeps the model's scale and the spin it has reached.
    m_matrix[3][0] = position.x;
    m_matrix[3][1] = position.y;
    m_matrix[3][2] = position.z;
    m_vVelocity = heading;
}

bool Pickup::FillGeom(lmBoxGeom& box) const
{
    const lmVector3 size(m_vBoundsMax.x - m_vBoundsMin.x, m_vBoundsMax.y - m_vBoundsMin.y,
                         m_vBoundsMax.z - m_vBoundsMin.z);
    // Without a model's box there is nothing to drive through: an inverted box would collide as garbage.
    if (!(size.x >= 0.0f && size.y >= 0.0f && size.z >= 0.0f))
        return false;
    box.m_vSides = size;
    return true;
}

// The caller owns the returned box; null means there are no usable bounds.
lmBoxGeom* Pickup::CreateGeom() const
{
    lmBoxGeom* box = new lmBoxGeom;
    if (FillGeom(*box))
        return box;
    delete box;
    return nullptr;
}

} // namespace Kelvane_lib
