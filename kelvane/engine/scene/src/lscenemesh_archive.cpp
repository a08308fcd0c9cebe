// The mesh record after the scene node record: bounds, surfaces, morphs. Loading refuses surfaces
// whose indices or bone weights point outside their arrays, since the renderer and the ray cast
// index with them.
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lscenemesh.h"
#include "lscenearchive.h"
#include "ltree.h"

namespace Kelvane_lib {

namespace {

using namespace scenearchive;

// Smallest stored sizes, for the counts read before the items.
constexpr uint32_t kMinLayerBytes = 4 + 4 + 8 + 8 + 4 + 4 + 4;
// Flags, cull mode and the counts of vertices, indices, bone weights and bones make six 32-bit
// values, and the last byte is the material flag: 25 bytes for a surface with empty arrays and no
// material.
constexpr uint32_t kMinSurfaceBytes = 4 * 6 + 1;
constexpr uint32_t kBoneBytes = kMinObjectBytes + 64 + 64;
constexpr uint32_t kMorphVertexBytes = 4 + 4 + 12;
constexpr uint32_t kMinMorphBytes = 4 + 12 + 4;

void SerializeLayer(lOldArchive& archive, lSceneMeshMaterial::Layer& layer)
{
    lString::Serialize(archive, layer.m_name);
    U32(archive, layer.m_uValue0);
    Bytes(archive, layer.m_aValue1, 8);
    Bytes(archive, layer.m_aValue2, 8);
    Bool8(archive, layer.m_bMirrorU);
    Bool8(archive, layer.m_bMirrorV);
    Bool8(archive, layer.m_bWrapU);
    Bool8(archive, layer.m_bWrapV);
    U32(archive, layer.m_uValue3);
    U32(archive, layer.m_uValue4);
}

void SerializeMaterial(lOldArchive& archive, lSceneMeshMaterial& material)
{
    lString::Serialize(archive, material.m_name);
    // The number of layers is a compile-time constant, so the array is not resized here; a refusal
    // leaves the layers and the fields below untouched.
    if (!archive.CheckCount(lSceneMeshMaterial::kLayerCount, kMinLayerBytes))
        return;
    for (lSceneMeshMaterial::Layer& layer : material.m_layers)
        SerializeLayer(archive, layer);
    Floats(archive, material.m_diffuse, 4);
    Floats(archive, material.m_ambient, 4);
    Floats(archive, material.m_specular, 4);
    F32(archive, material.m_fPower);
    Floats(archive, material.m_colour4, 4);
    Bool8(archive, material.m_bWireframe);
    Bool8(archive, material.m_bFlag2);
    U32(archive, material.m_uBlendMode);
}

void SerializeVertex(lOldArchive& archive, lSceneMeshVertex& v)
{
    Floats(archive, v.m_position, 3);
    Floats(archive, v.m_normal, 3);
    Floats(archive, v.m_colour, 4);
    F32(archive, v.m_u);
    F32(archive, v.m_v);
}

// Saving and loading share one sequence of calls, so the order of the calls is the record layout
// and moving one changes the format for both. An array whose count is refused ends the function
// before the material and the final check.
void SerializeSurface(lOldArchive& archive, lSceneMeshSurface& surface)
{
    U32(archive, surface.m_flags);
    U32(archive, surface.m_uCullMode);
    // 48 bytes are the twelve floats SerializeVertex transfers: 3 position, 3 normal, 4 colour, u
    // and v.
    if (!Count(archive, surface.m_vertices, 48))
        return;
    for (lSceneMeshVertex& v : surface.m_vertices)
        SerializeVertex(archive, v);
    if (!Count(archive, surface.m_indices, 2))
        return;
    // Indices are stored low byte first on any machine: 0x1234 goes out as 0x34, 0x12. When
    // loading, the bytes read replace b and the value is rebuilt from them; when saving, the
    // rebuild gives the same value back.
    for (uint16_t& index : surface.m_indices) {
        uint8_t b[2] = {uint8_t(index), uint8_t(index >> 8)};
        Bytes(archive, b, 2);
        index = uint16_t(b[0] | b[1] << 8);
    }
    if (!Count(archive, surface.m_boneWeights, 20))
        return;
    for (lSceneMeshBoneWeight& weight : surface.m_boneWeights) {
        Floats(archive, weight.m_weights, 4);
        Bytes(archive, weight.m_indices, 4);
    }
    if (!Count(archive, surface.m_bones, kBoneBytes))
        return;
    for (lSceneMeshBone& bone : surface.m_bones) {
        bone.m_pNode = tree::TransferReference(archive, bone.m_pNode);
        Matrix(archive, bone.m_mBind);
        Matrix(archive, bone.m_mInvBind);
    }

    bool hasMaterial = surface.m_pMaterial != nullptr;
    Bool8(archive, hasMaterial);
    // When saving, the flag comes from the pointer; when loading, the stored byte overwrites it.
    // The old material is deleted before the pointer is replaced, and a failed archive leaves
    // null, so that no dangling pointer stays.
    if (archive.IsLoading()) {
        delete surface.m_pMaterial;
        surface.m_pMaterial = hasMaterial && !archive.IsFailed() ? new lSceneMeshMaterial : nullptr;
    }
    if (surface.m_pMaterial)
        SerializeMaterial(archive, *surface.m_pMaterial);

    // The check needs vertices, indices, weights and bones together, so it waits until all four
    // arrays are in.
    if (archive.IsLoading() && !archive.IsFailed()) {
        if (const char* fault = surface.Validate()) {
            lPrintf("lSceneMesh: A surface with %s\n", fault);
            archive.Fail(nullptr);
        }
    }
}

void SerializeMorph(lOldArchive& archive, lSceneMeshMorph& morph)
{
    lString::Serialize(archive, morph.m_name);
    for (uint32_t& value : morph.m_aValues)
        U32(archive, value);
    if (!Count(archive, morph.m_vertices, kMorphVertexBytes))
        return;
    for (lSceneMeshMorph::Vertex& v : morph.m_vertices) {
        U32(archive, v.m_uValue0);
        U32(archive, v.m_uValue1);
        Vector3(archive, v.m_vOffset);
    }
}

} // namespace

void lSceneMesh::Serialize(lOldArchive& archive)
{
    lSceneNode::Serialize(archive);
    Vector3(archive, m_vBoundsMin);
    Vector3(archive, m_vBoundsMax);
    if (Count(archive, m_surfaceList, kMinSurfaceBytes)) {
        for (lSceneMeshSurface& surface : m_surfaceList)
            SerializeSurface(archive, surface);
    }
    if (Count(archive, m_morphs, kMinMorphBytes)) {
        for (lSceneMeshMorph& morph : m_morphs)
            SerializeMorph(archive, morph);
    }
    if (!archive.IsLoading())
        return;
    m_bBoundsDirty = true;
    for (lSceneMeshSurface& surface : m_surfaceList) {
        // A surface with neither primitive bit becomes a triangle list; one that has either bit
        // keeps its flags. Saving has returned above, so it does not alter them.
        if (!(surface.m_flags & (lSceneMeshSurface::LMESH_SURFACE_TRILIST | lSceneMeshSurface::LMESH_SURFACE_TRISTRIP)))
            surface.m_flags |= lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    }
}

} // namespace Kelvane_lib
