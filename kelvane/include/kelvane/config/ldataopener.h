// The engine opens game data files through one hook, so the game can serve them from its pack file.
// Until the game sets its opener, loose files are read relative to the current directory.
#pragma once

namespace Kelvane_lib {

class lIOStreamSeekable;

// Returns a stream the caller deletes, or null when the file is not there.
using lDataOpenFunction = lIOStreamSeekable* (*)(const char* name);

// Null restores the loose-file opener.
void lData_SetOpener(lDataOpenFunction opener);
// Refuses names that would leave the data folder (absolute, or with a ".." component).
lIOStreamSeekable* lData_OpenFile(const char* name);
lIOStreamSeekable* lData_OpenLooseFile(const char* name);

} // namespace Kelvane_lib
