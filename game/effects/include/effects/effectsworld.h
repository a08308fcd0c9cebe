// What the race effects (pickups, props, particles, ground shadows) read of the race they are placed in,
// and the services they load and draw their scenes through. The race world fills the record in and
// the race drawing registers the hooks; an empty scene loader reads the scene file through the data
// opener and an empty draw hook draws nothing, so the effects run, and are tested, without a race.
#pragma once

#include "kelvane/containers/lsharedptr.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/scene/lsphericalharmonics.h"

#include <cstdint>

namespace Kelvane_lib {

class lmGeom;
class lmGeomContactList;
struct lmGeomContactPoint;
class lPhysicsBody;
class lPhysicsWorld;
class lSceneNode;

// The mesh render settings of one race view: flags, fog and sky lighting as the mesh drawing takes
// them, and what is being drawn (2 the level, 1 racers, 0 anything else).
struct RaceRenderOptions {
    RaceRenderOptions() { harmonics.Clear(); }

    uint32_t flags = 0x220013;
    bool fog = false;
    uint32_t fogColour = 0;
    float fogStart = 0.0f;
    float fogEnd = 10000.0f;
    float fogScale = 0.0001f;
    float fogFourth = 1.0f;
    lSphericalHarmonics harmonics;
    lmVector4 shaderConstants[lSphericalHarmonics::kShaderConstants] = {};
    int32_t drawKind = 0;
};

class EffectsWorld {
public:
    // The contact surfaces the race sets on its joints.
    enum ContactSurface : int { kRiderSurface = 0, kPropSurface };

    EffectsWorld() = default;
    EffectsWorld(const EffectsWorld&) = delete;
    EffectsWorld& operator=(const EffectsWorld&) = delete;

    // A contact joint with the surface between the two bodies (b null: the static world).
    static void AddContactJoint(lPhysicsWorld* physicsWorld, const lmGeomContactPoint& contact, ContactSurface surface,
                                lPhysicsBody* a, lPhysicsBody* b);

    lPhysicsWorld* GetPhysicsWorld() const { return m_pPhysicsWorld; }
    // The track's collision geometry (its mesh in a race; any shape in a test); null for none.
    lmGeom* GetCollision() const { return m_pCollision; }
    // The race's scratch contact buffer, null without one.
    lmGeomContactList* GetContactList() const { return m_pContacts; }
    // The bike transform of the rider the race view follows; null when there is none.
    const lmMatrix4* GetViewedFrame() const { return m_pfnViewedFrame ? m_pfnViewedFrame(*this) : nullptr; }

    lPhysicsWorld* m_pPhysicsWorld = nullptr;
    lmGeom* m_pCollision = nullptr;
    lmGeomContactList* m_pContacts = nullptr;
    const lmMatrix4* (*m_pfnViewedFrame)(const EffectsWorld& world) = nullptr;
};

struct EffectsHooks {
    // The root of a newly loaded scene, empty when it cannot be loaded.
    lSharedPtr<lSceneNode> (*getScene)(const char* name) = nullptr;
    // Every mesh of the scene under the transform.
    void (*drawScene)(lSceneNode& scene, const lmMatrix4& transform, const RaceRenderOptions& options) = nullptr;
};

void SetEffectsHooks(const EffectsHooks& hooks);
const EffectsHooks& GetEffectsHooks();

// The scene through the registered loader, or read from the data opener when none is registered.
lSharedPtr<lSceneNode> LoadWorldScene(const char* name);

} // namespace Kelvane_lib
