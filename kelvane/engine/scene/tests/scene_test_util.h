// Helpers of the scene tests: archives to and from bytes, matrices, node building.
#pragma once

#include "kelvane/object/lobject.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/math/lmmatrix.h"
#include "memory_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Kelvane_lib::test {

// Bytes of an archive with one root; empty when the save failed.
inline std::vector<uint8_t> Save(lObject* root)
{
    MemoryStream stream;
    lOldArchive archive(&stream, lOldArchive::kSaving);
    archive.SerializeObject(root);
    if (archive.IsFailed())
        return {};
    return stream.Bytes();
}

template <class T = lObject>
T* Load(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    lObject* root = lObject::Load(T::GetStaticClass(), &stream);
    return static_cast<T*>(root);
}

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

inline lmMatrix4 Scale(float s)
{
    lmMatrix4 M = Identity();
    M[0][0] = M[1][1] = M[2][2] = s;
    return M;
}

// Rotation by angle about z, row-vector form.
lmMatrix4 RotationZ(float angle);

inline lmMatrix4 Mul(const lmMatrix4& a, const lmMatrix4& b)
{
    lmMatrix4 out;
    lmMatrix4::Multiply(out, a, b);
    return out;
}

inline void ExpectNear(const lmMatrix4& a, const lmMatrix4& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a[i][j], b[i][j], tolerance) << "at [" << i << "][" << j << "]";
}

// Makes a registered object the way the engine does, through its class record.
template <class T>
T* Make(const char* name = "")
{
    T* node = static_cast<T*>(lClass::ClassConstructor(T::GetStaticClass(), nullptr, nullptr));
    node->m_name = name;
    return node;
}

// Appends child to parent's child list.
template <class Node>
Node* Attach(Node* parent, Node* child)
{
    child->m_parent = parent;
    parent->m_children.Append(child);
    return child;
}

} // namespace Kelvane_lib::test
