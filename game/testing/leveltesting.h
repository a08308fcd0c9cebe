// Fixtures for the level tests: a small ring-road track scene written with the engine's own scene
// classes, its track description, and a writer of track data files field by field.
#pragma once

#include "data/trackdesc.h"
#include "level/level.h"

#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenodes.h"

#include <functional>
#include <string>
#include <vector>

class TempDir;

namespace Kelvane_lib::test {

constexpr float kRingRadius = 45.0f;
constexpr int kRingSegments = 32;
constexpr const char* kRingModel = "3d/tracks/ring.scn";

// What the ring scene holds; each part can be left out or changed before it is written.
struct RingScene {
    bool raceLines = true;
    bool introCamera = true;
    // Extra meshes, added under the root.
    std::vector<lSceneMesh*> extra;
};

// Writes the scene (and its intro camera animation) below the folder.
void WriteRingScene(const TempDir& dir, const RingScene& scene = RingScene());
LevelDesc RingDesc();

// A surface of quads: each quad is four corners, two triangles.
lSceneMeshSurface QuadSurface(const std::vector<lmVector3>& corners, const char* material, const char* texture);
lSceneMesh* MeshNode(const char* name, const lmVector3& at, std::vector<lSceneMeshSurface> surfaces = {});

// The bytes of an object archive holding the object graph.
std::string ArchiveBytes(lObject* root);

// The body of a level as its writer produces it, into memory.
std::vector<uint8_t> SavedLevel(Level& level);

// A track data file field by field, for files no build makes: older versions and damage.
struct LevelFileSpec {
    uint32_t version = Level::kFileVersion;
    std::vector<PickupData> pickups;
    bool introCamera = true;
    std::vector<PropData> props;
    std::vector<float> checkpoints;
    float raceStart = 0.0f;
    float raceEnd = 0.0f;
    bool collision = true;
    TrackSplines* splines = nullptr; // written when given; stays the caller's
    std::vector<LevelObbBox> boxes;
    std::vector<lSceneMesh*> opaque;  // written, then deleted
    std::vector<lSceneMesh*> blended; // written, then deleted
    float skyLight[27] = {};
    std::vector<lSceneLight*> lights; // written, then deleted
    // Changes the bytes after they are written.
    std::function<void(std::vector<uint8_t>&)> damage;
};
std::vector<uint8_t> WriteLevelFile(LevelFileSpec spec);
// A root box over the first `opaque` opaque and `blended` blended meshes.
LevelObbBox RootBox(uint32_t opaque, uint32_t blended);

// Loads the bytes into a level with no description.
bool LoadLevel(Level& level, const TempDir& dir, const std::vector<uint8_t>& bytes);

} // namespace Kelvane_lib::test
