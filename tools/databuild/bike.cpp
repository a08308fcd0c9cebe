/*
 * Builds a bike with a skinned rider out of simple meshes, together with the key-frame animation
 * that poses them, and saves both into the data set. AddBike first makes the scene tree and then
 * walks it to make an animation tree with the same names and shape, so the scene must be complete
 * before the walk. One bone table supplies the rest offsets, the skin's bone indices and the
 * animated matrices, which keeps the three in step. A pose becomes a set of joint angles, and
 * those become one local matrix per moving node.
 */
#include "bike.h"

#include "mesh.h"

#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lanimtrack.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenodes.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace databuild {

using namespace Kelvane_lib;

// Frames never go backwards down the table, and -1 fills the unused slots after the used ones.
// Where two segments share a boundary frame, both give it the same pose: frame 91 ends Start and
// begins Racing, and is Pose::Racing in both. Looping segments end on the pose they began with, so
// the wrap causes no jump. Keep all of this when changing frames.
const std::array<AnimSegment, 18> kAnimSegments = {{
    {"Safeframe", 0, 0, true, {{{0, Pose::Rest}, {-1, Pose::Rest}, {-1, Pose::Rest}}}},
    {"Prerace", 2, 79, true, {{{2, Pose::Sit}, {40, Pose::SitBreath}, {79, Pose::Sit}}}},
    {"Start", 80, 91, false, {{{80, Pose::Sit}, {91, Pose::Racing}, {-1, Pose::Rest}}}},
    {"Racing", 91, 120, true, {{{91, Pose::Racing}, {105, Pose::RacingBob}, {120, Pose::Racing}}}},
    {"Racing-right", 120, 170, false, {{{120, Pose::Racing}, {145, Pose::LeanRight}, {170, Pose::Racing}}}},
    {"Racing-left", 170, 220, false, {{{170, Pose::Racing}, {195, Pose::LeanLeft}, {220, Pose::Racing}}}},
    {"Racing-boost", 231, 260, true, {{{231, Pose::Tuck}, {245, Pose::TuckBob}, {260, Pose::Tuck}}}},
    {"Racing-boost-left", 280, 325, false, {{{280, Pose::Tuck}, {302, Pose::TuckLeft}, {325, Pose::Tuck}}}},
    {"Racing-boost-right", 325, 365, false, {{{325, Pose::Tuck}, {345, Pose::TuckRight}, {365, Pose::Tuck}}}},
    {"PrepareStop", 370, 405, false, {{{370, Pose::Racing}, {405, Pose::Sit}, {-1, Pose::Rest}}}},
    {"Stopped", 405, 430, true, {{{405, Pose::Sit}, {418, Pose::SitBreath}, {430, Pose::Sit}}}},
    {"Bump-left", 440, 470, false, {{{440, Pose::Racing}, {450, Pose::BumpLeft}, {470, Pose::Racing}}}},
    {"Bump-right", 470, 500, false, {{{470, Pose::Racing}, {480, Pose::BumpRight}, {500, Pose::Racing}}}},
    {"Jump", 500, 515, false, {{{500, Pose::Racing}, {515, Pose::InAir}, {-1, Pose::Rest}}}},
    {"Jump-inair", 515, 550, true, {{{515, Pose::InAir}, {532, Pose::InAirBob}, {550, Pose::InAir}}}},
    {"Landing-heavy", 550, 577, false, {{{550, Pose::InAir}, {558, Pose::LandHeavy}, {577, Pose::Racing}}}},
    {"Landing-soft", 580, 593, false, {{{580, Pose::InAir}, {585, Pose::LandSoft}, {593, Pose::Racing}}}},
    {"Crash", 593, 640, false, {{{593, Pose::Racing}, {620, Pose::Crash}, {640, Pose::Crash}}}},
}};

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;
// The four rectangles are the quarters of one UV square, so the frame, tyre, suit and helmet never
// share texels.
const UVRect kFrameUV{0.0f, 0.0f, 0.5f, 0.5f};
const UVRect kTyreUV{0.5f, 0.0f, 1.0f, 0.5f};
const UVRect kSuitUV{0.0f, 0.5f, 0.5f, 1.0f};
const UVRect kHelmetUV{0.5f, 0.5f, 1.0f, 1.0f};

