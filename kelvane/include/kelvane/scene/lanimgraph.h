// The animation blend graph: sources (a whole animation hierarchy with its tracks, or a time window
// of a source at its own speed), graph nodes with a clock that give the pose of any joint (play a
// source clamped, looping or ping-pong; cross-fade two children), and outputs that write the graph's
// poses into a private copy of the hierarchy and from there into the bound scene nodes. Joint i is
// the i-th node of the hierarchy in depth-first pre-order everywhere.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/scene/lanimtrack.h"

#include <cstdint>

namespace Kelvane_lib {

class lAnimNode;
class lAnimGraphManager;

class lAnimGraphSourceBase {
public:
    lAnimGraphSourceBase(const char* name, lAnimGraphManager* manager);
    lAnimGraphSourceBase(const lAnimGraphSourceBase&) = delete;
    lAnimGraphSourceBase& operator=(const lAnimGraphSourceBase&) = delete;
    // Leaves the manager's list.
    virtual ~lAnimGraphSourceBase();
    virtual float GetDuration() const = 0;
    virtual uint32_t GetNodeCount() const = 0;
    virtual void SampleNode(float time, uint32_t index, lAnimTRS& out) const = 0;
    virtual const char* GetName() const { return m_name.CStr(); }

    lAnimGraphManager* GetManager() const { return m_pManager; }

private:
    friend class lAnimGraphManager;
    lString m_name;
    lAnimGraphManager* m_pManager;
};

// A whole hierarchy. It points at the nodes and tracks it was built from, which must outlive it.
class lAnimGraphSource : public lAnimGraphSourceBase {
public:
    struct nodeInfo {
        lString m_name;
        lAnimNode* m_pNode;
        lAnimTrack* m_pTrack;
        int32_t m_iParent; // -1 when the parent is not in the list
    };

    lAnimGraphSource(lAnimNode* root, const char* name, lAnimGraphManager* manager);
    float GetDuration() const override { return m_fDuration; }
    uint32_t GetNodeCount() const override { return uint32_t(m_nodes.Size()); }
    // Past the last joint the pose is left as it is.
    void SampleNode(float time, uint32_t index, lAnimTRS& out) const override;

    lArray<nodeInfo> m_nodes;
    float m_fDuration;
};

class lAnimGraphSourceSegment : public lAnimGraphSourceBase {
public:
    lAnimGraphSourceSegment(lAnimGraphSourceBase* source, const char* name, lAnimGraphManager* manager, float start,
                            float end, bool loop, float speed);
    float GetDuration() const override { return m_fDuration; }
    uint32_t GetNodeCount() const override { return m_pSource ? m_pSource->GetNodeCount() : 0; }
    void SampleNode(float time, uint32_t index, lAnimTRS& out) const override;

    lAnimGraphSourceBase* m_pSource;
    float m_fStart;
    float m_fEnd;
    float m_fDuration; // (end - start) / speed
    float m_fLength;   // end - start
    float m_fSpeed;
    bool m_bLoop;
};

class lAnimGraphNode {
public:
    lAnimGraphNode() = default;
    lAnimGraphNode(const lAnimGraphNode&) = delete;
    lAnimGraphNode& operator=(const lAnimGraphNode&) = delete;
    virtual ~lAnimGraphNode();
    virtual void SetTime(float time) { m_fTime = time; }
    virtual float GetDuration() const = 0;
    // Pure, with a body for derived classes: SetTime (time + delta).
    virtual void AdvanceTime(float delta) = 0;
    virtual uint32_t GetNodeCount() const = 0;
    virtual void SampleNode(uint32_t index, lAnimTRS& out) = 0;

    float GetTime() const { return m_fTime; }

protected:
    float m_fTime = 0.0f;
};

class lAnimGraphNodeSource : public lAnimGraphNode {
public:
    enum : uint32_t { kPlay_Clamp = 0, kPlay_Loop = 1, kPlay_PingPong = 2 };
    enum : uint32_t { kDirection_Backwards = 1 };

    static lAnimGraphNodeSource* Create(lAnimGraphSourceBase* source, uint32_t playMode, uint32_t direction);
    lAnimGraphNodeSource(lAnimGraphSourceBase* source, uint32_t playMode, uint32_t direction);

    void SetTime(float time) override;
    // The source's in clamp mode; endless when looping or ping-pong.
    float GetDuration() const override;
    void AdvanceTime(float delta) override { lAnimGraphNode::AdvanceTime(delta); }
    uint32_t GetNodeCount() const override { return m_pSource ? m_pSource->GetNodeCount() : 0; }
    void SampleNode(uint32_t index, lAnimTRS& out) override;
    float GetSourceDuration() const { return m_pSource ? m_pSource->GetDuration() : 0.0f; }

