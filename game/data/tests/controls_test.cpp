// Control bindings and the input-name table against a fake input device.
#include "gamefakes.h"
#include "data/bindings.h"
#include "data/controls.h"
#include "data/inputnames.h"

#include <gtest/gtest.h>

#include <set>

using namespace Kelvane_lib;

namespace {

// Puts a fake device in place for each test. The device pointer and the release memory of Controls
// outlive a test, so SetUp drains what an earlier one left and TearDown takes the pointer back
// before the fake is destroyed. Control works with input codes, whereas the Controls calls take
// table entries.
class ControlsTest : public testing::Test {
protected:
    void SetUp() override
    {
        lInput::SetCurrent(&input);
        // The update comes before the take, because it may itself report a release of keys the
        // last test held.
        Controls::Update(0.0f);
        Controls::TakeReleased();
    }
    void TearDown() override { lInput::SetCurrent(nullptr); }
    float& Control(int code) { return input.m_controls[0][code]; }

    gamefakes::FakeInput input;
};

// The index is the row in g_inputNames and the code is the device's number for it: A is row 27 and
// code 30.
struct Binding {
    const char* action;
    int32_t (*get)();
    int32_t index;
    int32_t code; // the control number that drives it
    const char* name;
};

// Actions may share a control: both pad steering rows use entry 60, and entry 70 appears three
// times.
const Binding kDefaultBindings[] = {
    {"key steer left", GetKeySteerLeft, 57, 203, "LEFT ARROW"},
    {"key steer right", GetKeySteerRight, 58, 205, "RIGHT ARROW"},
    {"key accelerate", GetKeyAccelerate, 27, 30, "A"},
    {"key brake", GetKeyBrake, 41, 44, "Z"},
    {"key spare", GetKeySpare, 39, 42, "LEFT SHIFT"},
    {"key reset vehicle", GetKeyResetVehicle, 53, 57, "SPACE"},
    {"key reverse view", GetKeyReverseView, 52, 56, "LEFT ALT"},
    {"key camera mode", GetKeyCameraMode, 43, 46, "C"},
    {"key use pickup", GetKeyUsePickup, 26, 29, "LEFT CTRL"},
    {"pad steer left", GetPadSteerLeft, 60, 512, "ANALOG"},
    {"pad steer right", GetPadSteerRight, 60, 512, "ANALOG"},
    {"pad accelerate", GetPadAccelerate, 67, 538, "BUTTON 1"},
    {"pad brake", GetPadBrake, 68, 539, "BUTTON 2"},
    {"pad spare", GetPadSpare, 69, 540, "BUTTON 3"},
    {"pad reset vehicle", GetPadResetVehicle, 71, 542, "BUTTON 5"},
    {"pad reverse view", GetPadReverseView, 70, 541, "BUTTON 4"},
    {"pad camera mode", GetPadCameraMode, 72, 543, "BUTTON 6"},
    {"pad use pickup", GetPadUsePickup, 70, 541, "BUTTON 4"},
    {"extra reverse view", GetExtraReverseView, 70, 541, "BUTTON 4"},
    {"extra camera mode", GetExtraCameraMode, 72, 543, "BUTTON 6"},
};

TEST_F(ControlsTest, DefaultBindingsReadTheirControls)
{
    for (const Binding& b : kDefaultBindings) {
        SCOPED_TRACE(b.action);
        const int32_t index = b.get();
        ASSERT_EQ(index, b.index);
        EXPECT_EQ(g_inputNames[index].m_iInputCode, b.code);
        EXPECT_STREQ(Controls::GetName(index).CStr(), b.name);
        EXPECT_FALSE(Controls::IsPressed(index));
        Control(b.code) = 1.0f;
        EXPECT_TRUE(Controls::IsPressed(index));
        EXPECT_FLOAT_EQ(Controls::GetValue(index), 1.0f);
        // Clear writes 0 to the device itself, which also leaves a shared control released for the
        // next row that uses it.
        Controls::Clear(index);
        EXPECT_EQ(Control(b.code), 0.0f) << "a press is consumed";
    }
    EXPECT_EQ(GetExtraSteerLeft(), -1);
    EXPECT_EQ(GetExtraSteerRight(), -1);
}

TEST_F(ControlsTest, SettersStoreAndExtrasFollowThePadBinding)
{
    SetPadReverseView(80);
    SetPadCameraMode(81);
    SetKeyBrake(-1);
    EXPECT_EQ(GetExtraReverseView(), 80);
    EXPECT_EQ(GetExtraCameraMode(), 81);
    EXPECT_EQ(GetKeyBrake(), -1);
    // Code 44 is Z, the default brake, so a binding that -1 failed to remove would show as
    // pressed.
    Control(44) = 1.0f;
    EXPECT_FALSE(Controls::IsPressed(GetKeyBrake())) << "unbound";
    // Bindings are global, so the defaults from the table above go back for the tests that follow.
    SetPadReverseView(70);
    SetPadCameraMode(72);
    SetKeyBrake(41);
}

TEST_F(ControlsTest, TableEntriesAreInPlaceAndDistinct)
{
    // Inserting reports false for a code already in the set, which exposes two entries sharing a
    // control.
    std::set<int32_t> codes;
    for (int i = 0; i < kNumInputNames; ++i) {
        const InputName& e = g_inputNames[i];
        EXPECT_EQ(e.m_iIndex, i);
        EXPECT_EQ(e.m_bPad, i >= kFirstPadInputEntry) << i;
        EXPECT_EQ(Controls::IsPad(i), e.m_bPad);
        if (e.m_bPad)
            EXPECT_TRUE(e.m_iInputCode >= 512 && e.m_iInputCode <= 573) << i;
        else
            EXPECT_TRUE(e.m_iInputCode > 0 && e.m_iInputCode < 256) << i;
        EXPECT_TRUE(codes.insert(e.m_iInputCode).second) << "code " << e.m_iInputCode << " twice";
    }
    // One code for each of the entries 0 to 118.
    EXPECT_EQ(codes.size(), 119u);
    EXPECT_EQ(codes.count(1), 0u) << "Escape cannot be bound";
    EXPECT_EQ(codes.count(28), 0u) << "nor Enter";
    EXPECT_STREQ(g_inputNames[37].m_pName, "");
    EXPECT_EQ(g_inputNames[37].m_iInputCode, 40);
    // BUTTON 1 is entry 67, so BUTTON 16 falls on 67 + 15 = 82; a missing or extra row in between
    // would shift it.
    EXPECT_STREQ(g_inputNames[82].m_pName, "BUTTON 16");
    EXPECT_EQ(g_inputNames[87].m_iInputCode, 554);
    EXPECT_STREQ(g_inputNames[103].m_pName, "POV 1 UP");
    EXPECT_EQ(g_inputNames[103].m_iInputCode, 522);
    EXPECT_STREQ(g_inputNames[118].m_pName, "POV 4 RIGHT");
}

TEST_F(ControlsTest, HoldThenReleaseIsReportedOnce)
{
    Control(30) = 1.0f; // A
    Controls::Update(0.02f);
    EXPECT_EQ(Controls::TakeReleased(), -1);
    Controls::Update(0.02f);
    EXPECT_EQ(Controls::TakeReleased(), -1) << "still held";
    Control(30) = 0.0f;
    Controls::Update(0.02f);
    // The release shows up at the update after the control goes to 0 and names table entry 27, not
    // code 30; taking it resets the answer to -1.
    EXPECT_EQ(Controls::TakeReleased(), 27);
    EXPECT_EQ(Controls::TakeReleased(), -1);

    Control(30) = 1.0f;
    Controls::Update(0.02f);
    Control(30) = 0.0f;
    Controls::Update(0.02f);
    // This second update finds nothing newly released and so wipes the one before.
    Controls::Update(0.02f);
    EXPECT_EQ(Controls::TakeReleased(), -1) << "a later update overwrites an untaken release";
}

TEST_F(ControlsTest, FindPressedWantsAFirmPadAndTheLowestEntry)
{
    // IsPressed accepts a push of 0.3, while FindPressed wants a size above 0.5: -0.6 counts and
    // 0.5 does not.
    Control(512) = 0.3f;
    EXPECT_TRUE(Controls::IsPressed(60));
    EXPECT_EQ(Controls::FindPressed(), -1) << "a stick pushed a little";
    Control(512) = -0.6f;
    EXPECT_EQ(Controls::FindPressed(), 60);
    Control(512) = 0.5f;
    EXPECT_EQ(Controls::FindPressed(), -1) << "the threshold is strict";
    Control(512) = 0.0f;

    Control(44) = 1.0f; // Z, entry 41
    Control(17) = 1.0f; // W, entry 15
    EXPECT_EQ(Controls::FindPressed(), 15);
    Control(17) = 0.0f;
    EXPECT_EQ(Controls::FindPressed(), 41);
}

TEST_F(ControlsTest, PadButtonNamesFollowTheDeviceType)
{
    EXPECT_STREQ(Controls::GetName(-1).CStr(), "");
    EXPECT_STREQ(Controls::GetName(67).CStr(), "BUTTON 1");
    // The device type renames pad buttons, checked here from entry 67 up to 78; entry 79, the axis
    // at 60 and the keyboard keep their table names.
    input.m_iDeviceType = 4;
    EXPECT_STREQ(Controls::GetName(67).CStr(), "BUTTON A");
    EXPECT_STREQ(Controls::GetName(71).CStr(), "START BUTTON");
    EXPECT_STREQ(Controls::GetName(78).CStr(), "RIGHT TRIGGER");
    EXPECT_STREQ(Controls::GetName(79).CStr(), "BUTTON 13") << "beyond the pad's own buttons";
    EXPECT_STREQ(Controls::GetName(60).CStr(), "ANALOG");
    EXPECT_STREQ(Controls::GetName(27).CStr(), "A");
}

TEST_F(ControlsTest, IndicesOutsideTheTableAreUnbound)
{
    // With every control down, a stray read would report a press and a stray Clear would leave a 0
    // behind.
    for (float& c : input.m_controls[0])
        c = 1.0f;
    // 119 is the first index past the table's last entry, 118.
    for (int32_t index : {-1, -7, 119, 5000, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(Controls::IsPressed(index));
        EXPECT_EQ(Controls::GetValue(index), 0.0f);
        Controls::Clear(index);
        EXPECT_FALSE(Controls::IsPad(index));
        EXPECT_STREQ(Controls::GetName(index).CStr(), "");
    }
    for (float c : input.m_controls[0])
        ASSERT_EQ(c, 1.0f) << "nothing was cleared";
}

TEST_F(ControlsTest, WithoutAnInputDeviceNothingIsPressed)
{
    // Reads, searches and clears all have to cope with a null device; names come from the table
    // and still work.
    lInput::SetCurrent(nullptr);
    EXPECT_FALSE(Controls::IsPressed(27));
    EXPECT_EQ(Controls::FindPressed(), -1);
    Controls::Clear(27);
    EXPECT_STREQ(Controls::GetName(67).CStr(), "BUTTON 1");
}

} // namespace
