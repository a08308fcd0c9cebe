// The save payload and the load/save flow: the first start, a round trip of everything saved, and
// damaged, stale and tampered saves that are refused with the defaults kept.
#include "menutesting.h"

#include "data/cupdesc.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"
#include "menu/savedata.h"

#include "kelvane/platform/lcrc32.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Paths below the test's documents store. The second receives a copy of a save that was refused,
// before a new save replaces it.
const char kSaveFile[] = "Brindle/Skarn Frenzy/Skarn Frenzy";
const char kRefusedFile[] = "Brindle/Skarn Frenzy/Skarn Frenzy.bad";
// The first 124 bytes hold counts, options, unlock bits, bindings and the name. Rows of 44 bytes
// follow: three for each cup, then five times and five laps for each track. That makes 124 + 44 *
// 46 = 2148 bytes, without the checksum.
constexpr int32_t kPayloadSize = 124 + 44 * (6 + 10 * 4); // 2 cups of 2 tracks, 4 tracks

class MenuSave : public MenuTest {
protected:
    // Serialises the menu's present state without touching the save file, so tests can compare or
    // alter single bytes. The buffer is sized by the menu itself and follows the loaded game data.
    std::vector<uint8_t> Payload()
    {
        std::vector<uint8_t> payload(static_cast<size_t>(menu->GetSavePayloadSize()));
        EXPECT_TRUE(menu->WriteSave(payload.data(), static_cast<int32_t>(payload.size())));
        return payload;
    }
    // Hands the bytes straight to the menu, past the storage and its checksum. The reason for a
    // refusal lands in the log.
    bool Read(const std::vector<uint8_t>& payload)
    {
        bool ok = false;
        log += CapturedOutput([&] { ok = menu->ReadSave(payload.data(), static_cast<int32_t>(payload.size())); });
        return ok;
    }
    // The save file as the storage writes it: the payload's CRC-32, then the payload.
    void WriteFile(const std::vector<uint8_t>& payload)
    {
        // Computed over the payload as given, so a payload with bad values still passes the
        // checksum and reaches the checks of the values.
        const uint32_t crc = lCRC32(0, payload.data(), static_cast<uint32_t>(payload.size()));
        std::string bytes;
        // Lowest byte first, whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(crc >> (8 * i));
        bytes.append(reinterpret_cast<const char*>(payload.data()), payload.size());
        documents.Write(kSaveFile, bytes);
    }
    // A progressed player: name, options, an unlock, a record and a binding.
    void Progress()
    {
        menu->m_playerName = "Ann";
        g_optionsPage.SetItemValue(OptionsItem_MusicVolume, 3);
        g_optionsPage.SetItemValue(OptionsItem_SoundVolume, 7);
        // Item value 1 is the switch's off position: it is saved as 0 and leaves the rumble off
        // after loading.
        g_optionsPage.SetItemValue(OptionsItem_Rumble, 1);
        GameData::GetLevelDesc(3)->unlocked = true;
        GameData::GetVehicleDesc(3)->unlocked = true;
        GameData::GetVehicleDesc(3)->hidden = false;
        // Row 6 is the second row of track 1, whose built-in time is 96.21.
        menu->m_bestTimes[6].m_fTime = 50.5f;
        std::strcpy(menu->m_bestTimes[6].m_szName, "Ann");
        menu->m_tournamentRecords[0].m_iPlace = 1;
        menu->m_tournamentRecords[0].m_fTime = 300.0f;
        menu->m_tournamentRecords[0].m_iPoints = 8;
        fake().bindings[Binding_KeyBrake] = 14;
        // -1 stands for unbound and has to survive saving like any other value.
        fake().bindings[Binding_PadSpare] = -1;
    }
    // A second run of the game: the tables, pages, options and bindings as they are at start-up.
    Menu& Restart()
    {
        // The old menu's output is thrown away, so what the log gains comes from the new menu's
        // start.
        CapturedOutput([&] { menu.reset(); });
        ResetMenuPages();
        GameData::FreeDescriptions();
        // Makes the next Make() read the game data again, including a data file the test has
        // rewritten meanwhile.
        loaded = false;
        // Neither the defaults of 10 nor the saved 3 and 7, so a correct volume afterwards must
        // have been set by the start itself. Likewise rumble is on here, while Progress() saves it
        // as off.
        SetMusicVolume(0);
        SetSoundVolume(0);
        SetRumble(true);
        for (int i = 0; i < Binding_Count; ++i)
            fake().bindings[i] = GetDefaultBinding(i);
        // The documents are left alone, so the save file is what carries progress from one run to
        // the next.
        return Make();
    }
    // Looks at values that Progress() changes, so anything taken over from a refused save shows up
    // here. Continue stays hidden as long as no save with a player's name was loaded.
    void ExpectDefaults()
    {
        EXPECT_TRUE(menu->m_playerName.IsEmpty());
        EXPECT_TRUE(g_mainPage.IsItemHidden(MainItem_Continue));
        EXPECT_FALSE(GameData::GetLevelDesc(3)->unlocked);
        EXPECT_FLOAT_EQ(menu->m_bestTimes[6].m_fTime, 96.21f) << "the built-in time";
        EXPECT_EQ(menu->m_tournamentRecords[0].m_fTime, 0.0f);
        EXPECT_EQ(GetMusicVolume(), 10);
        EXPECT_EQ(fake().bindings[Binding_KeyBrake], GetDefaultBinding(Binding_KeyBrake));
    }
};

