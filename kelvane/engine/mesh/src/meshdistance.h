// Exact squared distances between points, segments, triangles and axis-aligned boxes, and the
// volume-triangle tests of the tree queries, shared by the queries, the mesh colliders and the tests
// that check the queries against every triangle. Triangles are a + s (b - a) + t (c - a); segments
// p0 + u (p1 - p0) with u in [0, 1].
#pragma once

#include "kelvane/math/lmaabox.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/math/lmvec4.h"

namespace Kelvane_lib {

// The seven-region closest point of the triangle to p. A degenerate triangle whose closest point falls
// in the interior region gives s = t = 0 and FLT_MAX, and so does one too nearly degenerate for single
// precision to solve for its interior. Rounding can leave a result slightly below 0.
float lmPointTriangleDistanceSq(const lmVector3& p, const lmVector3& a, const lmVector3& b, const lmVector3& c,
                                float& s, float& t);

// Segments p + u dp and q + v dq; they count as parallel when the Gram determinant is below 2^-23.
float lmSegmentSegmentDistanceSq(const lmVector3& p, const lmVector3& dp, const lmVector3& q, const lmVector3& dq,
                                 float& u, float& v);

float lmSegmentTriangleDistanceSq(const lmVector3& p0, const lmVector3& p1, const lmVector3& a, const lmVector3& b,
                                  const lmVector3& c, float& u, float& s, float& t);

// The box centre c, half-extents e.
float lmPointBoxDistanceSq(const lmVector3& p, const lmVector3& c, const lmVector3& e);
float lmSegmentBoxDistanceSq(const lmVector3& p0, const lmVector3& p1, const lmVector3& c, const lmVector3& e);

// A vertex within the squared radius, or the triangle strictly closer.
bool lmSphereTouchesTriangle(const lmVector3& centre, float r2, const lmVector3& a, const lmVector3& b,
                             const lmVector3& c);

// A box placed in some frame: centre, axes (row j = axis j) and half sizes.
struct lmOrientedBox {
    lmVector3 m_vCentre;
    float m_R[3][3];
    float m_fHalf[3];

    // The box given in its own frame, carried by a rotation-plus-translation.
    void Place(const lmAABox& box, const lmMatrix4& placement);
    // The separating-axis test of box and triangle: box axes, triangle plane, edge x axis.
    bool TouchesTriangle(const float* a, const float* b, const float* c) const;

private:
    // p along the box axes, from the box centre.
    lmVec4::Vec4 ToBoxFrame(const float* p) const;

    lmVec4::Vec4 m_centre4, m_half4;
    lmVec4::Vec4 m_Rcol[3];  // the axes by columns
};

} // namespace Kelvane_lib
