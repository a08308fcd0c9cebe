/*
 * Plays joint animation through a graph of sources and blend nodes and writes the result into a
 * private copy of a joint tree. A source turns a joint index and a time into a pose; a segment
 * does so by asking another source at a remapped time. SetTime or AdvanceTime has to run first,
 * since SampleNode reads the local time they leave behind. Apply then samples the graph joint by
 * joint and builds the matrices. Joints are matched purely by their position in tree iteration
 * order, so sources and output need trees of the same shape.
 */
#include "kelvane/scene/lanimgraph.h"

#include "kelvane/platform/llog.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenenode.h"

#include <cfloat>
#include <cmath>

namespace Kelvane_lib {

// Sources.

lAnimGraphSourceBase::lAnimGraphSourceBase(const char* name, lAnimGraphManager* manager)
    : m_name(name ? name : ""), m_pManager(manager)
{
}

lAnimGraphSourceBase::~lAnimGraphSourceBase()
{
    if (m_pManager)
        m_pManager->RemoveSource(this);
}

lAnimGraphSource::lAnimGraphSource(lAnimNode* root, const char* name, lAnimGraphManager* manager)
    : lAnimGraphSourceBase(name, manager), m_fDuration(0.0f)
{
    // The position in m_nodes is the joint index used throughout. A parent is looked up only among
    // the nodes appended so far, so it has to come earlier in the iteration; a root, or a node
    // whose parent is outside the walked tree, keeps -1.
    for (lAnimNode::Iterator it(root); it.m_pCurrent; it.Next()) {
        lAnimNode* node = it.m_pCurrent;
        nodeInfo info{node->m_name, node, node->m_pAnimation, -1};
        const int index = m_nodes.Append(info);
        for (int i = 0; i <= index; ++i) {
            if (m_nodes[i].m_pNode == node->m_parent) {
                m_nodes[index].m_iParent = i;
                break;
            }
        }
        if (node->m_pAnimation && node->m_pAnimation->GetDuration() > m_fDuration)
            m_fDuration = node->m_pAnimation->GetDuration();
    }
}

void lAnimGraphSource::SampleNode(float time, uint32_t index, lAnimTRS& out) const
{
    // An index past the end leaves out as it was, while a joint without a track gets the identity
    // pose.
    if (index >= uint32_t(m_nodes.Size()))
        return;
    if (const lAnimTrack* track = m_nodes[int(index)].m_pTrack)
        track->SampleTRS(time, out);
    else
        out = lAnimTRS();
}

lAnimGraphSourceSegment::lAnimGraphSourceSegment(lAnimGraphSourceBase* source, const char* name,
                                                 lAnimGraphManager* manager, float start, float end, bool loop,
                                                 float speed)
    : lAnimGraphSourceBase(name, manager),
      m_pSource(source),
      m_fStart(start),
      m_fEnd(end),
      m_fDuration((end - start) / speed),
      m_fLength(end - start),
      m_fSpeed(speed),
      m_bLoop(loop)
{
}

void lAnimGraphSourceSegment::SampleNode(float time, uint32_t index, lAnimTRS& out) const
{
    if (m_fDuration == 0.0f || !m_pSource) {
        out = lAnimTRS();
        return;
    }
    float s = time * m_fSpeed;
    if (m_bLoop && m_fLength > 0.0f) {
        // Subtracting the length while above it: the end itself stays the end.
        if (s > m_fLength) {
            // With a length of 2, s = 5 becomes 1. For s = 4 the remainder is 0 and is put back to
            // 2, so exact multiples show the last pose, not the first.
            s = std::fmod(s, m_fLength);
            if (s == 0.0f)
                s = m_fLength;
        }
    } else if (s > m_fLength) {
        s = m_fLength;
    }
    m_pSource->SampleNode(m_fStart + s, index, out);
}

// Graph nodes.

lAnimGraphNode::~lAnimGraphNode() = default;

void lAnimGraphNode::AdvanceTime(float delta) { SetTime(m_fTime + delta); }

lAnimGraphNodeSource* lAnimGraphNodeSource::Create(lAnimGraphSourceBase* source, uint32_t playMode, uint32_t direction)
{
    return new lAnimGraphNodeSource(source, playMode, direction);
}

lAnimGraphNodeSource::lAnimGraphNodeSource(lAnimGraphSourceBase* source, uint32_t playMode, uint32_t direction)
    : m_pSource(source),
      m_uPlayMode(playMode),
      m_uDirection(direction),
      m_fSourceDuration(source ? source->GetDuration() : 0.0f),
      m_bHasSource(source != nullptr)
{
}

namespace {

// Maps x into 0..D. Looping with D = 2 turns 5 into 1 and -0.5 into 1.5. Ping-pong folds a period
// of 2D, so 3 becomes 1 on the way back, and -0.5 becomes 3.5 and then 0.5. Other modes clamp to
// the ends.
float Wrap(float x, float D, uint32_t mode)
{
    switch (mode) {
    case lAnimGraphNodeSource::kPlay_Loop:
        if (!(D > 0.0f))
            return 0.0f; // nothing to loop over
        return x >= 0.0f ? std::fmod(x, D) : D - std::fmod(-x, D);
    case lAnimGraphNodeSource::kPlay_PingPong: {
        if (!(D > 0.0f))
            return 0.0f;
        const float p = x >= 0.0f ? std::fmod(x, 2.0f * D) : 2.0f * D - std::fmod(-x, 2.0f * D);
        return p > D ? 2.0f * D - p : p;
    }
    default:
        return x < 0.0f ? 0.0f : x > D ? D : x;
    }
}

} // namespace

// The offset is added after scaling and direction, so it is a position in the source that speed
// does not affect. With start 1, speed 2, offset 0 and a looping source of 3, t = 2 gives 2
// forwards and 3 - 2 = 1 backwards.
void lAnimGraphNodeSource::SetTime(float t)
{
    m_fTime = t;
    if (!m_pSource)
        return;
    m_fLastTime = t;
    float e = (t - m_fStartTime) * m_fSpeed;
    if (m_uDirection == kDirection_Backwards)
        e = -e;
    m_fLocalTime = Wrap(e + m_fOffset, m_fSourceDuration, m_uPlayMode);
}

float lAnimGraphNodeSource::GetDuration() const
{
    // A repeating mode never ends, so it reports FLT_MAX, which then wins the comparison in a dual
    // node above it.
    return m_uPlayMode == kPlay_Loop || m_uPlayMode == kPlay_PingPong ? FLT_MAX : m_fSourceDuration;
}

void lAnimGraphNodeSource::SampleNode(uint32_t index, lAnimTRS& out)
{
    // Without a source, out keeps what the caller put in it; Apply and the blend pass a default
    // pose, so the joint stays at identity.
    if (m_pSource)
        m_pSource->SampleNode(m_fLocalTime, index, out);
}

lAnimGraphNodeDualSource* lAnimGraphNodeDualSource::Create(lAnimGraphNode* first, lAnimGraphNode* second)
{
    return new lAnimGraphNodeDualSource(first, second);
}

void lAnimGraphNodeDualSource::SetTime(float t)
{
    m_fTime = t;
    // A child that its Uses test rules out is not moved and keeps its older local time until a
    // later SetTime reaches it.
    if (m_pFirst && UsesFirst())
        m_pFirst->SetTime(t);
    if (m_pSecond && UsesSecond())
        m_pSecond->SetTime(t);
}

void lAnimGraphNodeDualSource::AdvanceTime(float delta)
{
    SetTime(m_fTime + delta);
    if (m_pFirst && UsesFirst())
        m_pFirst->AdvanceTime(delta);
    if (m_pSecond && UsesSecond())
        m_pSecond->AdvanceTime(delta);
}

float lAnimGraphNodeDualSource::GetDuration() const
{
    float a = m_pFirst ? m_pFirst->GetDuration() : 0.0f;
    if (a < 0.0f)
        a = 0.0f;
    if (m_pSecond) {
        const float b = m_pSecond->GetDuration();
        if (b >= a)
            return b;
    }
    return a;
}

uint32_t lAnimGraphNodeDualSource::GetNodeCount() const
{
    // The second child is asked only when there is no first, so both need the same joints in the
    // same order.
    if (m_pFirst)
        return m_pFirst->GetNodeCount();
    return m_pSecond ? m_pSecond->GetNodeCount() : 0;
}

void lAnimGraphNodeDualSource::SampleNode(uint32_t index, lAnimTRS& out)
{
    lAnimGraphNode* only = nullptr;
    if (m_fWeight <= 0.0f)
        only = m_pFirst;
    else if (m_fWeight >= 1.0f)
        only = m_pSecond ? m_pSecond : m_pFirst;
    if (m_fWeight <= 0.0f || m_fWeight >= 1.0f) {
        if (only)
            only->SampleNode(index, out);
        return;
    }
    lAnimTRS a, b;
    if (m_pFirst)
        m_pFirst->SampleNode(index, a);
    if (m_pSecond)
        m_pSecond->SampleNode(index, b);
    lAnimTRS::Blend(a, b, m_fWeight, out);
}

void lAnimGraphNodeDualSource::ReplaceChild(lAnimGraphNode* oldChild, lAnimGraphNode* newChild)
{
    if (oldChild == m_pFirst)
        m_pFirst = newChild;
    else if (oldChild == m_pSecond)
        m_pSecond = newChild;
    else
        lPrintf("lAnimGraphNodeDualSource::ReplaceChild(): @child is not a child of @this\n");
}

// Outputs.

lAnimGraphOutput::lAnimGraphOutput(lAnimGraphManager* manager, lAnimGraphNode* graph, lAnimNode* animRoot)
    : m_pGraph(graph), m_pClone(lAnimNode::Clone(animRoot)), m_pManager(manager), m_bValid(false)
{
    for (lAnimNode::Iterator it(m_pClone); it.m_pCurrent; it.Next())
        m_nodes.Append(it.m_pCurrent);
    // A null graph or a different joint count leaves the output invalid; CreateOutput then deletes
    // it and returns null, so Apply can use m_pGraph without a test.
    if (!graph || uint32_t(m_nodes.Size()) != graph->GetNodeCount()) {
        lPrintf("ERROR: Animnode array size doesn't match graph nodes\n");
        return;
    }
    m_bValid = true;
}

lAnimGraphOutput::~lAnimGraphOutput()
{
    m_nodes.Clear();
    delete m_pClone;
}

void lAnimGraphOutput::Apply()
{
    // The graph is asked again after every joint, but never past the copy's own joints.
    for (uint32_t i = 0; i < m_pGraph->GetNodeCount() && i < uint32_t(m_nodes.Size()); ++i) {
        lAnimNode* node = m_nodes[int(i)];
        if (!node)
            continue;
        lAnimTRS pose;
        m_pGraph->SampleNode(i, pose);
        lmMatrix3 R;
        pose.m_qRotation.ToMatrix3(R);
        lmMatrix4& L = node->m_mLocal;
        lmMatrix4::Identity(L);
        const float scale[3] = {pose.m_vScale.x, pose.m_vScale.y, pose.m_vScale.z};
        // Column c takes scale[c] and the translation sits in row 3: a scale of (2, 1, 1) doubles
        // the three rotation entries of column 0 and leaves row 3 alone.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                L[r][c] = R[r][c] * scale[c];
        L[3][0] = pose.m_vTranslation.x;
        L[3][1] = pose.m_vTranslation.y;
        L[3][2] = pose.m_vTranslation.z;
        node->m_uFlags |= lAnimNode::kFlag_WorldStale;
        if (node->m_pSceneNode)
            node->GetWorldMatrix(node->m_pSceneNode->m_mAnimWorld, nullptr);
    }
}

// The manager.

lAnimGraphManager::~lAnimGraphManager()
{
    // Sources may outlive the manager. Clearing their back pointers keeps their destructors from
    // calling RemoveSource on a dead manager; the sources themselves are not deleted.
    for (sourceInfo& info : m_sources)
        info.m_pSource->m_pManager = nullptr;
    m_sources.Clear();
}

lAnimGraphSource* lAnimGraphManager::CreateSource(lAnimNode* root, const char* name)
{
    lAnimGraphSource* source = new lAnimGraphSource(root, name, this);
    m_sources.Append(sourceInfo{source, root});
    return source;
}

lAnimGraphSourceSegment* lAnimGraphManager::CreateSegment(lAnimGraphSourceBase* source, const char* name, float start,
                                                          float end, bool loop, float speed)
{
    if (!source)
        return nullptr;
    lAnimGraphSourceSegment* segment = new lAnimGraphSourceSegment(source, name, this, start, end, loop, speed);
    m_sources.Append(sourceInfo{segment, nullptr});
    return segment;
}

lAnimGraphOutput* lAnimGraphManager::CreateOutput(lAnimNode* root, lAnimGraphNode* graph)
{
    lAnimGraphOutput* output = new lAnimGraphOutput(this, graph, root);
    if (!output->IsValid()) {
        delete output;
        return nullptr;
    }
    return output;
}

void lAnimGraphManager::RemoveSource(lAnimGraphSourceBase* source)
{
    for (int i = 0; i < m_sources.Size(); ++i) {
        if (m_sources[i].m_pSource == source) {
            m_sources.Remove(i);
            return;
        }
    }
}

} // namespace Kelvane_lib
