/*
 * Loads a vehicle's scene and turns it into a model that is centred, scaled and standing on its
 * wheels, with its wheels and bounds described. PrepareVehicleModel places the root first, so that
 * later measurements are in final units, and only then deals with wheels and collision boxes. The
 * matrix P follows each shift of the root, because the rider animation draws with P and not with
 * the root's own matrix. Texture replacement is a separate step that needs the prepared model.
 */
#include "vehiclemodel.h"

#include "data/scenelayers.h"
#include "data/sceneloader.h"
#include "data/texturecache.h"
#include "data/vehicledesc.h"

#include "kelvane/platform/llog.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenemesh.h"

#include <strings.h>

#include <vector>

namespace Kelvane_lib {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

void Translate(lmMatrix4& m, const lmVector3& by)
{
    // Row 3 holds the translation, so adding there moves the result after whatever turning and
    // scaling the matrix does.
    m[3][0] += by.x;
    m[3][1] += by.y;
    m[3][2] += by.z;
}

void MoveBox(lmAABox& box, const lmVector3& by)
{
    // An empty box has no corners to move and has to stay recognisable as empty.
    if (box.IsEmpty())
        return;
    lmVector3::Add(box.m_vMin, box.m_vMin, by);
    lmVector3::Add(box.m_vMax, box.m_vMax, by);
}

void MoveWorld(lSceneNode* node, const lmVector3& by)
{
    lmMatrix4 world;
    node->GetWorldMatrix(world);
    Translate(world, by);
    node->SetWorldMatrix(world);
}

lmVector3 Negated(const lmVector3& v) { return lmVector3(-v.x, -v.y, -v.z); }

// P = T x S x R: centred on the scene bounds, then scaled, then turned.
lmMatrix4 ModelMatrix(const VehicleDesc& desc, const lmAABox& bounds)
{
    lmMatrix4 R, S, T, TS, P;
    lmMatrix4::Identity(R);
    R.RotateEuler(lmVector3(desc.fModelRotateX * kDegreesToRadians, desc.fModelRotateY * kDegreesToRadians,
                            desc.fModelRotateZ * kDegreesToRadians));
    lmMatrix4::Identity(S);
    S[0][0] = desc.fModelScaleX;
    S[1][1] = desc.fModelScaleY;
    S[2][2] = desc.fModelScaleZ;
    lPrintf("SCALE VEHICLE %f,%f,%f\n", desc.fModelScaleX, desc.fModelScaleY, desc.fModelScaleZ);
    lmMatrix4::Identity(T);
    lmVector3 centre;
    lmVector3::Add(centre, bounds.m_vMin, bounds.m_vMax);
    // Here centre still holds the sum of both corners: x from 2 to 6 gives 8, and half of it moves
    // the model by -4.
    Translate(T, lmVector3(-centre.x * 0.5f, -centre.y * 0.5f, -centre.z * 0.5f));
    lmMatrix4::Multiply(TS, T, S);
    lmMatrix4::Multiply(P, TS, R);
    return P;
}

// Centres the wheel's geometry on its node and describes it.
VehicleWheelDesc CentreWheel(lSceneNode* node, uint32_t flags)
{
    VehicleWheelDesc wheel;
    lmAABox bounds;
    GetSceneBounds(node, bounds);
    lmVector3 centre(0.0f, 0.0f, 0.0f);
    // A wheel without vertices keeps a zero centre and does not move.
    if (!bounds.IsEmpty())
        bounds.GetCentre(centre);
    // The move takes the wheel's middle to the world origin, and m_vCentre remembers where it was.
    // With y from 0.1 to 0.7 the radius is 0.3.
    MoveWorld(node, Negated(centre));
    MoveBox(bounds, Negated(centre));
    wheel.m_uFlags = flags;
    wheel.m_vCentre = centre;
    if (!bounds.IsEmpty()) {
        wheel.m_fWidth = bounds.m_vMax.x - bounds.m_vMin.x;
        wheel.m_fRadius = (bounds.m_vMax.y - bounds.m_vMin.y) * 0.5f;
    }
    wheel.m_bounds = bounds;
    return wheel;
}

} // namespace

void ReplaceVehicleTexture(VehicleDesc& desc)
{
    if (desc.texture.IsEmpty() || !desc.m_pModel)
        return;
    ForEachBaseLayer(desc.m_pModel.Get(), [&](lSceneMeshMaterial::Layer& layer) {
        if (layer.m_name.IsEmpty())
            return;
        layer.m_name = desc.texture;
        layer.m_pTexture = GameData::GetTexture(desc.texture.CStr());
    });
}

