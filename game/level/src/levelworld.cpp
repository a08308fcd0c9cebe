// The world mesh: every mesh node's surfaces in world space, the choice of collision surfaces, the
// collision geometry, the surfaces that are not drawn, the merge by texture under the track's
// budgets, road texture addressing and the texture check.
#include "levelbuild.h"

#include "data/trackdesc.h"

#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lscenemesh.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

// Merged indices are stored in 16 bits, so this is the first value that no longer fits: 65535
// passes, 65536 is refused.
constexpr uint32_t kMaxMergedIndex = 0x10000;

// A null text matches no pattern, not even a lone wildcard, and an empty list matches nothing.
// Surfaces without a material rely on this, as their material name is passed as null.
bool MatchesAny(const lArray<lString>& patterns, const char* text)
{
    if (!text)
        return false;
    for (const lString& pattern : patterns) {
        if (WildcardMatch(pattern.CStr(), text))
            return true;
    }
    return false;
}

void LogNameList(const char* title, const lArray<lString>& names)
{
    lPrintf("%s", title);
    for (int i = 0; i < names.Size(); ++i) {
        if (i > 0 && i % 4 == 0)
            lPrintf("\n");
        lPrintf("%s, ", names[i].CStr());
    }
    lPrintf("\n");
}

bool IsOccluderName(const char* lower)
{
    return StartsWith(lower, "occlision") || StartsWith(lower, "occlusion") || StartsWith(lower, "occluder");
}

const lString& BaseTexture(const lSceneMeshMaterial& material)
{
    return material.m_layers[lSceneMeshMaterial::kBaseLayer].m_name;
}

// Surfaces share a group when they have the same winding word and the same base texture (or both
// have no material).
bool SameGroup(const lSceneMeshSurface& a, const lSceneMeshSurface& b)
{
    if (a.m_uCullMode != b.m_uCullMode)
        return false;
    if (!a.m_pMaterial || !b.m_pMaterial)
        return !a.m_pMaterial && !b.m_pMaterial;
    return EqualsIgnoringCase(BaseTexture(*a.m_pMaterial).CStr(), BaseTexture(*b.m_pMaterial).CStr());
}

} // namespace

// Copies the surfaces of the mesh nodes into m_pWorld, moves them to world space and records the
// colliding ones by their index in that list. The indices hold only while the list keeps its
// order, so BuildCollision has to use them before RemoveHiddenSurfaces or MergeSurfaces changes
// it.
void LevelBuilder::CollectWorldMesh()
{
    lPrintf("Searching for colliders/occluders...");
    m_pWorld = new lSceneMesh;
    const bool full = m_desc.bFullCollisionSet;
    if (!full) {
        lPrintf("Limiting collision set to ");
        LogNameList("Objects: ", m_desc.collisionObject);
        LogNameList("Materials: ", m_desc.collisionMaterial);
    }
    for (lSceneNode* node : SceneNodes()) {
        if (!node->IsKindOf(lSceneMesh::GetStaticClass()))
            continue;
        const lString lower = LowerCase(node->m_name);
        const bool occluder = IsOccluderName(lower.CStr());
        if (occluder)
            lPrintf("\n Object %s is an occluder", node->m_name.CStr());
        if (!m_desc.ignoreCollisionHack.IsEmpty() &&
            EqualsIgnoringCase(node->m_name.CStr(), m_desc.ignoreCollisionHack.CStr())) {
            lPrintf("HACK: Ignoring mesh with name '%s'\n", node->m_name.CStr());
            continue;
        }
        lmMatrix4 local, world;
        // Despite its name, local receives the node's own world matrix; world is that matrix
        // combined with m_model.
        node->GetWorldMatrix(local);
        lmMatrix4::Multiply(world, local, m_model);
        const char* name = node->m_name.CStr();
        for (const lSceneMeshSurface& source : static_cast<lSceneMesh*>(node)->m_surfaceList) {
            const int index = m_pWorld->m_surfaceList.Append(source);
            if (index < 0)
                continue;
            lSceneMeshSurface& surface = m_pWorld->m_surfaceList[index];
            for (lSceneMeshVertex& v : surface.m_vertices) {
                lmVector3 p(v.m_position[0], v.m_position[1], v.m_position[2]);
                lmVector3 n(v.m_normal[0], v.m_normal[1], v.m_normal[2]);
                lmMatrix4::TransformPoint(p, p, world);
                lmVector3 rotated;
                // The normal takes only the 3x3 part, as a translation must not shift a direction;
                // normalising then removes any scale the matrix brought in.
                n.MulMatrix3(rotated, world);
                rotated.Normalise();
                v.m_position[0] = p.x, v.m_position[1] = p.y, v.m_position[2] = p.z;
                v.m_normal[0] = rotated.x, v.m_normal[1] = rotated.y, v.m_normal[2] = rotated.z;
                if (occluder)
                    v.m_colour[0] = v.m_colour[1] = v.m_colour[2] = v.m_colour[3] = 255.0f;
            }
            // RemoveHiddenSurfaces later finds occluders by this name. Renaming comes before the
            // pattern tests below, so those see "occlusion" and not the material's former name.
            if (occluder && surface.m_pMaterial)
                surface.m_pMaterial->m_name = "occlusion";

            const char* material = surface.m_pMaterial ? surface.m_pMaterial->m_name.CStr() : nullptr;
            const bool collides =
                full || MatchesAny(m_desc.collisionObject, name) || MatchesAny(m_desc.collisionMaterial, material);
            if (!collides)
                continue;
            // m_collision and m_flip run in parallel: entry k of both describes the same surface,
            // so they must be appended to together.
            m_collision.Append(index);
            m_flip.Append(MatchesAny(m_desc.flipObject, name) || MatchesAny(m_desc.flipMaterial, material));
        }
    }
    lPrintf("\n Ok\n");
}

