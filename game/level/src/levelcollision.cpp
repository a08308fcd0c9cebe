// The collision mesh of a level: the collision surfaces' triangles in one list, vertices closer than
// 5 cm on every axis merged, then cut into chunks whose vertices 16-bit indices can reach.
#include "levelbuild.h"

#include "kelvane/platform/llog.h"
#include "kelvane/scene/lscenemesh.h"

#include <cmath>
#include <vector>

namespace Kelvane_lib {

namespace {

constexpr float kWeldDistance = 0.05f;
constexpr int kChunkVertices = 60000;

bool Close(const lmVector3& a, const lmVector3& b)
{
    return lmFabs(a.x - b.x) < kWeldDistance && lmFabs(a.y - b.y) < kWeldDistance && lmFabs(a.z - b.z) < kWeldDistance;
}

// The cell of a 5 cm grid a position falls in; points close enough to merge lie in neighbouring cells.
int64_t Cell(float v)
{
    const double c = std::floor(double(v) / double(kWeldDistance));
    return c < -1e15 ? int64_t(-1e15) : (c > 1e15 ? int64_t(1e15) : int64_t(c));
}

struct CellId {
    int64_t x, y, z;
    bool operator==(const CellId& o) const { return x == o.x && y == o.y && z == o.z; }
};

uint64_t Mix(const CellId& c)
{
    uint64_t h = uint64_t(c.x) * 0x9E3779B97F4A7C15ull ^ uint64_t(c.y) * 0xC2B2AE3D27D4EB4Full ^
                 uint64_t(c.z) * 0x165667B19E3779F9ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

// The vertices of each occupied cell, in ascending order, in one open-addressed table of cells.
class CellTable {
public:
    explicit CellTable(int vertices) : m_next(size_t(vertices), -1)
    {
        size_t size = 16;
        while (size < size_t(vertices) * 2)
            size <<= 1;
        m_cells.assign(size, CellId{0, 0, 0});
        m_heads.assign(size, -1);
    }
    // Vertices go in from the last to the first, so each cell lists them in ascending order.
    void Push(const CellId& cell, int32_t vertex)
    {
        const size_t slot = Find(cell);
        m_cells[slot] = cell;
        m_next[size_t(vertex)] = m_heads[slot];
        m_heads[slot] = vertex;
    }
    int32_t First(const CellId& cell) const { return m_heads[Find(cell)]; }
    int32_t Next(int32_t vertex) const { return m_next[size_t(vertex)]; }

private:
    size_t Find(const CellId& cell) const
    {
        const size_t mask = m_cells.size() - 1;
        size_t slot = size_t(Mix(cell)) & mask;
        while (m_heads[slot] != -1 && !(m_cells[slot] == cell))
            slot = (slot + 1) & mask;
        return slot;
    }

    std::vector<CellId> m_cells;
    std::vector<int32_t> m_heads; // -1: an empty slot
    std::vector<int32_t> m_next;
};

bool IsFinite(const lmVector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// map[j] = i for every later vertex j close to a vertex i that is not merged itself, a later i
// overwriting an earlier one. A grid of cells bounds the pairs worth comparing.
std::vector<int32_t> WeldMap(const lArray<lmVector3>& positions)
{
    const int n = positions.Size();
    std::vector<int32_t> map(static_cast<size_t>(n), -1);
    CellTable cells(n);
    for (int i = n - 1; i >= 0; --i) {
        const lmVector3& p = positions[i];
        if (IsFinite(p))
            cells.Push(CellId{Cell(p.x), Cell(p.y), Cell(p.z)}, i);
    }
    for (int i = 0; i < n; ++i) {
        const lmVector3& p = positions[i];
        if (map[size_t(i)] != -1 || !IsFinite(p))
            continue;
        const CellId c{Cell(p.x), Cell(p.y), Cell(p.z)};
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    for (int32_t j = cells.First(CellId{c.x + dx, c.y + dy, c.z + dz}); j != -1; j = cells.Next(j)) {
                        if (j > i && Close(p, positions[j]))
                            map[size_t(j)] = i;
                    }
                }
            }
        }
    }
    return map;
}

} // namespace

bool BuildCollisionChunks(lArray<Triset>& trisets, const lArray<lSceneMeshSurface>& surfaces,
                          const lArray<int32_t>& collision, const lArray<bool>& flip)
{
    lPrintf("Deduplicating vertices for collision mesh...");
    lArray<lmVector3> positions;
    lArray<int32_t> indices;
    for (int k = 0; k < collision.Size(); ++k) {
        const lSceneMeshSurface& surface = surfaces[collision[k]];
        const int32_t base = positions.Size();
        for (const lSceneMeshVertex& v : surface.m_vertices)
            positions.Append(lmVector3(v.m_position[0], v.m_position[1], v.m_position[2]));
        // The winding turns when exactly one of the flip list and the surface's own word asks for it.
        const bool turn = flip[k] != (surface.m_uCullMode != 0);
        for (int t = 0; t + 2 < surface.m_indices.Size(); t += 3) {
            const int32_t a = base + surface.m_indices[t];
            const int32_t b = base + surface.m_indices[t + 1];
            const int32_t c = base + surface.m_indices[t + 2];
            indices.Append(turn ? c : a);
            indices.Append(b);
            indices.Append(turn ? a : c);
        }
    }
    const std::vector<int32_t> map = WeldMap(positions);
    for (int32_t& index : indices) {
        if (map[size_t(index)] != -1)
            index = map[size_t(index)];
    }
    lPrintf("Ok\n");
    lPrintf("Splitting collision mesh into 64k triangle chunks...");
    if (!SplitIntoTrisets(trisets, positions, indices))
        return false;
    lPrintf("Ok\n");
    return true;
}

bool SplitIntoTrisets(lArray<Triset>& trisets, const lArray<lmVector3>& positions, const lArray<int32_t>& indices)
{
    // The local index of each global vertex in the current chunk, -1 when it has none yet; the
    // chunk's own list of global indices resets it when a chunk is closed.
    std::vector<int32_t> local(size_t(positions.Size()), -1);
    lArray<int32_t> vertMap;
    Triset* triset = nullptr;
    for (int t = 0; t + 2 < indices.Size(); t += 3) {
        if (!triset || triset->vertexList.Size() >= kChunkVertices) {
            for (int32_t global : vertMap)
                local[size_t(global)] = -1;
            vertMap.Reset();
            const int index = trisets.AddDefault();
            if (index < 0)
                return false;
            triset = &trisets[index];
        }
        for (int k = 0; k < 3; ++k) {
            const int32_t global = indices[t + k];
            int32_t newVertexIndex = local[size_t(global)];
            if (newVertexIndex == -1) {
                newVertexIndex = vertMap.Append(global);
                triset->vertexList.Append(positions[global]);
                local[size_t(global)] = newVertexIndex;
            }
            if (vertMap.Size() != triset->vertexList.Size()) {
                lPrintf("Error: vertMap.Size() != triset.vertexList.Size() \n");
                return false;
            }
            if (newVertexIndex == -1) {
                lPrintf("Error: newVertexIndex == -1\n");
                return false;
            }
            triset->indexList.Append(uint16_t(newVertexIndex));
        }
    }
    return true;
}

} // namespace Kelvane_lib
