// Hand-made race lines and archive round trips for the track tests.
#pragma once

#include "level/tracksplines.h"

#include "kelvane/math/lmspline.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/scene/lscenenodes.h"
#include "memory_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Kelvane_lib::test {

inline lSceneShape* MakeShape(std::initializer_list<lmVector3> points, const char* name = "")
{
    lSceneShape* shape = new lSceneShape;
    shape->m_name = name;
    for (const lmVector3& p : points)
        shape->m_points.Append(p);
    return shape;
}

inline lSceneShape* MakeShape(const std::vector<lmVector3>& points, const char* name = "")
{
    lSceneShape* shape = new lSceneShape;
    shape->m_name = name;
    for (const lmVector3& p : points)
        shape->m_points.Append(p);
    return shape;
}

inline lmMatrix4 IdentityMatrix()
{
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    return M;
}

// The points of a circle of the radius around the origin in the ground plane, `count` of them.
inline std::vector<lmVector3> Circle(float radius, int count, float y = 0.0f)
{
    std::vector<lmVector3> points;
    for (int i = 0; i < count; ++i) {
        const float a = 6.2831853f * float(i) / float(count);
        points.emplace_back(radius * std::cos(a), y, radius * std::sin(a));
    }
    return points;
}

// Points every `step` metres from a to b, b excluded.
inline void AddSide(std::vector<lmVector3>& points, const lmVector3& a, const lmVector3& b, float step)
{
    lmVector3 d;
    lmVector3::Sub(d, b, a);
    const float length = d.Normalise();
    const int n = int(std::lround(length / step));
    // Whole steps along a unit axis keep the key times exact.
    for (int i = 0; i < n; ++i)
        points.emplace_back(a.x + d.x * step * float(i), a.y + d.y * step * float(i), a.z + d.z * step * float(i));
}

// A closed rectangle from (x0, z0) to (x1, z1) with a key every 10 m; the last point repeats the
// first, so the line closes without an extra key.
inline std::vector<lmVector3> Rectangle(float x0, float z0, float x1, float z1)
{
    std::vector<lmVector3> points;
    AddSide(points, {x0, 0, z0}, {x1, 0, z0}, 10.0f);
    AddSide(points, {x1, 0, z0}, {x1, 0, z1}, 10.0f);
    AddSide(points, {x1, 0, z1}, {x0, 0, z1}, 10.0f);
    AddSide(points, {x0, 0, z1}, {x0, 0, z0}, 10.0f);
    points.emplace_back(x0, 0.0f, z0);
    return points;
}

// Three lines built from shapes (each may be empty for a null line).
inline std::unique_ptr<TrackSplines> MakeSplines(const std::vector<lmVector3>& centre, const std::vector<lmVector3>& left,
                                                 const std::vector<lmVector3>& right, bool looped)
{
    std::unique_ptr<lSceneShape> c(centre.empty() ? nullptr : MakeShape(centre));
    std::unique_ptr<lSceneShape> l(left.empty() ? nullptr : MakeShape(left));
    std::unique_ptr<lSceneShape> r(right.empty() ? nullptr : MakeShape(right));
    return std::make_unique<TrackSplines>(c.get(), l.get(), r.get(), IdentityMatrix(), looped);
}

inline std::vector<float> KeyTimes(const lmSplineTCB* line)
{
    std::vector<float> times;
    for (const lmSplineTCBKey& key : line->m_keys)
        times.push_back(key.m_fTime);
    return times;
}

// Bytes written by the function on a saving archive (header included).
inline std::vector<uint8_t> Saved(const std::function<void(lOldArchive&)>& write)
{
    MemoryStream stream;
    {
        lOldArchive archive(&stream, lOldArchive::kSaving);
        write(archive);
    }
    return stream.Bytes();
}

// Runs the function on a loading archive over the bytes; true when the archive did not fail.
inline bool Loaded(const std::vector<uint8_t>& bytes, const std::function<void(lOldArchive&)>& read)
{
    MemoryStream stream(bytes);
    lOldArchive archive(&stream, lOldArchive::kLoading);
    read(archive);
    return !archive.IsFailed();
}

inline void ExpectNear(const lmVector3& a, const lmVector3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace Kelvane_lib::test
