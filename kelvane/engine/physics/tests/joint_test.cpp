/*
 * Tests contact joints from creation to removal: how many solver rows a contact asks for, what it
 * writes into them, how it hangs on its bodies and who deletes it. The row tests follow the
 * solver's order, attaching the joint, asking for its counts and only then having it fill a Rows
 * object. Joints made through CreateContactJoint belong to the world's contact group, which every
 * step empties, so no test may use such a joint after Step. The later tests mix these with joints
 * of other groups or of none to pin down which ones survive.
 */
#include "physics_testing.h"

#include <limits>

namespace Kelvane_lib {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The row arrays as the solver prepares them before asking a joint for its rows.
struct Rows {
    // Six rows of twelve floats. Each row holds four blocks of three: linear and angular for the
    // first body, then the same for the second.
    float J[6 * 12] = {};
    float c[6] = {};
    float cfm[6];
    float lo[6];
    float hi[6];
    int32_t findex[6];
    lPhysicsRowInfo info;
    // The info points into this object's own arrays, so a copy of a Rows would still write to the
    // original. Use it in place.
    Rows()
    {
        for (int i = 0; i < 6; ++i) {
            // Differs from the CFM values that the tests put into surfaces, so a row shows whether
            // the joint replaced it or left it alone.
            cfm[i] = 1e-5f;
            lo[i] = -kInf;
            hi[i] = kInf;
            // -1 ties the row to no other, so its limits are taken as they stand.
            findex[i] = -1;
        }
        // 50 is the inverse of a 0.02 s step and 0.2 the error reduction, so a depth of 0.1 asks
        // for a speed of 0.2 * 50 * 0.1 = 1. The 12 is the distance from one row to the next in J.
        info = {50.0f, 0.2f, J, J + 3, J + 6, J + 9, 12, c, cfm, lo, hi, findex};
    }
    lmVector3 Block(int row, int block) const
    {
        // Row 1, block 2 starts at 12 + 6 = 18.
        const float* p = J + 12 * row + 3 * block;
        return V(p[0], p[1], p[2]);
    }
};

lPhysicsContactJoint* Contact(lPhysicsWorld& world, const lmVector3& p, const lmVector3& n, float depth)
{
    return world.CreateContactJoint(MakeContact(p, n, depth));
}

lPhysicsRowCounts Counts(lPhysicsJoint* j)
{
    // Starts from -1, so a count that the joint fails to set cannot pass for a valid 0.
    // GetRowCounts also changes the joint: it records the row count and writes corrected friction
    // back to the surface, so it comes before GetRowInfo.
    lPhysicsRowCounts counts = {-1, -1};
    j->GetRowCounts(counts);
    return counts;
}

} // namespace

TEST(Contact, DefaultCallbackFillsTheSurfaceAndCopiesTheGeometry)
{
    lPhysicsWorld world;
    lPhysicsContactJoint* j = Contact(world, V(1, 2, 3), V(0, 1, 0), 0.25f);
    const lPhysicsContact& c = j->GetContact();
    // Made up of 0x2000, 0x1000, 0x010 and 0x004. By the row tests below, the first two tie the
    // friction rows to the normal row, 0x010 puts the soft CFM on the normal row and 0x004 turns
    // on bounce.
    EXPECT_EQ(c.m_surface.m_uMode, 0x3014u);
    EXPECT_FLOAT_EQ(c.m_surface.m_fMu, 0.05f);
    EXPECT_FLOAT_EQ(c.m_surface.m_fBounce, 0.1f);
    EXPECT_FLOAT_EQ(c.m_surface.m_fBounceVel, 0.2f);
    EXPECT_FLOAT_EQ(c.m_surface.m_fSoftCFM, 0.0001f);
    EXPECT_TRUE(VectorNear(c.m_geom.m_vPosition, V(1, 2, 3), 0));
    EXPECT_EQ(c.m_geom.m_fDepth, 0.25f);
    EXPECT_EQ(c.m_geom.m_pGeom1, nullptr);
    EXPECT_EQ(j->GetType(), lPhysicsJoint::kTypeContact);
    EXPECT_TRUE(j->GetFlags() & lPhysicsJoint::kFlagInGroup);
    EXPECT_EQ(world.GetContactGroup()->Size(), 1);
    EXPECT_EQ(j->GetBody(0), nullptr) << "attached to nothing until the caller says";
}

