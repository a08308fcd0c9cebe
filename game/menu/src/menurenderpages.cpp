// The bodies of the carousel pages (cups, tracks, vehicles and their records) and of the display pages
// (results, standings, the celebrations, credits and the name entry).
#include "menu/menu.h"

#include "menudraw.h"
#include "menupagedraw.h"
#include "textmacros.h"
#include "data/cupdesc.h"
#include "data/descriptions.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"
#include "menu/menuservices.h"

#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrfont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Kelvane_lib {

namespace {

// Both row colours carry full alpha, so table rows that use them do not fade in with m_iFadeAlpha.
constexpr uint32_t kOddRow = 0xFF5A6E19;
constexpr uint32_t kEvenRow = 0xFF829623;

uint32_t RowColour(int r) { return (r & 1) ? kOddRow : kEvenRow; }

using Expanded = ExpandedText;

// The column headers of the tables are drawn as menu.ini gives them, without macros.
const char* Header(const Menu& m, int text) { return m.m_texts[text].CStr(); }

// Ends the text at the right margin, 0.95. The width is measured with the font scale in force, so
// canvas.Use has to come first.
void PrintRight(const MenuCanvas& canvas, float y, const char* text)
{
    float w, h;
    canvas.Extent(text, &w, &h);
    canvas.Print(0.95f - w, y, text);
}

// A negative x is not a position but asks for right alignment; callers pass -1 for the last
// column.
void PrintTime(const MenuCanvas& canvas, float x, float y, float seconds)
{
    char time[16];
    FormatMenuTime(time, seconds);
    if (x < 0.0f)
        PrintRight(canvas, y, time);
    else
        canvas.Print(x, y, time);
}

float Height(const MenuCanvas& canvas, const char* text)
{
    float w, h;
    canvas.Extent(text, &w, &h);
    return h;
}

void DrawConfetti(const Menu& m)
{
    // Both the service and the individual showers may be missing, and each is tested before the
    // call.
    const MenuServices& services = GetMenuServices();
    if (services.renderConfetti)
        for (Confetti* shower : m.m_pConfetti)
            if (shower)
                services.renderConfetti(shower);
}

// Locked entries show darkened with the padlock and only the change hint; open ones both hints.
void DrawLockOrHints(const MenuCanvas& canvas, const MenuColours& colours, bool unlocked)
{
    if (!unlocked) {
        // The dark sheet covers whatever has been drawn so far, so the entry's picture must come
        // before this call. The padlock and the hints follow the sheet and keep their full
        // brightness, as does the name the callers print afterwards.
        lrDrawHelp::DrawRect(lrDraw_Flush, 0.0f, 0.0f, 1.0f, 1.0f, 0x88000000);
        canvas.menu.DrawLockModel();
        DrawChangeHint(canvas, colours, false);
    } else {
        DrawSelectHint(canvas, colours);
        DrawChangeHint(canvas, colours, true);
    }
}

void DrawEntryName(const MenuCanvas& canvas, const MenuColours& colours, const lString& name)
{
    Menu& m = canvas.menu;
    canvas.Use(m.m_fHelpFontScale, colours.text);
    const Expanded text(m, name);
    canvas.Print(lrFont::kCentre, 0.95f - Height(canvas, text), text);
}

void DrawTrackRecords(const MenuCanvas& canvas, int track)
{
    Menu& m = canvas.menu;
    // Both tables hold five rows per track with the best one first, so track 3 starts at row 15. A
    // track whose row is outside either table shows a time of 0 for both lines.
    const int row = 5 * track;
    const bool known = row >= 0 && row < m.m_bestTimes.Size() && row < m.m_bestLaps.Size();
    const float best = known ? m.m_bestTimes[row].m_fTime : 0.0f;
    const float lap = known ? m.m_bestLaps[row].m_fTime : 0.0f;
    char time[16], line[48];
    FormatMenuTime(time, best);
    std::snprintf(line, sizeof line, "Best Time: %s", time);
    m.DrawBoxedText(canvas.font, lrFont::kCentre, 0.15f, line);
    FormatMenuTime(time, lap);
    std::snprintf(line, sizeof line, "Best Lap: %s", time);
    m.DrawBoxedText(canvas.font, lrFont::kCentre, 0.2f, line);
}

void DrawTournamentRankings(const MenuCanvas& canvas, const MenuColours& colours, int cup)
{
    Menu& m = canvas.menu;
    const TournamentDesc* desc = cup >= 0 && cup < m.m_iCupCount ? GameData::GetTournamentDesc(cup) : nullptr;
    if (!desc)
        return;
    // The records lie in one flat table: each cup has a row for its overall result, followed by
    // one row per track. After cups of 4 and 3 tracks, the third cup's own row is 5 + 4 = 9 and
    // its tracks start at row 10. Changing the number of tracks in a cup therefore shifts the rows
    // of the cups after it.
    int first = 0;
    for (int c = 0; c < cup; ++c)
        if (const TournamentDesc* before = GameData::GetTournamentDesc(c))
            first += 1 + before->tracks.Size();
    const RankingArray& records = m.m_tournamentRecords;
    // Gives null for a row outside the table, so a record table shorter than the cup list leaves
    // gaps instead of being read past its end.
    const auto row = [&](int i) -> const Ranking* { return i >= 0 && i < records.Size() ? &records[i] : nullptr; };

    canvas.Use(m.m_fTitleFontScale, colours.text);
    canvas.Print(lrFont::kCentre, 0.19f, m.m_playerName.CStr());
    m.DrawBoxedText(canvas.font, lrFont::kCentre, 0.38f, Expanded(m, desc->name));
    const Ranking* standing = row(first);
    // An overall time of 0 means the cup has no result yet, and the ranking line is left out.
    if (standing && standing->m_fTime > 0.0f) {
        char line[Menu::kExpandSize + 16];
        std::snprintf(line, sizeof line, "%s %s", static_cast<const char*>(Expanded(m, m.m_texts[MenuText_Ranking])),
                      GetOrdinalText(standing->m_iPlace));
        m.DrawBoxedText(canvas.font, lrFont::kCentre, 0.28f, line);
    }
    const int n = desc->tracks.Size();
    if (n > 0) {
        canvas.Use(m.m_fHelpFontScale, colours.text);
        // The heading and n rows share a height of 0.3 around 0.65. With 4 tracks s = 0.06, and
        // the integer division 5 / 2 = 2 puts the heading at 0.53 and the last row at 0.77.
        const float s = 0.3f / static_cast<float>(n + 1);
        const float yh = 0.65f - static_cast<float>((n + 1) / 2) * s;
        canvas.Print(0.05f, yh, Header(m, MenuText_Circuit));
        canvas.Print(0.5f, yh, Header(m, MenuText_Ranking));
        canvas.Print(0.7f, yh, "Laps");
        PrintRight(canvas, yh, Header(m, MenuText_Time));
        for (int r = 0; r < n; ++r) {
            const float y = yh + static_cast<float>(r + 1) * s;
            canvas.Use(m.m_fHelpFontScale, RowColour(r));
            const LevelDesc* track = GameData::GetLevelDesc(desc->tracks[r]);
            // A track without a description loses only its name; its result is still printed.
            if (track)
                canvas.Print(0.05f, y, Expanded(m, track->name));
            const Ranking* record = row(first + 1 + r);
            const float time = record ? record->m_fTime : 0.0f;
            // A missing record gives time 0, so the test on time also keeps record from being read
            // when it is null. The place counts from 0, and a negative one prints a dash.
            canvas.Print(0.5f, y, time != 0.0f && record->m_iPlace >= 0 ? GetOrdinalText(record->m_iPlace) : "-");
            char laps[16];
            std::snprintf(laps, sizeof laps, "%d", desc->numLaps);
            canvas.Print(0.7f, y, time != 0.0f ? laps : "-");
            PrintTime(canvas, -1.0f, y, time);
        }
    }
    DrawChangeHint(canvas, colours, false);
}

void DrawTimeTrialRankings(const MenuCanvas& canvas, const MenuColours& colours, int track)
{
    Menu& m = canvas.menu;
    const LevelDesc* desc = track >= 0 && track < m.m_iTrackCount ? GameData::GetLevelDesc(track) : nullptr;
    canvas.Use(m.m_fTitleFontScale, colours.text);
    if (desc)
        canvas.Print(lrFont::kCentre, 0.17f, Expanded(m, desc->name));
    const RankingArray& times = m.m_bestTimes;
    const RankingArray& laps = m.m_bestLaps;
    // Only the lower bound of track is tested here; rows past the end of a table are caught by the
    // row function below.
    if (times.Size() > 0 && track >= 0) {
        canvas.Use(m.m_fHelpFontScale, colours.text);
        const auto row = [](const RankingArray& table, int i) -> const Ranking* {
            return i < table.Size() ? &table[i] : nullptr;
        };
        // Starts from the placeholder so the height is sensible without any records, then grows to
        // the tallest name in the best times.
        float mh = Height(canvas, "--:--.--");
        for (int r = 0; r < 5; ++r)
            if (const Ranking* best = row(times, 5 * track + r))
                mh = std::max(mh, Height(canvas, best->m_szName));
        // Starts 0.01 above the headings at 0.3 and ends at 0.81 + mh, just under the last row,
        // which is printed at 0.8. At -0.05 and 1.1 wide, its left and right edges lie off the
        // screen.
        DrawSelectionPanel(canvas.Screen(MenuScreen_SelectionBox), false, -0.05f, 0.29f, 1.1f, mh + 0.52f, 0x80FFFFFF);
        canvas.Print(0.05f, 0.3f, Header(m, MenuText_Ranking));
        canvas.Print(0.2f, 0.3f, "Best Times");
        canvas.Print(0.7f, 0.3f, "Best Laps");
        for (int r = 0; r < 5; ++r) {
            const float y = 0.4f + 0.1f * static_cast<float>(r);
            canvas.Use(m.m_fHelpFontScale, RowColour(r));
            char place[16];
            std::snprintf(place, sizeof place, "%d", r + 1);
            canvas.Print(0.05f, y, place);
            if (const Ranking* best = row(times, 5 * track + r)) {
                // A time of 0 marks an unused row: the name is left out, while the time column is
                // still filled.
                if (best->m_fTime != 0.0f)
                    canvas.Print(0.08f, y, best->m_szName);
                PrintTime(canvas, 0.35f, y, best->m_fTime);
            }
            if (const Ranking* lap = row(laps, 5 * track + r)) {
                if (lap->m_fTime != 0.0f)
                    canvas.Print(0.55f, y, lap->m_szName);
                PrintTime(canvas, -1.0f, y, lap->m_fTime);
            }
        }
    }
    DrawChangeHint(canvas, colours, false);
}

// The table of a Tournament race or of the cup standings: ordinal, name, points and time.
void DrawPointsTable(const MenuCanvas& canvas, const MenuColours& colours, const RankingArray& rows, bool standings,
                     uint32_t (*colourOf)(const Menu&, const MenuColours&, int, const Ranking&))
{
    Menu& m = canvas.menu;
    const int n = rows.Size();
    // Counting the heading as a row keeps the divisor above zero, so an empty table draws just its
    // headings. With 9 rows s = 0.05, the heading is at 0.5 - 5 * 0.05 = 0.25 and the last row at
    // 0.7.
    const float s = 0.5f / static_cast<float>(n + 1);
    const float yh = 0.5f - static_cast<float>((n + 1) / 2) * s;
    canvas.Use(m.m_fHelpFontScale, colours.text);
    canvas.Print(0.05f, yh, Header(m, standings ? MenuText_Ranking : MenuText_Position));
    canvas.Print(0.225f, yh, Header(m, MenuText_Name));
    if (standings) {
        const char* points = Header(m, MenuText_TotalPoints);
        float w, h;
        canvas.Extent(points, &w, &h);
        // Shifted left by a third of its width, as the values below start at 0.55 and are much
        // shorter than this heading may be.
        canvas.Print(0.55f - w / 3.0f, yh, points);
        PrintRight(canvas, yh, Header(m, MenuText_TotalTime));
    } else {
        canvas.Print(0.55f, yh, Header(m, MenuText_Points));
        PrintRight(canvas, yh, Header(m, MenuText_Time));
    }
    for (int r = 0; r < n; ++r) {
        const Ranking& row = rows[r];
        const float y = yh + static_cast<float>(r + 1) * s;
        // The caller decides how rows stand out: PlayerHighlighted picks the player's row,
        // PodiumColours the first three.
        canvas.Use(m.m_fHelpFontScale, colourOf(m, colours, r, row));
        // The ordinal is taken from the row's index, from 0, so the array must already be in
        // finishing order; nothing is sorted here.
        canvas.Print(0.05f, y, GetOrdinalText(r));
        canvas.Print(0.225f, y, Expanded(m, row.m_szName));
        char points[16];
        std::snprintf(points, sizeof points, "%d", row.m_iPoints);
        canvas.Print(0.55f, y, points);
        PrintTime(canvas, -1.0f, y, row.m_fTime);
    }
}

// The player is recognised by vehicle, not by name, so each vehicle may appear only once in a
// table for a single row to light up.
uint32_t PlayerHighlighted(const Menu& m, const MenuColours& colours, int, const Ranking& row)
{
    return row.m_iVehicle == m.m_iVehicle ? colours.active : colours.item;
}

uint32_t PodiumColours(const Menu& m, const MenuColours& colours, int r, const Ranking&)
{
    static const uint32_t kPodium[3] = {0x00FF00, 0xFFFF00, 0xFF00FF};
    // The podium colours hold no alpha of their own; the menu's fade alpha is added here. Rows
    // from the fourth on use the ordinary item colour.
    return r < 3 ? WithAlpha(kPodium[r], m.m_iFadeAlpha) : colours.item;
}

void DrawResults(const MenuCanvas& canvas, const MenuColours& colours)
{
    Menu& m = canvas.menu;
    const RankingArray& rows = m.m_lastRace;
    const int n = rows.Size();
    if (m.m_mode == GameMode_Tournament) {
        DrawPointsTable(canvas, colours, rows, false, &PlayerHighlighted);
    } else if (n > 0) {
        // Divides by n, which the test above keeps from being zero. With 4 rows s = 0.125 and the
        // heading is at 0.25; the rows start two line heights below it.
        const float s = 0.5f / static_cast<float>(n);
        const float yh = 0.5f - static_cast<float>(n / 2) * s;
        canvas.Use(m.m_fMenuFontScale, colours.text);
        canvas.Print(0.1f, yh, Header(m, MenuText_Name));
        const char* time = Header(m, MenuText_Time);
        float tw, th;
        canvas.Extent(time, &tw, &th);
        // The heading ends at 0.90 while the times end at 0.95. The name heading is set in by the
        // same 0.05 from the names on the left.
        canvas.Print(0.95f - tw - 0.05f, yh, time);
        for (int r = 0; r < n; ++r) {
            const float y = yh + 2.0f * th + static_cast<float>(r) * s;
            canvas.Use(m.m_fMenuFontScale, PlayerHighlighted(m, colours, r, rows[r]));
            canvas.Print(0.05f, y, Expanded(m, rows[r].m_szName));
            PrintTime(canvas, -1.0f, y, rows[r].m_fTime);
        }
    }
    DrawSelectHint(canvas, colours);
}

// The name of a cup or track on a panel at the bottom, raised by lift line heights.
void DrawBoxedName(const MenuCanvas& canvas, const lString& name, float lift)
{
    Menu& m = canvas.menu;
    const Expanded text(m, name);
    float w, h;
    canvas.Extent(text, &w, &h);
    // y is the top of the text, so a lift of 1 rests the line on 0.95, and 2.5 leaves one and a
    // half lines free beneath it. The height depends on the font scale the caller has set.
    m.DrawBoxedText(canvas.font, 0.5f - w / 2.0f, 0.95f - lift * h, text);
}

// The cup is drawn first and the confetti and texts over it. Confetti falls only for rows 0 to 2
// of the standings, the same limit that lets ShowsTitle print the title.
void DrawWon(const MenuCanvas& canvas, const MenuColours& colours)
{
    Menu& m = canvas.menu;
    m.DrawCupCarousel(m.m_iCup, m.m_fPreviewAngle, 0.0f);
    if (m.FindPlayerStanding() < 3)
        DrawConfetti(m);
    canvas.Use(m.m_fHelpFontScale, colours.text);
    m.DrawBoxedText(canvas.font, lrFont::kCentre, 0.25f, Expanded(m, m.m_texts[MenuText_FinalPlace]));
    if (const TournamentDesc* cup = m.m_iCup >= 0 && m.m_iCup < m.m_iCupCount ? GameData::GetTournamentDesc(m.m_iCup)
                                                                              : nullptr)
        DrawBoxedName(canvas, cup->name, 1.0f);
    DrawSelectHint(canvas, colours);
}

void DrawUnlocked(const MenuCanvas& canvas, const MenuColours& colours)
{
    Menu& m = canvas.menu;
    canvas.Use(m.m_fHelpFontScale, colours.text);
    // A negative index means nothing of that kind was unlocked. Only the first match is shown, in
    // the order vehicle, track, cup, so several unlocks have to be presented one after another. A
    // vehicle gets no name panel here.
    if (m.m_iUnlockedVehicle >= 0) {
        m.DrawVehicleCarousel(m.m_iUnlockedVehicle, m.m_fPreviewAngle, 0.0f);
    } else if (m.m_iUnlockedTrack >= 0) {
        m.DrawTrackImage(m.m_iUnlockedTrack, 0.0f);
        if (const LevelDesc* track = GameData::GetLevelDesc(m.m_iUnlockedTrack))
            DrawBoxedName(canvas, track->name, 2.5f);
    } else if (m.m_iUnlockedCup >= 0) {
        m.DrawCupCarousel(m.m_iUnlockedCup, m.m_fPreviewAngle, 0.0f);
        if (const TournamentDesc* cup = GameData::GetTournamentDesc(m.m_iUnlockedCup))
            DrawBoxedName(canvas, cup->name, 2.5f);
    }
    DrawSelectHint(canvas, colours);
}

void DrawCredits(const MenuCanvas& canvas, const MenuColours& colours)
{
    Menu& m = canvas.menu;
    // The scroll value is the top of the whole roll, and y walks down from it through each block.
    // A block with 3 names takes 0.02 + 0.1 + 3 * 0.08 = 0.36.
    float y = m.m_fCreditsScroll;
    for (const Credits& block : m.m_credits) {
        y += 0.02f;
        canvas.Use(m.m_fMenuFontScale, colours.active);
        canvas.Print(lrFont::kCentre, y, Expanded(m, block.title));
        y += 0.1f;
        canvas.Use(m.m_fMenuFontScale, colours.text);
        for (const lString& line : block.names) {
            canvas.Print(lrFont::kCentre, y, Expanded(m, line));
            y += 0.08f;
        }
    }
    // By now y is the lower end of the roll. Once that is 0.2 above the screen, the roll starts
    // again from the bottom edge, so its length sets how long a round takes and no constant needs
    // changing when names are added.
    if (y < -0.2f)
        m.m_fCreditsScroll = 1.0f;
    DrawSelectHint(canvas, colours);
}

void DrawEnterName(const MenuCanvas& canvas, const MenuColours& colours)
{
    Menu& m = canvas.menu;
    DrawSelectHint(canvas, colours, m.m_texts[MenuText_AcceptName].CStr());
    canvas.Use(m.m_fTitleFontScale, colours.text);
    // Each letter gets a cell as wide as a W, whatever its own width, so the cursor's place
    // follows from its index alone. Without a font the cell width is 0.
    const float cw = canvas.font ? canvas.font->GetCharWidth('W') : 0.0f;
    const int n = m.m_playerName.Length();
    // Centres the cells: 5 letters at 0.06 start at 0.35, and a cursor at index 2 is drawn at
    // 0.47. The row moves left by half a cell with each letter added.
    const float left = 0.5f - static_cast<float>(n) * cw / 2.0f;
    for (int i = 0; i < n; ++i) {
        const char one[2] = {m.m_playerName.CStr()[i], '\0'};
        canvas.Print(left + static_cast<float>(i) * cw, 0.5f, one);
    }
    // The pulse may swing through negative values; its absolute value makes the underscore fade
    // out and back in. Its size has to stay within 0 to 255 to serve as an alpha.
    canvas.Use(m.m_fTitleFontScale, WithAlpha(colours.active, static_cast<int32_t>(std::fabs(m.m_fPulse))));
    // A cursor equal to the name's length puts the underscore in the empty cell after the last
    // letter.
    canvas.Print(left + static_cast<float>(m.m_iCursor) * cw, 0.5f, "_");
}

} // namespace

