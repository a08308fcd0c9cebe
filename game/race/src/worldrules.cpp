// The race rules: following every racer along the track (checkpoints, laps, resets), the race order,
// finishing, the rules that end the race, the start countdown with the computer riders' start boosts,
// and the area effects of rockets.
#include "race/world.h"

#include "data/bindings.h"
#include "data/controls.h"
#include "data/racesettings.h"
#include "data/soundmanager.h"
#include "level/level.h"
#include "level/tracksplines.h"
#include "race/player.h"
#include "race/vehicle.h"
#include "race/view.h"

#include "kelvane/input/linput.h"
#include "kelvane/platform/llog.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

constexpr int kKeyEnter = 28;
constexpr float kFinishCameraBack = 40.0f;
constexpr float kRocketRange = 5.0f;

} // namespace

// Tells whether a move went forward over a line. Line and current position are both unwrapped
// relative to the previous position, so the lap seam does no harm: on a loop of 1000, going from
// 990 to 10 past a line at 5 compares 990 < 1005 < 1010. Backward moves give false.
bool World::CheckLineCross(float previous, float current, float line) const
{
    const float l = UnwrapDistance(line, previous);
    const float c = UnwrapDistance(current, previous);
    if (!(previous < l && l < c))
        return false;
    lPrintf("CheckCross: %f,%f, %f\n", previous, c, l);
    return true;
}

// Projects a finish time by assuming the racer keeps its average pace: elapsed time T times the
// full distance over the distance covered. On a loop of 1000 with start 100, one lap done of
// three, d 300 and T 60, the racer has covered 1200 and gets 3000 * 60 / 1200 = 150.
float EstimateFinishTime(bool looped, float length, int laps, int lapCount, float d, float start, float end, float T)
{
    float estimate;
    if (looped) {
        float covered = static_cast<float>(laps) * length + (d - start);
        // A position before the start makes the difference negative, and one length turns it into
        // the forward distance from the start: length 1000, start 100 and d 50 give 950.
        if (d < start)
            covered += length;
        estimate = static_cast<float>(lapCount) * length * T / covered;
    } else {
        // On an open track the position is held between start and end, and at least one unit
        // counts as covered, which keeps the division finite. Start 0, end 500, d 250 and T 40
        // give 80.
        const float x = d < start ? start : d > end ? end : d;
        float covered = x - start;
        if (covered <= 1.0f)
            covered = 1.0f;
        estimate = (end - start) * T / covered;
    }
    // A racer still on the start line (nothing covered) gets the longest time, not an infinity or NaN.
    if (!(estimate <= World::kEstimateLimit) || !(estimate >= 0.0f))
        estimate = World::kEstimateLimit;
    return estimate;
}

// Closes the race once; later calls return at the flag, so several end rules may fire in the same
// frame. Racers still under way are finished with a projected time, while those who have finished
// keep theirs.
void World::EndRace()
{
    if (m_race.m_bRaceOver)
        return;
    m_race.m_bRaceOver = true;
    const TrackSplines* splines = m_race.m_pTrackSplines;
    const bool looped = splines && splines->IsLooped();
    const float length = splines ? splines->GetLength() : 0.0f;
    for (Player* player : m_race.m_raceOrder) {
        if (player->HasFinished())
            continue;
        player->Finish(EstimateFinishTime(looped, length, player->GetLapCount(), m_iLapCount,
                                          player->GetTrackDistance(), m_race.m_fRaceStart, m_fRaceEnd, m_fRaceTime));
    }
}

// Crashes every vehicle within range of the blast, including that of the racer who fired. Squared
// distances are compared to save the square root.
void World::RocketBlast(const lmVector3& position)
{
    for (Player* player : m_race.m_players) {
        Vehicle& vehicle = *player->GetVehicle();
        if (lmVector3::DistanceSquared(vehicle.GetPosition(), position) < kRocketRange * kRocketRange)
            vehicle.Crash(true);
    }
}

void World::PlaySound(int sound) const { SoundManager::Play(m_aRaceSounds[sound], true); }

// The request goes to the racer in any case, but the message appears only on the first view that
// follows this racer.
void World::RequestReset(Player& player)
{
    player.RequestReset();
    for (View* view : m_views) {
        if (view->GetPlayer() == &player) {
            view->ShowResetMessage();
            break;
        }
    }
}

void World::TrackPlayers()
{
    for (int i = 0; i < m_race.m_players.Size(); ++i)
        TrackPlayer(i);
}

