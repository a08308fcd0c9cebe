// Results of a race: naming, sorting, places and cup points, the cup standings, the result pages, and
// the records (best cup results, five best times and laps per track) with the built-in defaults.
#include "menu/menu.h"

#include "menudescs.h"
#include "data/cupdesc.h"
#include "data/vehicledesc.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

// Track t owns rows 5t to 5t + 4 of both best tables, fastest first; the readers and UpdateRecords
// rely on this.
constexpr int kRecordsPerTrack = 5;
constexpr int kBuiltInTracks = 8;
// Indexed by the zero-based place; from the fifth place on a vehicle gets no points.
constexpr int kCupPoints[] = {5, 3, 2, 1};

// Five rising times per track, two tracks to a line. The order matters, because UpdateRecords
// looks for the first slower row.
constexpr float kBuiltInTimes[kBuiltInTracks * kRecordsPerTrack] = {
    83.06f, 86.34f,  90.61f,  94.39f,  98.16f,  92.03f, 96.21f, 100.39f, 104.58f, 108.76f,
    84.41f, 88.25f,  92.09f,  95.91f,  99.76f,  90.27f, 94.37f, 98.47f,  102.58f, 106.68f,
    88.36f, 92.38f,  96.40f,  100.41f, 104.43f, 86.03f, 89.94f, 93.85f,  97.76f,  101.67f,
    90.50f, 94.61f,  98.72f,  102.84f, 106.95f, 89.89f, 93.98f, 98.06f,  102.15f, 106.24f,
};
constexpr float kBuiltInLaps[kBuiltInTracks * kRecordsPerTrack] = {
    26.24f, 27.43f, 28.62f, 29.81f, 31.01f, 29.66f, 30.95f, 32.35f, 33.70f, 35.05f,
    27.20f, 28.44f, 29.68f, 30.91f, 32.15f, 28.99f, 30.30f, 31.62f, 32.94f, 34.26f,
    28.20f, 29.49f, 30.77f, 32.05f, 33.33f, 27.53f, 28.78f, 30.04f, 31.29f, 32.54f,
    28.82f, 30.13f, 31.44f, 32.75f, 34.06f, 29.34f, 30.67f, 32.00f, 33.34f, 34.67f,
};
// Handed out in turn over all rows, not per track: row 8, the fourth row of track 1, starts again
// with the first name.
const char* const kBuiltInRiders[] = {"Rusty", "Maddox", "Jet", "Skye", "Bronco", "Tamsin", "Diesel", "Wren"};
constexpr int kBuiltInRiderCount = sizeof(kBuiltInRiders) / sizeof(kBuiltInRiders[0]);

// At most `length` characters of text, always terminated within the row's name.
void SetRowName(Ranking& row, const char* text, int length)
{
    if (length > Ranking::kNameSize - 1)
        length = Ranking::kNameSize - 1;
    // Clearing the whole field first leaves a zero after the copied characters, since strncpy adds
    // none when the text fills the length. A null text gives an empty name.
    std::memset(row.m_szName, 0, sizeof row.m_szName);
    std::strncpy(row.m_szName, text ? text : "", static_cast<size_t>(length));
}

void Swap(Ranking& a, Ranking& b)
{
    const Ranking t = a;
    a = b;
    b = t;
}

// Exchanges rows i < j whenever `after` says row i belongs after row j; equal rows are never exchanged.
template <class After>
void ExchangeSort(RankingArray& rows, After after)
{
    // After pass i, row i holds the row that belongs first among those from i on. Empty and
    // single-row tables skip the loop.
    for (int i = 0; i + 1 < rows.Size(); ++i)
        for (int j = i + 1; j < rows.Size(); ++j)
            if (after(rows[i], rows[j]))
                Swap(rows[i], rows[j]);
}

// Rows are matched by vehicle because race and standings tables are sorted differently. Gives the
// first match, or -1.
int FindVehicleRow(const RankingArray& rows, int vehicle)
{
    for (int i = 0; i < rows.Size(); ++i)
        if (rows[i].m_iVehicle == vehicle)
            return i;
    return -1;
}

// The track after the last place of `track` in the cup's list, or `track` when there is none.
int NextCupTrack(const TournamentDesc& cup, int track)
{
    // In a cup with tracks 2, 5 and 7, track 5 leads to 7, and 7 stays 7.
    for (int i = cup.tracks.Size() - 1; i >= 0; --i)
        if (cup.tracks[i] == track)
            return i + 1 < cup.tracks.Size() ? cup.tracks[i + 1] : track;
    return track;
}

