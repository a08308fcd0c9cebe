/*
 * Moves a lean time toward a target each frame, derives a side weight from it and mixes the base
 * pose with one side segment by that weight. AdvanceTime sets the time and weight that SampleNode
 * then reads, so it has to run first in a frame.
 */
#include "vehicleleannode.h"

#include <cfloat>

namespace Kelvane_lib {

namespace {

float SourceDuration(const lAnimGraphNodeSource* node) { return node ? node->GetSourceDuration() : 0.0f; }

float MoveToward(float value, float target, float step)
{
    if (value < target)
        return value + step < target ? value + step : target;
    return value - step > target ? value - step : target;
}

} // namespace

float VehicleLeanNode::GetDuration() const { return FLT_MAX; }

uint32_t VehicleLeanNode::GetNodeCount() const { return m_pBase ? m_pBase->GetNodeCount() : 0; }

void VehicleLeanNode::AdvanceTime(float dt)
{
    if (m_pBase)
        m_pBase->AdvanceTime(dt);
    float target = 0.0f;
    // Full lean reaches the middle of the side segment: at 50 frames, or 1.67 s, input -0.5 aims
    // at -0.42 s.
    if (m_fLeanInput < 0.0f)
        target = m_fLeanInput * SourceDuration(m_pLeft) * 0.5f;
    else if (m_fLeanInput > 0.0f)
        target = m_fLeanInput * SourceDuration(m_pRight) * 0.5f;
    m_fLeanTime = MoveToward(m_fLeanTime, target, 2.0f * dt);

    if (m_pLeft && m_pRight) {
        if (m_fLeanTime < 0.0f) {
            m_pLeft->SetTime(-m_fLeanTime);
            m_pRight->SetTime(0.0f);
        } else if (m_fLeanTime > 0.0f) {
            m_pLeft->SetTime(0.0f);
            m_pRight->SetTime(m_fLeanTime);
        }
    }
    // Within 0.1 s of upright the side fades out, over a third of a second from full weight.
    const bool leaning = m_fLeanTime <= -0.1f || m_fLeanTime >= 0.1f;
    m_fSideWeight = MoveToward(m_fSideWeight, leaning ? 1.0f : 0.0f, 3.0f * dt);
}

void VehicleLeanNode::SampleNode(uint32_t index, lAnimTRS& out)
{
    lAnimGraphNodeSource* side = m_fLeanTime < 0.0f ? m_pLeft : m_pRight;
    if (m_fSideWeight <= 0.0f || !side) {
        if (m_pBase)
            m_pBase->SampleNode(index, out);
        return;
    }
    if (m_fSideWeight >= 1.0f || !m_pBase) {
        side->SampleNode(index, out);
        return;
    }
    lAnimTRS base, lean;
    m_pBase->SampleNode(index, base);
    side->SampleNode(index, lean);
    lAnimTRS::Blend(base, lean, m_fSideWeight, out);
}

} // namespace Kelvane_lib
