// The menu's side of the save data: what goes into the payload and what a loaded payload changes, the
// save file on a storage device, and the load/save flow behind the startup_load and save_flow popups.
#include "menu/menu.h"

#include "menudescs.h"
#include "data/cupdesc.h"
#include "data/descriptions.h"
#include "data/options.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"
#include "menu/savedata.h"

#include "kelvane/platform/llog.h"
#include "kelvane/storage/lstorage.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

const char kSaveLocation[] = "Brindle\\Skarn Frenzy";
const char kSaveDisplayName[] = "Skarn Frenzy";
const char kSaveFileName[] = "Skarn Frenzy";
// Where a save file that could not be loaded goes before a save replaces it.
const char kRefusedFileName[] = "Skarn Frenzy.bad";

// The layout follows the loaded game data, so other counts of cups, tracks or vehicles can give a
// save of another size.
SaveLayout CurrentLayout()
{
    SaveLayout layout;
    layout.recordRows = MenuDescs::TournamentRecordRows();
    layout.tracks = GameData::GetLevelCount();
    layout.vehicles = GameData::GetVehicleCount();
    return layout;
}

// Bit i stands for entry i: with entries 0 and 2 unlocked the mask is 5. The loop covers every bit
// whatever the table's length, so the accessor must return null past its end. Entries beyond the
// mask are not saved.
template <class Desc>
uint32_t UnlockMask(Desc* (*entry)(int))
{
    uint32_t mask = 0;
    for (int i = 0; i < kSaveMaskBits; ++i)
        if (const Desc* desc = entry(i); desc && desc->unlocked)
            mask |= 1u << i;
    return mask;
}

// Only unlocks. A clear bit leaves the entry as it is, which is why ReadSave resets the locks
// first.
template <class Desc>
void ApplyUnlockMask(Desc* (*entry)(int), uint32_t mask)
{
    for (int i = 0; i < kSaveMaskBits; ++i)
        if (Desc* desc = entry(i); desc && (mask & (1u << i)))
            MenuDescs::Unlock(*desc);
}

// Leaves the asked device selected in the storage, and SaveLoadCycle relies on that for its next
// call. The info starts zeroed, so a query that fills nothing in reads as absent.
bool DevicePresent(lStorage& storage, int device)
{
    lStorageDeviceInfo info{};
    storage.SetCurrentDeviceIdx(device);
    storage.GetDeviceInfo(&info);
    return info.m_flags[2] != 0;
}

} // namespace

int32_t Menu::GetSavePayloadSize() const { return CurrentLayout().PayloadSize(); }

// Copies the options page into the menu's fields and on to the game. The rumble item counts the
// other way round: value 0 is on, 1 is off.
void Menu::ApplyOptionItems()
{
    m_iMusicVolume = g_optionsPage.GetItemValue(OptionsItem_MusicVolume);
    m_iSoundVolume = g_optionsPage.GetItemValue(OptionsItem_SoundVolume);
    m_bRumble = g_optionsPage.GetItemValue(OptionsItem_Rumble) == 0;
    SetSoundVolume(m_iSoundVolume);
    SetMusicVolume(m_iMusicVolume);
    SetRumble(m_bRumble);
}

bool Menu::WriteSave(uint8_t* payload, int32_t size)
{
    const SaveLayout layout = CurrentLayout();
    // The payload has a fixed number of rows per table, so every table must match the layout
    // exactly. With more game data than the tables hold, ResetRankings cuts them short and the
    // save is refused here.
    if (!payload || !layout.Fits() || size != layout.PayloadSize() || m_tournamentRecords.Size() != layout.recordRows ||
        m_bestTimes.Size() != layout.TimeRows() || m_bestLaps.Size() != layout.TimeRows()) {
        lPrintf("Menu::WriteSave: the records do not fit a save of %d bytes\n", size);
        return false;
    }
    // Must come before the getters below, so the save holds what the options page shows.
    ApplyOptionItems();

    SaveData data;
    data.musicVolume = GetMusicVolume();
    data.soundVolume = GetSoundVolume();
    data.rumble = GetRumble();
    data.vehicleMask = UnlockMask(&MenuDescs::Vehicle);
    data.trackMask = UnlockMask(&MenuDescs::Track);
    data.cupMask = UnlockMask(&MenuDescs::Cup);
    data.records = m_tournamentRecords;
    data.bestTimes = m_bestTimes;
    data.bestLaps = m_bestLaps;
    const MenuServices& services = GetMenuServices();
    for (int i = 0; i < Binding_Count; ++i)
        data.bindings[i] = services.getBinding ? services.getBinding(i) : GetDefaultBinding(i);
    std::strncpy(data.name, m_playerName.CStr(), kSaveNameSize);
    EncodeSave(data, layout, payload);
    return true;
}

