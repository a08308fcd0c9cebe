// "config/hud.ini": the HUD's own keys with their defaults and ranges, the component sections and
// their layout, and what a component makes of a value or a text.
#include "hudtesting.h"

#include <cmath>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

using HudConfig = HudTest;

// Fixes the defaults a player gets with no file at all, from the settings to the components. The
// AI colour of 55 for each channel appears as 0x37.
TEST_F(HudConfig, WithoutAFileEveryKeyHasItsDefault)
{
    Hud& h = Make();
    const HudSettings& s = h.GetSettings();
    EXPECT_STREQ(s.font.CStr(), "fonts/font30.fnt");
    EXPECT_EQ(requestedFonts, std::vector<std::string>{"fonts/font30.fnt"});
    EXPECT_EQ(s.fontSize, 1.0f);
    EXPECT_EQ(s.fontColour, 0xFFFFFFFFu);
    EXPECT_FALSE(s.showMap);
    EXPECT_FALSE(s.createMap);
    EXPECT_EQ(s.mapSizeX, 0.2f);
    EXPECT_EQ(s.mapSizeY, 0.2f);
    EXPECT_EQ(s.mapStartColour, 0xFF00FF00u);
    EXPECT_EQ(s.mapFinishColour, 0xFF0000FFu);
    EXPECT_EQ(s.mapCheckpointColour, 0xFFFFFF00u);
    EXPECT_EQ(s.mapPlayerColour, 0xFFFFFFFFu);
    EXPECT_EQ(s.mapAIColour, 0xFF373737u);
    EXPECT_EQ(s.mapResolution, 100);
    EXPECT_TRUE(s.postRaceText.IsEmpty());
    EXPECT_FALSE(h.GetMap().IsBuilt());
    // The countdown, the pickups and the text box are asked for whatever their names: the cache
    // answers an empty name with its default texture.
    EXPECT_EQ(requestedTextures, std::vector<std::string>(12, ""));
    EXPECT_TRUE(h.GetCountdownTexture(0));
    // The fixed components exist even without sections, so code can reach them by index; without a
    // type they have no kind and draw nothing.
    ASSERT_EQ(h.GetComponentCount(), Hud::kFixedCount);
    for (int i = 0; i < Hud::kFixedCount; ++i) {
        EXPECT_TRUE(h.GetComponent(i).m_type.IsEmpty()) << Hud::kFixedNames[i];
        EXPECT_FALSE(h.GetComponent(i).m_bHidden) << Hud::kFixedNames[i];
        EXPECT_EQ(h.GetComponent(i).m_eKind, HudComponent::kNone);
    }
    EXPECT_EQ(h.GetLastLap(), -1);
    EXPECT_EQ(h.GetGoTimer(), 1.0f);
    h.Update(0.02f);
    Begin();
    h.Render();
    EXPECT_TRUE(Drawn().empty()) << "components without a section have nothing to draw";
}

// Each key is given a value unlike its default, so a key that is not read shows up. The channels
// 10, 20 and 30 become 0A, 14 and 1E, and the font colour stays opaque.
TEST_F(HudConfig, TheDefaultSectionHoldsTheHudsKeys)
{
    WriteHud("[default]\nfont=fonts/small.fnt\nfontSize=0.8\nfontColourR=10\nfontColourG=20\nfontColourB=30\n"
             "3Image=2d/three\n2Image=2d/two\n1Image=2d/one\ngoImage=2d/go\nbombPickupImage=2d/bomb\n"
             "showMap=true\ncreateMap=1\nmapSizeX=0.3\nmapSizeY=0.25\n"
             "mapStartColourR=1\nmapStartColourG=2\nmapStartColourB=3\nmapStartColourA=4\n"
             "mapAIColourA=128\nmapResolution=50\npostRacePC=Well done %s%n\ntextBox=2d/box\n");
    const HudSettings& s = Make().GetSettings();
    EXPECT_STREQ(s.font.CStr(), "fonts/small.fnt");
    EXPECT_FLOAT_EQ(s.fontSize, 0.8f);
    EXPECT_EQ(s.fontColour, 0xFF0A141Eu);
    EXPECT_STREQ(s.countdownImages[HudSettings::kCountdown3].CStr(), "2d/three");
    EXPECT_STREQ(s.countdownImages[HudSettings::kCountdownGo].CStr(), "2d/go");
    EXPECT_STREQ(s.pickupImages[HudSettings::kPickupBomb].CStr(), "2d/bomb");
    // A pickup without a key keeps its empty name, although its neighbours in the same list were
    // set.
    EXPECT_TRUE(s.pickupImages[HudSettings::kPickupBoost].IsEmpty());
    EXPECT_TRUE(s.showMap);
    EXPECT_TRUE(s.createMap);
    EXPECT_FLOAT_EQ(s.mapSizeX, 0.3f);
    EXPECT_FLOAT_EQ(s.mapSizeY, 0.25f);
    // For map colours the A key is read as well and lands in the top byte.
    EXPECT_EQ(s.mapStartColour, 0x04010203u);
    EXPECT_EQ(s.mapAIColour, 0x80373737u) << "the missing channels keep theirs";
    EXPECT_EQ(s.mapResolution, 50);
    EXPECT_STREQ(s.postRaceText.CStr(), "Well done %s%n");
    EXPECT_STREQ(s.textBox.CStr(), "2d/box");
    for (const char* name : {"2d/three", "2d/two", "2d/one", "2d/go", "2d/bomb", "2d/box"})
        EXPECT_NE(std::find(requestedTextures.begin(), requestedTextures.end(), name), requestedTextures.end()) << name;
}

