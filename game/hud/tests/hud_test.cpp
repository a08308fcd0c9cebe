// What the HUD shows of a race: the fixed components fed from the viewed racer, the modes' choices,
// the lap flash and the GO clock, and what a frame puts into the 2-D batch for texts, dials, bars,
// cells, the countdown and the post-race box.
#include "hudtesting.h"

#include "data/options.h"

#include "kelvane/render/lrdrawhelp.h"

#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Every fixed component as a plain text, the dials with ranges that hold the race's values.
const char kAllTexts[] = "[rpm]\ntype=text\nmin=0\nmax=10000\n"
                         "[speed]\ntype=text\nmin=0\nmax=200\n"
                         "[gear]\ntype=text\nmin=0\nmax=6\n"
                         "[position]\ntype=text\n[positiontext]\ntype=text\ntext=POS\n"
                         "[time]\ntype=text\n[laptime]\ntype=text\n"
                         "[record]\ntype=text\n[recordtext]\ntype=text\ntext=RECORD\n"
                         "[laprecord]\ntype=text\n[laprecordtext]\ntype=text\ntext=BEST\n"
                         "[lap]\ntype=text\n[laptext]\ntype=text\ntext=LAP\n"
                         "[pickup]\ntype=text\ntext=SLOT\n";

// Shortcuts to the viewed racer, which is player 0 here, and to the text and hidden flag of a
// fixed component, so the tests can change the race, update and compare.
class HudShows : public HudTest {
protected:
    HudRacer& racer() { return race.racers[0]; }
    const char* Text(Hud::Fixed f) { return hud->GetFixed(f).m_szText; }
    bool Hidden(Hud::Fixed f) { return hud->GetFixed(f).m_bHidden; }
};

// One update fills the components from race values chosen so that each expected text can be told
// from its neighbours. Place and laps count from 0 in the race and from 1 on the screen: place 1
// of four racers reads "2/4", one completed lap of three reads "2/3".
TEST_F(HudShows, TheFixedComponentsFollowTheViewedRacer)
{
    SetRecordText("REC ");
    WriteHud(kAllTexts);
    race.racers.resize(4);
    race.raceTime = 75.456f;
    race.recordLapTime = 40.0f;
    racer().m_iPlace = 1;
    racer().m_iLaps = 1;
    racer().m_fLastLapEndTime = 40.0f;
    racer().m_fBestLapTime = 35.0f;
    racer().m_fSpeed = 20.0f;
    racer().m_fRevs = 5000.0f;
    Make().Update(0.02f);
    EXPECT_STREQ(Text(Hud::kPosition), "2/4");
    EXPECT_STREQ(Text(Hud::kLap), "2/3");
    // Times are cut to hundredths, not rounded: 75.456 s would otherwise end in 46. The lap time
    // below is the race time less the end of the last lap, 75.456 - 40 = 35.456.
    EXPECT_STREQ(Text(Hud::kTime), "01:15.45");
    EXPECT_STREQ(Text(Hud::kLapTime), "00:35.45");
    EXPECT_STREQ(Text(Hud::kRecord), "REC --:--.--") << "no record yet";
    // The racer's 35 s beats the stored 40 s, so the smaller one is shown.
    EXPECT_STREQ(Text(Hud::kLapRecord), "REC 00:35.00") << "the racer's better lap";
    EXPECT_STREQ(Text(Hud::kSpeed), "30") << "speed shown at 1.5 times metres per second";
    EXPECT_EQ(hud->GetFixed(Hud::kSpeed).m_fValue, 30.0f);
    EXPECT_STREQ(Text(Hud::kRpm), "5000");
    EXPECT_STREQ(Text(Hud::kGear), "0");
    EXPECT_STREQ(Text(Hud::kPickup), "") << "the pickup slot shows no text";
    EXPECT_STREQ(Text(Hud::kPositionText), "POS") << "captions keep their section's text";
    EXPECT_STREQ(Text(Hud::kLapText), "LAP");
}

