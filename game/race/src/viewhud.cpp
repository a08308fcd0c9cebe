// The race view's text overlay: wrong way, the finishing rows or the Time Trial pages, the HUD, the
// disqualified notice, render statistics, the fade to black and the out-of-bounds notice.
#include "race/view.h"

#include "viewcanvas.h"
#include "data/descriptions.h"
#include "data/gamelinks.h"
#include "data/options.h"
#include "data/ranking.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"
#include "level/level.h"
#include "race/player.h"
#include "race/vehicle.h"
#include "race/world.h"
#include "race/worldhooks.h"

#include <cstdio>
#include <cstring>

namespace Kelvane_lib {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFFB4B4B4u;
constexpr uint32_t kOlive = 0xFF64821Eu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kWarning = 0xFFFF0900u;
// These lie far outside the 0 to 1 of screen fractions, so they cannot be confused with a real
// position.
constexpr float kNear = -101.0f;
constexpr float kCentre = -103.0f;
constexpr int kRecordRows = 5;

// Holds the formatted time in its own buffer. A temporary lasts until the end of the full
// expression, so TimeText(t).text may be passed straight to Print but must not be kept.
struct TimeText {
    explicit TimeText(float seconds) { FormatRaceTime(text, sizeof text, seconds); }
    char text[32];
};

// The racer's name as the results show it.
lString RacerName(const Player& p)
{
    // A computer rider is listed under its vehicle's name, or a blank one if the vehicle has no
    // description.
    if (p.IsCPU()) {
        const VehicleDesc* desc = p.GetVehicle()->GetDesc();
        return lString(desc ? desc->GetName() : "");
    }
    return GetPlayerName();
}

// A row's name, cut to its store even when a save left no terminator.
lString RowName(const Ranking& row)
{
    // The extra byte is for the terminator, so a name that fills the whole store keeps its last
    // character.
    char name[Ranking::kNameSize + 1];
    std::memcpy(name, row.m_szName, Ranking::kNameSize);
    name[Ranking::kNameSize] = '\0';
    return lString(name);
}

// The format must take exactly one int. Text beyond 31 characters is cut.
void Printf(OverlayCanvas& canvas, float x, float y, const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    canvas.Print(x, y, text);
}

} // namespace

// The order is the layering: the fade covers the results and HUD drawn before it, while the
// out-of-bounds notice comes last and stays readable over black.
void View::RenderHud()
{
    OverlayCanvas& canvas = GetOverlayCanvas();
    if (!m_pPlayer) {
        canvas.Print(kNear, kNear, "No player");
        return;
    }
    const Player& p = *m_pPlayer;
    const bool racing = !p.IsDisqualified() && !p.HasFinished();
    // UpdateWrongWay collects this time, so a brief turn against the track shows nothing until it
    // has lasted more than two seconds.
    if (racing && m_fWrongWayTime > 2.0f) {
        canvas.SetColour(kWarning);
        canvas.Print(kCentre, 0.25f, GetWrongWayText().CStr());
        canvas.SetColour(kWhite);
    }

    // Called even while this player is still racing, since others may have finished already.
    RenderFinishRows();

    canvas.SetColour(kWhite);
    if (m_pHud)
        if (void (*render)(RaceHud*) = GetWorldHooks().renderHud)
            render(m_pHud);

    if (p.IsDisqualified()) {
        canvas.SetColour(kRed);
        canvas.Print(kCentre, 0.25f, GetDisqualifiedText().CStr());
    }

    const Level* level = m_pWorld->GetLevel();
    const LevelDesc* track = GameData::GetLevelDesc(m_pWorld->GetTrackIndex());
    if (level && track && track->enableRenderStats) {
        // Red means over the track's limit; a count equal to it is still green.
        canvas.SetColour(level->GetTrianglesDrawn() > track->maxTris ? kRed : kGreen);
        Printf(canvas, 0.05f, 0.1f, "Tris %d", level->GetTrianglesDrawn());
        canvas.SetColour(level->GetVerticesDrawn() > track->maxVerts ? kRed : kGreen);
        Printf(canvas, 0.05f, 0.15f, "Verts %d", level->GetVerticesDrawn());
    }
    canvas.SetColour(kWhite);

    if (m_iFadeState == kFadingIn || m_iFadeState == kFadingOut || m_iFadeState == kBlack) {
        // Only the top byte is set, which makes the rectangle black with varying opacity: a fade
        // of 0.5 gives 127, or 0x7F000000.
        const uint32_t alpha = static_cast<uint32_t>(static_cast<int>(m_fFadeAlpha * 255.0f)) & 0xFFu;
        canvas.DrawRect(0, 0.0f, 0.0f, 1.0f, 1.0f, alpha << 24);
    }

    if (racing && m_fResetMessageTime > 0.0f) {
        canvas.SetColour(kWarning);
        canvas.Print(kCentre, kCentre, "OUT OF BOUNDS");
        canvas.SetColour(kWhite);
    }
}

