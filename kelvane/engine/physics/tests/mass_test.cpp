/*
 * Checks the mass record: which parameters it accepts, the inertia it derives for spheres and
 * boxes, and how two records are summed. A bad set of values is reported by the return value and
 * one log line, yet stored all the same, so callers have to look at the result.
 */
#include "physics_testing.h"

namespace Kelvane_lib {

TEST(Mass, CheckTable)
{
    struct Case {
        const char* name;
        float mass;
        lmVector3 centre;
        float I11, I22, I33, I12, I13, I23;
        bool ok;
        // The tensor needs positive leading minors: off-diagonal 2 with ones on the diagonal gives
        // 1 - 4 = -3. It must also stay positive when moved to the centre of mass: a centre at 2
        // gives 1 - 1 * 2² = -3, while one at 0.5 leaves 0.75.
        const char* message;
    };
    const Case cases[] = {
        {"unit", 1, V(0, 0, 0), 1, 1, 1, 0, 0, 0, true, nullptr},
        {"zero mass", 0, V(0, 0, 0), 1, 1, 1, 0, 0, 0, false, "mass must be > 0"},
        {"negative mass", -2, V(0, 0, 0), 1, 1, 1, 0, 0, 0, false, "mass must be > 0"},
        {"NaN mass", NAN, V(0, 0, 0), 1, 1, 1, 0, 0, 0, false, "mass must be > 0"},
        {"zero diagonal entry", 1, V(0, 0, 0), 1, 0, 1, 0, 0, 0, false, "inertia must be positive definite"},
        {"indefinite off-diagonal", 1, V(0, 0, 0), 1, 1, 1, 2, 0, 0, false, "inertia must be positive definite"},
        {"definite off-diagonal", 1, V(0, 0, 0), 2, 2, 2, 0.5f, 0.5f, 0.5f, true, nullptr},
        {"centre too far for the inertia", 1, V(2, 0, 0), 1, 1, 1, 0, 0, 0, false,
         "center of mass inconsistent with mass parameters"},
        {"centre that fits", 1, V(0.5f, 0, 0), 1, 1, 1, 0, 0, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the line count below belongs to this case alone.
        LogCapture log;
        lPhysicsMass m;
        EXPECT_EQ(m.SetParameters(c.mass, c.centre, c.I11, c.I22, c.I33, c.I12, c.I13, c.I23), c.ok) << c.name;
        if (c.message) {
            // Exactly one line: the check stops at the first rule that is broken.
            ASSERT_EQ(log.m_lines.size(), 1u) << c.name;
            EXPECT_EQ(log.m_lines[0], std::string("PHYSICS2DBG : ") + c.message) << c.name;
        } else {
            EXPECT_TRUE(log.m_lines.empty()) << c.name;
        }
        // Stored whatever the verdict.
        EXPECT_TRUE(c.mass == m.m_fMass || (std::isnan(c.mass) && std::isnan(m.m_fMass))) << c.name;
        EXPECT_EQ(m.m_mInertia[0][1], c.I12) << c.name;
        // The tensor is symmetric, so each off-diagonal value is stored on both sides of the
        // diagonal.
        EXPECT_EQ(m.m_mInertia[1][0], c.I12) << c.name;
        EXPECT_EQ(m.m_mInertia[2][1], c.I23) << c.name;
        EXPECT_EQ(m.m_vCentre.x, c.centre.x) << c.name;
    }
}

TEST(Mass, ShapesAndSums)
{
    lPhysicsMass sphere;
    sphere.SetSphereTotal(2.0f, 0.5f);
    EXPECT_EQ(sphere.m_fMass, 2.0f);
    // 2/5 * mass * radius² = 0.4 * 2 * 0.25.
    EXPECT_FLOAT_EQ(sphere.m_mInertia[0][0], 0.2f);
    EXPECT_FLOAT_EQ(sphere.m_mInertia[2][2], 0.2f);
    EXPECT_EQ(sphere.m_mInertia[0][1], 0.0f);

    lPhysicsMass box;
    box.SetBoxTotal(12.0f, V(1, 2, 3));
    // The sizes are full side lengths: 12/12 * (2² + 3²) = 13, then 1 + 9 = 10 and 1 + 4 = 5.
    EXPECT_FLOAT_EQ(box.m_mInertia[0][0], 13.0f);
    EXPECT_FLOAT_EQ(box.m_mInertia[1][1], 10.0f);
    EXPECT_FLOAT_EQ(box.m_mInertia[2][2], 5.0f);
    EXPECT_TRUE(box.Check());

    // Two unit spheres at the origin: twice of everything, centre still 0.
    lPhysicsMass a, b;
    a.SetSphereTotal(1, 1);
    b.SetSphereTotal(1, 1);
    a.Add(b);
    EXPECT_EQ(a.m_fMass, 2.0f);
    EXPECT_FLOAT_EQ(a.m_mInertia[1][1], 0.8f);
    EXPECT_TRUE(VectorNear(a.m_vCentre, V(0, 0, 0), 0));

    // Centres blend by mass; tensors add without a parallel-axis shift.
    lPhysicsMass c, d;
    c.SetParameters(1, V(0, 0, 0), 1, 1, 1, 0, 0, 0);
    d.SetParameters(3, V(0.4f, 0, 0), 1, 1, 1, 0, 0, 0);
    c.Add(d);
    EXPECT_EQ(c.m_fMass, 4.0f);
    // (1 * 0 + 3 * 0.4) / 4 = 0.3.
    EXPECT_TRUE(VectorNear(c.m_vCentre, V(0.3f, 0, 0), 1e-6f));
    EXPECT_FLOAT_EQ(c.m_mInertia[1][1], 2.0f);

    lPhysicsMass zero;
    // An empty record fails the check, so it has to be given a mass before it can describe a body.
    zero.SetZero();
    EXPECT_EQ(zero.m_fMass, 0.0f);
    EXPECT_FALSE(zero.Check());
}

} // namespace Kelvane_lib
