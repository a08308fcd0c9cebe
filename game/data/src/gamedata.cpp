/*
 * Gives the game's data files one way in: a name is looked up in the mounted pack first and then
 * on disk under the data root. The lookup is installed as the engine's data opener, so OpenFile
 * and the engine's own reads share it. Root, pack state and hooks are globals of this module, and
 * the root has to be set before the pack is mounted.
 */
#include "data/gamedata.h"

#include "data/gamedatahooks.h"
#include "data/packreader.h"

#include "kelvane/config/ldataopener.h"
#include "kelvane/platform/lfile.h"
#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

namespace {

lString g_root;
bool g_bPackLoaded = false;
bool g_bPackRefused = false;
GameDataHooks g_hooks;

void ToForwardSlashes(lString& path)
{
    for (int i = 0; i < path.Length(); ++i)
        if (path.Data()[i] == '\\')
            path.Data()[i] = '/';
}

// The engine's data opener: the name has passed its check already. Pack names are relative to the
// data root, as the pack lies there.
lIOStreamSeekable* OpenFromPackOrDisk(const char* name)
{
    lString relative(name);
    ToForwardSlashes(relative);
    const lString path = g_root + relative;
    // The pack is asked with the relative name, the disk with the root in front. The pack wins
    // when both hold the file.
    if (lIOStreamSeekable* stream = GameData::GetPackReader().Open(relative.CStr())) {
        lPrintfChannel("FILE", "PACK: %s\n", path.CStr());
        return stream;
    }
    if (lIOStreamSeekable* stream = lData_OpenLooseFile(path.CStr())) {
        lPrintfChannel("FILE", "LOCAL: %s\n", path.CStr());
        return stream;
    }
    return nullptr;
}

// Before main, so configuration files read through the pack from the first one on.
struct OpenerRegistration {
    OpenerRegistration() { lData_SetOpener(&OpenFromPackOrDisk); }
} g_openerRegistration;

} // namespace

void GameData::SetHooks(const GameDataHooks& hooks) { g_hooks = hooks; }
const GameDataHooks& GameData::GetHooks() { return g_hooks; }

PackReader& GameData::GetPackReader()
{
    // Built on first use, so a file opened while other globals are still being constructed finds a
    // ready reader.
    static PackReader reader;
    return reader;
}

void GameData::SetRoot(const char* folder)
{
    lString root(folder ? folder : "");
    if (!root.IsEmpty()) {
        ToForwardSlashes(root);
        // Names are appended directly to the root: "game\data" becomes "game/data/". An empty root
        // stays empty, or paths would start at the file system's top.
        if (root.CStr()[root.Length() - 1] != '/')
            root += lString("/");
    }
    g_root = root;
    lPrintf("Set System Folder to '%s'\n", g_root.CStr());
}

const lString& GameData::GetRoot() { return g_root; }

bool GameData::Mount()
{
    lPrintf("GameData: Loading pack\n");
    const lString path = g_root + lString(kPackFile);
    g_bPackLoaded = GetPackReader().LoadFile(path.CStr());
    // Refused means the pack file exists but did not load; an absent pack sets neither flag.
    g_bPackRefused = !g_bPackLoaded && lPlatform_FileExists(path.CStr());
    return g_bPackLoaded;
}

bool GameData::IsPackLoaded() { return g_bPackLoaded; }
bool GameData::IsPackRefused() { return g_bPackRefused; }

void GameData::Init(const char* folder)
{
    SetRoot(folder);
    if (g_hooks.createDefaultTexture)
        g_hooks.createDefaultTexture();
    Mount();
}

lIOStreamSeekable* GameData::OpenFile(const char* name) { return lData_OpenFile(name); }

// Pitch is in bytes. Pixels whose x and y lie in the same half are grey, the others black: (1,2)
// gives 128, (1,5) gives 0. Both diagonals are red.
void GameData::FillDefaultTexture(uint8_t* bits, int32_t pitch)
{
    for (int y = 0; y < 8; ++y) {
        uint8_t* row = bits + y * pitch;
        for (int x = 0; x < 8; ++x) {
            uint8_t* pixel = row + x * 4;
            const bool diagonal = x == y || x == 7 - y;
            const uint8_t grey = ((x ^ y) & 4) == 0 ? 128 : 0;
            pixel[0] = diagonal ? 0 : grey;   // blue
            pixel[1] = diagonal ? 0 : grey;   // green
            pixel[2] = diagonal ? 255 : grey; // red
            pixel[3] = 255;
        }
    }
}

} // namespace Kelvane_lib
