// GameData: where the game's data files come from. Every data file is opened through OpenFile, which
// looks in the mounted pack first and then for a loose file below the data root. The engine's
// configuration loader reaches it through the engine's data-opener hook.
#pragma once

#include "kelvane/containers/lstring.h"

#include <cstdint>

class PackReader;

namespace Kelvane_lib {

class lIOStreamSeekable;

namespace GameData {

// Sets the data root, makes the default texture and mounts "datapc.pak" from the root.
void Init(const char* folder);
// '\' becomes '/' and a non-empty root ends in '/'.
void SetRoot(const char* folder);
const lString& GetRoot();
// Mounts root + "datapc.pak"; the result is also the pack-loaded flag.
bool Mount();
bool IsPackLoaded();
// A pack is there but was not mounted: its data cannot be trusted, and the loose files beside it
// (if any) are not what it holds.
bool IsPackRefused();
// The pack's file name below the data root.
constexpr const char* kPackFile = "datapc.pak";
PackReader& GetPackReader();

// A stream the caller deletes, or null (silently) when neither the pack nor the disk has the file.
// The name is relative to the data root; names that would leave it are refused.
lIOStreamSeekable* OpenFile(const char* name);

// The default texture's 8 x 8 ARGB_8888 pixels (bytes blue, green, red, alpha), rows `pitch` apart:
// red diagonals on grey and black quarters.
void FillDefaultTexture(uint8_t* bits, int32_t pitch);

} // namespace GameData

} // namespace Kelvane_lib
