// A vehicle description's model prepared from its scene: centred, scaled and turned, the collision box
// taken out, the wheels found, centred and averaged, the rider animation built over it and the model's
// own texture put on its textured surfaces.
#include "datatesting.h"
#include "vehiclemodel.h"
#include "data/gamedatahooks.h"
#include "data/texturecache.h"
#include "data/vehicledesc.h"

#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenenodes.h"

#include "scene_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Prepares a vehicle description's model from small scenes written to a data folder, then checks
// the wheels, bounds, textures and log lines that result. Bike builds the usual scene, and each
// test writes its scene before preparing, since the model is loaded by file name. Prepare calls
// PrepareVehicleModel directly, while InitData reaches it through the data layer's hook and so
// also covers the texture and the shadow. The description is shared by both routes and keeps the
// results the tests read. Boxes are compared one coordinate at a time, 0 to 2 being the minimum
// corner and 3 to 5 the maximum.
void ExpectBox(const lmAABox& box, const lmVector3& min, const lmVector3& max, const char* what)
{
    const float got[6] = {box.m_vMin.x, box.m_vMin.y, box.m_vMin.z, box.m_vMax.x, box.m_vMax.y, box.m_vMax.z};
    const float want[6] = {min.x, min.y, min.z, max.x, max.y, max.z};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " coordinate " << i;
}

// Bike: a body from (-0.3, 0, -1) to (0.3, 1, 1) holding both wheels (radius 0.3, width 0.2, axles at
// y 0.3 and z -0.7 and 0.7), an untextured seat, and optionally a collision box sticking out all round.
lSceneGroup* Bike(bool collisionBox, const char* rearName = "rwheel", const char* frontName = "FWHEEL")
{
    auto* root = Make<lSceneGroup>("Bike");
    Attach<lSceneNode>(root, BoxMesh("Body", lmVector3(-0.3f, 0, -1), lmVector3(0.3f, 1, 1), "body"));
    // The box spans 0.6 in y and z and 0.2 in x, which gives the radius 0.3 and width 0.2. Both
    // wheels lie within the body's bounds, so they do not widen the model's.
    Attach<lSceneNode>(root, BoxMesh(rearName, lmVector3(-0.1f, 0, -1), lmVector3(0.1f, 0.6f, -0.4f), "tyre"));
    Attach<lSceneNode>(root, BoxMesh(frontName, lmVector3(-0.1f, 0, 0.4f), lmVector3(0.1f, 0.6f, 1), "tyre"));
    Attach<lSceneNode>(root, BoxMesh("Seat", lmVector3(-0.2f, 0.8f, -0.2f), lmVector3(0.2f, 0.9f, 0.2f), nullptr));
    // Reaches beyond the body on every side but is centred on the same point, (0, 0.5, 0), so
    // centring moves the bike by the same amount with or without it.
    if (collisionBox)
        Attach<lSceneNode>(root, BoxMesh("CollisionBox1s", lmVector3(-1, -1, -2), lmVector3(1, 2, 2), nullptr));
    return root;
}

