// The loading screen read back from the GL device: the backgrounds, the bar's length and the place of
// the track image.
#include "rendertesting.h"
#include "data/fontloader.h"
#include "data/loadingscreen.h"
#include "data/texturecache.h"
#include "data/vehicledesc.h"

#include "font_file.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

constexpr uint32_t kPlain = 0xFF2040A0, kRace = 0xFF20A040, kImage = 0xFFE0E020, kBar = 0xFFFF0000;

class LoadingGL : public RenderedDataFolder<compat::d3d9::Backend::GL, 200, 160> {
protected:
    void SetUp() override
    {
        RenderedDataFolder::SetUp();
        ASSERT_TRUE(WriteSolid(dir, "plain.lmg", 8, 8, kPlain));
        ASSERT_TRUE(WriteSolid(dir, "race.lmg", 8, 8, kRace));
        ASSERT_TRUE(WriteSolid(dir, "track.lmg", 8, 8, kImage));
        dir.Write("config/splash.ini", "[loading]\nloadingScreen=plain\ngameLoadingScreen=race\nselectionBox=plain\n"
                                       "loadingBarTexture=\nloadingBarX=0.25\nloadingBarY=0.8\n"
                                       "loadingBarWidth=0.5\nloadingBarHeight=0.1\n");
        CapturedOutput([] {
            LoadingScreen::ReleaseTextures();
            LoadingScreen::Init();
        });
    }
    void TearDown() override
    {
        LoadingScreen::SetRaceLoading(false);
        LoadingScreen::SetVehicle(nullptr);
        LoadingScreen::SetTrackNames(lArray<lString>());
        LoadingScreen::SetProgress(0);
        LoadingScreen::SetCurrentTrack(0);
        Draw();
        LoadingScreen::ReleaseTextures();
        CapturedOutput([] { GameData::LoadDefaultFont(""); });
        RenderedDataFolder::TearDown();
    }
    // One frame drawn and flushed, left in the back buffer.
    void Draw()
    {
        CapturedOutput([] {
            LoadingScreen::Render(false);
            lrDrawHelp::Flush();
        });
    }
    bool Is(UINT x, UINT y, uint32_t colour) { return Near(Pixel(x, y), colour, 6); }
    // The first row of column x below the middle (where the track names go) in the colour; -1 for none.
    int FirstRow(uint32_t colour, UINT x)
    {
        for (UINT y = 80; y < 160; ++y)
            if (Is(x, y, colour))
                return int(y);
        return -1;
    }
    // The last column of row y in the colour; -1 for none.
    int LastColumn(uint32_t colour, UINT y)
    {
        for (int x = 199; x >= 0; --x)
            if (Is(UINT(x), y, colour))
                return x;
        return -1;
    }
};

TEST_F(LoadingGL, TheBarGrowsToItsShareOfItsWidth)
{
    LoadingScreen::SetProgress(50);
    for (int i = 0; i < 50; ++i)
        Draw();
    // The bar runs from x 50 to 150 at rows 128 to 144; half of it is drawn.
    EXPECT_TRUE(Is(60, 136, kBar)) << std::hex << Pixel(60, 136);
    EXPECT_TRUE(Is(95, 136, kBar)) << std::hex << Pixel(95, 136);
    EXPECT_TRUE(Is(105, 136, kPlain)) << std::hex << Pixel(105, 136);
    EXPECT_TRUE(Is(60, 120, kPlain)) << "above the bar";
}

TEST_F(LoadingGL, AChosenVehicleBringsTheRaceBackgroundAndTheTrackImageGoesByTheNumberOfTracks)
{
    VehicleDesc vehicle; // without a model it draws nothing itself
    LoadingScreen::SetVehicle(&vehicle);
    CapturedOutput([] { LoadingScreen::SetTrackImage(GameData::GetTexture("track")); });
    lArray<lString> names;
    names.Append(lString("One"));
    LoadingScreen::SetTrackNames(names);
    Draw();
    EXPECT_TRUE(Is(10, 10, kRace)) << std::hex << Pixel(10, 10);
    EXPECT_TRUE(Is(65, 88, kRace)) << "no preview while no race is loading";

    // One track: the image at (0.2, 0.425), 0.25 square, that is x 40..90 and y 68..108.
    LoadingScreen::SetRaceLoading(true);
    Draw();
    EXPECT_TRUE(Is(65, 88, kImage)) << std::hex << Pixel(65, 88);
    EXPECT_TRUE(Is(100, 76, kRace)) << std::hex << Pixel(100, 76);

    // Several: at (0.375, 0.35), that is x 75..125 and y 56..96.
    names.Append(lString("Two"));
    LoadingScreen::SetTrackNames(names);
    Draw();
    EXPECT_TRUE(Is(100, 76, kImage)) << std::hex << Pixel(100, 76);
    EXPECT_TRUE(Is(50, 100, kRace)) << std::hex << Pixel(50, 100);
}

TEST_F(LoadingGL, TheCurrentTrackIsNamedInGreenAndTheOthersInGrey)
{
    // The test font's glyphs are solid, so each name is a block of its colour.
    const std::vector<uint8_t> font = font_test::FontFile().Bytes();
    dir.Write("fonts/f.fnt", std::string(font.begin(), font.end()));
    CapturedOutput([] {
        GameData::LoadDefaultFont("fonts/f.fnt");
        LoadingScreen::SetTrackImage(GameData::GetTexture("track"));
    });
    lArray<lString> names;
    names.Append(lString("AAAA"));
    LoadingScreen::SetTrackNames(names);
    LoadingScreen::SetRaceLoading(true);
    Draw();
    // One name ends at x 0.375 (75).
    const int row = FirstRow(0xFF00FF00, 70);
    ASSERT_GE(row, 0);
    EXPECT_NEAR(LastColumn(0xFF00FF00, UINT(row) + 1), 74, 1);
    EXPECT_EQ(FirstRow(0xFF888888, 70), -1);

    names.Append(lString("BBBB"));
    LoadingScreen::SetTrackNames(names);
    for (int current : {0, 1}) {
        LoadingScreen::SetCurrentTrack(current);
        Draw();
        const int green = FirstRow(0xFF00FF00, 100), grey = FirstRow(0xFF888888, 100); // centred
        ASSERT_GE(green, 0) << current;
        ASSERT_GE(grey, 0) << current;
        EXPECT_EQ(green < grey, current == 0) << "name " << current << " is the green one";
    }
    EXPECT_EQ(GameData::GetDefaultFont()->GetScale(), font_test::FontFile().scaleX) << "the scale is put back";
}

} // namespace