// Position belongs to the racing modes and records to Time Trial, while the lap display also needs
// more than one lap. In a Time Trial of one lap the lap counter goes but the lap record stays.
TEST_F(HudShows, ModesAndLapCountsChooseWhatIsShown)
{
    WriteHud(kAllTexts);
    const struct {
        int32_t mode;
        int32_t laps;
        bool position, record, lap; // shown
    } cases[] = {
        {GameMode_QuickRace, 3, true, false, true},
        {GameMode_Tournament, 2, true, false, true},
        {GameMode_TimeTrial, 3, false, true, true},
        {GameMode_TimeTrial, 1, false, true, false},
        {GameMode_QuickRace, 1, true, false, false},
        {7, 3, true, false, true}, // any other mode races as a Quick Race
    };
    // One Hud serves all cases, so each update has to set the hidden flags both ways; a flag left
    // over from the case before would fail here.
    Make();
    for (const auto& c : cases) {
        race.mode = c.mode;
        race.laps = c.laps;
        hud->Update(0.02f);
        const std::string what = "mode " + std::to_string(c.mode) + ", " + std::to_string(c.laps) + " laps";
        // A caption has to be hidden together with the value it names, or it would stand alone on
        // the screen.
        for (Hud::Fixed f : {Hud::kPosition, Hud::kPositionText})
            EXPECT_EQ(Hidden(f), !c.position) << what << " " << Hud::kFixedNames[f];
        for (Hud::Fixed f : {Hud::kRecord, Hud::kRecordText, Hud::kLapRecord, Hud::kLapRecordText})
            EXPECT_EQ(Hidden(f), !c.record) << what << " " << Hud::kFixedNames[f];
        for (Hud::Fixed f : {Hud::kLap, Hud::kLapText})
            EXPECT_EQ(Hidden(f), !c.lap) << what << " " << Hud::kFixedNames[f];
        EXPECT_FALSE(Hidden(Hud::kTime)) << what;
    }
}

// A time of 0 stands for no time at all and must not win as the smallest. With neither time
// present the placeholder is shown, with one present that one, and with both the smaller.
TEST_F(HudShows, RecordsTakeTheBetterOfTheRaceAndTheRacer)
{
    SetRecordText("REC ");
    WriteHud(kAllTexts);
    Make();
    const struct {
        float record;
        bool finished;
        float finishTime;
        const char* shown;
    } races[] = {
        {0.0f, false, 0.0f, "REC --:--.--"},
        {80.0f, false, 70.0f, "REC 01:20.00"}, // a finish time counts only once finished
        {80.0f, true, 70.0f, "REC 01:10.00"},
        {80.0f, true, 90.0f, "REC 01:20.00"},
        {0.0f, true, 90.0f, "REC 01:30.00"},
    };
    for (const auto& c : races) {
        race.recordTime = c.record;
        racer().m_bFinished = c.finished;
        racer().m_fFinishTime = c.finishTime;
        hud->Update(0.02f);
        EXPECT_STREQ(Text(Hud::kRecord), c.shown) << c.record << " " << c.finishTime;
    }
    // The same rule for laps: 41 s does not beat the stored 40 s, 39.5 s does, and a best lap
    // counts without any stored record.
    const struct {
        float record, best;
        const char* shown;
    } laps[] = {
        {0.0f, 0.0f, "REC --:--.--"},
        {40.0f, 0.0f, "REC 00:40.00"},
        {40.0f, 41.0f, "REC 00:40.00"},
        {40.0f, 39.5f, "REC 00:39.50"},
        {0.0f, 39.5f, "REC 00:39.50"},
    };
    for (const auto& c : laps) {
        race.recordLapTime = c.record;
        racer().m_fBestLapTime = c.best;
        hud->Update(0.02f);
        EXPECT_STREQ(Text(Hud::kLapRecord), c.shown) << c.record << " " << c.best;
    }
    // The caption alone fills the 16 characters, so neither the percent signs nor a time after it
    // are shown.
    SetRecordText("RECORD TIME IS: %s%n ");
    Make().Update(0.02f);
    EXPECT_STREQ(Text(Hud::kRecord), "RECORD TIME IS: ") << "cut to 16 characters; the caption is data";
}