// Turns the surfaces listed in m_collision into chunks and feeds them one by one to a single
// lMeshGeom. If the chunks cannot be built, the level is left with a geometry object that has no
// tree, not with a null pointer.
void LevelBuilder::BuildCollision()
{
    lMeshGeom* collision = new lMeshGeom;
    // The level takes ownership at once, so the early return below leaks nothing; the raw pointer
    // is only for filling the geometry.
    m_level.m_pCollision = lSharedPtr<lMeshGeom>(collision);
    lArray<Triset> trisets;
    if (!BuildCollisionChunks(trisets, m_pWorld->m_surfaceList, m_collision, m_flip))
        return;
    lPrintf("Building collision tree...\n");
    int vertices = 0;
    for (int i = 0; i < trisets.Size(); ++i) {
        const Triset& chunk = trisets[i];
        // The flag before the closing null argument is true just for the final chunk: with three
        // chunks the calls pass false, false, true.
        collision->BuildTree(chunk.vertexList.Data(), sizeof(lmVector3), uint32_t(chunk.vertexList.Size()),
                             chunk.indexList.Data(), 6, uint32_t(chunk.indexList.Size() / 3), 0,
                             i == trisets.Size() - 1, nullptr);
        vertices += chunk.vertexList.Size();
    }
    lPrintf("%d vertex in collision mesh\n", vertices);
}

// Drops the surfaces whose material name marks them as collision or occlusion. Removal renumbers
// the surfaces that remain, which makes the indices in m_collision stale.
void LevelBuilder::RemoveHiddenSurfaces()
{
    lArray<lSceneMeshSurface>& surfaces = m_pWorld->m_surfaceList;
    for (int i = 0; i < surfaces.Size(); ++i) {
        const lSceneMeshMaterial* material = surfaces[i].m_pMaterial;
        if (material && EqualsIgnoringCase(material->m_name.CStr(), "collision")) {
            lPrintf("Removing collision surface %d (%s)...", i, material->m_name.CStr());
            // Stepping back makes the loop look at this slot again: once surface 3 is gone,
            // another surface stands at 3 and would otherwise be skipped.
            surfaces.Remove(i--);
            lPrintf("Ok\n");
        }
    }
    for (int i = 0; i < surfaces.Size(); ++i) {
        const lSceneMeshMaterial* material = surfaces[i].m_pMaterial;
        if (material && material->m_name == "occlusion")
            surfaces.Remove(i--);
    }
}

// Works in two passes: the first gives each surface a group number, the second joins each group
// into one triangle list. Textures A, B, A with equal winding give groups 0, 1, 0 and groupFirst
// 0, 1. A strip or an index overflow returns false with the old list intact; a broken budget
// returns false after the list has been replaced.
bool LevelBuilder::MergeSurfaces()
{
    lPrintf("Merging surfaces with the same texture...");
    lArray<lSceneMeshSurface>& surfaces = m_pWorld->m_surfaceList;
    const int n = surfaces.Size();
    lArray<int32_t> group;
    lArray<int32_t> groupFirst; // the first surface of each group
    for (int i = 0; i < n; ++i) {
        int32_t g = -1;
        for (int j = 0; j < i && g < 0; ++j) {
            if (SameGroup(surfaces[i], surfaces[j]))
                g = group[j];
        }
        if (g < 0) {
            g = groupFirst.Size();
            groupFirst.Append(i);
        }
        group.Append(g);
    }

    lArray<lSceneMeshSurface> merged;
    merged.AddDefault(groupFirst.Size());
    int64_t totalVerts = 0, totalTris = 0;
    for (int g = 0; g < groupFirst.Size(); ++g) {
        lSceneMeshSurface& target = merged[g];
        target.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
        for (int i = groupFirst[g]; i < n; ++i) {
            if (group[i] != g)
                continue;
            const lSceneMeshSurface& source = surfaces[i];
            if (source.m_flags & lSceneMeshSurface::LMESH_SURFACE_TRISTRIP) {
                lPrintf("ERROR: (surf.m_flags & lSceneMeshSurface::LMESH_SURFACE_TRISTRIP) != 0\n");
                return false;
            }
            // The merged surface gets its own copy of the first source's material; the other
            // materials in the group are not carried over, even where they differ beyond the base
            // texture.
            if (!target.m_pMaterial && source.m_pMaterial)
                target.m_pMaterial = new lSceneMeshMaterial(*source.m_pMaterial);
            target.m_uCullMode = source.m_uCullMode;
            // Taken before the source's vertices are appended, so its indices can be moved past
            // those already there: with 100 vertices in the target, index 5 becomes 105.
            const uint32_t base = uint32_t(target.m_vertices.Size());
            for (uint16_t index : source.m_indices) {
                // Checked in 32 bits before the cast, since uint16_t would silently wrap round to
                // a wrong vertex.
                if (index + base >= kMaxMergedIndex) {
                    lPrintf("ERROR: index + firstVertex > 0xffff\n");
                    return false;
                }
                target.m_indices.Append(uint16_t(index + base));
            }
            for (const lSceneMeshVertex& v : source.m_vertices)
                target.m_vertices.Append(v);
        }
        totalVerts += target.m_vertices.Size();
        totalTris += target.m_indices.Size() / 3;
    }
    surfaces = merged;
    // A total equal to the budget still passes. The totals are 64-bit and are narrowed only for
    // the log.
    if (totalVerts > m_desc.maxTotalVerts) {
        lPrintf("ERROR: Total Vert Count %d is more than total vert count allowed %d\n", int(totalVerts),
                m_desc.maxTotalVerts);
        return false;
    }
    if (totalTris > m_desc.maxTotalTris) {
        lPrintf("ERROR: Total Tri Count %d is more than total tri count allowed %d\n", int(totalTris),
                m_desc.maxTotalTris);
        return false;
    }
    lPrintf("Ok\n");
    return true;
}

