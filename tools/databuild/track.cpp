/*
 * Builds the demo track from one closed centre line and stores its scene and its menu picture.
 * TrackLayout tabulates the loop with the distance covered at each point, and then answers for any
 * distance where the centre lies, which way it heads and how high it is. TrackScene turns those
 * answers into meshes, race lines and markers under one root node, and TopView draws the same loop
 * as an image. AddTrack runs both on one layout, so scene and picture agree.
 */
#include "track.h"

#include "canvas.h"
#include "content.h"
#include "mesh.h"
#include "textures.h"

#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenodes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace databuild {

using namespace Kelvane_lib;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kDenseSamples = 4096;
constexpr float kRowSpacing = 2.0f;  // road rows
constexpr float kLineSpacing = 4.0f; // race line points
constexpr float kLineHeight = 1.0f;  // race line points above the road; the build drops them onto it
constexpr float kTerrainCell = 8.0f;
constexpr float kTerrainMargin = 60.0f;

float Radius(float theta) { return 85.0f * (1.0f + 0.22f * std::cos(2.0f * theta) + 0.08f * std::sin(3.0f * theta)); }

float Smooth(float t)
{
    // Without the clamp the cubic would run off outside 0 to 1. It is level at both ends, so a
    // blend starts and stops without a crease; 0.25 gives 0.156.
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

// Samples the loop at equal angles, then adds up the chords, since equal angles are not equal
// distances. The last sample falls on the first again, so the table includes the closing piece.
// The samples are flat, so distances are measured in plan, without the climbs.
TrackLayout::TrackLayout()
{
    m_dense.reserve(kDenseSamples + 1);
    for (int k = 0; k <= kDenseSamples; ++k) {
        const float theta = 2.0f * kPi * float(k) / float(kDenseSamples);
        const float r = Radius(theta);
        m_dense.emplace_back(r * std::cos(theta), 0.0f, r * std::sin(theta));
    }
    m_denseS.push_back(0.0f);
    for (size_t k = 1; k < m_dense.size(); ++k)
        m_denseS.push_back(m_denseS.back() + std::sqrt(lmVector3::DistanceSquared(m_dense[k], m_dense[k - 1])));
    m_length = m_denseS.back();
    m_jumpStart = std::round(0.55f * m_length);
}

float TrackLayout::Height(float s) const
{
    // The second fmod brings negative distances into the lap as well: -1 becomes length - 1.
    // Callers can therefore step over the start of the lap in either direction.
    s = std::fmod(std::fmod(s, m_length) + m_length, m_length);
    const float w = 2.0f * kPi / m_length;
    // Two and three whole waves per lap, so the height meets itself where the lap closes.
    float h = 1.2f * std::sin(2.0f * w * s) + 0.8f * std::sin(3.0f * w * s + 1.0f);
    // Tabletop: 12 degrees up over 6 m, a 10 m top, 7 degrees down.
    const float top = 6.0f * std::tan(12.0f * kPi / 180.0f);
    // The top is 6 * tan(12 degrees) = 1.275 m high and the way down takes 10.4 m, so the jump is
    // about 26.4 m long. It is measured from the wrapped s and so has to end before the lap does.
    const float down = top / std::tan(7.0f * kPi / 180.0f);
    const float j = s - m_jumpStart;
    if (j > 0.0f && j < 6.0f)
        h += j / 6.0f * top;
    else if (j >= 6.0f && j < 16.0f)
        h += top;
    else if (j >= 16.0f && j < 16.0f + down)
        h += top * (1.0f - (j - 16.0f) / down);
    return h;
}

TrackLayout::Frame TrackLayout::At(float s) const
{
    s = std::fmod(std::fmod(s, m_length) + m_length, m_length);
    // Finds the first sample beyond s, which ends the segment that holds s. The clamp keeps i - 1
    // and i inside the table: s = 0 gives i = 1 and t = 0.
    const size_t k = size_t(std::upper_bound(m_denseS.begin(), m_denseS.end(), s) - m_denseS.begin());
    const size_t i = std::clamp<size_t>(k, 1, m_dense.size() - 1);
    const float t = (s - m_denseS[i - 1]) / (m_denseS[i] - m_denseS[i - 1]);
    Frame f;
    f.centre = m_dense[i - 1] + (m_dense[i] - m_dense[i - 1]) * t;
    f.centre.y = Height(s);
    f.tangent = Normalised(m_dense[i] - m_dense[i - 1]);
    // A quarter turn of the tangent in plan: (0, 0, 1) gives (1, 0, 0). The way the loop runs,
    // this points outward, so negative lateral offsets lie on the inside. Both vectors stay level;
    // the climb is in slope alone.
    f.right = lmVector3(f.tangent.z, 0.0f, -f.tangent.x);
    // The slope is the rise over half a metre centred on s, which softens the corners of the jump.
    const float ds = 0.25f;
    f.slope = (Height(s + ds) - Height(s - ds)) / (2.0f * ds);
    return f;
}

float TrackLayout::DistanceFrom(float x, float z, float* along) const
{
    float best = 1e30f;
    // Tries every fourth sample, less than 0.8 m apart, and returns the distance in plan to the
    // nearest one, not to the line between two. The last entry is left out because it repeats the
    // first. along may be null.
    for (size_t k = 0; k + 1 < m_dense.size(); k += 4) {
        const float dx = m_dense[k].x - x, dz = m_dense[k].z - z;
        const float d = dx * dx + dz * dz;
        if (d < best) {
            best = d;
            if (along)
                *along = m_denseS[k];
        }
    }
    return std::sqrt(best);
}

float TrackLayout::MinimumRadius() const
{
    float smallest = 1e30f;
    const size_t step = 16;
    for (size_t k = step; k + step < m_dense.size(); k += step) {
        const lmVector3 a = m_dense[k - step], b = m_dense[k], c = m_dense[k + step];
        const float ab = std::sqrt(lmVector3::DistanceSquared(a, b)), bc = std::sqrt(lmVector3::DistanceSquared(b, c)),
                    ca = std::sqrt(lmVector3::DistanceSquared(c, a));
        // Twice the triangle's area, so the circle through the points has radius ab * bc * ca / (2
        // * area2). For (10, 0), (0, 10) and (-10, 0) that is 14.14 * 14.14 * 20 / 400 = 10.
        // Points in a straight line give 0 and are skipped, as they would divide by zero.
        const float area2 = std::fabs(Cross(b - a, c - a).y);
        if (area2 > 0.0f)
            smallest = std::min(smallest, ab * bc * ca / (2.0f * area2));
    }
    return smallest;
}

namespace {

lmVector3 Up() { return {0.0f, 1.0f, 0.0f}; }

// The surface normal of the road at a frame, tilted by the slope and by a lateral rise.
lmVector3 SurfaceNormal(const TrackLayout::Frame& f, float lateralSlope)
{
    // Tangent and right are level unit vectors, so subtracting each rise leaves a vector at right
    // angles to the surface. A slope of 0.2 gives 0.98 up and 0.196 backwards.
    return Normalised(Up() - f.tangent * f.slope - f.right * lateralSlope);
}

struct Rows {
    int count;
    float spacing;
};

Rows RoadRows(const TrackLayout& layout)
{
    // Rounds the count, then adjusts the spacing so that the rows fit the lap: 501 m gives 251
    // rows of 1.996 m. Road and berms share these rows, so their edges meet vertex by vertex.
    const int count = int(std::lround(layout.Length() / kRowSpacing));
    return {count, layout.Length() / float(count)};
}

// A strip along the loop: for every row, points at the given lateral offsets with heights above the
// road; the last row repeats the first with its own v so that the texture keeps running.
lSceneMeshSurface Ribbon(const TrackLayout& layout, const std::vector<float>& lateral, const std::vector<float>& rise,
                         float vRepeat, const MaterialSpec& material)
{
    // lateral needs at least two offsets in rising order, and rise a height for each; the slopes
    // and u below divide by the differences.
    const Rows rows = RoadRows(layout);
    MeshBuilder mesh;
    std::vector<std::vector<uint16_t>> ids;
    for (int i = 0; i <= rows.count; ++i) {
        const float s = float(i) * rows.spacing;
        const TrackLayout::Frame f = layout.At(s);
        std::vector<uint16_t> row;
        for (size_t j = 0; j < lateral.size(); ++j) {
            // Each point takes the slope of the piece to its right; the last has none and uses the
            // piece before it.
            const size_t k = j + 1 < lateral.size() ? j : j - 1;
            const float lateralSlope = (rise[k + 1] - rise[k]) / (lateral[k + 1] - lateral[k]);
            const lmVector3 p = f.centre + f.right * lateral[j] + Up() * rise[j];
            const float u = (lateral[j] - lateral.front()) / (lateral.back() - lateral.front());
            row.push_back(mesh.AddVertexRaw(p, SurfaceNormal(f, lateralSlope), u, s / vRepeat));
        }
        ids.push_back(row);
    }
    // Goes round each quad to the right, then forward, the same turn as in Terrain. Offsets in
    // falling order would reverse it.
    for (int i = 0; i < rows.count; ++i)
        for (size_t j = 0; j + 1 < lateral.size(); ++j)
            mesh.AddQuad(ids[i][j], ids[i][j + 1], ids[i + 1][j + 1], ids[i + 1][j]);
    return mesh.Build(MakeMaterial(material));
}

lSceneMesh* MeshNode(lSceneNode* root, const char* name, std::initializer_list<lSceneMeshSurface> surfaces)
{
    lSceneMesh* mesh = Attach(root, MakeNode<lSceneMesh>(name));
    for (const lSceneMeshSurface& s : surfaces)
        mesh->m_surfaceList.Append(s);
    return mesh;
}

lSceneMeshSurface Terrain(const TrackLayout& layout)
{
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    for (float s = 0.0f; s < layout.Length(); s += 2.0f) {
        const lmVector3 c = layout.At(s).centre;
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x), minZ = std::min(minZ, c.z), maxZ = std::max(maxZ, c.z);
    }
    // Rounded down to a whole cell, so the grid lies on multiples of 8 and the grass coordinates
    // are whole numbers at the vertices.
    const float x0 = std::floor((minX - kTerrainMargin) / kTerrainCell) * kTerrainCell;
    const float z0 = std::floor((minZ - kTerrainMargin) / kTerrainCell) * kTerrainCell;
    const int nx = int(std::ceil((maxX + kTerrainMargin - x0) / kTerrainCell));
    const int nz = int(std::ceil((maxZ + kTerrainMargin - z0) / kTerrainCell));
    const float corridor = TrackLayout::kRoadHalfWidth + TrackLayout::kBermWidth;
    // Under the road and berms the ground lies below them; further out it rises to the berm top and
    // then blends into gentle hills.
    std::vector<float> height(size_t((nx + 1) * (nz + 1))), distance(height.size());
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float x = x0 + i * kTerrainCell, z = z0 + j * kTerrainCell;
            float along = 0.0f;
            const float d = layout.DistanceFrom(x, z, &along);
            const float road = layout.Height(along);
            const float hills = 1.5f * std::sin(x / 45.0f) * std::cos(z / 50.0f) - 0.5f;
            const size_t k = size_t(j * (nx + 1) + i);
            distance[k] = d;
            // Past the corridor the blend takes 30 m: 15 m out the ground is halfway between berm
            // top and hills, and from 30 m on only the hills count.
            height[k] = d <= corridor + 0.5f ? road - 0.6f
                                             : road + TrackLayout::kBermRise +
                                                   (hills - road - TrackLayout::kBermRise) * Smooth((d - corridor) / 30.0f);
        }
    // Clamped, so that a vertex on the rim gets its own height in place of a neighbour it lacks.
    auto at = [&](int i, int j) { return height[size_t(std::clamp(j, 0, nz) * (nx + 1) + std::clamp(i, 0, nx))]; };
    MeshBuilder mesh;
    std::vector<uint16_t> ids(height.size());
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float x = x0 + i * kTerrainCell, z = z0 + j * kTerrainCell;
            const lmVector3 n = Normalised(lmVector3((at(i - 1, j) - at(i + 1, j)) / (2 * kTerrainCell), 1.0f,
                                                     (at(i, j - 1) - at(i, j + 1)) / (2 * kTerrainCell)));
            ids[size_t(j * (nx + 1) + i)] = mesh.AddVertexRaw({x, at(i, j), z}, n, x / kTerrainCell, z / kTerrainCell);
        }
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            const size_t a = size_t(j * (nx + 1) + i), b = a + 1, c = a + size_t(nx + 1) + 1, d = a + size_t(nx + 1);
            // A cell that lies wholly under the road and berms is left out.
            if (distance[a] < corridor && distance[b] < corridor && distance[c] < corridor && distance[d] < corridor)
                continue;
            mesh.AddQuad(ids[a], ids[b], ids[c], ids[d]);
        }
    return mesh.Build(MakeMaterial({"grass", "grass", true, true}));
}

