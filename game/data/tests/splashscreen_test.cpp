// The splash screens: the sequence read from "config/splash.ini", the fades, and the blocking loop on
// an injected clock, drawn on the recording device.
#include "rendertesting.h"
#include "splashscreen.h"

#include "kelvane/input/linput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// The clock advances by the next step of the script at every reading, then by the last step.
std::vector<uint32_t> g_steps;
// Stays on the last step once it is reached, which then repeats for good.
size_t g_step = 0;
// Not set back between tests: the time simply runs on, and only differences between readings
// matter.
uint32_t g_now = 1000;

// Returns the time before adding the step. With steps {100, 2000}, readings from 1000 on give
// 1000, 1100, 3100, 5100.
uint32_t ScriptedClock()
{
    const uint32_t now = g_now;
    if (!g_steps.empty()) {
        g_now += g_steps[g_step];
        if (g_step + 1 < g_steps.size())
            ++g_step;
    }
    return now;
}

// Holds Enter down (or not) and counts its updates.
class Keys final : public lInput {
public:
    bool Init(HWND) override { return true; }
    void Shutdown() override {}
    void Update() override
    {
        ++updates;
        // Written on each Update only, so the key counts as down only for code that polls the
        // device.
        m_controls[0][28] = enter ? 1.0f : 0.0f;
    }
    bool enter = false;
    int updates = 0;
};

class Splash : public RecordedDataFolder {
protected:
    void SetUp() override
    {
        RecordedDataFolder::SetUp();
        ASSERT_TRUE(WriteSolid(dir, "2d/splash.lmg", 8, 8, 0xFFFFFFFF));
        SplashScreen::SetClock(&ScriptedClock);
        // The usual pace of 0.1 s per reading; a test with another script calls Step again.
        Step({100});
    }
    void TearDown() override
    {
        // A test's Keys object is local to its body and already gone here, so the pointer to it is
        // dropped first.
        lInput::SetCurrent(nullptr);
        SplashScreen::SetClock(nullptr);
        Load(""); // lets the images go before the cache is purged
        RecordedDataFolder::TearDown();
    }
    static void Step(std::vector<uint32_t> steps)
    {
        g_steps = std::move(steps);
        // A new script may be shorter than the old one, so the old position could lie past its
        // end.
        g_step = 0;
    }
    void Load(const std::string& ini, bool skippable = true)
    {
        dir.Write("config/splash.ini", ini);
        CapturedOutput([&] { SplashScreen::Load(skippable); });
    }
    // Frames presented by one run.
    int Run()
    {
        // Presents is a running total, so a run is measured as a difference.
        const int before = Presents();
        CapturedOutput([] { SplashScreen::Run(); });
        return Presents() - before;
    }
};

