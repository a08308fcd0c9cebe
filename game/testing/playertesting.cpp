/*
 * Builds race lines and runs players along them without the full game world. MakeRing and MakeU
 * derive both side lines from a centre line through Offset. RacersTest loads two bike
 * descriptions, lends its track to the race world and keeps ownership of the players, which the
 * world's lists refer to by plain pointer. UseTrack should precede the frames that depend on the
 * new line.
 */
#include "playertesting.h"

#include "tracktesting.h"
#include "data/descriptions.h"
#include "data/gamedata.h"
#include "data/gamedatahooks.h"

#include <cmath>

namespace Kelvane_lib::test {

namespace {

// The line at the offset to the right of a polyline (negative: to its left), in the ground plane.
std::vector<lmVector3> Offset(const std::vector<lmVector3>& line, float offset)
{
    std::vector<lmVector3> out;
    for (size_t i = 0; i < line.size(); ++i) {
        // The direction runs from the previous point to the next, or from the point itself at
        // either end. At the U's corner (0, 400) it is (0.707, 0.707), so an offset of 6 gives
        // about (4.24, 395.76). Neighbours must differ in x or z, or there is no direction to
        // normalise.
        const lmVector3& a = line[i == 0 ? 0 : i - 1];
        const lmVector3& b = line[i + 1 < line.size() ? i + 1 : i];
        lmVector3 forward(b.x - a.x, 0.0f, b.z - a.z);
        forward.Normalise();
        // Right is up x forward in this frame.
        out.emplace_back(line[i].x + forward.z * offset, line[i].y, line[i].z - forward.x * offset);
    }
    return out;
}

} // namespace

std::unique_ptr<TrackSplines> MakeRing(float radius)
{
    const std::vector<lmVector3> centre = Circle(radius, 160);
    return MakeSplines(centre, Offset(centre, -6.0f), Offset(centre, 6.0f), true);
}

std::unique_ptr<TrackSplines> MakeU()
{
    std::vector<lmVector3> centre;
    for (int z = 0; z <= 400; z += 10)
        centre.emplace_back(0.0f, 0.0f, float(z));
    // Stops short of both legs, so the corners at x = 0 and x = 100 appear once. The total is 41 +
    // 9 + 41 = 91 points.
    for (int x = 10; x < 100; x += 10)
        centre.emplace_back(float(x), 0.0f, 400.0f);
    for (int z = 400; z >= 0; z -= 10)
        centre.emplace_back(100.0f, 0.0f, float(z));
    return MakeSplines(centre, Offset(centre, -6.0f), Offset(centre, 6.0f), false);
}

void RacersTest::SetUp()
{
    GameDataHooks hooks;
    hooks.prepareVehicleModel = [](VehicleDesc& desc) {
        FillBikeModel(desc);
        return true;
    };
    GameData::SetHooks(hooks);
    dir.Write("config/vehicles.ini", "[bike]\nname=Bike\n[other]\nname=Other\n");
    CapturedOutput([&] {
        GameData::SetRoot(dir.Path().c_str());
        GameData::LoadDescriptions();
    });
    UseTrack(MakeU());
    // Away from the start: every line also closes back to its first point, and near there that
    // closing chord is as near as the line itself.
    race.m_world.m_fRaceStart = 50.0f;
}

void RacersTest::TearDown()
{
    // Destroys the racers while the descriptions and physics world still exist; the world's lists
    // then hold stale pointers until they are cleared.
    players.clear();
    race.m_world.m_players.Clear();
    race.m_world.m_raceOrder.Clear();
    CapturedOutput([] {
        GameData::FreeDescriptions();
        GameData::SetRoot("");
    });
    GameData::SetHooks(GameDataHooks());
}

void RacersTest::UseTrack(std::unique_ptr<TrackSplines> splines)
{
    track = std::move(splines);
    race.m_world.m_pTrackSplines = track.get();
}

Player* RacersTest::AddPlayer(bool computer, float gridOffset, float lateral, int vehicle)
{
    // The count before insertion serves as both player number and zero-based starting place, so
    // the first player gets 0.
    const int number = static_cast<int>(players.size());
    Player* player = nullptr;
    CapturedOutput([&] { player = new Player(&race.m_world, vehicle, number, computer, gridOffset, lateral); });
    players.emplace_back(player);
    race.m_world.m_players.Append(player);
    race.m_world.m_raceOrder.Append(player);
    player->SetPlace(number);
    return player;
}

void RacersTest::Frame(float dt)
{
    // Separate passes let all bounds reflect this frame before a player updates. dt reaches Update
    // alone; the physics still advances by kStep.
    for (auto& p : players)
        p->UpdateBounds();
    for (auto& p : players)
        p->Update(dt);
    for (auto& p : players)
        p->StepPhysics(&race.m_physics, kStep);
    race.m_physics.Step(kStep, 12, 1.3f);
}

} // namespace Kelvane_lib::test