// Invisible walls beyond the berms, facing the road: kept for collision, never drawn.
lSceneMeshSurface Walls(const TrackLayout& layout)
{
    const Rows rows = RoadRows(layout);
    MeshBuilder mesh;
    for (float side : {-1.0f, 1.0f}) {
        std::vector<std::pair<uint16_t, uint16_t>> ids;
        for (int i = 0; i <= rows.count; ++i) {
            const TrackLayout::Frame f = layout.At(float(i) * rows.spacing);
            const lmVector3 base = f.centre + f.right * (side * TrackLayout::kWallOffset);
            const lmVector3 inward = f.right * -side;
            // Foot and top follow the height of the road's centre, not that of the terrain below
            // the wall.
            ids.emplace_back(mesh.AddVertexRaw(base - Up() * 1.0f, inward, 0, 0), mesh.AddVertexRaw(base + Up() * 2.0f, inward, 0, 1));
        }
        for (int i = 0; i < rows.count; ++i)
            mesh.AddQuad(ids[i].first, ids[i + 1].first, ids[i + 1].second, ids[i].second);
    }
    return mesh.Build(MakeMaterial({"collision", ""}));
}

lSceneMeshSurface StartGrid(const TrackLayout& layout)
{
    MeshBuilder mesh;
    const float s0 = TrackLayout::kStartDistance - 1.5f, s1 = TrackLayout::kStartDistance + 1.5f;
    uint16_t ids[2][2];
    for (int a = 0; a < 2; ++a) {
        const TrackLayout::Frame f = layout.At(a ? s1 : s0);
        for (int b = 0; b < 2; ++b) {
            const float lateral = b ? TrackLayout::kRoadHalfWidth : -TrackLayout::kRoadHalfWidth;
            // Lifted by 2 cm, as a quad lying in the plane of the road would flicker against it.
            ids[a][b] = mesh.AddVertexRaw(f.centre + f.right * lateral + Up() * 0.02f, SurfaceNormal(f, 0.0f), float(b),
                                          float(a));
        }
    }
    mesh.AddQuad(ids[0][0], ids[0][1], ids[1][1], ids[1][0]);
    return mesh.Build(MakeMaterial({"startgrid", "finish-grid"}));
}