// Moves rows first .. last-1 down by one (the last drops out) and puts row at first.
void InsertRecord(RankingArray& table, int first, int last, const Ranking& row)
{
    // Runs from the end so that no row is overwritten before it has been copied: for rows 5 to 9,
    // row 8 goes to 9 first and row 5 to 6 last.
    for (int k = last; k > first; --k)
        table[k] = table[k - 1];
    table[first] = row;
}

} // namespace

// The row with the menu's current vehicle counts as the player's and gets the profile name. The
// others get their vehicle's name, cut to 20 characters, or an empty one when there is no
// description.
void Menu::NameRows()
{
    for (Ranking& row : m_lastRace) {
        if (row.m_iVehicle == m_iVehicle) {
            SetRowName(row, m_playerName.CStr(), Ranking::kNameSize - 1);
        } else {
            const VehicleDesc* vehicle = MenuDescs::Vehicle(row.m_iVehicle);
            SetRowName(row, vehicle ? vehicle->GetName() : "", 20);
        }
    }
}

int Menu::FindPlayerStanding() const { return FindVehicleRow(m_cupStandings, m_iVehicle); }

// Takes the rows of a finished race, ranks and scores them, carries them into the cup standings
// and builds the page stack for the way back. The pages are entered in the reverse of the order
// the player sees them, since each PopPage uncovers the one entered before.
void Menu::RaceOver(const RankingArray& rows)
{
    m_lastRace = rows;
    NameRows();
    ExchangeSort(m_lastRace, [](const Ranking& a, const Ranking& b) { return a.m_fTime > b.m_fTime; });
    for (int i = 0; i < m_lastRace.Size(); ++i)
        m_lastRace[i].m_iPlace = i;

    const bool tournament = m_mode == GameMode_Tournament;
    // Points depend on the places set just above: 5, 3, 2 and 1 for places 0 to 3. Other modes
    // leave the points as they came in.
    if (tournament)
        for (Ranking& row : m_lastRace)
            row.m_iPoints = row.m_iPlace < 4 ? kCupPoints[row.m_iPlace] : 0;

    const TournamentDesc* cup = MenuDescs::Cup(m_iCup);
    const int player = FindVehicleRow(m_lastRace, m_iVehicle);
    // A cup's first track, like a race outside a cup, starts the standings afresh in the else
    // branch; the cup's other tracks add to them.
    if (tournament && m_iTrack != MenuDescs::CupFirstTrack(m_iCup)) {
        // Collects the player's row of each track in driving order; UpdateRecords later copies
        // them into the cup's track rows.
        if (player >= 0 && m_cupTracks.Size() < kRankingRows)
            m_cupTracks.Append(m_lastRace[player]);
        // A vehicle missing from this race keeps its totals, and one missing from the standings is
        // not added.
        for (Ranking& standing : m_cupStandings) {
            for (const Ranking& race : m_lastRace) {
                if (race.m_iVehicle == standing.m_iVehicle) {
                    standing.m_fTime += race.m_fTime;
                    standing.m_iPoints += race.m_iPoints;
                }
            }
        }
        ExchangeSort(m_cupStandings, [](const Ranking& a, const Ranking& b) { return a.m_fTime > b.m_fTime; });
        ExchangeSort(m_cupStandings, [](const Ranking& a, const Ranking& b) { return a.m_iPoints < b.m_iPoints; });
        for (int i = 0; i < m_cupStandings.Size(); ++i)
            m_cupStandings[i].m_iPlace = i;
    } else {
        m_cupTracks.Clear();
        if (player >= 0)
            m_cupTracks.Append(m_lastRace[player]);
        // The first race's rows, with their times and points, are the starting totals of the cup.
        m_cupStandings = m_lastRace;
    }

    // Does its work on the first call only. That matters after an override start, where the
    // constructor left it out.
    LoadResources();
    SetState(MenuState_FrontEnd);
    m_bContinue = false;
    // Leaves the main page alone at the bottom of the stack, so the pages entered below lead back
    // to it.
    MakeCurrentAlone(&g_mainPage);

    if (tournament) {
        const bool lastTrack = cup && cup->tracks.Size() > 0 && m_iTrack == cup->tracks[cup->tracks.Size() - 1];
        if (lastTrack) {
            const int place = FindPlayerStanding() < 0 ? 0 : FindPlayerStanding();
            // Entered first and so seen last, after the cup results and any won and credits pages
            // have been left.
            EnterPage(&g_unlockedPage);
            const bool lastCup = m_iCup == m_iCupCount - 1;
            // Places count from 0, so this is the first three. The credits go under the won page,
            // and only for the last cup.
            if (place <= 2) {
                if (lastCup && !m_bHideCreditsMenu)
                    EnterPage(&g_creditsPage);
                EnterPage(&g_wonPage);
            }
            if (lastCup)
                m_fCreditsScroll = 1.0f;
            EnterPage(&g_cupResultsPage);
        } else {
            // Moves on to the cup's next track, which the next race then uses.
            if (cup)
                m_iTrack = NextCupTrack(*cup, m_iTrack);
            m_bContinue = true;
        }
        EnterPage(&g_standingsPage);
    }
    // A time trial opens the save flow popup instead of a result page; otherwise the race results
    // are entered last and seen first.
    if (m_mode == GameMode_TimeTrial)
        PushPopup(&g_saveFlowPage);
    else
        EnterPage(&g_resultsPage);

    // Outside a tournament the standings are the race's own rows, so this means a won race; in a
    // cup it means leading the cup.
    if (!m_cupStandings.IsEmpty() && m_cupStandings[0].m_iVehicle == m_iVehicle)
        PlaySound(MenuSound_TopScore);
}