TEST(Contact, RowCountsTable)
{
    struct Case {
        uint32_t mode;
        float mu, mu2;
        // m is one normal row plus one row for each direction with friction, and nub counts the
        // directions whose friction is infinite. Without mode bit 0x001, mu serves both
        // directions, so an infinite mu gives 3 and 2. With the bit, mu = 0.2 and an infinite mu2
        // give 3 and 1.
        int m, nub;
        // Negative friction counts as none and is written back to the surface as 0.
        float muAfter, mu2After;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 0, 0, 0},
        {0, 0.5f, 0, 3, 0, 0.5f, 0},
        {0, kInf, 0, 3, 2, kInf, 0},
        {0, -1, 0, 1, 0, 0, 0},
        {0x001, 0, 0.3f, 2, 0, 0, 0.3f},
        {0x001, 0.2f, 0, 2, 0, 0.2f, 0},
        {0x001, 0.2f, kInf, 3, 1, 0.2f, kInf},
        {0x001, kInf, kInf, 3, 2, kInf, kInf},
        {0x001, 0.2f, -1, 2, 0, 0.2f, 0},
        {0x001, 0, 0, 1, 0, 0, 0},
    };
    lPhysicsWorld world;
    for (const Case& c : cases) {
        lPhysicsContactJoint* j = Contact(world, V(0, 0, 0), V(0, 1, 0), 0);
        lPhysicsContactSurface& s = j->GetContact().m_surface;
        // The callback has already filled the surface when the joint was created, so the case has
        // to overwrite it afterwards.
        s.m_uMode = c.mode;
        s.m_fMu = c.mu;
        s.m_fMu2 = c.mu2;
        const lPhysicsRowCounts counts = Counts(j);
        EXPECT_EQ(counts.m, c.m) << c.mode << " " << c.mu << " " << c.mu2;
        EXPECT_EQ(counts.nub, c.nub) << c.mode << " " << c.mu << " " << c.mu2;
        EXPECT_EQ(j->GetRowCount(), c.m);
        EXPECT_EQ(s.m_fMu, c.muAfter);
        // Without the bit mu2 has no part in the result, so it is not compared.
        if (c.mode & 1) {
            EXPECT_EQ(s.m_fMu2, c.mu2After);
        }
    }
}

TEST(Contact, BrokenNormalsGiveNoRows)
{
    struct Case {
        const char* name;
        // A friction basis divides by the length of two of the normal's components. With |n.z| up
        // to about 0.707 those are x and y, so (0, 0, 0.5) has length 0 and no basis, while (0, 0,
        // 1) uses y and z and works. Without friction no basis is needed.
        lmVector3 n;
        float mu;
        int m;
    };
    const Case cases[] = {
        {"zero", V(0, 0, 0), 0, 0},
        {"zero with friction", V(0, 0, 0), 0.05f, 0},
        {"NaN", V(NAN, 1, 0), 0, 0},
        {"infinite", V(0, kInf, 0), 0.05f, 0},
        {"too short along z for a friction basis", V(0, 0, 0.5f), 0.05f, 0},
        {"short along z without friction", V(0, 0, 0.5f), 0, 1},
        {"unit along z", V(0, 0, 1), 0.05f, 3},
    };
    lPhysicsWorld world;
    for (const Case& c : cases) {
        lPhysicsContactJoint* j = Contact(world, V(0, 0, 0), c.n, 0.1f);
        j->GetContact().m_surface.m_fMu = c.mu;
        EXPECT_EQ(Counts(j).m, c.m) << c.name;
    }

    // Through a whole step, the body stays finite and untouched by the bad contact.
    lPhysicsBody* b = world.CreateBody();
    Contact(world, V(0, 0, 0), V(0, 0, 0), 0.1f)->Attach(b, nullptr);
    world.Step(0.02f, 12, 1.3f);
    // A single NaN in a row would spread to the body's velocity and position. VectorNear fails on
    // NaN, and the zero tolerance also catches the smallest push.
    EXPECT_TRUE(VectorNear(b->GetPosition(), V(0, 0, 0), 0));
    EXPECT_TRUE(b->GetFlags() & lPhysicsBody::kFlagFiniteStateValid);
}