// A race line: points along the track at a lateral offset, 1 m above the road, the first not repeated.
void Line(lSceneNode* root, const TrackLayout& layout, const char* name, float lateral)
{
    lSceneShape* shape = Attach(root, MakeNode<lSceneShape>(name));
    // With a rounded count the spacing comes out even all round, the gap from last point to first
    // included: 501 m gives 125 points 4.008 m apart.
    const int count = int(std::lround(layout.Length() / kLineSpacing));
    for (int i = 0; i < count; ++i) {
        const TrackLayout::Frame f = layout.At(float(i) * layout.Length() / float(count));
        shape->m_points.Append(f.centre + f.right * lateral + Up() * kLineHeight);
    }
}

template <class Node>
Node* Placed(lSceneNode* root, const char* name, const lmVector3& position)
{
    Node* node = Attach(root, MakeNode<Node>(name));
    node->m_mLocal = Translation(position);
    return node;
}

lSceneLight* Sun(lSceneNode* root)
{
    lSceneLight* sun = Attach(root, MakeNode<lSceneLight>("Sun"));
    sun->m_uType = lSceneLight::kType_Directional;
    const float colour[4] = {1.0f, 0.95f, 0.85f, 1.0f};
    std::copy(colour, colour + 4, sun->m_colour);
    // The level build takes the light's z axis as the direction toward the light.
    const lmVector3 toSun = Normalised(lmVector3(0.3f, 0.85f, 0.4f));
    const lmMatrix4 M = Frame(toSun, lmVector3(0, 0, 0));
    sun->m_mLight = M;
    // Only the node's position; the direction is held in m_mLight.
    sun->m_mLocal = Translation(0.0f, 200.0f, 0.0f);
    return sun;
}

