/*
 * Reads and writes a tournament's settings and its counted lists: the tracks raced, and the cups,
 * tracks and vehicles it unlocks, these three with a parallel list of places. Reading only bounds
 * the counts. The indices are checked later by CheckIndices, which needs the sizes of the loaded
 * tables, and from then on the counts equal the list lengths.
 */
#include "data/cupdesc.h"

#include "descserializer.h"
#include "data/gamedatahooks.h"

#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

namespace {

// The count key; a read count is kept within 0 to kMaxListItems.
void Count(DescSerializer& s, const char* cup, const char* key, int32_t& count)
{
    s.Value(key, count, 0);
    if (s.IsWriting())
        return;
    const int32_t limit = TournamentDesc::kMaxListItems;
    // A negative count becomes 0. The upper limit keeps a bad number in the file from driving the
    // reading loop in List.
    const int32_t clamped = count < 0 ? 0 : count > limit ? limit : count;
    if (clamped != count) {
        lPrintfChannel("WARN", "Tournament %s: %s of %d clamped to %d\n", cup, key, count, clamped);
        count = clamped;
    }
}

// qty items of one list, or of a list and its parallel place list.
void List(DescSerializer& s, int32_t count, const char* prefix, lArray<int32_t>& list, const char* placePrefix = nullptr,
          lArray<int32_t>* places = nullptr)
{
    // Emptying the lists first makes a second read replace the old items instead of adding to
    // them.
    if (!s.IsWriting()) {
        list.Clear();
        if (places)
            places->Clear();
    }
    for (int i = 0; i < count; ++i) {
        if (s.IsWriting()) {
            // The count decides how many keys are written, so a list shorter than its count is
            // padded with zeros: count 3 and two items write a third item of 0.
            TournamentDesc::SerializeListEntry(s, prefix, i, i < list.Size() ? list[i] : 0);
            if (places)
                TournamentDesc::SerializeListEntry(s, placePrefix, i, i < places->Size() ? (*places)[i] : 0);
        } else {
            // Each pass appends one item and, where there is a place list, one place, so both keep
            // the same index.
            list.Append(TournamentDesc::SerializeListEntry(s, prefix, i));
            if (places)
                places->Append(TournamentDesc::SerializeListEntry(s, placePrefix, i));
        }
    }
}

// Keeps the items below `limit` (and their places); the count follows the list.
void KeepValid(const char* cup, const char* what, int limit, lArray<int32_t>& list, int32_t& count,
               lArray<int32_t>* places = nullptr)
{
    for (int i = 0; i < list.Size();) {
        // With 5 entries, indices 0 to 4 stay and 5 is dropped.
        if (list[i] >= 0 && list[i] < limit) {
            ++i;
            continue;
        }
        lPrintfChannel("WARN", "Tournament %s: %s %d does not exist (%d entries), dropped\n", cup, what, list[i], limit);
        // i is not advanced after a removal because another item now stands there: with limit 5,
        // {2, 9, 4} loses the 9 at index 1 and then tests the 4 at index 1.
        list.Remove(i);
        // The place goes with its item, or the later places would belong to the wrong items.
        if (places && i < places->Size())
            places->Remove(i);
    }
    count = list.Size();
}

} // namespace

int32_t TournamentDesc::SerializeListEntry(DescSerializer& s, const char* prefix, int index, int32_t value)
{
    // The parameter is a local copy that serves both directions: it supplies the number to write,
    // or receives the one read and returns it.
    s.Item(prefix, index, value, 0);
    return value;
}

void TournamentDesc::Serialize(lConfig& config, bool write, const char* section)
{
    DescSerializer s(config, write, section);
    s.Value("name", name, "NO NAME");
    s.Value("model", model, "");
    s.Value("unlocked", unlocked, true);
    s.Value("numLaps", numLaps, 3);
    // Keeps the file's setting apart from `unlocked`, so the starting state is still known after
    // that changes.
    if (!write)
        unlockedAtStart = unlocked;
    // Taken only after the name has been read, so that warnings show this cup's name.
    const char* cup = name.CStr();
    // Each count has to come before its list, because List loops up to the bounded value.
    Count(s, cup, "qtyTracks", qtyTracks);
    List(s, qtyTracks, "track", tracks);
    Count(s, cup, "qtyUnlockedCups", qtyUnlockedCups);
    List(s, qtyUnlockedCups, "unlockedCup", unlockedCups, "unlockedCupPlace", &unlockedCupPlaces);
    Count(s, cup, "qtyUnlockedTracks", qtyUnlockedTracks);
    List(s, qtyUnlockedTracks, "unlockedTrack", unlockedTracks, "unlockedTrackPlace", &unlockedTrackPlaces);
    Count(s, cup, "qtyUnlockedVehicles", qtyUnlockedVehicles);
    List(s, qtyUnlockedVehicles, "unlockedVehicle", unlockedVehicles, "unlockedVehiclePlace", &unlockedVehiclePlaces);
    // The model is fetched only when reading, and only if one is named and a loader is registered.
    if (!write && !model.IsEmpty())
        if (void (*load)(TournamentDesc&) = GameData::GetHooks().loadCupModel)
            load(*this);
}

void TournamentDesc::CheckIndices(int levelCount, int cupCount, int vehicleCount)
{
    const char* cup = name.CStr();
    KeepValid(cup, "track", levelCount, tracks, qtyTracks);
    KeepValid(cup, "unlocked cup", cupCount, unlockedCups, qtyUnlockedCups, &unlockedCupPlaces);
    KeepValid(cup, "unlocked track", levelCount, unlockedTracks, qtyUnlockedTracks, &unlockedTrackPlaces);
    KeepValid(cup, "unlocked vehicle", vehicleCount, unlockedVehicles, qtyUnlockedVehicles, &unlockedVehiclePlaces);
}

} // namespace Kelvane_lib