// Joint angles in degrees and offsets in metres that a pose sets; everything else stays at rest.
struct Joints {
    // The wheels, the frame and the hips all hang from the chassis, so these two angles tilt the
    // bike and its rider as one.
    float chassisRoll = 0, chassisPitch = 0; // pitch: nose up
    // Added to the hips' rest height of 0.95; the spine and legs are children of the hips and move
    // with them.
    float hipsY = 0;
    float spinePitch = 0, spineRoll = 0; // pitch: leaning forward
    float headPitch = 0, headRoll = 0;
    float armPitch = 0;
    float legLRoll = 0, legRRoll = 0, legPitch = 0;
};

// Starts from all zeros, lets a helper fill in a base posture, then overrides single joints.
// LandHeavy, for example, takes the racing arms, head and legs but replaces the spine's 25 degrees
// with 40. The helper has to run first, or it would overwrite the adjustment.
Joints PoseJoints(Pose pose)
{
    Joints j;
    auto racing = [&] {
        j.spinePitch = 25;
        j.headPitch = -15;
        j.armPitch = 10;
        j.legPitch = 10;
    };
    auto tuck = [&] {
        j.spinePitch = 45;
        j.hipsY = -0.05f;
        j.headPitch = -30;
        j.armPitch = 25;
        j.legPitch = 20;
    };
    auto lean = [&](float side) { // side +1 right, -1 left
        j.chassisRoll = -22 * side;
        j.spineRoll = -8 * side;
        // The sign is opposite to the other two, so the head partly straightens: chassis and spine
        // roll by 22 + 8 = 30 degrees and the head takes 10 of them back.
        j.headRoll = 10 * side;
    };
    switch (pose) {
    case Pose::Rest: break;
    case Pose::Sit: j.spinePitch = 5, j.legLRoll = 30; break;
    case Pose::SitBreath: j.spinePitch = 3, j.legLRoll = 30, j.hipsY = 0.015f; break;
    case Pose::Racing: racing(); break;
    case Pose::RacingBob: racing(), j.hipsY = -0.02f; break;
    case Pose::LeanRight: racing(), lean(1); break;
    case Pose::LeanLeft: racing(), lean(-1); break;
    case Pose::Tuck: tuck(); break;
    case Pose::TuckBob: tuck(), j.hipsY = -0.07f; break;
    case Pose::TuckRight: tuck(), lean(1); break;
    case Pose::TuckLeft: tuck(), lean(-1); break;
    case Pose::BumpLeft: racing(), j.chassisRoll = 8; break;
    case Pose::BumpRight: racing(), j.chassisRoll = -8; break;
    // The two airborne poses do not start from racing(), so the head and arms stay at their rest
    // angles.
    case Pose::InAir: j.hipsY = 0.2f, j.spinePitch = 15, j.chassisPitch = 5, j.legPitch = -10; break;
    case Pose::InAirBob: j.hipsY = 0.18f, j.spinePitch = 17, j.chassisPitch = 5, j.legPitch = -10; break;
    case Pose::LandHeavy: racing(), j.hipsY = -0.15f, j.spinePitch = 40, j.chassisPitch = -5; break;
    case Pose::LandSoft: racing(), j.hipsY = -0.05f, j.spinePitch = 30; break;
    // Rolls add up along the hierarchy, and with no pitch in this pose the head ends at 80 + 40 +
    // 20 = 140 degrees.
    case Pose::Crash: j.chassisRoll = 80, j.hipsY = 0.3f, j.spineRoll = 40, j.headRoll = 20; break;
    }
    return j;
}