// Holds one description for a bike at scale 1, together with the texture files its scene and the
// texture test name.
class VehicleModel : public DataFolder {
protected:
    void SetUp() override
    {
        DataFolder::SetUp();
        desc.name = "Test";
        desc.model = "3d/bike.scn";
        // Unit scales keep the expected numbers equal to the sizes in Bike; the rotation test
        // changes them afterwards.
        desc.fModelScaleX = desc.fModelScaleY = desc.fModelScaleZ = 1.0f;
        desc.fShadowScale = 1.0f;
        ASSERT_TRUE(WriteSolid(dir, "3d/body.lmg", 8, 8, 0xFF0000FF));
        ASSERT_TRUE(WriteSolid(dir, "3d/tyre.lmg", 8, 8, 0xFF202020));
        ASSERT_TRUE(WriteSolid(dir, "skin.lmg", 8, 8, 0xFFFF8000));
    }
    void TearDown() override
    {
        // The description is a member and would keep its scene until the fixture is destroyed,
        // which is after DataFolder::TearDown. Building the rider from empty pointers makes it let
        // go of the model first, then the description's own pointers are emptied.
        desc.m_riderAnim.Build(lSharedPtr<lSceneNode>(), lSharedPtr<lAnimNode>(), lmMatrix4());
        desc.m_pModel = lSharedPtr<lSceneNode>();
        desc.m_pAnimation = lSharedPtr<lAnimNode>();
        DataFolder::TearDown();
    }
    bool Prepare(std::string* log = nullptr)
    {
        bool ok = false;
        // Output is captured even when the caller wants no log, so expected messages stay out of
        // the test output.
        const std::string out = CapturedOutput([&] { ok = PrepareVehicleModel(desc); });
        if (log)
            *log = out;
        return ok;
    }
    // The description's own preparation, through the data layer's hook.
    std::string InitData()
    {
        // A copy, so the hooks that were set before can be put back whole after the run. The hooks
        // are global and would otherwise stay changed for later tests.
        const GameDataHooks saved = GameData::GetHooks();
        // Starts from the current hooks so that only the model preparation is replaced.
        GameDataHooks hooks = saved;
        hooks.prepareVehicleModel = &PrepareVehicleModel;
        GameData::SetHooks(hooks);
        const std::string log = CapturedOutput([&] { desc.InitData(); });
        GameData::SetHooks(saved);
        return log;
    }
    lSceneNode* Child(const char* name)
    {
        // Searches the root's direct children only, which is where Bike attaches its meshes, and
        // gives null when the name is not there.
        for (lSceneNode* c : desc.m_pModel->m_children)
            if (c->m_name == lString(name))
                return c;
        return nullptr;
    }

    VehicleDesc desc;
};

TEST_F(VehicleModel, WheelsAreFoundInAnyCaseCentredAndStandAroundTheOrigin)
{
    // The default names are rwheel and FWHEEL, one in lower and one in upper case, so finding both
    // shows that case does not matter.
    WriteScene(dir, "3d/bike.scn", Bike(false));
    std::string log;
    ASSERT_TRUE(Prepare(&log)) << log;
    EXPECT_NE(log.find("SCALE VEHICLE 1.000000,1.000000,1.000000\n"), std::string::npos) << log;
    ASSERT_EQ(desc.GetWheelCount(), 2);
    const VehicleWheelDesc& rear = desc.GetWheel(0);
    const VehicleWheelDesc& front = desc.GetWheel(1);
    EXPECT_EQ(rear.m_uFlags, 17u);
    EXPECT_EQ(front.m_uFlags, 8u);
    // The rear box runs from z -1 to -0.4, so its middle is -0.7. The two wheels average to 0 in
    // z, so centring on them shifts the model in y alone.
    EXPECT_NEAR(rear.m_vCentre.z, -0.7f, 1e-5f);
    EXPECT_NEAR(front.m_vCentre.z, 0.7f, 1e-5f);
    for (const VehicleWheelDesc* w : {&rear, &front}) {
        EXPECT_NEAR(w->m_vCentre.x, 0.0f, 1e-5f);
        EXPECT_NEAR(w->m_vCentre.y, 0.0f, 1e-5f) << "the average wheel centre is the origin";
        EXPECT_NEAR(w->m_fRadius, 0.3f, 1e-5f);
        EXPECT_NEAR(w->m_fWidth, 0.2f, 1e-5f);
        // Wheel bounds are relative to the wheel's own centre, so both wheels give the same box.
        ExpectBox(w->m_bounds, lmVector3(-0.1f, -0.3f, -0.3f), lmVector3(0.1f, 0.3f, 0.3f), "wheel bounds");
    }
    EXPECT_NEAR(desc.GetMaxWheelRadius(), 0.3f, 1e-5f);
    // Centred on its bounds (y -0.5), then lifted to the average wheel centre (y +0.2).
    ExpectBox(desc.GetModelBounds(), lmVector3(-0.3f, -0.3f, -1), lmVector3(0.3f, 0.7f, 1), "model bounds");
    ExpectBox(desc.GetCollisionBounds(), lmVector3(-0.3f, -0.3f, -1), lmVector3(0.3f, 0.7f, 1),
              "without a collision box, the model's own");
    // The rider animation has to work on the very scene the description holds, not on a second
    // load of it.
    EXPECT_EQ(desc.m_riderAnim.m_pModel.Get(), desc.m_pModel.Get());
    // Row 3 holds the translation: -0.5 from centring on the bounds and +0.2 from the wheels make
    // -0.3.
    EXPECT_NEAR(desc.m_riderAnim.m_modelMatrix[3][1], -0.3f, 1e-5f) << "the model matrix with the wheel centring";
}

