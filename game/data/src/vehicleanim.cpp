/*
 * Turns rider states and speed into an animated pose of the vehicle model. Build cuts one long
 * animation into segments and wires them into a graph: two lean nodes, a speed blend over them,
 * and a cross-fade on top that feeds the output. SetState picks a pose, PlayPose starts or queues
 * it, and Update carries fades, timers and follow-ups forward before it applies the graph. A fade
 * runs while the current and target pose differ, and at most one further pose waits as pending.
 */
#include "data/vehicleanim.h"

#include "vehicleleannode.h"

#include "kelvane/platform/llog.h"
#include "kelvane/scene/lanimgraph.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenenode.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

lAnimGraphManager g_vehicleAnimGraph;

struct SegmentEntry {
    const char* m_pName;
    int m_iStartFrame;
    int m_iEndFrame;
    bool m_bLoop;
};

// Frames on a 1/30-s grid of the vehicle's one long animation.
constexpr SegmentEntry kSegments[VehicleAnim::kSegmentCount] = {
    {"Safeframe", 0, 0, true},
    {"Prerace", 2, 79, true},
    {"Start", 80, 91, false},
    {"Racing", 91, 120, true},
    {"Racing-right", 120, 170, false},
    {"Racing-left", 170, 220, false},
    {"Racing-boost", 231, 260, true},
    {"Racing-boost-left", 280, 325, false},
    {"Racing-boost-right", 325, 365, false},
    {"PrepareStop", 370, 405, false},
    {"Stopped", 405, 430, true},
    {"Bump-left", 440, 470, false},
    {"Bump-right", 470, 500, false},
    {"Jump", 500, 515, false},
    {"Jump-inair", 515, 550, true},
    {"Landing-heavy", 550, 577, false},
    {"Landing-soft", 580, 593, false},
    {"Crash", 593, 640, false},
};

// Row numbers of kSegments, so the two must change together. The plain lean rows run right then
// left, the boost rows left then right.
enum : int { kRacing = 3, kRacingRight = 4, kRacingLeft = 5, kBoost = 6, kBoostLeft = 7, kBoostRight = 8 };

// Pose 3 is the riding blend; the others play one segment, and a one-shot one hands over to its
// follow-up (0: the pose loops).
struct PoseEntry {
    int m_iSegment;
    int32_t m_iFollowUp;
};

constexpr int kPoseCount = 13;
// The index is the pose number and the first value a row of kSegments. Pose 4, for instance, plays
// segment 9 for (405 - 370) / 30 = 1.17 s and hands over to pose 5, which loops segment 10.
constexpr PoseEntry kPoses[kPoseCount] = {
    {-1, 0}, {1, 0}, {2, 3}, {-1, 0}, {9, 5}, {10, 0}, {13, 7}, {14, 0}, {15, 3}, {16, 3}, {-1, 0}, {11, 3}, {12, 3},
};
constexpr int32_t kRidingPose = 3;

// Poses 0 and 10 have no segment and are refused, as is a number outside the table; pose 3 passes
// without one because it stands for a blend.
bool IsPose(int32_t pose) { return pose > 0 && pose < kPoseCount && (pose == kRidingPose || kPoses[pose].m_iSegment >= 0); }

// The pose a rider state starts, given the state it leaves.
int32_t PoseForState(int32_t state, int32_t previous)
{
    // Zero means that nothing new should start, and PlayPose ignores it. The range test under
    // riding needs the landing and bump states to stay together in the enum.
    switch (state) {
    case VehicleAnim::kStatePrerace: return 1;
    case VehicleAnim::kStateRiding:
        if (previous == VehicleAnim::kStatePrerace)
            return 2;
        // A landing or bump brings the riding pose by its own follow-up.
        if (previous >= VehicleAnim::kStateHeavyLanding && previous <= VehicleAnim::kStateBumpBehind)
            return 0;
        return kRidingPose;
    case VehicleAnim::kStateStopped: return 4;
    case VehicleAnim::kStateAirborne: return 6;
    case VehicleAnim::kStateHeavyLanding: return 8;
    case VehicleAnim::kStateSoftLanding: return 9;
    case VehicleAnim::kStateBumpAhead: return 11;
    case VehicleAnim::kStateBumpBehind: return 12;
    default: return 0;
    }
}

} // namespace

lAnimGraphManager& VehicleAnim::GetGraphManager() { return g_vehicleAnimGraph; }

VehicleAnim::VehicleAnim()
{
    lmMatrix4::Identity(m_worldMatrix);
    lmMatrix4::Identity(m_modelMatrix);
}

VehicleAnim::~VehicleAnim() { Destroy(); }

