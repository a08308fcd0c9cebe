// The one hook through which the engine reaches the game's data files.
#include "kelvane/config/ldataopener.h"

#include "kelvane/platform/lfile.h"
#include "kelvane/platform/lfileiostream.h"
#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

namespace {

lDataOpenFunction g_opener = nullptr;

} // namespace

void lData_SetOpener(lDataOpenFunction opener) { g_opener = opener; }

lIOStreamSeekable* lData_OpenLooseFile(const char* name)
{
    // A missing data file is an answer, not an error: callers test for null and nothing is logged.
    if (!lPlatform_FileExists(name))
        return nullptr;
    lPlatformFileHandle* handle = lPlatform_FileOpen(name, lFileAccess_Read, lFileDisposition_OpenExisting);
    return handle ? new lAutoFileIOStream(handle) : nullptr;
}

lIOStreamSeekable* lData_OpenFile(const char* name)
{
    if (!name)
        return nullptr;
    if (!lPlatform_IsContainedName(name)) {
        lPrintfChannel("FILE", "Refused data file name outside the data folder: %s\n", name);
        return nullptr;
    }
    return g_opener ? g_opener(name) : lData_OpenLooseFile(name);
}

} // namespace Kelvane_lib