// Matches the base texture's name anywhere and in any letter case, so H_Road01 counts.
void LevelBuilder::SetRoadAddressing()
{
    for (lSceneMeshSurface& surface : m_pWorld->m_surfaceList) {
        if (!surface.m_pMaterial)
            continue;
        lSceneMeshMaterial::Layer& layer = surface.m_pMaterial->m_layers[lSceneMeshMaterial::kBaseLayer];
        const lString lower = LowerCase(layer.m_name);
        if (!ContainsText(lower.CStr(), "h_side") && !ContainsText(lower.CStr(), "h_road"))
            continue;
        // Across the road the texture is clamped; along it, it repeats.
        layer.m_bMirrorU = false;
        layer.m_bMirrorV = false;
        layer.m_bWrapU = false;
        layer.m_bWrapV = true;
    }
}

// Measures each distinct base texture once, however many surfaces use it, and adds up the texels.
// Missing names, unreadable files and oversized textures only warn; just the texel budget makes it
// return false.
bool LevelBuilder::CheckTextures()
{
    lPrintf("Checking textures...\n");
    lArray<TextureSizes> textures;
    for (const lSceneMeshSurface& surface : m_pWorld->m_surfaceList) {
        if (!surface.m_pMaterial)
            continue;
        const lString& name = BaseTexture(*surface.m_pMaterial);
        if (name.IsEmpty()) {
            lPrintf(" WARNING: Material '%s' has no texture assigned\n", surface.m_pMaterial->m_name.CStr());
            continue;
        }
        bool known = false;
        for (const TextureSizes& texture : textures)
            known = known || NameEquals(texture.name.CStr(), name);
        if (known)
            continue;
        int32_t width = -1, height = -1;
        ReadLmgSize((LowerCase(name) + lString(".lmg")).CStr(), width, height);
        TextureSizes entry;
        entry.name = name;
        entry.width = width;
        entry.height = height;
        // Multiplied in 64 bits and then clamped to the 32-bit field: 65536 by 65536 is 4294967296
        // and is stored as 2147483647.
        const int64_t texels = int64_t(width) * height;
        entry.texels = texels > INT32_MAX ? INT32_MAX : texels < INT32_MIN ? INT32_MIN : int32_t(texels);
        textures.Append(entry);
        if (width < 0 || height < 0)
            lPrintf(" WARNING: Unable to load texture %s\n", name.CStr());
        if (width > 256 || height > 256)
            lPrintf(" WARNING: Texture %s is too large (width or height > 256)\n", name.CStr());
    }
    int64_t total = 0;
    for (const TextureSizes& texture : textures)
        total += texture.texels;
    if (total > m_desc.maxTotalTexelCount) {
        lPrintf("ERROR: Total Texel Count %d is more than total texel count allowed %d\n",
                int(total > INT32_MAX ? INT32_MAX : total), m_desc.maxTotalTexelCount);
        // Sorts by texel count, largest first, so the log starts with the textures that weigh most
        // on the budget.
        for (int i = 0; i < textures.Size(); ++i) {
            for (int j = i + 1; j < textures.Size(); ++j) {
                if (textures[i].texels < textures[j].texels) {
                    const TextureSizes swap = textures[i];
                    textures[i] = textures[j];
                    textures[j] = swap;
                }
            }
        }
        for (const TextureSizes& texture : textures)
            lPrintf("Tex %s : %dx%d = %d texels\n", texture.name.CStr(), texture.width, texture.height, texture.texels);
        return false;
    }
    lPrintf(" Ok\n");
    return true;
}

} // namespace Kelvane_lib
