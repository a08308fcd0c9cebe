// Props: the collision boxes and the model made from a prop scene, the mass, a scene that does not
// load, the contacts that keep a prop on the ground, and the rule that puts a still prop to sleep.
#include "worldtesting.h"

#include "leveltesting.h"
#include "effects/prop.h"

#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmcompositegeom.h"
#include "kelvane/physics/lphysicsbody.h"
#include "kelvane/scene/lscenenodes.h"

#include <memory>
#include <vector>

namespace Kelvane_lib::test {

namespace {

// Each test builds a small scene, writes it as a prop file and has a real prop load it into a
// running world, so the loading is tested together with the rules.
class PropTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WriteData();
        MakeWorld(Settings(0, 1));
    }

    // A mesh node whose one surface spans the box from lo to hi.
    static lSceneMesh* BoxNode(const char* name, const lmVector3& lo, const lmVector3& hi)
    {
        // Four corners are enough to span the box: together they reach lo and hi on each axis,
        // with hi.y coming from the last one alone.
        return MeshNode(name, lmVector3(0, 0, 0),
                        {QuadSurface({{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}},
                                     "m", "")});
    }

    // A prop over a scene of the given children, placed at the position.
    std::unique_ptr<Prop> MakeProp(std::vector<lSceneNode*> children, const lmVector3& at = lmVector3(0, 0.6f, 0))
    {
        // Takes over the children: once the scene is written to the file, the nodes are gone with
        // the root, and the prop works on the copy it loads itself. Callers must not use their
        // node pointers afterwards.
        lSceneGroup* root = new lSceneGroup;
        for (lSceneNode* child : children) {
            root->m_children.Append(child);
            // Appending to the list does not set the parent, so the link back is made by hand.
            child->m_parent = root;
        }
        dir.Write("3d/props/test.scn", ArchiveBytes(root));
        delete root;
        auto prop = std::make_unique<Prop>("3d/props/test.scn");
        lmMatrix4 M;
        lmMatrix4::Identity(M);
        M[3][0] = at.x, M[3][1] = at.y, M[3][2] = at.z;
        prop->SetTransform(M);
        CapturedOutput([&] { prop->Init(&world->GetRaceWorld()); });
        return prop;
    }

    // The casts rely on the prop's geometry being a composite of nothing but boxes, so this must
    // not be used on a prop that failed to load.
    static std::vector<lmVector3> Boxes(const Prop& prop)
    {
        std::vector<lmVector3> sizes;
        const auto* composite = static_cast<const lmCompositeGeom*>(prop.GetGeom());
        for (const lmCompositeGeom::subGeom& sub : composite->m_subGeoms) {
            sizes.push_back(static_cast<const lmBoxGeom*>(sub.m_pGeom)->m_vSides);
            EXPECT_FLOAT_EQ(sub.m_mLocal[3][0], 0.0f) << "centred on the prop's origin";
            EXPECT_FLOAT_EQ(sub.m_mLocal[3][1], 0.0f);
        }
        return sizes;
    }
};

void ExpectSize(const lmVector3& size, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(size.x, x);
    EXPECT_FLOAT_EQ(size.y, y);
    EXPECT_FLOAT_EQ(size.z, z);
}

TEST_F(PropTest, CollisionNodesGiveTheBoxesAndTheFirstVisualMeshTheModel)
{
    // The visual box is 1 by 2 by 2 with its middle at (1.5, 1, 2), which is why the model is
    // moved by (-1.5, -1, -2) below.
    const lmVector3 lo(1, 0, 1), hi(2, 2, 3);
    const struct {
        bool collisionFirst;
        size_t boxes;
    } cases[] = {{false, 1}, {true, 2}}; // met again after the walk starts over
    for (const auto& c : cases) {
        lSceneNode* visual = BoxNode("Barrel", lo, hi);
        // Has another size, 0.5 by 1 by 2, and lies far from the origin. The expected boxes show
        // that the size comes from this node while its position is ignored.
        lSceneNode* collision = BoxNode("Collision01", lmVector3(5, 5, 5), lmVector3(5.5f, 6, 7));
        std::unique_ptr<Prop> prop =
            c.collisionFirst ? MakeProp({collision, visual}) : MakeProp({visual, collision});
        ASSERT_TRUE(prop->IsActive());
        const std::vector<lmVector3> boxes = Boxes(*prop);
        ASSERT_EQ(boxes.size(), c.boxes) << c.collisionFirst;
        for (const lmVector3& box : boxes)
            ExpectSize(box, 0.5f, 1.0f, 2.0f);
        lSceneNode* model = prop->GetModelScene();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->m_name, lString("Barrel"));
        EXPECT_EQ(model->m_parent, nullptr) << "taken out of the scene";
        EXPECT_FLOAT_EQ(model->m_mLocal[3][0], -1.5f) << "moved so its box is centred on the origin";
        EXPECT_FLOAT_EQ(model->m_mLocal[3][1], -1.0f);
        EXPECT_FLOAT_EQ(model->m_mLocal[3][2], -2.0f);
    }
}

