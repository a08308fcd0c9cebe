#include "menuservices.h"

namespace Kelvane_lib {

namespace {

MenuServices g_services;

// Arrows, A, Z, left Shift, left Alt, C and Space on the keys; the analog stick and buttons 1 to 6 on
// the pad.
constexpr int32_t kDefaultBindings[Binding_Count] = {57, 60, 58, 60, 27, 67, 41, 68, 39, 69, 52, 70, 43, 72, 53, 71};

} // namespace

void SetMenuServices(const MenuServices& services) { g_services = services; }
const MenuServices& GetMenuServices() { return g_services; }

int32_t GetDefaultBinding(int slot) { return slot >= 0 && slot < Binding_Count ? kDefaultBindings[slot] : -1; }

} // namespace Kelvane_lib
