/*
 * Builds images and one-surface meshes in memory, writes them to a temporary folder, and makes
 * that folder the data root while a test runs. The image helpers export through WriteImage, and a
 * mesh built here can go to WriteScene, which saves and then deletes it. The DataFolder fixture
 * changes global GameData state before each test and changes it again afterwards, so its tests
 * share the pack reader and texture cache with the rest of the process.
 */
#include "datatesting.h"

#include "data/gamedata.h"
#include "data/packreader.h"
#include "data/texturecache.h"

#include "scene_test_util.h"

#include <utime.h>

#include <ctime>
#include <memory>

namespace Kelvane_lib::test {

lImage* SolidImage(uint32_t width, uint32_t height, uint32_t colour, lImageFormat format, uint32_t mips)
{
    lImage argb(width, height, mips, lImageFormat::ARGB_8888);
    for (uint32_t level = 0; level < argb.GetMipCount(); ++level) {
        lImage::LevelInfo info;
        if (!argb.GetLevel(level, &info))
            return nullptr;
        for (size_t i = 0; i < info.m_uSize / 4; ++i)
            reinterpret_cast<uint32_t*>(info.m_pData)[i] = colour;
    }
    // The result has to outlive the local argb, so even an ARGB_8888 request goes through Convert
    // instead of handing argb out. The caller owns what comes back.
    return format == lImageFormat::ARGB_8888 ? argb.Convert(lImageFormat::ARGB_8888) : argb.Convert(format);
}

lImage* StripedImage(uint32_t width, uint32_t height, int colours)
{
    auto* image = new lImage(width, height, 1, lImageFormat::ARGB_8888);
    auto* pixels = reinterpret_cast<uint32_t*>(image->GetLevelData(0));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Four colours give the greys 0, 63, 127 and 191, so full white is not reached. The
            // count must be above zero, and beyond 255 some greys repeat.
            const uint32_t grey = (x % static_cast<uint32_t>(colours)) * 255u / static_cast<uint32_t>(colours);
            pixels[y * width + x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    return image;
}

bool WriteImage(const TempDir& dir, const std::string& name, const lImage& image)
{
    dir.Write(name, ""); // makes the folders
    return image.Export((dir / name).c_str());
}

bool WriteSolid(const TempDir& dir, const std::string& name, uint32_t width, uint32_t height, uint32_t colour,
                lImageFormat format)
{
    std::unique_ptr<lImage> image(SolidImage(width, height, colour, format));
    return image && WriteImage(dir, name, *image);
}

void WriteScene(const TempDir& dir, const std::string& name, lObject* root)
{
    const std::vector<uint8_t> bytes = Save(root);
    // The tree is deleted before the assertion, because a failing ASSERT returns from the function
    // and would leak it.
    delete root;
    ASSERT_FALSE(bytes.empty());
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
}

void SetFileAge(const std::string& path, long seconds)
{
    // Negative seconds make the file older than now, positive ones put it in the future.
    const time_t when = std::time(nullptr) + seconds;
    utimbuf times{when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

namespace {

void AddMaterial(lSceneMeshSurface& s, const char* texture)
{
    if (!texture)
        return;
    s.m_pMaterial = new lSceneMeshMaterial;
    for (float& c : s.m_pMaterial->m_diffuse)
        c = 1.0f;
    s.m_pMaterial->m_layers[lSceneMeshMaterial::kBaseLayer].m_name = texture;
}

lSceneMeshVertex At(float x, float y, float z, float u, float v)
{
    lSceneMeshVertex out{};
    out.m_position[0] = x;
    out.m_position[1] = y;
    out.m_position[2] = z;
    out.m_normal[2] = -1.0f;
    for (float& c : out.m_colour)
        c = 1.0f;
    out.m_u = u;
    out.m_v = v;
    return out;
}

lSceneMeshSurface& NewSurface(lSceneMesh* mesh)
{
    lSceneMeshSurface& s = mesh->m_surfaceList[mesh->m_surfaceList.AddDefault()];
    s.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    s.m_uCullMode = lSceneMeshSurface::kCull_None;
    return s;
}

} // namespace

lSceneMesh* BoxMesh(const char* name, const lmVector3& min, const lmVector3& max, const char* texture)
{
    auto* mesh = Make<lSceneMesh>(name);
    lSceneMeshSurface& s = NewSurface(mesh);
    // The bits of i choose the corner: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 is therefore
    // max.x, min.y, max.z.
    for (int i = 0; i < 8; ++i)
        s.m_vertices.Append(At(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z, float(i & 1),
                               float((i >> 1) & 1)));
    // Opposite faces list their corners in the same order, so one of each pair is wound inwards.
    // It still shows because NewSurface turns culling off.
    const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces)
        for (int k : {0, 1, 2, 0, 2, 3})
            s.m_indices.Append(f[k]);
    AddMaterial(s, texture);
    mesh->m_bBoundsDirty = true;
    return mesh;
}

lSceneMesh* QuadMesh(const char* name, float x0, float y0, float x1, float y1, float z, const char* texture)
{
    auto* mesh = Make<lSceneMesh>(name);
    lSceneMeshSurface& s = NewSurface(mesh);
    // Starts at the corner x0, y1, so v is 0 along y1 and grows to 1 at y0.
    s.m_vertices.Append(At(x0, y1, z, 0, 0));
    s.m_vertices.Append(At(x1, y1, z, 1, 0));
    s.m_vertices.Append(At(x1, y0, z, 1, 1));
    s.m_vertices.Append(At(x0, y0, z, 0, 1));
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        s.m_indices.Append(i);
    AddMaterial(s, texture);
    mesh->m_bBoundsDirty = true;
    return mesh;
}

void DataFolder::SetUp()
{
    GameData::GetPackReader().Clear();
    CapturedOutput([&] {
        // The root has to be set before Mount, which looks for the pack under it.
        GameData::SetRoot(dir.Path().c_str());
        GameData::Mount(); // no pack there: the pack-loaded flag goes down
        GameData::CreateDefaultTexture();
    });
}

void DataFolder::TearDown()
{
    CapturedOutput([] {
        GameData::ReleaseUnusedTextures();
        GameData::GetPackReader().Clear();
        // Moves the root off the folder while dir still exists; the member is destroyed with the
        // fixture, after TearDown.
        GameData::SetRoot("");
    });
}

} // namespace Kelvane_lib::test