// Moves one racer's progress on by one frame, from its last stored distance to the current track
// sample. The lap and checkpoint tests work on the stretch between old and now, so old must be
// read before the stored distance is replaced.
void World::TrackPlayer(int index)
{
    Player& p = *m_race.m_players[index];
    const float now = p.GetTrackSample().distance;
    float old = p.GetTrackDistance();
    // Adds the signed movement, so driving backwards lowers the total. Unwrapping keeps the seam
    // from counting as a lap lost: 990 to 10 on a loop of 1000 adds 20.
    p.SetDistanceCovered(p.GetDistanceCovered() + UnwrapDistance(now, old) - old);
    p.SetTrackDistance(now);
    // On the first update the stored distance is not yet a real position. The total restarts from
    // the grid offset, and old is set equal to now so that no line can count as crossed.
    if (!p.IsTracked()) {
        p.SetTracked(true);
        p.SetDistanceCovered(-p.GetGridForwardOffset());
        old = now;
    }

    if (!p.HasFinished()) {
        const int checkpoints = m_race.m_checkpoints.Size();
        for (int c = 0; c < checkpoints; ++c) {
            const float line = m_race.m_checkpoints[c];
            if (!CheckLineCross(old, now, line))
                continue;
            lPrintf(" Isect checkpoint %d (%f) %f,%f\n", c, line, old, now);
            // Read afresh for each line, because passing a checkpoint can change it and a fast
            // racer may cross several lines in one frame.
            const int next = p.GetNextCheckpoint();
            // Checkpoints count only in order. With checkpoint 2 due, crossing 3 raises the missed
            // flag, 2 clears it and is recorded, and 1 changes nothing. Until the start line has
            // been crossed, no checkpoint is recorded.
            if (c > next) {
                lPrintf(" Missed checkpoint (%d > %d)\n", c, next);
                p.SetMissedCheckpoint(true);
            } else if (!p.HasCrossedStartLine()) {
                lPrintf(" Start line not crossed\n");
                p.SetMissedCheckpoint(true);
            } else if (c == next) {
                lPrintf(" Checkpoint passed (%d <= %d)\n", c, next);
                p.SetMissedCheckpoint(false);
                p.PassCheckpoint(m_fRaceTime);
            } else {
                lPrintf(" Checkpoint passed AGAIN (%d <= %d)\n", c, next);
            }
        }
        // The same line opens the first lap and closes the later ones. It is tested after the
        // checkpoints so that a last checkpoint crossed in this very frame still counts towards
        // the lap.
        if (CheckLineCross(old, now, m_fRaceEnd)) {
            lPrintf(" Isect end (%f)\n", m_fRaceEnd);
            const int next = p.GetNextCheckpoint();
            if (!p.HasCrossedStartLine()) {
                lPrintf(" Crossed start line first time round\n");
                p.SetStartLineCrossed(true);
                p.SetMissedCheckpoint(false);
            } else if (next < checkpoints) {
                lPrintf(" Missed checkpoint (%d < %d)\n", next, checkpoints);
                p.SetMissedCheckpoint(true);
            } else {
                lPrintf(" Lap complete (%d >= %d)\n", next, checkpoints);
                p.SetMissedCheckpoint(false);
                p.CompleteLap(m_fRaceTime);
            }
        }
    }

    // Only player 0 triggers the lapping sound. Racers are tracked in index order, so the others
    // still hold their distances from the previous update here.
    if (index == 0) {
        for (int k = 1; k < m_race.m_players.Size(); ++k) {
            const Player& other = *m_race.m_players[k];
            const float d = other.GetTrackDistance();
            if (other.GetLapCount() < p.GetLapCount() && old < d && d < now)
                PlaySound(kSoundLapped);
        }
    }

    if (!m_bNoCorridorReset)
        CheckCorridor(p);
}

// Asks for a reset when a racer is too far from the track. A lateral ratio from -1 to 1 lies
// within the track, and the excess is scaled by the width of that side: ratio 1.5 with a right
// width of 8 is 4 units outside.
void World::CheckCorridor(Player& p)
{
    const TrackSample& s = p.GetTrackSample();
    const float r = s.lateralRatio;
    const float outside = r < -1.0f ? (-r - 1.0f) * s.leftWidth : r > 1.0f ? (r - 1.0f) * s.rightWidth : 0.0f;
    if (outside > m_fCorridorResetDistance) {
        RequestReset(p);
        return;
    }
    // This distance is measured in three dimensions, so it also catches a racer far above or below
    // the track whose sideways position is fine.
    const float away = std::sqrt(lmVector3::DistanceSquared(p.GetVehicle()->GetPosition(), s.lateralPoint));
    if (away > m_fPlayerResetDistance)
        RequestReset(p);
}