TEST_F(VehicleModel, TheCollisionBoxCountsForTheModelBoundsAndLeavesTheModel)
{
    WriteScene(dir, "3d/bike.scn", Bike(true));
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(Child("CollisionBox1s"), nullptr);
    EXPECT_NE(Child("Seat"), nullptr) << "the node after the box is still there";
    // The box's y range of -1 to 2 becomes -1.5 to 1.5 once centred. The axles then stand at -0.2,
    // and lifting by 0.2 gives -1.3 to 1.7.
    ExpectBox(desc.GetModelBounds(), lmVector3(-1, -1.3f, -2), lmVector3(1, 1.7f, 2), "model bounds with the box");
    ExpectBox(desc.GetCollisionBounds(), lmVector3(-0.3f, -0.3f, -1), lmVector3(0.3f, 0.7f, 1),
              "collision bounds without it");
    lmAABox now;
    // Measured afresh from the scene, so it shows what is left in the model and not what was
    // stored during preparation.
    GetSceneBounds(desc.m_pModel.Get(), now);
    ExpectBox(now, lmVector3(-0.3f, -0.3f, -1), lmVector3(0.3f, 0.7f, 1), "the model drawn without it");
}

TEST_F(VehicleModel, RotationsAreDegreesAndScalesStretchTheModel)
{
    WriteScene(dir, "3d/bike.scn", Bike(false));
    // In degrees. Read as radians, 180 would not be a half turn and the wheels would not swap
    // ends.
    desc.fModelRotateY = 180.0f;
    desc.fModelScaleX = 2.0f;
    std::string log;
    ASSERT_TRUE(Prepare(&log));
    EXPECT_NE(log.find("SCALE VEHICLE 2.000000,1.000000,1.000000\n"), std::string::npos) << log;
    ASSERT_EQ(desc.GetWheelCount(), 2);
    // Wheel 0 is still the rear one: the turn changes its position and not its index.
    EXPECT_NEAR(desc.GetWheel(0).m_vCentre.z, 0.7f, 1e-4f) << "half a turn brings the rear wheel forward";
    EXPECT_NEAR(desc.GetWheel(1).m_vCentre.z, -0.7f, 1e-4f);
    // The body is 0.6 wide, so a scale of 2 makes it 1.2. A half turn about y leaves the width as
    // it is.
    EXPECT_NEAR(desc.GetModelBounds().m_vMax.x - desc.GetModelBounds().m_vMin.x, 1.2f, 1e-4f);
}

