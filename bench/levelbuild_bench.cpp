// The first run on a large track: the level built from its track scene and written as the track data
// file, then (for comparison) the second run that reads the file. The track is generated here: eight
// tiles of rolling terrain, 200,000 triangles in all, each tile its own texture, with an oval race
// course marked by its three race lines, start, finish and two checkpoints; every surface collides.
#include "data/gamedata.h"
#include "data/trackdesc.h"
#include "level/level.h"

#include "kelvane/math/lmgeom.h"
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenodes.h"

#include "leveltesting.h"
#include "memory_stream.h"
#include "quiet_log.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Kelvane_lib;

namespace {

// Generates a track on disk and times the construction of a Level from it, with and without the
// data file in place. Tile, Line and NullAt make scene nodes from one height function, WriteTrack
// gathers them under a group and saves it through an archive, and Desc points a level description
// at the result. Both benchmarks share one Track, built on first use, which prepares collision,
// the temporary folder and the data root before a Level is made and removes the folder at exit.
constexpr int kTilesX = 4, kTilesZ = 2;
// A tile has 126 x 101 = 12,726 vertices, so its indices fit in 16 bits; counts above 65,536
// vertices would make the cast in Tile wrap.
constexpr int kQuadsX = 125, kQuadsZ = 100; // per tile: 25,000 triangles
constexpr float kCell = 2.0f;
// The ground spans x -500 to 500 and z -200 to 200, so even the outer line, with radii 408 and
// 158, stays over it.
constexpr float kOvalX = 400.0f, kOvalZ = 150.0f, kHalfWidth = 8.0f;
constexpr int kLinePoints = 180;
const char kModel[] = "3d/tracks/big.scn";

float Height(float x, float z) { return 3.0f * std::sin(x / 40.0f) * std::cos(z / 30.0f) + 1.5f * std::sin(x / 13.0f + z / 17.0f); }

lmMatrix4 At(const lmVector3& p)
{
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    M[3][0] = p.x, M[3][1] = p.y, M[3][2] = p.z;
    return M;
}

void Adopt(lSceneNode* parent, lSceneNode* child)
{
    parent->m_children.Append(child);
    child->m_parent = parent;
}

lSceneMesh* Tile(int tx, int tz)
{
    // Centres the grid on the origin: tx 0 runs from -500 to -250, exactly where tx 1 starts, so
    // neighbouring tiles meet without a gap.
    const float x0 = (float(tx) - kTilesX * 0.5f) * kQuadsX * kCell;
    const float z0 = (float(tz) - kTilesZ * 0.5f) * kQuadsZ * kCell;
    const std::string name = "ground" + std::to_string(tz * kTilesX + tx);
    lSceneMesh* mesh = new lSceneMesh;
    mesh->m_name = name.c_str();
    mesh->SetLocalMatrix(At(lmVector3(0, 0, 0)));
    lSceneMeshSurface& s = mesh->m_surfaceList[mesh->m_surfaceList.AddDefault()];
    s.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    s.m_pMaterial = new lSceneMeshMaterial;
    s.m_pMaterial->m_name = name.c_str();
    s.m_pMaterial->m_layers[lSceneMeshMaterial::kBaseLayer].m_name = name.c_str();
    for (int j = 0; j <= kQuadsZ; ++j)
        for (int i = 0; i <= kQuadsX; ++i) {
            const float x = x0 + kCell * float(i), z = z0 + kCell * float(j);
            lSceneMeshVertex v{};
            v.m_position[0] = x, v.m_position[1] = Height(x, z), v.m_position[2] = z;
            v.m_normal[1] = 1.0f;
            v.m_colour[0] = v.m_colour[1] = v.m_colour[2] = v.m_colour[3] = 1.0f;
            v.m_u = float(i) * 0.25f, v.m_v = float(j) * 0.25f;
            s.m_vertices.Append(v);
        }
    for (int j = 0; j < kQuadsZ; ++j)
        for (int i = 0; i < kQuadsX; ++i) {
            // Corners of one quad: a and b on row j, c and d on the next. The first quad has 0, 1,
            // 126 and 127, giving triangles 0-126-1 and 1-126-127, both wound to face up by the
            // right-hand rule.
            const int a = j * (kQuadsX + 1) + i, b = a + 1, c = a + kQuadsX + 1, d = c + 1;
            for (int k : {a, c, b, b, c, d})
                s.m_indices.Append(uint16_t(k));
        }
    return mesh;
}

// The scale argument is a length added to both radii, not a factor: -8 gives an oval of 392 by
// 142. The point lies 1 above the terrain at its own x and z.
lmVector3 OnOval(float scale, float t)
{
    const float x = (kOvalX + scale) * std::cos(t), z = (kOvalZ + scale) * std::sin(t);
    return lmVector3(x, Height(x, z) + 1.0f, z);
}

lSceneShape* Line(const char* name, float offset)
{
    lSceneShape* shape = new lSceneShape;
    shape->m_name = name;
    // Points are 2 degrees apart and stop at 358, so the first is not repeated at the end.
    for (int i = 0; i < kLinePoints; ++i)
        shape->m_points.Append(OnOval(offset, 6.2831853f * float(i) / float(kLinePoints)));
    return shape;
}

lSceneNode* NullAt(const char* name, const lmVector3& p)
{
    lSceneNull* node = new lSceneNull;
    node->m_name = name;
    node->SetLocalMatrix(At(p));
    return node;
}

void WriteTrack(const std::filesystem::path& root)
{
    lSceneNode* scene = new lSceneGroup;
    scene->m_name = "big";
    for (int tz = 0; tz < kTilesZ; ++tz)
        for (int tx = 0; tx < kTilesX; ++tx)
            Adopt(scene, Tile(tx, tz));
    Adopt(scene, Line("CenterLine", 0.0f));
    Adopt(scene, Line("LeftLine", -kHalfWidth));
    Adopt(scene, Line("RightLine", kHalfWidth));
    Adopt(scene, NullAt("Start", OnOval(0.0f, 0.0f)));
    Adopt(scene, NullAt("Finish", OnOval(0.0f, 0.0f)));
    Adopt(scene, NullAt("CheckPoint01", OnOval(0.0f, 2.0f)));
    Adopt(scene, NullAt("CheckPoint02", OnOval(0.0f, 4.0f)));
    test::MemoryStream stream;
    {
        // The inner block destroys the archive before the stream's bytes are used, so anything it
        // writes on destruction is included.
        lOldArchive archive(&stream, lOldArchive::kSaving);
        archive.SerializeObject(scene);
    }
    delete scene;
    std::filesystem::create_directories(root / "3d/tracks");
    std::ofstream(root / kModel, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.Bytes().data()), std::streamsize(stream.Bytes().size()));
}

