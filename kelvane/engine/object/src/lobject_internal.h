// Hand-over between lClass::AllocateObject and the lObject constructor that follows it. The owner is
// taken over by the constructor rather than written into raw memory beforehand, because the compiler
// may treat stores made before a constructor runs as dead.
#pragma once

namespace Kelvane_lib {

class lLibrary;

void lObject_SetPendingOwner(void* memory, lLibrary* owner);
// The owner recorded for this memory (and forgets it), or null.
lLibrary* lObject_TakePendingOwner(void* memory);

} // namespace Kelvane_lib