// Orders racers by total distance covered, which needs no care at the lap seam. It relies on
// TrackPlayers having run first.
void World::SortRaceOrder()
{
    lArray<Player*>& order = m_race.m_raceOrder;
    const int count = order.Size();
    for (int a = 0; a < count; ++a) {
        // A finished racer's slot is not contested, so someone behind cannot take it by covering
        // more distance afterwards.
        if (order[a]->HasFinished())
            continue;
        for (int b = a + 1; b < count; ++b) {
            if (order[b]->GetDistanceCovered() > order[a]->GetDistanceCovered()) {
                Player* swap = order[a];
                order[a] = order[b];
                order[b] = swap;
            }
        }
    }
}

// Walks the race order from the front, giving zero-based places and finishing those who have done
// their laps. The count is rebuilt each time from laps alone, so racers finished early by EndRace
// with laps to go are not in it.
void World::FinishPlayers(float /*dt*/)
{
    m_iFinishedCount = 0;
    const int count = m_race.m_raceOrder.Size();
    for (int place = 0; place < count; ++place) {
        Player& p = *m_race.m_raceOrder[place];
        p.SetPlace(place);
        if (p.GetLapCount() < m_iLapCount)
            continue;
        ++m_iFinishedCount;
        if (p.HasFinished())
            continue;
        p.Finish(m_fRaceTime);
        PlaySound(kSoundBlip);
        if (p.GetNumber() == 0) {
            if (!m_views.IsEmpty() && m_views[0]->GetPlayer() == &p)
                PlaceFinishCamera(p);
            if (m_iMode == GameMode_TimeTrial) {
                const Player& leader = *m_race.m_raceOrder[0];
                // A record time of 0 means there is none yet, so a valid time then earns the best
                // sound.
                if (leader.HasFinished() && !leader.IsDisqualified())
                    PlaySound(m_fRecordTime == 0.0f || leader.GetFinishTime() < m_fRecordTime ? kSoundFinishedHigh
                                                                                               : kSoundFinishedLow);
            } else {
                // In a field of four, place 0 gets the high sound, places 1 and 2 the medium one
                // and place 3 the low one. A lone racer gets the high one.
                PlaySound(place == 0 ? kSoundFinishedHigh : place < count - 1 ? kSoundFinishedMedium : kSoundFinishedLow);
            }
        }
        lPrintf("Player %d finished in %d place\n", p.GetNumber(), place);
    }
}

// Puts the camera on the track a fixed distance behind the racer and looks at the vehicle. Within
// the first 40 units that point would be negative, so it is taken back from the race end instead:
// d 100 samples at 60, d 15 at the race end minus 40.
void World::PlaceFinishCamera(Player& p)
{
    float d = p.GetTrackDistance();
    if (d < kFinishCameraBack)
        d = m_fRaceEnd;
    TrackSample sample;
    m_race.m_pTrackSplines->Sample(d - kFinishCameraBack, sample);
    lmVector3 eye = sample.GetPointAcross(0.0f);
    eye.y += 5.0f;
    m_views[0]->SetFinishCamera(eye, p.GetVehicle()->GetPosition());
}

// Advances the race clock and checks what may end the race. The clock runs only between the start
// and the end, after which the time since the end is counted instead. Finished counts come from
// FinishPlayers, which must run earlier in the frame.
void World::ApplyEndRules(float dt)
{
    if (m_race.m_bRaceOver)
        m_fTimeSinceEnd += dt;
    if (!m_race.m_bRaceStarted || m_race.m_bRaceOver)
        return;
    m_fRaceTime += dt;
    const int count = m_race.m_players.Size();
    if (count == 0)
        return;
    Player& human = *m_race.m_players[0];
    if (m_iMode != GameMode_TimeTrial) {
        if (m_iFinishedCount >= count) {
            EndRace();
            lPrintf("All players finished\n");
            lPrintf("Race ended\n");
        }
        // Once player 0 and enough others are home, the stragglers get a limited time. The timer
        // does not advance while either condition is unmet.
        if (human.HasFinished() && m_iFinishedCount > 0) {
            if (m_iFinishedCount >= m_iFinishPlayerCount)
                m_fFinishTimer += dt;
            if (m_fFinishTimer > m_fFinishTimeOut) {
                EndRace();
                lPrintf("Race time out, enough players finished for long enough\n");
                lPrintf("Race ended\n");
            }
        }
        // Player 0 is disqualified when last on the track and the race has lasted twice as long as
        // the last finisher took. With four racers and third place home at 90, that happens at
        // 180.
        if (count >= 2 && !human.HasFinished() && m_iFinishedCount == count - 1 &&
            2.0f * m_race.m_raceOrder[count - 2]->GetFinishTime() <= m_fRaceTime) {
            human.Disqualify(m_fRaceTime);
            EndRace();
            lPrintf("Player disqualified, all other players finished\n");
            lPrintf("Race ended\n");
        }
    }
    if (m_fRaceTime > kRaceTimeLimit) {
        // Has to be read before EndRace, which finishes everybody. The disqualification then keeps
        // the projected time that EndRace gave. This limit applies to time trials too.
        const bool humanFinished = human.HasFinished();
        EndRace();
        if (!humanFinished)
            human.Disqualify(human.GetFinishTime());
        lPrintf("Race time out, race took too long\n");
        lPrintf("Race ended\n");
    }
}

