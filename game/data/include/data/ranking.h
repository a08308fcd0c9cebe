// A result or ranking row, and the fixed table of 100 rows in which results travel from the game
// object to the menu and in which the menu keeps its rankings and records. The table lives inside its
// owner and never allocates.
#pragma once

#include "kelvane/containers/larray.h"

#include <cstdint>
#include <new>

namespace Kelvane_lib {

class Ranking {
public:
    static constexpr int kNameSize = 24;

    Ranking() : Ranking(0, 0.0f, 0.0f, -1) {}
    Ranking(int32_t vehicle, float time, int32_t track) : Ranking(vehicle, time, 0.0f, track) {}
    // The whole name is cleared, not only its first byte, so rows copied into saves are deterministic.
    Ranking(int32_t vehicle, float time, float bestLap, int32_t track)
        : m_iVehicle(vehicle), m_szName{}, m_fTime(time), m_fBestLap(bestLap), m_iTrack(track)
    {
    }

    int32_t m_iVehicle;        // VehicleDesc index
    char m_szName[kNameSize];  // NUL-terminated; filled by the menu
    float m_fTime;             // race time in seconds
    float m_fBestLap;          // seconds, 0 when none is given
    int32_t m_iTrack;          // LevelDesc index, -1 when not tied to a track
    int32_t m_iPoints = 0;     // tournament points, given by the menu
    int32_t m_iPlace = -1;     // -1 until the menu sorts the rows
};
static_assert(sizeof(Ranking) == 48, "saves and the menus' tables hold 48-byte rows");

constexpr int kRankingRows = 100;

// The engine's in-object store of 100 rows, whose rows are default rows from the start.
struct RankingArrayTrait : FixedMemArrayTrait<kRankingRows * sizeof(Ranking)> {
    template <class T>
    struct Storage : FixedMemArrayTrait<kRankingRows * sizeof(Ranking)>::Storage<T> {
        Storage()
        {
            for (int i = 0; i < kRankingRows; ++i)
                new (this->Store() + i) T();
        }
    };
};

using RankingArray = lArray<Ranking, RankingArrayTrait>;
static_assert(RankingArray::kCapacity == kRankingRows);

} // namespace Kelvane_lib