// After the finish the dials fall at a fixed rate from the value last shown. The racer keeps its
// speed of 20 and its 5000 revs throughout, so the falling values cannot come from the racer.
TEST_F(HudShows, AFinishedRacersDialsRunDown)
{
    WriteHud(kAllTexts);
    race.mode = GameMode_TimeTrial;
    race.raceTime = 95.0f;
    racer().m_fSpeed = 20.0f;
    racer().m_fRevs = 5000.0f;
    racer().m_fLastLapEndTime = 60.0f;
    Make().Update(0.02f);
    EXPECT_STREQ(Text(Hud::kLapTime), "00:35.00");
    racer().m_bFinished = true;
    racer().m_fFinishTime = 90.0f;
    // Speed was shown as 20 * 1.5 = 30 and loses 100 * 0.1 = 10; the revs lose 10000 * 0.1 = 1000
    // of their 5000.
    hud->Update(0.1f);
    EXPECT_STREQ(Text(Hud::kTime), "01:30.00") << "a finished Time Trial shows its finish time";
    EXPECT_STREQ(Text(Hud::kLapTime), "00:00.00");
    EXPECT_FLOAT_EQ(hud->GetFixed(Hud::kSpeed).m_fValue, 20.0f) << "100 per second";
    EXPECT_FLOAT_EQ(hud->GetFixed(Hud::kRpm).m_fValue, 4000.0f) << "10000 per second";
    // Half a second would take 50 from a speed of 20 and 5000 from 4000 revs, so both have to stop
    // at 0.
    hud->Update(0.5f);
    EXPECT_EQ(hud->GetFixed(Hud::kSpeed).m_fValue, 0.0f) << "not below 0";
    EXPECT_EQ(hud->GetFixed(Hud::kRpm).m_fValue, 0.0f);
    // Only the mode changes, and the clock goes from the finish time of 90 s back to the race time
    // of 95 s.
    race.mode = GameMode_QuickRace;
    hud->Update(0.1f);
    EXPECT_STREQ(Text(Hud::kTime), "01:35.00") << "other modes keep the race clock";
}

// A flash starts when the shown lap differs from the one shown before, and lasts half a second.
// The steps build on each other, so their order matters: the 0.3 and 0.2 after the first change
// use up its flash.
TEST_F(HudShows, TheLapFlashesOnlyWhenItChanges)
{
    WriteHud(kAllTexts);
    Make();
    // This reference is used again after Reset, which therefore has to keep the component in
    // place.
    HudComponent& lap = hud->GetFixed(Hud::kLap);
    const struct {
        int32_t laps;
        float dt;
        const char* shown;
        bool flashing;
    } steps[] = {
        {0, 0.1f, "1/3", false}, // the first lap shown never flashes
        {0, 0.1f, "1/3", false},
        {1, 0.1f, "2/3", true},
        {1, 0.3f, "2/3", true},
        {1, 0.2f, "2/3", false}, // 0.5 s on
        {2, 0.1f, "3/3", true},
        {3, 0.5f, "3/3", false}, // never beyond the lap count
    };
    // In the last step a third completed lap still reads "3/3", so no new flash starts, and its
    // 0.5 s ends the flash of the step before.
    for (const auto& s : steps) {
        racer().m_iLaps = s.laps;
        hud->Update(s.dt);
        EXPECT_STREQ(lap.m_szText, s.shown);
        EXPECT_EQ(lap.m_fFlashTimer > 0.0f, s.flashing) << s.laps << " " << lap.m_fFlashTimer;
    }
    hud->Reset();
    // -1 means that no lap has been shown yet. Without it the fall from 3 laps to 0 would count as
    // a change and flash.
    EXPECT_EQ(hud->GetLastLap(), -1);
    racer().m_iLaps = 0;
    hud->Update(0.1f);
    EXPECT_LE(lap.m_fFlashTimer, 0.0f) << "a restarted race shows its first lap without flashing";
}

// The clock starts at 1 and is held there while any countdown is left. Then it loses the time of
// each update, 1 - 0.25 = 0.75, and stops at 0 where a further whole second would make it
// negative.
TEST_F(HudShows, TheGoClockRunsOnlyOnceTheCountdownIsOver)
{
    Make();
    race.countdownLeft = 0.5f;
    hud->Update(0.1f);
    EXPECT_EQ(hud->GetGoTimer(), 1.0f);
    race.countdownLeft = 0.0f;
    hud->Update(0.25f);
    EXPECT_FLOAT_EQ(hud->GetGoTimer(), 0.75f);
    hud->Update(1.0f);
    EXPECT_EQ(hud->GetGoTimer(), 0.0f);
    hud->Reset();
    EXPECT_EQ(hud->GetGoTimer(), 1.0f);
}

using HudDraws = HudTest;

