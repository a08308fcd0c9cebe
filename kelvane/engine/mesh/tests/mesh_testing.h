// Helpers shared by the mesh tests: log capture, archive round trips and small meshes.
#pragma once

#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/platform/llog.h"

#include "memory_stream.h"
#include "terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Kelvane_lib::test {

// Takes every log line while it lives; the default sinks get none of them.
class LogCapture : public lLogListener {
public:
    LogCapture() { lLog_Get()->AddListener(this); }
    ~LogCapture() override { lLog_Get()->RemoveListener(this); }
    void Open() override {}
    void Output(time_t, int, int, const char*, const char* text, bool endsLine) override
    {
        m_lines.emplace_back(std::string(text) + (endsLine ? "\n" : ""));
    }
    bool Contains(const std::string& text) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    std::vector<std::string> m_lines;
};

inline lmMatrix4 Identity()
{
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    return M;
}

inline lmMatrix4 Translation(float x, float y, float z)
{
    lmMatrix4 M = Identity();
    M[3][0] = x;
    M[3][1] = y;
    M[3][2] = z;
    return M;
}

// The record bytes that Serialize writes after the archive header.
template <class Writer>
std::vector<uint8_t> RecordBytes(Writer write)
{
    MemoryStream stream;
    {
        lOldArchive archive(&stream, lOldArchive::kSaving);
        write(archive);
        EXPECT_FALSE(archive.IsFailed());
    }
    std::vector<uint8_t> bytes = stream.Bytes();
    bytes.erase(bytes.begin(), bytes.begin() + std::min<size_t>(8, bytes.size()));
    return bytes;
}

// Reads a record (without the archive header) with the given reader; true when the archive stayed sound.
template <class Reader>
bool ReadRecord(const std::vector<uint8_t>& record, Reader read)
{
    std::vector<uint8_t> bytes = {0x4C, 0x41, 0x52, 0x43, 0, 0, 0, 0};
    bytes.insert(bytes.end(), record.begin(), record.end());
    MemoryStream stream(bytes);
    lOldArchive archive(&stream, lOldArchive::kLoading);
    read(archive);
    return !archive.IsFailed();
}

// A whole archive of one object, and the object read back (null when refused).
inline std::vector<uint8_t> SaveObject(lObject* object)
{
    MemoryStream stream;
    {
        lOldArchive archive(&stream, lOldArchive::kSaving);
        archive.SerializeObject(object);
        EXPECT_FALSE(archive.IsFailed());
    }
    return stream.Bytes();
}

template <class T>
T* LoadObject(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    return static_cast<T*>(lObject::Load(T::GetStaticClass(), &stream));
}

inline void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

inline uint32_t GetU32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A mesh of the given triangles, each three x, y, z vertices of its own.
inline lMeshGeom* MeshOf(const std::vector<std::vector<float>>& triangles, uint8_t flip = 0)
{
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    for (const std::vector<float>& t : triangles) {
        for (int k = 0; k < 3; ++k) {
            indices.push_back(uint16_t(vertices.size() / 3));
            vertices.insert(vertices.end(), t.begin() + 3 * k, t.begin() + 3 * k + 3);
        }
    }
    lMeshGeom* mesh = new lMeshGeom(nullptr);
    mesh->BuildTree(vertices.data(), 12, uint32_t(vertices.size() / 3), indices.data(), 6,
                    uint32_t(indices.size() / 3), flip, 1, nullptr);
    return mesh;
}

inline lmVector3 V(float x, float y, float z)
{
    return lmVector3(x, y, z);
}

inline void ExpectNear(const lmVector3& a, const lmVector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The registry with the mesh pairs, as the main loop sets it up.
inline void Colliders()
{
    lmGeom::InitCollision();
    lMeshGeom::RegisterColliders();
}

} // namespace Kelvane_lib::test