TEST_F(Splash, TheSequenceIsTheNumberedSectionsUpToTheFirstMissingNumber)
{
    struct Case {
        const char* ini;
        int entries;
    };
    // Counting starts at [1] and stops at the first gap, so [1], [2], [4] give 2 and a lone [2]
    // gives 0. In the third case [2] stands before [1] and is not counted: the sections must also
    // follow each other in the file.
    const Case cases[] = {
        {"[1]\nsplashImage=2d/splash\n[2]\nsplashImage=2d/splash\n[4]\nsplashImage=2d/splash\n", 2},
        {"[loading]\nloadingBarX=0.2\n[1]\nsplashImage=2d/splash\n", 1},
        {"[2]\nsplashImage=2d/splash\n[1]\nsplashImage=2d/splash\n", 1},
        {"[2]\nsplashImage=2d/splash\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        Load(c.ini);
        EXPECT_EQ(SplashScreen::GetImages().Size(), c.entries) << c.ini;
        // Images and movie names are parallel lists; an entry adds to both even when it names only
        // one.
        EXPECT_EQ(SplashScreen::GetMovieNames().Size(), c.entries) << c.ini;
    }
}

TEST_F(Splash, TimesFallBackToTheDefaultSectionThenToTheirDefaultsAndMustBeNumbers)
{
    Load("[default]\nsplashImageFadeOut=0.25\n"
         "[1]\nsplashImage=2d/splash\nsplashMovie=intro\n"
         "[2]\nsplashImageTimeout=-3\nsplashImageFadeIn=1e40\nsplashImageFadeOut=-1\n"
         "[3]\nsplashImageTimeout=0\nsplashImageFadeIn=0.5\n");
    const lArray<SplashScreen::SplashImage>& images = SplashScreen::GetImages();
    ASSERT_EQ(images.Size(), 3);
    EXPECT_FLOAT_EQ(images[0].timeout, 3.0f);
    EXPECT_FLOAT_EQ(images[0].fadeIn, 1.0f);
    EXPECT_FLOAT_EQ(images[0].fadeOut, 0.25f);
    EXPECT_TRUE(images[0].texture);
    EXPECT_STREQ(SplashScreen::GetMovieNames()[0].CStr(), "intro.mpg");
    EXPECT_FALSE(images[1].texture) << "no image named";
    EXPECT_STREQ(SplashScreen::GetMovieNames()[1].CStr(), "");
    // Times that would never end the sequence take the built-in defaults.
    EXPECT_FLOAT_EQ(images[1].timeout, 3.0f) << "negative";
    EXPECT_FLOAT_EQ(images[1].fadeIn, 1.0f) << "infinite";
    // A bad value goes straight to the built-in 0.5 and not to the 0.25 of the [default] section,
    // which serves only for times left out.
    EXPECT_FLOAT_EQ(images[1].fadeOut, 0.5f) << "negative";
    // Zero is a valid time and is kept.
    EXPECT_FLOAT_EQ(images[2].timeout, 0.0f);
    EXPECT_FLOAT_EQ(images[2].fadeIn, 0.5f);
}

TEST(SplashAlpha, FadesInHoldsAndFadesOut)
{
    SplashScreen::SplashImage image; // 1 s in, 3 s held, 0.5 s out
    // Alpha is 255 times the fraction, cut to a whole number. At 4.25 s, half of the 0.5 s
    // fade-out is left, 127.5, so 127; at 4.49 s it is 0.02 * 255 = 5.1, so 5.
    const std::pair<float, int> cases[] = {{0.0f, 0}, {0.5f, 127}, {1.0f, 255}, {2.5f, 255},
                                           {3.999f, 255}, {4.25f, 127}, {4.49f, 5}};
    for (const auto& [elapsed, alpha] : cases)
        EXPECT_EQ(SplashScreen::GetAlpha(image, elapsed), alpha) << elapsed;
    // With both fades at zero the image lasts exactly 3 s, and no fade fraction may be worked out
    // from a zero length.
    image.fadeIn = 0.0f;
    image.fadeOut = 0.0f;
    EXPECT_EQ(SplashScreen::GetAlpha(image, 0.0f), 255) << "a fade of no length is a cut";
    EXPECT_EQ(SplashScreen::GetAlpha(image, 3.0f), 0);
}

TEST_F(Splash, EachImageIsShownForItsWholeTimeAndAStallDoesNotSkip)
{
    Load("[1]\nsplashImage=2d/splash\n");
    // 1 + 3 + 0.5 = 4.5 s. The margin of one leaves open how many clock readings the loop makes at
    // its start and end.
    EXPECT_NEAR(Run(), 45, 1) << "4.5 s in passes of 0.1 s";
    EXPECT_TRUE(SplashScreen::IsDone());
    EXPECT_EQ(Run(), 0) << "a second run returns at once";

    Load("[1]\nsplashImage=2d/splash\n");
    // The fourth step stands for a stall of 2 s. Were it counted, some 20 passes would be missing
    // from the run.
    Step({100, 100, 100, 2000, 100});
    EXPECT_NEAR(Run(), 46, 1) << "the 2-s pass counts as nothing";

    // An entry without an image still takes its time (on a black screen).
    Load("[1]\nsplashMovie=intro\nsplashImageTimeout=1\nsplashImageFadeIn=0.5\nsplashImageFadeOut=0.5\n");
    Step({100});
    // 0.5 + 1 + 0.5 = 2 s, in passes of 0.1 s.
    EXPECT_NEAR(Run(), 20, 1);
}

TEST_F(Splash, NoSequenceDrawsNothing)
{
    Load("[loading]\nloadingScreen=x\n");
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(SplashScreen::IsDone());
    dir.Write("config/splash.ini", "");
    CapturedOutput([] { SplashScreen::Load(true); });
    EXPECT_EQ(Run(), 0);
}

TEST_F(Splash, EnterSkipsAnImageAPassOnlyWhenSkippable)
{
    Keys keys;
    keys.enter = true;
    lInput::SetCurrent(&keys);
    const char* ini = "[1]\nsplashImage=2d/splash\n[2]\nsplashImage=2d/splash\n";
    Load(ini, true);
    EXPECT_EQ(Run(), 2) << "held down, Enter skips one image per pass";
    EXPECT_EQ(keys.updates, 2);

    keys.updates = 0;
    Load(ini, false);
    // Two images of 4.5 s each, although Enter is held down throughout.
    EXPECT_NEAR(Run(), 90, 2);
    EXPECT_EQ(keys.updates, 0) << "the input device is not polled";
}

} // namespace
