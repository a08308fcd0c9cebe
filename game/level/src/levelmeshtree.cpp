// The drawing tree of a level: the world mesh's triangles under an OBB tree, each leaf holding one
// compact single-surface mesh per source surface, on the opaque or the blended side; then the stretch
// of track each box lies near.
#include "levelbuild.h"

#include "data/trackdesc.h"
#include "obb/obb.h"

#include "kelvane/platform/llog.h"
#include "kelvane/scene/lscenemesh.h"

#include <algorithm>
#include <vector>

namespace Kelvane_lib {

namespace {

constexpr int32_t kObbLeafMinimum = 250000;
constexpr int32_t kObbDepth = 1;
constexpr float kTrackReach = 100.0f;

// The match is case-sensitive and looks at the first four characters alone, so "tree_02" counts
// and "Tree_02" does not.
bool IsFoliage(const lString& name)
{
    const char* text = name.CStr();
    return StartsWith(text, "tree") || StartsWith(text, "bush") || StartsWith(text, "gras") || StartsWith(text, "farm");
}

// Decides which of the tree's two mesh lists a surface goes to. A surface without a material is
// opaque.
bool IsBlended(const lSceneMeshSurface& surface)
{
    const lSceneMeshMaterial* material = surface.m_pMaterial;
    if (!material)
        return false;
    const lString& layer = material->m_layers[6].m_name;
    // Foliage is ruled out before the blend mode is looked at, so a foliage layer stays opaque
    // even when its material has blend mode 1.
    if (IsFoliage(layer))
        return false;
    return !layer.IsEmpty() || material->m_uBlendMode == 1;
}

// Keeps only the vertices the indices use, in order of first use.
void Compact(lSceneMeshSurface& surface, const lSceneMeshSurface& source)
{
    // One slot per source vertex, -1 until the vertex is first met. Source indices 7, 9, 7 become
    // 0, 1, 0, and the surface ends up with vertices 7 and 9 in that order. Each index must be
    // below the source's vertex count.
    std::vector<int32_t> remap(size_t(source.m_vertices.Size()), -1);
    for (uint16_t& index : surface.m_indices) {
        int32_t& local = remap[index];
        if (local < 0) {
            local = surface.m_vertices.Size();
            surface.m_vertices.Append(source.m_vertices[index]);
        }
        // The cast loses nothing: the indices are 16-bit, so they name at most 65536 different
        // vertices and the new numbers stay within 65535.
        index = uint16_t(local);
    }
}

} // namespace

// Adds the node's box, then those of its children, and returns the box's index. The root must be
// added to an empty list so that it becomes box 0; no child can then have index 0, which leaves 0
// free to mean "no child" in childA and childB.
int32_t AddLevelBox(LevelMeshTree& tree, const lArray<LevelBoxNode>& nodes, int32_t nodeIndex, const lSceneMesh& world)
{
    const LevelBoxNode& node = nodes[nodeIndex];
    const int32_t index = tree.boxes.AddDefault();
    if (index < 0)
        return 0;
    {
        LevelObbBox& box = tree.boxes[index];
        box = LevelObbBox{};
        box.inverseMatrix = node.inverseMatrix;
        box.halfExtents = node.halfExtents;
    }
    if (node.childA < 0 && node.childB < 0) {
        LevelObbBox& box = tree.boxes[index];
        // Meshes are appended while this leaf is handled and no other box is added meanwhile, so a
        // first index and a count are enough to describe the leaf's meshes in each list.
        box.firstOpaque = uint32_t(tree.opaqueMeshes.Size());
        box.firstBlended = uint32_t(tree.blendedMeshes.Size());
        const lArray<lSceneMeshSurface>& surfaces = world.m_surfaceList;
        // The first triangle number of each source surface, as the surfaces were added to the tree.
        std::vector<int32_t> firstTriangle(size_t(surfaces.Size()) + 1, 0);
        for (int s = 0; s < surfaces.Size(); ++s)
            firstTriangle[size_t(s) + 1] = firstTriangle[size_t(s)] + surfaces[s].m_indices.Size() / 3;
        std::vector<lSceneMesh*> meshOf(size_t(surfaces.Size()), nullptr);
        for (const int32_t g : node.triangles) {
            // Surfaces of 4, 0 and 3 triangles give the starts 0, 4, 4, 7. Triangle 4 finds the 7
            // at position 3, so s is 2 and the empty surface is passed over. Triangle 7 finds the
            // end, so s is 3 and the check below drops it.
            const auto it = std::upper_bound(firstTriangle.begin(), firstTriangle.end(), g);
            const int s = int(it - firstTriangle.begin()) - 1;
            if (g < 0 || s < 0 || s >= surfaces.Size())
                continue;
            const lSceneMeshSurface& source = surfaces[s];
            lSceneMesh*& mesh = meshOf[size_t(s)];
            // The mesh is made when the leaf meets the surface's first triangle, so surfaces with
            // no triangle here leave no empty mesh behind.
            if (!mesh) {
                const bool blended = IsBlended(source);
                mesh = new lSceneMesh;
                lSceneMeshSurface& surface = mesh->m_surfaceList[mesh->m_surfaceList.AddDefault()];
                surface.m_flags = source.m_flags;
                surface.m_uCullMode = source.m_uCullMode;
                if (source.m_pMaterial) {
                    // The material is copied because the blend mode may be changed just below, and
                    // the world's own material has to keep its value for the other leaves.
                    surface.m_pMaterial = new lSceneMeshMaterial(*source.m_pMaterial);
                    if (blended)
                        surface.m_pMaterial->m_uBlendMode = 1;
                }
                (blended ? tree.blendedMeshes : tree.opaqueMeshes).Append(mesh);
                ++(blended ? box.blendedCount : box.opaqueCount);
            }
            // Turns the tree-wide triangle number into an index position within the surface. With
            // a first triangle of 4, triangle 5 starts at position 3.
            const int t = 3 * (g - firstTriangle[size_t(s)]);
            for (int c = 0; c < 3; ++c)
                mesh->m_surfaceList[0].m_indices.Append(source.m_indices[t + c]);
        }
        // Up to here the new indices still refer to the source's vertices. Compacting waits until
        // all triangles are in, because Compact numbers from scratch and must run once per
        // surface.
        for (int s = 0; s < surfaces.Size(); ++s) {
            if (lSceneMesh* mesh = meshOf[size_t(s)]) {
                Compact(mesh->m_surfaceList[0], surfaces[s]);
                mesh->m_bBoundsDirty = true;
            }
        }
        return index;
    }
    // The box list grows in the calls, so the box is looked up again after each.
    const int32_t childA = node.childA >= 0 ? AddLevelBox(tree, nodes, node.childA, world) : 0;
    const int32_t childB = node.childB >= 0 ? AddLevelBox(tree, nodes, node.childB, world) : 0;
    LevelObbBox& box = tree.boxes[index];
    box.childA = childA;
    box.childB = childB;
    // The first child's meshes were appended before the second's, with nothing in between, so the
    // parent's range begins where the first existing child's begins and its length is the sum of
    // both counts.
    const LevelObbBox* first = childA ? &tree.boxes[childA] : &tree.boxes[childB];
    box.firstOpaque = first->firstOpaque;
    box.firstBlended = first->firstBlended;
    for (int32_t child : {childA, childB}) {
        if (child) {
            box.opaqueCount += tree.boxes[child].opaqueCount;
            box.blendedCount += tree.boxes[child].blendedCount;
        }
    }
    return index;
}

namespace {

// Copies the OBB tree's node and those below it, children after their parent; returns its index.
int32_t CopyNode(lArray<LevelBoxNode>& nodes, const lObbTree::Node& node)
{
    // The node is reached by index throughout, since the recursive calls append to the same list
    // and can move its elements.
    const int32_t index = nodes.AddDefault();
    nodes[index].inverseMatrix = node.m_matrix;
    nodes[index].halfExtents = node.m_vHalfExtents;
    if (!node.m_pFirstChild && !node.m_pSecondChild) {
        for (int32_t k = 0; k < node.m_iTriangleCount && node.m_pTriangles; ++k)
            nodes[index].triangles.Append(node.m_pTriangles[k]);
        return index;
    }
    // Here -1 marks a missing child, unlike the 0 used in the finished boxes; AddLevelBox
    // translates between the two.
    const int32_t first = node.m_pFirstChild ? CopyNode(nodes, *node.m_pFirstChild) : -1;
    const int32_t second = node.m_pSecondChild ? CopyNode(nodes, *node.m_pSecondChild) : -1;
    nodes[index].childA = first;
    nodes[index].childB = second;
    return index;
}

} // namespace

lArray<LevelBoxNode> LevelBoxNodes(const lSceneMesh& world)
{
    lObbTree obb;
    // Surfaces go in by list order, empty ones too. AddLevelBox rebuilds the triangle numbers from
    // that same order, so the two loops must stay in step.
    for (const lSceneMeshSurface& surface : world.m_surfaceList) {
        obb.AddMesh(surface.m_vertices.Data(), sizeof(lSceneMeshVertex), uint32_t(surface.m_vertices.Size()),
                    surface.m_indices.Data(), 6, uint32_t(surface.m_indices.Size()), int32_t(surface.m_uCullMode));
    }
    obb.Build(kObbLeafMinimum, kObbDepth);
    lArray<LevelBoxNode> nodes;
    if (obb.m_pNodes && obb.m_iNodeCount > 0)
        CopyNode(nodes, obb.m_pNodes[0]);
    return nodes;
}

// Needs the world mesh, and the track splines if the boxes are to get track ranges, so the race
// lines have to be built first. With no nodes the tree stays empty, which DrawVisible checks for.
void LevelBuilder::BuildBoxTree()
{
    lSharedPtr<LevelMeshTree> tree(new LevelMeshTree);
    m_level.m_pMeshTree = tree;
    const lArray<LevelBoxNode> nodes = LevelBoxNodes(*m_pWorld);
    if (!nodes.IsEmpty())
        AddLevelBox(*tree, nodes, 0, *m_pWorld);
    const TrackSplines* splines = m_level.m_pTrackSplines.Get();
    if (!splines)
        return;
    for (LevelObbBox& box : tree->boxes) {
        lmMatrix4 world;
        // The stored matrix leads from world to box space. Its inverse places the box in the
        // world, with the centre in row 3.
        lmMatrix4::InvertOrthonormal(world, box.inverseMatrix);
        const lmVector3 centre(world[3][0], world[3][1], world[3][2]);
        // The largest half extent serves as the radius: half extents of 10, 4 and 25 give 25.
        const float radius = std::max(box.halfExtents.x, std::max(box.halfExtents.y, box.halfExtents.z));
        splines->GetDistanceRange(centre, radius, kTrackReach, box.trackMin, box.trackMax);
    }
}

} // namespace Kelvane_lib