// Draws one row for each finished racer, or the time trial page chosen by m_iResultsStep. Scale
// changes are undone on every pass, so the headline is measured and printed at the caller's scale
// whichever row it falls on.
void View::RenderFinishRows()
{
    OverlayCanvas& canvas = GetOverlayCanvas();
    const float kept = canvas.GetScale();
    canvas.SetScaleRelative(0.6f, 800, 600);
    float tw = 0.0f, th = 0.0f;
    // Measured at the scale of the rows, this sample sets how far right of the time the name
    // column starts; its trailing space is the gap.
    canvas.GetTextExtent(tw, th, "22:22.22 ");
    canvas.SetScale(kept);

    const int count = m_pWorld->GetPlayerCount();
    const bool timeTrialPage = m_pWorld->GetMode() == GameMode_TimeTrial && !m_pPlayer->IsDisqualified();
    for (int k = 0; k < count; ++k) {
        const Player& p = *m_pWorld->GetPlayerByPlace(k);
        if (!p.HasFinished())
            continue;
        canvas.SetColour(&p == m_pPlayer ? kWhite : kGrey);
        const TimeText time(p.GetFinishTime());
        const float s = canvas.GetScale();
        if (timeTrialPage) {
            if (m_iResultsStep == 0)
                RenderLapTable();
            else if (m_iResultsStep == 1)
                RenderRecords();
        } else {
            float w = 0.0f, h = 0.0f;
            if (&p == m_pPlayer && !p.IsDisqualified()) {
                canvas.GetTextExtent(w, h, "FINISHED");
                canvas.Print(kCentre, 0.25f, "FINISHED");
                // The loop index is already a zero-based place, as GetOrdinalSuffix expects.
                canvas.Print(kCentre, 0.25f + h, GetOrdinalSuffix(k));
            }
            canvas.SetScaleRelative(0.6f, 800, 600);
            canvas.GetTextExtent(w, h, time.text);
            // Centres a block of count rows on the middle of the screen: four rows of height 0.05
            // start at 0.4 and the last is at 0.55. The slot follows the place, so a row does not
            // move as others finish.
            const float y = 0.5f - static_cast<float>(count) * h * 0.5f + static_cast<float>(k) * h;
            Printf(canvas, 0.05f, y, "%d:", k + 1);
            canvas.Print(0.09f, y, time.text);
            canvas.Print(tw + 0.09f, y, RacerName(p).CStr());
        }
        canvas.SetScale(s);
    }
}

void View::RenderLapTable()
{
    OverlayCanvas& canvas = GetOverlayCanvas();
    const Player& p = *m_pPlayer;
    const int laps = m_pWorld->GetLapCount();
    const float L = static_cast<float>(laps);
    const float best = p.CalcBestLapTime();
    const float recordLap = m_pWorld->GetRecordLapTime();
    float w = 0.0f, h = 0.0f;
    for (int i = 0; i < laps; ++i) {
        // Lap end times run from the start of the race, so each lap is a difference: ends of 30
        // and 62 seconds make the second lap 32.
        const float lap = p.GetLapEndTime(i) - (i > 0 ? p.GetLapEndTime(i - 1) : 0.0f);
        canvas.SetColour(kOlive);
        char label[32];
        std::snprintf(label, sizeof label, "LAP %d", i + 1);
        canvas.GetTextExtent(w, h, label);
        canvas.Print(0.5f - (w + 0.1f), 0.5f - L * h * 0.5f + static_cast<float>(i) * h, label);
        // Green needs both a lap that beats the record, or no record at all, and an exact match
        // with the best lap; two equal best laps are both marked.
        if ((recordLap > lap || recordLap == 0.0f) && lap == best)
            canvas.SetColour(kGreen);
        const TimeText text(lap);
        canvas.GetTextExtent(w, h, text.text);
        canvas.Print(0.5f, 0.5f - L * h * 0.5f + static_cast<float>(i) * h, text.text);
    }
    canvas.SetColour(kOlive);
    canvas.GetTextExtent(w, h, "TOTAL");
    // The factor L + 1 leaves a blank line above the total: three laps fill rows 0 to 2 and the
    // total sits on row 4.
    canvas.Print(0.5f - (w + 0.1f), 0.5f - L * h * 0.5f + (L + 1.0f) * h, "TOTAL");
    const float record = m_pWorld->GetRecordTime();
    const float finish = p.GetFinishTime();
    if (record > finish || record == 0.0f)
        canvas.SetColour(kGreen);
    const TimeText total(finish);
    canvas.GetTextExtent(w, h, total.text);
    canvas.Print(0.5f, 0.5f - L * h * 0.5f + (L + 1.0f) * h, total.text);
    canvas.SetColour(kGreen);
    // Both notices can show together, so the second has its own line lower down.
    if (record == 0.0f || record > finish)
        canvas.Print(kCentre, 0.25f, "New Best Time");
    if (recordLap == 0.0f || recordLap > best)
        canvas.Print(kCentre, 0.3f, "New Best Lap");
}

