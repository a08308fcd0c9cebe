/*
 * Produces input for the level tests in two forms. WriteRingScene assembles a ring track from
 * scene nodes and saves it with its animation and road texture, while RingDesc names the nodes to
 * look for in it. WriteLevelFile instead emits the fields of a track data file for a chosen
 * version, and LoadLevel feeds such bytes to a Level through a file. Both writers take over the
 * meshes they are given, so callers must not use them afterwards.
 */
#include "leveltesting.h"

#include "tempdir.h"
#include "data/gamedata.h"
#include "level/levelarchive.h"

#include "kelvane/image/limage.h"
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/scene/lanimnode.h"
#include "memory_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace Kelvane_lib::test {

namespace {

lmVector3 OnCircle(float radius, float degrees, float y = 0.0f)
{
    // Degrees run from +x towards +z: radius 45 at 90 degrees lands at about x = 0, z = 45.
    const float a = degrees * 0.017453292f;
    return lmVector3(radius * std::cos(a), y, radius * std::sin(a));
}

lmMatrix4 At(const lmVector3& p)
{
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    // The translation goes in the fourth row of the matrix, not the fourth column.
    M[3][0] = p.x;
    M[3][1] = p.y;
    M[3][2] = p.z;
    return M;
}

template <class Node>
Node* Named(Node* node, const char* name, const lmVector3& at)
{
    node->m_name = name;
    node->SetLocalMatrix(At(at));
    return node;
}

lSceneMeshMaterial* Material(const char* name, const char* texture)
{
    lSceneMeshMaterial* material = new lSceneMeshMaterial;
    material->m_name = name;
    material->m_layers[lSceneMeshMaterial::kBaseLayer].m_name = texture;
    return material;
}

lSceneMeshVertex Vertex(const lmVector3& p, float u, float v)
{
    lSceneMeshVertex vertex{};
    vertex.m_position[0] = p.x, vertex.m_position[1] = p.y, vertex.m_position[2] = p.z;
    // The normal points up for every vertex, also on the upright quads that QuadSurface builds.
    vertex.m_normal[1] = 1.0f;
    vertex.m_colour[0] = vertex.m_colour[1] = vertex.m_colour[2] = vertex.m_colour[3] = 1.0f;
    vertex.m_u = u;
    vertex.m_v = v;
    return vertex;
}

// The road: a flat ring from radius 40 to 50 at y = 0, facing up.
lSceneMesh* Road()
{
    lSceneMesh* road = MeshNode("Road", lmVector3(0, 0, 0));
    lSceneMeshSurface& surface = road->m_surfaceList[road->m_surfaceList.AddDefault()];
    surface.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    surface.m_pMaterial = Material("road", "h_road");
    for (int i = 0; i < kRingSegments; ++i) {
        const float degrees = 360.0f * float(i) / float(kRingSegments);
        surface.m_vertices.Append(Vertex(OnCircle(40.0f, degrees), 0.0f, float(i)));
        surface.m_vertices.Append(Vertex(OnCircle(50.0f, degrees), 1.0f, float(i)));
    }
    for (int i = 0; i < kRingSegments; ++i) {
        // Even vertices are on the inner edge and odd ones on the outer. The modulo closes the
        // ring: segment 31 has a = 62, b = 63, c = 0 and d = 1. The order a, c, b makes the
        // triangle face +y, so swapping two indices would turn the road over.
        const uint16_t a = uint16_t(2 * i), b = uint16_t(2 * i + 1);
        const uint16_t c = uint16_t(2 * ((i + 1) % kRingSegments)), d = uint16_t(c + 1);
        for (uint16_t index : {a, c, b, b, c, d})
            surface.m_indices.Append(index);
    }
    return road;
}

lSceneShape* Line(const char* name, float radius)
{
    lSceneShape* shape = new lSceneShape;
    shape->m_name = name;
    // Gives 32 points, 11.25 degrees apart and 2 above the road. The first point is not repeated
    // at the end, so the closing stretch is left to whoever reads the line as a loop.
    for (int i = 0; i < kRingSegments; ++i)
        shape->m_points.Append(OnCircle(radius, 360.0f * float(i) / float(kRingSegments), 2.0f));
    return shape;
}

void Adopt(lSceneNode* parent, lSceneNode* child)
{
    // Both links are set by hand, so a node added to m_children without this helper would lack its
    // parent.
    parent->m_children.Append(child);
    child->m_parent = parent;
}

void WriteImage(const TempDir& dir, const char* name, uint32_t width, uint32_t height)
{
    lImage image(width, height, 1, lImageFormat::ARGB_8888);
    // Every byte is 0x80, so each pixel is a mid grey with alpha 0x80.
    std::memset(image.GetLevelData(0), 0x80, image.GetLevelSize(0));
    // Only this folder is made, so the name has to lie in it.
    dir.MakeDir("3d/tracks");
    image.Export((dir / name).c_str());
}

} // namespace

