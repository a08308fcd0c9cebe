/*
 * Turns the player's settings, bit masks, control bindings, name and three ranking tables into a
 * flat byte payload and back. EncodeSave fills a header at fixed offsets and then writes the
 * record, best-time and best-lap rows back to back; DecodeSave reads them in the same order, so a
 * change of offset or order has to be made on both sides. Both take a SaveLayout for the row
 * counts, and decoding compares it with the counts in the header before it reads a row. The first
 * value out of range ends the decoding, with the reason logged by Refuse.
 */
#include "menu/savedata.h"

#include "kelvane/platform/llog.h"

#include <cmath>
#include <cstring>

namespace Kelvane_lib {

namespace {

// Header offsets.
constexpr int kOffRecordRows = 0;
constexpr int kOffTimeRows = 4;
constexpr int kOffTracks = 8;
constexpr int kOffMusic = 12;
constexpr int kOffSound = 16;
constexpr int kOffRumble = 20;
constexpr int kOffVehicleMask = 24;
constexpr int kOffTrackMask = 28;
constexpr int kOffCupMask = 32;
constexpr int kOffBindings = 36;
// The bindings have 64 bytes before this offset, room for 16 of four bytes each (36 + 16 * 4 =
// 100); more would run into the name.
constexpr int kOffName = 100;

// Row offsets.
constexpr int kRowVehicle = 0;
// The name has the 24 bytes up to kRowTime; a larger kSaveNameSize would overlap the time.
constexpr int kRowName = 4;
constexpr int kRowTime = 28;
constexpr int kRowTrack = 32;
constexpr int kRowPoints = 36;
constexpr int kRowPlace = 40;

// Stores the lowest byte first whatever the host's byte order: 513 becomes 1, 2, 0, 0.
void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetU32(const uint8_t* p)
{
    // Each byte is widened before its shift; left as a promoted int, a top byte of 128 or more
    // would be shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }

void PutF32(uint8_t* p, float v)
{
    uint32_t bits;
    // Copying the bits keeps the float exact and avoids the aliasing trouble of a pointer cast.
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(p, bits);
}

float GetF32(const uint8_t* p)
{
    const uint32_t bits = GetU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The text's characters up to the first zero, at most `room` of them, zero-padded to `room` bytes.
void PutName(uint8_t* p, const char* text, int room)
{
    std::memset(p, 0, static_cast<size_t>(room));
    // A text that fills the room gets no terminator here; GetName stops at the room for that
    // reason.
    for (int i = 0; i < room && text[i]; ++i)
        p[i] = static_cast<uint8_t>(text[i]);
}

// Needs room + 1 bytes in out, since a name without a zero in its field is copied whole and then
// terminated.
void GetName(const uint8_t* p, int room, char* out)
{
    int n = 0;
    while (n < room && p[n])
        ++n;
    std::memcpy(out, p, static_cast<size_t>(n));
    out[n] = '\0';
}

// Writes the first count rows, so the table must hold at least that many and p must have count *
// kSaveRowSize bytes.
void EncodeRows(const RankingArray& rows, int count, uint8_t* p)
{
    for (int i = 0; i < count; ++i, p += kSaveRowSize) {
        const Ranking& row = rows[i];
        // Bytes that no field covers become zero, so they never carry leftovers of the caller's
        // buffer.
        std::memset(p, 0, kSaveRowSize);
        PutI32(p + kRowVehicle, row.m_iVehicle);
        PutName(p + kRowName, row.m_szName, kSaveNameSize);
        PutF32(p + kRowTime, row.m_fTime);
        PutI32(p + kRowTrack, row.m_iTrack);
        PutI32(p + kRowPoints, row.m_iPoints);
        PutI32(p + kRowPlace, row.m_iPlace);
    }
}

// Returns false so that a failed check can log and leave in one statement.
bool Refuse(const char* why)
{
    lPrintf("Save data refused: %s\n", why);
    return false;
}

// Rows name a vehicle of the tables (vehicle 0 even when there are none, as the defaults do), a track
// below trackLimit or none, a place within a table or none, and a finite time that is not negative.
bool DecodeRows(const uint8_t* p, int count, const SaveLayout& layout, int trackLimit, RankingArray& rows)
{
    // Rows are appended as they pass, so after a refusal the table holds just the ones before the
    // bad row.
    rows.Clear();
    const int vehicleLimit = layout.vehicles > 0 ? layout.vehicles : 1;
    for (int i = 0; i < count; ++i, p += kSaveRowSize) {
        Ranking row;
        row.m_iVehicle = GetI32(p + kRowVehicle);
        GetName(p + kRowName, kSaveNameSize, row.m_szName);
        row.m_fTime = GetF32(p + kRowTime);
        row.m_iTrack = GetI32(p + kRowTrack);
        row.m_iPoints = GetI32(p + kRowPoints);
        row.m_iPlace = GetI32(p + kRowPlace);
        if (row.m_iVehicle < 0 || row.m_iVehicle >= vehicleLimit)
            return Refuse("a row names a vehicle outside the table");
        if (row.m_iTrack < -1 || row.m_iTrack >= trackLimit)
            return Refuse("a row names a track outside the table");
        if (row.m_iPlace < -1 || row.m_iPlace >= kRankingRows)
            return Refuse("a row holds a place outside the tables");
        // A NaN compares false with 0, so the sign test alone would let it through.
        if (!std::isfinite(row.m_fTime) || row.m_fTime < 0.0f)
            return Refuse("a row holds a time that is not a time");
        rows.Append(row);
    }
    return true;
}

} // namespace

bool SaveLayout::Fits() const
{
    // The upper bounds keep the decoded rows within the menu's tables. The vehicle count has only
    // a sign test because no table here is sized by it.
    return recordRows >= 0 && tracks >= 0 && vehicles >= 0 && recordRows <= kRankingRows &&
           TimeRows() <= kRankingRows;
}

// Best times and best laps have the same number of rows, hence the factor 2: 2 record rows and 5
// time rows make 12 rows after the header.
int32_t SaveLayout::PayloadSize() const { return kSaveHeaderSize + kSaveRowSize * (recordRows + 2 * TimeRows()); }

// The payload must have room for layout.PayloadSize() bytes, and the tables in data must hold the
// layout's row counts; neither is tested here.
void EncodeSave(const SaveData& data, const SaveLayout& layout, uint8_t* payload)
{
    std::memset(payload, 0, kSaveHeaderSize);
    PutU32(payload + kOffRecordRows, static_cast<uint32_t>(layout.recordRows));
    PutU32(payload + kOffTimeRows, static_cast<uint32_t>(layout.TimeRows()));
    PutU32(payload + kOffTracks, static_cast<uint32_t>(layout.tracks));
    PutI32(payload + kOffMusic, data.musicVolume);
    PutI32(payload + kOffSound, data.soundVolume);
    payload[kOffRumble] = data.rumble ? 1 : 0;
    PutU32(payload + kOffVehicleMask, data.vehicleMask);
    PutU32(payload + kOffTrackMask, data.trackMask);
    PutU32(payload + kOffCupMask, data.cupMask);
    for (int i = 0; i < Binding_Count; ++i)
        PutI32(payload + kOffBindings + 4 * i, data.bindings[i]);
    PutName(payload + kOffName, data.name, kSaveNameSize);

    uint8_t* rows = payload + kSaveHeaderSize;
    EncodeRows(data.records, layout.recordRows, rows);
    rows += kSaveRowSize * layout.recordRows;
    EncodeRows(data.bestTimes, layout.TimeRows(), rows);
    rows += kSaveRowSize * layout.TimeRows();
    EncodeRows(data.bestLaps, layout.TimeRows(), rows);
}

// Fills out while it checks, so after false it may hold a mix of old and new values; use it only
// after true.
bool DecodeSave(const uint8_t* payload, int32_t size, const SaveLayout& layout, SaveData& out)
{
    // Comes before PayloadSize so that the size is worked out from bounded row counts.
    if (!layout.Fits())
        return Refuse("the game data hold more rows than the menu's tables");
    if (!payload || size != layout.PayloadSize())
        return Refuse("its size does not fit the game data");
    // The size alone does not settle the counts: 3 record rows with 4 time rows and 5 with 3 both
    // make 11 rows, and the tables would then be split at the wrong place.
    if (GetU32(payload + kOffRecordRows) != static_cast<uint32_t>(layout.recordRows) ||
        GetU32(payload + kOffTimeRows) != static_cast<uint32_t>(layout.TimeRows()) ||
        GetU32(payload + kOffTracks) != static_cast<uint32_t>(layout.tracks))
        return Refuse("its counts do not fit the game data");

    out.musicVolume = GetI32(payload + kOffMusic);
    out.soundVolume = GetI32(payload + kOffSound);
    if (out.musicVolume < 0 || out.musicVolume > kSaveVolumeMax || out.soundVolume < 0 ||
        out.soundVolume > kSaveVolumeMax)
        return Refuse("a volume outside 0 to 10");
    if (payload[kOffRumble] > 1)
        return Refuse("the rumble switch is neither on nor off");
    out.rumble = payload[kOffRumble] == 1;
    out.vehicleMask = GetU32(payload + kOffVehicleMask);
    out.trackMask = GetU32(payload + kOffTrackMask);
    out.cupMask = GetU32(payload + kOffCupMask);
    for (int i = 0; i < Binding_Count; ++i) {
        out.bindings[i] = GetI32(payload + kOffBindings + 4 * i);
        // Besides the input indexes, -1 is accepted as a binding.
        if (out.bindings[i] < -1 || out.bindings[i] >= kInputNameCount)
            return Refuse("a control binding outside the input names");
    }
    GetName(payload + kOffName, kSaveNameSize, out.name);

    const uint8_t* rows = payload + kSaveHeaderSize;
    // A cup's record row names track 0 even when there are no tracks.
    if (!DecodeRows(rows, layout.recordRows, layout, layout.tracks > 0 ? layout.tracks : 1, out.records))
        return false;
    rows += kSaveRowSize * layout.recordRows;
    // The built-in time rows carry their own row number in the track field.
    const int timeTrackLimit = layout.TimeRows() > layout.tracks ? layout.TimeRows() : layout.tracks;
    // With 8 time rows and 4 tracks the limit is 8, so a built-in row that carries number 7 still
    // passes.
    if (!DecodeRows(rows, layout.TimeRows(), layout, timeTrackLimit, out.bestTimes))
        return false;
    rows += kSaveRowSize * layout.TimeRows();
    return DecodeRows(rows, layout.TimeRows(), layout, timeTrackLimit, out.bestLaps);
}

} // namespace Kelvane_lib
