// The files the level build reads besides the track data: the track scene and its intro camera
// animation (loose files below the data root), and the sizes of native images from their headers.
#include "levelbuild.h"

#include "data/gamedata.h"
#include "data/scenelayers.h"

#include "kelvane/iff/liff.h"
#include "kelvane/object/lobject.h"
#include "kelvane/platform/lfile.h"
#include "kelvane/platform/lfileiostream.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenode.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

// Changes the letters A to Z and leaves every other byte alone, whatever the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Puts the value together byte by byte, so the result does not depend on the machine's byte order:
// bytes 0, 1, 0, 0 give 256.
uint32_t LittleU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The chunk's four-byte value when it is the expected one.
bool ReadSizeChunk(lIFFContext& context, uint32_t id, int32_t& value)
{
    // The reader moves on to the next chunk even when its id turns out to be another, so a failed
    // call cannot be repeated for a different id. The value is then left unchanged.
    if (lIFF_ChunkNext(&context) != lIFFError_None || context.m_uChunkId != id)
        return false;
    uint8_t payload[4];
    const int32_t code = lIFF_ChunkRead(&context, payload, 4);
    // A chunk of the right kind that cannot be read is an error, not a mismatch; ReadLmgSize
    // catches the exception.
    if (code != lIFFError_None)
        throw lIFFException(code);
    value = int32_t(LittleU32(payload));
    return true;
}

// A file below the data root; a missing one (the intro camera and textures are optional) is not an
// error worth a line.
lPlatformFileHandle* OpenLoose(const char* path)
{
    // The root and the path are joined with nothing between them, so a separator must already be
    // part of one of the two.
    const lString file = GameData::GetRoot() + lString(path);
    if (!lPlatform_FileExists(file.CStr()))
        return nullptr;
    return lPlatform_FileOpen(file.CStr(), lFileAccess_Read, lFileDisposition_Auto);
}

lObject* LoadLoose(const lClass* expected, const char* path)
{
    lPlatformFileHandle* handle = OpenLoose(path);
    if (!handle)
        return nullptr;
    lFileIOStream stream(handle);
    lObject* root = lObject::Load(expected, &stream);
    stream.Close();
    return root;
}

} // namespace

lString LowerCase(const lString& text)
{
    lString out(text);
    for (int i = 0; i < out.Length(); ++i)
        out.Data()[i] = Lower(out.Data()[i]);
    return out;
}

// An empty prefix matches any text, and a text shorter than the prefix does not match.
bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (Lower(*a) != Lower(*b))
            return false;
    }
    // True when both strings ended together, so "track" and "track2" differ although one begins
    // with the other.
    return *a == *b;
}

bool ContainsText(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

lSceneNode* LevelScene::Load(const char* path)
{
    // The cast is unchecked and relies on the same class having been passed to the loader as the
    // expected one.
    lSceneNode* scene = static_cast<lSceneNode*>(LoadLoose(lSceneNode::GetStaticClass(), path));
    if (!scene)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // Paths may mix both separators, and the later one ends the folder: "a/b\scene" gives the
    // folder "a/b\".
    const char* separator = slash > backslash ? slash : backslash;
    if (!separator)
        return scene;
    const lString folder = lString(path, int(separator - path)) + lString("\\");
    ForEachBaseLayer(scene, [&](lSceneMeshMaterial::Layer& layer) {
        // An unused layer has to stay empty, as the folder alone would otherwise become its
        // texture name.
        if (layer.m_name.IsEmpty())
            return;
        layer.m_name = folder + layer.m_name;
        // The hook is optional and is called after the name is complete, so that it sees the path
        // with its folder.
        if (Level::GetHooks().bindTexture)
            Level::GetHooks().bindTexture(layer);
    });
    return scene;
}

lAnimNode* LevelScene::LoadAnimation(const char* path)
{
    return static_cast<lAnimNode*>(LoadLoose(lAnimNode::GetStaticClass(), path));
}

// Walks the header chunks in a fixed order and stops at the first that does not fit. Width and
// height keep the caller's values on failure, so the caller must set them beforehand.
void ReadLmgSize(const char* path, int32_t& width, int32_t& height)
{
    lPlatformFileHandle* handle = OpenLoose(path);
    if (!handle)
        return;
    lAutoFileIOStream stream(handle);
    try {
        lIFFContext top;
        lIFFContext form;
        if (lIFF_ReaderInit(&top, &stream) != lIFFError_None || lIFF_ChunkNext(&top) != lIFFError_None ||
            top.m_uChunkId != lIFF_FORM || top.m_uGroupType != lIFF_MakeId("LIMG") ||
            lIFF_GroupEnter(&top, &form) != lIFFError_None)
            return;
        if (lIFF_ChunkNext(&form) != lIFFError_None || form.m_uChunkId != lIFF_MakeId("VERS"))
            return;
        // The height is read only after a width was found, so a file can yield a new width and
        // leave the height as it was.
        if (ReadSizeChunk(form, lIFF_MakeId("USZE"), width))
            ReadSizeChunk(form, lIFF_MakeId("VSZE"), height);
    } catch (const lIFFException& e) {
        lPrintf("lImage::Import: IFF Exception : %s\n", e.GetText());
    }
}

} // namespace Kelvane_lib
