// Level: one loaded track. Its drawable meshes sorted under a tree of oriented boxes, the collision
// mesh the bikes drive on, the three race lines, the lights and sky lighting, the places of props and
// pickups, the intro camera, the race start and end and the checkpoints. All of it lives in the track
// data file "<section name>.pc.trk": read when it can be, otherwise built from the track scene and
// written, so the slow build runs once per track.
//
// The sky dome and its texture are made with the level, never stored in the file. Render draws the
// sky and then what the culling walk picks for the current view.
#pragma once

#include "level/skydome.h"
#include "level/tracksplines.h"

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lsharedptr.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/render/lrtextureresourcepc.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lsphericalharmonics.h"

#include <cstdint>

namespace Kelvane_lib {

class LevelDesc;
class lAnimNode;
class lMeshGeom;
class lOldArchive;
class lSceneCamera;
class lSceneLight;
struct lSceneMeshRenderOptions;

// One box of the drawing tree. A box with both children 0 is a leaf; an inner box's first indices
// are its first child's and its counts its children's sums.
struct LevelObbBox {
    lmMatrix4 inverseMatrix; // world to box; its inverse places the box
    lmVector3 halfExtents;
    uint32_t firstOpaque;
    uint32_t opaqueCount;
    uint32_t firstBlended;
    uint32_t blendedCount;
    int32_t childA;
    int32_t childB;
    // The stretch of centre-line distance near the box.
    float trackMin;
    float trackMax;
};

// The drawable meshes: stand-alone one-surface meshes, those under one box contiguous in their list.
struct LevelMeshTree {
    LevelMeshTree() = default;
    LevelMeshTree(const LevelMeshTree&) = delete;
    LevelMeshTree& operator=(const LevelMeshTree&) = delete;

    lArray<LevelObbBox> boxes; // 0 is the root
    lArray<lSceneMesh*> opaqueMeshes;  // owned by the Level
    lArray<lSceneMesh*> blendedMeshes; // owned by the Level; drawn in a second pass
};

struct PropData {
    lmMatrix4 matrix; // world placement, the track's model transform included
    lString name;     // "3d/props/<name>.scn"
};

struct PickupData {
    lmVector3 position;
    // -1 random, 0 boost, 1 bully, 2 shrink, 3 mirror, 4 bomb, 5 rocket.
    int32_t type;
};

struct IntroCamera {
    IntroCamera(const lSharedPtr<lSceneCamera>& camera, const lSharedPtr<lAnimNode>& animation, const lmMatrix4& base);

    lSharedPtr<lSceneCamera> camera; // projection parameters
    lSharedPtr<lAnimNode> animation; // the camera's path
    lmMatrix4 baseMatrix;            // the track's model transform
    lmMatrix4 currentMatrix;
    lmVector3 eyePosition;
    lmVector3 forward;
};

// What the level asks of the texture manager; an empty hook leaves the layer's texture unbound.
struct LevelHooks {
    // The layer's texture becomes the one named by its name (the data layer's texture cache).
    void (*bindTexture)(lSceneMeshMaterial::Layer& layer) = nullptr;
};

// The view volume of a camera: six planes (unit normal, distance) with the inside where
// normal . p + d >= 0, and the camera's frame.
struct LevelFrustum {
    float nearHalfWidth;
    float nearHalfHeight;
    float nearDistance;
    float farDistance;
    float farOverNear;
    lmVector3 right;
    lmVector3 up;
    lmVector3 forward;
    lmVector3 position;
    lmVector4 planes[6];
};

// Draws one mesh of the level with the caller's render options; the blended pass (depth writes off)
// comes after every opaque mesh.
using LevelDrawMesh = void (*)(lSceneMesh* mesh, bool blendedPass, void* context);

class Level {
public:
    static constexpr uint32_t kFileVersion = 6;

    // Loads the track data file, or builds the level from the track scene and writes the file.
    explicit Level(LevelDesc* desc);
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    static void SetHooks(const LevelHooks& hooks);
    // The loading screen's progress (0 to 100) and one redraw, through the data layer's hooks.
    static void Progress(int percent);
    static const LevelHooks& GetHooks();
    // "<section name>.pc.trk".
    static lString GetDataPath(const LevelDesc& desc);

    // False, with a log line, when the file is missing, damaged, stale or fails a check; the level is
    // then back in its empty state.
    bool Load(const char* path);
    bool Save(const char* path);
    // Reads or writes the body of the track data file; false when the archive failed or what was
    // read is not a sound level.
    bool Serialize(lOldArchive& archive);
    // True when the build ran to its end (a track without race lines included); false when it
    // stopped at an error, which leaves the level partly filled.
    bool Build(LevelDesc* desc);

    // True when the level has race lines and a collision surface to race on.
    bool IsComplete() const;

