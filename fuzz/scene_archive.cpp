// Scene and animation archives on arbitrary bytes; whatever loads is walked, queried, moved, written
// and read back, then freed.
#include "kelvane/object/lobject.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/scene/lanimgraph.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenodes.h"
#include "memory_stream.h"
#include "quiet_log.h"

#include <cstdint>

using namespace Kelvane_lib;

namespace {

// Names no expected class, so scenes and animations both load; the caller must check the kind and
// delete the result.
lObject* LoadBytes(const std::vector<uint8_t>& bytes)
{
    test::MemoryStream stream(bytes);
    return lObject::Load(nullptr, &stream);
}

std::vector<uint8_t> SaveBytes(lObject* root)
{
    test::MemoryStream stream;
    lOldArchive archive(&stream, lOldArchive::kSaving);
    archive.SerializeObject(root);
    return stream.Bytes();
}

void Exercise(lSceneNode* root)
{
    lmMatrix4 M, Minv;
    lmMatrix4::Identity(M);
    // A uniform scale of 2, so the inverse scales by 0.5 and Transform gets a matching pair that
    // is not the identity.
    M[0][0] = M[1][1] = M[2][2] = 2.0f;
    M.GetInverse(Minv);
    for (lSceneNode::Iterator it(root); it.m_pCurrent; it.Next()) {
        // Fresh results for each node, so nothing carries over from the one before.
        lmAABox box;
        lmMatrix4 world;
        lSceneRayHit hit;
        it.m_pCurrent->GetBounds(box);
        it.m_pCurrent->RayCast(lmVector3(0.25f, 0.25f, 10.0f), lmVector3(0.0f, 0.0f, -20.0f), hit);
        it.m_pCurrent->GetWorldMatrix(world);
        it.m_pCurrent->Draw();
    }
    // Runs after the walk: the queries above see the scene as loaded, while the later save writes
    // it after the move.
    root->Transform(M, Minv);
}

void Exercise(lAnimNode* root)
{
    root->Update(0.5f);
    root->GetDuration();
    lAnimGraphManager manager;
    lAnimGraphSource* source = manager.CreateSource(root, "fuzz");
    lAnimGraphNodeSource* play = lAnimGraphNodeSource::Create(source, lAnimGraphNodeSource::kPlay_Loop, 0);
    if (lAnimGraphOutput* output = manager.CreateOutput(root, play)) {
        // The time is set first so that Apply evaluates the looped animation at 0.25 and not at
        // its start.
        play->SetTime(0.25f);
        output->Apply();
        delete output;
    }
    // Freed in reverse order of creation, output, play node, then source, with the manager going
    // last as a local. This also runs when no output was made.
    delete play;
    delete source;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kelvane_lib::test::QuietLog();
    lObject* root = LoadBytes(std::vector<uint8_t>(data, data + size));
    if (!root)
        return 0;
    // The cast picks the Exercise overload; an object of neither kind is only saved and reloaded.
    if (root->IsKindOf(lSceneNode::GetStaticClass()))
        Exercise(static_cast<lSceneNode*>(root));
    else if (root->IsKindOf(lAnimNode::GetStaticClass()))
        Exercise(static_cast<lAnimNode*>(root));
    // What was read is written as it is, and reads back.
    const std::vector<uint8_t> again = SaveBytes(root);
    // The copy is loaded and freed, not compared with the first object.
    if (lObject* copy = LoadBytes(again))
        delete copy;
    delete root;
    return 0;
}
