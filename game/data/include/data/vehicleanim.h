// The rider animation of one vehicle description, shared by every racer on it. The vehicle's one long
// animation is cut into 18 named segments and wired into a blend graph: two lean nodes (plain and
// boost riding, blended by speed) and a cross-fade that a small pose machine drives, fading each
// requested pose in over 0.2 s and chaining one-shot poses to their follow-ups.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lsharedptr.h"
#include "kelvane/math/lmmatrix.h"

#include <cfloat>
#include <cstdint>

namespace Kelvane_lib {

class lAnimGraphManager;
class lAnimGraphNode;
class lAnimGraphNodeDualSource;
class lAnimGraphNodeSource;
class lAnimGraphOutput;
class lAnimGraphSource;
class lAnimGraphSourceSegment;
class lAnimNode;
class lSceneNode;
class VehicleLeanNode;
struct lSceneMeshRenderOptions;

struct VehicleAnimSegment {
    float m_fStart; // seconds
    float m_fEnd;
    float m_fSpeed;
    bool m_bLoop;
    const char* m_pName;
    float m_fDuration; // (end - start) / speed
    lAnimGraphSourceSegment* m_pSegment;
    lAnimGraphNodeSource* m_pNode;
};

class VehicleAnim {
public:
    enum : int32_t {
        kSegmentCount = 18,
        // Rider states.
        kStatePrerace = 1,
        kStateRiding = 2,
        kStateStopped = 3,
        kStateAirborne = 4,
        kStateHeavyLanding = 5,
        kStateSoftLanding = 6,
        kStateBumpAhead = 7,
        kStateBumpBehind = 8,
    };

    VehicleAnim();
    ~VehicleAnim();
    VehicleAnim(const VehicleAnim&) = delete;
    VehicleAnim& operator=(const VehicleAnim&) = delete;

    // Cuts the animation into its segments and builds the graph over the model; without a model, an
    // animation, or when the two hierarchies do not match, there is no graph and only the wheels turn.
    void Build(const lSharedPtr<lSceneNode>& model, const lSharedPtr<lAnimNode>& animation,
               const lmMatrix4& modelMatrix);
    void SetLean(float lean);
    // Signed m/s: turns the wheels and blends plain riding (7.5 m/s and below) into boost riding (20).
    void SetSpeed(float speed);
    void SetState(int32_t state);
    // Puts the rider into the state at once, without cross-fades.
    void PlaySegment(int32_t state);
    void Update(float dt);
    void SetTransform(const lmMatrix4& world) { m_worldMatrix = world; }
    // Draws the meshes as the graph poses them, under the model and world matrices, with the wheels
    // turned; nothing without a graph (vehicledraw.cpp).
    void Render(const lSceneMeshRenderOptions& options);

    bool HasGraph() const { return m_pOutput != nullptr; }
    int32_t GetRiderState() const { return m_iRiderState; }
    int32_t GetCurrentPose() const { return m_iCurrentPose; }
    int32_t GetTargetPose() const { return m_iTargetPose; }
    int32_t GetPendingPose() const { return m_iPendingPose; }
    float GetPoseTimer() const { return m_fPoseTimer; }
    float GetCrossFadeWeight() const;
    float GetSpeedBlendWeight() const;
    float GetWheelAngle() const { return m_fWheelAngle; }
    const VehicleAnimSegment& GetSegment(int i) const { return m_segments[i]; }
    int GetSegmentCount() const { return m_segments.Size(); }
    VehicleLeanNode* GetLeanNode() const { return m_pLeanNode; }
    VehicleLeanNode* GetBoostLeanNode() const { return m_pBoostLeanNode; }
    lAnimGraphNodeDualSource* GetCrossFade() const { return m_pCrossFade; }
    lAnimNode* GetOutputRoot() const { return m_pOutputRoot; }
    // The graph node a pose plays; null for no pose.
    lAnimGraphNode* GetPoseNode(int32_t pose) const;

    // The manager that makes every description's graph sources, segments and outputs.
    static lAnimGraphManager& GetGraphManager();

    lSharedPtr<lSceneNode> m_pModel;
    lSharedPtr<lAnimNode> m_pAnimation;
    lmMatrix4 m_worldMatrix;
    lmMatrix4 m_modelMatrix;
    lAnimNode* m_pOutputRoot = nullptr;
    lAnimGraphOutput* m_pOutput = nullptr;
    lAnimGraphNode* m_pTopNode = nullptr;
    lArray<VehicleAnimSegment> m_segments;
    VehicleLeanNode* m_pLeanNode = nullptr;
    VehicleLeanNode* m_pBoostLeanNode = nullptr;
    lAnimGraphNodeDualSource* m_pSpeedBlend = nullptr;
    lAnimGraphNodeDualSource* m_pCrossFade = nullptr;
    int32_t m_iCurrentPose = 0;
    int32_t m_iTargetPose = 0;
    int32_t m_iPendingPose = 0;
    int32_t m_iFollowUpPose = 0;
    float m_fPoseTimer = FLT_MAX; // FLT_MAX: no one-shot pose running
    int32_t m_iRiderState = 0;
    float m_fWheelAngle = 0.0f;   // degrees
    float m_fWheelSpeed = 0.0f;   // m/s

private:
    void PlayPose(int32_t pose);
    void FinishCrossFade();
    void Destroy();

    lAnimGraphSource* m_pSource = nullptr;
};

} // namespace Kelvane_lib
