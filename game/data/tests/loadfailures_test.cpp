// Every data file that is named and does not load gives one log line naming it and saying why.
#include "datatesting.h"
#include "sound.h"
#include "data/fontloader.h"
#include "data/sceneloader.h"

#include "kelvane/render/lrfont.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenenode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Loads a missing and a damaged file through each loader, for scenes, scene animations, fonts and
// sounds, and checks that the load fails with exactly one log line giving the path and the reason.
// The damaged files are written first, then a table pairs each load with its expected line, and
// Count tells one report from a repeated one.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class LoadFailures : public DataFolder {};

TEST_F(LoadFailures, AFileThatDoesNotLoadIsNamedWithTheReason)
{
    dir.Write("3d/bad.scn", "LARC but no archive follows");
    dir.Write("3d/bad.anm", std::string(64, '\0'));
    dir.Write("fonts/bad.fnt", "FORM\0\0\0\4LFNT");
    dir.Write("audio/bad.wav", "RIFF\4\0\0\0WAVE");
    // Each function returns true when its load failed. Sound::Load differs from the others: it
    // returns an object even for a file it cannot read, so the failure shows in its missing sample
    // and not in a null result.
    const struct {
        std::function<bool()> failsToLoad;
        const char* line;
    } cases[] = {
        {[] { return !GameData::GetScene("3d/none.scn"); }, "GameData::GetScene: 3d/none.scn not found\n"},
        {[] { return !GameData::GetScene("3d/bad.scn"); },
         "GameData::GetScene: 3d/bad.scn is damaged: it holds no scene\n"},
        {[] { return !GameData::GetSceneAnim("3d/none.anm"); }, "GameData::GetSceneAnim: 3d/none.anm not found\n"},
        {[] { return !GameData::GetSceneAnim("3d/bad.anm"); },
         "GameData::GetSceneAnim: 3d/bad.anm is damaged: it holds no scene animation\n"},
        {[] { return !GameData::LoadFont("fonts/none.fnt"); }, "GameData::LoadFont: fonts/none.fnt not found\n"},
        {[] { return !GameData::LoadFont("fonts/bad.fnt"); }, "GameData::LoadFont: fonts/bad.fnt is damaged: it is no font\n"},
        {[] { return !Sound::Load("audio/none.wav")->GetSample(); }, "Sound::Load: audio/none.wav not found\n"},
        {[] { return !Sound::Load("audio/bad.wav")->GetSample(); },
         "Sound::Load: audio/bad.wav is damaged: no sample could be decoded from it\n"},
    };
    for (const auto& c : cases) {
        bool failed = false;
        // CapturedOutput returns the log, so the result of the load comes out through the captured
        // flag.
        const std::string log = CapturedOutput([&] { failed = c.failsToLoad(); });
        EXPECT_TRUE(failed) << c.line;
        EXPECT_EQ(Count(log, c.line), 1) << log;
    }
    // An empty name names no file: a sound left unset is no failure.
    EXPECT_EQ(CapturedOutput([] { Sound::Load(""); }), "Sound::Load: ''\n");
}

} // namespace