// The bone hierarchy at rest, parents first; the rider mesh is skinned on these in this order.
struct BoneSpec {
    const char* name;
    const char* parent;
    lmVector3 offset; // local translation
};
// The position in this table is the bone index that Rider() writes into the vertex weights, so
// reordering entries means renumbering the parts there. Offsets add up from the chassis: ArmL
// rests at height 0.95 + 0.2 + 0.3 = 1.45.
const BoneSpec kBones[7] = {
    {"Hips", "Chassis", {0.0f, 0.95f, -0.2f}}, {"Spine", "Hips", {0.0f, 0.2f, 0.1f}},
    {"Head", "Spine", {0.0f, 0.4f, 0.1f}},     {"ArmL", "Spine", {-0.2f, 0.3f, 0.1f}},
    {"ArmR", "Spine", {0.2f, 0.3f, 0.1f}},     {"LegL", "Hips", {-0.15f, -0.05f, 0.0f}},
    {"LegR", "Hips", {0.15f, -0.05f, 0.0f}},
};
const lmVector3 kFrontWheel{0.0f, 0.33f, 0.72f};
const lmVector3 kRearWheel{0.0f, 0.33f, -0.72f};
// Equal to the height of both wheel centres, so the tyres touch the ground at y = 0.
constexpr float kWheelRadius = 0.33f;
constexpr float kWheelWidth = 0.14f;

// Rotation about z (roll), then x (pitch, positive raises the front), then the translation.
lmMatrix4 Joint(float rollDeg, float pitchDeg, const lmVector3& t)
{
    // Factors apply from left to right, so a node turns about its own origin before it is moved to
    // t. Callers with forward-leaning angles pass them negated, which cancels the minus here.
    return RotationZ(rollDeg * kDeg) * RotationX(-pitchDeg * kDeg) * Translation(t);
}

// The local matrix of a node in a pose; nodes a pose does not move keep their rest translation.
lmMatrix4 LocalMatrix(const std::string& node, const Joints& j)
{
    if (node == "Chassis")
        return Joint(j.chassisRoll, j.chassisPitch, {0, 0, 0});
    if (node == "FWheel")
        return Translation(kFrontWheel);
    if (node == "RWheel")
        return Translation(kRearWheel);
    for (const BoneSpec& b : kBones) {
        if (node != b.name)
            continue;
        // With every joint at zero this and the cases below reduce to the plain offset, which is
        // the local matrix BikeScene() gives the bone at rest.
        if (node == "Hips")
            return Joint(0, 0, b.offset + lmVector3(0, j.hipsY, 0));
        if (node == "Spine")
            return Joint(j.spineRoll, -j.spinePitch, b.offset);
        if (node == "Head")
            return Joint(j.headRoll, -j.headPitch, b.offset);
        if (node == "ArmL" || node == "ArmR")
            return Joint(0, -j.armPitch, b.offset);
        // The left leg's roll is negated and the right leg's is not, so equal positive values move
        // the legs as mirror images.
        if (node == "LegL")
            return Joint(-j.legLRoll, -j.legPitch, b.offset);
        // LegR is the only bone left at this point; a new bone in the table would also land here
        // unless it gets its own case.
        return Joint(j.legRRoll, -j.legPitch, b.offset);
    }
    return MeshBuilder::Identity();
}

// A box of the given thickness from a to b.
void Limb(MeshBuilder& mesh, const lmVector3& a, const lmVector3& b, float thickness)
{
    const lmVector3 axis = b - a;
    // The box is modelled along local z, from 0 to the length of the axis, and the frame places it
    // on the line from a to b. The two points must differ, because their difference supplies the
    // direction.
    mesh.SetTransform(Frame(axis, a));
    const float h = thickness * 0.5f;
    mesh.Box({-h, -h, 0}, {h, h, std::sqrt(axis.LengthSquared())});
    // Later boxes are given in untransformed coordinates, so the limb's frame must not stay set.
    mesh.SetTransform(MeshBuilder::Identity());
}