// Values outside their range are replaced by the nearest limit, and the log names the section, the
// key, the value found and the one used. Each case writes a file of its own with a single bad key.
TEST_F(HudConfig, ValuesOutOfRangeAreHeldWithAWarning)
{
    const struct {
        const char* ini;
        const char* warning;
    } cases[] = {
        {"fontColourR=300", "WARN    : hud.ini [default] fontColourR 300 is outside 0 to 255, using 255"},
        {"mapAIColourA=-5", "WARN    : hud.ini [default] mapAIColourA -5 is outside 0 to 255, using 0"},
        {"mapResolution=0", "WARN    : hud.ini [default] mapResolution 0 is outside 2 to 10000, using 2"},
        {"mapResolution=-7", "WARN    : hud.ini [default] mapResolution -7 is outside 2 to 10000, using 2"},
        {"mapResolution=2000000000",
         "WARN    : hud.ini [default] mapResolution 2000000000 is outside 2 to 10000, using 10000"},
    };
    for (const auto& c : cases) {
        WriteHud(std::string("[default]\n") + c.ini + "\n");
        Make();
        EXPECT_NE(log.find(c.warning), std::string::npos) << c.ini << "\n" << log;
    }
    // Red 300 is held to 255, green -1 to 0, and blue keeps its default of 255. Unheld, 300 << 16
    // would reach into alpha and -1 would set every bit above its own channel.
    WriteHud("[default]\nfontColourR=300\nfontColourG=-1\nmapResolution=0\n");
    const HudSettings& s = Make().GetSettings();
    EXPECT_EQ(s.fontColour, 0xFFFF00FFu) << "no channel spills into another";
    EXPECT_EQ(s.mapResolution, 2);
    // The colours of component sections are held by the same rule, and the warning names their
    // section. Red and green are missing here and fall back to 0.
    WriteHud("[speed]\ntype=text\nfontColourB=256\n");
    Make();
    EXPECT_EQ(hud->GetFixed(Hud::kSpeed).m_uColour, 0xFF0000FFu);
    EXPECT_NE(log.find("hud.ini [speed] fontColourB 256 is outside 0 to 255, using 255"), std::string::npos);
}