// Making the menu is enough to write a save when none exists. The test then reads the file byte by
// byte and so pins down the layout: counts at 0, options at 12, unlock bits at 24, bindings at 36
// and the name at 100.
TEST_F(MenuSave, FirstStartWritesTheDefaults)
{
    Menu& m = Make();
    EXPECT_EQ(m.GetSavePayloadSize(), kPayloadSize);
    ASSERT_TRUE(documents.Exists(kSaveFile));
    EXPECT_TRUE(documents.Exists("Brindle/Skarn Frenzy/_locname_.txt"));
    const std::string file = documents.Read(kSaveFile);
    ASSERT_EQ(file.size(), static_cast<size_t>(kPayloadSize + 4));
    const auto* payload = reinterpret_cast<const uint8_t*>(file.data() + 4);
    // The stored checksum is put together from its lowest byte up. The top byte is widened to
    // unsigned before the shift by 24, because a value of 128 or more would not fit a signed int
    // there.
    EXPECT_EQ(lCRC32(0, payload, kPayloadSize),
              static_cast<uint32_t>(static_cast<uint8_t>(file[0]) | static_cast<uint8_t>(file[1]) << 8 |
                                    static_cast<uint8_t>(file[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(file[3])) << 24));
    // Record rows, rows in each of the two best lists, and tracks. The two low bytes are enough
    // for such small numbers.
    const int32_t counts[] = {6, 20, 4};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(payload[4 * i] | payload[4 * i + 1] << 8, counts[i]);
    EXPECT_EQ(payload[12], 10) << "music volume";
    EXPECT_EQ(payload[16], 10) << "sound volume";
    EXPECT_EQ(payload[20], 1) << "rumble on";
    // Bit n stands for entry n, so 0x7 means that entries 0, 1 and 2 are unlocked and entry 3 is
    // not.
    EXPECT_EQ(payload[24], 0x7) << "vehicles 0 to 2 unlocked";
    EXPECT_EQ(payload[28], 0x7) << "tracks 0 to 2 unlocked";
    EXPECT_EQ(payload[32], 0x1) << "cup 0 unlocked";
    EXPECT_EQ(payload[36], 57) << "steer left key";
    EXPECT_EQ(payload[100], 0) << "no name yet";
}

TEST_F(MenuSave, RoundTrip)
{
    Make();
    Progress();
    ASSERT_TRUE(CapturedOutput([&] { EXPECT_TRUE(menu->SaveGame(0)); }).find("Failed") == std::string::npos);
    // Kept for the last check: the new run has to produce the same bytes from what it loaded.
    const std::vector<uint8_t> saved = Payload();
    EXPECT_EQ(saved[20], 0) << "rumble off is saved as 0";

    Menu& m = Restart();
    EXPECT_STREQ(m.m_playerName.CStr(), "Ann");
    // A loaded name brings Continue back and preselects it.
    EXPECT_FALSE(g_mainPage.IsItemHidden(MainItem_Continue));
    EXPECT_EQ(g_mainPage.selected, MainItem_Continue);
    EXPECT_EQ(g_optionsPage.GetItemValue(OptionsItem_MusicVolume), 3);
    EXPECT_EQ(g_optionsPage.GetItemValue(OptionsItem_SoundVolume), 7);
    EXPECT_EQ(g_optionsPage.GetItemValue(OptionsItem_Rumble), 1);
    EXPECT_EQ(GetMusicVolume(), 3);
    EXPECT_FALSE(GetRumble());
    EXPECT_TRUE(GameData::GetLevelDesc(3)->unlocked);
    EXPECT_TRUE(GameData::GetVehicleDesc(3)->unlocked);
    EXPECT_FALSE(GameData::GetVehicleDesc(3)->hidden);
    // Progress() never unlocked this cup, so loading must not do so either.
    EXPECT_FALSE(GameData::GetTournamentDesc(1)->unlocked);
    EXPECT_FLOAT_EQ(m.m_bestTimes[6].m_fTime, 50.5f);
    EXPECT_STREQ(m.m_bestTimes[6].m_szName, "Ann");
    EXPECT_EQ(m.m_bestTimes[6].m_fBestLap, 0.0f) << "best laps of rows are not saved";
    EXPECT_EQ(m.m_tournamentRecords[0].m_iPlace, 1);
    EXPECT_EQ(m.m_tournamentRecords[0].m_iPoints, 8);
    EXPECT_EQ(fake().bindings[Binding_KeyBrake], 14);
    EXPECT_EQ(fake().bindings[Binding_PadSpare], -1);
    EXPECT_EQ(Payload(), saved) << "what was read writes back the same bytes";
}

// Refusing a save at the start does not change it. Only the next write replaces the file, and a
// copy is made first.
TEST_F(MenuSave, ASaveOfOtherGameDataIsKeptBeforeTheSaveFlowReplacesIt)
{
    Make();
    Progress();
    CapturedOutput([&] { EXPECT_TRUE(menu->SaveGame(0)); });
    const std::string old = documents.Read(kSaveFile);
    EXPECT_FALSE(documents.Exists(kRefusedFile)) << "a save that loads is not copied";

    // One track more in the data: the save no longer fits and the start-up load refuses it.
    Write("tracks.ini", std::string(kTracksIni) + "[t4]\nname=Extra\n");
    Restart();
    // The start fell back to the defaults, yet the old file is still there unchanged.
    EXPECT_TRUE(menu->m_playerName.IsEmpty());
    EXPECT_EQ(documents.Read(kSaveFile), old);

    log += CapturedOutput([&] { menu->PushPopup(&g_saveFlowPage); });
    Settle();
    EXPECT_EQ(documents.Read(kRefusedFile), old) << "kept byte for byte";
    // The fifth track adds ten rows, so the file grows from 2152 to 2592 bytes, its four checksum
    // bytes included.
    EXPECT_EQ(documents.Read(kSaveFile).size(), static_cast<size_t>(124 + 44 * (6 + 10 * 5) + 4));
    EXPECT_NE(log.find("is kept as \"Skarn Frenzy.bad\""), std::string::npos) << log;

    // The save is this run's own now: later saves leave the copy alone.
    documents.Write(kRefusedFile, "older");
    CapturedOutput([&] { EXPECT_TRUE(menu->SaveGame(0)); });
    EXPECT_EQ(documents.Read(kRefusedFile), "older");
}

// The name field is the 20 bytes from 100 to 119. A full name fills it to the last byte, so
// reading has to stop at the field's length and not look for a zero.
TEST_F(MenuSave, ANameOfTwentyCharactersHasNoTerminator)
{
    Make();
    menu->m_playerName = "ABCDEFGHIJKLMNOPQRST";
    std::vector<uint8_t> payload = Payload();
    EXPECT_EQ(payload[119], 'T');
    EXPECT_EQ(payload[120], 0);
    // Emptied first, so the name found afterwards can only come from the payload.
    menu->m_playerName = "";
    ASSERT_TRUE(Read(payload));
    EXPECT_STREQ(menu->m_playerName.CStr(), "ABCDEFGHIJKLMNOPQRST");
}

// Each case saves progress, damages the file, starts again and expects the defaults. A wrong
// length is reported as such and not as a failed checksum, so the size is judged first.
TEST_F(MenuSave, DamagedOrStaleFilesAreNotLoaded)
{
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* logged;
    } cases[] = {
        {"a flipped byte", [](std::string& f) { f[4 + 300] ^= 0x10; }, "Failed checksum!"},
        {"a flipped checksum", [](std::string& f) { f[0] ^= 0x01; }, "Failed checksum!"},
        {"one row short", [](std::string& f) { f.resize(f.size() - 44); }, "the save file has"},
        {"a byte too many", [](std::string& f) { f += '\0'; }, "the save file has"},
        {"no payload", [](std::string& f) { f.resize(4); }, "the save file has"},
        {"empty", [](std::string& f) { f.clear(); }, "Exiting load/save cycle"}, // the storage cannot open it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        Progress();
        CapturedOutput([&] { menu->SaveGame(0); });
        std::string file = documents.Read(kSaveFile);
        c.damage(file);
        documents.Write(kSaveFile, file);
        Restart();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        ExpectDefaults();
        // The next save replaces the damaged file, once a copy of it is kept.
        CapturedOutput([&] { menu->SaveGame(0); });
        EXPECT_EQ(documents.Read(kSaveFile).size(), static_cast<size_t>(kPayloadSize + 4));
        // An empty file leaves nothing worth copying, so the copy is checked only for the other
        // cases.
        if (!file.empty()) {
            EXPECT_EQ(documents.Read(kRefusedFile), file);
        }
        // Ends this run completely, so the next case's Make() builds the menu and the tables anew.
        CapturedOutput([&] { menu.reset(); });
        GameData::FreeDescriptions();
        loaded = false;
    }
}

