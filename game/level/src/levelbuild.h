// The level build's working parts: turning a track scene, as the modelling tool exports it, into the
// run-time form of a Level. Every step writes progress lines that track authors read, so their texts
// are fixed.
#pragma once

#include "level/level.h"

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/math/lmtri.h"

#include <cstdint>

namespace Kelvane_lib {

class LevelDesc;
class lAnimNode;
class lSceneMesh;
class lSceneMeshSurface;
class lSceneNode;

// One chunk of the collision mesh, small enough for 16-bit indices.
struct Triset {
    lArray<lmVector3> vertexList;
    lArray<uint16_t> indexList;
};

struct TextureSizes {
    lString name;
    int32_t texels;
    int32_t width;
    int32_t height;
};

namespace LevelScene {
// A track scene (or its intro camera animation) read as a loose file below the data root. With a
// folder in the path, material textures are named from that folder.
lSceneNode* Load(const char* path);
lAnimNode* LoadAnimation(const char* path);
} // namespace LevelScene

// The size of a native image from its header, each value kept when its chunk is not where expected.
void ReadLmgSize(const char* path, int32_t& width, int32_t& height);

// The collision surfaces' triangles with shared vertices merged, cut into chunks.
bool BuildCollisionChunks(lArray<Triset>& trisets, const lArray<lSceneMeshSurface>& surfaces,
                          const lArray<int32_t>& collision, const lArray<bool>& flip);
// The triangles of one index list over one position list, in chunks of at most 60002 vertices.
bool SplitIntoTrisets(lArray<Triset>& trisets, const lArray<lmVector3>& positions, const lArray<int32_t>& indices);

// A box of the drawing tree before its meshes are sorted in: where it lies, the world mesh's
// triangles (numbered over the surfaces in order) under a leaf, and its children (-1 for none).
struct LevelBoxNode {
    lmMatrix4 inverseMatrix;
    lmVector3 halfExtents;
    lArray<int32_t> triangles;
    int32_t childA = -1;
    int32_t childB = -1;
};
// The boxes of the OBB tree over the world mesh; node 0 is the root.
lArray<LevelBoxNode> LevelBoxNodes(const lSceneMesh& world);
// The world mesh's surfaces sorted under the boxes: returns the new box's index.
int32_t AddLevelBox(LevelMeshTree& tree, const lArray<LevelBoxNode>& nodes, int32_t node, const lSceneMesh& world);

// The point of the triangle nearest to the point: a corner, on an edge or inside.
lmVector3 TriangleProximity(const lmTri<float>& triangle, const lmVector3& point);

// Lower-cased ASCII letters.
lString LowerCase(const lString& text);
bool StartsWith(const char* text, const char* prefix);
bool EqualsIgnoringCase(const char* a, const char* b);
bool ContainsText(const char* text, const char* part);

class LevelBuilder {
public:
    LevelBuilder(Level& level, LevelDesc& desc);
    ~LevelBuilder();
    LevelBuilder(const LevelBuilder&) = delete;
    LevelBuilder& operator=(const LevelBuilder&) = delete;

    bool Run();

private:
    bool LoadScene();
    void TakeMarkers();
    void TakeLights();
    void TakeProps();
    void TakePickups();
    void TakeIntroCamera();
    void CollectWorldMesh();
    void BuildCollision();
    void RemoveHiddenSurfaces();
    bool MergeSurfaces();
    void SetRoadAddressing();
    bool CheckTextures();
    void BuildRaceLines();
    void PlaceRaceEnds();
    void PlaceCheckpoints();
    void BuildBoxTree();
    void Light();

    // The nodes of the scene in walk order, as they are when called.
    lArray<lSceneNode*> SceneNodes() const;
    bool InScene(const lSceneNode* node) const;
    // Translation of the node's world matrix times the model matrix.
    lmVector3 WorldPoint(lSceneNode* node) const;
    void Detach(lSceneNode* node);
    void ReverseTrack(const char* reason);

    Level& m_level;
    LevelDesc& m_desc;
    lmMatrix4 m_model;
    lSceneNode* m_pScene = nullptr; // owned
    lmVector3 m_vRaceStart;
    lmVector3 m_vRaceEnd;
    bool m_bRaceStart = false;
    bool m_bRaceEnd = false;
    lArray<lmVector3> m_checkpointPoints;
    lSceneMesh* m_pWorld = nullptr; // owned
    lArray<int32_t> m_collision;
    lArray<bool> m_flip;
    int m_iWarnings = 0;
};

} // namespace Kelvane_lib