void GetSceneBounds(lSceneNode* node, lmAABox& out)
{
    out.SetEmpty();
    if (!node)
        return;
    for (lSceneNode::Iterator it(node); it.Current(); it.Next()) {
        lSceneNode* n = it.Current();
        if (!n->IsKindOf(lSceneMesh::GetStaticClass()))
            continue;
        lmMatrix4 world;
        n->GetWorldMatrix(world);
        for (const lSceneMeshSurface& surface : static_cast<lSceneMesh*>(n)->m_surfaceList)
            for (const lSceneMeshVertex& v : surface.m_vertices) {
                // Each vertex is transformed by itself, which keeps the box tight when the mesh is
                // turned; turning a finished box would enlarge it.
                lmVector3 p(v.m_position[0], v.m_position[1], v.m_position[2]);
                p.TransformBy(world);
                out.Extend(p);
            }
    }
}

bool PrepareVehicleModel(VehicleDesc& desc)
{
    desc.m_wheels.Clear();
    desc.m_pModel = GameData::GetScene(desc.model.CStr());
    if (!desc.m_pModel) {
        lPrintf("VehicleDesc::InitData: Failed to load vehicle %s\n", desc.model.CStr());
        return false;
    }
    if (!desc.anim.IsEmpty()) {
        desc.m_pAnimation = GameData::GetSceneAnim(desc.anim.CStr());
        if (!desc.m_pAnimation) {
            lPrintf("VehicleDesc::InitData: Failed to load vehicle animation %s\n", desc.anim.CStr());
            return false;
        }
    }
    lSceneNode* root = desc.m_pModel.Get();
    lmAABox bounds;
    GetSceneBounds(root, bounds);
    lmMatrix4 P = ModelMatrix(desc, bounds);
    lmMatrix4 world, placed;
    root->GetWorldMatrix(world);
    lmMatrix4::Multiply(placed, world, P);
    root->SetWorldMatrix(placed);

    // Measured while the wheels are still in their places, before CentreWheel moves them.
    GetSceneBounds(root, desc.m_modelBounds);
    desc.m_fMaxWheelRadius = 0.0f;
    desc.m_collisionBounds.SetEmpty();

    // Found first and changed after the walk, which a detach in its course would misstep.
    std::vector<lSceneNode*> collisionBoxes;
    std::vector<std::pair<lSceneNode*, uint32_t>> wheels;
    for (lSceneNode::Iterator it(root); it.Current(); it.Next()) {
        lSceneNode* node = it.Current();
        if (strcasecmp(node->m_name.CStr(), "CollisionBox1s") == 0)
            collisionBoxes.push_back(node);
        else if (const uint32_t flags = VehicleWheelDesc::FlagsForName(node->m_name.CStr()))
            wheels.emplace_back(node, flags);
    }
    for (const auto& [node, flags] : wheels) {
        const VehicleWheelDesc wheel = CentreWheel(node, flags);
        if (wheel.m_fRadius > desc.m_fMaxWheelRadius)
            desc.m_fMaxWheelRadius = wheel.m_fRadius;
        desc.m_wheels.Append(wheel);
    }
    // The collision box is no part of the model: neither drawn nor counted in later bounds. Nothing
    // keeps it, so it goes (after the wheels, which may lie below it; a box below another first).
    for (auto it = collisionBoxes.rbegin(); it != collisionBoxes.rend(); ++it)
        if ((*it)->m_parent && (*it)->m_parent->BranchDetach(*it))
            delete *it;

    // Stand the model on its average wheel centre; without wheels it stays as centred above.
    if (!desc.m_wheels.IsEmpty()) {
        lmVector3 sum(0.0f, 0.0f, 0.0f);
        for (const VehicleWheelDesc& wheel : desc.m_wheels)
            lmVector3::Add(sum, sum, wheel.m_vCentre);
        const float k = 1.0f / static_cast<float>(desc.m_wheels.Size());
        // Two wheels at z = -0.6 and 1.0 average 0.2, so the model moves by -0.2 and their centres
        // end at -0.8 and 0.8.
        const lmVector3 away(-sum.x * k, -sum.y * k, -sum.z * k);
        for (VehicleWheelDesc& wheel : desc.m_wheels)
            lmVector3::Add(wheel.m_vCentre, wheel.m_vCentre, away);
        // Root, wheel centres, model bounds and P all take the same shift; leave one out and they
        // no longer agree. Each wheel's own m_bounds stays, being relative to its centre.
        MoveWorld(root, away);
        MoveBox(desc.m_modelBounds, away);
        Translate(P, away);
    }

    // Comes after the last change to P, which Build copies, and after the boxes are gone, since it
    // matches the animation to the tree. A mismatch is only logged there, and this function still
    // returns true.
    desc.m_riderAnim.Build(desc.m_pModel, desc.m_pAnimation, P);
    // Emptied above and filled here from the remaining meshes, so the collision bounds describe
    // the finished model.
    if (desc.m_collisionBounds.IsEmpty())
        GetSceneBounds(root, desc.m_collisionBounds);
    return true;
}

} // namespace Kelvane_lib
