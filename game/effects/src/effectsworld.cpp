/*
 * Holds what the effects share: the response of contact joints, a replaceable set of hooks, and
 * the loading of scenes by name. AddContactJoint turns one collision point into a joint using a
 * row of the surface table, while LoadWorldScene asks the installed hook first and otherwise reads
 * the file through GameData.
 */
#include "effects/effectsworld.h"

#include "data/gamedata.h"

#include "kelvane/math/lmgeomcontact.h"
#include "kelvane/object/lobject.h"
#include "kelvane/physics/lphysicsworld.h"
#include "kelvane/platform/liostream.h"
#include "kelvane/scene/lscenenode.h"

namespace Kelvane_lib {

namespace {

struct Surface {
    uint32_t mode;
    float mu;
    float bounce;
    float bounceVelocity;
    float softCFM;
};

// Bounce, soft constraint-force mixing and the friction pyramid in both directions.
constexpr uint32_t kContactMode = 0x3014;
// Indexed directly by ContactSurface, so the rows must stay in the order of that enum.
constexpr Surface kSurfaces[] = {
    {kContactMode, 0.2f, 0.1f, 0.2f, 0.0001f},  // rider against rider
    {kContactMode, 0.5f, 0.05f, 0.1f, 0.0001f}, // prop against prop, and against the level
};

EffectsHooks g_effectsHooks;

} // namespace

void EffectsWorld::AddContactJoint(lPhysicsWorld* physicsWorld, const lmGeomContactPoint& c, ContactSurface which,
                                   lPhysicsBody* a, lPhysicsBody* b)
{
    lPhysicsContactJoint* joint = physicsWorld->CreateContactJoint(c);
    if (!joint)
        return;
    const Surface& s = kSurfaces[which];
    lPhysicsContact& contact = joint->GetContact();
    // Cleared first, so that fields the table has no column for hold their defaults.
    contact.m_surface = lPhysicsContactSurface{};
    contact.m_surface.m_uMode = s.mode;
    contact.m_surface.m_fMu = s.mu;
    contact.m_surface.m_fBounce = s.bounce;
    contact.m_surface.m_fBounceVel = s.bounceVelocity;
    contact.m_surface.m_fSoftCFM = s.softCFM;
    contact.m_geom.m_vPosition = c.m_vPosition;
    contact.m_geom.m_vNormal = c.m_vNormal;
    contact.m_geom.m_fDepth = c.m_fDepth;
    joint->Attach(a, b);
}

void SetEffectsHooks(const EffectsHooks& hooks) { g_effectsHooks = hooks; }
const EffectsHooks& GetEffectsHooks() { return g_effectsHooks; }

lSharedPtr<lSceneNode> LoadWorldScene(const char* name)
{
    // An installed hook replaces file loading altogether; its result is returned even when empty.
    if (g_effectsHooks.getScene)
        return g_effectsHooks.getScene(name);
    lIOStreamSeekable* stream = GameData::OpenFile(name);
    if (!stream)
        return lSharedPtr<lSceneNode>();
    lObject* root = lObject::Load(lSceneNode::GetStaticClass(), stream);
    // The stream is finished with whether or not the load worked, so it is deleted before the
    // result is tested.
    delete stream;
    if (!root)
        return lSharedPtr<lSceneNode>();
    return lSharedPtr<lSceneNode>(static_cast<lSceneNode*>(root));
}

} // namespace Kelvane_lib
