// The page bodies and the popup frame of the menu's renderer (menurenderpages.cpp,
// menurenderpopup.cpp), called by Menu::Render.
#pragma once

namespace Kelvane_lib {

class Menu;
struct MenuCanvas;
struct MenuColours;

void DrawCarouselPage(const MenuCanvas& canvas, const MenuColours& colours);
void DrawDisplayPage(const MenuCanvas& canvas, const MenuColours& colours);
void DrawPopupFrame(Menu& menu);

} // namespace Kelvane_lib