TEST(Contact, DefaultRowsOfOneBodyAgainstTheWorld)
{
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    lPhysicsContactJoint* j = Contact(world, V(1, 0, 0), V(0, 1, 0), 0.1f);
    j->Attach(b, nullptr);
    ASSERT_EQ(Counts(j).m, 3);
    Rows r;
    j->GetRowInfo(r.info);
    EXPECT_TRUE(VectorNear(r.Block(0, 0), V(0, 1, 0), 0));
    // (1, 0, 0) x (0, 1, 0) = (0, 0, 1), with the arm taken from the body's centre to the contact.
    EXPECT_TRUE(VectorNear(r.Block(0, 1), V(0, 0, 1), 0)) << "c1 x n";
    EXPECT_TRUE(VectorNear(r.Block(0, 2), V(0, 0, 0), 0)) << "no second body";
    EXPECT_FLOAT_EQ(r.c[0], 0.2f * 50.0f * 0.1f);
    EXPECT_FLOAT_EQ(r.cfm[0], 0.0001f);
    // The normal force may push without limit but never pull.
    EXPECT_EQ(r.lo[0], 0.0f);
    EXPECT_EQ(r.hi[0], kInf);
    // n = (0, 1, 0) takes the second plane-space branch: t1 = (-1, 0, 0), t2 = (0, 0, 1).
    EXPECT_TRUE(VectorNear(r.Block(1, 0), V(-1, 0, 0), 0));
    EXPECT_TRUE(VectorNear(r.Block(2, 0), V(0, 0, 1), 0));
    // (1, 0, 0) x (0, 0, 1) = (0, -1, 0).
    EXPECT_TRUE(VectorNear(r.Block(2, 1), V(0, -1, 0), 0)) << "c1 x t2";
    for (int row = 1; row < 3; ++row) {
        // These limits are factors, not forces: through findex the solver scales them by the force
        // of the normal row, so friction grows with the load.
        EXPECT_FLOAT_EQ(r.lo[row], -0.05f);
        EXPECT_FLOAT_EQ(r.hi[row], 0.05f);
        EXPECT_EQ(r.findex[row], 0) << "pyramid friction follows the normal row";
        EXPECT_FLOAT_EQ(r.cfm[row], 1e-5f) << "the world's CFM stays";
        EXPECT_EQ(r.c[row], 0.0f);
    }
}

TEST(Contact, AttachOrderAndReversal)
{
    lPhysicsWorld world;
    lPhysicsBody* a = world.CreateBody();
    lPhysicsBody* b = world.CreateBody();
    // The angle of 0 leaves the body unrotated and only moves it.
    a->SetTransform(MakeTransform(V(1, 0, 0), 0, V(0, 1, 0)));
    b->SetTransform(MakeTransform(V(1, 0, 0), 0, V(0, -1, 0)));
    lPhysicsContactJoint* j = Contact(world, V(2, 0, 0), V(0, 1, 0), 0);

    j->Attach(a, nullptr);
    EXPECT_FALSE(j->GetFlags() & lPhysicsJoint::kFlagReversed);
    // Node 1 names body 1 but hangs on the list of body 0, so walking a body's list gives the
    // bodies at the far ends.
    EXPECT_EQ(a->GetFirstJointNode(), &j->GetNode(1));
    EXPECT_EQ(j->GetNode(1).m_pBody, nullptr) << "the other end of a's node is the world";

    // With only a second body given, the joint moves it into slot 0 and remembers the swap in the
    // flag. A contact with the world thus has its body in slot 0.
    j->Attach(nullptr, b);
    EXPECT_TRUE(j->GetFlags() & lPhysicsJoint::kFlagReversed);
    EXPECT_EQ(j->GetBody(0), b);
    EXPECT_EQ(a->GetFirstJointNode(), nullptr) << "re-attaching leaves the old body";
    Counts(j);
    Rows reversed;
    j->GetRowInfo(reversed.info);
    // The rows are written for slot 0, which now holds the body the normal points away from, so
    // the sign has to change.
    EXPECT_TRUE(VectorNear(reversed.Block(0, 0), V(0, -1, 0), 0)) << "the normal turns over";

    j->Attach(a, b);
    EXPECT_FALSE(j->GetFlags() & lPhysicsJoint::kFlagReversed);
    EXPECT_EQ(a->GetFirstJointNode()->m_pBody, b);
    EXPECT_EQ(b->GetFirstJointNode()->m_pBody, a);
    Counts(j);
    Rows both;
    j->GetRowInfo(both.info);
    // c1 = (2, -1, 0), c2 = (2, 1, 0): angular blocks c1 x n and -(c2 x n).
    EXPECT_TRUE(VectorNear(both.Block(0, 1), V(0, 0, 2), 0));
    // The second body gets the opposite linear block, so that both are pushed apart with equal
    // force.
    EXPECT_TRUE(VectorNear(both.Block(0, 2), V(0, -1, 0), 0));
    EXPECT_TRUE(VectorNear(both.Block(0, 3), V(0, 0, -2), 0));

    // The same body at both ends, then detached: nothing is left on its list.
    j->Attach(a, a);
    j->Attach(nullptr, nullptr);
    EXPECT_EQ(a->GetFirstJointNode(), nullptr);
    EXPECT_EQ(b->GetFirstJointNode(), nullptr);
}