lObject* TrackScene(const TrackLayout& layout)
{
    const float L = layout.Length();
    const float vRepeat = L / std::round(L / 8.0f); // whole repeats of the road texture per lap
    const float w = TrackLayout::kRoadHalfWidth, b = w + TrackLayout::kBermWidth, rise = TrackLayout::kBermRise;

    lSceneGroup* root = MakeNode<lSceneGroup>(kTrackSection);
    MeshNode(root, "Road", {Ribbon(layout, {-w, -w / 2, 0, w / 2, w}, {0, 0, 0, 0, 0}, vRepeat, {"road", "h_road", false, true})});
    // Each berm starts at the road's edge at height 0 and rises outward. The left one lists its
    // outer edge first to keep the offsets in rising order.
    MeshNode(root, "Berms",
             {Ribbon(layout, {-b, -w}, {rise, 0}, vRepeat, {"berm", "h_side", false, true}),
              Ribbon(layout, {w, b}, {0, rise}, vRepeat, {"berm", "h_side", false, true})});
    MeshNode(root, "Terrain", {Terrain(layout)});
    MeshNode(root, "StartGrid", {StartGrid(layout)});
    MeshNode(root, "Walls", {Walls(layout)});

    Line(root, layout, "CenterLine", 0.0f);
    Line(root, layout, "LeftLine", -w);
    Line(root, layout, "RightLine", w);

    auto above = [&](float s, float lateral, float height) {
        const TrackLayout::Frame f = layout.At(s);
        return f.centre + f.right * lateral + Up() * height;
    };
    Placed<lSceneDummy>(root, "Start", above(TrackLayout::kStartDistance, 0, kLineHeight));
    Placed<lSceneDummy>(root, "Finish", above(TrackLayout::kStartDistance, 0, kLineHeight));
    Placed<lSceneDummy>(root, "CheckPoint01", above(L / 3.0f, 0, kLineHeight));
    Placed<lSceneDummy>(root, "CheckPoint02", above(2.0f * L / 3.0f, 0, kLineHeight));
    Sun(root);

    // Every barrel shares one node name: the prop's scene file is named after it. On the berms,
    // half a barrel above the ground.
    for (int i = 0; i < 6; ++i) {
        // Even barrels stand on the left, odd ones on the right. The offset of 8 and the 0.67 of
        // the berm's rise used below belong together, so a new road or berm width affects both.
        const float lateral = (i % 2 ? 1.0f : -1.0f) * 8.0f;
        Placed<lSceneMesh>(root, "prop-barrel", above(L * (float(i) + 0.3f) / 6.0f, lateral, rise * 0.67f + 0.5f));
    }
    const struct {
        const char* name;
        float at;
    } pickups[4] = {{"pickup_boost01", 1.0f / 6.0f}, {"pickup_random01", 0.5f}, {"pickup_shrinker01", 0.7f}, {"pickup_rocket01", 0.85f}};
    for (const auto& p : pickups)
        Placed<lSceneMesh>(root, p.name, above(L * p.at, 0, 1.0f));
    return root;
}

