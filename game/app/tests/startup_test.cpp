// The program's options, its start-up report and the points where start-up ends the program.
#include "startchecks.h"
#include "startoptions.h"
#include "startupreport.h"
#include "tempdir.h"
#include "data/appframehooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace Kelvane_lib;

namespace {

// One command line and the flags it must give; argv[0] stands for the program path, so the
// expected flags count from argv[1] on.
struct OptionCase {
    std::vector<const char*> argv;
    bool noMenu, modeSelect, noMovie;
};

// Covers repeated, mixed-case and near-miss arguments. {"-nomenu"} expects no flag because its
// only string sits in the program path's place, and {"skarngame", "", "-nomovie"} shows that an
// empty argument does not end the scan.
const OptionCase kOptionCases[] = {
    {{"skarngame"}, false, false, false},
    {{"skarngame", "-nomenu"}, true, false, false},
    {{"skarngame", "-NoMenu"}, true, false, false},
    {{"skarngame", "-NOMODESELECT"}, false, false, false},
    {{"skarngame", "-MODESELECT"}, false, true, false},
    {{"skarngame", "-nomovie", "-nomovie"}, false, false, true},
    {{"skarngame", "x", "-nomovie", "y", "-NOMENU", "-ModeSelect"}, true, true, true},
    {{"skarngame", "-nomenu2", "/nomenu", "nomenu", "-nomen", " -nomenu", "-nomenu "}, false, false, false},
    {{"-nomenu"}, false, false, false},
    {{"-nomenu", "-nomovie"}, false, false, true},
    {{"skarngame", "", "-nomovie"}, false, false, true},
};

TEST(StartOptions, WholeArgumentsInAnyCaseAfterTheProgramPath)
{
    for (const OptionCase& c : kOptionCases) {
        // The brackets make blanks and empty arguments visible in a failure message, as in "[
        // -nomenu]".
        std::string line;
        for (const char* a : c.argv)
            line += std::string("[") + a + "]";
        SCOPED_TRACE(line);
        // The vector has no closing null pointer as main's argv has, so the scan must stop at the
        // count.
        const StartOptions o = ScanStartOptions(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(o.m_bNoMenu, c.noMenu);
        EXPECT_EQ(o.m_bModeSelect, c.modeSelect);
        EXPECT_EQ(o.m_bNoMovie, c.noMovie);
    }
}

TEST(StartOptions, NoArgumentsAtAll)
{
    // With a count of 0 there is not even a program path, so the null array must not be read.
    const StartOptions o = ScanStartOptions(0, nullptr);
    EXPECT_FALSE(o.m_bNoMenu || o.m_bModeSelect || o.m_bNoMovie);
}

TEST(StartupReport, ElevenLinesInOrder)
{
    StartupReport r;
    r.m_pGameBuild = "Test, 12:34:56 Mar 7 2026";
    r.m_pEngineBuild = "engine 1";
    r.m_pOSName = "Linux 6.1 (Build: 0)";
    r.m_iProcessorCount = 8;
    // Just under 3 GHz, to prove that the speed is cut and not rounded: 2999 is expected, not
    // 3000.
    r.m_fCPUSpeed = 2999999999.0;
    r.m_pCPUName = "Some CPU";
    r.m_pCPUFeatures = "FPU SSE ";
    // The memory figures pin a divisor of 1024 x 1000: 2048000000 / 1024000 = 2000, and 0xFFFFFFFF
    // / 1024000 = 4194 after cutting. A divisor of 1000000 would give 2048 here.
    r.m_uPhysicalMemory = 2048000000u;
    r.m_uPageFileSize = 0;
    r.m_uVirtualMemory = 0xFFFFFFFFu;
    r.m_pComputerName = "host";
    // The percent signs must come out unchanged, which holds only if the name is printed as data
    // and never as a format.
    r.m_pUserName = "rider %s%n";
    // Parentheses are needed: braces would make a two-character string of the code 78 and '-'.
    const std::string separator(78, '-');
    const std::string expected = separator + "\n" +
                                 "Game Build   : Test, 12:34:56 Mar 7 2026\n"
                                 "Engine Build : engine 1\n" +
                                 separator + "\n" +
                                 "Platform     : Linux 6.1 (Build: 0)\n"
                                 "Processor    : 8 x 2999Mhz Some CPU\n"
                                 "Features     : FPU SSE \n"
                                 "Memory       : Physical = 2000M, Page File = 0M, Virtual = 4194M\n"
                                 "Computer     : host\n"
                                 "User         : rider %s%n\n" +
                                 separator + "\n";
    EXPECT_EQ(CapturedOutput([&] { WriteStartupReport(r); }), expected);
}

TEST(StartupReport, AnUnknownSpeedPrintsZero)
{
    StartupReport r = GatherStartupReport();
    // Converting a NaN to an integer is undefined in C++, so the writer has to catch it first. The
    // other fields come from the running machine, hence the search for a fragment instead of a
    // full comparison.
    r.m_fCPUSpeed = std::nan("");
    EXPECT_NE(CapturedOutput([&] { WriteStartupReport(r); }).find(" x 0Mhz "), std::string::npos);
}

TEST(StartupReport, TheBuildStampIsTheLabelTimeAndDate)
{
    const std::string stamp = GetGameBuildStamp();
    // Room for the three letters that %3s may store and the closing zero.
    char month[4] = {};
    int h = -1, m = -1, s = -1, day = 0, year = 0;
    ASSERT_EQ(std::sscanf(stamp.c_str(), "Test, %d:%d:%d %3s %d %d", &h, &m, &s, month, &day, &year), 6) << stamp;
    EXPECT_TRUE(day >= 1 && day <= 31);
    EXPECT_GE(year, 2024);
    // A blank in the sscanf format matches any run of blanks, so a padded day such as "Mar  7"
    // would pass the scan above and needs this check.
    EXPECT_EQ(stamp.find("  "), std::string::npos) << "single blanks: " << stamp;
}

// The dialog's three ends: the two that end the program say so in the log, without a line end.
TEST(ChooseDisplay, ACancelledDialogOrOneWithoutAModeEndsTheStart)
{
    // Static because the hook is a plain function pointer: its lambda can capture nothing, but may
    // use static variables.
    static ModeDialogResult s_result;
    static std::string s_files;
    // A copy, not a reference, so that it still holds the earlier hooks after SetHooks.
    const AppFrameHooks saved = AppFrame::GetHooks();
    AppFrameHooks hooks = saved;
    hooks.runModeDialog = [](const char* local, const char* fallback, DisplaySettings* display) {
        s_files = std::string(local) + " " + fallback;
        if (s_result == ModeDialogResult::Chosen)
            display->m_uWidth = 1024;
        return s_result;
    };
    AppFrame::SetHooks(hooks);
    const struct {
        ModeDialogResult result;
        bool goesOn;
        const char* log;
        uint32_t width;
    } cases[] = {
        {ModeDialogResult::Cancelled, false, "User cancelled launch. Exiting", 800},
        {ModeDialogResult::NoMode, false, "Failed to get user mode. Exiting", 800},
        {ModeDialogResult::Chosen, true, "", 1024},
    };
    for (const auto& c : cases) {
        s_result = c.result;
        DisplaySettings display;
        // Starts as the opposite of the expected answer, so the check cannot pass on a value that
        // was never assigned.
        bool goesOn = !c.goesOn;
        EXPECT_EQ(CapturedOutput([&] { goesOn = ChooseDisplay(&display); }), c.log);
        EXPECT_EQ(goesOn, c.goesOn) << c.log;
        EXPECT_EQ(display.m_uWidth, c.width) << c.log;
        EXPECT_EQ(s_files, "render.local config/render.ini");
    }
    AppFrame::SetHooks(saved);
}

} // namespace
