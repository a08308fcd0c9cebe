/*
 * Connects the menu to the rest of the game through two tables of function pointers.
 * RegisterMenuLink puts a menu factory and the override setter into the game's links, and the
 * control functions into the menu's services. Binding calls go by slot number through a table of
 * getter and setter pairs, which must keep the save data's order.
 */
#include "menu/menulink.h"

#include "data/bindings.h"
#include "data/controls.h"
#include "menu/menuservices.h"

namespace Kelvane_lib {

namespace {

GameMenu* CreateMenu() { return new MenuLink(); }

void SetOverride(int32_t track, int32_t cpuPlayers) { Menu::SetOverride(track, cpuPlayers); }

struct BindingAccess {
    int32_t (*get)();
    void (*set)(int32_t);
};

// In the save data's order (ControlBinding).
const BindingAccess kBindings[Binding_Count] = {
    {GetKeySteerLeft, SetKeySteerLeft},       {GetPadSteerLeft, SetPadSteerLeft},
    {GetKeySteerRight, SetKeySteerRight},     {GetPadSteerRight, SetPadSteerRight},
    {GetKeyAccelerate, SetKeyAccelerate},     {GetPadAccelerate, SetPadAccelerate},
    {GetKeyBrake, SetKeyBrake},               {GetPadBrake, SetPadBrake},
    {GetKeySpare, SetKeySpare},               {GetPadSpare, SetPadSpare},
    {GetKeyReverseView, SetKeyReverseView},   {GetPadReverseView, SetPadReverseView},
    {GetKeyCameraMode, SetKeyCameraMode},     {GetPadCameraMode, SetPadCameraMode},
    {GetKeyResetVehicle, SetKeyResetVehicle}, {GetPadResetVehicle, SetPadResetVehicle},
};

// A slot outside the table reads as -1; SetBinding ignores one.
int32_t GetBinding(int slot) { return slot >= 0 && slot < Binding_Count ? kBindings[slot].get() : -1; }

void SetBinding(int slot, int32_t entry)
{
    if (slot >= 0 && slot < Binding_Count)
        kBindings[slot].set(entry);
}

} // namespace

void RegisterMenuLink()
{
    // Both tables are read, changed and written back, so entries set by others survive.
    GameLinks links = GetGameLinks();
    links.createMenu = &CreateMenu;
    links.setMenuOverride = &SetOverride;
    SetGameLinks(links);

    MenuServices services = GetMenuServices();
    services.takeReleased = &Controls::TakeReleased;
    services.getBinding = &GetBinding;
    services.setBinding = &SetBinding;
    SetMenuServices(services);
}

} // namespace Kelvane_lib
