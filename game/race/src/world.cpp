/*
 * Builds a race from its settings, settles it, restarts it and tears it down. Init creates the
 * level and physics world, places the race line, fills the grid, adds the view, pickups and props,
 * then runs the physics briefly so that everything comes to rest. Racers and props get a pointer
 * to m_race, so the world must outlive them and AttachLevel has to refresh that record whenever
 * the level or physics world changes. Restart keeps the loaded level and racers, whereas Init
 * tears down whatever was there first. If the track cannot be raced, the race is marked over and a
 * view without a player is added.
 */
#include "race/world.h"

#include "computerrider.h"
#include "surfacetally.h"
#include "data/appframehooks.h"
#include "data/cupdesc.h"
#include "data/descriptions.h"
#include "data/music.h"
#include "data/racesettings.h"
#include "data/soundmanager.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"
#include "effects/pickup.h"
#include "effects/prop.h"
#include "level/level.h"
#include "level/tracksplines.h"
#include "race/player.h"
#include "race/vehicle.h"
#include "race/view.h"

#include "kelvane/audio/laudio.h"
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/physics/lphysicsworld.h"
#include "kelvane/platform/lassert.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lrandom.h"

namespace Kelvane_lib {

namespace {

// A fog component as a colour byte; values outside 0 to 1 are held to the byte instead of spilling
// into the neighbouring ones.
uint32_t ColourByte(float component)
{
    // Truncates: 0.5 becomes 127, while 1.2 becomes 306 and is held to 255.
    const int value = static_cast<int>(component * 255.0f);
    if (!(value > 0))
        return 0;
    return value > 255 ? 255u : static_cast<uint32_t>(value);
}

// Null doubles as the sign of an unknown mode, which Init replaces with a quick race.
const char* ModeName(int32_t mode)
{
    switch (mode) {
    case GameMode_Tournament: return "Tournament";
    case GameMode_QuickRace: return "Quick Race";
    case GameMode_TimeTrial: return "Time Trial";
    default: return nullptr;
    }
}

} // namespace

World::World()
{
    // Init begins with Deinit, which releases every slot, so the slots need a defined value before
    // the first load.
    for (int& sound : m_aRaceSounds)
        sound = -1;
    // The hook keeps the address of this object, so a World must stay where it was constructed.
    m_race.m_hooks.m_pUser = this;
    m_race.m_hooks.shakeView = ShakeMainView;
    m_race.m_pContacts = &m_contacts;
}

// Deinit deletes the objects themselves; the arrays cleared afterwards hold none of them by then.
// It runs before the texture release so that the race's own use of textures has ended.
World::~World()
{
    Deinit();
    AppFrame::ReleaseUnusedTextures();
    m_race.m_checkpoints.Clear();
    m_props.Clear();
    m_pickups.Clear();
    m_views.Clear();
    m_race.m_raceOrder.Clear();
    m_race.m_players.Clear();
}

// Static so that it can serve as a plain function pointer, with the world passed back through
// user. Only the first view shakes, and without views the call is ignored.
void World::ShakeMainView(void* user, float strength, float seconds)
{
    World* world = static_cast<World*>(user);
    if (!world->m_views.IsEmpty())
        world->m_views[0]->Shake(strength, seconds);
}

void World::Init(const RaceSettings& settings, GameMenu* menu)
{
    Deinit();
    lPrintSeparator();
    lPrintfChannel("INFO", "World Init\n");

    m_iTrackIndex = settings.m_trackIndex;
    m_fCountdownLength = m_fCountdownLeft = kCountdownLength;
    m_race.m_bRaceStarted = false;
    m_race.m_bRaceOver = false;
    m_fTimeSinceEnd = 0.0f;
    m_fRaceTime = 0.0f;
    // These defaults stand only if Init leaves early; a valid track replaces them below.
    m_fFinishTimeOut = 10.0f;
    m_fFinishTimer = 0.0f;
    m_iFinishPlayerCount = 4;
    m_fRecordTime = settings.m_recordTime;
    m_iRecordPlace = settings.m_recordPlace;
    m_fRecordLapTime = settings.m_recordLapTime;
    m_pMenu = menu;

    if (const char* name = ModeName(settings.m_mode)) {
        m_iMode = settings.m_mode;
        lPrintfChannel("WORLD", "Mode    : %s\n", name);
    } else {
        m_iMode = GameMode_QuickRace;
        lPrintfChannel("WORLD", "Mode    : Unknown (defaulting to Quick Race)\n");
    }

    VehicleDesc* vehicle = GameData::GetVehicleDesc(settings.m_vehicleIndex);
    TournamentDesc* cup = GameData::GetTournamentDesc(settings.m_cupIndex);
    LevelDesc* track = GameData::GetLevelDesc(settings.m_trackIndex);
    if (!track || !vehicle) {
        // Nothing to race on or with: the race is over before it starts, and the game goes on to results.
        lPrintfChannel("WARN", "World::Init: no track %d or vehicle %d in the tables; no race\n",
                       settings.m_trackIndex, settings.m_vehicleIndex);
        m_race.m_bRaceOver = true;
        // With no player the view skips its updates and shows "No player", so callers still find a
        // view to draw.
        m_views.Append(new View(this, nullptr, "", ""));
        return;
    }

    switch (m_iMode) {
    case GameMode_TimeTrial: m_iLapCount = track->numTimeTrialLaps; break;
    // A tournament whose cup is not in the table takes the track's own lap count.
    case GameMode_Tournament: m_iLapCount = cup ? cup->numLaps : track->numLaps; break;
    case GameMode_QuickRace: m_iLapCount = settings.m_numLaps; break;
    default: m_iLapCount = track->numLaps; break;
    }

    lPrintfChannel("WORLD", "Track   : %d - %s\n", settings.m_trackIndex, track->name.CStr());
    lPrintfChannel("WORLD", "Vehicle : %d - %s\n", settings.m_vehicleIndex, vehicle->GetName());
    lPrintfChannel("WORLD", "CPU     : %d\n", settings.m_numCpuPlayers);
    if (m_iMode == GameMode_Tournament && cup)
        lPrintfChannel("WORLD", "Cup     : %d - %s\n", settings.m_cupIndex, cup->name.CStr());

    m_fFinishTimeOut = track->fRaceFinishTimeOut;
    m_iFinishPlayerCount = track->raceFinishPlayers;
    lPrintfChannel("WORLD", "Time Out : %.2f after %d players finish\n", m_fFinishTimeOut, m_iFinishPlayerCount);

    for (int i = 0; i < kSoundCount; ++i)
        m_aRaceSounds[i] = SoundManager::Load(track->GetRaceSound(i).CStr());

    m_pLevel = new Level(track);
    m_fPlayerResetDistance = track->fPlayerResetDistance;
    m_fCorridorResetDistance = track->fCorridorResetDistance;
    m_bNoCorridorReset = track->bNoCorridorReset;

    // Packed with full alpha on top, then red, green and blue: components 0.5, 0 and 1 give
    // 0xFF7F00FF.
    m_uClearColour = 0xFF000000u | ColourByte(track->fFogColourR) << 16 | ColourByte(track->fFogColourG) << 8 |
                     ColourByte(track->fFogColourB);

    m_pPhysicsWorld = new lPhysicsWorld;
    m_pPhysicsWorld->SetGravity(lmVector3(0.0f, -9.8f, 0.0f));
    // Must follow the creation of both objects and come before racers and props, which are given
    // m_race.
    AttachLevel();

    if (!m_pLevel->IsComplete()) {
        // Racers are placed and tracked on the race lines and ride on the collision surface.
        lPrintfChannel("WARN", "World::Init: track %s has no race lines or no collision surface; no race\n",
                       track->name.CStr());
        m_race.m_bRaceOver = true;
        m_views.Append(new View(this, nullptr, track->defaultCameraName.CStr(), track->reverseCameraName.CStr()));
        return;
    }

    const TrackSplines* splines = m_race.m_pTrackSplines;
    PlaceRaceLine(*track, splines->GetLength(), track->loopedTrack);
    m_race.m_checkpoints = m_pLevel->GetCheckpoints();

    CreatePlayers(settings, *track);
    // Until the order is first worked out, places follow the grid, with the human player first.
    m_race.m_raceOrder = m_race.m_players;
    // Player 0 is the human that CreatePlayers appends first.
    m_views.Append(new View(this, m_race.m_players[0], track->defaultCameraName.CStr(),
                            track->reverseCameraName.CStr()));
    RefreshListener();

    m_pickups.Reset();
    const lArray<PickupData> pickups = m_pLevel->GetPickups();
    for (const PickupData& data : pickups) {
        Pickup* pickup = new Pickup(data.position, data.type);
        m_pickups.Append(pickup);
        pickup->Activate(true);
    }
    const lArray<PropData> props = m_pLevel->GetProps();
    for (const PropData& data : props) {
        Prop* prop = new Prop(data.name.CStr());
        m_props.Append(prop);
        prop->SetTransform(data.matrix);
        prop->Init(&m_race);
    }

    Settle(true);
    // A clock that is not below the length means no intro is running, so the listener follows the
    // view's camera.
    m_fIntroClock = 0.0f;
    m_fIntroLength = 0.0f;
}

// Copies the current pointers into the shared record. Deinit calls it after deleting, which turns
// them to null instead of leaving them dangling.
void World::AttachLevel()
{
    m_race.m_pPhysicsWorld = m_pPhysicsWorld;
    m_race.m_pCollision = m_pLevel ? m_pLevel->GetCollision().Get() : nullptr;
    m_race.m_pTrackSplines = m_pLevel ? m_pLevel->GetTrackSplines().Get() : nullptr;
}

// Works out start and end as distances along the race line. A negative one is taken back from the
// far end once: on a 1000 m line, a start of 10 with offset -25 becomes -15 and then 985. On a
// looped track the end equals the start.
void World::PlaceRaceLine(const LevelDesc& track, float length, bool looped)
{
    float start = m_pLevel->GetRaceStart() + track.fRaceStartOffset;
    float end = looped ? start : m_pLevel->GetRaceEnd() + track.fRaceEndOffset;
    if (start < 0.0f)
        start += length;
    if (end < 0.0f)
        end += length;
    if (start < 0.0f) {
        lPrintfChannel("WARN", "Race start is less than 0m, clamping\n");
        start = 0.0f;
    }
    // An end before the start would make a race of negative length, so it is moved up to the
    // start.
    if (end < start) {
        lPrintfChannel("WARN", "Race end is less than race start, clamping\n");
        end = start;
    }
    if (end < 0.0f) {
        lPrintfChannel("WARN", "Race end is less than 0m, clamping\n");
        end = 0.0f;
    }
    m_race.m_fRaceStart = start;
    m_fRaceEnd = end;
    lPrintfChannel("INFO", "Start is %f end is %f\n", start, end);
    lPrintfChannel("INFO", "Race is %.2fm long\n", length);
}

void World::CreatePlayers(const RaceSettings& settings, const LevelDesc& track)
{
    // A start line moved back by a negative offset pushes the grid back as well: spacing 5 with
    // offset -10 gives 15.
    m_fGridForward = track.fGridForwardSpacing + (track.fRaceStartOffset < 0.0f ? -track.fRaceStartOffset : 0.0f);
    m_fGridTangent = track.fGridTangentSpacing;
    const float w = m_fGridTangent;
    const int n = settings.m_numCpuPlayers > 0 ? settings.m_numCpuPlayers : 0;

    // Alone, the human starts in the middle; with riders present, at the left edge of the grid's
    // width.
    Player* human = new Player(&m_race, settings.m_vehicleIndex, 0, false, m_fGridForward, n == 0 ? 0.0f : -w * 0.5f);
    m_race.m_players.Append(human);

    const int vehicles = GameData::GetVehicleCount();
    int v = settings.m_vehicleIndex + 1;
    // Vehicles are handed out in table order from the one after the human's, wrapping at the end
    // and stepping over a hidden one.
    for (int i = 1; i <= n; ++i, ++v) {
        if (v >= vehicles)
            v = 0;
        if (const VehicleDesc* desc = GameData::GetVehicleDesc(v); desc && desc->hidden) {
            ++v;
            if (v >= vehicles)
                v = 0;
        }
        // Asking for more riders than there are other vehicles brings the walk back to the human's
        // own and fails this check.
        L_ASSERT(v != settings.m_vehicleIndex, "cpuVehicleIndex != settings.m_vehicleIndex");
        // Spreads the riders evenly beside the human at -w/2: with w = 6 and three riders, they
        // stand at -1.5, 0 and 1.5.
        const float lateral = -w * 0.5f + static_cast<float>(i) * w / static_cast<float>(n + 1);
        Player* rider = new Player(&m_race, v, i, true, m_fGridForward, lateral);
        m_race.m_players.Append(rider);
        // Scales a 32-bit random value to a range of 0.3, which the next line centres, so a track
        // difficulty of 0.5 gives riders roughly 0.35 to 0.65.
        const float spread = static_cast<float>(g_random.Next()) * 0.3f / 4294967296.0f;
        rider->GetAIController()->SetDifficulty(track.fAIDifficulty + spread - 0.15f);
    }
}

// Runs the simulation in fixed steps for kSettleTime, with each vehicle's own step ahead of the
// world's. Views are updated as well, so the cameras follow the settling bikes. Restart passes
// false, which leaves the props without steps of their own.
void World::Settle(bool withProps)
{
    for (float t = 0.0f; t < kSettleTime; t += kStep) {
        for (Player* player : m_race.m_players)
            player->GetVehicle()->StepPhysics(m_pPhysicsWorld, kStep);
        if (withProps)
            for (Prop* prop : m_props)
                prop->StepPhysics(m_pPhysicsWorld, kStep);
        for (View* view : m_views)
            view->Update(kStep);
        m_pPhysicsWorld->Step(kStep, kSettleIterations, kOverRelaxation);
        ++m_iStepCount;
        // The sound systems are still serviced during this loop, but the music gets no elapsed
        // time.
        Music::Update(0.0f);
        lAudio::Update();
    }
    // Comes last because the steps above have moved the camera that the listener follows.
    RefreshListener();
}

// Starts play only from the not-playing state; a paused race is resumed by ContinuePlay, and a
// call during play changes nothing.
void World::BeginPlay()
{
    if (m_iPlayState != kNotPlaying)
        return;
    lPrintfChannel("WORLD", "BeginPlay\n");
    m_iPlayState = kPlaying;
    m_fPlayClock = 0.0f;
}

void World::ContinuePlay()
{
    if (m_iPlayState != kPaused)
        return;
    m_iPlayState = kPlaying;
    lPrintfChannel("WORLD", "ContinuePlay\n");
}

void World::PausePlay()
{
    if (m_iPlayState != kPlaying)
        return;
    m_iPlayState = kPaused;
    // Engine sounds and rumble are stopped here so that they do not carry on through the pause.
    for (Player* player : m_race.m_players) {
        player->GetVehicle()->StopSounds();
        player->GetVehicle()->StopRumble();
    }
    lPrintfChannel("WORLD", "PausePlay\n");
}

void World::Restart()
{
    lPrintf("Restarting race...\n");
    m_fPlayClock = 0.0f;
    // BeginPlay at the end accepts only this state, so without the line a restart from pause or
    // play would not start the clock anew.
    m_iPlayState = kNotPlaying;
    m_fStepRemainder = 0.0f;
    m_race.m_bRaceStarted = false;
    m_race.m_bRaceOver = false;
    m_fCountdownLength = m_fCountdownLeft = kCountdownLength;
    m_fTimeSinceEnd = 0.0f;
    m_fRaceTime = 0.0f;
    m_fFinishTimer = 0.0f;

    const int count = m_race.m_players.Size();
    // Hands out the grid slots by player index, not by finishing place: four racers on a width of
    // 6 get -3, -1.5, 0 and 1.5.
    for (int k = 0; k < count; ++k)
        m_race.m_players[k]->ResetForRace(
            m_fGridForward, -m_fGridTangent * 0.5f + static_cast<float>(k) * m_fGridTangent / static_cast<float>(count));
    m_race.m_raceOrder = m_race.m_players;
    for (View* view : m_views) {
        // Reset leaves fixed-point mode on, so the finish camera is cleared separately; the
        // zero-length update then sets the goals from the new grid position.
        view->Reset();
        view->ClearFinishCamera();
        view->Update(0.0f);
    }
    if (m_pLevel)
        m_pLevel->ResetTrackState();
    if (m_pPhysicsWorld)
        Settle(false);
    BeginPlay();
}

// Deletes in order of dependence: views point at players, and players and props reach the level
// and physics world through m_race. Arrays are emptied and pointers set to null, so a second call
// finds nothing more to delete.
void World::Deinit()
{
    lPrintfChannel("WORLD", "World deinit\n");
    ReportRaceSurfaces();
    if (m_iPlayState == kPlaying || m_iPlayState == kPaused) {
        m_iPlayState = kNotPlaying;
        lPrintfChannel("WORLD", "EndPlay\n");
    }
    for (View*& view : m_views) {
        lPrintf("Deleting view %p\n", static_cast<void*>(view));
        delete view;
        view = nullptr;
    }
    m_views.Reset();
    for (Player* player : m_race.m_players)
        delete player;
    m_race.m_players.Reset();
    // Holds the same pointers as m_players, so it is emptied without deleting.
    m_race.m_raceOrder.Reset();
    for (Prop* prop : m_props)
        delete prop;
    m_props.Reset();
    for (Pickup* pickup : m_pickups)
        delete pickup;
    m_pickups.Reset();
    delete m_pLevel;
    m_pLevel = nullptr;
    delete m_pPhysicsWorld;
    m_pPhysicsWorld = nullptr;
    AttachLevel();
    for (int& sound : m_aRaceSounds)
        SoundManager::Release(&sound);
}

void World::ResetRiderAnimations()
{
    for (Player* player : m_race.m_players)
        player->ResetAnimation();
}

// Before the start, while the intro clock runs, the listener sits at the intro camera; otherwise
// it takes the first view's eye goal. With neither, the last position stands. The result refers to
// a member that the next call may overwrite.
lmVector3& World::GetListenerPosition()
{
    const IntroCamera* intro = m_pLevel ? m_pLevel->GetIntroCamera().Get() : nullptr;
    if (!m_race.m_bRaceStarted && m_fIntroClock < m_fIntroLength && intro)
        m_vListenerPosition = intro->eyePosition;
    else if (!m_views.IsEmpty())
        m_vListenerPosition = m_views[0]->GetCamera().GetEyeGoal();
    return m_vListenerPosition;
}

lmVector3& World::GetListenerDirection()
{
    const IntroCamera* intro = m_pLevel ? m_pLevel->GetIntroCamera().Get() : nullptr;
    if (!m_race.m_bRaceStarted && m_fIntroClock < m_fIntroLength && intro)
        m_vListenerDirection = intro->forward;
    else if (!m_views.IsEmpty())
        m_vListenerDirection = m_views[0]->GetCamera().GetLookDirection();
    return m_vListenerDirection;
}

// Stores copies in m_race, so it has to be called again after the cameras have moved.
void World::RefreshListener()
{
    m_race.m_vListenerPosition = GetListenerPosition();
    m_race.m_vListenerDirection = GetListenerDirection();
}

} // namespace Kelvane_lib
