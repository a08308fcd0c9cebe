// The mesh geometry: sub-mesh table, triangle callback, triangle cache and archive record.
#include "kelvane/mesh/lmeshgeom.h"

#include "kelvane/object/lclassids.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include <cfloat>
#include <cstring>

namespace Kelvane_lib {

// Stores a mesh as a table of sub-meshes, each owning its copy of the vertices and 16-bit indices,
// with a tree built over all their triangles. BuildTree adds one sub-mesh per call and builds the
// tree when asked. Triangles are numbered in one run through the whole table, and the tree,
// GetTriangle and QueryTriangles all use those numbers, which meshCallback turns back into corner
// pointers. The tree is handed the table's address, so the table has to outlive it. Serialize
// writes the tree before the table, so a loaded tree gets its callback only at the end.
L_IMPLEMENT_CLASS(lMeshGeom, lmGeom, lClassVersion_lMeshGeom, lCLSID_lMeshGeom);

namespace {

// Static storage keeps the pointer valid after the return. All three corners of a failed lookup
// share this point, which gives a triangle without area.
const float* FallbackPoint()
{
    static const float s_point[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    return s_point;
}

// Copied bytewise because BuildTree passes the caller's records, whose stride may leave an index
// unaligned; k = 2 reads bytes 4 and 5.
uint16_t IndexAt(const uint8_t* record, int k)
{
    uint16_t v;
    std::memcpy(&v, record + 2 * k, 2);
    return v;
}

// True when every index of the triangle records is below the vertex count.
bool IndicesInRange(const uint8_t* triangles, uint32_t stride, uint32_t count, uint32_t vertexCount)
{
    // Indices count from zero, so with 4 vertices index 3 passes and 4 fails. A count of zero
    // passes without reading the pointer.
    for (uint32_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k)
            if (IndexAt(triangles + size_t(t) * stride, k) >= vertexCount)
                return false;
    return true;
}

void TransferU32(lOldArchive& archive, uint32_t& v)
{
    archive.SerializeBytes(&v, 4);
}

// Any nonzero value becomes 1 in both directions, so saving also normalises the flag held in
// memory.
void TransferFlag(lOldArchive& archive, uint8_t& v)
{
    uint8_t byte = v ? 1 : 0;
    archive.SerializeBytes(&byte, 1);
    v = byte ? 1 : 0;
}

void TransferVector(lOldArchive& archive, lmVector3& v)
{
    // A local array fixes the record at three packed floats, whatever the layout of lmVector3.
    float f[3] = {v.x, v.y, v.z};
    archive.SerializeBytes(f, sizeof f);
    v = lmVector3(f[0], f[1], f[2]);
}

// A sub-mesh record up to its data, both ways.
void TransferHead(lOldArchive& archive, lMeshGeom::SubMesh& s)
{
    // This order is the record format, shared by saving and loading. Nothing is checked here;
    // LoadTable judges the values before using them.
    TransferU32(archive, s.m_uVertexStride);
    TransferU32(archive, s.m_uTriangleStride);
    TransferFlag(archive, s.m_bFlip);
    TransferU32(archive, s.m_uVertexCount);
    TransferU32(archive, s.m_uFirstTriangle);
    TransferU32(archive, s.m_uTriangleCount);
}

} // namespace

// Both arrays come from lPlatform_MemAlloc, so they go back the same way. A memberwise copy of an
// entry would free them twice.
lMeshGeom::SubMesh::~SubMesh()
{
    lPlatform_MemFree(m_pVertices);
    lPlatform_MemFree(m_pTriangles);
}

// The last entry is enough because numbering has no gaps: one starting at 10 with 5 triangles
// makes 15.
uint32_t lMeshGeom::CallbackStruct::TriangleCount() const
{
    return m_uCount ? m_subMeshes[m_uCount - 1].m_uFirstTriangle + m_subMeshes[m_uCount - 1].m_uTriangleCount : 0;
}

// First triangle numbers rise through the table, so the last entry starting at or before g is the only
// one that can hold it.
const lMeshGeom::SubMesh* lMeshGeom::CallbackStruct::Find(uint32_t g) const
{
    // Tries the sub-mesh of the last successful lookup first. The hint is written although the
    // method is const, so all lookups on one table share it.
    if (m_uHint < m_uCount) {
        const SubMesh& s = m_subMeshes[m_uHint];
        // The unsigned difference tests both ends at once: with a start of 10 and 5 triangles, g =
        // 7 wraps to a huge number and fails just as g = 15 does.
        if (g - s.m_uFirstTriangle < s.m_uTriangleCount)
            return &s;
    }
    // Ends with lo as the number of entries starting at or before g. For starts 0, 10, 25 and g =
    // 12, mid = 1 gives lo = 2, then mid = 2 gives hi = 2, so entry 1 is the candidate. Where an
    // empty sub-mesh shares its start with the next one, the later entry is picked.
    uint32_t lo = 0, hi = m_uCount;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (m_subMeshes[mid].m_uFirstTriangle <= g)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return nullptr;
    const SubMesh& s = m_subMeshes[lo - 1];
    // Only a number past the end of the table gets here and fails, as numbering has no gaps.
    if (g - s.m_uFirstTriangle >= s.m_uTriangleCount)
        return nullptr;
    m_uHint = lo - 1;
    return &s;
}

// Hands out pointers into the table's own arrays, not copies, so they last only as long as the
// table. A missing table or unknown number is logged and still yields three readable corners,
// since there is no return value to report failure.
void meshCallback(uint32_t g, MeshTriangleVertices& out, void* userData)
{
    const auto* table = static_cast<const lMeshGeom::CallbackStruct*>(userData);
    const lMeshGeom::SubMesh* s = nullptr;
    if (!table)
        lPrintf("meshCallback ERROR : No callback structure\n");
    else if (!(s = table->Find(g)))
        lPrintf("meshCallback ERROR : asked for tri %d\n", int(g));
    if (!s) {
        out.m_pVertex[0] = out.m_pVertex[1] = out.m_pVertex[2] = FallbackPoint();
        return;
    }
    // Triangle strides are even (always 6), so the indices are aligned.
    const uint16_t* t = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(s->m_pTriangles) +
                                                          size_t(g - s->m_uFirstTriangle) * s->m_uTriangleStride);
    // Swapping the first and third index reverses the winding, and with it the face normal: (4, 7,
    // 9) is handed out as (9, 7, 4). The stored indices stay as they were given.
    const uint32_t first = s->m_bFlip ? t[2] : t[0], last = s->m_bFlip ? t[0] : t[2];
    const uint8_t* v = s->m_pVertices;
    const uint32_t stride = s->m_uVertexStride;
    out.m_pVertex[0] = reinterpret_cast<const float*>(v + size_t(first) * stride);
    out.m_pVertex[1] = reinterpret_cast<const float*>(v + size_t(t[1]) * stride);
    out.m_pVertex[2] = reinterpret_cast<const float*>(v + size_t(last) * stride);
}

// The object starts without table or tree; the first BuildTree or a load creates them.
lMeshGeom::lMeshGeom(void* user)
    : m_pUser(user), m_pTable(nullptr), m_pTree(nullptr), m_vReserved(0, 0, 0), m_pTriangleBytes(nullptr),
      m_pCache(nullptr)
{
}

// The tree goes first because it was given the table's address. m_pCache is not released here, so
// it must be freed by whoever set it.
lMeshGeom::~lMeshGeom()
{
    delete m_pTree;
    delete m_pTable;
    lPlatform_MemFree(m_pTriangleBytes);
}

void lMeshGeom::GetAABB(lmAABox& out, bool /*exact*/) const
{
    out = m_bounds;
}

// Call once per sub-mesh and set build on the last call. Every call drops the old tree, so the
// colliders find nothing until a call with build set succeeds. Passing null vertices or triangles
// adds nothing and can be used just to build. The source vertex stride must cover at least the
// kVertexStride bytes copied from each vertex.
void lMeshGeom::BuildTree(const void* vertices, uint32_t vertexStride, uint32_t vertexCount, const void* triangles,
                          uint32_t triangleStride, uint32_t triangleCount, uint8_t flip, uint8_t build,
                          const lmMatrix4* matrix)
{
    delete m_pTree;
    m_pTree = nullptr;
    if (!m_pTable) {
        // The bounds are emptied only along with a new table, so later sub-meshes extend the box
        // instead of restarting it.
        m_pTable = new CallbackStruct;
        m_bounds.SetEmpty();
    }
    const auto* tris = static_cast<const uint8_t*>(triangles);
    if (vertices && triangles) {
        // A dropped sub-mesh does not end the call; a requested build still runs over those
        // already in the table.
        if (m_pTable->m_uCount >= uint32_t(kMaxSubMeshes)) {
            lPrintf("lMeshGeom::BuildTree: the table holds %d sub-meshes; this one is dropped\n", kMaxSubMeshes);
        } else if (!IndicesInRange(tris, triangleStride, triangleCount, vertexCount)) {
            lPrintf("lMeshGeom::BuildTree: a triangle indexes past the %u vertices; the sub-mesh is dropped\n",
                    vertexCount);
        } else {
            SubMesh& s = m_pTable->m_subMeshes[m_pTable->m_uCount];
            // The copies are packed to the fixed strides, so the caller's arrays are not needed
            // afterwards and any further data in a source vertex is left behind.
            s.m_pVertices = static_cast<uint8_t*>(lPlatform_MemAlloc(size_t(vertexCount) * kVertexStride));
            s.m_pTriangles = static_cast<uint16_t*>(lPlatform_MemAlloc(size_t(triangleCount) * kTriangleStride));
            const auto* src = static_cast<const uint8_t*>(vertices);
            for (uint32_t v = 0; v < vertexCount; ++v)
                std::memcpy(s.m_pVertices + size_t(v) * kVertexStride, src + size_t(v) * vertexStride, kVertexStride);
            for (uint32_t t = 0; t < triangleCount; ++t)
                std::memcpy(reinterpret_cast<uint8_t*>(s.m_pTriangles) + size_t(t) * kTriangleStride,
                            tris + size_t(t) * triangleStride, kTriangleStride);
            s.m_uVertexStride = kVertexStride;
            s.m_uTriangleStride = kTriangleStride;
            s.m_bFlip = flip;
            s.m_uVertexCount = vertexCount;
            s.m_uTriangleCount = triangleCount;
            // Must come before the count is raised, because TriangleCount reads the last counted
            // entry. After a first sub-mesh of 100 triangles, the second starts at 100.
            s.m_uFirstTriangle = m_pTable->TriangleCount();
            ++m_pTable->m_uCount;
            // The matrix is baked into the copy, so the tree and all lookups see transformed
            // positions. The bounds take in every vertex, even one no triangle uses.
            for (uint32_t v = 0; v < vertexCount; ++v) {
                float* p = reinterpret_cast<float*>(s.m_pVertices + size_t(v) * kVertexStride);
                lmVector3 q(p[0], p[1], p[2]);
                if (matrix) {
                    q.TransformBy(*matrix);
                    p[0] = q.x;
                    p[1] = q.y;
                    p[2] = q.z;
                }
                m_bounds.Extend(q);
            }
        }
    }
    if (!build)
        return;
    // T goes to the tree as the range of triangle numbers; the other sums only feed the log line.
    uint32_t V = 0, T = 0, vertexBytes = 0, triangleBytes = 0;
    for (uint32_t i = 0; i < m_pTable->m_uCount; ++i) {
        const SubMesh& s = m_pTable->m_subMeshes[i];
        V += s.m_uVertexCount;
        T += s.m_uTriangleCount;
        vertexBytes += s.m_uVertexCount * s.m_uVertexStride;
        triangleBytes += s.m_uTriangleCount * s.m_uTriangleStride;
    }
    lPrintf("BuildTree %x : %d verts %d tris  (callbackstruct: %d vertbytes %d tribytes = %dbytse)\n",
            unsigned(reinterpret_cast<uintptr_t>(this)), int(V), int(T), int(vertexBytes), int(triangleBytes),
            int(vertexBytes + triangleBytes));
    m_pTree = new MeshAABBTree;
    // A tree that could not be built over the triangles (none, or corners it cannot hold) is not
    // kept: a record would pair the table with a tree that covers none of it.
    if (!m_pTree->Build(meshCallback, m_pTable, T, 34) && T > 0) {
        // Reached only when there are triangles. With none, the tree object is kept even if Build
        // reports failure.
        delete m_pTree;
        m_pTree = nullptr;
    }
}

// An unknown number, or a mesh without a table, gives the fallback point put through the matrix,
// not an error.
void lMeshGeom::GetTriangle(uint32_t g, const lmMatrix4& matrix, lmTri<float>& out) const
{
    MeshTriangleVertices v;
    meshCallback(g, v, m_pTable);
    lmVector3* corners[3] = {&out.m_vA, &out.m_vB, &out.m_vC};
    for (int k = 0; k < 3; ++k) {
        const lmVector3 p(v.m_pVertex[k][0], v.m_pVertex[k][1], v.m_pVertex[k][2]);
        lmMatrix4::TransformPoint(*corners[k], p, matrix);
    }
}

// Returns -1 without a tree, 0 when nothing meets the box, otherwise the number of triangles kept.
// The cache is emptied before either early return, so no triangles from an earlier query remain.
// Its three lists run in parallel: entry i describes the same triangle in each.
int lMeshGeom::QueryTriangles(TriangleCache& cache, const lmMatrix4& matrix, const lmAABox& box) const
{
    cache.m_matrix = matrix;
    cache.m_box = box;
    cache.m_triangles.Reset();
    cache.m_cachedTris.Reset();
    cache.m_triangleNumbers.Reset();
    if (!m_pTree)
        return -1;
    // One list for every query: the racers refill their ground caches all race long, and a new list
    // would grow on the heap each time.
    static MeshQueryResult result;
    // The list is shared by every mesh, so calls must not overlap, and the numbers of the previous
    // query have to go first.
    result.m_indices.DestroyElements();
    if (!m_pTree->QueryBox(box, result, nullptr, &cache.m_matrix))
        return 0;
    const int found = result.m_indices.Size();
    // The cut follows the order of the tree's results, not distance from anything.
    const int kept = found < TriangleCache::kMaxTriangles ? found : TriangleCache::kMaxTriangles;
    if (kept < found)
        lPrintf("lMeshGeom::QueryTriangles: %d triangles meet the box; the cache keeps the first %d\n", found, kept);
    for (int i = 0; i < kept; ++i) {
        const uint32_t g = result.m_indices[i];
        lmTri<float> tri;
        GetTriangle(g, cache.m_matrix, tri);
        CachedTri ct;
        // Both edges start at A, as the cached ray test in CollideRay expects: A = (1, 0, 0) and B
        // = (3, 0, 0) give (2, 0, 0). Their cross product is the face normal there.
        ct.m_vEdge1 = lmVector4(tri.m_vB.x - tri.m_vA.x, tri.m_vB.y - tri.m_vA.y, tri.m_vB.z - tri.m_vA.z, 1);
        ct.m_vEdge2 = lmVector4(tri.m_vC.x - tri.m_vA.x, tri.m_vC.y - tri.m_vA.y, tri.m_vC.z - tri.m_vA.z, 1);
        ct.m_vA = lmVector4(tri.m_vA.x, tri.m_vA.y, tri.m_vA.z, 1);
        cache.m_triangles.Append(tri);
        cache.m_cachedTris.Append(ct);
        cache.m_triangleNumbers.Append(int(g));
    }
    return kept;
}

// The sequence of count, then head, vertices and triangles per sub-mesh, then the flag must match
// LoadTable.
void lMeshGeom::SaveTable(lOldArchive& archive)
{
    TransferU32(archive, m_pTable->m_uCount);
    for (uint32_t i = 0; i < m_pTable->m_uCount; ++i) {
        SubMesh& s = m_pTable->m_subMeshes[i];
        TransferHead(archive, s);
        // Uses the entry's own stride, since a loaded sub-mesh may have vertices wider than
        // kVertexStride.
        archive.SerializeBytes(s.m_pVertices, int32_t(s.m_uVertexCount * s.m_uVertexStride));
        archive.SerializeBytes(s.m_pTriangles, int32_t(s.m_uTriangleCount * kTriangleStride));
    }
    TransferFlag(archive, m_pTable->m_bOwnsData);
}

bool lMeshGeom::LoadTable(lOldArchive& archive)
{
    m_pTable = new CallbackStruct;
    // Read into a local, because m_uCount may only cover entries that have passed their checks.
    uint32_t count = 0;
    TransferU32(archive, count);
    if (count > uint32_t(kMaxSubMeshes)) {
        archive.Fail("lMeshGeom: more sub-meshes than the table holds\n");
        return false;
    }
    // Held in 64 bits so the running total cannot wrap: two counts of 0x80000000 would add up to 0
    // in 32 bits and pass.
    uint64_t next = 0;
    for (uint32_t i = 0; i < count && !archive.IsFailed(); ++i) {
        SubMesh& s = m_pTable->m_subMeshes[i];
        TransferHead(archive, s);
        if (archive.IsFailed())
            return false;
        // Vertices are read with the stored stride and must hold x, y, z at float alignment; triangles
        // are read as six bytes each, so their stride can be nothing else; numbering must follow on
        // without gaps.
        const uint64_t vertexBytes = uint64_t(s.m_uVertexCount) * s.m_uVertexStride;
        const uint64_t triangleBytes = uint64_t(s.m_uTriangleCount) * kTriangleStride;
        const char* refusal = nullptr;
        if (s.m_uVertexStride < kVertexStride)
            refusal = "lMeshGeom: vertex stride below 12 bytes\n";
        else if (s.m_uVertexStride % 4 != 0)
            refusal = "lMeshGeom: vertex stride not a multiple of 4 bytes\n";
        else if (s.m_uTriangleStride != kTriangleStride)
            refusal = "lMeshGeom: triangle stride other than 6 bytes\n";
        else if (s.m_uFirstTriangle != next)
            refusal = "lMeshGeom: first triangle does not follow on from the sub-mesh before\n";
        else if (next + s.m_uTriangleCount > 0x7fffffffu || vertexBytes > 0x7fffffffu)
            refusal = "lMeshGeom: sub-mesh too large\n";
        if (refusal) {
            archive.Fail(refusal);
            return false;
        }
        // Both counts are put to the archive before memory is requested for them.
        if (!archive.CheckCount(s.m_uVertexCount, s.m_uVertexStride) ||
            !archive.CheckCount(s.m_uTriangleCount, kTriangleStride))
            return false;
        // The entry owns what is allocated from here on, whatever happens next.
        m_pTable->m_uCount = i + 1;
        // At least one byte is requested, so a null result means failure and never an empty
        // sub-mesh.
        s.m_pVertices = static_cast<uint8_t*>(lPlatform_MemAlloc(vertexBytes ? vertexBytes : 1));
        s.m_pTriangles = static_cast<uint16_t*>(lPlatform_MemAlloc(triangleBytes ? triangleBytes : 1));
        if (!s.m_pVertices || !s.m_pTriangles) {
            archive.Fail("lMeshGeom: out of memory\n");
            return false;
        }
        archive.SerializeBytes(s.m_pVertices, int32_t(vertexBytes));
        archive.SerializeBytes(s.m_pTriangles, int32_t(triangleBytes));
        if (archive.IsFailed())
            return false;
        // meshCallback does not check indices against the vertex count, so a bad one has to be
        // refused here, as BuildTree does for its input.
        if (!IndicesInRange(reinterpret_cast<const uint8_t*>(s.m_pTriangles), kTriangleStride, s.m_uTriangleCount,
                            s.m_uVertexCount)) {
            archive.Fail("lMeshGeom: a triangle indexes past its sub-mesh's vertices\n");
            return false;
        }
        next += s.m_uTriangleCount;
    }
    TransferFlag(archive, m_pTable->m_bOwnsData);
    // The stored flag is read only to keep the archive position; these arrays were allocated here,
    // so the table owns them whatever it said.
    m_pTable->m_bOwnsData = 1;
    return !archive.IsFailed();
}

// One routine for both directions, so the order of steps is the file format. A load that stops
// early leaves what it had read in the members, where the destructor frees it.
void lMeshGeom::Serialize(lOldArchive& archive)
{
    lmGeom::Serialize(archive);
    const bool loading = archive.IsLoading();
    if (loading) {
        // Loading replaces what the object held.
        m_pUser = nullptr;
        delete m_pTree;
        delete m_pTable;
        lPlatform_MemFree(m_pTriangleBytes);
        m_pTree = nullptr;
        m_pTable = nullptr;
        m_pTriangleBytes = nullptr;
    }

    // On loading the pointer was just cleared, so the archive's flag alone decides whether a tree
    // follows; the table and the bytes work the same way.
    uint8_t hasTree = m_pTree != nullptr;
    TransferFlag(archive, hasTree);
    if (hasTree) {
        if (loading)
            m_pTree = new MeshAABBTree;
        m_pTree->Serialize(archive);
    }

    uint8_t hasTable = m_pTable != nullptr;
    TransferFlag(archive, hasTable);
    if (hasTable) {
        if (!loading)
            SaveTable(archive);
        else if (!LoadTable(archive))
            return;
    }

    TransferVector(archive, m_vReserved);
    TransferVector(archive, m_bounds.m_vMin);
    TransferVector(archive, m_bounds.m_vMax);

    // Taken after the table is in place, because both the size of the byte array, one per
    // triangle, and the tree check depend on it.
    const uint32_t T = GetTriangleCount();
    uint8_t hasBytes = m_pTriangleBytes != nullptr;
    TransferFlag(archive, hasBytes);
    if (hasBytes) {
        if (loading) {
            if (!archive.CheckCount(T, 1))
                return;
            m_pTriangleBytes = static_cast<uint8_t*>(lPlatform_MemAlloc(T ? T : 1));
            if (!m_pTriangleBytes) {
                archive.Fail("lMeshGeom: out of memory\n");
                return;
            }
        }
        archive.SerializeBytes(m_pTriangleBytes, int32_t(T));
    }

    if (loading && m_pTree && !archive.IsFailed()) {
        // A tree made for a different number of triangles could ask meshCallback for numbers the
        // table does not hold.
        if (!m_pTree->MatchTriangleCount(T)) {
            archive.Fail("lMeshGeom: the tree does not cover the table's triangles\n");
            return;
        }
        // A function and table address cannot come from an archive, so the loaded tree is
        // connected here, once both parts are known to match.
        m_pTree->SetTriangleCallback(meshCallback, m_pTable);
    }
}

} // namespace Kelvane_lib
