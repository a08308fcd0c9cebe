// One race frame: pickups, props and racers, then at most two fixed physics steps with the contacts
// between riders, pickups, rockets and props, then the race rules and the views.
#include "race/world.h"

#include "surfacetally.h"
#include "effects/pickup.h"
#include "effects/prop.h"
#include "level/level.h"
#include "level/tracksplines.h"
#include "race/player.h"
#include "race/vehicle.h"
#include "race/view.h"
#include "race/worldhooks.h"

#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmcompositegeom.h"
#include "kelvane/physics/lphysicsworld.h"
#include "kelvane/platform/llog.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

lmMatrix4 BodyTransform(const lPhysicsBody* body)
{
    lmMatrix4 M;
    body->GetTransform(M);
    return M;
}

} // namespace

// Advances a frame only while playing. The frame time is capped first, so a long stall cannot
// throw clocks and racers far ahead.
void World::Update(float dt)
{
    if (m_iPlayState != kPlaying)
        return;
    if (dt > kMaxFrame)
        dt = kMaxFrame;
    m_fPlayClock += dt;

    for (Pickup* pickup : m_pickups)
        pickup->Update(dt);
    for (Prop* prop : m_props)
        prop->Update(dt);
    // Bounds are refreshed in a pass of their own, so all of them are current before the first
    // racer updates.
    for (Player* player : m_race.m_players)
        player->UpdateBounds();
    for (Player* player : m_race.m_players)
        player->Update(dt);

    // Unused time carries over to the next frame. With a step of 0.01, a remainder of 0.005 and a
    // frame of 0.018 give two steps and leave 0.003. Time beyond the step limit also stays in the
    // remainder.
    m_fStepRemainder += dt;
    for (int steps = 0; m_pPhysicsWorld && m_fStepRemainder >= kStep && steps < kMaxStepsPerFrame; ++steps) {
        StepPhysics();
        m_fStepRemainder -= kStep;
    }

    // Each of these feeds the next: distances set the order, the order sets places and finishes,
    // and the end rules read the finished count. The countdown follows them, so the race clock
    // first moves in the frame after the start.
    TrackPlayers();
    SortRaceOrder();
    FinishPlayers(dt);
    ApplyEndRules(dt);
    if (!m_race.m_bRaceStarted)
        UpdateCountdown(dt);
    for (Player* player : m_race.m_players)
        if (player->IsCPU() && player->IsResetRequested())
            player->SetResetDelay(0.25f);

    for (View* view : m_views)
        view->Update(dt);
    void (*shadow)(Vehicle&, float) = GetWorldHooks().updateShadow;
    for (Player* player : m_race.m_players)
        if (shadow)
            shadow(*player->GetVehicle(), dt);
    RefreshListener();
    TallyRaceSurfaces(*this);
}

// Racers and props act on their bodies first, then the contact passes add their joints, and only
// then does the solver run. Joints added after the solver call would miss this step.
void World::StepPhysics()
{
    for (Player* player : m_race.m_players)
        player->StepPhysics(m_pPhysicsWorld, kStep);
    for (Prop* prop : m_props)
        prop->StepPhysics(m_pPhysicsWorld, kStep);
    CollideRiders();
    CollidePickups();
    CollideRockets();
    CollideProps();
    m_pPhysicsWorld->Step(kStep, kSolverIterations, kOverRelaxation);
    ++m_iStepCount;
}

