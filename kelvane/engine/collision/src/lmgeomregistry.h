// What the registry shares with the collision start-up and the container shapes.
#pragma once

#include "kelvane/math/lmgeom.h"

namespace Kelvane_lib {

bool lmGeomRegistryInitialised();
// Marks the registry initialised and empties the pair table.
void lmGeomRegistryBeginInit();
// Sets the two shapes of every contact from index first on.
void lmGeomStampContacts(lmGeomContactList& list, int first, lmGeom* a, lmGeom* b);

} // namespace Kelvane_lib
