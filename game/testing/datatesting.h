// Data files written for the tests of the game's data services: native images, source images and
// scenes in a temporary data folder, which becomes the data root for the test.
#pragma once

#include "tempdir.h"

#include "kelvane/image/limage.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/scene/lscenemesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace Kelvane_lib::test {

// An image whose every pixel of every level is the ARGB colour (through ARGB_8888 for other formats).
lImage* SolidImage(uint32_t width, uint32_t height, uint32_t colour, lImageFormat format = lImageFormat::ARGB_8888,
                   uint32_t mips = 1);
// An image of `colours` vertical stripes of distinct greys, one pixel wide each, repeated.
lImage* StripedImage(uint32_t width, uint32_t height, int colours);
// Writes the image to dir/name (the extension picks the file format); false when it failed.
bool WriteImage(const TempDir& dir, const std::string& name, const lImage& image);
bool WriteSolid(const TempDir& dir, const std::string& name, uint32_t width, uint32_t height, uint32_t colour,
                lImageFormat format = lImageFormat::ARGB_8888);
// Writes the tree as an object archive to dir/name and deletes it.
void WriteScene(const TempDir& dir, const std::string& name, lObject* root);
// Moves a file's modification time to `seconds` from now.
void SetFileAge(const std::string& path, long seconds);

// A mesh node with one quad from (x0, y0) to (x1, y1) at z, optionally with a material whose layer-1
// texture is `texture` (null: no material).
lSceneMesh* QuadMesh(const char* name, float x0, float y0, float x1, float y1, float z, const char* texture);
// A mesh node with one box from min to max (12 triangles, drawn unculled), textured like QuadMesh.
lSceneMesh* BoxMesh(const char* name, const lmVector3& min, const lmVector3& max, const char* texture);

// A test's own data folder as the data root, with no pack; the texture cache is purged afterwards.
class DataFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string& name) const { return dir / name; }

    TempDir dir;
};

} // namespace Kelvane_lib::test