void VehicleAnim::Destroy()
{
    // Users go before what they use: output, blends, lean nodes, then each source node before its
    // segment, and the shared source last. m_pTopNode is only another pointer to the cross-fade,
    // so it is cleared and not deleted.
    delete m_pOutput;
    delete m_pCrossFade;
    delete m_pSpeedBlend;
    delete m_pLeanNode;
    delete m_pBoostLeanNode;
    for (VehicleAnimSegment& segment : m_segments) {
        delete segment.m_pNode;
        delete segment.m_pSegment;
    }
    delete m_pSource;
    m_pOutput = nullptr;
    m_pOutputRoot = nullptr;
    m_pTopNode = nullptr;
    m_pCrossFade = m_pSpeedBlend = nullptr;
    m_pLeanNode = m_pBoostLeanNode = nullptr;
    m_pSource = nullptr;
    m_segments.Clear();
}

void VehicleAnim::Build(const lSharedPtr<lSceneNode>& model, const lSharedPtr<lAnimNode>& animation,
                        const lmMatrix4& modelMatrix)
{
    Destroy();
    m_iCurrentPose = m_iTargetPose = m_iPendingPose = 0;
    m_iRiderState = 0;
    m_pModel = model;
    m_pAnimation = animation;
    m_modelMatrix = modelMatrix;
    lmMatrix4::Identity(m_worldMatrix);
    if (!model.Get())
        return;

    // Filled before the animation is checked, so PlayPose still finds durations when no graph gets
    // built. Racing, frames 91 to 120, lasts 29 / 30 = 0.97 s.
    for (const SegmentEntry& entry : kSegments) {
        VehicleAnimSegment segment{};
        segment.m_fStart = static_cast<float>(entry.m_iStartFrame / 30.0);
        segment.m_fEnd = static_cast<float>(entry.m_iEndFrame / 30.0);
        segment.m_fSpeed = 1.0f;
        segment.m_bLoop = entry.m_bLoop;
        segment.m_pName = entry.m_pName;
        segment.m_fDuration = (segment.m_fEnd - segment.m_fStart) / segment.m_fSpeed;
        m_segments.Append(segment);
    }

    // A description without an animation file has nothing to cut.
    if (!animation.Get() || !animation.Get()->MatchToScene(model.Get())) {
        lPrintf(" Error: Animation hierarchy loaded doesn't match scene node hierarchy\n");
        return;
    }
    lAnimGraphManager& manager = GetGraphManager();
    m_pSource = manager.CreateSource(animation.Get(), "VehicleBaseAnim");
    lPrintf("Adding segment animations\n");
    for (int i = 0; i < m_segments.Size(); ++i) {
        VehicleAnimSegment& segment = m_segments[i];
        lPrintf("Creating segment %d - %s\n", i, segment.m_pName);
        segment.m_pSegment = manager.CreateSegment(m_pSource, segment.m_pName, segment.m_fStart, segment.m_fEnd,
                                                   segment.m_bLoop, segment.m_fSpeed);
        lPrintf("Creating sourcenode\n");
        if (segment.m_pSegment)
            segment.m_fDuration = segment.m_pSegment->GetDuration();
        segment.m_pNode = lAnimGraphNodeSource::Create(
            segment.m_pSegment, segment.m_bLoop ? lAnimGraphNodeSource::kPlay_Loop : lAnimGraphNodeSource::kPlay_Clamp, 0);
    }
    m_pLeanNode = new VehicleLeanNode(m_segments[kRacing].m_pNode, m_segments[kRacingLeft].m_pNode,
                                      m_segments[kRacingRight].m_pNode);
    m_pBoostLeanNode = new VehicleLeanNode(m_segments[kBoost].m_pNode, m_segments[kBoostLeft].m_pNode,
                                           m_segments[kBoostRight].m_pNode);
    m_pSpeedBlend = lAnimGraphNodeDualSource::Create(m_pLeanNode, m_pBoostLeanNode);
    m_pCrossFade = lAnimGraphNodeDualSource::Create(m_pSpeedBlend, nullptr);
    m_pTopNode = m_pCrossFade;
    lPrintf("Creating GraphOutput from source\n");
    m_pOutput = manager.CreateOutput(animation.Get(), m_pTopNode);
    m_pOutputRoot = m_pOutput ? m_pOutput->GetAnimRoot() : nullptr;
}

lAnimGraphNode* VehicleAnim::GetPoseNode(int32_t pose) const
{
    if (!IsPose(pose))
        return nullptr;
    if (pose == kRidingPose)
        return m_pSpeedBlend;
    const int segment = kPoses[pose].m_iSegment;
    return segment < m_segments.Size() ? m_segments[segment].m_pNode : nullptr;
}

float VehicleAnim::GetCrossFadeWeight() const { return m_pCrossFade ? m_pCrossFade->GetWeight() : 0.0f; }

float VehicleAnim::GetSpeedBlendWeight() const { return m_pSpeedBlend ? m_pSpeedBlend->GetWeight() : 0.0f; }

// Both nodes get the lean, so the rider keeps the same lean while the speed blend moves between
// them.
void VehicleAnim::SetLean(float lean)
{
    if (m_pLeanNode)
        m_pLeanNode->SetLeanInput(lean);
    if (m_pBoostLeanNode)
        m_pBoostLeanNode->SetLeanInput(lean);
}