lSceneMeshSurface QuadSurface(const std::vector<lmVector3>& corners, const char* material, const char* texture)
{
    lSceneMeshSurface surface;
    surface.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    if (material)
        surface.m_pMaterial = Material(material, texture);
    // Takes corners four at a time and ignores an incomplete last group: six corners make one
    // quad. Corners go row by row, with u, v of 0,0 then 1,0 then 0,1 then 1,1, not around the
    // outline. The indices are offset by the vertices already present, so the second quad starts
    // at 4; they are 16-bit, which limits a surface to 65536 vertices.
    for (size_t q = 0; q + 3 < corners.size(); q += 4) {
        const uint16_t base = uint16_t(surface.m_vertices.Size());
        for (int k = 0; k < 4; ++k)
            surface.m_vertices.Append(Vertex(corners[q + size_t(k)], float(k & 1), float(k >> 1)));
        for (int k : {0, 2, 1, 1, 2, 3})
            surface.m_indices.Append(uint16_t(base + k));
    }
    return surface;
}

lSceneMesh* MeshNode(const char* name, const lmVector3& at, std::vector<lSceneMeshSurface> surfaces)
{
    lSceneMesh* mesh = Named(new lSceneMesh, name, at);
    for (const lSceneMeshSurface& surface : surfaces)
        mesh->m_surfaceList.Append(surface);
    return mesh;
}