lSceneMeshSurface Wheel()
{
    // A tyre about the x axis: tread around, and caps that show the rim and spokes of the atlas.
    MeshBuilder mesh;
    const int sides = 16;
    const float h = kWheelWidth * 0.5f;
    // The centre of the tyre quarter of the atlas. The radius of 40/256, about 0.156, keeps the
    // caps between v 0.094 and 0.406, clear of the strip at 0.47 to 0.49 that the tread uses.
    const float cu = 0.75f, cv = 0.25f, cr = 40.0f / 256.0f;
    for (float side : {-1.0f, 1.0f}) {
        const uint16_t centre = mesh.AddVertexRaw({side * h, 0, 0}, {side, 0, 0}, cu, cv);
        std::vector<uint16_t> rim;
        // Runs to sides inclusive, giving 17 vertices for 16 triangles, so that rim[s + 1] exists
        // for the last one.
        for (int s = 0; s <= sides; ++s) {
            const float a = 2.0f * kPi * float(s) / float(sides);
            rim.push_back(mesh.AddVertexRaw({side * h, kWheelRadius * std::cos(a), kWheelRadius * std::sin(a)}, {side, 0, 0},
                                            cu + cr * std::cos(a), cv + cr * std::sin(a)));
        }
        for (int s = 0; s < sides; ++s)
            mesh.AddTriangle(centre, rim[s], rim[s + 1]);
    }
    // The tread has its own vertices instead of sharing the caps' rims, because its normals point
    // outwards from the axle while the caps' point along it.
    std::vector<std::pair<uint16_t, uint16_t>> tread;
    for (int s = 0; s <= sides; ++s) {
        const float a = 2.0f * kPi * float(s) / float(sides);
        const lmVector3 n(0, std::cos(a), std::sin(a));
        // The first and last pairs lie at the same place but need u = 0.5 and u = 1.0, which is
        // why the seam is doubled.
        const float u = 0.5f + 0.5f * float(s) / float(sides);
        tread.emplace_back(mesh.AddVertexRaw(n * kWheelRadius + lmVector3(-h, 0, 0), n, u, 0.47f),
                           mesh.AddVertexRaw(n * kWheelRadius + lmVector3(h, 0, 0), n, u, 0.49f));
    }
    for (int s = 0; s < sides; ++s)
        mesh.AddQuad(tread[s].first, tread[s].second, tread[s + 1].second, tread[s + 1].first);
    return mesh.Build(MakeMaterial({"bike", "demobike"}));
}

lSceneMeshSurface FrameMesh()
{
    MeshBuilder mesh;
    mesh.SetUVRect(kFrameUV);
    mesh.Box({-0.12f, 0.25f, -0.25f}, {0.12f, 0.5f, 0.15f});   // engine
    mesh.Box({-0.05f, 0.5f, -0.45f}, {0.05f, 0.6f, 0.45f});    // frame beam
    mesh.Box({-0.14f, 0.62f, 0.05f}, {0.14f, 0.82f, 0.4f});    // tank
    mesh.Box({-0.12f, 0.75f, -0.55f}, {0.12f, 0.82f, 0.05f});  // seat
    mesh.Box({-0.1f, 0.3f, -0.72f}, {0.1f, 0.38f, -0.1f});     // swing arm
    mesh.Box({-0.38f, 1.02f, 0.5f}, {0.38f, 1.06f, 0.55f});    // handlebar
    mesh.Box({-0.08f, 0.68f, 0.55f}, {0.08f, 0.71f, 0.95f});   // front mudguard
    mesh.Box({-0.08f, 0.72f, -0.95f}, {0.08f, 0.75f, -0.5f});  // rear mudguard
    mesh.Box({-0.15f, 0.75f, 0.72f}, {0.15f, 0.95f, 0.74f});   // number plate
    // Each leg is centred 0.09 from the middle: half the tyre width, 0.07, plus half the leg's
    // thickness, 0.02. The upper ends lie inside the handlebar box.
    for (float x : {-0.09f, 0.09f})                             // fork legs, outside the tyre
        Limb(mesh, kFrontWheel + lmVector3(x, 0, 0), lmVector3(x, 1.03f, 0.53f), 0.04f);
    return mesh.Build(MakeMaterial({"bike", "demobike"}));
}