// Decodes into a local copy first, so a payload that is refused changes nothing in the menu.
bool Menu::ReadSave(const uint8_t* payload, int32_t size)
{
    SaveData data;
    if (!DecodeSave(payload, size, CurrentLayout(), data))
        return false;

    SetMusicVolume(data.musicVolume);
    SetSoundVolume(data.soundVolume);
    SetRumble(data.rumble);

    // The saved masks can only unlock, so the locks go back to their defaults first. Otherwise
    // entries unlocked earlier in this run would survive loading an older save.
    ResetLocks();
    ResetRankings();
    ApplyUnlockMask(&MenuDescs::Vehicle, data.vehicleMask);
    ApplyUnlockMask(&MenuDescs::Track, data.trackMask);
    ApplyUnlockMask(&MenuDescs::Cup, data.cupMask);

    m_tournamentRecords = data.records;
    m_bestTimes = data.bestTimes;
    m_bestLaps = data.bestLaps;

    const MenuServices& services = GetMenuServices();
    if (services.setBinding)
        for (int i = 0; i < Binding_Count; ++i)
            services.setBinding(i, data.bindings[i]);

    m_playerName = data.name;

    // Takes the values back from the getters, not from the payload, so the fields and the options
    // page show what the game now reports.
    m_iMusicVolume = GetMusicVolume();
    m_iSoundVolume = GetSoundVolume();
    m_bRumble = GetRumble();
    g_optionsPage.SetItemValue(OptionsItem_MusicVolume, m_iMusicVolume);
    g_optionsPage.SetItemValue(OptionsItem_SoundVolume, m_iSoundVolume);
    g_optionsPage.SetItemValue(OptionsItem_Rumble, m_bRumble ? 0 : 1);

    // A stored player name is the sign of a game to continue: only then does the hidden item
    // appear and become the selected one.
    if (!m_playerName.IsEmpty()) {
        g_mainPage.SetItemHidden(MainItem_Continue, false);
        g_mainPage.selected = MainItem_Continue;
    }
    return true;
}

// Opens the save location, sets a refused file aside, then encodes and writes. Any failing step
// gives false.
bool Menu::SaveGame(int device)
{
    lStorage& storage = *lStorage_Get();
    storage.SetCurrentDeviceIdx(device);
    bool saved = false;
    if (storage.OpenSaveLocation(kSaveLocation, kSaveDisplayName, nullptr, true, false) && KeepRefusedSave(storage)) {
        const int32_t size = GetSavePayloadSize();
        uint8_t* payload = new uint8_t[static_cast<size_t>(size)];
        if (WriteSave(payload, size))
            saved = storage.SaveFile(kSaveFileName, payload, size, true);
        delete[] payload;
        // The file on the device is now one this menu wrote, so the next save needs no copy of it.
        // After a failed save the flag stays set.
        if (saved)
            m_bSaveRefused = false;
    }
    storage.CloseSaveLocation();
    return saved;
}

// A save file that was there but not loaded (damaged, or written with other game data) still holds the
// player's progress: it is copied aside before the first save replaces it, and without a copy there
// is no save.
bool Menu::KeepRefusedSave(lStorage& storage)
{
    // A negative size means there is no file. The flag alone is not enough, because LoadGame also
    // sets it when there was nothing to load.
    if (!m_bSaveRefused || storage.GetFileSize(kSaveFileName) < 0)
        return true;
    if (!storage.CopyFile(kSaveFileName, kRefusedFileName)) {
        lPrintf("Menu::SaveGame: the save file it could not load cannot be kept as \"%s\", so it is not replaced\n",
                kRefusedFileName);
        return false;
    }
    lPrintf("Menu::SaveGame: the save file it could not load is kept as \"%s\"\n", kRefusedFileName);
    return true;
}

