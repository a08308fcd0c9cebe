/*
 * Simulates a loose object that is knocked about by physics and drawn from a scene file. Init
 * turns the scene into collision boxes, one visible model and a physics body, then calls Reset to
 * place the body at the start transform. From then on StepPhysics makes contact joints against the
 * level, Update puts the body to sleep once it has been slow for long enough, and Render draws the
 * model at the body's transform. The start transform must be set before Init or Reset to take
 * effect, and a scene that fails to load leaves the prop without a body.
 */
#include "effects/prop.h"

#include "effects/effectsworld.h"

#include "kelvane/math/lmaabox.h"
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmcompositegeom.h"
#include "kelvane/math/lmgeomcontact.h"
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/physics/lphysicsworld.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenode.h"

#include <cmath>
#include <cstring>

namespace Kelvane_lib {

namespace {

constexpr float kRestSpeed = 0.25f;

lmVector3 BoxSize(const lmAABox& box)
{
    // An empty box gives zero size instead of the extents of inverted corners.
    if (box.IsEmpty())
        return lmVector3(0.0f, 0.0f, 0.0f);
    lmVector3 size;
    box.GetSize(size);
    return size;
}

lmMatrix4 Identity()
{
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    return M;
}

// Matches a case-sensitive prefix of nine characters, so "Collision01" counts and "collision01"
// does not.
bool IsCollisionName(const lString& name) { return std::strncmp(name.CStr(), "Collision", 9) == 0; }

} // namespace

Prop::Prop(const char* name) : m_name(name) { lmMatrix4::Identity(m_startTransform); }

Prop::~Prop()
{
    // The composite points at the boxes but m_boxes owns them, so the reference to the composite
    // is dropped before they are deleted.
    m_geom = lSharedPtr<lmGeom>();
    for (lmGeom* box : m_boxes)
        delete box;
    m_boxes.Clear();
}

void Prop::Init(EffectsWorld* world)
{
    m_pWorld = world;
    lmCompositeGeom* composite = new lmCompositeGeom;
    m_geom = lSharedPtr<lmGeom>(composite);

    lSharedPtr<lSceneNode> scene = LoadWorldScene(m_name.CStr());
    lSceneNode* root = scene.Get();
    if (!root) {
        lPrintf("Failed to load prop %s\n", m_name.CStr());
        return;
    }

    const lmMatrix4 identity = Identity();
    auto addBox = [&](const lmVector3& size) {
        lmBoxGeom* box = new lmBoxGeom;
        box->m_vSides = size;
        m_boxes.Append(box);
        composite->AddSubGeom(box, identity);
    };

    lmAABox visual;
    int collisionBoxes = 0;
    // The loop header does not advance the iterator: each branch steps it, because detaching a
    // node forces a fresh walk from the root.
    for (lSceneNode::Iterator it(root); it.Current();) {
        lSceneNode* node = it.Current();
        if (!node->IsKindOf(lSceneMesh::GetStaticClass())) {
            it.Next();
            continue;
        }
        lmAABox box;
        node->GetBounds(box);
        if (IsCollisionName(node->m_name)) {
            // Only the size counts: every box is centred on the prop's origin.
            addBox(BoxSize(box));
            ++collisionBoxes;
            it.Next();
            continue;
        }
        visual.Union(box);
        // A root that is itself a visual mesh has no parent to be detached from, so the whole
        // scene becomes the model. Once a model is chosen, later visual meshes just widen the
        // bounds.
        if (m_modelScene || node == root) {
            if (!m_modelScene)
                m_modelScene = scene;
            it.Next();
            continue;
        }
        // The first visual mesh becomes the model, centred on the body's origin; the walk starts over
        // without it.
        lmVector3 centre(0.0f, 0.0f, 0.0f);
        if (!box.IsEmpty())
            box.GetCentre(centre);
        lmMatrix4 local = identity;
        local[3][0] = -centre.x;
        local[3][1] = -centre.y;
        local[3][2] = -centre.z;
        node->SetLocalMatrix(local);
        node->m_parent->BranchDetach(node);
        m_modelScene = lSharedPtr<lSceneNode>(node);
        it = lSceneNode::Iterator(root);
        it.Next();
    }
    // Without a collision mesh, a single box the size of all visual meshes together stands in.
    if (collisionBoxes == 0)
        addBox(BoxSize(visual));

    // The mass is a sum: a fixed part that does not depend on the scene, plus a box sized by the
    // visual meshes.
    lPhysicsMass mass;
    mass.SetParameters(1.0f, lmVector3(0.0f, 0.0f, 0.0f), 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    lPhysicsMass boxMass;
    boxMass.SetBoxTotal(1.0f, BoxSize(visual));
    mass.Add(boxMass);

    m_pBody = world->GetPhysicsWorld()->CreateBody();
    m_pBody->SetTransform(m_startTransform);
    m_pBody->SetMass(mass);
    m_pBody->Enable();
    Reset();
}

void Prop::Reset()
{
    // There is no body if the scene failed to load. The active flag is set after this test because
    // Update and Render use the body without checking it.
    if (!m_pBody)
        return;
    m_bActive = true;
    m_fRestTimer = m_fRestDelay;
    m_pBody->SetLinearVel(lmVector3(0.0f, 0.0f, 0.0f));
    m_pBody->SetAngularVel(lmVector3(0.0f, 0.0f, 0.0f));
    m_pBody->SetTransform(m_startTransform);
    m_pBody->Enable();
}

void Prop::Update(float dt)
{
    if (!m_bActive)
        return;
    lmVector3 v, w;
    m_pBody->GetLinearVel(v);
    m_pBody->GetAngularVel(w);
    const float components[6] = {v.x, v.y, v.z, w.x, w.y, w.z};
    bool moving = false;
    // Each component is tested by itself, not the length of the vector: a velocity of (0.2, 0.2,
    // 0.2) is about 0.35 long but still counts as resting. One component at 0.25 or more restarts
    // the full delay.
    for (float c : components)
        moving = moving || std::fabs(c) >= kRestSpeed;
    if (moving) {
        m_pBody->Enable();
        m_fRestTimer = m_fRestDelay;
        return;
    }
    m_fRestTimer -= dt;
    if (m_fRestTimer > 0.0f) {
        m_pBody->Enable();
    } else {
        m_fRestTimer = 0.0f;
        m_pBody->Disable();
    }
}

void Prop::StepPhysics(lPhysicsWorld* physicsWorld, float /*step*/)
{
    if (!m_bActive || !m_pWorld)
        return;
    lmGeom* level = m_pWorld->GetCollision();
    if (!level)
        return;
    lmGeomContactList* list = m_pWorld->GetContactList();
    if (!list)
        return;
    lmGeomContactList& contacts = *list;
    // The list belongs to the world, so it is emptied before use, to keep older contacts from
    // becoming joints here, and again afterwards.
    contacts.Reset();
    lmMatrix4 transform;
    m_pBody->GetTransform(transform);
    lmGeom::Collide(contacts, m_geom.Get(), transform, level, Identity(), nullptr, nullptr);
    // The null second body stands for the level, which takes part as geometry without a body of
    // its own.
    for (int i = 0; i < contacts.Size(); ++i)
        EffectsWorld::AddContactJoint(physicsWorld, contacts[i], EffectsWorld::kPropSurface, m_pBody, nullptr);
    contacts.Reset();
}

void Prop::Render(const RaceRenderOptions& options) const
{
    void (*draw)(lSceneNode&, const lmMatrix4&, const RaceRenderOptions&) = GetEffectsHooks().drawScene;
    if (!m_bActive || !m_modelScene || !draw)
        return;
    lmMatrix4 transform;
    m_pBody->GetTransform(transform);
    draw(*m_modelScene.Get(), transform, options);
}

} // namespace Kelvane_lib
