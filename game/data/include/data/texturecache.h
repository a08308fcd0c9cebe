// The game's textures by name. A name gives the same texture while anything holds it: textures live in
// a name-keyed cache (names compared without regard to ASCII case, stored exactly as asked for) until
// only the cache holds them and the cache is purged. Every loaded texture is ARGB_8888 with sides that
// are powers of two of at least 4. A name that cannot be loaded gives the 8 x 8 default texture.
#pragma once

#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include <cstdint>

namespace Kelvane_lib {

struct lIFFContext;

namespace GameData {

// Longest texture name: it is joined with a four-character extension in a 1024-byte buffer.
constexpr int32_t kMaxTextureName = 1019;

// The cached texture, a newly loaded one, or the default texture (after "Missing Texture: <name>");
// never null.
RcPtr<lrTextureResourcePC> GetTexture(const char* name);
// A new texture from name + ".lmg" (converted first from a newer source image when no pack is
// mounted), or null. Not cached.
RcPtr<lrTextureResourcePC> LoadTexture(const char* name);
// Drops every cached texture that only the cache holds, logging "Release <name>" on "TEX".
void ReleaseUnusedTextures();
// Number of cached entries and whether a name is cached, as the purge and the tests see them.
int32_t GetCachedTextureCount();
bool IsTextureCached(const char* name);

// Makes the default texture (GameData::Init asks for it); a second call keeps the first.
void CreateDefaultTexture();
// Null until CreateDefaultTexture. It never leaves memory before the program ends.
const RcPtr<lrTextureResourcePC>& GetDefaultTexture();

// One native image read from the reader positioned before its "LIMG" form, resized to powers of two
// and made ARGB_8888; null for anything else. Chunk-layer errors are thrown as lIFFException.
RcPtr<lrTextureResourcePC> LoadLmgTexture(lIFFContext& reader, const char* name);

} // namespace GameData

} // namespace Kelvane_lib