void Menu::ReturnToMainMenu()
{
    LoadResources();
    SetState(MenuState_FrontEnd);
    m_bContinue = false;
    MakeCurrentAlone(&g_mainPage);
}

// Puts the latest result into the record tables and tells whether anything changed. Tournaments
// compare the player's standing with the cup record; time trials may enter the track's best times,
// its best laps or both. Other modes have no records.
bool Menu::UpdateRecords()
{
    if (m_mode == GameMode_Tournament) {
        const int player = FindPlayerStanding() < 0 ? 0 : FindPlayerStanding();
        // A cup's block is one row for its overall result, at base, followed by one row per track.
        const int base = MenuDescs::CupRecordBase(m_iCup);
        if (player >= m_cupStandings.Size() || base >= m_tournamentRecords.Size() || !MenuDescs::Cup(m_iCup))
            return false;
        Ranking& record = m_tournamentRecords[base];
        const Ranking& standing = m_cupStandings[player];
        // A time of 0 marks an empty record. Otherwise the better place wins, even with a longer
        // time: place 0 in 320 replaces place 1 in 300. Only equal places are decided by time.
        const bool better = record.m_fTime == 0.0f || standing.m_iPlace < record.m_iPlace ||
                            (standing.m_iPlace == record.m_iPlace && standing.m_fTime < record.m_fTime);
        if (!better)
            return false;
        record = standing;
        // The track rows stay within the cup's own rows, so the next cup's record is never touched.
        const int tracks = MenuDescs::CupTrackCount(m_iCup);
        for (int i = 0; i < m_cupTracks.Size() && i < tracks && base + 1 + i < m_tournamentRecords.Size(); ++i)
            m_tournamentRecords[base + 1 + i] = m_cupTracks[i];
        return true;
    }
    if (m_mode != GameMode_TimeTrial || m_lastRace.IsEmpty())
        return false;

    const Ranking& result = m_lastRace[0];
    const int first = kRecordsPerTrack * m_iTrack;
    const int last = first + kRecordsPerTrack - 1;
    // Checks both ends of the track's five rows against both tables, since tracks beyond the
    // tables' capacity have no rows.
    if (m_iTrack < 0 || last >= m_bestTimes.Size() || last >= m_bestLaps.Size())
        return false;
    // A result without a time or lap (0) would read as an empty slot, so it never enters.
    bool timePlaced = !(result.m_fTime > 0.0f);
    bool lapPlaced = !(result.m_fBestLap > 0.0f);
    bool record = false;
    // One pass serves both tables, each with its own flag, so a result may enter one and not the
    // other, and at most once each.
    for (int k = first; k <= last && !(timePlaced && lapPlaced); ++k) {
        // The first empty or slower row is the result's place. Against 83.06, 86.34, 90.61, 94.39
        // and 98.16, a time of 88 takes the third row and 98.16 drops out. An equal time stays
        // behind the older one.
        if (!timePlaced && (m_bestTimes[k].m_fTime == 0.0f || m_bestTimes[k].m_fTime > result.m_fTime)) {
            InsertRecord(m_bestTimes, k, last, result);
            timePlaced = record = true;
        }
        if (!lapPlaced && (m_bestLaps[k].m_fTime == 0.0f || m_bestLaps[k].m_fTime > result.m_fBestLap)) {
            Ranking lap = result;
            // The lap table keeps its laps in m_fTime, so the copy's race time is replaced before
            // it goes in.
            lap.m_fTime = result.m_fBestLap;
            InsertRecord(m_bestLaps, k, last, lap);
            lapPlaced = record = true;
        }
    }
    return record;
}

