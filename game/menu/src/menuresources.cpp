// The first return to the menu: the resource loader (a service) behind the loading screen, the title
// music, the start-up load of the save data and the menu's fade-in. Later calls change nothing.
#include "menu/menu.h"

#include "menu/menuservices.h"

#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

namespace {

const char kTitleMusic[] = "audio/cues/fetitle.ogg";

} // namespace

void Menu::LoadResources()
{
    lPrintf("Menu::LoadResources\n");
    if (m_bResourcesLoaded) {
        lPrintf("Menu::LoadResources: Already loaded\n");
        return;
    }
    m_bResourcesLoaded = true;
    const MenuServices& services = GetMenuServices();
    if (services.loadResources)
        services.loadResources(*this);
    if (services.musicChange)
        services.musicChange(kTitleMusic);
    SaveLoadCycle(true);
    m_fFadeInTimer = m_fFadeInDuration;
}

} // namespace Kelvane_lib