TEST(Contact, SurfaceModes)
{
    struct Case {
        const char* name;
        uint32_t mode;
        float mu, mu2;
        lmVector3 normal;
        float depth;
        float approach; // normal speed of the body, negative toward the surface
        float bounceVel;
        // The larger of the depth term and the bounce term, not their sum. At an approach speed of
        // 1 a bounce of 0.5 gives 0.5, but a depth of 0.1 gives 0.2 * 50 * 0.1 = 1 and wins. The
        // soft ERP of 0.8 replaces 0.2 and gives 4.
        float c0;
        int m;
        // Usually the first friction direction. If mu is 0 and only mu2 acts, the first row is
        // dropped and the second direction moves up to row 1, along with its own motion and CFM.
        lmVector3 t1; // linear block of row 1
        float lo1, hi1, c1, cfm1;
        // 0 ties the limits to the normal row; -1 keeps them fixed at plus and minus mu whatever
        // the load.
        int findex1;
    };
    const lmVector3 up = V(0, 1, 0);
    const Case cases[] = {
        {"frictionless", 0, 0, 0, up, 0.1f, 0, 0.2f, 1.0f, 1, {}, 0, 0, 0, 0, 0},
        {"bounce above the threshold", 0x004, 0, 0, up, 0, -1.0f, 0.2f, 0.5f, 1, {}, 0, 0, 0, 0, 0},
        {"bounce below the threshold", 0x004, 0, 0, up, 0, -0.1f, 0.2f, 0, 1, {}, 0, 0, 0, 0, 0},
        {"negative bounce speed: no bounce", 0x004, 0, 0, up, 0, -1.0f, -1.0f, 0, 1, {}, 0, 0, 0, 0, 0},
        {"depth term larger than bounce", 0x004, 0, 0, up, 0.1f, -1.0f, 0.2f, 1.0f, 1, {}, 0, 0, 0, 0, 0},
        {"soft ERP", 0x008, 0, 0, up, 0.1f, 0, 0, 4.0f, 1, {}, 0, 0, 0, 0, 0},
        {"box friction with motion and CFM", 0x020 | 0x080, 0.3f, 0, up, 0, 0, 0, 0, 3, V(-1, 0, 0), -0.3f, 0.3f,
         0.7f, 0.01f, -1},
        {"mu2 only: row 1 takes t2", 0x001 | 0x2000 | 0x040 | 0x100, 0, 0.4f, up, 0, 0, 0, 0, 2, V(0, 0, 1),
         -0.4f, 0.4f, 0.9f, 0.02f, 0},
        {"given friction direction", 0x002 | 0x1000, 0.3f, 0, up, 0, 0, 0, 0, 3, V(0.6f, 0, 0.8f), -0.3f, 0.3f, 0,
         1e-5f, 0},
        {"|n.z| at the branch limit", 0, 0.3f, 0, V(0.70710677f, 0, 0.70710677f), 0, 0, 0, 0, 3, V(0, 1, 0),
         -0.3f, 0.3f, 0, 1e-5f, -1},
    };
    for (const Case& c : cases) {
        lPhysicsWorld world;
        lPhysicsBody* b = world.CreateBody();
        // Moves the body along the normal alone, so its speed toward the surface is exactly the
        // approach value.
        b->SetLinearVel(V(c.normal.x * c.approach, c.normal.y * c.approach, c.normal.z * c.approach));
        lPhysicsContactJoint* j = Contact(world, V(0, 0, 0), c.normal, c.depth);
        j->Attach(b, nullptr);
        lPhysicsContact& k = j->GetContact();
        // In order: mode, mu, mu2, bounce, bounce speed, soft ERP, soft CFM, motion 1 and 2, then
        // the CFM of friction rows 1 and 2. All are set in every case, so a value that leaks in
        // without its mode bit shows up in the rows.
        k.m_surface = {c.mode, c.mu, c.mu2, 0.5f, c.bounceVel, 0.8f, 0.0f, 0.7f, 0.9f, 0.01f, 0.02f};
        // Of unit length and perpendicular to the up normal. Only the case with mode bit 0x002 may
        // use it.
        k.m_vFrictionDir1 = V(0.6f, 0, 0.8f);
        ASSERT_EQ(Counts(j).m, c.m) << c.name;
        Rows r;
        j->GetRowInfo(r.info);
        EXPECT_NEAR(r.c[0], c.c0, 1e-6f) << c.name;
        // Without friction there is no row 1, and the table's remaining columns are mere fillers.
        if (c.m < 2)
            continue;
        EXPECT_TRUE(VectorNear(r.Block(1, 0), c.t1, 1e-6f)) << c.name;
        EXPECT_FLOAT_EQ(r.lo[1], c.lo1) << c.name;
        EXPECT_FLOAT_EQ(r.hi[1], c.hi1) << c.name;
        EXPECT_FLOAT_EQ(r.c[1], c.c1) << c.name;
        EXPECT_FLOAT_EQ(r.cfm[1], c.cfm1) << c.name;
        EXPECT_EQ(r.findex[1], c.findex1) << c.name;
        if (c.m == 3) {
            // Row 2 is perpendicular to the normal and to row 1.
            const lmVector3 t2 = r.Block(2, 0);
            EXPECT_NEAR(t2.Dot(c.normal), 0.0f, 1e-6f) << c.name;
            EXPECT_NEAR(t2.Dot(c.t1), 0.0f, 1e-6f) << c.name;
            EXPECT_NEAR(t2.LengthSquared(), 1.0f, 1e-5f) << c.name;
        }
    }
}