// Naming must come before UpdateRecords, which copies the row, name included, into the tables.
void Menu::AddTimeTrialResult(const Ranking& row)
{
    m_lastRace.Clear();
    m_lastRace.Append(row);
    NameRows();
    UpdateRecords();
}

// Fills every table with its defaults, including the last race, which gets one placeholder row per
// vehicle. It needs the vehicle, cup and track counts to be set.
void Menu::ResetRankings()
{
    m_lastRace.Clear();
    for (int i = 0; i < m_iVehicleCount && m_lastRace.Size() < kRankingRows; ++i) {
        Ranking row(i, static_cast<float>(i + 1) * 100.0f, -1);
        m_lastRace.Append(row);
    }

    m_tournamentRecords.Clear();
    for (int c = 0; c < m_iCupCount; ++c) {
        const TournamentDesc* cup = MenuDescs::Cup(c);
        const int tracks = MenuDescs::CupTrackCount(c);
        // Ends at the first cup that has no description or does not fit whole, so a cup's block is
        // never cut in two.
        if (!cup || m_tournamentRecords.Size() + tracks + 1 > kRankingRows)
            break;
        // The zero time marks the row as empty, so the first finished cup always takes it.
        m_tournamentRecords.Append(Ranking(0, 0.0f, 0));
        for (int t = 0; t < tracks; ++t)
            m_tournamentRecords.Append(Ranking(0, 0.0f, cup->tracks[t]));
    }

    const auto fill = [this](RankingArray& table, const float* builtIn) {
        table.Clear();
        const int rows = kRecordsPerTrack * m_iTrackCount;
        for (int k = 0; k < rows && k < kRankingRows; ++k) {
            // Rows of tracks beyond the built-in eight, from row 40 on, get time 0 and so count as
            // empty slots, though they still carry a name.
            Ranking row(0, k < kBuiltInTracks * kRecordsPerTrack ? builtIn[k] : 0.0f, k);
            SetRowName(row, kBuiltInRiders[k % kBuiltInRiderCount], Ranking::kNameSize - 1);
            table.Append(row);
        }
    };
    fill(m_bestTimes, kBuiltInTimes);
    fill(m_bestLaps, kBuiltInLaps);
}

// In time trial this is the first of the track's five rows, the fastest. Otherwise it is the
// current track's row within the current cup's record. 0 means there is none.
float Menu::GetRecordTime() const
{
    if (m_mode == GameMode_TimeTrial) {
        const int row = kRecordsPerTrack * m_iTrack;
        return row >= 0 && row < m_bestTimes.Size() ? m_bestTimes[row].m_fTime : 0.0f;
    }
    const int base = MenuDescs::CupRecordBase(m_iCup);
    const int tracks = MenuDescs::CupTrackCount(m_iCup);
    // Starts at base + 1 to pass over the cup's overall row.
    for (int i = base + 1; i <= base + tracks && i < m_tournamentRecords.Size(); ++i)
        if (m_tournamentRecords[i].m_iTrack == m_iTrack)
            return m_tournamentRecords[i].m_fTime;
    return 0.0f;
}

float Menu::GetRecordLap() const
{
    if (m_mode != GameMode_TimeTrial)
        return 0.0f;
    const int row = kRecordsPerTrack * m_iTrack;
    return row >= 0 && row < m_bestLaps.Size() ? m_bestLaps[row].m_fTime : 0.0f;
}

// Places count from 0, so "no record" has to be -1 here, not 0 as for the times.
int Menu::GetRecordPlace() const
{
    if (m_mode == GameMode_TimeTrial)
        return -1;
    const int base = MenuDescs::CupRecordBase(m_iCup);
    const int tracks = MenuDescs::CupTrackCount(m_iCup);
    for (int i = base + 1; i <= base + tracks && i < m_tournamentRecords.Size(); ++i)
        if (m_tournamentRecords[i].m_iTrack == m_iTrack)
            return m_tournamentRecords[i].m_iPlace;
    return -1;
}

} // namespace Kelvane_lib