TEST_F(PropTest, WithoutCollisionNodesOneBoxSpansTheVisualMeshes)
{
    std::unique_ptr<Prop> prop = MakeProp({BoxNode("Crate", lmVector3(-1, 0, -1), lmVector3(1, 1, 1)),
                                           BoxNode("collision", lmVector3(0, 0, 0), lmVector3(3, 2, 1))});
    const std::vector<lmVector3> boxes = Boxes(*prop);
    ASSERT_EQ(boxes.size(), 1u) << "a lower-case name is a visual mesh";
    // The two meshes together span x from -1 to 3, y from 0 to 2 and z from -1 to 1, hence 4 by 2
    // by 2.
    ExpectSize(boxes[0], 4.0f, 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(prop->GetBody()->GetMass().m_fMass, 2.0f);
}

TEST_F(PropTest, AScenelessPropTakesNoPart)
{
    auto prop = std::make_unique<Prop>("3d/props/missing.scn");
    const std::string log = CapturedOutput([&] { prop->Init(&world->GetRaceWorld()); });
    EXPECT_EQ(log.find("Failed to load prop 3d/props/missing.scn\n") != std::string::npos, true) << log;
    EXPECT_FALSE(prop->IsActive());
    EXPECT_EQ(prop->GetBody(), nullptr);
    // With no body, updating, stepping and resetting must each do nothing, and the reset must not
    // make the prop active.
    prop->Update(1.0f);
    prop->StepPhysics(world->GetPhysicsWorld(), kStep);
    prop->Reset();
    EXPECT_FALSE(prop->IsActive());
}

TEST_F(PropTest, APropStaysOnTheGround)
{
    // A unit cube centred on its origin and placed at 2, so it falls 1.5 and comes to rest with
    // its middle at 0.5.
    std::unique_ptr<Prop> prop = MakeProp({BoxNode("Crate", lmVector3(-0.5f, -0.5f, -0.5f), lmVector3(0.5f, 0.5f, 0.5f))},
                                          lmVector3(0.0f, 2.0f, 0.0f));
    lPhysicsWorld& physics = *world->GetPhysicsWorld();
    for (int i = 0; i < 150; ++i) {
        // The prop goes first so that its contacts with the ground exist when the world solves the
        // step; the other way round the solver would work without them.
        prop->StepPhysics(&physics, kStep);
        physics.Step(kStep, World::kSolverIterations, World::kOverRelaxation);
    }
    lmMatrix4 M;
    prop->GetBody()->GetTransform(M);
    EXPECT_NEAR(M[3][1], 0.5f, 0.1f) << "fallen onto the ground and resting there";
}

TEST_F(PropTest, AStillPropFallsAsleepAfterTwoSeconds)
{
    std::unique_ptr<Prop> prop = MakeProp({BoxNode("Crate", lmVector3(-0.5f, 0, -0.5f), lmVector3(0.5f, 1, 0.5f))});
    lPhysicsBody& body = *prop->GetBody();
    EXPECT_FLOAT_EQ(prop->GetRestTimer(), 2.0f);
    // Each component is compared by its size, not the length of the vector: (0.24, -0.24, 0) has a
    // length of about 0.34 and still counts as still.
    body.SetLinearVel(lmVector3(0.24f, -0.24f, 0.0f));
    prop->Update(1.0f);
    EXPECT_FLOAT_EQ(prop->GetRestTimer(), 1.0f);
    EXPECT_TRUE(body.IsEnabled());
    // Spinning counts as well as moving, and exactly 0.25 is already too fast; the timer then goes
    // back to the full 2 seconds instead of pausing.
    body.SetAngularVel(lmVector3(0.0f, 0.25f, 0.0f));
    prop->Update(0.5f);
    EXPECT_FLOAT_EQ(prop->GetRestTimer(), 2.0f) << "one component of 0.25 wakes it";
    body.SetAngularVel(lmVector3(0.0f, 0.0f, 0.0f));
    prop->Update(1.9f);
    EXPECT_TRUE(body.IsEnabled());
    // 1.9 + 0.11 passes the 2 seconds, so the body is switched off and the timer stops at 0 rather
    // than at -0.01.
    prop->Update(0.11f);
    EXPECT_FALSE(body.IsEnabled());
    EXPECT_FLOAT_EQ(prop->GetRestTimer(), 0.0f);
    // A reset has to wake a sleeping prop, or its body would stay switched off in the next race.
    prop->Reset();
    EXPECT_TRUE(body.IsEnabled());
    EXPECT_FLOAT_EQ(prop->GetRestTimer(), 2.0f);
}

} // namespace

} // namespace Kelvane_lib::test
