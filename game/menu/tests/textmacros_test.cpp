// The text macro expander, the menu's macro values, ordinals and device type names.
#include "menutesting.h"
#include "textmacros.h"

#include <cstring>
#include <map>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Null means an unknown name, which the expander marks in the output with <? and ?>. NEST holds
// another macro, so its value has to be expanded in turn; SELF holds itself, so only the
// expander's limit ends it.
const char* Lookup(const char* name, void*)
{
    static const std::map<std::string, const char*> values = {
        {"A", "apple"}, {"TITLE", "Skarn Frenzy"}, {"NEST", "$A pie"}, {"E", ""}, {"SELF", "x$SELF"}};
    const auto it = values.find(name);
    return it == values.end() ? nullptr : it->second;
}

// Expands in place in a buffer of 1024 bytes. size is what the expander is told and must not
// exceed 1024; a smaller one tests the cut.
std::string Expand(const std::string& text, int size = 1024)
{
    char buffer[1024] = {};
    std::strncpy(buffer, text.c_str(), sizeof buffer - 1);
    MacroExpandText(buffer, size, &Lookup, nullptr);
    return buffer;
}

TEST(TextMacros, Expansion)
{
    const struct {
        const char* text;
        const char* expect;
    } cases[] = {
        {"plain 100%", "plain 100%"},
        {"$A", "apple"},
        {"$^A", "Apple"},
        {"$_TITLE", "skarn Frenzy"},
        {"$^_A", "Apple"},
        {"$(A)pple", "applepple"},
        {"$(A", "apple"},
        {"$$", "$"},
        {"$$(A)", "$(A)"},
        {"$FOO!", "<?FOO?>!"},
        {"end$", "end<?" "?>"},
        {"$A1", "apple1"},
        {"$E!", "!"},
        {"$NEST", "apple pie"},
        {"a $A and $(TITLE).", "a apple and Skarn Frenzy."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.text), c.expect) << c.text;
}

TEST(TextMacros, OutputStaysWithinTheBuffer)
{
    // The size counts the ending zero: 8 leaves seven characters, "apple" and "ap".
    EXPECT_EQ(Expand("$A$A$A", 8), "appleap");
    EXPECT_EQ(Expand("$FOO", 4), "<?F");
    EXPECT_EQ(Expand("abc", 1), "");
    // With a size of 6, "apple" and its zero fill bytes 0 to 5, so byte 6 must keep its fill.
    char guard[16];
    std::memset(guard, '#', sizeof guard);
    std::strcpy(guard, "$A$A");
    MacroExpandText(guard, 6, &Lookup, nullptr);
    EXPECT_STREQ(guard, "apple");
    EXPECT_EQ(guard[6], '#') << "nothing written past the size";
    MacroExpandText(nullptr, 10, &Lookup, nullptr);
}

TEST(TextMacros, ARecursiveValueStopsAfterElevenPasses)
{
    std::string out;
    const std::string log = CapturedOutput([&] { out = Expand("$SELF"); });
    // Each pass adds one x and puts $SELF back.
    EXPECT_EQ(out, std::string(11, 'x') + "$SELF");
    EXPECT_EQ(log, "MacroExpand: macro expanded over 10 times, probably a bug!!\n");
}

TEST(TextMacros, Ordinals)
{
    const struct {
        int place;
        const char* text;
    } cases[] = {{0, "1st"}, {1, "2nd"}, {2, "3rd"}, {3, "4th"}, {4, "5th"}, {10, "11th"}, {20, "21th"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetOrdinalText(c.place), c.text);
    EXPECT_STREQ(GetStorageDeviceTypeName(0), "memory card (PS2)");
    EXPECT_STREQ(GetStorageDeviceTypeName(1), "hard drive");
    EXPECT_STREQ(GetStorageDeviceTypeName(2), "memory stick");
    EXPECT_STREQ(GetStorageDeviceTypeName(3), "unknown");
    EXPECT_STREQ(GetStorageDeviceTypeName(-1), "unknown");
}

using MenuMacros = MenuTest;

TEST_F(MenuMacros, Values)
{
    Menu& m = Make();
    // Asserted, since the device names below depend on it.
    ASSERT_EQ(lStorage_Get()->GetCurrentDeviceIdx(), 0) << "the start-up load chose the device";
    EXPECT_STREQ(m.ExpandText("$SAVE_DEVICE_NAME"), "hard drive");
    EXPECT_STREQ(m.ExpandText("$^SAVE_DEVICE_NAME"), "Hard drive");
    EXPECT_STREQ(m.ExpandText("on the $save_device_type"), "on the hard drive");
    EXPECT_STREQ(m.ExpandText("$_SAVE_TITLE"), "skarn Frenzy");
    EXPECT_STREQ(m.ExpandText("$SAVE_KB7 KB"), "27 KB") << "a payload of 2148 bytes is 2 KB; the digit stays";
    EXPECT_STREQ(m.ExpandText("100% %s %n"), "100% %s %n");
    EXPECT_STREQ(m.ExpandText("$POSITION_STRING"), "1st") << "no standing of the player";
    m.m_iVehicle = 3;
    m.m_cupStandings.Clear();
    for (int v = 0; v < 5; ++v)
        m.m_cupStandings.Append(Ranking(v == 4 ? 3 : 9, 0.0f, 0));
    // Only the fifth entry is vehicle 3, the player's, so the place is index 4 and the text 5th.
    EXPECT_STREQ(m.ExpandText("$POSITION_STRING place"), "5th place");

    // After Init no device is chosen, so both macros lose their value.
    CapturedOutput([] { lStorage_Get()->Init(); });
    EXPECT_STREQ(m.ExpandText("$SAVE_DEVICE_NAME/$SAVE_DEVICE_TYPE"), "<?SAVE_DEVICE_NAME?>/<?SAVE_DEVICE_TYPE?>");

    const std::string longText(2000, 'a');
    EXPECT_EQ(std::strlen(m.ExpandText(longText.c_str())), 1022u);
}

} // namespace
