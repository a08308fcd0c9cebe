/*
 * Checks how a rigid body stores its pose, mass and loads and how it turns them into changes of
 * velocity and rotation. Every test builds a world on the stack, takes its bodies from that world
 * and compares the getters with values worked out by hand. Bodies start at the origin, unrotated
 * and with unit mass, and tests that set no pose or mass rely on this. Most tests call the body
 * directly; the rotation test drives the integrator without a world step, and the idle timer test
 * runs a full one.
 */
#include "physics_testing.h"

#include "kelvane/platform/lassert.h"

namespace Kelvane_lib {

TEST(Body, NewBodyIsUnrotatedUnitMassAndJoinsTheWorld)
{
    lPhysicsWorld world;
    lPhysicsBody* a = world.CreateBody();
    lPhysicsBody* b = world.CreateBody();
    EXPECT_EQ(world.GetBodyCount(), 2);
    EXPECT_EQ(world.GetFirstBody(), b) << "new bodies go to the head of the list";
    EXPECT_EQ(b->GetNext(), a);

    lmQuaternion q;
    a->GetQuaternion(q);
    EXPECT_EQ(q.w, 1.0f);
    lmMatrix4 M, identity;
    a->GetTransform(M);
    lmMatrix4::Identity(identity);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(M[i][j], identity[i][j]);
    EXPECT_EQ(a->GetMass().m_fMass, 1.0f);
    EXPECT_TRUE(a->GetMass().Check());
    EXPECT_EQ(a->GetInverseMass(), 1.0f);
    EXPECT_EQ(a->GetFlags(), uint32_t(lPhysicsBody::kFlagAutoDisable)) << "the world's auto-disable default";
    EXPECT_FLOAT_EQ(a->GetIdleTimer(), 1.0f);

    // Here a is the tail of the list, so its removal has to clear the link in b, or a later walk
    // would run into the freed body.
    delete a;
    EXPECT_EQ(world.GetBodyCount(), 1);
    EXPECT_EQ(world.GetFirstBody(), b);
    EXPECT_EQ(b->GetNext(), nullptr);
}

TEST(Body, SetTransformRoundTripsEveryQuaternionBranch)
{
    // Positive trace, then a dominant x, y and z diagonal, and the x/y tie (trace < 0, m00 = m11 > m22).
    const struct {
        // Must have unit length, because MakeTransform does not normalise it: 0.48² + 0.6² + 0.64²
        // = 1.
        lmVector3 axis;
        // In radians. The trace of a rotation is 1 + 2cos(angle), so 0.3 gives about 2.91 and 3.0
        // gives about -0.98, which forces a diagonal branch.
        float angle;
    } cases[] = {
        {V(0, 0, 1), 0.3f},           {V(1, 0, 0), 3.0f},
        {V(0, 1, 0), 3.0f},           {V(0, 0, 1), 3.0f},
        {V(0.70710677f, 0.70710677f, 0), 3.14159265f},
        {V(0.48f, -0.6f, 0.64f), 2.5f},
    };
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    for (const auto& c : cases) {
        const lmMatrix4 M = MakeTransform(c.axis, c.angle, V(1, 2, 3));
        b->SetTransform(M);
        lmMatrix4 out;
        b->GetTransform(out);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(out[i][j], M[i][j], 2e-6f) << c.angle << " [" << i << "][" << j << "]";
        // Both q and -q describe the same rotation, so only the length is tested, not the signs.
        lmQuaternion q;
        b->GetQuaternion(q);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    }
}

TEST(Body, SetMassRefusesMassesThatAreNotPositiveAndFinite)
{
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        LogCapture log;
        lPhysicsMass m;
        // Fills in a valid tensor first, so that the mass alone is the reason for the refusal.
        m.SetSphereTotal(1, 1);
        m.m_fMass = bad;
        EXPECT_FALSE(b->SetMass(m)) << bad;
        EXPECT_TRUE(log.Contains("lPhysicsBody::SetMass")) << bad;
        EXPECT_EQ(b->GetInverseMass(), 1.0f) << "the old mass stays";
        // The refused sphere would have left 0.4 here, so 1 shows that the old tensor stayed as
        // well.
        EXPECT_EQ(b->GetMass().m_mInertia[0][0], 1.0f);
    }
    lPhysicsMass good;
    good.SetBoxTotal(4.0f, V(1, 1, 1));
    EXPECT_TRUE(b->SetMass(good));
    EXPECT_EQ(b->GetInverseMass(), 0.25f);
    // A unit cube of mass 4 has inertia 4/12 * (1 + 1) = 2/3 about each axis, hence 1.5.
    EXPECT_FLOAT_EQ(b->GetInverseInertia()[0][0], 1.5f);