// The page is recognised by its address. Cup, track and vehicle pages draw the picture in each
// frame but hold back the lock, hints and captions until the spin is exactly 0. The two rankings
// pages ignore the spin.
void DrawCarouselPage(const MenuCanvas& canvas, const MenuColours& colours)
{
    Menu& m = canvas.menu;
    const MenuPage& page = *m.m_pCurrentPage;
    const int entry = page.selected;
    const float spin = m.m_fCarouselSpin;
    if (&page == &g_tournamentPage) {
        m.DrawCupCarousel(entry, m.m_fPreviewAngle, spin);
        // Only the upper bound is tested, so page.selected must not be negative. An entry past the
        // end has no description and shows no captions.
        const TournamentDesc* cup = entry < m.m_iCupCount ? GameData::GetTournamentDesc(entry) : nullptr;
        if (spin != 0.0f || !cup)
            return;
        DrawLockOrHints(canvas, colours, cup->unlocked);
        DrawEntryName(canvas, colours, cup->name);
    } else if (&page == &g_trackPage) {
        m.DrawTrackImage(entry, spin);
        const LevelDesc* track = entry < m.m_iTrackCount ? GameData::GetLevelDesc(entry) : nullptr;
        if (spin != 0.0f || !track)
            return;
        DrawLockOrHints(canvas, colours, track->unlocked);
        DrawEntryName(canvas, colours, track->name);
        // Printed after the lock's dark sheet, so the records stay bright on a locked track too.
        if (m.m_mode == GameMode_TimeTrial)
            DrawTrackRecords(canvas, entry);
    } else if (&page == &g_vehiclePage) {
        m.DrawVehicleCarousel(entry, m.m_fPreviewAngle, spin);
        const VehicleDesc* vehicle = entry < m.m_iVehicleCount ? GameData::GetVehicleDesc(entry) : nullptr;
        if (spin != 0.0f || !vehicle)
            return;
        DrawLockOrHints(canvas, colours, vehicle->unlocked);
    } else if (&page == &g_tournamentRankingsPage) {
        DrawTournamentRankings(canvas, colours, entry);
    } else if (&page == &g_timeTrialRankingsPage) {
        DrawTimeTrialRankings(canvas, colours, entry);
    }
}

