// lSceneMesh: the scene node that carries drawable geometry: surfaces, each with 48-byte vertices,
// 16-bit indices, optional skinning data and an optional material, plus archived morph targets.
// This is the data, its archive record, bounds, ray casts and the change of frame that bakes a
// transform into the vertices; drawing through generated shaders is in lscenemeshrender.h.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrmemcachepc.h"
#include "kelvane/render/lrtextureresourcepc.h"
#include "kelvane/scene/lscenenode.h"

#include <cstdint>

namespace Kelvane_lib {

struct lSceneMeshRenderOptions;

struct lSceneMeshVertex {
    float m_position[3];
    float m_normal[3];
    float m_colour[4]; // red, green, blue, alpha
    float m_u, m_v;
};
static_assert(sizeof(lSceneMeshVertex) == 48);

// Index i goes with weight i; the indices name entries of the surface's bone palette.
struct lSceneMeshBoneWeight {
    float m_weights[4];
    uint8_t m_indices[4];
};
static_assert(sizeof(lSceneMeshBoneWeight) == 20);

struct lSceneMeshBone {
    lSceneNode* m_pNode = nullptr; // not owned; an lSceneBone for skinning
    lmMatrix4 m_mBind;             // the bone's frame in the mesh's frame at bind time
    lmMatrix4 m_mInvBind;
};

class lSceneMeshMaterial {
public:
    enum { kLayerCount = 11, kBaseLayer = 1 };

    struct Layer {
        lString m_name; // texture name
        uint32_t m_uValue0 = 0;
        uint8_t m_aValue1[8] = {};
        uint8_t m_aValue2[8] = {};
        bool m_bMirrorU = false;
        bool m_bMirrorV = false;
        bool m_bWrapU = false;
        bool m_bWrapV = false;
        uint32_t m_uValue3 = 0;
        uint32_t m_uValue4 = 0;
        // Run time, not archived: the texture the game sets after loading, then further textures.
        RcPtr<lrTextureResourcePC> m_pTexture;
        uint32_t m_aRuntime[4] = {};
        uint32_t m_uMode = 2;
        uint32_t m_aRuntime2[2] = {};
        lArray<RcPtr<lrTextureResourcePC>> m_textures;
    };

    lString m_name;
    Layer m_layers[kLayerCount];
    float m_diffuse[4] = {};
    float m_ambient[4] = {};
    float m_specular[4] = {};
    float m_fPower = 0.0f;
    float m_colour4[4] = {}; // archived, not drawn
    bool m_bWireframe = false;
    bool m_bFlag2 = false; // archived, not drawn
    uint32_t m_uBlendMode = 0; // non-zero: alpha blended
    // Run time, not archived.
    bool m_bMark = false;
    bool m_bNoAlphaTest = false;
};

class lSceneMeshSurface {
public:
    enum : uint32_t {
        LMESH_SURFACE_TRILIST = 1u << 2,
        LMESH_SURFACE_TRISTRIP = 1u << 3,
        // Prepared for another platform: refused by this renderer, skipped by ray casts.
        LMESH_SURFACE_PS2_GEOMETRY = 1u << 4,
    };
    enum : uint32_t { kCull_CounterClockwise = 0, kCull_Clockwise = 1, kCull_None = 2 };

    // The buffer-cache slots of the vertices, indices and bone weights. The cache links its items
    // into rings by address, and surfaces live in arrays that move them bytewise, so the slots are
    // held out of line, made at the first draw.
    struct BufferSlots {
        lrMemCachePC::Item m_Vertices;
        lrMemCachePC::Item m_Indices;
        lrMemCachePC::Item m_BoneWeights;
    };

    lSceneMeshSurface() = default;
    lSceneMeshSurface(const lSceneMeshSurface& other);
    lSceneMeshSurface& operator=(const lSceneMeshSurface& other);
    ~lSceneMeshSurface();

    // The vertices changed: the copy the renderer keeps in its buffer cache is stale, so the vertex
    // slot is released and the next draw uploads them again.
    void VerticesChanged();
    // The slots, made on first use.
    BufferSlots& GetBufferSlots();

    // Valid data: every index below the vertex count and, with bones, one weight per vertex whose
    // bone indices lie inside the palette. Null when valid, else what is wrong.
    const char* Validate() const;

    uint32_t m_flags = 0;
    uint32_t m_uCullMode = 0;
    lArray<lSceneMeshVertex> m_vertices;
    lArray<uint16_t> m_indices;
    lArray<lSceneMeshBoneWeight> m_boneWeights;
    lArray<lSceneMeshBone> m_bones;
    lSceneMeshMaterial* m_pMaterial = nullptr; // owned
    BufferSlots* m_pBufferSlots = nullptr;     // owned; null until first drawn
};

class lSceneMeshMorph {
public:
    struct Vertex {
        uint32_t m_uValue0 = 0;
        uint32_t m_uValue1 = 0;
        lmVector3 m_vOffset{0.0f, 0.0f, 0.0f};
    };

    lString m_name;
    uint32_t m_aValues[3] = {};
    lArray<Vertex> m_vertices;
};

class lSceneMesh : public lSceneNode {
    L_DECLARE_CLASS(lSceneMesh)
public:
    lSceneMesh();
    ~lSceneMesh() override;
    void Serialize(lOldArchive& archive) override;
    // Recomputed from the vertices when the mesh was loaded since the last call.
    void GetBounds(lmAABox& out) override;
    // Against the triangles, in the mesh's frame; the nearest hit along the ray.
    bool RayCast(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit) override;
    // RenderOptions with default options.
    void Draw() override;
    bool IsBaseNode() const override { return false; }
    // Bakes the change of frame into positions, normals, morph offsets and bind matrices.
    void Transform(const lmMatrix4& M, const lmMatrix4& Minv) override;

    // Draws every surface through the generated shaders with the options (lscenemeshrender.h); the
    // render module's world matrix must already be the mesh's placement.
    void RenderOptions(lSceneMeshRenderOptions& options);
    // The profile the vertex shaders compile to ("vs_2_0" until set); set before the first is made.
    static void SetVertexShaderProfile(const char* profile);
    // Compiles the common configurations on the current device.
    static void PrecompileShaders();

    bool m_bBoundsDirty = false;
    lmVector3 m_vBoundsMin;
    lmVector3 m_vBoundsMax;
    lArray<lSceneMeshSurface> m_surfaceList;
    lArray<lSceneMeshMorph> m_morphs;
};

} // namespace Kelvane_lib
