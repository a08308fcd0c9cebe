/*
 * Checks how printed text becomes log lines at three points: the default output, a registered
 * listener and a formatter. The first is observed by capturing stdout, the others through small
 * recording subclasses. A listener joins the one shared log object, so a test that adds one must
 * also remove or destroy it, or later tests would lose their default output. Formatters are called
 * directly and never touch that shared state.
 */
#include "kelvane/platform/llog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelvane_lib;

namespace {

std::string CaptureOutput(void (*print)())
{
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(Log, DefaultSinkLineFormat)
{
    struct Case {
        const char* name;
        void (*print)();
        std::string expected;
    };
    const std::string long3000(3000, 'x');
    // The print callbacks are plain function pointers, so their lambdas cannot capture the local
    // string; a static can be used without capturing.
    static std::string s_long;
    s_long = long3000;
    const Case cases[] = {
        {"channel padded to 8", [] { lPrintfChannel("WORLD", "BeginPlay\n"); }, "WORLD   : BeginPlay\n"},
        {"no channel", [] { lPrintf("BeginPlay\n"); }, "BeginPlay\n"},
        {"eight-character channel", [] { lPrintfChannel("LSTORAGE", "x\n"); }, "LSTORAGE: x\n"},
        {"long channel kept whole", [] { lPrintfChannel("CHANNELNINE", "x\n"); }, "CHANNELNINE: x\n"},
        {"prefix on every line", [] { lPrintfChannel("DX9", "a\nb\n"); }, "DX9     : a\nDX9     : b\n"},
        {"empty middle line, no final end", [] { lPrintf("a\n\nb"); }, "a\n\nb"},
        {"format arguments", [] { lPrintfChannel("INFO", "%d-%s\n", 42, "z"); }, "INFO    : 42-z\n"},
        {"null channel prints nothing", [] { lPrintfChannel(nullptr, "x\n"); }, ""},
        {"null format prints nothing", [] { lPrintf(nullptr); }, ""},
        {"empty text prints nothing", [] { lPrintf("%s", ""); }, ""},
        {"message cut to 1023", [] { lPrintf("%s", s_long.c_str()); }, std::string(1023, 'x')},
        {"separator", [] { lPrintSeparator(); }, std::string(78, '-') + "\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureOutput(c.print), c.expected) << c.name;
}

namespace {

struct Recorder : lLogListener {
    struct Line {
        int indent;
        std::string channel, text;
        bool endsLine;
    };
    std::vector<Line> lines;
    void Open() override {}
    void Output(time_t, int, int indent, const char* channel, const char* text, bool endsLine) override
    {
        // A null channel is stored as empty text, since a std::string cannot be built from null.
        // Storing strings also keeps the record valid after the caller's buffers are gone.
        lines.push_back({indent, channel ? channel : "", text, endsLine});
    }
};

struct StringFormatter : lLogFormatter {
    using lLogFormatter::lLogFormatter;
    std::string out;
    void Open() override {}
    void Write(const char* text) override { out += text; }
};

} // namespace

TEST(Log, ListenersReceiveSplitLinesWithEndFlags)
{
    Recorder recorder;
    lLog_Get()->AddListener(&recorder);
    testing::internal::CaptureStdout();
    lPrintf("a\n\nb");
    lPrintfChannel("FILE", "c\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "listeners replace the default sinks";
    lLog_Get()->RemoveListener(&recorder);

    // The first print splits into "a", an empty line and "b", and the second adds "c". Only "b"
    // lacks a newline, so it alone has a false end flag.
    ASSERT_EQ(recorder.lines.size(), 4u);
    EXPECT_EQ(recorder.lines[0].text, "a");
    EXPECT_TRUE(recorder.lines[0].endsLine);
    EXPECT_EQ(recorder.lines[1].text, "");
    EXPECT_TRUE(recorder.lines[1].endsLine);
    EXPECT_EQ(recorder.lines[2].text, "b");
    EXPECT_FALSE(recorder.lines[2].endsLine);
    EXPECT_EQ(recorder.lines[3].channel, "FILE");
}

TEST(Log, ListenerDetachesItselfOnDestruction)
{
    {
        Recorder recorder;
        lLog_Get()->AddListener(&recorder);
        EXPECT_EQ(recorder.m_pOwner, lLog_Get());
    }
    // An empty list is expected, which also relies on earlier tests having left no listener
    // behind.
    EXPECT_EQ(lLog_Get()->m_pFirst, nullptr);
}

TEST(Log, FormatterIndentPrefixesAndContinuation)
{
    // The first argument is the highest level let through, with -1 letting level 3 through further
    // down; the second holds the prefix flags.
    StringFormatter f(-1, 0);
    f.Output(0, 0, 2, "AUDIO", "x", true);
    // The channel is padded to 8 and followed by ": ", then indent 2 adds four spaces, two per
    // step.
    EXPECT_EQ(f.out, "AUDIO   :     x\n");

    // An unfinished line without a channel continues without a prefix.
    StringFormatter g(-1, 0);
    g.Output(0, 0, 1, nullptr, "start ", false);
    g.Output(0, 0, 1, nullptr, "end", true);
    // The indent appears once, at the start of the line; the second piece must not repeat it.
    EXPECT_EQ(g.out, "  start end\n");

    StringFormatter levels(-1, lLogFormatter::kLevelPrefix);
    levels.Output(0, 3, 0, "INFO", "x", true);
    EXPECT_EQ(levels.out, "03 : INFO    : x\n");

    // With a threshold of 1, level 2 is dropped and level 1 is kept, so the limit itself is
    // included.
    StringFormatter threshold(1, 0);
    threshold.Output(0, 2, 0, nullptr, "dropped", true);
    threshold.Output(0, 1, 0, nullptr, "kept", true);
    EXPECT_EQ(threshold.out, "kept\n");

    StringFormatter dated(-1, lLogFormatter::kDatePrefix);
    dated.Output(0, 0, 0, nullptr, "x", true);
    // Only the length, 19 characters of date and time plus the ending, and the ending itself are
    // compared, so the result does not depend on the time zone used.
    EXPECT_EQ(dated.out.size(), std::string("1970-01-01 00:00:00: x\n").size());
    EXPECT_EQ(dated.out.substr(dated.out.size() - 4), ": x\n");
}