// Handles each pair of riders once. All contacts become joints, but the deepest alone describes
// the hit to the two vehicles.
void World::CollideRiders()
{
    const int count = m_race.m_players.Size();
    for (int i = 0; i < count; ++i) {
        Player& a = *m_race.m_players[i];
        bool touched = false;
        for (int j = i + 1; j < count; ++j) {
            Player& b = *m_race.m_players[j];
            const float dj = b.GetTrackDistance();
            // A cheap test along the track avoids the costly geometry check. Unwrapping keeps
            // riders on both sides of the seam close: 995 and 5 on a loop of 1000 become -5 and 5,
            // just 10 apart.
            const float di = UnwrapDistance(a.GetTrackDistance(), dj);
            if (std::fabs(di - dj) > kContactRange)
                continue;
            Vehicle& va = *a.GetVehicle();
            Vehicle& vb = *b.GetVehicle();
            m_contacts.Reset();
            const int n = lmGeom::Collide(m_contacts, va.GetGeom(), BodyTransform(va.GetBody()), vb.GetGeom(),
                                          BodyTransform(vb.GetBody()), nullptr, nullptr);
            if (n <= 0 || m_contacts.Size() == 0)
                continue;
            float depth = 0.0f;
            lmVector3 position(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
            for (int c = 0; c < m_contacts.Size(); ++c) {
                const lmGeomContactPoint& contact = m_contacts[c];
                AddContactJoint(m_pPhysicsWorld, contact, kRiderSurface, va.GetBody(), vb.GetBody());
                if (contact.m_fDepth > depth) {
                    depth = contact.m_fDepth;
                    position = contact.m_vPosition;
                    normal = contact.m_vNormal;
                }
            }
            if (a.IsBoosting())
                a.CancelBoost();
            if (b.IsBoosting())
                b.CancelBoost();
            // If both riders are bullies, only the second one crashes.
            if (a.IsBully())
                vb.Crash(true);
            else if (b.IsBully())
                va.Crash(true);
            // The lower-numbered slot reports only its first hit in a step, while the other rider
            // is told about each pair.
            if (!touched) {
                touched = true;
                va.CollideRider(depth, position, normal, b.GetNumber());
            }
            vb.CollideRiderOther(depth, position, normal, a.GetNumber());
        }
    }
    m_contacts.Reset();
}

// Tests each racer against the pickups lying on the track. The contact list and the box are
// scratch members shared with the other passes, so they are refilled for each test.
void World::CollidePickups()
{
    for (Player* player : m_race.m_players) {
        Vehicle& vehicle = *player->GetVehicle();
        const lmMatrix4 transform = BodyTransform(vehicle.GetBody());
        for (Pickup* pickup : m_pickups) {
            if (!pickup->FillGeom(m_pickupBox))
                continue;
            m_contacts.Reset();
            const int n = lmGeom::Collide(m_contacts, vehicle.GetGeom(), transform, &m_pickupBox, pickup->GetMatrix(),
                                          nullptr, nullptr);
            // The pickup is used up only if the player accepts it. Otherwise it stays available to
            // the next racer.
            if (n > 0 && player->CollectPickup(pickup))
                pickup->Collect();
        }
    }
    m_contacts.Reset();
}

// Looks for rockets among each racer's active pickups and tests them against the other racers. The
// owner cannot be hit directly but can still be caught by the blast.
void World::CollideRockets()
{
    const int count = m_race.m_players.Size();
    for (int i = 0; i < count; ++i) {
        const lArray<Pickup*>& active = m_race.m_players[i]->GetActivePickups();
        for (Pickup* rocket : active) {
            if (rocket->GetType() != Pickup::kRocket)
                continue;
            for (int t = 0; t < count; ++t) {
                if (t == i)
                    continue;
                // Asked again for each target, because a hit deactivates the rocket in the middle
                // of this loop.
                if (!rocket->FillGeom(m_pickupBox))
                    break;
                Vehicle& target = *m_race.m_players[t]->GetVehicle();
                m_contacts.Reset();
                const int n = lmGeom::Collide(m_contacts, target.GetGeom(), BodyTransform(target.GetBody()),
                                              &m_pickupBox, rocket->GetMatrix(), nullptr, nullptr);
                if (n <= 0)
                    continue;
                lPrintf("ROCKET COLLISION %s\n", "VEHICLE");
                rocket->Deactivate();
                // The fourth row of the matrix holds the translation, which is the centre of the
                // blast. The struck racer gets no separate crash here, as RocketBlast covers
                // everyone in range.
                const lmMatrix4& M = rocket->GetMatrix();
                RocketBlast(lmVector3(M[3][0], M[3][1], M[3][2]));
            }
        }
    }
    m_contacts.Reset();
}

// Turns contacts between active props into joints, visiting each pair once. Nothing else happens
// on a hit.
void World::CollideProps()
{
    const int count = m_props.Size();
    for (int a = 0; a < count; ++a) {
        Prop& pa = *m_props[a];
        // A prop whose scene did not load has no body and takes no part.
        if (!pa.IsActive())
            continue;
        for (int b = a + 1; b < count; ++b) {
            Prop& pb = *m_props[b];
            if (!pb.IsActive())
                continue;
            m_contacts.Reset();
            lmGeom::Collide(m_contacts, pa.GetGeom(), BodyTransform(pa.GetBody()), pb.GetGeom(),
                            BodyTransform(pb.GetBody()), nullptr, nullptr);
            for (int c = 0; c < m_contacts.Size(); ++c)
                AddContactJoint(m_pPhysicsWorld, m_contacts[c], kPropSurface, pa.GetBody(), pb.GetBody());
        }
    }
    m_contacts.Reset();
}

} // namespace Kelvane_lib