TEST(Contact, GroupIsEmptiedByEveryStepEvenWithoutBodies)
{
    lPhysicsWorld world;
    // None of these is attached and the world has no body, so the step has nothing to solve but
    // must still empty the group.
    for (int i = 0; i < 40; ++i)
        Contact(world, V(0, 0, 0), V(0, 1, 0), 0);
    EXPECT_EQ(world.GetJointCount(), 40);
    world.Step(0.02f, 12, 1.3f);
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(world.GetFirstJoint(), nullptr);
    EXPECT_EQ(world.GetContactGroup()->Size(), 0);
}

// A step's contact joints share the group's blocks: each keeps its own record however many there are,
// a joint made elsewhere and handed to the group goes with the rest, and the next step starts afresh.
TEST(Contact, GroupKeepsEveryJointOfAStepApart)
{
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    constexpr int kJoints = 150;
    // The second round fills the group again after a step has emptied it, so leftovers of the
    // first would show.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        lPhysicsContactJoint* joints[kJoints];
        for (int i = 0; i < kJoints; ++i) {
            // Position and depth differ for each joint, so two records sharing memory would give a
            // wrong value below.
            joints[i] = Contact(world, V(float(i), 0, 0), V(0, 1, 0), 0.001f * float(i));
            joints[i]->Attach(b, nullptr);
        }
        lPhysicsContactJoint* loose = world.CreateContactJointInGroup(nullptr, MakeContact(V(0, 0, 0), V(0, 1, 0), 0));
        // Made without a group, the joint belongs to this one from here on and is deleted with it.
        ASSERT_TRUE(world.GetContactGroup()->Add(loose));
        loose->Attach(b, nullptr);
        // Checked only after all joints exist, so a late one that overwrites an early one is
        // noticed.
        for (int i = 0; i < kJoints; ++i) {
            EXPECT_EQ(joints[i]->GetContact().m_geom.m_vPosition.x, float(i));
            EXPECT_EQ(joints[i]->GetContact().m_geom.m_fDepth, 0.001f * float(i));
        }
        int nodes = 0;
        // The other end of each joint is the world, so each adds exactly one node to this list.
        for (const lPhysicsJointNode* n = b->GetFirstJointNode(); n; n = n->m_pNext)
            ++nodes;
        EXPECT_EQ(nodes, kJoints + 1);
        EXPECT_EQ(world.GetJointCount(), kJoints + 1);
        world.Step(0.02f, 12, 1.3f);
        EXPECT_EQ(world.GetJointCount(), 0);
        EXPECT_EQ(b->GetFirstJointNode(), nullptr);
    }
}