// Each visible character is one quad and the first quad gives the text's top left corner. The
// named edges keep a margin of 0.05, so right-aligned text starts at 0.95 less its width. With
// alignTextRight a numeric position marks the text's end instead: "T:" and eight clock characters
// put the start ten glyphs left of 0.3.
TEST_F(HudDraws, TextsArePlacedByTheirPositionsAndColours)
{
    const float w8 = 8 * kGlyphW; // "00:00.00" at scale 1
    const struct {
        const char* keys;
        int glyphs;
        float x, y;
        uint32_t colour;
    } cases[] = {
        {"positionX=right\npositionY=bottom\nfontScale=2\n", 8, 0.95f - 2 * w8, 0.95f - 2 * kGlyphH, 0xFFFFFFFF},
        {"positionX=left\npositionY=top\n", 8, 0.05f, 0.05f, 0xFFFFFFFF},
        {"", 8, 0.5f - w8 / 2, 0.5f - kGlyphH / 2, 0xFFFFFFFF},
        {"positionX=0.3\npositionY=0.2\nalignTextRight=true\nprefixtext=T:\n", 10, 0.3f - 10 * kGlyphW, 0.2f,
         0xFFFFFFFF},
        {"positionX=0.3\npositionY=0.2\nfontColourOverride=true\nfontColourR=16\nfontColourG=32\nfontColourB=48\n", 8,
         0.3f, 0.2f, 0xFF102030},
        {"positionX=0.3\npositionY=0.2\nprefixtext=%s%n\n", 12, 0.3f, 0.2f, 0xFFFFFFFF}, // data, not a format
    };
    for (const auto& c : cases) {
        WriteHud(std::string("[time]\ntype=text\n") + c.keys);
        Make().Update(0.02f);
        Begin();
        hud->Render();
        const std::vector<Quad> q = Drawn();
        // Asserted rather than expected, as q[0] is read next and an empty result would be read
        // out of bounds.
        ASSERT_EQ(q.size(), static_cast<size_t>(c.glyphs)) << c.keys;
        EXPECT_NEAR(q[0].x0, c.x, 1e-5f) << c.keys;
        EXPECT_NEAR(q[0].y0, c.y, 1e-5f) << c.keys;
        EXPECT_EQ(q[0].colour, c.colour) << c.keys;
    }
}

// Order of precedence for a text's colour: the component's override, then green for records and a
// flashing lap, then the HUD's own colour.
TEST_F(HudDraws, RecordsAreGreenAndSoIsAFlashingLap)
{
    WriteHud("[default]\nfontColourR=200\nfontColourG=100\nfontColourB=50\n"
             "[record]\ntype=text\n[laprecord]\ntype=text\nfontColourOverride=1\nfontColourR=255\n"
             "[lap]\ntype=text\n");
    // Time Trial is the mode in which the record components are not hidden.
    race.mode = GameMode_TimeTrial;
    Make().Update(0.02f);
    // The components are drawn one at a time, so the front quad belongs to the one under test.
    Begin();
    hud->RenderComponent(hud->GetFixed(Hud::kRecord));
    EXPECT_EQ(Drawn().front().colour, 0xFF00FF00u);
    Begin();
    // Only red is given in the section, so 255 joins the 100 and 50 of the default section:
    // 0xFF6432.
    hud->RenderComponent(hud->GetFixed(Hud::kLapRecord));
    EXPECT_EQ(Drawn().front().colour, 0xFFFF6432u) << "a colour of its own wins, its missing channels from default";
    Begin();
    hud->RenderComponent(hud->GetFixed(Hud::kLap));
    EXPECT_EQ(Drawn().front().colour, 0xFFC86432u) << "the HUD's colour";
    // The update above showed lap 0, so this change starts a flash and the lap turns green.
    race.racers[0].m_iLaps = 1;
    hud->Update(0.02f);
    Begin();
    hud->RenderComponent(hud->GetFixed(Hud::kLap));
    EXPECT_EQ(Drawn().front().colour, 0xFF00FF00u);
    EXPECT_EQ(hud->GetFont()->m_uColour, 0xFFC86432u) << "the HUD's colour again afterwards";
}

// Both sections name an image, so there would be something to draw if the hidden flag or the
// missing type were ignored.
TEST_F(HudDraws, HiddenComponentsDrawNothing)
{
    WriteHud("[record]\ntype=text\nimage=icon\n[gear]\nimage=icon\n");
    race.mode = GameMode_QuickRace;
    Make().Update(0.02f);
    Begin();
    hud->Render();
    EXPECT_TRUE(Drawn().empty()) << "record is hidden outside Time Trial, gear has no type";
}

