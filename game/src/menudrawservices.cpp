/*
 * Lets the menu run confetti showers without knowing the Confetti class. The menu holds a shower
 * as a pointer and passes it back to these functions for each operation.
 */
#include "menudrawservices.h"

#include "confetti.h"
#include "menuservices.h"

namespace Kelvane_lib {

namespace {

Confetti* CreateConfetti(const lmVector3& position, const lmVector3& angles)
{
    // The caller owns the new shower and has to hand it to DestroyConfetti. The other functions
    // use the pointer unchecked, so it must not be null.
    Confetti* shower = new Confetti();
    shower->SetTransform(position, angles);
    return shower;
}

void DestroyConfetti(Confetti* shower) { delete shower; }
void ClearConfetti(Confetti* shower) { shower->Clear(); }
void SpawnConfetti(Confetti* shower) { shower->Spawn(); }
void UpdateConfetti(Confetti* shower, float dt) { shower->Update(dt); }
int LiveConfetti(Confetti* shower) { return shower->GetLiveCount(); }

} // namespace

void RegisterMenuDrawing()
{
    MenuServices menu = GetMenuServices();
    menu.createConfetti = &CreateConfetti;
    menu.destroyConfetti = &DestroyConfetti;
    menu.clearConfetti = &ClearConfetti;
    menu.spawnConfetti = &SpawnConfetti;
    menu.updateConfetti = &UpdateConfetti;
    menu.liveConfetti = &LiveConfetti;
    SetMenuServices(menu);
}

} // namespace Kelvane_lib
