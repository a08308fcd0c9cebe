// A scene with one node of every class, every field set to something other than its default.
#pragma once

#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lanimtrack.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenodes.h"

namespace Kelvane_lib::test {

// root (group) -> skeleton (null) -> bone; dummy; shape; camera; light (linked to the dummy);
// mesh (two surfaces, skinned on the bone, one with a material; a morph).
lSceneGroup* BuildScene();

// A triangle-list surface of a unit quad in the z = 0 plane, corners (0,0) to (1,1).
lSceneMeshSurface QuadSurface();

// root -> hip (keys) -> knee (spline), foot (no track)
lAnimNode* BuildAnimation();

} // namespace Kelvane_lib::test
