/*
 * Decides at start whether the program goes on: each check returns true to continue and false to
 * end. The display choice only logs why it ends the start. The two data checks report through
 * TellPlayer, which puts the same text in the log and in a message box that waits for the player.
 */
#include "startchecks.h"

#include "gametitle.h"

#include "data/appframehooks.h"
#include "data/descriptions.h"
#include "data/gamedata.h"

#include "kelvane/containers/lstring.h"
#include "kelvane/platform/llog.h"
#include "kelvane/render/lrender.h"

#include "compat/win32.h"

namespace Kelvane_lib {

namespace {

// The text is data (it names a file): printed as it is.
void TellPlayer(const lString& text)
{
    lPrintf("%s\n", text.CStr());
    MessageBoxA(lRender::GetWindow(), text.CStr(), kGameTitle, MB_OK | MB_ICONERROR);
}

} // namespace

bool ChooseDisplay(DisplaySettings* display)
{
    if (!AppFrame::HasModeDialog()) {
        lPrintf("No video-mode dialog in this build: using %ux%u\n", display->m_uWidth, display->m_uHeight);
        return true;
    }
    switch (AppFrame::RunModeDialog("render.local", "config/render.ini", display)) {
    case ModeDialogResult::Chosen: return true;
    case ModeDialogResult::Cancelled: lPrintf("User cancelled launch. Exiting"); return false;
    case ModeDialogResult::NoMode: lPrintf("Failed to get user mode. Exiting"); return false;
    }
    // Reached only by a value that is none of the enumerators.
    return false;
}

bool PackIsUsable()
{
    if (!GameData::IsPackRefused())
        return true;
    TellPlayer(lString("The game data file \"") + GameData::GetRoot() + lString(GameData::kPackFile) +
               lString("\" is damaged: it cannot be read as a pack."));
    return false;
}

bool TablesCanRace()
{
    lString why;
    // On failure the text that CanRace put into why is shown to the player unchanged.
    if (GameData::CanRace(&why))
        return true;
    TellPlayer(why);
    return false;
}

} // namespace Kelvane_lib