// The rest world (chassis) matrix of each bone.
std::map<std::string, lmMatrix4> BindMatrices()
{
    // Each bone's matrix is its own offset followed by its parent's finished matrix, so parents
    // must come first in kBones. A parent not yet entered would be created silently by operator[]
    // instead of raising an error.
    std::map<std::string, lmMatrix4> world{{"Chassis", MeshBuilder::Identity()}};
    for (const BoneSpec& b : kBones)
        world[b.name] = Translation(b.offset) * world[b.parent];
    return world;
}

// Models the rider directly in chassis space in the rest pose, as rigid parts that each follow a
// single bone. The bones must be given in kBones order, since the part numbers below index both
// that table and the surface's bone list.
lSceneMeshSurface Rider(const std::array<lSceneBone*, 7>& bones)
{
    MeshBuilder mesh;
    std::vector<int> owner; // bone of each vertex
    auto part = [&](int bone, const UVRect& uv, auto build) {
        mesh.SetUVRect(uv);
        build();
        // Resizing fills only the newly added slots, so vertices of earlier parts keep their bone
        // and the new ones get this one. All geometry has to go through part() for the list to
        // match the mesh.
        owner.resize(size_t(mesh.VertexCount()), bone);
    };
    part(0, kSuitUV, [&] { mesh.Box({-0.16f, 0.85f, -0.32f}, {0.16f, 1.05f, -0.08f}); });             // pelvis
    part(1, kSuitUV, [&] { mesh.Box({-0.18f, 1.02f, -0.22f}, {0.18f, 1.47f, 0.04f}); });              // torso
    part(2, kHelmetUV, [&] { mesh.Box({-0.13f, 1.45f, -0.12f}, {0.13f, 1.73f, 0.15f}); });            // helmet
    // The arms start close to their joints, at height 1.43 against the joint's 1.45, so they turn
    // about the shoulder, and they end at the handlebar.
    part(3, kSuitUV, [&] { Limb(mesh, {-0.22f, 1.43f, 0.0f}, {-0.36f, 1.06f, 0.52f}, 0.09f); });      // arms
    part(4, kSuitUV, [&] { Limb(mesh, {0.22f, 1.43f, 0.0f}, {0.36f, 1.06f, 0.52f}, 0.09f); });
    part(5, kSuitUV, [&] { Limb(mesh, {-0.16f, 0.92f, -0.18f}, {-0.2f, 0.36f, -0.02f}, 0.12f); });   // legs
    part(6, kSuitUV, [&] { Limb(mesh, {0.16f, 0.92f, -0.18f}, {0.2f, 0.36f, -0.02f}, 0.12f); });
    lSceneMeshSurface surface = mesh.Build(MakeMaterial({"rider", "demobike"}));
    // Entries are appended in vertex order with the full weight on one bone, so a part never bends
    // within itself.
    for (int bone : owner)
        surface.m_boneWeights.Append(lSceneMeshBoneWeight{{1.0f, 0.0f, 0.0f, 0.0f}, {uint8_t(bone), 0, 0, 0}});
    const std::map<std::string, lmMatrix4> bind = BindMatrices();
    for (lSceneBone* bone : bones) {
        lSceneMeshBone entry;
        entry.m_pNode = bone;
        entry.m_mBind = bind.at(bone->m_name.CStr());
        // The inverse carries a vertex from chassis space at rest into the bone's own space, from
        // where the bone's current matrix can place it.
        entry.m_mBind.GetInverse(entry.m_mInvBind);
        surface.m_bones.Append(entry);
    }
    return surface;
}

