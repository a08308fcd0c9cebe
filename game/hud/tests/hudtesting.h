// The HUD on the recording device: a 1280 x 640 surface (where power-of-two textures are round
// fractions), "config/hud.ini" written into a data folder of its own, a race whose every value the
// test sets, textures and a font made in memory, and the 2-D batch read back as rectangles. Every texture the test does not name, and the font's glyph
// sheet, are one shared texture, so that a whole HUD frame stays in the batch unbroken.
#pragma once

#include "data/appframehooks.h"
#include "data/racesettings.h"
#include "data/trackdesc.h"
#include "hud/hud.h"
#include "hud/hudrace.h"

#include "recordedsurface.h"
#include "tempdir.h"

#include "kelvane/render/lrfont.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kelvane_lib::test {

struct FakeRace final : HudRace {
    int32_t GetMode() const override { return mode; }
    int32_t GetLapCount() const override { return laps; }
    float GetRaceTime() const override { return raceTime; }
    float GetRecordTime() const override { return recordTime; }
    float GetRecordLapTime() const override { return recordLapTime; }
    int GetPlayerCount() const override { return static_cast<int>(racers.size()); }
    HudRacer GetRacer(int i) const override { return racers[static_cast<size_t>(i)]; }
    bool IsRaceStarted() const override { return started; }
    bool IsRaceOver() const override { return over; }
    float GetCountdownLength() const override { return countdownLength; }
    float GetCountdownLeft() const override { return countdownLeft; }
    float GetRaceStart() const override { return raceStart; }
    float GetRaceEnd() const override { return raceEnd; }
    int GetCheckpointCount() const override { return static_cast<int>(checkpoints.size()); }
    float GetCheckpoint(int i) const override { return checkpoints[static_cast<size_t>(i)]; }
    const LevelDesc* GetTrackDesc() const override { return desc.get(); }
    lSharedPtr<TrackSplines> GetTrackSplines() const override { return splines; }

    int32_t mode = GameMode_QuickRace;
    int32_t laps = 3;
    float raceTime = 0.0f;
    float recordTime = 0.0f;
    float recordLapTime = 0.0f;
    std::vector<HudRacer> racers{HudRacer()};
    bool started = false;
    bool over = false;
    float countdownLength = 4.0f;
    float countdownLeft = 0.0f;
    float raceStart = 0.0f;
    float raceEnd = 0.0f;
    std::vector<float> checkpoints;
    std::unique_ptr<LevelDesc> desc = std::make_unique<LevelDesc>();
    lSharedPtr<TrackSplines> splines;
};

// One quad of the batch in fractions of the surface.
struct Quad {
    float x0, y0, x1, y1; // bounds
    float u0, v0, u1, v1;
    uint32_t colour;
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
    float CentreX() const { return (x0 + x1) / 2; }
    float CentreY() const { return (y0 + y1) / 2; }
};

RcPtr<lrTextureResourcePC> MakeTexture(uint32_t width, uint32_t height, uint32_t argb = 0xFFFFFFFF);

// Glyphs of 15 x 30 pixels (spaces 15 wide, nothing drawn) on the sheet; 30-pixel lines. On the
// test surface the font's scale is 640 / 600, so a glyph is a whole 16 x 32 pixels.
lrFont* MakeFont(const RcPtr<lrTextureResourcePC>& sheet);

class HudTest : public testing::Test {
protected:
    // Glyph width and line height at the HUD's font size 1.
    static constexpr float kGlyphW = 16.0f / 1280.0f;
    static constexpr float kGlyphH = 32.0f / 640.0f;

    void SetUp() override;
    void TearDown() override;

    void WriteHud(const std::string& text);
    // A texture of its own for the name; any other name gives the shared one (128 x 64: 0.1 x 0.1).
    void NameTexture(const std::string& name, RcPtr<lrTextureResourcePC> texture) { textures[name] = texture; }
    // The HUD for player 0 of the race; its log lines go to `log`.
    Hud& Make();
    // What the batch holds now, emptied first by Begin.
    void Begin();
    std::vector<Quad> Drawn() const;

    std::optional<RecordedSurface> surface;
    TempDir data;
    FakeRace race;
    std::unique_ptr<Hud> hud;
    std::string log;
    RcPtr<lrTextureResourcePC> shared = MakeTexture(128, 64);
    std::map<std::string, RcPtr<lrTextureResourcePC>> textures;
    std::vector<std::string> requestedTextures;
    std::vector<std::string> requestedFonts;
    bool fontLoads = true;
    AppFrameHooks savedFrameHooks;
};

} // namespace Kelvane_lib::test