// Shows five ranked rows with best total times on the left and best laps on the right. The track
// name is printed before the scale changes, so it keeps the caller's size.
void View::RenderRecords()
{
    OverlayCanvas& canvas = GetOverlayCanvas();
    const Player& p = *m_pPlayer;
    canvas.SetColour(kOlive);
    if (const LevelDesc* track = GameData::GetLevelDesc(m_pWorld->GetTrackIndex()))
        canvas.Print(kCentre, 0.1f, track->name.CStr());
    const float s1 = canvas.GetScale();
    canvas.SetScaleRelative(0.6f, 800, 600);
    canvas.Print(0.05f, 0.3f, "Rank");
    canvas.Print(0.25f, 0.3f, "Best Times");
    canvas.Print(0.7f, 0.3f, "Best Laps");

    GameMenu* menu = m_pWorld->GetMenu();
    const lString name = RacerName(p);
    const float best = p.CalcBestLapTime();
    for (int i = 0; i < kRecordRows; ++i) {
        const float y = 0.4f + static_cast<float>(i) * 0.11f;
        canvas.SetColour(kOlive);
        Printf(canvas, 0.05f, y, "%d", i + 1);
        // The tables are flat with five rows per track, so track 2, row 3 is entry 13. Without a
        // menu the index is -1, and only the rank numbers appear.
        const int r = menu ? kRecordRows * menu->GetTrack() + i : -1;
        // Rows beyond the tables (a chosen track past the last one that has records) have none to show.
        const Ranking* bestTime = r >= 0 ? menu->GetBestTime(r) : nullptr;
        const Ranking* bestLap = r >= 0 ? menu->GetBestLap(r) : nullptr;
        if (!bestTime || !bestLap)
            continue;

        const Ranking& time = *bestTime;
        // The time must match exactly and the name too, so another racer's equal time is not
        // marked. An older row by the same player with the same time would be.
        if (time.m_fTime == p.GetFinishTime() && NameEquals(RowName(time).CStr(), name))
            canvas.SetColour(kGreen);
        // A zero time marks an empty slot, which gets dashes and no name.
        if (time.m_fTime == 0.0f) {
            canvas.Print(0.35f, y, "--:--.--");
        } else {
            canvas.Print(0.08f, y, RowName(time).CStr());
            canvas.Print(0.35f, y, TimeText(time.m_fTime).text);
        }

        // Set again so that a green time entry does not colour the lap entry beside it.
        canvas.SetColour(kOlive);
        const Ranking& lap = *bestLap;
        // In the lap table m_fTime holds a lap time, so it is compared with the best lap and not
        // with the finish time.
        if (lap.m_fTime == best && NameEquals(RowName(lap).CStr(), name))
            canvas.SetColour(kGreen);
        float w = 0.0f, h = 0.0f;
        if (lap.m_fTime == 0.0f) {
            canvas.GetTextExtent(w, h, "--:--.--");
            canvas.Print(0.95f - w, y, "--:--.--");
        } else {
            canvas.Print(0.6f, y, RowName(lap).CStr());
            const TimeText text(lap.m_fTime);
            canvas.GetTextExtent(w, h, text.text);
            // Right-aligned by its measured width: a text 0.15 wide starts at 0.8.
            canvas.Print(0.95f - w, y, text.text);
        }
    }
    canvas.SetScale(s1);
}

} // namespace Kelvane_lib
