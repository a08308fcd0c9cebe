#include "data/sceneloader.h"

#include "data/gamedata.h"
#include "data/scenelayers.h"
#include "data/texturecache.h"

#include "kelvane/platform/liostream.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenemesh.h"

#include <cstring>
#include <memory>

namespace Kelvane_lib {

namespace {

// The object of the class read from the named file, or null. Names too long for the loaders'
// buffers, and empty names (which would name the data folder itself), open nothing.
// A file that is named and does not load gets a line naming it and why.
template <class T>
T* LoadObject(const char* name, const char* loader, const char* kind, T* (*read)(lIOStream*, const char*))
{
    if (!name || std::strlen(name) > static_cast<size_t>(GameData::kMaxSceneName)) {
        lPrintf("GameData: Scene file name longer than %d characters refused\n", GameData::kMaxSceneName);
        return nullptr;
    }
    lPrintf("%s: '%s' = '%s'\n", loader, name, name);
    if (!*name)
        return nullptr;
    std::unique_ptr<lIOStreamSeekable> stream(GameData::OpenFile(name));
    if (!stream) {
        lPrintf("%s: %s not found\n", loader, name);
        return nullptr;
    }
    T* object = read(stream.get(), name);
    if (!object)
        lPrintf("%s: %s is damaged: it holds no %s\n", loader, name, kind);
    return object;
}

lAnimNode* ReadAnim(lIOStream* stream, const char*)
{
    return static_cast<lAnimNode*>(lObject::Load(lAnimNode::GetStaticClass(), stream));
}

// The folder part of a scene name: up to the last separator of either kind.
int FolderLength(const char* name)
{
    const char* slash = std::strrchr(name, '/');
    const char* backslash = std::strrchr(name, '\\');
    const char* last = slash > backslash ? slash : backslash;
    return last ? static_cast<int>(last - name) : -1;
}

} // namespace

lSceneNode* GameData::LoadScene(lIOStream* stream, const char* name)
{
    auto* root = static_cast<lSceneNode*>(lObject::Load(lSceneNode::GetStaticClass(), stream));
    if (!root)
        return nullptr;
    const int folder = FolderLength(name);
    if (folder < 0)
        return root;
    const lString prefix = lString(name, folder) + lString("\\");
    ForEachBaseLayer(root, [&](lSceneMeshMaterial::Layer& layer) {
        layer.m_name = prefix + layer.m_name;
        layer.m_pTexture = GetTexture(layer.m_name.CStr());
    });
    return root;
}

lSharedPtr<lSceneNode> GameData::GetScene(const char* name)
{
    lSceneNode* root = LoadObject<lSceneNode>(name, "GameData::GetScene", "scene", &LoadScene);
    return root ? lSharedPtr<lSceneNode>(root) : lSharedPtr<lSceneNode>();
}

lSharedPtr<lAnimNode> GameData::GetSceneAnim(const char* name)
{
    lAnimNode* root = LoadObject<lAnimNode>(name, "GameData::GetSceneAnim", "scene animation", &ReadAnim);
    return root ? lSharedPtr<lAnimNode>(root) : lSharedPtr<lAnimNode>();
}

} // namespace Kelvane_lib
