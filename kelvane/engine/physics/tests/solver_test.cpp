/*
 * Checks single aspects of lPhysicsWorld::Step against results worked out by hand: integration,
 * contact constraints, row shuffling, sleeping and waking, recovery from non-finite state, damping
 * and scratch memory. A test builds its own world, sets up bodies and contacts before Step, and
 * reads velocities, positions or flags afterwards. The shuffle seed, the assert count and the
 * physics arena live outside the worlds, so tests note their value first and compare against it.
 * The last test drives dxQuickStepper directly and expects the same result as Step.
 */
#include "physics_testing.h"

#include "lpodeinternal.h"

#include "kelvane/platform/lassert.h"

namespace Kelvane_lib {

namespace {

constexpr float kStep = 0.02f;
constexpr int kIterations = 12;
constexpr float kRelax = 1.3f;

} // namespace

// With h = 0.02 and n = 100 the speed ends at -19.6 and the height at 100 - 9.8 · 0.0004 · 5050 =
// 80.204. The continuous fall gives 80.4, and the 0.196 between them is exactly the g t h / 2 that
// the later tolerance allows.
TEST(Solver, FreeFallMatchesSemiImplicitEuler)
{
    lPhysicsWorld world;
    world.SetGravity(V(0, -9.8f, 0));
    lPhysicsBody* b = world.CreateBody();
    // A body that falls asleep would stop integrating, so sleeping is ruled out for the
    // closed-form comparison.
    b->SetAutoDisable(false);
    b->SetTransform(MakeTransform(V(0, 1, 0), 0, V(0, 100, 0)));
    b->SetLinearVel(V(3, 0, 0));
    const int n = 100;
    for (int i = 0; i < n; ++i)
        world.Step(kStep, kIterations, kRelax);
    // v_n = -g h n and y_n = y0 - g h² n(n+1)/2; both within float rounding of the closed form.
    lmVector3 v;
    b->GetLinearVel(v);
    EXPECT_NEAR(v.y, -9.8f * kStep * n, 1e-4f);
    EXPECT_NEAR(b->GetPosition().y, 100.0f - 9.8f * kStep * kStep * n * (n + 1) / 2, 1e-3f);
    EXPECT_NEAR(b->GetPosition().x, 3.0f * kStep * n, 1e-4f);
    // And within one step's lag of the continuous fall (-g t h / 2 apart).
    const float t = kStep * n;
    EXPECT_NEAR(b->GetPosition().y, 100.0f - 0.5f * 9.8f * t * t, 9.8f * t * kStep * 0.5f + 1e-3f);
    EXPECT_TRUE(VectorNear(b->GetForce(), V(0, 0, 0), 0)) << "accumulators are cleared after the step";
}

// Force 2 on unit mass over h = 0.5 gives v = 1, and torque 1 gives w = 0.5. The position ends at
// 0.5, not 0, because it is advanced with the velocity already updated in this step.
TEST(Solver, IslandWithoutRowsIntegratesForcesAndTorques)
{
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    b->AddForce(V(2, 0, 0));
    b->AddTorque(V(0, 0, 1));
    // A joint that yields no rows puts the body in an island with a joint, still without rows.
    world.CreateContactJoint(MakeContact(V(0, 0, 0), V(0, 1, 0), 0.5f))->Attach(b, nullptr);
    // The casts hold because the contact is the only joint in this world. The contact is edited
    // after Attach and before Step, which is when its rows are built.
    static_cast<lPhysicsContactJoint*>(world.GetFirstJoint())->GetContact().m_surface.m_uMode = 0;
    static_cast<lPhysicsContactJoint*>(world.GetFirstJoint())->GetContact().m_geom.m_vNormal = V(0, 0, 0);
    world.Step(0.5f, kIterations, kRelax);
    lmVector3 v, w;
    b->GetLinearVel(v);
    b->GetAngularVel(w);
    EXPECT_TRUE(VectorNear(v, V(1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(w, V(0, 0, 0.5f), 1e-6f));
    EXPECT_TRUE(VectorNear(b->GetPosition(), V(0.5f, 0, 0), 1e-6f));
}

// The contact point lies straight below the centre, so the normal force has no lever arm and the
// torque must stay zero. Depth is 0, which leaves no penetration error to add to the velocity.
TEST(Solver, ContactStopsABodyAndLeavesTheWorldAlone)
{
    lPhysicsWorld world;
    world.SetGravity(V(0, -9.8f, 0));
    lPhysicsBody* b = world.CreateBody();
    b->SetLinearVel(V(0, -1, 0));
    lPhysicsContactJoint* j = world.CreateContactJoint(MakeContact(V(0, -0.5f, 0), V(0, 1, 0), 0));
    j->Attach(b, nullptr);
    j->GetContact().m_surface.m_uMode = 0; // the world's CFM, no bounce, no friction
    j->GetContact().m_surface.m_fMu = 0;
    lPhysicsJointFeedback fb{};
    // The feedback struct is caller-owned and must outlive the Step that fills it.
    j->SetFeedback(&fb);
    world.Step(kStep, 50, 1.0f);
    lmVector3 v;
    b->GetLinearVel(v);
    EXPECT_NEAR(v.y, 0.0f, 2e-3f) << "the contact removes the approach and gravity";
    // The impulse that did it, as a force over the step: (1 + g h) / h for unit mass.
    EXPECT_NEAR(fb.m_vForce1.y, (1.0f + 9.8f * kStep) / kStep, 0.2f);
    EXPECT_TRUE(VectorNear(fb.m_vTorque1, V(0, 0, 0), 1e-3f));
}

// Masses are 1 and 3, so the total momentum is (0.5, -2) before the step and must be the same
// after it. There is no gravity here; contact and friction impulses act on both bodies in opposite
// directions and cancel in the sums.
TEST(Solver, TwoBodyContactConservesMomentum)
{
    lPhysicsWorld world;
    lPhysicsBody* a = world.CreateBody();
    lPhysicsBody* b = world.CreateBody();
    lPhysicsMass heavy;
    heavy.SetSphereTotal(3.0f, 0.5f);
    b->SetMass(heavy);
    a->SetTransform(MakeTransform(V(1, 0, 0), 0, V(0, 1, 0)));
    a->SetLinearVel(V(0.5f, -2, 0));
    lPhysicsContactJoint* j = world.CreateContactJoint(MakeContact(V(0.2f, 0.5f, 0.1f), V(0, 1, 0), 0.01f));
    j->Attach(a, b);
    world.Step(kStep, kIterations, kRelax);
    lmVector3 va, vb, wa, wb;
    a->GetLinearVel(va);
    b->GetLinearVel(vb);
    a->GetAngularVel(wa);
    b->GetAngularVel(wb);
    EXPECT_NEAR(va.y + 3.0f * vb.y, -2.0f, 1e-4f);
    EXPECT_NEAR(va.x + 3.0f * vb.x, 0.5f, 1e-4f);
    EXPECT_GT(va.y, -2.0f) << "a was pushed back";
    EXPECT_LT(vb.y, 0.0f) << "b was pushed down";
    EXPECT_TRUE(b->GetFlags() & lPhysicsBody::kFlagFiniteStateValid);
}

// Without a sweep the contact impulse stays zero. The comparison is exact because no gravity or
// force acts on the body either.
TEST(Solver, ZeroIterationsApplyNoConstraint)
{
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    b->SetLinearVel(V(0, -1, 0));
    world.CreateContactJoint(MakeContact(V(0, 0, 0), V(0, 1, 0), 0.1f))->Attach(b, nullptr);
    world.Step(kStep, 0, kRelax);
    lmVector3 v;
    b->GetLinearVel(v);
    EXPECT_EQ(v.y, -1.0f);
}

// The expected seed is found by running the same generator step 33 times, relying on uint32_t
// wrap-around. Any change to the number of rows per contact, the shuffle interval or the draws per
// shuffle breaks this test, and with it the replay of recorded runs.
TEST(Solver, ShuffleSeedAdvancesByRowsAndSweeps)
{
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    for (int i = 0; i < 4; ++i)
        world.CreateContactJoint(MakeContact(V(float(i), 0, 0), V(0, 1, 0), 0.01f))->Attach(b, nullptr);
    // 4 default contacts = 12 rows; 20 sweeps shuffle at 0, 8 and 16, each drawing 11 numbers.
    uint32_t expected = lPhysics_GetShuffleSeed();
    for (int i = 0; i < 3 * 11; ++i)
        expected = expected * 214013u + 2531011u;
    world.Step(kStep, 20, kRelax);
    EXPECT_EQ(lPhysics_GetShuffleSeed(), expected);

    // One row is never shuffled.
    const uint32_t before = lPhysics_GetShuffleSeed();
    lPhysicsContactJoint* j = world.CreateContactJoint(MakeContact(V(0, 0, 0), V(0, 1, 0), 0.01f));
    // Zero friction drops the two friction rows and leaves the normal row alone. The test also
    // depends on the four earlier contacts being gone after their step, since they would add 12
    // rows and a shuffle.
    j->GetContact().m_surface.m_fMu = 0;
    j->Attach(b, nullptr);
    world.Step(kStep, 20, kRelax);
    EXPECT_EQ(lPhysics_GetShuffleSeed(), before);
}

// The thresholds apply to squared speeds, and a step of 0.25 is exact in binary, so the timer can
// be compared with 0 without a tolerance.
TEST(Solver, AutoDisableCountsRestingTimeAndWakesThroughContacts)
{
    lPhysicsWorld world;
    lPhysicsBody* resting = world.CreateBody();
    lPhysicsBody* slow = world.CreateBody();
    lPhysicsBody* moving = world.CreateBody();
    slow->SetLinearVel(V(0.07f, 0, 0)); // 0.0049 < 0.005
    moving->SetAngularVel(V(0, 0.08f, 0)); // 0.0064 > 0.005
    // With h = 0.25 the timer reaches exactly 0 after four steps: still enabled; below 0 after five.
    for (int i = 0; i < 4; ++i)
        world.Step(0.25f, kIterations, kRelax);
    EXPECT_EQ(resting->GetIdleTimer(), 0.0f);
    EXPECT_TRUE(resting->IsEnabled());
    world.Step(0.25f, kIterations, kRelax);
    EXPECT_FALSE(resting->IsEnabled());
    EXPECT_FALSE(slow->IsEnabled());
    EXPECT_TRUE(moving->IsEnabled());
    const lmVector3 parked = slow->GetPosition();
    world.Step(0.25f, kIterations, kRelax);
    EXPECT_TRUE(VectorNear(slow->GetPosition(), parked, 0)) << "a disabled body is not moved";

    // An enabled body reaching a disabled one through a contact wakes it, timer untouched.
    world.CreateContactJoint(MakeContact(V(0, 0, 0), V(0, 1, 0), 0))->Attach(moving, resting);
    const float timer = resting->GetIdleTimer();
    world.Step(0.25f, kIterations, kRelax);
    EXPECT_TRUE(resting->IsEnabled());
    EXPECT_EQ(resting->GetIdleTimer(), timer);
    world.Step(0.25f, kIterations, kRelax);
    EXPECT_FALSE(resting->IsEnabled()) << "still idle: asleep again at the next test";
}

TEST(Solver, NonFiniteBodiesAreRestored)
{
    lPhysicsWorld world;
    world.SetGravity(V(0, -9.8f, 0));
    lPhysicsBody* b = world.CreateBody();
    world.Step(kStep, kIterations, kRelax);
    ASSERT_TRUE(b->GetFlags() & lPhysicsBody::kFlagFiniteStateValid);
    // Taken as a copy, because a later Step may record a newer state in the body.
    const lPhysicsBody::FiniteState last = b->GetLastFiniteState();

    const int asserts = lPlatform_AssertCount();
    b->SetLinearVel(V(NAN, 0, 0));
    b->SetAngularVel(V(0, INFINITY, 0));
    world.Step(kStep, kIterations, kRelax);
    lmVector3 v, w;
    b->GetLinearVel(v);
    b->GetAngularVel(w);
    // Zero tolerance also shows that the restored state is not integrated further in the same
    // step: gravity would otherwise have added -0.196 to v.y.
    EXPECT_TRUE(VectorNear(v, last.m_vLinearVel, 0));
    EXPECT_TRUE(VectorNear(w, last.m_vAngularVel, 0));
    EXPECT_TRUE(VectorNear(b->GetPosition(), last.m_vPosition, 0));
    lmQuaternion q;
    b->GetQuaternion(q);
    EXPECT_EQ(q.w, last.m_qOrientation.w);
    EXPECT_EQ(lPlatform_AssertCount(), asserts) << "restored without complaint";

    // A fresh body has nothing to go back to: it is stopped and nothing broken is kept as its state.
    lPhysicsBody* fresh = world.CreateBody();
    fresh->SetLinearVel(V(NAN, 0, 0));
    world.Step(kStep, kIterations, kRelax);
    // The count is compared with the earlier reading because it runs on across tests. Exactly one
    // assert is expected for a body with no saved state.
    EXPECT_EQ(lPlatform_AssertCount(), asserts + 1);
    fresh->GetLinearVel(v);
    fresh->GetAngularVel(w);
    EXPECT_TRUE(VectorNear(v, V(0, 0, 0), 0));
    EXPECT_TRUE(VectorNear(w, V(0, 0, 0), 0));
    EXPECT_FALSE(fresh->GetFlags() & lPhysicsBody::kFlagFiniteStateValid);
    // The other body kept stepping normally.
    EXPECT_TRUE(std::isfinite(b->GetPosition().y));
}

TEST(Solver, DampingScalesVelocitiesByOneMinusHTimesTheFactor)
{
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    b->SetLinearVel(V(2, 0, 0));
    b->SetAngularVel(V(0, 4, 0));
    world.Step(0.5f, kIterations, kRelax);
    lmVector3 v;
    b->GetLinearVel(v);
    EXPECT_EQ(v.x, 2.0f) << "off by default";
    world.SetDamping(true, 0.1f, 0.2f);
    world.Step(0.5f, kIterations, kRelax);
    lmVector3 w;
    b->GetLinearVel(v);
    b->GetAngularVel(w);
    EXPECT_FLOAT_EQ(v.x, 2.0f * 0.95f);
    EXPECT_FLOAT_EQ(w.y, 4.0f * 0.9f);
}

TEST(Solver, StepGivesItsScratchMemoryBack)
{
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    world.CreateContactJoint(MakeContact(V(0, 0, 0), V(0, 1, 0), 0))->Attach(b, nullptr);
    world.Step(kStep, kIterations, kRelax);
    // The baseline is taken after a first step, once the arena has had a chance to grow. An equal
    // step must then leave both the cursor and the block list where they were.
    const uint8_t* cursor = g_physicsArena.Cursor();
    const lScratchArena::Block* used = g_physicsArena.UsedBlocks();
    world.CreateContactJoint(MakeContact(V(0, 0, 0), V(0, 1, 0), 0))->Attach(b, nullptr);
    world.Step(kStep, kIterations, kRelax);
    EXPECT_EQ(g_physicsArena.Cursor(), cursor);
    EXPECT_EQ(g_physicsArena.UsedBlocks(), used);
}

} // namespace Kelvane_lib

namespace Kelvane_lib {

// Step solves islands in batches with their sweeps interleaved; that must be exactly what solving
// them one by one gives, shuffles included.
TEST(Solver, BatchedIslandsMatchOneIslandAtATime)
{
    constexpr int kBodies = 11; // more than one batch
    lPhysicsWorld batched, single;
    lPhysicsBody* a[kBodies];
    lPhysicsBody* b[kBodies];
    for (lPhysicsWorld* w : {&batched, &single}) {
        w->Step(kStep, kIterations, kRelax); // stores the solver parameters, nothing to move yet
        w->SetGravity(V(0, -9.8f, 0));
        for (int i = 0; i < kBodies; ++i) {
            const lmVector3 axis = V(0.6f, 0.0f, 0.8f);
            // The boxes are 1 wide and 2 apart, so each forms an island of its own. Tilt and
            // sideways speed differ by index, so mixing up islands would show in the hash.
            lPhysicsBody* body = AddBox(*w, V(0.5f, 0.5f, 0.5f), MakeTransform(axis, 0.05f * i, V(2.0f * i, 0.45f, 0)));
            body->SetAutoDisable(false);
            body->SetLinearVel(V(0.1f * i, -0.5f, 0));
            (w == &batched ? a : b)[i] = body;
        }
    }
    const uint32_t seed = lPhysics_GetShuffleSeed();
    for (int i = 0; i < kBodies; ++i)
        CollideBoxWithGround(batched, a[i], V(0.5f, 0.5f, 0.5f));
    batched.Step(kStep, kIterations, kRelax);
    const uint32_t after = lPhysics_GetShuffleSeed();

    // Both runs have to draw the same random numbers, so the seed is rewound to where the batched
    // run began.
    lPhysics_SetShuffleSeed(seed);
    for (int i = 0; i < kBodies; ++i)
        CollideBoxWithGround(single, b[i], V(0.5f, 0.5f, 0.5f));
    for (lPhysicsBody* body = single.GetFirstBody(); body; body = body->GetNext()) {
        std::vector<lPhysicsJoint*> joints;
        for (lPhysicsJointNode* node = body->GetFirstJointNode(); node; node = node->m_pNext)
            joints.push_back(node->m_pJoint);
        // Each body is passed as an array of one, together with the joints from its own list.
        // Calling the stepper directly skips the rest of Step, so the contact group is emptied by
        // hand after the loop.
        single.dxQuickStepper(&body, 1, joints.data(), static_cast<int>(joints.size()), kStep);
    }
    single.GetContactGroup()->Empty();
    EXPECT_EQ(lPhysics_GetShuffleSeed(), after);
    EXPECT_EQ(HashWorld(single), HashWorld(batched));
}

} // namespace Kelvane_lib
