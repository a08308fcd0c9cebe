/*
 * Hands out textures by name from a linked list, loading each on first request. A miss goes
 * through an optional conversion of a loose source image, then the ".lmg" file is opened, parsed,
 * brought to power-of-two sides and made into a texture. Callers share the texture by reference
 * count, and ReleaseUnusedTextures drops the entries that only the list still holds. Failed loads
 * give the shared default texture, which exists only after CreateDefaultTexture has succeeded.
 */
#include "data/texturecache.h"

#include "textureconvert.h"
#include "data/gamedata.h"

#include "kelvane/containers/lstring.h"
#include "kelvane/iff/liff.h"
#include "kelvane/image/limage.h"
#include "kelvane/platform/lfile.h"
#include "kelvane/platform/liostream.h"
#include "kelvane/platform/llog.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace Kelvane_lib {

namespace {

// One cached texture; the entry owns one reference. prevNext points at the previous entry's next
// field, or at the list head.
struct TextureEntry {
    RcPtr<lrTextureResourcePC> texture;
    lString name;
    TextureEntry* next = nullptr;
    // Lets an entry be unlinked without walking the list or treating the head as a special case.
    TextureEntry** prevNext = nullptr;
};

TextureEntry* g_pTextures = nullptr;

// Held for the whole run and never destroyed: textures must not go after the renderer at exit.
RcPtr<lrTextureResourcePC>* g_pDefaultTexture = nullptr;

// Gives a null pointer, not a failure, until the default texture has been made, so callers of
// GetTexture can receive null too.
const RcPtr<lrTextureResourcePC>& DefaultTexture()
{
    static const RcPtr<lrTextureResourcePC> none;
    return g_pDefaultTexture ? *g_pDefaultTexture : none;
}

// Names match without regard to case but otherwise as given: "a\b" and "a/b" are two entries,
// though both load from the same path.
TextureEntry* Find(const char* name)
{
    for (TextureEntry* e = g_pTextures; e; e = e->next)
        if (strcasecmp(e->name.CStr(), name) == 0)
            return e;
    return nullptr;
}

// Only takes the entry out of the list; the caller still has to delete it.
void Unlink(TextureEntry* entry)
{
    *entry->prevNext = entry->next;
    if (entry->next)
        entry->next->prevNext = entry->prevNext;
}

void ToForwardSlashes(char* path)
{
    for (char* c = path; *c; ++c)
        if (*c == '\\')
            *c = '/';
}

// Without a pack, a source image newer than the ".lmg" beside it is converted first. Sources are
// looked for below the data root, where the ".lmg" is read from, and only for names that stay there.
void ConvertFromSource(const char* name)
{
    if (!lPlatform_IsContainedName(name))
        return;
    const lString base = GameData::GetRoot() + lString(name);
    const lString lmg = base + lString(".lmg");
    // The order is a preference: with both a ".png" and a ".tga" present, only the ".png" is
    // looked at.
    static const char* const kSourceExtensions[] = {".png", ".tga", ".jpg", ".bmp"};
    for (const char* extension : kSourceExtensions) {
        const lString source = base + lString(extension);
        if (!lPlatform_FileExists(source.CStr()))
            continue;
        // The pack check is inside IsTextureSourceNewer. The result of the conversion is not
        // needed, since the load that follows simply opens whatever ".lmg" is there.
        if (GameData::IsTextureSourceNewer(source.CStr(), lmg.CStr()))
            GameData::ConvertTexture(source.CStr(), lmg.CStr());
        return;
    }
}

} // namespace

void GameData::CreateDefaultTexture()
{
    // A second call keeps the existing texture; after a failed one the pointer is still null, so
    // calling again retries.
    if (g_pDefaultTexture)
        return;
    lrTextureResourcePC* texture =
        lrTextureResourcePC::Create(8, 8, 1, static_cast<uint32_t>(lImageFormat::ARGB_8888));
    lImage::LevelInfo level;
    if (!texture || !texture->GetLevel(0, level)) {
        delete texture;
        lPrintf("GameData: Cannot make the default texture\n");
        return;
    }
    FillDefaultTexture(level.m_pData, static_cast<int32_t>(level.m_uPitch));
    g_pDefaultTexture = new RcPtr<lrTextureResourcePC>(texture);
}