TEST(Contact, BrokenJointsAreDetachedAndMaybeDeleted)
{
    // Static, because the callback is a plain function pointer and its lambda can capture nothing.
    static lPhysicsJoint* s_broken;
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    lPhysicsContactJoint* loose = world.CreateContactJointInGroup(nullptr, MakeContact(V(0, 0, 0), V(0, 1, 0), 0));
    loose->Attach(b, nullptr);
    loose->SetBreak(new lPhysicsJointBreak{lPhysicsJointBreak::kBroken | lPhysicsJointBreak::kDeleteWhenBroken, {},
                                           [](lPhysicsJoint* j) { s_broken = j; }});
    lPhysicsContactJoint* grouped = Contact(world, V(0, 0, 0), V(0, 1, 0), 0);
    grouped->Attach(b, nullptr);
    // It asks to be deleted too, but its storage belongs to the contact group, so for now it is
    // only detached.
    grouped->SetBreak(new lPhysicsJointBreak{lPhysicsJointBreak::kBroken | lPhysicsJointBreak::kDeleteWhenBroken,
                                             {}, nullptr});
    lPhysicsContactJoint* kept = world.CreateContactJointInGroup(nullptr, MakeContact(V(0, 0, 0), V(0, 1, 0), 0));
    kept->Attach(b, nullptr);
    kept->SetBreak(new lPhysicsJointBreak{lPhysicsJointBreak::kBroken, {}, nullptr});

    world.ProcessBrokenJoints();
    EXPECT_EQ(s_broken, loose) << "the callback sees the joint before it goes";
    EXPECT_EQ(world.GetJointCount(), 2) << "the loose one was deleted; the grouped one waits for its group";
    EXPECT_EQ(b->GetFirstJointNode(), nullptr) << "all three were detached";
    EXPECT_EQ(kept->GetBreak()->m_uFlags, 0u) << "the broken flag is cleared";
    // The step empties the contact group and takes the grouped joint with it, which leaves just
    // the one that belongs to no group.
    world.Step(0.02f, 12, 1.3f);
    EXPECT_EQ(world.GetJointCount(), 1);
    EXPECT_EQ(world.GetFirstJoint(), kept);
}

TEST(Contact, DestroyingTheWorldCutsLooseJointsOfOtherGroups)
{
    // The group and this joint are declared outside the inner scope because they outlive the
    // world.
    lPhysicsJointGroup* group = nullptr;
    lPhysicsContactJoint* j = nullptr;
    // Has to exist before the world goes, since the warning is printed while the world is being
    // destroyed.
    LogCapture log;
    {
        lPhysicsWorld world;
        group = world.CreateJointGroup();
        lPhysicsBody* b = world.CreateBody();
        j = world.CreateContactJointInGroup(group, MakeContact(V(0, 0, 0), V(0, 1, 0), 0));
        j->Attach(b, nullptr);
        world.CreateContactJointInGroup(nullptr, MakeContact(V(0, 0, 0), V(0, 1, 0), 0))->Attach(b, nullptr);
        Contact(world, V(0, 0, 0), V(0, 1, 0), 0);
    }
    EXPECT_TRUE(log.Contains("warning: destroying world containing grouped joints"));
    // The link to the world must be cleared, or deleting the group below would reach into a
    // destroyed object.
    EXPECT_EQ(j->GetWorld(), nullptr);
    EXPECT_EQ(j->GetBody(0), nullptr);
    EXPECT_EQ(group->Size(), 1);
    delete group; // deletes the loose joint without touching the dead world
}

} // namespace Kelvane_lib
