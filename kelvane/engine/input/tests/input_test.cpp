// The current input device.
#include "kelvane/input/linput.h"

#include <gtest/gtest.h>

#include <string>

using Kelvane_lib::lInput;

namespace {

std::string g_calls;

class Recording : public lInput {
public:
    explicit Recording(char name) : m_name(name) {}
    bool Init(HWND) override { return true; }
    void Shutdown() override {}
    void Update() override {}
    void SetActive(bool active) override { g_calls += std::string(1, m_name) + (active ? "+" : "-"); }

private:
    char m_name;
};

} // namespace

TEST(Input, SetCurrent)
{
    Recording a('a'), b('b');
    // The old device is deactivated before the new one is activated, so going from a to b records
    // "a-b+". Setting the device that is already current, or null twice, records nothing.
    const struct {
        lInput* device;
        const char* calls;
    } steps[] = {
        {&a, "a+"}, {&a, ""}, {&b, "a-b+"}, {nullptr, "b-"}, {nullptr, ""}, {&b, "b+"},
    };
    for (const auto& s : steps) {
        g_calls.clear();
        lInput::SetCurrent(s.device);
        EXPECT_EQ(g_calls, s.calls);
        EXPECT_EQ(lInput::GetCurrent(), s.device);
    }
    // The current pointer outlives this test, so it is cleared before the two local devices go
    // away.
    lInput::SetCurrent(nullptr);
}

TEST(Input, ADeviceWithoutPadsOrBuffers)
{
    Recording a('a');
    // Starting at -1 shows that the count is written even when the returned pointer is null.
    int32_t n = -1;
    EXPECT_EQ(a.GetKeyEvents(&n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(a.GetTypedChars(&n), nullptr);
    EXPECT_EQ(a.GetDeviceType(0), 6);
    EXPECT_EQ(a.GetPadStatus(0), 0);
    EXPECT_EQ(a.m_uRepeatDelay, 250u);
    EXPECT_EQ(a.m_uRepeatInterval, 90u);
    EXPECT_EQ(a.m_bNonCharKeys, 1);
    for (const auto& slot : a.m_controls)
        for (float c : slot)
            ASSERT_EQ(c, 0.0f);
}