std::string ArchiveBytes(lObject* root)
{
    MemoryStream stream;
    {
        // The inner scope destroys the archive before the bytes are read, so anything it still
        // writes on closing is included.
        lOldArchive archive(&stream, lOldArchive::kSaving);
        archive.SerializeObject(root);
    }
    return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

void WriteRingScene(const TempDir& dir, const RingScene& spec)
{
    lSceneNode* root = Named(new lSceneGroup, "root", lmVector3(0, 0, 0));
    Adopt(root, Road());
    if (spec.raceLines) {
        // The lines follow the road's geometry: left is its outer edge at 50, right its inner edge
        // at 40, and the centre is midway at 45.
        Adopt(root, Line("CenterLine", kRingRadius));
        Adopt(root, Line("LeftLine", 50.0f));
        Adopt(root, Line("RightLine", 40.0f));
    }
    Adopt(root, Named(new lSceneNull, "Start", OnCircle(kRingRadius, 10.0f)));
    Adopt(root, Named(new lSceneNull, "Finish", OnCircle(kRingRadius, 200.0f)));
    // The checkpoint numbers do not follow the angle: 1 is at 200 degrees, 2 at 100 and 3 at 300.
    // The first shares its place with Finish, and the third is a mesh node where the others are
    // null nodes, so both node kinds occur.
    Adopt(root, Named(new lSceneNull, "CheckPoint1", OnCircle(kRingRadius, 200.0f)));
    Adopt(root, Named(new lSceneNull, "CheckPoint2", OnCircle(kRingRadius, 100.0f)));
    Adopt(root, MeshNode("CheckPoint3", OnCircle(kRingRadius, 300.0f)));

    lSceneLight* sun = Named(new lSceneLight, "Sun", lmVector3(0, 100, 0));
    sun->m_uType = lSceneLight::kType_Directional;
    sun->m_colour[0] = sun->m_colour[1] = sun->m_colour[2] = 0.5f;
    Adopt(root, sun);

    // These four nodes have no surfaces; they carry only a name and a position. The last three
    // share the pickup_ prefix that RingDesc gives and differ in what follows it.
    Adopt(root, MeshNode("PROP-Barrel", OnCircle(kRingRadius, 45.0f)));
    Adopt(root, MeshNode("pickup_boost01", OnCircle(kRingRadius, 60.0f)));
    Adopt(root, MeshNode("pickup_bombastic", OnCircle(kRingRadius, 70.0f)));
    Adopt(root, MeshNode("pickup_thing", OnCircle(kRingRadius, 80.0f)));

    Adopt(root, MeshNode("occluder_wall", lmVector3(0, 0, 0),
                         {QuadSurface({{-5, 0, -5}, {5, 0, -5}, {-5, 4, -5}, {5, 4, -5}}, "wall", "wall")}));
    // The barrier at x = 55 and the fence at x = 60 are upright quads beyond the road's outer
    // radius of 50.
    Adopt(root, MeshNode("barrier", lmVector3(0, 0, 0),
                         {QuadSurface({{55, 0, -5}, {55, 0, 5}, {55, 4, -5}, {55, 4, 5}}, "COLLISION", "")}));
    // Built apart from its node so that its material can get a second texture name before the node
    // takes the surface.
    lSceneMeshSurface fence = QuadSurface({{60, 0, -5}, {60, 0, 5}, {60, 2, -5}, {60, 2, 5}}, "fence", "fence_tex");
    fence.m_pMaterial->m_layers[6].m_name = "fence_alpha";
    Adopt(root, MeshNode("fence", lmVector3(0, 0, 0), {fence}));
    Adopt(root, MeshNode("tree01", lmVector3(0, 0, 0),
                         {QuadSurface({{30, 0, 0}, {32, 0, 0}, {30, 6, 0}, {32, 6, 0}}, "tree_leaves", "tree_tex")}));
    if (spec.introCamera) {
        lSceneCamera* camera = Named(new lSceneCamera, "IntroCam", lmVector3(0, 30, -80));
        camera->m_fFov = 60.0f;
        Adopt(root, camera);
    }
    // The extra meshes join the tree that is deleted below, so a RingScene holding any is good for
    // one write only.
    for (lSceneMesh* mesh : spec.extra)
        Adopt(root, mesh);

    dir.Write(kRingModel, ArchiveBytes(root));
    delete root;

    if (spec.introCamera) {
        std::unique_ptr<lAnimNode> animation(new lAnimNode);
        // The animation tree repeats the scene's node names, root and IntroCam. Renaming the
        // camera in one place means renaming it in the other.
        animation->m_name = "root";
        lAnimNode* camera = new lAnimNode;
        camera->m_name = "IntroCam";
        camera->m_parent = animation.get();
        animation->m_children.Append(camera);
        dir.Write("3d/tracks/ring.anm", ArchiveBytes(animation.get()));
    }
    // The road's texture is a real native image; the other textures are missing.
    WriteImage(dir, "3d/tracks/h_road.lmg", 64, 32);
}

// The names here must agree with the nodes WriteRingScene creates. The three splines and the start
// and finish are full names, while CheckPoint and pickup_ are only the common beginnings of
// several nodes. The spline names match nothing when the scene was written with raceLines off.
LevelDesc RingDesc()
{
    LevelDesc desc;
    desc.sectionName = "ring";
    desc.name = "Ring";
    desc.model = kRingModel;
    desc.centerSplineName = "CenterLine";
    desc.leftSplineName = "LeftLine";
    desc.rightSplineName = "RightLine";
    desc.raceStartName = "Start";
    desc.raceEndName = "Finish";
    desc.checkPointName = "CheckPoint";
    desc.pickupName = "pickup_";
    desc.skyDomeSHScale = 0.6f;
    desc.useSceneLights = true;
    desc.loopedTrack = true;
    desc.bFullCollisionSet = true;
    desc.fModelScaleX = desc.fModelScaleY = desc.fModelScaleZ = 1.0f;
    desc.maxTotalVerts = 100000;
    desc.maxTotalTris = 100000;
    desc.maxTotalTexelCount = 1000000;
    desc.minUVValue = 0.0f;
    desc.maxUVValue = 4.0f;
    desc.planarTolerance = 0.02f;
    desc.minPolyDist = 0.00001f;
    desc.maxPolyDist = 0.01f;
    return desc;
}

std::vector<uint8_t> SavedLevel(Level& level)
{
    MemoryStream stream;
    {
        lOldArchive archive(&stream, lOldArchive::kSaving);
        // EXPECT does not stop the function, so a failed save marks the test as failed and still
        // returns the bytes written so far.
        EXPECT_TRUE(level.Serialize(archive));
    }
    return stream.Bytes();
}

LevelObbBox RootBox(uint32_t opaque, uint32_t blended)
{
    LevelObbBox box{};
    lmMatrix4::Identity(box.inverseMatrix);
    // Half extents of 1000 around the origin make the box span -1000 to 1000 on each axis. Fields
    // not set here stay zero from the initialiser.
    box.halfExtents = lmVector3(1000, 1000, 1000);
    box.opaqueCount = opaque;
    box.blendedCount = blended;
    return box;
}

std::vector<uint8_t> WriteLevelFile(LevelFileSpec spec)
{
    using namespace levelarchive;
    MemoryStream stream;
    {
        lOldArchive archive(&stream, lOldArchive::kSaving);
        U32(archive, spec.version);
        // The version-dependent blocks come newest first: pickups from 6, the intro camera from 5,
        // props from 4, checkpoints from 3, race start and end from 2. A version 3 file thus goes
        // from its version number straight to the checkpoints. The order of the blocks is the file
        // format, so they cannot be rearranged.
        if (spec.version >= 6) {
            uint32_t count = uint32_t(spec.pickups.size());
            U32(archive, count);
            for (PickupData& pickup : spec.pickups) {
                Vector3(archive, pickup.position);
                I32(archive, pickup.type);
            }
        }
        if (spec.version >= 5) {
            std::unique_ptr<lSceneCamera> camera(spec.introCamera ? new lSceneCamera : nullptr);
            std::unique_ptr<lAnimNode> path(spec.introCamera ? new lAnimNode : nullptr);
            // Without an intro camera, null pointers are passed for both objects, and the identity
            // matrix is written either way.
            archive.SerializeObject(camera.get());
            archive.SerializeObject(path.get());
            lmMatrix4 base;
            lmMatrix4::Identity(base);
            Matrix(archive, base);
        }
        if (spec.version >= 4) {
            uint32_t n = uint32_t(spec.props.size());
            U32(archive, n);
            for (PropData& prop : spec.props) {
                Matrix(archive, prop.matrix);
                lString::Serialize(archive, prop.name);
            }
        }
        if (spec.version >= 3) {
            uint32_t n = uint32_t(spec.checkpoints.size());
            U32(archive, n);
            for (float& d : spec.checkpoints)
                F32(archive, d);
        }
        if (spec.version >= 2) {
            F32(archive, spec.raceStart);
            F32(archive, spec.raceEnd);
        }
        std::unique_ptr<lMeshGeom> collision(spec.collision ? new lMeshGeom : nullptr);
        archive.SerializeObject(collision.get());
        // An empty set of splines is written when the spec has none, so this block is present in
        // every file.
        TrackSplines none;
        (spec.splines ? spec.splines : &none)->Serialize(archive);
        uint32_t n = uint32_t(spec.boxes.size());
        U32(archive, n);
        for (LevelObbBox& box : spec.boxes)
            SerializeLevelBox(archive, box);
        // The opaque list comes before the blended one, each with its own count in front. RootBox
        // takes its two counts in the same order.
        for (std::vector<lSceneMesh*>* list : {&spec.opaque, &spec.blended}) {
            n = uint32_t(list->size());
            U32(archive, n);
            for (lSceneMesh* mesh : *list)
                archive.SerializeObject(mesh);
        }
        Floats(archive, spec.skyLight, 27);
        n = uint32_t(spec.lights.size());
        U32(archive, n);
        for (lSceneLight* light : spec.lights)
            archive.SerializeObject(light);
        uint32_t none32 = 0;
        U32(archive, none32);
    }
    // Deletion waits until the archive has been closed. The spec is a copy but its pointers are
    // the caller's, which dangle from here on; a mesh listed twice would be deleted twice.
    for (lSceneLight* light : spec.lights)
        delete light;
    for (lSceneMesh* mesh : spec.opaque)
        delete mesh;
    for (lSceneMesh* mesh : spec.blended)
        delete mesh;
    std::vector<uint8_t> bytes = stream.Bytes();
    // Runs last on the complete file, so it can overwrite or cut off any part, the version
    // included. The test is needed because calling an empty std::function throws.
    if (spec.damage)
        spec.damage(bytes);
    return bytes;
}

bool LoadLevel(Level& level, const TempDir& dir, const std::vector<uint8_t>& bytes)
{
    dir.Write("test.pc.trk", std::string(bytes.begin(), bytes.end()));
    // Load gets a name relative to the root, so the root must be set first. It is global and stays
    // on this folder after the call.
    GameData::SetRoot(dir.Path().c_str());
    return level.Load("test.pc.trk");
}

} // namespace Kelvane_lib::test