    // A singular tensor gives a zero inverse: the body then never turns.
    lPhysicsMass flat;
    // The zero in the middle of the diagonal makes the determinant 0. SetParameters reports such a
    // tensor but still stores it, so its result is not tested here.
    flat.SetParameters(1, V(0, 0, 0), 1, 0, 1, 0, 0, 0);
    EXPECT_TRUE(b->SetMass(flat));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(b->GetInverseInertia()[i][j], 0.0f);
}

TEST(Body, ForcesAndTorquesInWorldAndBodyFrames)
{
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    // Quarter turn about z: body x points along world y.
    b->SetTransform(MakeTransform(V(0, 0, 1), 1.5707964f, V(1, 0, 0)));

    // Torque is arm x force: (0, 1, 0) x (0, 0, 2) = (2, 0, 0). The arm runs from the body's
    // position, not from the world origin.
    b->AddForceAtPos(V(0, 0, 2), V(1, 1, 0)); // arm (0, 1, 0)
    EXPECT_TRUE(VectorNear(b->GetForce(), V(0, 0, 2), 0));
    EXPECT_TRUE(VectorNear(b->GetTorque(), V(2, 0, 0), 1e-6f));

    // The Add calls accumulate, so the torque is set back to zero to see one contribution at a
    // time.
    b->SetTorque(V(0, 0, 0));
    // The force lies along the turn axis and reads the same in both frames, so only the frame of
    // the point matters here.
    b->AddForceAtRelPos(V(0, 0, 1), V(1, 0, 0)); // body x = world y: arm (0, 1, 0)
    EXPECT_TRUE(VectorNear(b->GetTorque(), V(1, 0, 0), 1e-6f));

    b->SetTorque(V(0, 0, 0));
    b->AddRelTorque(V(3, 0, 0));
    EXPECT_TRUE(VectorNear(b->GetTorque(), V(0, 3, 0), 1e-6f));
    b->AddTorque(V(0, 0, 1));
    EXPECT_TRUE(VectorNear(b->GetTorque(), V(0, 3, 1), 1e-6f));
}

TEST(Body, WorldInertiaFollowsTheRotation)
{
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    lPhysicsMass m;
    // The inertia is 0.5/12 = 0.0417 about x and 16.25/12 = 1.354 about y and z.
    m.SetBoxTotal(1.0f, V(4, 0.5f, 0.5f)); // long along body x: small inertia about x
    b->SetMass(m);
    b->SetTransform(MakeTransform(V(0, 0, 1), 1.5707964f, V(0, 0, 0)));
    lmMatrix3 Iw;
    b->GetWorldInertia(Iw);
    EXPECT_NEAR(Iw[1][1], m.m_mInertia[0][0], 1e-5f) << "body x now lies along world y";
    EXPECT_NEAR(Iw[0][0], m.m_mInertia[1][1], 1e-5f);

    // A torque about world y spins it fast, about world x slowly.
    lmVector3 fast, slow;
    // The body is at rest, so there is no gyroscopic part and the change is torque * time /
    // inertia: 24 about world y against about 0.74 about world x.
    b->GetAngularVelocityChange(1.0f, V(0, 1, 0), fast);
    b->GetAngularVelocityChange(1.0f, V(1, 0, 0), slow);
    EXPECT_NEAR(fast.y, 1.0f / m.m_mInertia[0][0], 1e-3f);
    EXPECT_NEAR(slow.x, 1.0f / m.m_mInertia[1][1], 1e-4f);

    // The torque for a velocity change and the change from that torque agree, gyroscopic term included.
    b->SetTransform(MakeTransform(V(0.48f, -0.6f, 0.64f), 0.9f, V(0, 0, 0)));
    // The spin must not be zero, or the gyroscopic term would vanish and the round trip would not
    // test it.
    b->SetAngularVel(V(0.5f, -1.0f, 2.0f));
    const lmVector3 dw(0.3f, 0.2f, -0.1f);
    lmVector3 torque, back;
    b->GetTorqueForAngularVelocityChange(0.02f, dw, torque);
    b->GetAngularVelocityChange(0.02f, torque, back);
    EXPECT_TRUE(VectorNear(back, dw, 1e-4f));

    lmVector3 force, linear, angular;
    b->GetForceForVelocityChange(0.5f, V(1, 2, 3), force);
    EXPECT_TRUE(VectorNear(force, V(2, 4, 6), 1e-6f));
    b->GetVelocityChangeAtRelPos(0.5f, V(2, 0, 0), V(0, 0, 0), linear, angular);
    EXPECT_TRUE(VectorNear(linear, V(1, 0, 0), 1e-6f));
    lmVector3 spinOnly;
    // The body still spins, so even a zero torque changes its angular velocity. The push is
    // therefore compared with this change and not with zero.
    b->GetAngularVelocityChange(0.5f, V(0, 0, 0), spinOnly);
    EXPECT_TRUE(VectorNear(angular, spinOnly, 1e-6f)) << "a push at the origin adds no moment";
}