// A section named like a fixed component configures that one, whatever its case; any other adds a
// component after the fixed ones and is logged. Of the four here, boost and flag are added, so the
// count grows by two.
TEST_F(HudConfig, SectionsConfigureTheFixedComponentsAndAddTheirOwn)
{
    WriteHud("[default]\nscaleX=2\n"
             "[Speed]\ntype=needle\nmin=0\nmax=10\n"
             "[boost]\ntype=text\ntext=BOOST\nscaleX=3\n"
             "[time]\ntype=text\nprefixtext=T:\n"
             "[flag]\ntype=subImage\n");
    Hud& h = Make();
    ASSERT_EQ(h.GetComponentCount(), Hud::kFixedCount + 2);
    EXPECT_NE(log.find("Loading hud section boost\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Loading hud section flag\n"), std::string::npos);
    EXPECT_EQ(log.find("Loading hud section Speed"), std::string::npos) << "names compared without regard to case";
    EXPECT_EQ(log.find("Loading hud section time"), std::string::npos);
    EXPECT_STREQ(h.GetComponent(Hud::kFixedCount).m_szText, "BOOST") << "in file order after the fixed ones";
    EXPECT_EQ(h.GetComponent(Hud::kFixedCount + 1).m_eKind, HudComponent::kSubImage);

    const HudComponent& speed = h.GetFixed(Hud::kSpeed);
    EXPECT_EQ(speed.m_eKind, HudComponent::kNeedle);
    EXPECT_FALSE(speed.m_bHidden);
    EXPECT_EQ(speed.m_fMax, 10.0f);
    EXPECT_EQ(speed.m_fScaleX, 2.0f) << "a component key in default is every section's default";
    EXPECT_EQ(speed.m_fNeedleScaleX, 2.0f) << "the needle's scale defaults to the component's";
    EXPECT_EQ(h.GetComponent(Hud::kFixedCount).m_fScaleX, 3.0f);
    EXPECT_STREQ(h.GetFixed(Hud::kTime).m_prefixText.CStr(), "T:");
    EXPECT_EQ(h.GetFixed(Hud::kGear).m_eKind, HudComponent::kNone) << "no gear section: nothing for gear";

    // This section sets only type and prefix, so the values below are the component defaults. The
    // range is 1 to 2, which the tests of values replace with their own.
    const HudComponent& time = h.GetFixed(Hud::kTime);
    EXPECT_EQ(time.m_fMin, 1.0f);
    EXPECT_EQ(time.m_fMax, 2.0f);
    EXPECT_EQ(time.m_fNeedleMinAngle, 0.0f);
    EXPECT_EQ(time.m_fNeedleMaxAngle, 360.0f);
    EXPECT_EQ(time.m_fFontScale, 1.0f);
    EXPECT_FALSE(time.m_bColourOverride);
    EXPECT_EQ(time.m_uColour, 0xFF000000u);
    EXPECT_STREQ(time.m_positionX.CStr(), "center");
    // A named position is kept as a code for the font instead of a coordinate, since the text's
    // width is not known yet.
    EXPECT_EQ(time.m_fTextX, lrFont::kCentre);
}

// Named edges keep a margin of 0.05 and take the scaled size into account: at scaleX 2 the
// right-hand image starts at 0.95 - 0.2 = 0.75, at scaleY 0.5 the bottom one at 0.95 - 0.05 = 0.9.
// The stored width and height remain unscaled. A number is the top left corner itself, and a word
// that is not known, such as "middle", counts as 0.
TEST_F(HudConfig, ImagesArePlacedByTheirPositionKeys)
{
    NameTexture("dial", MakeTexture(128, 64)); // 0.1 x 0.1 of the surface
    const struct {
        const char* keys;
        float imageX, imageY, textX, textY;
    } cases[] = {
        {"positionX=right\nscaleX=2\n", 0.75f, 0.45f, lrFont::kFarEdge, lrFont::kCentre},
        {"positionX=left\npositionY=top\n", 0.05f, 0.05f, lrFont::kNearEdge, lrFont::kNearEdge},
        {"positionY=bottom\nscaleY=0.5\n", 0.45f, 0.9f, lrFont::kCentre, lrFont::kFarEdge},
        {"positionX=0.3\npositionY=0.7\n", 0.3f, 0.7f, 0.3f, 0.7f},
        {"positionX=middle\n", 0.0f, 0.45f, 0.0f, lrFont::kCentre},
    };
    for (const auto& c : cases) {
        WriteHud(std::string("[rpm]\ntype=text\nimage=dial\n") + c.keys);
        const HudComponent& rpm = Make().GetFixed(Hud::kRpm);
        EXPECT_FLOAT_EQ(rpm.m_fImageWidth, 0.1f) << c.keys;
        EXPECT_FLOAT_EQ(rpm.m_fImageHeight, 0.1f) << c.keys;
        EXPECT_NEAR(rpm.m_fImageX, c.imageX, 1e-6f) << c.keys;
        EXPECT_NEAR(rpm.m_fImageY, c.imageY, 1e-6f) << c.keys;
        EXPECT_EQ(rpm.m_fTextX, c.textX) << c.keys;
        EXPECT_EQ(rpm.m_fTextY, c.textY) << c.keys;
    }
}