TEST_F(VehicleModel, TheModelsTextureGoesOnlyOnTexturedSurfaces)
{
    WriteScene(dir, "3d/bike.scn", Bike(false));
    desc.texture = "skin";
    const std::string log = InitData();
    // The model is complete before its own texture is loaded.
    const size_t completed = log.find("VehicleDesc::InitData: Test completed\n"), loaded = log.find(" = skin\n");
    ASSERT_NE(loaded, std::string::npos) << log;
    EXPECT_LT(completed, loaded) << log;
    RcPtr<lrTextureResourcePC> cached;
    // Asks the texture cache for the same name, so the pointer comparison below shows that the
    // surfaces share the cached texture and do not hold copies.
    CapturedOutput([&] { cached = GameData::GetTexture("skin"); });
    // Looks at the first surface's base layer and gives null when there is no material. The
    // textured nodes are therefore asserted to be non-null before the layer is read.
    const auto base = [&](const char* node) -> const lSceneMeshMaterial::Layer* {
        auto* mesh = static_cast<lSceneMesh*>(Child(node));
        lSceneMeshMaterial* material = mesh ? mesh->m_surfaceList[0].m_pMaterial : nullptr;
        return material ? &material->m_layers[lSceneMeshMaterial::kBaseLayer] : nullptr;
    };
    for (const char* textured : {"Body", "rwheel", "FWHEEL"}) {
        ASSERT_NE(base(textured), nullptr) << textured;
        EXPECT_STREQ(base(textured)->m_name.CStr(), "skin") << textured;
        EXPECT_EQ(base(textured)->m_pTexture.Get(), cached.Get()) << textured;
    }
    EXPECT_EQ(base("Seat"), nullptr) << "the untextured seat stays untextured";
}

TEST_F(VehicleModel, AModelWithoutWheelsStaysCentredOnItsBounds)
{
    auto* root = Make<lSceneGroup>("Crate");
    // The middle of this box is (2, 1.5, 3) and its half sizes are 1, 0.5 and 2, which gives the
    // expected bounds around the origin.
    Attach<lSceneNode>(root, BoxMesh("Box", lmVector3(1, 1, 1), lmVector3(3, 2, 5), nullptr));
    WriteScene(dir, "3d/bike.scn", root);
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(desc.GetWheelCount(), 0);
    ExpectBox(desc.GetModelBounds(), lmVector3(-1, -0.5f, -2), lmVector3(1, 0.5f, 2), "centred");
    ExpectBox(desc.GetCollisionBounds(), lmVector3(-1, -0.5f, -2), lmVector3(1, 0.5f, 2), "collision");
    // With no wheels there is no average centre. Dividing by a count of zero would put NaN into
    // the matrix, so each element is checked to be finite.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE(std::isfinite(desc.m_riderAnim.m_modelMatrix[i][j]));
}

TEST_F(VehicleModel, AMissingModelOrAnimationFailsWithItsLine)
{
    struct Case {
        const char* model;
        const char* anim;
        const char* line;
    };
    WriteScene(dir, "3d/bike.scn", Bike(false));
    // A missing model file, an empty model name, and a model that loads but whose animation does
    // not. The last must fail the whole preparation as well.
    const Case cases[] = {
        {"3d/none.scn", "", "VehicleDesc::InitData: Failed to load vehicle 3d/none.scn\n"},
        {"", "", "VehicleDesc::InitData: Failed to load vehicle \n"},
        {"3d/bike.scn", "3d/none.anm", "VehicleDesc::InitData: Failed to load vehicle animation 3d/none.anm\n"},
    };
    for (const Case& c : cases) {
        desc.model = c.model;
        desc.anim = c.anim;
        std::string log;
        EXPECT_FALSE(Prepare(&log)) << c.model;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        // The description reports no wheels after a failure, even in the case where the bike scene
        // itself is there to load.
        EXPECT_EQ(desc.GetWheelCount(), 0) << c.model;
    }
}

TEST_F(VehicleModel, TheDescriptionPreparesItsModelThroughTheHookAndSizesItsShadow)
{
    WriteScene(dir, "3d/bike.scn", Bike(false));
    const std::string log = InitData();
    EXPECT_NE(log.find("VehicleDesc::InitData: Test completed\n"), std::string::npos) << log;
    // The model is 2 long in z, and with a shadow scale of 1 half of that is 1.
    EXPECT_NEAR(desc.GetShadowSize(), 1.0f, 1e-5f) << "half the model's length";
    // The length of 2 over the body's width of 0.6, about 3.33.
    EXPECT_NEAR(desc.GetShadowAspect(), 2.0f / 0.6f, 1e-4f);
}

} // namespace