TEST(Body, FiniteRotationTurnsExactly)
{
    lPhysicsWorld world;
    lPhysicsBody* exact = world.CreateBody();
    lPhysicsBody* derivative = world.CreateBody();
    exact->SetFiniteRotationMode(true);
    EXPECT_EQ(exact->GetFlags() & 3u, uint32_t(lPhysicsBody::kFlagFiniteRotation)) << "no axis is set";
    for (lPhysicsBody* b : {exact, derivative})
        b->SetAngularVel(V(0, 0, 10));
    for (int i = 0; i < 10; ++i) {
        lPhysicsBody::Integrate(*exact, 0.02f);
        lPhysicsBody::Integrate(*derivative, 0.02f);
    }
    lmQuaternion q;
    exact->GetQuaternion(q);
    // A turn by t about z has q.z = sin(t/2) and q.w = cos(t/2), so twice the atan2 gives t back.
    EXPECT_NEAR(2.0f * std::atan2(q.z, q.w), 2.0f, 1e-5f) << "10 rad/s for 0.2 s";
    derivative->GetQuaternion(q);
    const float approx = 2.0f * std::atan2(q.z, q.w);
    // A first-order step turns by 2 * atan(0.1) = 0.1993 instead of 0.2, which adds up to about
    // 0.007 over ten steps. The two bounds keep the result inexact but close.
    EXPECT_GT(std::fabs(approx - 2.0f), 1e-3f) << "the derivative step lags behind";
    EXPECT_NEAR(approx, 2.0f, 0.05f);
    // R follows the quaternion.
    EXPECT_NEAR(exact->GetRotation()[0][1], std::sin(2.0f), 1e-5f);
}

TEST(Body, DestroyingABodyCutsItsJointsLoose)
{
    lPhysicsWorld world;
    lPhysicsBody* a = world.CreateBody();
    lPhysicsBody* b = world.CreateBody();
    lPhysicsContactJoint* j = world.CreateContactJoint(MakeContact(V(0, 0, 0), V(0, 1, 0), 0));
    j->Attach(a, b);
    delete a;
    EXPECT_EQ(j->GetBody(0), nullptr);
    EXPECT_EQ(j->GetBody(1), nullptr);
    // The joint hung on the lists of both bodies, so b has to lose its node too, or it would still
    // lead to the deleted a.
    EXPECT_EQ(b->GetFirstJointNode(), nullptr);
    EXPECT_EQ(world.GetJointCount(), 1) << "the joint itself lives on in its group";
}

TEST(Body, EnableRestartsTheIdleTimer)
{
    lPhysicsWorld world;
    lPhysicsBody* b = world.CreateBody();
    world.Step(0.25f, 12, 1.3f);
    EXPECT_FLOAT_EQ(b->GetIdleTimer(), 0.75f);
    b->SetAutoDisable(false);
    b->Enable();
    EXPECT_FLOAT_EQ(b->GetIdleTimer(), 0.75f) << "without auto-disable the timer is left alone";
    // Auto-disable has to be on before Enable is called, since that flag decides whether the timer
    // restarts.
    b->SetAutoDisable(true);
    b->Disable();
    EXPECT_FALSE(b->IsEnabled());
    b->Enable();
    EXPECT_TRUE(b->IsEnabled());
    EXPECT_FLOAT_EQ(b->GetIdleTimer(), 1.0f);
}

} // namespace Kelvane_lib