void VehicleAnim::SetSpeed(float speed)
{
    m_fWheelSpeed = speed;
    // No boost pose up to speed 7.5 and the full one from 20, as 12.5 * 0.08 = 1; speed 10 gives
    // 0.2. Reversing counts the same here, while the wheel speed keeps its sign.
    float weight = (std::fabs(speed) - 7.5f) * 0.08f;
    weight = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
    if (m_pSpeedBlend)
        m_pSpeedBlend->SetWeight(weight);
}

void VehicleAnim::PlayPose(int32_t pose)
{
    if (pose == 0)
        return;
    // Asking again for the pose already under way does not restart it; it drops a queued pose and
    // puts back the follow-up, if there is one.
    if (pose == m_iTargetPose) {
        m_iPendingPose = m_iFollowUpPose;
        return;
    }
    // The cross-fade holds two poses, so a third has to wait. It replaces the follow-up that was
    // pending, and Update still holds it back until a one-shot's timer has run out.
    if (m_iTargetPose != m_iCurrentPose) {
        m_iPendingPose = pose; // starts when the running cross-fade ends
        return;
    }
    m_fPoseTimer = FLT_MAX;
    m_iFollowUpPose = 0;
    if (m_pCrossFade)
        m_pCrossFade->SetSecond(GetPoseNode(pose));
    // Only a one-shot gets a timer and a restart from time zero. FLT_MAX marks a pose without a
    // time limit.
    if (IsPose(pose) && pose != kRidingPose && kPoses[pose].m_iFollowUp != 0) {
        m_iFollowUpPose = kPoses[pose].m_iFollowUp;
        const int segment = kPoses[pose].m_iSegment;
        if (segment < m_segments.Size())
            m_fPoseTimer = m_segments[segment].m_fDuration;
        if (m_pCrossFade)
            m_pCrossFade->SetTime(0.0f);
    }
    m_iTargetPose = pose;
    m_iPendingPose = m_iFollowUpPose;
}

void VehicleAnim::SetState(int32_t state)
{
    if (state == m_iRiderState)
        return;
    PlayPose(PoseForState(state, m_iRiderState));
    m_iRiderState = state;
}

void VehicleAnim::FinishCrossFade()
{
    m_iCurrentPose = m_iTargetPose;
    if (m_pCrossFade) {
        // The finished pose moves into the first slot and the weight drops to 0, which shows the
        // same pose and frees the second slot for the next one.
        m_pCrossFade->SetChildren(m_pCrossFade->GetSecond(), nullptr);
        m_pCrossFade->SetWeight(0.0f);
    }
}

void VehicleAnim::PlaySegment(int32_t state)
{
    // Clearing the state makes SetState act even when the state is unchanged. The loop then skips
    // fades and timers to reach the last pose: Stopped goes through pose 4 and ends in pose 5. It
    // ends because no follow-up in kPoses has a follow-up of its own.
    m_iRiderState = 0;
    SetState(state);
    while (m_iTargetPose != m_iCurrentPose || m_iPendingPose != 0) {
        if (m_iTargetPose != m_iCurrentPose) {
            FinishCrossFade();
            if (m_pCrossFade)
                m_pCrossFade->SetTime(0.0f);
        }
        if (m_iPendingPose != 0) {
            const int32_t pose = m_iPendingPose;
            m_iPendingPose = 0;
            PlayPose(pose);
        }
    }
}

void VehicleAnim::Update(float dt)
{
    if (m_pCrossFade) {
        if (m_fPoseTimer != FLT_MAX)
            m_fPoseTimer -= dt;
        if (m_iCurrentPose != m_iTargetPose) {
            // A full fade takes 0.2 s: with dt = 0.05 the weight grows by 0.25 an update.
            const float weight = m_pCrossFade->GetWeight() + 5.0f * dt;
            if (weight >= 1.0f)
                FinishCrossFade();
            else
                m_pCrossFade->SetWeight(weight);
        } else if ((m_fPoseTimer == FLT_MAX || m_fPoseTimer <= 0.0f) && m_iPendingPose != 0) {
            const int32_t pose = m_iPendingPose;
            m_iPendingPose = 0;
            PlayPose(pose);
        }
        // Runs even for dt = 0, which PoseForMenu uses to apply a pose without moving time.
        if (m_pOutput) {
            m_pTopNode->AdvanceTime(dt);
            m_pOutput->Apply();
        }
    }
    // The angle is in degrees: speed 10 for 0.02 s adds 5. The wheels turn even without a graph.
    m_fWheelAngle += dt * m_fWheelSpeed * 25.0f;
    if (m_fWheelAngle > 360.0f)
        m_fWheelAngle -= 360.0f;
    if (m_fWheelAngle < 0.0f)
        m_fWheelAngle += 360.0f;
    // A long frame at speed turns the wheel more than once.
    if (!(m_fWheelAngle >= 0.0f && m_fWheelAngle <= 360.0f))
        m_fWheelAngle = std::isfinite(m_fWheelAngle) ? m_fWheelAngle - 360.0f * std::floor(m_fWheelAngle / 360.0f) : 0.0f;
}

} // namespace Kelvane_lib