const RcPtr<lrTextureResourcePC>& GameData::GetDefaultTexture() { return DefaultTexture(); }

RcPtr<lrTextureResourcePC> GameData::GetTexture(const char* name)
{
    if (!name)
        name = "";
    if (TextureEntry* e = Find(name))
        return e->texture;
    RcPtr<lrTextureResourcePC> texture = LoadTexture(name);
    if (!texture) {
        // The miss is not cached under this name, so the next request tries the file again and can
        // succeed once it exists.
        lPrintf("Missing Texture: %s\n", name);
        return DefaultTexture();
    }
    auto* entry = new TextureEntry;
    entry->texture = texture;
    entry->name = lString(name);
    entry->next = g_pTextures;
    entry->prevNext = &g_pTextures;
    // The old head must be pointed at the new entry's next field before g_pTextures moves, or
    // unlinking it later would write through the wrong pointer.
    if (g_pTextures)
        g_pTextures->prevNext = &entry->next;
    g_pTextures = entry;
    return texture;
}

RcPtr<lrTextureResourcePC> GameData::LoadTexture(const char* name)
{
    if (!name || std::strlen(name) > static_cast<size_t>(kMaxTextureName))
        return RcPtr<lrTextureResourcePC>();
    ConvertFromSource(name);

    char path[1024];
    // The path has no data root in front, unlike the ones ConvertFromSource builds, because it
    // goes to OpenFile and not straight to the file layer.
    std::snprintf(path, sizeof(path), "%s.lmg", name);
    ToForwardSlashes(path);
    // Declared outside the try block so that the stream outlives the reader that works on it.
    std::unique_ptr<lIOStreamSeekable> stream(OpenFile(path));
    if (!stream)
        return RcPtr<lrTextureResourcePC>();
    try {
        lIFFContext reader;
        const int32_t code = lIFF_ReaderInit(&reader, stream.get());
        // Turning the code into an exception sends a bad header down the same path as an error
        // thrown while the chunks are read: one log line and an empty pointer.
        if (code != lIFFError_None)
            throw lIFFException(code);
        return LoadLmgTexture(reader, name);
    } catch (const lIFFException& e) {
        lPrintf("lImage::Import: IFF Exception : %s\n", e.GetText());
        return RcPtr<lrTextureResourcePC>();
    }
}

RcPtr<lrTextureResourcePC> GameData::LoadLmgTexture(lIFFContext& reader, const char* name)
{
    // The image module reads the form with its chunks in their one order and checks that the data
    // holds what the sizes, levels and format say.
    std::unique_ptr<lImage> image(lImage::LoadIFF(&reader));
    if (!image)
        return RcPtr<lrTextureResourcePC>();
    // Used for the log line only; it must not be read after image is reset below.
    const void* block = image->GetPaletteSize() ? static_cast<const void*>(image->GetPalette())
                                                : static_cast<const void*>(image->GetLevelData(0));
    lPrintf("%p = %s\n", block, name);
    // This runs even when the sides are already powers of two, since it also turns paletted data
    // into ARGB_8888.
    std::unique_ptr<lImage> resized(ResizeToPowerOfTwo(*image));
    // The source pixels are no longer needed, so they are freed before the texture is created.
    image.reset();
    if (!resized)
        return RcPtr<lrTextureResourcePC>();
    return RcPtr<lrTextureResourcePC>(lrTextureResourcePC::CreateFromImage(*resized));
}

void GameData::ReleaseUnusedTextures()
{
    TextureEntry* e = g_pTextures;
    while (e) {
        // Taken before the entry may be deleted.
        TextureEntry* next = e->next;
        // A count of 1 is the list's own reference, so no caller holds the texture. The default
        // texture is not in the list and is never released here.
        if (e->texture && e->texture->m_iRefCount == 1) {
            lPrintfChannel("TEX", "Release %s\n", e->name.CStr());
            Unlink(e);
            delete e;
        }
        e = next;
    }
}

int32_t GameData::GetCachedTextureCount()
{
    int32_t n = 0;
    for (TextureEntry* e = g_pTextures; e; e = e->next)
        ++n;
    return n;
}

bool GameData::IsTextureCached(const char* name) { return name && Find(name) != nullptr; }

} // namespace Kelvane_lib
