/*
 * Builds images, meshes and scene files for tests in a temporary folder and points the game data
 * at that folder. SolidImage and StripedImage make pixels in memory, and WriteSolid sends its
 * image on through WriteImage. WriteScene serialises an object tree and deletes it, so a mesh from
 * QuadMesh passed as its root is gone afterwards. DataFolder mounts the temporary folder before a
 * test and drops textures, pack contents and root after it, because GameData is shared by the
 * whole process.
 */
#include "datatesting.h"

#include "gamedata.h"
#include "packreader.h"
#include "texturecache.h"

#include "kelvane/object/loldarchive.h"
#include "kelvane/platform/lfileiostream.h"

#include "scene_test_util.h"

#include <sys/time.h>
#include <utime.h>

#include <ctime>
#include <fstream>
#include <memory>

namespace Kelvane_lib::test {

// Fills each mip level as 32-bit pixels, then converts the lot, so the colour is given as ARGB
// whatever the target format. The caller owns the result; it is null when a level cannot be
// fetched.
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
    return format == lImageFormat::ARGB_8888 ? argb.Convert(lImageFormat::ARGB_8888) : argb.Convert(format);
}

lImage* StripedImage(uint32_t width, uint32_t height, int colours)
{
    auto* image = new lImage(width, height, 1, lImageFormat::ARGB_8888);
    auto* pixels = reinterpret_cast<uint32_t*>(image->GetLevelData(0));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // With colours = 4 the columns repeat greys 0, 63, 127, 191; 255 is not reached. The
            // count must be above zero, and up to 255 the greys stay distinct.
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
    // Deleted before the check, so a failed save does not leak the tree.
    delete root;
    ASSERT_FALSE(bytes.empty());
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
}

void SetFileAge(const std::string& path, long seconds)
{
    // An offset from now: -60 dates the file a minute back, 60 a minute ahead.
    const time_t when = std::time(nullptr) + seconds;
    utimbuf times{when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

lSceneMesh* QuadMesh(const char* name, float x0, float y0, float x1, float y1, float z, const char* texture)
{
    auto* mesh = Make<lSceneMesh>(name);
    lSceneMeshSurface& s = mesh->m_surfaceList[mesh->m_surfaceList.AddDefault()];
    s.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    s.m_uCullMode = lSceneMeshSurface::kCull_None;
    // Clockwise from (x0, y1), which gets texture coordinate (0, 0); (x1, y0) gets (1, 1), so v
    // grows as y falls.
    const float corners[4][2] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    for (int i = 0; i < 4; ++i) {
        lSceneMeshVertex v{};
        v.m_position[0] = corners[i][0];
        v.m_position[1] = corners[i][1];
        v.m_position[2] = z;
        v.m_normal[2] = -1.0f;
        for (float& c : v.m_colour)
            c = 1.0f;
        v.m_u = i == 1 || i == 2 ? 1.0f : 0.0f;
        v.m_v = i >= 2 ? 1.0f : 0.0f;
        s.m_vertices.Append(v);
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        s.m_indices.Append(i);
    if (texture) {
        s.m_pMaterial = new lSceneMeshMaterial;
        for (float& c : s.m_pMaterial->m_diffuse)
            c = 1.0f;
        s.m_pMaterial->m_layers[lSceneMeshMaterial::kBaseLayer].m_name = texture;
    }
    mesh->m_bBoundsDirty = true;
    return mesh;
}

void DataFolder::SetUp()
{
    GameData::GetPackReader().Clear();
    CapturedOutput([&] {
        // The root comes first, since Mount takes no path of its own.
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
        GameData::SetRoot("");
    });
}

} // namespace Kelvane_lib::test
