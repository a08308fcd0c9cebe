// The concrete scene nodes other than the mesh: empty and grouping nodes, marker boxes, bones, point
// lists, cameras and lights. Each writes its own fields after the scene node record.
#pragma once

#include "kelvane/math/lmcamera.h"
#include "kelvane/scene/lscenenode.h"

namespace Kelvane_lib {

class lSceneNull : public lSceneNode {
    L_DECLARE_CLASS(lSceneNull)
public:
    void GetBounds(lmAABox& out) override;
    bool RayCast(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit) override;
    void Draw() override;
    bool IsBaseNode() const override { return false; }
};

class lSceneGroup : public lSceneNull {
    L_DECLARE_CLASS(lSceneGroup)
};

// What marker boxes and bones share: a box in the node's frame, stored after the node record and
// hit by the slab test. Not a registered class of its own.
class lSceneBoxNode : public lSceneNull {
public:
    void Serialize(lOldArchive& archive) override;
    bool RayCast(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit) override;

    lmVector3 m_vMin{-0.5f, -0.5f, -0.5f};
    lmVector3 m_vMax{0.5f, 0.5f, 0.5f};
};

// A marker box, reported as stored.
class lSceneDummy : public lSceneBoxNode {
    L_DECLARE_CLASS(lSceneDummy)
public:
    void GetBounds(lmAABox& out) override;
    void Draw() override;
};

// A skinning bone; its box is reported with the corners put in order.
class lSceneBone : public lSceneBoxNode {
    L_DECLARE_CLASS(lSceneBone)
public:
    void GetBounds(lmAABox& out) override;
    void Draw() override;
};

// An open polyline of points in the node's frame.
class lSceneShape : public lSceneNode {
    L_DECLARE_CLASS(lSceneShape)
public:
    void Serialize(lOldArchive& archive) override;
    void GetBounds(lmAABox& out) override;
    bool RayCast(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit) override;
    void Draw() override;
    bool IsBaseNode() const override { return false; }
    void Transform(const lmMatrix4& M, const lmMatrix4& Minv) override;

    lArray<lmVector3> m_points;
};

// What cameras and lights share: they report the unit box around their origin and are hit by the
// slab test against it. Not a registered class of its own.
class lSceneGizmoNode : public lSceneNode {
public:
    void GetBounds(lmAABox& out) override;
    bool RayCast(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit) override;
    bool IsBaseNode() const override { return false; }
};

class lSceneCamera : public lSceneGizmoNode {
    L_DECLARE_CLASS(lSceneCamera)
public:
    lSceneCamera();
    void Serialize(lOldArchive& archive) override;
    void Draw() override;
    void Transform(const lmMatrix4& M, const lmMatrix4& Minv) override;

    // The camera's frame in world space with the world scale removed; near and far scaled by it.
    lmMatrix4& GetCameraMatrix(lmMatrix4& out, const lmMatrix4& world, float* nearOut, float* farOut) const;
    void GetViewProjection(Camera& camera, const lmMatrix4& world, float aspect) const;

    lmMatrix4 m_mCamera;
    float m_fFov = 90.0f; // degrees
    float m_fNear = 1.0f;
    float m_fFar = 1000.0f;
};

class lSceneLight : public lSceneGizmoNode {
    L_DECLARE_CLASS(lSceneLight)
public:
    enum : uint32_t { kType_Spot = 1, kType_Directional = 2, kType_Point = 3 };

    lSceneLight();
    void Serialize(lOldArchive& archive) override;
    void Draw() override;
    void Transform(const lmMatrix4& M, const lmMatrix4& Minv) override;

    // The z axis of the light's frame in world space, unit length (zero stays zero).
    lmVector3& GetWorldDirection(lmVector3& out, const lmMatrix4& world) const;

    lmMatrix4 m_mLight; // its z axis is the light's direction
    bool m_bFlagA = true;
    uint32_t m_uType = kType_Point;
    bool m_bFlagB = false;
    float m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_uParam1 = 0;
    uint32_t m_uParam2 = 0;
    uint32_t m_uParam3 = 0;
    float m_fInnerCone = 0.0f; // full angles, degrees
    float m_fOuterCone = 0.0f;
    uint32_t m_uParam4 = 0;
    float m_fParam5 = 1.0f;
    uint32_t m_aParams6to10[5] = {};
    uint32_t m_uParam11 = 0;
    uint8_t m_aParam12[16] = {};
    uint32_t m_uParam13 = 0;
    bool m_bFlagC = true;
    bool m_bFlagD = true;
    uint32_t m_uParam14 = 0;
    bool m_bFlagE = false;
    lArray<lSceneNode*> m_linkedNodes; // not owned
};

} // namespace Kelvane_lib
