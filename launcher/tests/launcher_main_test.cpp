// The launcher as a user meets it: the program started in its folder, the message it shows, its exit
// code and the game it starts beside itself (a stand-in that prints the arguments it was given).
#include "compat/command_line.h"

#include "child_process.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using compat::test::ChildResult;
using compat::test::RunCaught;
using compat::test::StartProcess;
using compat::test::SplitAtNuls;
using Args = std::vector<std::string>;

namespace {

const char kDirectXMessage[] = "[DirectX Version Check] DirectX 9.0c (February 2006 Update) or later must be "
                               "installed for this application to function.\n";
const char kNoGameMessage[] =
    "[SkarnFrenzy] The game skarngame could not be started: it must be a program beside SkarnFrenzy.\n";

enum class Game { Missing, Program, NotExecutable };

// A game folder holding a copy of the launcher (it looks for the game beside its own file) and the game.
struct GameFolder {
    TempDir dir;

    GameFolder(const char* launcher, Game game)
    {
        namespace fs = std::filesystem;
        fs::copy_file(launcher, dir / "SkarnFrenzy");
        if (game != Game::Missing) {
            fs::copy_file(PRINT_ARGS_PROGRAM, dir / "skarngame");
            if (game == Game::NotExecutable)
                chmod((dir / "skarngame").c_str(), 0644);
        }
    }

    // Started from the folder, as the user must; the message box only logs on a test machine, which has
    // no display.
    ChildResult Run(const Args& args) const
    {
        setenv("COMPAT_NO_MESSAGEBOX", "1", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string line = compat::QuoteCommandLineArgument((dir / "SkarnFrenzy").c_str());
        for (const std::string& a : args)
            line += " " + compat::QuoteCommandLineArgument(a.c_str());
        return RunCaught([&] { return StartProcess(nullptr, line, dir.Path().c_str()); });
    }
};

} // namespace

TEST(LauncherMain, StartsTheGameBesideItWithItsFirstArgument)
{
    const GameFolder folder(LAUNCHER_PROGRAM, Game::Program);
    const struct {
        Args args;
        Args game; // what the game receives
    } cases[] = {
        {{}, {}},
        {{"A", "B"}, {"A"}},
        {{"-nomovie"}, {"-nomovie"}},
        {{"dir\\"}, {"dir\\"}},
        {{"a\\\\\"b"}, {"a\\\\\"b"}},
        {{"x\" -nomenu"}, {"x\" -nomenu"}},
        {{""}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no argument" : c.args[0]);
        const ChildResult r = folder.Run(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(SplitAtNuls(r.out), c.game);
    }
}

TEST(LauncherMain, ReportsWhatStopsIt)
{
    const struct {
        const char* name;
        const char* launcher;
        Game game;
        int exitCode;
        const char* message;
    } cases[] = {
        {"no D3DX library: the game is not started", LAUNCHER_WITHOUT_D3DX, Game::Program, 0, kDirectXMessage},
        {"no game beside it", LAUNCHER_PROGRAM, Game::Missing, 1, kNoGameMessage},
        {"a game that is not executable", LAUNCHER_PROGRAM, Game::NotExecutable, 1, kNoGameMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameFolder folder(c.launcher, c.game);
        const ChildResult r = folder.Run({"-nomovie"});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "") << "nothing was started";
    }
}