// The test ring's description over the generated scene, with budgets that let it through.
LevelDesc Desc()
{
    LevelDesc desc = test::RingDesc();
    desc.sectionName = "big";
    desc.name = "Big";
    desc.model = kModel;
    desc.pickupName = "";
    desc.maxTotalVerts = 1000000;
    desc.maxTotalTris = 1000000;
    desc.maxTotalTexelCount = 100000000;
    return desc;
}

struct Track {
    std::filesystem::path root;
    LevelDesc desc = Desc();
    Track()
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array, not a literal.
        char pattern[] = "/tmp/levelbuild_bench_XXXXXX";
        root = mkdtemp(pattern);
        test::QuietLog();
        lmGeom::InitCollision();
        lMeshGeom::RegisterColliders();
        WriteTrack(root);
        GameData::SetRoot((root.string() + "/").c_str());
    }
    ~Track() { std::filesystem::remove_all(root); }
    std::filesystem::path DataFile() const { return root / (std::string(desc.sectionName.CStr()) + ".pc.trk"); }
};

Track& TheTrack()
{
    static Track track;
    return track;
}

// The first run: no track data file, so the level is built and the file written.
void BM_LevelBuildAndSave(benchmark::State& state)
{
    Track& track = TheTrack();
    bool complete = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Without the removal, later iterations would find the file the first one wrote; the
        // deletion itself is kept off the clock.
        std::filesystem::remove(track.DataFile());
        state.ResumeTiming();
        // The level is destroyed at the end of the loop body with the clock running, so its
        // teardown is timed too.
        Level level(&track.desc);
        complete = complete && level.IsComplete();
    }
    if (!complete || !std::filesystem::exists(track.DataFile()))
        state.SkipWithError("the level did not build");
}

// Later runs: the track data file is read.
void BM_LevelLoad(benchmark::State& state)
{
    Track& track = TheTrack();
    // If this benchmark is run alone through a filter, no build has left the file, so one untimed
    // level writes it.
    if (!std::filesystem::exists(track.DataFile()))
        Level built(&track.desc);
    for (auto _ : state) {
        Level level(&track.desc);
        benchmark::DoNotOptimize(level.IsComplete());
    }
}

} // namespace

BENCHMARK(BM_LevelBuildAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