    // Queries.
    lSphericalHarmonics* GetSHCoefficients() { return &m_skyLight; }
    int32_t GetTrianglesDrawn() const { return m_iTrianglesDrawn; }
    int32_t GetVerticesDrawn() const { return m_iVerticesDrawn; }
    int32_t GetLeavesDrawn() const { return m_iLeavesDrawn; }
    int32_t GetMeshesDrawn() const { return m_iMeshesDrawn; }
    LevelDesc* GetDesc() const { return m_pDesc; }
    float GetRaceStart() const { return m_fRaceStart; }
    float GetRaceEnd() const { return m_fRaceEnd; }
    void ResetTrackState() { m_cameraTrackState.segment = -1; }
    lSharedPtr<lMeshGeom> GetCollision() const { return m_pCollision; }
    lSharedPtr<TrackSplines> GetTrackSplines() const { return m_pTrackSplines; }
    lSharedPtr<IntroCamera> GetIntroCamera() const { return m_pIntroCamera; }
    lSharedPtr<LevelMeshTree> GetMeshTree() const { return m_pMeshTree; }
    // The material of the drawn surface a vertical ray from 1 m above the point meets first (within 50 m),
    // or null: which ground a racer stands on.
    const lSceneMeshMaterial* GetSurfaceBelow(const lmVector3& point) const;
    // Copies.
    lArray<float> GetCheckpoints() const { return m_checkpoints; }
    lArray<PickupData> GetPickups() const { return m_pickups; }
    lArray<PropData> GetProps() const { return m_props; }
    const lArray<lSharedPtr<lSceneLight>>& GetLights() const { return m_lights; }
    const lArray<lSharedPtr<lAnimNode>>& GetLightNodes() const { return m_lightNodes; }

    // The sky dome, then the level for the current view and projection of the renderer: opaque meshes
    // with the level's flag word, blended ones after them without depth writes. The options' flag word
    // is restored afterwards and their draw kind left at 0.
    void Render(lSceneMeshRenderOptions& options);
    SkyDome* GetSkyDome() const { return m_pSkyDome.Get(); }
    const RcPtr<lrTextureResourcePC>& GetSkyTexture() const { return m_pSkyTexture; }

    // The culling walk of one view: the camera's track distance picks a window of +-200 m along the
    // track (none with the track's bNoTCull), boxes outside it or outside the frustum are skipped,
    // opaque meshes are drawn at once and blended ones after all of them. Counts the statistics.
    void DrawVisible(const lmMatrix4& view, const lmMatrix4& projection, LevelDrawMesh draw, void* context);
    static LevelFrustum SetupFrustum(const lmMatrix4& view, const lmMatrix4& projection);
    void RenderBox(const LevelMeshTree& tree, int32_t box, const LevelFrustum& frustum, LevelDrawMesh draw,
                   void* context, float windowMin, float windowMax);
    // The track window of the last DrawVisible, widened by 100 m on each side.
    float GetDrawnMin() const { return m_fDrawnMin; }
    float GetDrawnMax() const { return m_fDrawnMax; }

    // Lighting and vertex diagnostics of the build's last stage.
    void CorrectUVs(const LevelDesc& desc);
    void FadeAllVerts();
    int FlagUVOverlimits(float minValue, float maxValue);
    int FlagVeryCloseTris(float planarTolerance, float minPolyDist, float maxPolyDist);
    void ApplyLighting(const LevelDesc& desc);

private:
    friend class LevelBuilder;

    // Frees every member and returns the level to its constructed state.
    void Clear();
    // The texture handles of every material's base layer, and the blend switch of blended meshes.
    void BindTextures();
    void MarkFoliage();
    // Checks what a load produced before anything uses it; false, with a log line, when unsound.
    bool Validate() const;

    lSharedPtr<TrackSplines> m_pTrackSplines;
    lSharedPtr<lMeshGeom> m_pCollision;
    lSharedPtr<LevelMeshTree> m_pMeshTree;
    lSphericalHarmonics m_skyLight;
    lArray<lSharedPtr<lSceneLight>> m_lights;
    lArray<lSharedPtr<lAnimNode>> m_lightNodes;
    float m_fRaceStart = 0.0f;
    float m_fRaceEnd = 0.0f;
    lArray<float> m_checkpoints;
    lArray<PropData> m_props;
    lSharedPtr<IntroCamera> m_pIntroCamera;
    lArray<PickupData> m_pickups;
    LevelDesc* m_pDesc = nullptr;
    int32_t m_iLeavesDrawn = 0;
    int32_t m_iMeshesDrawn = 0;
    int32_t m_iTrianglesDrawn = 0;
    int32_t m_iVerticesDrawn = 0;
    SplineSearchState m_cameraTrackState;
    float m_fDrawnMin = 0.0f;
    float m_fDrawnMax = 0.0f;
    lSharedPtr<SkyDome> m_pSkyDome;
    RcPtr<lrTextureResourcePC> m_pSkyTexture;
};

// A box's record in the track data file: 108 bytes.
void SerializeLevelBox(lOldArchive& archive, LevelObbBox& box);

// Byte-wise equality including the terminating NUL.
bool NameEquals(const char* a, const lString& b);
// '*' any run of characters, '?' any one character, others equal ignoring case.
bool WildcardMatch(const char* pattern, const char* text);
// True when a box's track range [boxMin, boxMax] meets the window [lo, hi]; on a looped track of the
// length, ranges that leave [0, length] are split across the seam first.
bool TrackRangesOverlap(float lo, float hi, float boxMin, float boxMax, bool looped, float length);

} // namespace Kelvane_lib