void DrawDisplayPage(const MenuCanvas& canvas, const MenuColours& colours)
{
    Menu& m = canvas.menu;
    const MenuPage* page = m.m_pCurrentPage;
    if (page == &g_resultsPage) {
        DrawResults(canvas, colours);
    } else if (page == &g_standingsPage || page == &g_cupResultsPage) {
        // Both pages show the same cup standings and differ only in the colouring: the running
        // standings mark the player, the cup results mark the first three rows.
        DrawPointsTable(canvas, colours, m.m_cupStandings, true,
                        page == &g_standingsPage ? &PlayerHighlighted : &PodiumColours);
        DrawSelectHint(canvas, colours);
    } else if (page == &g_wonPage) {
        DrawWon(canvas, colours);
    } else if (page == &g_unlockedPage) {
        DrawUnlocked(canvas, colours);
    } else if (page == &g_completePage) {
        // Here the confetti does not depend on the player's place, unlike on the won page.
        m.DrawCompleteModel(m.m_fPreviewAngle);
        DrawConfetti(m);
        DrawSelectHint(canvas, colours);
    } else if (page == &g_creditsPage) {
        DrawCredits(canvas, colours);
    } else if (page == &g_enterNamePage) {
        DrawEnterName(canvas, colours);
    }
}

} // namespace Kelvane_lib