// Offsets are shares of the image's size, so they scale with the artwork. The needle lies at 0.5 +
// 0.2 * 0.25 across and, with the default offset of a half, at 0.6 + 0.1 down.
TEST_F(HudConfig, NeedlesBarsAndStripsAreLaidOutInsideTheirImage)
{
    NameTexture("dial", MakeTexture(256, 128)); // 0.2 x 0.2
    NameTexture("needle", MakeTexture(32, 64));  // 0.025 x 0.1
    NameTexture("bar", MakeTexture(512, 32));    // 0.4 x 0.05
    NameTexture("strip", MakeTexture(256, 64));
    WriteHud("[speed]\ntype=needle\nimage=dial\nneedleImage=needle\npositionX=0.5\npositionY=0.6\n"
             "needleOffsetX=0.25\nneedleMinAngle=-120\n"
             "[rpm]\ntype=bar\nbarImage=bar\npositionX=0.1\npositionY=0.8\nbarOffsetX=0.5\nbarOffsetY=1\n"
             "[pickup]\ntype=subImage\nimage=strip\nmax=3\npositionX=right\n"
             "[gear]\ntype=needle\nneedleImage=needle\npositionX=0.4\npositionY=0.4\n");
    Hud& h = Make();
    const HudComponent& speed = h.GetFixed(Hud::kSpeed);
    EXPECT_FLOAT_EQ(speed.m_fNeedleWidth, 0.025f);
    EXPECT_FLOAT_EQ(speed.m_fNeedleHeight, 0.1f);
    EXPECT_FLOAT_EQ(speed.m_fNeedleX, 0.5f + 0.2f * 0.25f);
    EXPECT_FLOAT_EQ(speed.m_fNeedleY, 0.6f + 0.2f * 0.5f);
    EXPECT_EQ(speed.m_fNeedleAngle, -120.0f) << "the needle starts at its lowest angle";

    const HudComponent& rpm = h.GetFixed(Hud::kRpm);
    EXPECT_NE(log.find("LOADING BAR IMAGE....\n"), std::string::npos);
    EXPECT_FLOAT_EQ(rpm.m_fImageWidth, 0.4f) << "a bar is as big as its bar image";
    EXPECT_FLOAT_EQ(rpm.m_fBarFullWidth, 0.4f);
    EXPECT_FLOAT_EQ(rpm.m_fBarWidth, 0.4f);
    EXPECT_FLOAT_EQ(rpm.m_fBarHeight, 0.05f);
    // Half of the bar's own width of 0.4, and below it one full height of 0.05, are added to the
    // position.
    EXPECT_FLOAT_EQ(rpm.m_fBarX, 0.1f + 0.2f);
    EXPECT_FLOAT_EQ(rpm.m_fBarY, 0.8f + 0.05f);
    EXPECT_FALSE(rpm.m_pImage);

    const HudComponent& pickup = h.GetFixed(Hud::kPickup);
    // For a strip the width is the share of one cell, 1 / (3 + 1), not the size of the texture,
    // and the right edge is worked out from it.
    EXPECT_FLOAT_EQ(pickup.m_fImageWidth, 0.25f) << "one cell of max + 1";
    EXPECT_FLOAT_EQ(pickup.m_fImageX, 0.95f - 0.25f);

    const HudComponent& gear = h.GetFixed(Hud::kGear);
    EXPECT_EQ(gear.m_fNeedleOffsetX, 0.0f) << "without an image the needle sits at the position";
    EXPECT_FLOAT_EQ(gear.m_fNeedleX, 0.4f);
    EXPECT_FLOAT_EQ(gear.m_fNeedleY, 0.4f);
}

// A strip has max + 1 cells, so max -1 would make none and the cell width a division by zero. It
// is held to max 0, one cell as wide as the whole strip.
TEST_F(HudConfig, AStripWithoutCellsIsRefusedForOneCell)
{
    WriteHud("[pickup]\ntype=subImage\nimage=strip\nmax=-1\n");
    const HudComponent& pickup = Make().GetFixed(Hud::kPickup);
    EXPECT_NE(log.find("WARN    : hud.ini [pickup] max -1.000000 gives a strip without cells, using one cell"),
              std::string::npos)
        << log;
    EXPECT_EQ(pickup.m_fMax, 0.0f);
    EXPECT_EQ(pickup.m_fImageWidth, 1.0f);
}

