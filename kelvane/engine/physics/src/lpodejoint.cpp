/*
 * Ties joints to bodies, worlds and groups, and undoes those ties. A joint threads its two nodes
 * into its bodies' lists and itself into its world's list; Detach undoes the first and Unlink the
 * second. A group owns its joints: contact joints are built in blocks that are kept for reuse,
 * others are handed over through Add, and Empty destroys both kinds. The world creates contact
 * joints, in a group if it is given one, and deals with broken joints in a separate pass.
 */
#include "kelvane/physics/lphysicsjoint.h"

#include "kelvane/physics/lphysicsworld.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include "lpodeinternal.h"

#include <new>

namespace Kelvane_lib {

lPhysicsJoint::lPhysicsJoint(lPhysicsWorld* world)
{
    for (lPhysicsJointNode& node : m_node)
        node = {this, nullptr, nullptr};
    if (!world)
        return;
    m_pWorld = world;
    lPhysicsList::PushFront(world->m_pFirstJoint, this);
    ++world->m_nJoints;
}

lPhysicsJoint::~lPhysicsJoint()
{
    // Empty has already taken a grouped joint off its lists before destroying it, so only a joint
    // outside a group does that here.
    if (!(m_uFlags & kFlagInGroup)) {
        Detach();
        Unlink();
    }
    delete m_pBreak;
}

void lPhysicsJoint::GetRowCounts(lPhysicsRowCounts& /*counts*/) {}

void lPhysicsJoint::GetRowInfo(lPhysicsRowInfo& /*info*/) {}

void lPhysicsJoint::Detach()
{
    // Takes the first node of this joint off the body's list; a joint on the same body twice has a
    // node on that list for each end.
    const auto removeNode = [this](lPhysicsBody* body) {
        for (lPhysicsJointNode** link = &body->m_pFirstJointNode; *link; link = &(*link)->m_pNext) {
            if ((*link)->m_pJoint == this) {
                *link = (*link)->m_pNext;
                return;
            }
        }
    };
    for (const lPhysicsJointNode& node : m_node)
        if (node.m_pBody)
            removeNode(node.m_pBody);
    // The nodes are cleared only after both removals. Each node sits on the other body's list, so
    // clearing one early would cut off the rest of a list it is still part of.
    for (lPhysicsJointNode& node : m_node) {
        node.m_pBody = nullptr;
        node.m_pNext = nullptr;
    }
}

void lPhysicsJoint::Unlink()
{
    if (!m_pWorld)
        return;
    lPhysicsList::Remove(this);
    --m_pWorld->m_nJoints;
    m_pWorld = nullptr;
}

void lPhysicsJoint::Attach(lPhysicsBody* body1, lPhysicsBody* body2)
{
    Detach();
    if (!body1) {
        m_uFlags |= kFlagReversed;
        body1 = body2;
        body2 = nullptr;
    } else {
        m_uFlags &= ~kFlagReversed;
    }
    // The nodes are crossed: the node naming body2 goes on body1's list and the other way round,
    // so walking a body's list gives the body at the far end of each joint. With one body, its
    // list holds a node whose body is null.
    m_node[0].m_pBody = body1;
    m_node[1].m_pBody = body2;
    if (body1) {
        m_node[1].m_pNext = body1->m_pFirstJointNode;
        body1->m_pFirstJointNode = &m_node[1];
    }
    if (body2) {
        m_node[0].m_pNext = body2->m_pFirstJointNode;
        body2->m_pFirstJointNode = &m_node[0];
    }
}

void lPhysicsJoint::SetBreak(lPhysicsJointBreak* record)
{
    // The joint owns its record and deletes the old one; setting the same record again must not
    // free it.
    if (record != m_pBreak)
        delete m_pBreak;
    m_pBreak = record;
}

struct lPhysicsJointGroup::Block {
    static constexpr int kSlots = 64;

