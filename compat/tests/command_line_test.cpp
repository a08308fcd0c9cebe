// Command lines: the splitting rule CreateProcessA applies, and quoted arguments carried unchanged into
// a real child program.
#include "compat/command_line.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using compat::test::RunCaught;
using compat::test::StartProcess;
using compat::test::SplitAtNuls;
using Args = std::vector<std::string>;

// Checks the command line splitter against a table of lines, then sends arguments through quoting,
// CreateProcessA and a real child that prints what it received. The child's output must match the
// original list exactly.
TEST(CommandLine, SplitsByTheWindowsRules)
{
    // Backslashes count only before a quote: three and a quote give one backslash and a literal
    // quote, while four and a quote give two and open a quoted part. A doubled quote inside quotes
    // gives one quote and the quoted part goes on.
    const struct {
        const char* line;
        Args args;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"\"abc\" d e", {"abc", "d", "e"}},
        {"a\\\\\\b d\"e f\"g h", {"a\\\\\\b", "de fg", "h"}},
        {"a\\\\\\\"b c d", {"a\\\"b", "c", "d"}},
        {"a\\\\\\\\\"b c\" d e", {"a\\\\b c", "d", "e"}},
        {"a\"b\"\" c d", {"ab\" c d"}},
        {"\"\" x", {"", "x"}},
        {"dir\\ next", {"dir\\", "next"}},
        {"\"dir\\\\\"", {"dir\\"}},
        {"one\ttwo", {"one", "two"}},
        {"\"open to the end", {"open to the end"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compat::SplitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, QuotedArgumentsReachAChildUnchanged)
{
    const Args args = {"dir\\",    "a\\\\\"b", "a b",        "\"",           "\\",    "\\\\",  "\\\"",
                       "",         "x\" -nomenu", "tab\there", "\\\\server\\share\\", "\"quoted\"", "$HOME;x",
                       "a\\b\\\\c"};
    std::string line = compat::QuoteCommandLineArgument(PRINT_ARGS_PROGRAM);
    for (const std::string& a : args)
        line += " " + compat::QuoteCommandLineArgument(a.c_str());
    // One more than the arguments, for the program name in front.
    EXPECT_EQ(compat::SplitCommandLine(line.c_str()).size(), args.size() + 1);

    // With no application name, the program must be found from the line's first item.
    const auto result = RunCaught([&] { return StartProcess(nullptr, line); });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(SplitAtNuls(result.out), args);
}

TEST(CommandLine, ApplicationNameIsNotAnArgument)
{
    const auto result =
        RunCaught([] { return StartProcess(PRINT_ARGS_PROGRAM, "print_args first \"second one\""); });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(SplitAtNuls(result.out), (Args{"first", "second one"}));
}