// The centre line seen from above on a dark panel, with the start marked.
Canvas TopView(const TrackLayout& layout)
{
    Canvas c(256, 256);
    c.Fill(Rgb(20, 25, 35));
    c.RoundRect(4, 4, 252, 252, 16, Rgb(35, 45, 60));
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    std::vector<lmVector3> points;
    // Runs up to 2 m past the lap, where At wraps to the start, so that the drawn loop closes.
    for (float s = 0.0f; s <= layout.Length() + 2.0f; s += 2.0f) {
        points.push_back(layout.At(s).centre);
        minX = std::min(minX, points.back().x), maxX = std::max(maxX, points.back().x);
        minZ = std::min(minZ, points.back().z), maxZ = std::max(maxZ, points.back().z);
    }
    // The longer side takes 200 of the 256 pixels, which leaves 28 at each end. One scale for both
    // axes keeps the shape.
    const float scale = 200.0f / std::max(maxX - minX, maxZ - minZ);
    auto px = [&](const lmVector3& p) { return 128.0f + (p.x - (minX + maxX) * 0.5f) * scale; };
    auto py = [&](const lmVector3& p) { return 128.0f - (p.z - (minZ + maxZ) * 0.5f) * scale; };
    for (size_t i = 1; i < points.size(); ++i)
        c.Line(px(points[i - 1]), py(points[i - 1]), px(points[i]), py(points[i]), 9.0f, Rgb(150, 110, 70));
    // A pass of its own: in a single loop the next wide segment would cover the end of the thin
    // line.
    for (size_t i = 1; i < points.size(); ++i)
        c.Line(px(points[i - 1]), py(points[i - 1]), px(points[i]), py(points[i]), 2.0f, Rgb(240, 220, 180));
    const lmVector3 start = layout.At(TrackLayout::kStartDistance).centre;
    c.Circle(px(start), py(start), 7.0f, Rgb(255, 255, 255));
    c.Circle(px(start), py(start), 4.0f, Rgb(20, 20, 20));
    return c;
}

} // namespace

void AddTrack(DataSet& data, const TrackLayout& layout)
{
    // TrackScene returns a bare pointer that the caller has to free; held here, the scene lasts
    // until it has been saved.
    std::unique_ptr<lObject> scene(TrackScene(layout));
    data.Add(std::string(kTrackFolder) + "/" + kTrackSection + ".scn", SaveArchive(scene.get()));
    AddTexture(data, std::string("2d/menus/track_") + kTrackSection, TopView(layout), Mips::None);
}

} // namespace databuild
