/*
 * Checks a string class at its edges: null sources, slices outside the text, self-assignment and
 * self-append, over-long formatted output, and whether every allocation is given back. Results are
 * compared through the C string view, except where an embedded zero or a cut makes the length the
 * thing to check.
 */
#include "kelvane/containers/lstring.h"
#include "kelvane/platform/lmemory.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kelvane_lib;

TEST(String, Construction)
{
    lString fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.Length(), 0);
    ASSERT_NE(fromNull.Data(), nullptr) << "an empty string owns a 1-byte buffer";
    EXPECT_EQ(fromNull.Data()[0], '\0');

    EXPECT_STREQ(lString('q').CStr(), "q");
    // An explicit length wins over the terminator, so the zero in the middle counts as one of the
    // 7 characters. With a null source the length is ignored.
    EXPECT_EQ(lString("abc\0def", 7).Length(), 7);
    EXPECT_EQ(lString(nullptr, 5).Length(), 0);
    lString original("copy");
    lString copy(original);
    EXPECT_NE(copy.Data(), original.Data());
    EXPECT_STREQ(copy.CStr(), "copy");
}

TEST(String, ClampedSlices)
{
    const lString s("hello");
    // The start is raised to 0 and the end lowered to the length, so {-3, 2} reads 0 to 2 and {1,
    // 99} reads 1 to 5. A range left empty or reversed gives an empty string.
    struct Case {
        int start, end;
        const char* expected;
    } cases[] = {
        {2, 1, ""}, {-3, 2, "he"}, {1, 99, "ello"}, {0, 5, "hello"}, {5, 5, ""}, {-5, -1, ""}, {9, 12, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(s.SubString(c.start, c.end).CStr(), c.expected) << c.start << "," << c.end;

    struct LeftCase {
        int n;
        const char* expected;
    } lefts[] = {{9, "hello"}, {-1, ""}, {0, ""}, {3, "hel"}};
    for (const LeftCase& c : lefts)
        EXPECT_STREQ(s.Left(c.n).CStr(), c.expected) << c.n;
}

TEST(String, AssignAppendCompare)
{
    lString s("abc");
    s = s;
    EXPECT_STREQ(s.CStr(), "abc");
    s = static_cast<const char*>(nullptr);
    EXPECT_STREQ(s.CStr(), "");
    s = "ab";
    const lString sum = s + lString("cd");
    EXPECT_STREQ(sum.CStr(), "abcd");
    EXPECT_STREQ(s.CStr(), "ab");
    const lString returned = (s += lString("xy"));
    EXPECT_STREQ(s.CStr(), "abxy");
    EXPECT_STREQ(returned.CStr(), "abxy");
    // Source and destination are the same string here, so the old text has to survive the growth
    // of its own buffer.
    s += s;
    EXPECT_STREQ(s.CStr(), "abxyabxy");

    EXPECT_FALSE(lString("same") != "same");
    // The prefix is tried on either side, because a comparison that stopped at the end of one
    // particular operand would pass one of these two lines.
    EXPECT_TRUE(lString("pre") != "prefix");
    EXPECT_TRUE(lString("prefix") != "pre");
    EXPECT_TRUE(lString("Case") != "case");
}

TEST(String, FormatCutsAt1023)
{
    lString s;
    const std::string big(3000, 'k');
    s.Format("%s", big.c_str());
    EXPECT_EQ(s.Length(), 1023);
    s.Format("%d:%s", 7, "x");
    EXPECT_STREQ(s.CStr(), "7:x");
}

TEST(String, BalancedAllocations)
{
    lMemStats before, after;
    lPlatform_MemStatsGet(&before);
    {
        // The inner scope destroys the strings and temporaries before the second snapshot, so any
        // buffer still live afterwards was leaked.
        lString a("one"), b("two");
        a = b;
        a += b;
        lString c = a.SubString(1, 3) + a.Left(2);
        c.Format("%s", "fmt");
    }
    lPlatform_MemStatsGet(&after);
    EXPECT_EQ(after.liveAllocs, before.liveAllocs);
}