// Draws each kind of component alone and checks the quads left in the batch. A change of texture
// sends earlier quads off, which is why only the needle is left of the speed dial.
TEST_F(HudDraws, DialsBarsAndCells)
{
    NameTexture("needle", MakeTexture(32, 64)); // 0.025 x 0.1
    WriteHud("[speed]\ntype=needle\nimage=dial\nneedleImage=needle\npositionX=0.2\npositionY=0.3\nmin=0\nmax=30\n"
             "needleMaxAngle=90\n"
             "[rpm]\ntype=bar\nbarImage=bar\npositionX=0.1\npositionY=0.8\nmin=0\nmax=10000\nscaleY=2\n"
             "timetrialOffsetX=0.1\n"
             "[pickup]\ntype=subImage\nimage=strip\nmax=3\npositionX=0.6\npositionY=0.1\n");
    race.racers[0].m_fSpeed = 10.0f; // shown as 15 of 30: 45 degrees
    race.racers[0].m_fRevs = 2500.0f;
    Make().Update(0.02f);

    Begin();
    hud->RenderComponent(hud->GetFixed(Hud::kSpeed));
    std::vector<Quad> q = Drawn();
    ASSERT_EQ(q.size(), 1u) << "the dial went with the needle's change of texture";
    EXPECT_NEAR(q[0].CentreX(), 0.2f + 0.05f, 1e-5f) << "turned about its centre, on the dial's centre";
    EXPECT_NEAR(q[0].CentreY(), 0.3f + 0.05f, 1e-5f);
    // The bounds of a rectangle turned by 45 degrees are (width + height) * sin 45 on each side,
    // here about 0.088.
    const float turned = (0.025f + 0.1f) * 0.70710678f;
    EXPECT_NEAR(q[0].Width(), turned, 1e-4f) << "turned by 45 degrees";

    Begin();
    hud->RenderComponent(hud->GetFixed(Hud::kRpm));
    q = Drawn();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(q[0].x0, 0.1f, 1e-6f);
    // 2500 of 10000 leaves a quarter of the 0.1 width. The texture coordinate ends at 0.25 too, so
    // the image is cropped and not squeezed.
    EXPECT_NEAR(q[0].Width(), 0.025f, 1e-6f) << "a quarter of the bar";
    EXPECT_NEAR(q[0].Height(), 0.2f, 1e-6f);
    EXPECT_NEAR(q[0].u1, 0.25f, 1e-6f) << "the left part of its image";
    // No update follows the change of mode, so the Time Trial offset has to be added while
    // drawing: 0.1 + 0.1.
    race.mode = GameMode_TimeTrial;
    Begin();
    hud->RenderComponent(hud->GetFixed(Hud::kRpm));
    EXPECT_NEAR(Drawn()[0].x0, 0.2f, 1e-6f) << "moved in Time Trial";

    Begin();
    // Picks the cell directly. With max 3 the strip has four cells, so cell 2 covers 0.5 to 0.75
    // of it and is 0.1 / 4 wide.
    hud->GetFixed(Hud::kPickup).m_fValue = 2.0f;
    hud->RenderComponent(hud->GetFixed(Hud::kPickup));
    q = Drawn();
    ASSERT_EQ(q.size(), 1u) << "a cell, not the whole image";
    EXPECT_NEAR(q[0].u0, 0.5f, 1e-6f);
    EXPECT_NEAR(q[0].u1, 0.75f, 1e-6f);
    EXPECT_NEAR(q[0].Width(), 0.025f, 1e-6f) << "at its texel size";
    EXPECT_NEAR(q[0].x0, 0.6f, 1e-6f);
}