TEST_F(MenuSave, ASaveOfOtherGameDataIsNotLoaded)
{
    // Game data of 16 record rows over three tracks need as many bytes as the standard data (6 rows,
    // four tracks): only the counts tell the saves apart.
    Make();
    Progress();
    // 16 record rows and ten rows for each of three tracks make 46, as do 6 and ten for each of
    // four. Writing the low byte of each count is enough, as the upper bytes are 0.
    std::vector<uint8_t> payload = Payload();
    payload[0] = 16;
    payload[4] = 15;
    payload[8] = 3;
    EXPECT_FALSE(Read(payload));
    EXPECT_NE(log.find("its counts do not fit"), std::string::npos);
    // The counts are still wrong, but the size is now reported: it is checked before them.
    payload.resize(payload.size() - 1);
    EXPECT_FALSE(Read(payload));
    EXPECT_NE(log.find("its size does not fit"), std::string::npos);
    EXPECT_STREQ(menu->m_playerName.CStr(), "Ann") << "nothing was applied";
}

// One bad value anywhere must refuse the whole payload before any of it is applied. The cases sit
// on the borders of the allowed ranges and in different tables, so each kind of row is covered.
TEST_F(MenuSave, TamperedValuesAreRefusedWhole)
{
    Make();
    const std::vector<uint8_t> good = Payload();
    // Stores the value lowest byte first, as the payload does. The cast to unsigned keeps the
    // shifts well defined for negative values.
    const auto putI32 = [](std::vector<uint8_t>& p, size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            p[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    // Copies the float's bits unchanged, which also carries NaN and infinity into the payload.
    const auto putF32 = [&](std::vector<uint8_t>& p, size_t at, float v) {
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        putI32(p, at, bits);
    };
    // Starts of the three row tables: 124, 388 and 1268. Within a row the vehicle is at 0, the
    // time at 28, the track at 32 and the place at 40.
    constexpr size_t kRecords = 124;
    constexpr size_t kTimes = 124 + 44 * 6;
    constexpr size_t kLaps = kTimes + 44 * 20;
    const struct {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> tamper;
    } cases[] = {
        {"music volume 11", [&](auto& p) { putI32(p, 12, 11); }},
        {"sound volume -1", [&](auto& p) { putI32(p, 16, -1); }},
        {"rumble 2", [&](auto& p) { p[20] = 2; }},
        {"binding past the input names", [&](auto& p) { putI32(p, 36 + 4 * 5, 119); }},
        {"binding below unbound", [&](auto& p) { putI32(p, 36, -2); }},
        {"record of vehicle 4", [&](auto& p) { putI32(p, kRecords, 4); }},
        {"record of vehicle -1", [&](auto& p) { putI32(p, kRecords + 44, -1); }},
        {"record of track 4", [&](auto& p) { putI32(p, kRecords + 32, 4); }},
        {"best time of track 20", [&](auto& p) { putI32(p, kTimes + 44 * 3 + 32, 20); }},
        {"place 100", [&](auto& p) { putI32(p, kRecords + 40, 100); }},
        {"place -2", [&](auto& p) { putI32(p, kLaps + 40, -2); }},
        {"time NaN", [&](auto& p) { putF32(p, kTimes + 28, std::numeric_limits<float>::quiet_NaN()); }},
        {"time infinite", [&](auto& p) { putF32(p, kLaps + 44 * 19 + 28, std::numeric_limits<float>::infinity()); }},
        {"negative time", [&](auto& p) { putF32(p, kRecords + 28, -1.0f); }},
    };
    // The good payload was taken while the name was still empty. Had a refused payload been
    // applied even in part, this name could be lost.
    menu->m_playerName = "Kept";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> payload = good;
        c.tamper(payload);
        // Without this, the refusal message of an earlier case would satisfy the search.
        log.clear();
        EXPECT_FALSE(Read(payload));
        EXPECT_NE(log.find("Save data refused"), std::string::npos);
        EXPECT_STREQ(menu->m_playerName.CStr(), "Kept");
    }
    // Bits past the tables' entries name nothing and are ignored.
    std::vector<uint8_t> payload = good;
    // -1 sets all 32 bits, although there are only four vehicles, four tracks and two cups. The
    // payload is accepted, and the entries that do exist are all unlocked.
    putI32(payload, 24, -1);
    putI32(payload, 28, -1);
    putI32(payload, 32, -1);
    ASSERT_TRUE(Read(payload));
    EXPECT_TRUE(GameData::GetTournamentDesc(1)->unlocked);
    EXPECT_TRUE(GameData::GetLevelDesc(3)->unlocked);
}

// Goes through the real file, where the tests above hand the payload over directly. Only 0 and 1
// are valid for the rumble switch, so the 7 is refused after the checksum has passed, and the
// progress saved with it is not loaded either.
TEST_F(MenuSave, AFileWithAValidChecksumButBadValuesKeepsTheDefaults)
{
    Make();
    Progress();
    std::vector<uint8_t> payload = Payload();
    payload[20] = 7;
    WriteFile(payload);
    Restart();
    EXPECT_NE(log.find("Save data refused: the rumble switch"), std::string::npos) << log;
    ExpectDefaults();
}

} // namespace