    lAnimGraphSourceBase* m_pSource;
    float m_fLocalTime = 0.0f;
    uint32_t m_uPlayMode;
    uint32_t m_uDirection;
    float m_fLastTime = 0.0f;
    float m_fStartTime = 0.0f; // graph time at which local time 0 is reached
    float m_fOffset = 0.0f;
    float m_fSourceDuration;
    float m_fSpeed = 1.0f;
    bool m_bHasSource;
};

// Cross-fades two children by a weight: 0 only the first, 1 only the second. Children are not owned.
class lAnimGraphNodeDualSource : public lAnimGraphNode {
public:
    static lAnimGraphNodeDualSource* Create(lAnimGraphNode* first, lAnimGraphNode* second);
    lAnimGraphNodeDualSource(lAnimGraphNode* first, lAnimGraphNode* second) : m_pFirst(first), m_pSecond(second) {}

    // Passes the time to the children in use only.
    void SetTime(float time) override;
    float GetDuration() const override;
    // Sets its own time (passed on), then advances the children in use as well.
    void AdvanceTime(float delta) override;
    uint32_t GetNodeCount() const override;
    void SampleNode(uint32_t index, lAnimTRS& out) override;
    virtual void ReplaceChild(lAnimGraphNode* oldChild, lAnimGraphNode* newChild);
    virtual bool UsesFirst() const { return m_fWeight < 1.0f; }
    virtual bool UsesSecond() const { return m_fWeight > 0.0f; }

    lAnimGraphNode* GetFirst() const { return m_pFirst; }
    lAnimGraphNode* GetSecond() const { return m_pSecond; }
    void SetSecond(lAnimGraphNode* second) { m_pSecond = second; }
    void SetChildren(lAnimGraphNode* first, lAnimGraphNode* second)
    {
        m_pFirst = first;
        m_pSecond = second;
    }
    float GetWeight() const { return m_fWeight; }
    void SetWeight(float weight) { m_fWeight = weight; }

private:
    lAnimGraphNode* m_pFirst;
    lAnimGraphNode* m_pSecond;
    float m_fWeight = 0.0f;
};

// Plays a graph into its own copy of the hierarchy, which it owns; the copy shares the bound scene nodes.
class lAnimGraphOutput {
public:
    lAnimGraphOutput(lAnimGraphManager* manager, lAnimGraphNode* graph, lAnimNode* animRoot);
    lAnimGraphOutput(const lAnimGraphOutput&) = delete;
    lAnimGraphOutput& operator=(const lAnimGraphOutput&) = delete;
    virtual ~lAnimGraphOutput();
    // Writes the graph's poses as local matrices and the resulting world matrices into the scene.
    virtual void Apply();
    virtual lAnimGraphNode* GetGraph() const { return m_pGraph; }
    virtual lAnimNode* GetAnimRoot() const { return m_pClone; }

    bool IsValid() const { return m_bValid; }

private:
    lAnimGraphNode* m_pGraph;
    lAnimNode* m_pClone;
    lAnimGraphManager* m_pManager;
    lArray<lAnimNode*> m_nodes; // the copy in depth-first pre-order
    bool m_bValid;
};

class lAnimGraphManager {
public:
    struct sourceInfo {
        lAnimGraphSourceBase* m_pSource;
        lAnimNode* m_pRoot; // null for a segment
    };

    lAnimGraphManager() = default;
    lAnimGraphManager(const lAnimGraphManager&) = delete;
    lAnimGraphManager& operator=(const lAnimGraphManager&) = delete;
    // Sources are not owned; those still alive forget the manager.
    ~lAnimGraphManager();

    lAnimGraphSource* CreateSource(lAnimNode* root, const char* name);
    // Null for a null source.
    lAnimGraphSourceSegment* CreateSegment(lAnimGraphSourceBase* source, const char* name, float start, float end,
                                           bool loop, float speed);
    // Null when the hierarchy and the graph disagree on the joint count.
    lAnimGraphOutput* CreateOutput(lAnimNode* root, lAnimGraphNode* graph);
    void RemoveSource(lAnimGraphSourceBase* source);

    const lArray<sourceInfo>& GetSources() const { return m_sources; }

private:
    lArray<sourceInfo> m_sources;
};

} // namespace Kelvane_lib