TEST_F(HudDraws, TheCountdownZoomsItsImages)
{
    WriteHud("[default]\n3Image=three\n2Image=two\n1Image=one\ngoImage=go\n");
    for (const char* name : {"three", "two", "one", "go"})
        NameTexture(name, MakeTexture(8, 8));
    const struct {
        bool started;
        float left, go;
        const char* image; // null: nothing drawn
        std::vector<float> sizes;
        std::vector<uint32_t> alphas;
    } cases[] = {
        {false, 2.5f, 1.0f, "three", {0.75f, 0.675f, 0.6f, 0.525f, 0.45f, 0.375f}, {64, 57, 51, 44, 38, 127}},
        {false, 3.5f, 1.0f, nullptr, {}, {}},
        {false, 3.0f, 1.0f, nullptr, {}, {}},
        {false, 1.5f, 1.0f, "two", {0.75f, 0.675f, 0.6f, 0.525f, 0.45f, 0.375f}, {64, 57, 51, 44, 38, 127}},
        {false, 1.0f, 1.0f, nullptr, {}, {}},
        {false, 0.25f, 1.0f, "one", {0.75f, 0.675f, 0.6f, 0.525f, 0.45f, 0.375f, 0.375f, 0.1875f},
         {32, 28, 25, 22, 19, 16, 12, 63}},
        {true, 0.0f, 1.0f, "go", {0.75f}, {255}},
        {true, 0.0f, 0.0f, nullptr, {}, {}},
    };
    for (const auto& c : cases) {
        race.started = c.started;
        race.countdownLeft = c.left;
        // A new Hud for each case, so the GO clock starts from 1 again.
        Make();
        // A whole second runs the GO clock down to 0, after which the "go" image is no longer
        // drawn.
        if (c.go < 1.0f)
            hud->Update(1.0f);
        Begin();
        hud->Render();
        const std::vector<Quad> q = Drawn();
        const std::string what = (c.started ? "started, " : "") + std::to_string(c.left);
        // The loop below indexes sizes and alphas by quad, so the counts have to agree first.
        ASSERT_EQ(q.size(), c.sizes.size()) << what;
        if (c.image) {
            EXPECT_EQ(DrawBatch::Global().GetTexture().Get(), textures[c.image].Get()) << what;
        }
        for (size_t i = 0; i < q.size(); ++i) {
            EXPECT_NEAR(q[i].Width(), c.sizes[i], 1e-5f) << what << " " << i;
            EXPECT_NEAR(q[i].Height(), c.sizes[i], 1e-5f) << what << " " << i;
            EXPECT_NEAR(q[i].CentreX(), 0.5f, 1e-5f) << what << " " << i;
            EXPECT_NEAR(q[i].CentreY(), 0.5f, 1e-5f) << what << " " << i;
            // The images stay white and fade through the top byte alone.
            EXPECT_EQ(q[i].colour, c.alphas[i] << 24 | 0xFFFFFFu) << what << " " << i;
        }
    }
}

// The box appears when the racer has finished but the race is not over. Time Trial has its own
// text, other modes take postRacePC from the file. A finished Time Trial also leaves out the
// clock, hence 0 component quads against the 8 glyphs of a Quick Race.
TEST_F(HudDraws, AFinishedRacerGetsThePostRaceBox)
{
    WriteHud("[default]\npostRacePC=Go %s%n\ntextBox=box\n[time]\ntype=text\n");
    // The box gets the shared texture so that clock, box and text stay in one batch; a change of
    // texture would send off the quads counted below.
    NameTexture("box", shared);
    race.racers[0].m_bFinished = true;
    const struct {
        int32_t mode;
        bool over;
        size_t components; // quads of the time component
        const char* text;  // null: no box
    } cases[] = {
        {GameMode_TimeTrial, false, 0, "Press ENTER to continue"},
        {GameMode_QuickRace, false, 8, "Go %s%n"},
        {GameMode_QuickRace, true, 8, nullptr},
        {GameMode_TimeTrial, true, 0, nullptr},
    };
    for (const auto& c : cases) {
        race.mode = c.mode;
        race.over = c.over;
        Make().Update(0.02f);
        Begin();
        hud->Render();
        const std::vector<Quad> q = Drawn();
        const std::string what = std::to_string(c.mode) + (c.over ? " over" : "");
        if (!c.text) {
            EXPECT_EQ(q.size(), c.components) << what;
            continue;
        }
        const std::string text = c.text;
        // Spaces draw no quad but still take width: "Press ENTER to continue" has 23 characters
        // and 20 glyphs. The width below therefore uses the full length, at half the glyph size.
        const size_t glyphs = text.size() - std::count(text.begin(), text.end(), ' ');
        ASSERT_EQ(q.size(), c.components + 1 + glyphs) << what;
        const float w = static_cast<float>(text.size()) * kGlyphW * 0.5f, h = kGlyphH * 0.5f;
        // The box comes after the components and before its text, so the text lies on top. It
        // reaches 0.01 beyond the text on each side.
        const Quad& box = q[c.components];
        EXPECT_EQ(box.colour, 0x80FFFFFFu) << what;
        EXPECT_NEAR(box.x0, (1 - w) / 2 - 0.01f, 1e-5f) << what;
        EXPECT_NEAR(box.Width(), w + 0.02f, 1e-5f) << what;
        EXPECT_NEAR(box.y0, 0.95f - h - 0.01f, 1e-5f) << what;
        EXPECT_NEAR(box.Height(), h + 0.02f, 1e-5f) << what;
        EXPECT_NEAR(q[c.components + 1].x0, (1 - w) / 2, 1e-5f) << what;
    }
}

} // namespace
