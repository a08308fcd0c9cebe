/*
 * Keeps the world's hook set and loads scenes for it. Scenes read directly from a file, without
 * the getScene hook, get no texture binding here.
 */
#include "worldhooks.h"

#include "gamedata.h"

#include "kelvane/object/lobject.h"
#include "kelvane/platform/liostream.h"
#include "kelvane/scene/lscenenode.h"

namespace Kelvane_lib {

namespace {

WorldHooks g_worldHooks;

} // namespace

void SetWorldHooks(const WorldHooks& hooks) { g_worldHooks = hooks; }
const WorldHooks& GetWorldHooks() { return g_worldHooks; }

lSharedPtr<lSceneNode> LoadWorldScene(const char* name)
{
    if (g_worldHooks.getScene)
        return g_worldHooks.getScene(name);
    lIOStreamSeekable* stream = GameData::OpenFile(name);
    if (!stream)
        return lSharedPtr<lSceneNode>();
    lObject* root = lObject::Load(lSceneNode::GetStaticClass(), stream);
    // Deleted before the result is checked, so a failed load does not leak the stream.
    delete stream;
    if (!root)
        return lSharedPtr<lSceneNode>();
    // The returned pointer takes ownership of the loaded root.
    return lSharedPtr<lSceneNode>(static_cast<lSceneNode*>(root));
}

} // namespace Kelvane_lib
