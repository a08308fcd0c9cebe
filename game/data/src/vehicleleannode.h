// VehicleLeanNode: a blend-graph node that leans the rider. It plays a base segment and, as the lean
// input moves, scrubs a left or right lean segment toward a time proportional to the input and fades
// that side in over the base.
#pragma once

#include "kelvane/scene/lanimgraph.h"

namespace Kelvane_lib {

class VehicleLeanNode : public lAnimGraphNode {
public:
    // The children are not owned.
    VehicleLeanNode(lAnimGraphNodeSource* base, lAnimGraphNodeSource* left, lAnimGraphNodeSource* right)
        : m_pBase(base), m_pLeft(left), m_pRight(right)
    {
    }

    // The lean is driven by its input, not by the graph's clock.
    void SetTime(float) override {}
    float GetDuration() const override;
    void AdvanceTime(float dt) override;
    uint32_t GetNodeCount() const override;
    void SampleNode(uint32_t index, lAnimTRS& out) override;

    void SetLeanInput(float lean) { m_fLeanInput = lean; }
    float GetLeanInput() const { return m_fLeanInput; }
    float GetLeanTime() const { return m_fLeanTime; }
    float GetSideWeight() const { return m_fSideWeight; }

private:
    lAnimGraphNodeSource* m_pBase;
    lAnimGraphNodeSource* m_pLeft;
    lAnimGraphNodeSource* m_pRight;
    float m_fLeanInput = 0.0f; // -1 full left to 1 full right
    float m_fLeanTime = 0.0f;  // seconds into the side segment; negative on the left
    float m_fSideWeight = 0.0f;
};

} // namespace Kelvane_lib