// Reads the save file and hands it to ReadSave. Every failure, from a location that does not open
// to a payload that does not decode, sets m_bSaveRefused for the next SaveGame.
bool Menu::LoadGame(int device)
{
    lStorage& storage = *lStorage_Get();
    storage.SetCurrentDeviceIdx(device);
    bool loaded = false;
    if (storage.OpenSaveLocation(kSaveLocation, kSaveDisplayName, nullptr, false, false)) {
        const int32_t size = GetSavePayloadSize();
        const int32_t fileSize = storage.GetFileSize(kSaveFileName);
        // A file of another length belongs to other game data (or is damaged): it is not read at all.
        if (fileSize == size + 4) {
            uint8_t* payload = new uint8_t[static_cast<size_t>(size)];
            int32_t read = 0;
            // A short read counts as a failure, so ReadSave never sees a payload that is only
            // partly filled.
            if (storage.LoadFile(kSaveFileName, payload, size, &read, true) && read == size)
                loaded = ReadSave(payload, size);
            delete[] payload;
        } else if (fileSize >= 0) {
            lPrintf("Menu::LoadGame: the save file has %d bytes, not %d\n", fileSize, size + 4);
        }
    }
    storage.CloseSaveLocation();
    m_bSaveRefused = !loaded;
    return loaded;
}

bool Menu::HasSaveSpace(int device)
{
    lStorage& storage = *lStorage_Get();
    storage.SetCurrentDeviceIdx(device);
    lArray<int32_t> sizes;
    sizes.Append(GetSavePayloadSize());
    return storage.HasSpaceForSaveLocation(kSaveLocation, kSaveDisplayName, nullptr, sizes);
}

// No device has a save location yet: the first present one gets it, when it has room, and the save.
bool Menu::SaveToFirstDevice()
{
    lStorage& storage = *lStorage_Get();
    for (int device = 0; device < storage.GetNumDevices(); ++device) {
        if (!DevicePresent(storage, device))
            continue;
        // Set before the space check, so the device stays chosen even when it has no room. Only
        // the first present device is tried; a full one does not pass the save on to the next.
        m_iStorageDevice = device;
        if (!HasSaveSpace(device))
            return false;
        storage.OpenSaveLocation(kSaveLocation, kSaveDisplayName, nullptr, true, false);
        storage.CloseSaveLocation();
        return SaveGame(device);
    }
    return false;
}

// Runs the storage work behind whichever of the two popups is active, then starts the music and
// applies the options once no popup holds it up. With `start` set it opens the start-up popup
// itself.
void Menu::SaveLoadCycle(bool start)
{
    if (start) {
        PushPopup(&g_startupLoadPage);
        // Full volume is the default for a player without a save; a save that loads overwrites
        // both items.
        g_optionsPage.SetItemValue(OptionsItem_MusicVolume, kSaveVolumeMax);
        g_optionsPage.SetItemValue(OptionsItem_SoundVolume, kSaveVolumeMax);
    }

    lStorage& storage = *lStorage_Get();
    const bool loading = g_startupLoadPage.active;
    if (loading || g_saveFlowPage.active) {
        storage.RefreshDevices();
        m_iStorageDevice = -1;
        int existing = -1;
        // Stops at the first present device with a save location. DevicePresent has just selected
        // the device that DoesExistSaveLocation then asks about.
        for (int device = 0; device < storage.GetNumDevices() && existing < 0; ++device)
            if (DevicePresent(storage, device) && storage.DoesExistSaveLocation(kSaveLocation))
                existing = device;
        if (existing >= 0) {
            m_iStorageDevice = existing;
            if (loading)
                LoadGame(existing);
            else
                SaveGame(existing);
        } else {
            // Also reached at start-up: with nothing to load, a first save is written from the
            // defaults.
            SaveToFirstDevice();
        }
        CloseAllPopups();
    }

    // While a popup is still up the rest waits, unless it has been answered and is fading out with
    // all popups to be closed.
    if (m_state == MenuState_PopUp && !(m_fAnswerDelay > 0.0f && m_bCloseAll))
        return;
    lPrintf("Exiting load/save cycle\n");
    // Held back until the first cycle is over, and done once; LoadResources has already chosen the
    // title music by then.
    if (!m_bMusicStarted) {
        m_bMusicStarted = true;
        if (GetMenuServices().musicPlay)
            GetMenuServices().musicPlay();
    }
    ApplyOptionItems();
    lPrintf("**** RUMBLE = %d\n", GetRumble() ? 1 : 0);
    lPrintf("Volumes = %d,%d\n", g_optionsPage.GetItemValue(OptionsItem_MusicVolume),
            g_optionsPage.GetItemValue(OptionsItem_SoundVolume));
}

} // namespace Kelvane_lib