// Runs the intro clock first and starts the countdown only in a later update, once the intro is
// over or skipped.
void World::UpdateCountdown(float dt)
{
    if (m_fIntroClock < m_fIntroLength) {
        lInput* input = lInput::GetCurrent();
        const bool enter = input && input->m_controls[0][kKeyEnter] != 0.0f;
        if (Controls::IsPressed(GetKeyBrake()) || Controls::IsPressed(GetPadBrake()) ||
            Controls::IsPressed(GetKeyAccelerate()) || Controls::IsPressed(GetPadAccelerate()) || enter) {
            // Clears the key so that the same press is not read again by code that runs later.
            if (enter)
                input->m_controls[0][kKeyEnter] = 0.0f;
            lPrintf("Skipping intro cam\n");
            m_fIntroClock = m_fIntroLength;
        }
        m_fIntroClock += dt;
        if (m_fIntroClock > m_fIntroLength)
            m_fIntroClock = m_fIntroLength;
        return;
    }

    const float c = m_fCountdownLength;
    float& p = m_fCountdownLeft;
    // The countdown falls through four quarters, and a sound plays when the lower edge of one is
    // reached. With a length of 4, sounds come at 3, 2 and 1 left, and the race starts at 0.
    if (p < c * 0.25f) {
        p -= dt;
        if (p > 0.0f)
            return;
        // Boosts go out on the frame the race starts. Time trials have none.
        if (m_iMode != GameMode_TimeTrial)
            HandOutStartBoosts(dt);
        p = 0.0f;
        m_race.m_bRaceStarted = true;
        PlaySound(kSoundGo);
        lPrintf("Race started\n");
    } else if (p < c * 0.5f) {
        p -= dt;
        if (p <= c * 0.25f)
            PlaySound(kSound1);
    } else if (p < c * 0.75f) {
        p -= dt;
        if (p <= c * 0.5f)
            PlaySound(kSound2);
    } else if (p < c) {
        p -= dt;
        if (p <= c * 0.75f)
            PlaySound(kSound3);
    } else if (p == c) {
        p -= dt;
    }
}

// Maps a draw of 0..32767 onto 0..n, cutting off the fraction: draw 10000 with n 6 gives 1. The
// value n itself comes only from the very top of the range.
int ScaleStartBoostDraw(int draw, int n)
{
    return static_cast<int>(static_cast<float>(draw) * static_cast<float>(n) * (1.0f / 32767.0f));
}

int StartBoostPick(int draw, int count)
{
    // The largest draw scales to the player count itself: it picks the last player.
    const int k = ScaleStartBoostDraw(draw, count);
    return k < count ? k : count - 1;
}

// A linear congruential generator that relies on unsigned wraparound. It returns bits 16 to 30,
// which is the 0..32767 range ScaleStartBoostDraw expects.
int World::NextStartBoostDraw()
{
    m_uStartBoostState = m_uStartBoostState * 214013u + 2531011u;
    return static_cast<int>((m_uStartBoostState >> 16) & 0x7FFFu);
}

void World::HandOutStartBoosts(float dt)
{
    // The frame time in microseconds seeds the draws, so equal frame times give equal results. The
    // seed is stored apart because the state changes with each draw.
    m_uStartBoostSeed = m_uStartBoostState = static_cast<uint32_t>(dt * 1000000.0f);
    const int count = m_race.m_players.Size();
    const int m = count / 2 + 1;
    int boosts = ScaleStartBoostDraw(NextStartBoostDraw(), m);
    int penalties = ScaleStartBoostDraw(NextStartBoostDraw(), m);
    // Trims the larger share, or penalties on a tie, until one fewer than the field remains. Six
    // racers with 3 boosts and 3 penalties end up with 3 and 2.
    while (boosts + penalties > count - 1) {
        if (boosts > penalties)
            --boosts;
        else
            --penalties;
    }
    // Boosts are used up before penalties. Picking a human costs a draw but no award, and a rider
    // can be picked more than once. With two or more racers the loop needs a computer rider to be
    // able to end.
    while (boosts > 0 || penalties > 0) {
        Player& p = *m_race.m_players[StartBoostPick(NextStartBoostDraw(), count)];
        if (!p.IsCPU())
            continue;
        if (boosts > 0) {
            p.StartBoost(Player::kBoostStart);
            --boosts;
        } else {
            p.StartBoost(Player::kBoostPenalty);
            --penalties;
        }
    }
}

} // namespace Kelvane_lib
