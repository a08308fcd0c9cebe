// Preparing a vehicle description's model once at start-up: loading the scene and the rider animation,
// centring, scaling and turning the model, taking the collision box out, finding and centring the
// wheels, standing the model on its average wheel centre and building the rider animation (registered
// as the data layer's vehicle-model hook); then giving the model its own texture.
#pragma once

namespace Kelvane_lib {

class lSceneNode;
class VehicleDesc;
class lmAABox;

// False, after "VehicleDesc::InitData: Failed to load vehicle ..." (or "... vehicle animation ..."),
// when the model or its animation cannot be loaded.
bool PrepareVehicleModel(VehicleDesc& desc);
// Every textured surface of the prepared model gets the description's texture, when it names one.
void ReplaceVehicleTexture(VehicleDesc& desc);

// The box around every vertex of every mesh in the node's subtree (the node included), each in its
// mesh's world frame; empty when there is none.
void GetSceneBounds(lSceneNode* node, lmAABox& out);

} // namespace Kelvane_lib