// SetValue clamps first and derives needle, bar and text from the clamped value, so 12 acts as 10
// and -3 as 0. For 7.9 of 10 the needle stands at 0.79 * 270 = 213.3 degrees and the bar at 0.79 *
// 0.4 = 0.316, while the text drops the fraction.
TEST_F(HudConfig, AValueIsClampedAndMovesNeedleBarAndText)
{
    NameTexture("bar", MakeTexture(512, 32)); // 0.4 wide
    WriteHud("[speed]\ntype=needle\nmin=0\nmax=10\nneedleMaxAngle=270\n"
             "[rpm]\ntype=bar\nbarImage=bar\nmin=0\nmax=10\n"
             "[gear]\ntype=needle\nmin=3\nmax=3\n"
             "[time]\ntype=bar\nbarImage=bar\nmin=-5\nmax=0\n");
    Hud& h = Make();
    const struct {
        float set, value, angle, bar;
        const char* text;
    } cases[] = {
        {5.0f, 5.0f, 135.0f, 0.2f, "5"},
        {12.0f, 10.0f, 270.0f, 0.4f, "10"},
        {-3.0f, 0.0f, 0.0f, 0.0f, "0"},
        {7.9f, 7.9f, 213.3f, 0.316f, "7"},
    };
    for (const auto& c : cases) {
        HudComponent& speed = h.GetFixed(Hud::kSpeed);
        HudComponent& rpm = h.GetFixed(Hud::kRpm);
        speed.SetValue(h.GetFont(), c.set);
        rpm.SetValue(h.GetFont(), c.set);
        EXPECT_FLOAT_EQ(speed.m_fValue, c.value) << c.set;
        EXPECT_NEAR(speed.m_fNeedleAngle, c.angle, 1e-3f) << c.set;
        EXPECT_STREQ(speed.m_szText, c.text) << c.set;
        EXPECT_NEAR(rpm.m_fBarWidth, c.bar, 1e-6f) << c.set;
    }
    // Ranges that would divide by zero: the needle rests, the bar is empty.
    HudComponent& gear = h.GetFixed(Hud::kGear);
    // gear has equal limits and so no span to divide by; time, further down, has a maximum of 0.
    gear.SetValue(h.GetFont(), 3.0f);
    EXPECT_EQ(gear.m_fNeedleAngle, 0.0f);
    HudComponent& time = h.GetFixed(Hud::kTime);
    time.SetValue(h.GetFont(), -2.0f);
    EXPECT_EQ(time.m_fBarWidth, 0.0f);
    EXPECT_FALSE(std::isnan(time.m_fBarWidth));
    // The clamp has to come before the text is made, because converting a float this large to an
    // integer is undefined.
    h.GetFixed(Hud::kRpm).SetValue(h.GetFont(), 1e30f);
    EXPECT_STREQ(h.GetFixed(Hud::kRpm).m_szText, "10");
}

// The store holds 511 characters and the terminating zero, both for a text from the file and for
// one set later. Beside an image SetText also works out new positions, which depend on the text's
// length when it stands at the right edge.
TEST_F(HudConfig, TextsAreCopiedWithinTheirStoreAndMoveBesideTheirImage)
{
    NameTexture("icon", MakeTexture(128, 64)); // 0.1 wide
    WriteHud("[position]\ntype=text\nimage=icon\npositionX=left\n"
             "[lap]\ntype=text\nimage=icon\npositionX=right\nscaleX=0.5\n"
             "[time]\ntype=text\npositionX=right\n"
             "[laptext]\ntype=text\ntext=" + std::string(600, 'L') + "\n");
    Hud& h = Make();
    EXPECT_EQ(std::strlen(h.GetFixed(Hud::kLapText).m_szText), 511u) << "the file's text is kept to the store";
    HudComponent& position = h.GetFixed(Hud::kPosition);
    position.SetText(h.GetFont(), "1/4");
    // The image keeps its margin of 0.05 and the text follows after its width of 0.1.
    EXPECT_FLOAT_EQ(position.m_fTextX, 0.1f + 0.05f) << "the text starts right of the image";
    EXPECT_FLOAT_EQ(position.m_fImageX, 0.05f);

    HudComponent& lap = h.GetFixed(Hud::kLap);
    lap.SetText(h.GetFont(), "2/3");
    // Three glyphs end at 0.95, and the image, 0.1 wide at scale 0.5, goes directly before them.
    EXPECT_FLOAT_EQ(lap.m_fTextX, 0.95f - 3 * kGlyphW) << "the text ends at the right edge";
    EXPECT_FLOAT_EQ(lap.m_fImageX, 0.95f - 3 * kGlyphW - 0.05f) << "with the image left of it";

    HudComponent& time = h.GetFixed(Hud::kTime);
    time.SetText(h.GetFont(), std::string(2000, 'x').c_str());
    EXPECT_EQ(std::strlen(time.m_szText), 511u);
    EXPECT_EQ(time.m_fTextX, lrFont::kFarEdge) << "without an image the code stays for drawing";
    // A null text is taken as empty and has to clear what was there before.
    time.SetText(h.GetFont(), nullptr);
    EXPECT_STREQ(time.m_szText, "");
}

} // namespace
