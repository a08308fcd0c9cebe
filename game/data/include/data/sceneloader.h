// Scenes and animation hierarchies from the game's data files. Each call loads the file afresh: the
// callers change what they load (vehicles centre their models and give them their own textures), so
// holders share one load through lSharedPtr rather than one file through a cache.
#pragma once

#include "kelvane/containers/lsharedptr.h"

#include <cstdint>

namespace Kelvane_lib {

class lAnimNode;
class lIOStream;
class lSceneNode;

namespace GameData {

// Longest scene or animation file name (they are copied into 512-byte buffers).
constexpr int32_t kMaxSceneName = 511;

// The root of a newly loaded scene with its layer-1 textures bound, or empty.
lSharedPtr<lSceneNode> GetScene(const char* name);
// The root of a newly loaded animation hierarchy, or empty.
lSharedPtr<lAnimNode> GetSceneAnim(const char* name);
// Reads a scene from the stream. Texture names inside are relative to the scene's folder: with a
// folder in the name, every layer-1 name becomes "<folder>\<name>" and gets its texture from the
// texture cache; a bare name binds none. Null when the stream holds no scene.
lSceneNode* LoadScene(lIOStream* stream, const char* name);

} // namespace GameData

} // namespace Kelvane_lib
