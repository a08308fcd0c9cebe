// Lookups with the fallback section, conversions, setters, walking and pattern sections.
#include "configtext.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Kelvane_lib;

namespace {

TEST(ConfigValues, DefaultSectionIsAFallbackButNotForHasKey)
{
    lConfigFile config;
    ASSERT_TRUE(ReadText(config, "[default]\nspeed=7\nname=base\n[bike]\nname=own\n"));

    // No fallback while the default-section name is empty.
    EXPECT_EQ(config.GetInt("bike", "speed", -1), -1);
    EXPECT_EQ(config.GetInt("missing", "speed", -1), -1);

    // The fallback name is matched without regard to case: "DEFAULT" finds the section written as
    // "[default]".
    config.m_defaultSection = "DEFAULT";
    EXPECT_EQ(config.GetInt("bike", "speed", -1), 7);
    EXPECT_EQ(config.GetInt("missing", "speed", -1), 7);
    EXPECT_STREQ(config.GetString("bike", "name", ""), "own");
    EXPECT_STREQ(config.GetString("bike", "absent", "dflt"), "dflt");
    // GetInt has just found this key through the fallback; HasKey answers for the named section
    // alone.
    EXPECT_FALSE(config.HasKey("bike", "speed"));
    EXPECT_TRUE(config.HasKey("BIKE", "NAME"));
    EXPECT_TRUE(config.HasKey("default", "speed"));
    EXPECT_FALSE(config.HasKey("missing", "speed"));
}

// One text and what each of the three getters must make of it.
struct Conversion {
    const char* text;
    bool asBool;
    int asInt;
    float asFloat;
};

// A text is true when it spells "true" in any case or when its integer value is not 0, which is
// why ".5" is false and "1.75" true. Numbers are read up to the first character that does not fit:
// "-2.5e1x" stops at the point as an integer, giving -2, but uses the exponent as a float, giving
// -25. Text without a number yields 0, not the caller's default, and an integer that is too large
// stops at 2147483647.
const Conversion kConversions[] = {
    {"true", true, 0, 0.0f},     {"TRUE", true, 0, 0.0f},     {"False", false, 0, 0.0f},
    {"2", true, 2, 2.0f},        {"0", false, 0, 0.0f},       {"no", false, 0, 0.0f},
    {"yes", false, 0, 0.0f},     {" 12abc", true, 12, 12.0f}, {"-3", true, -3, -3.0f},
    {"1.75", true, 1, 1.75f},    {".5", false, 0, 0.5f},      {"-2.5e1x", true, -2, -25.0f},
    {"0x10", false, 0, 0.0f},    {"nan", false, 0, 0.0f},     {"infinity", false, 0, 0.0f},
    {"99999999999", true, 2147483647, 99999999999.0f},        {"", false, 0, 0.0f},
};

TEST(ConfigValues, Conversions)
{
    for (const Conversion& c : kConversions) {
        lConfigFile config;
        config.SetString("s", "k", c.text);
        // The default is the opposite of the expected value, so a getter that merely handed back
        // its default would fail. The -99 below does the same job, as no row expects it.
        EXPECT_EQ(config.GetBool("s", "k", !c.asBool), c.asBool) << c.text;
        EXPECT_EQ(config.GetInt("s", "k", -99), c.asInt) << c.text;
        EXPECT_EQ(config.GetFloat("s", "k", -99.0f), c.asFloat) << c.text;
    }
    lConfigFile config;
    // The three-letter word gives infinity in any case, while the table above expects 0 for
    // "infinity".
    for (const char* inf : {"inf", "INF", "Inf"}) {
        config.SetString("s", "k", inf);
        EXPECT_EQ(config.GetFloat("s", "k", 0.0f), INFINITY) << inf;
    }
}

TEST(ConfigValues, SettersStoreTheirText)
{
    lConfigFile config;
    config.SetBool("s", "b", true);
    config.SetBool("s", "c", false);
    config.SetInt("s", "i", -42);
    config.SetFloat("s", "f", 0.5f);
    config.SetFloat("s", "g", INFINITY);
    // Booleans are stored as 1 and 0 and floats with six decimals. Infinity is stored as "inf", a
    // spelling that GetFloat reads back.
    EXPECT_EQ(Dump(config), "[s]b=1,c=0,i=-42,f=0.500000,g=inf");
    EXPECT_EQ(config.GetFloat("s", "g", 0.0f), INFINITY);
}

TEST(ConfigValues, IntegerKeysAreDecimal)
{
    lConfigFile config;
    config.SetInt("s", 10, 5);
    config.SetString("s", -7, "x");
    config.SetBool("s", 3, true);
    config.SetFloat("s", 25, 1.0f);
    // Keys stay in the order they were set and are not sorted by number.
    EXPECT_EQ(Dump(config), "[s]10=5,-7=x,3=1,25=1.000000");
    EXPECT_EQ(config.GetInt("s", 10, 0), 5);
    EXPECT_STREQ(config.GetString("s", -7, ""), "x");
    EXPECT_TRUE(config.GetBool("s", 3, false));
    EXPECT_EQ(config.GetFloat("s", 25, 0.0f), 1.0f);
}

TEST(ConfigValues, SettingAValueFromItsOwnText)
{
    lConfigFile config;
    config.SetString("s", "k", "value");
    // The new value may point into the very text it replaces, so the setter must not release or
    // overwrite the old text before it has taken the new one.
    config.SetString("s", "k", config.GetString("s", "k", ""));
    // Here section and key names come from the configuration itself as well.
    config.SetString(config.NextSection(nullptr), config.NextKey("s", nullptr), "other");
    EXPECT_EQ(Dump(config), "[s]k=other");
}

// A walk has no cursor: each call finds the given name, ignoring case, and returns the one after
// it. Null starts the walk, and both the last name and an unknown one end it with null.
TEST(ConfigValues, Walking)
{
    lConfigFile config;
    ASSERT_TRUE(ReadText(config, "[a]\nx=1\ny=2\n[b]\nz=3\n"));
    EXPECT_STREQ(config.NextSection(nullptr), "a");
    EXPECT_STREQ(config.NextSection("A"), "b");
    EXPECT_EQ(config.NextSection("b"), nullptr);
    EXPECT_EQ(config.NextSection("nope"), nullptr);
    EXPECT_STREQ(config.NextKey("a", nullptr), "x");
    EXPECT_STREQ(config.NextKey("a", "X"), "y");
    EXPECT_EQ(config.NextKey("a", "y"), nullptr);
    EXPECT_EQ(config.NextKey("a", "nope"), nullptr);
    EXPECT_EQ(config.NextKey(nullptr, nullptr), nullptr);
    EXPECT_EQ(config.NextKey("nope", nullptr), nullptr);

    lArray<lString> keys, values;
    // GetSection appends to the arrays and does not clear them. With one key already present, the
    // two keys of section a land at 1 and 2 while their values land at 0 and 1.
    keys.Append(lString("kept"));
    EXPECT_TRUE(config.GetSection("A", keys, values));
    ASSERT_EQ(keys.Size(), 3);
    ASSERT_EQ(values.Size(), 2);
    EXPECT_STREQ(keys[0].CStr(), "kept");
    EXPECT_STREQ(keys[2].CStr(), "y");
    EXPECT_STREQ(values[1].CStr(), "2");
    EXPECT_FALSE(config.GetSection("nope", keys, values));
    // A failed lookup leaves the keys gathered so far in place.
    EXPECT_EQ(keys.Size(), 3);

    lConfig& base = config;
    // The walk must also work through a reference to the base type.
    EXPECT_STREQ(base.NextSection(nullptr), "a");
}

TEST(ConfigValues, ClearForgetsSectionsAndFallback)
{
    lConfigFile config;
    ASSERT_TRUE(ReadText(config, "[default]\nk=1\n"));
    config.m_defaultSection = "default";
    config.Clear();
    EXPECT_EQ(config.NextSection(nullptr), nullptr);
    // Clear drops the fallback name too, so the lookup below ends at its own default of 9.
    EXPECT_TRUE(config.m_defaultSection.IsEmpty());
    EXPECT_EQ(config.GetInt("x", "k", 9), 9);
}

// The number n picks the n-th matching section in file order, counting from 0. The score counts
// literal characters that compared equal; '*' and '?' add nothing.
struct PatternCase {
    const char* name;
    int n;
    const char* section; // null: no match
    int score;
};

TEST(ConfigPatterns, MatchesAndScores)
{
    lConfigFile config;
    // For "abc" the matches in order are a*, ab*, ?b?, ABC and *, with scores 1, 2, 1, 3 and 0;
    // ABC matches because case is ignored. For "aab" against "*ab", the first attempt matches one
    // 'a' and then fails on the second, and the next attempt matches 'a' and 'b', which makes 3.
    ASSERT_TRUE(ReadText(config, "[a*]\nk=1\n[ab*]\nk=2\n[?b?]\nj=3\n[x*y*z]\nj=4\n[ABC]\nm=5\n[*]\nm=6\n[*ab]\nm=7\n"));
    const PatternCase cases[] = {
        {"abc", 0, "a*", 1},   {"abc", 1, "ab*", 2},    {"abc", 2, "?b?", 1}, {"abc", 3, "ABC", 3},
        {"abc", 4, "*", 0},    {"abc", 5, nullptr, 0},  {"a", 0, "a*", 1},    {"xaybz", 0, "x*y*z", 3},
        {"xyz", 0, "x*y*z", 3}, {"xayb", 0, "*", 0},     {"", 0, "*", 0},
        // The 'a' compared in the attempt abandoned after the star counts too.
        {"aab", 2, "*ab", 3},
    };
    for (const PatternCase& c : cases) {
        // Starts at -1 because 0 is a real score, the one "*" gives; a score left unset would be
        // noticed.
        int score = -1;
        const char* found = config.FindMatchingSection(c.name, c.n, &score);
        if (!c.section) {
            EXPECT_EQ(found, nullptr) << c.name << " " << c.n;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.name << " " << c.n;
        EXPECT_STREQ(found, c.section) << c.name << " " << c.n;
        EXPECT_EQ(score, c.score) << c.name << " " << c.n;
    }
    // A null name matches nothing, not even the section "*".
    EXPECT_EQ(config.FindMatchingSection(nullptr, 0, nullptr), nullptr);
}

// Among the sections that match the name and also hold the key, the highest score wins, and on a
// tie the later one in the file.
TEST(ConfigPatterns, BestSection)
{
    lConfigFile config;
    ASSERT_TRUE(ReadText(config, "[a*]\nk=1\nj=1\n[ab*]\nk=2\n[?b*]\nj=2\n[*c]\nn=1\n[*]\nn=2\n"));
    EXPECT_STREQ(config.FindBestSection("abc", "k"), "ab*"); // 2 beats 1
    EXPECT_STREQ(config.FindBestSection("abc", "j"), "?b*"); // 1 against 1: the later one
    EXPECT_STREQ(config.FindBestSection("abc", "n"), "*c");  // 1 beats 0
    EXPECT_EQ(config.FindBestSection("abc", "none"), nullptr);
    // Only "*" matches "zzz", and it has no key k.
    EXPECT_EQ(config.FindBestSection("zzz", "k"), nullptr);
}

TEST(ConfigPatterns, HostilePatternsStayCheap)
{
    // Exponential backtracking would not finish this in any test timeout.
    std::string pattern, name(4000, 'a');
    // Builds a pattern of 401 characters whose final 'b' occurs nowhere in the name of 4000, so
    // the match has to fail. A matcher that goes back only to the latest star needs at most about
    // 401 times 4000 steps.
    for (int i = 0; i < 200; ++i)
        pattern += "a*";
    pattern += "b";
    lConfigFile config;
    config.SetInt(pattern.c_str(), "k", 1);
    int score = 0;
    EXPECT_EQ(config.FindMatchingSection(name.c_str(), 0, &score), nullptr);
}

} // namespace