    Block* m_pNext;
    // Raw storage, aligned for the joints that NewContactJoint constructs in place.
    alignas(lPhysicsContactJoint) unsigned char m_slots[kSlots][sizeof(lPhysicsContactJoint)];
};

lPhysicsJointGroup::~lPhysicsJointGroup()
{
    Empty();
    while (m_pFirstBlock) {
        Block* next = m_pFirstBlock->m_pNext;
        lPlatform_MemFree(m_pFirstBlock);
        m_pFirstBlock = next;
    }
}

bool lPhysicsJointGroup::Add(lPhysicsJoint* joint)
{
    // The flag is set only once the joint is stored. A joint that could not be added therefore
    // still detaches and unlinks itself in its destructor.
    if (m_joints.Append(joint) < 0)
        return false;
    joint->m_uFlags |= lPhysicsJoint::kFlagInGroup;
    return true;
}

lPhysicsContactJoint* lPhysicsJointGroup::NewContactJoint(lPhysicsWorld* world)
{
    // Moves on at the first joint after Empty and whenever 64 slots are used. Blocks left from an
    // earlier fill are taken first, so memory is allocated only when the chain ends.
    if (!m_pBlock || m_nUsed == Block::kSlots) {
        Block* next = m_pBlock ? m_pBlock->m_pNext : m_pFirstBlock;
        if (!next) {
            next = static_cast<Block*>(lPlatform_MemAllocAligned(sizeof(Block), alignof(Block)));
            if (!next)
                return nullptr;
            next->m_pNext = nullptr;
            (m_pBlock ? m_pBlock->m_pNext : m_pFirstBlock) = next;
        }
        m_pBlock = next;
        m_nUsed = 0;
    }
    lPhysicsContactJoint* joint = new (m_pBlock->m_slots[m_nUsed]) lPhysicsContactJoint(world);
    if (!Add(joint)) {
        // Its slot stays taken until the group is emptied.
        joint->~lPhysicsContactJoint();
        return nullptr;
    }
    ++m_nUsed;
    return joint;
}

bool lPhysicsJointGroup::InBlocks(const lPhysicsJoint* joint) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(joint);
    for (const Block* b = m_pFirstBlock; b; b = b->m_pNext) {
        if (p >= b->m_slots[0] && p < b->m_slots[0] + sizeof(b->m_slots))
            return true;
        // Blocks after the current one are spare and hold no live joints.
        if (b == m_pBlock)
            break;
    }
    return false;
}

void lPhysicsJointGroup::Empty()
{
    // Newest first: a body's list holds its newest joint first, so each one leaves from its head.
    for (int i = m_joints.Size() - 1; i >= 0; --i) {
        lPhysicsJoint*& joint = m_joints[i];
        if (joint->m_pWorld) {
            joint->Detach();
            joint->Unlink();
        }
        // A joint in a block was built in place, so only its destructor may run; any other joint
        // given to Add must have come from new.
        if (InBlocks(joint))
            joint->~lPhysicsJoint();
        else
            delete joint;
        joint = nullptr;
    }
    // The store keeps its size: a step empties the group every frame and fills it again.
    m_joints.DestroyElements();
    // The blocks stay chained from m_pFirstBlock, and the next contact joint starts again at the
    // first one.
    m_pBlock = nullptr;
    m_nUsed = 0;
}

void lPhysicsWorld::ProcessBrokenJoints()
{
    lPhysicsJoint* next = nullptr;
    for (lPhysicsJoint* joint = m_pFirstJoint; joint; joint = next) {
        // Taken now because the joint may be deleted below.
        next = joint->m_pNext;
        lPhysicsJointBreak* record = joint->m_pBreak;
        if (!record || !(record->m_uFlags & lPhysicsJointBreak::kBroken))
            continue;
        // The joint is off its bodies before the callback sees it. The callback must not delete
        // the joint or replace its record, as both are used afterwards.
        joint->Attach(nullptr, nullptr);
        if (record->m_pfnCallback)
            record->m_pfnCallback(joint);
        record->m_uFlags &= ~lPhysicsJointBreak::kBroken;
        // A grouped joint belongs to its group, which deletes it when emptied.
        if ((record->m_uFlags & lPhysicsJointBreak::kDeleteWhenBroken) && !(joint->m_uFlags & lPhysicsJoint::kFlagInGroup))
            delete joint;
    }
}

lPhysicsContactJoint* lPhysicsWorld::CreateContactJointInGroup(lPhysicsJointGroup* group,
                                                               const lmGeomContactPoint& point)
{
    // Without a group the joint is a separate heap object that no group will free. A failed
    // allocation gives null either way.
    lPhysicsContactJoint* joint = group ? group->NewContactJoint(this) : new (std::nothrow) lPhysicsContactJoint(this);
    if (!joint)
        return nullptr;
    if (m_pContactCallback)
        m_pContactCallback->Fill(point, nullptr, nullptr, joint->GetContact());
    return joint;
}

lPhysicsContactJoint* lPhysicsWorld::CreateContactJoint(const lmGeomContactPoint& point)
{
    return CreateContactJointInGroup(m_pContactGroup, point);
}

} // namespace Kelvane_lib