// Returns the root of a newly allocated tree, which the caller must take over; AddBike puts it in
// a unique_ptr.
lObject* BikeScene()
{
    lSceneGroup* root = MakeNode<lSceneGroup>("DemoBike");
    lSceneGroup* chassis = Attach(root, MakeNode<lSceneGroup>("Chassis"));
    lSceneMesh* front = Attach(chassis, MakeNode<lSceneMesh>("FWheel"));
    front->m_mLocal = Translation(kFrontWheel);
    front->m_surfaceList.Append(Wheel());
    lSceneMesh* rear = Attach(chassis, MakeNode<lSceneMesh>("RWheel"));
    rear->m_mLocal = Translation(kRearWheel);
    rear->m_surfaceList.Append(Wheel());
    Attach(chassis, MakeNode<lSceneMesh>("Frame"))->m_surfaceList.Append(FrameMesh());
    // The bones come before the rider mesh, so the archive meets them in the tree first.
    std::map<std::string, lSceneNode*> nodes{{"Chassis", chassis}};
    std::array<lSceneBone*, 7> bones{};
    for (int i = 0; i < 7; ++i) {
        // Looking up the parent with at() relies on the table's parent-first order and throws if a
        // parent has not been made yet.
        lSceneBone* bone = Attach(nodes.at(kBones[i].parent), MakeNode<lSceneBone>(kBones[i].name));
        bone->m_mLocal = Translation(kBones[i].offset);
        bone->m_vMin = lmVector3(-0.05f, -0.05f, -0.05f);
        bone->m_vMax = lmVector3(0.05f, 0.05f, 0.05f);
        nodes[kBones[i].name] = bone;
        bones[size_t(i)] = bone;
    }
    Attach(chassis, MakeNode<lSceneMesh>("Rider"))->m_surfaceList.Append(Rider(bones));
    return root;
}

// Mirrors the scene; every node gets keys: one at rest for the nodes no pose moves, one per
// authored segment key for the others.
void MirrorAnimation(const lSceneNode* scene, lAnimNode* anim)
{
    // Nodes are matched by name, so the names in BikeScene() and kBones decide which tracks move.
    // The root, wheels, frame and rider mesh fall through to the single rest key.
    const std::string name = scene->m_name.CStr();
    anim->m_mLocal = scene->m_mLocal;
    auto* track = new lSimpleAnimation;
    bool animated = name == "Chassis";
    for (const BoneSpec& b : kBones)
        animated = animated || name == b.name;
    if (!animated) {
        track->AddKey(0.0f).m_mMatrix = scene->m_mLocal;
    } else {
        // Every moving node gets keys at the same times, even in poses that leave it at rest.
        // Frame 105 becomes 105 / 30 = 3.5 seconds; a boundary frame is added twice with equal
        // matrices.
        for (const AnimSegment& segment : kAnimSegments)
            for (const PoseKey& key : segment.keys)
                if (key.frame >= 0)
                    track->AddKey(float(double(key.frame) / double(kFramesPerSecond))).m_mMatrix =
                        LocalMatrix(name, PoseJoints(key.pose));
    }
    anim->SetAnimation(track, true);
    // Children are visited in scene order and created under the matching animation node, which
    // gives both trees the same shape.
    for (const lSceneNode* child : scene->m_children)
        MirrorAnimation(child, Attach(anim, MakeNode<lAnimNode>(child->m_name.CStr())));
}

} // namespace

// The cast holds because BikeScene() returns a scene group as its root. The animation root is
// named here by hand and has to repeat the scene root's name; all names below it are copied.
void AddBike(DataSet& data)
{
    std::unique_ptr<lObject> scene(BikeScene());
    std::unique_ptr<lAnimNode> anim(MakeNode<lAnimNode>("DemoBike"));
    MirrorAnimation(static_cast<lSceneNode*>(scene.get()), anim.get());
    data.Add("3d/bikes/demobike.scn", SaveArchive(scene.get()));
    data.Add("3d/bikes/demobike.anm", SaveArchive(anim.get()));
}

} // namespace databuild
