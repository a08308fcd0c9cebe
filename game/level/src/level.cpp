#include "level/level.h"

#include "data/cameradesc.h"
#include "data/descriptions.h"
#include "data/gamedata.h"
#include "data/gamedatahooks.h"
#include "data/texturecache.h"
#include "data/trackdesc.h"

#include "kelvane/iff/lexception.h"
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/platform/lfile.h"
#include "kelvane/platform/lfileiostream.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenenodes.h"

#include <cstring>
#include <initializer_list>
#include <memory>

namespace Kelvane_lib {

namespace {

LevelHooks g_levelHooks;

constexpr int kSkySegments = 48;
constexpr int kSkyRings = 24;
constexpr float kSkyInset = 2.0f;
// The cameras' far plane when the camera table is empty (its key's default).
constexpr float kDefaultBackPlane = 1500.0f;

// Gathers the archive's many small writes into large ones: the track data file is written a float at a
// time, and one system call per float made the save most of a large track's first run.
class BufferedWriter final : public lIOStream {
public:
    explicit BufferedWriter(lIOStream& out) : m_out(out) {}
    bool CanRead() override { return false; }
    bool CanWrite() override { return m_bOk && m_out.CanWrite(); }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (!m_bOk || count <= 0 || !buffer)
            return 0;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        int32_t left = count;
        while (left > 0) {
            if (m_iUsed == kSize && !Flush())
                return count - left;
            const int32_t n = left < kSize - m_iUsed ? left : kSize - m_iUsed;
            std::memcpy(m_buffer + m_iUsed, bytes, size_t(n));
            m_iUsed += n;
            bytes += n;
            left -= n;
        }
        return count;
    }
    // Sends what is gathered; false once any write of the stream below fell short.
    bool Flush()
    {
        if (m_bOk && m_iUsed > 0)
            m_bOk = m_out.Write(m_buffer, m_iUsed) == m_iUsed;
        m_iUsed = 0;
        return m_bOk;
    }

private:
    static constexpr int32_t kSize = 1 << 16;
    lIOStream& m_out;
    uint8_t m_buffer[kSize];
    int32_t m_iUsed = 0;
    bool m_bOk = true;
};

// True when the track data file and the track scene are both loose files and the scene was written
// after the data: the data no longer describes the scene.
bool IsOlderThanScene(const char* path, const LevelDesc* desc)
{
    if (!desc || desc->model.IsEmpty() || GameData::IsPackLoaded())
        return false;
    const lString root = GameData::GetRoot();
    lPlatformFileStatus data, scene;
    if (!lPlatform_FileStatus((root + lString(path)).CStr(), &data) ||
        !lPlatform_FileStatus((root + desc->model).CStr(), &scene))
        return false;
    return scene.m_iWriteTime > data.m_iWriteTime;
}

// The archive itself only warns about a wrong header; a track data file without one is not read.
bool HasArchiveHeader(lIOStreamSeekable& stream)
{
    uint8_t header[8];
    const bool read = stream.Read(header, 8) == 8;
    stream.Seek(0, lSeek_Begin);
    uint32_t magic, zero;
    std::memcpy(&magic, header, 4);
    std::memcpy(&zero, header + 4, 4);
    return read && magic == lOldArchive::kMagic && zero == 0;
}

bool StartsWith4(const lString& name, const char* prefix) { return std::strncmp(name.CStr(), prefix, 4) == 0; }

} // namespace

IntroCamera::IntroCamera(const lSharedPtr<lSceneCamera>& cameraNode, const lSharedPtr<lAnimNode>& animationNode,
                         const lmMatrix4& base)
    : camera(cameraNode), animation(animationNode), baseMatrix(base), currentMatrix(base),
      eyePosition(0.0f, 0.0f, 0.0f), forward(0.0f, 0.0f, 0.0f)
{
}

void Level::Progress(int percent)
{
    const GameDataHooks& hooks = GameData::GetHooks();
    if (hooks.setLoadingProgress)
        hooks.setLoadingProgress(percent);
    if (hooks.renderLoading)
        hooks.renderLoading(true);
}

void Level::SetHooks(const LevelHooks& hooks) { g_levelHooks = hooks; }
const LevelHooks& Level::GetHooks() { return g_levelHooks; }

lString Level::GetDataPath(const LevelDesc& desc) { return desc.sectionName + lString(".pc.trk"); }

Level::Level(LevelDesc* desc) : m_pDesc(desc)
{
    m_skyLight.Clear();
    // The dome stays inside the far plane of the cameras, so the view never clips it.
    const CameraDesc* camera = GameData::GetCameraCount() > 0 ? GameData::GetCameraDesc(0) : nullptr;
    const float far = camera ? camera->fBackPlane : kDefaultBackPlane;
    m_pSkyDome = lSharedPtr<SkyDome>(new SkyDome(kSkySegments, kSkyRings, far - kSkyInset));
    if (!desc)
        return;
    m_pSkyTexture = GameData::GetTexture(desc->skyDomeName.CStr());
    const lString path = GetDataPath(*desc);
    if (!Load(path.CStr())) {
        lPrintf("%s failed to load, building data\n", path.CStr());
        // What a refused file left behind is gone; the build starts from nothing.
        Clear();
        // A build that stopped at an error is not written, or the broken level would load from then on.
        if (Build(desc))
            Save(path.CStr());
    }
    MarkFoliage();
}

Level::~Level()
{
    m_pSkyTexture = RcPtr<lrTextureResourcePC>();
    m_pSkyDome = lSharedPtr<SkyDome>();
    Clear();
}

void Level::Clear()
{
    if (m_pMeshTree) {
        for (lArray<lSceneMesh*>* list : {&m_pMeshTree->opaqueMeshes, &m_pMeshTree->blendedMeshes}) {
            for (lSceneMesh* mesh : *list)
                delete mesh;
            list->Clear();
        }
    }
    m_pickups.Clear();
    m_pIntroCamera = lSharedPtr<IntroCamera>();
    m_props.Clear();
    m_checkpoints.Clear();
    m_lightNodes.Clear();
    m_lights.Clear();
    m_pMeshTree = lSharedPtr<LevelMeshTree>();
    m_pCollision = lSharedPtr<lMeshGeom>();
    m_pTrackSplines = lSharedPtr<TrackSplines>();
    m_skyLight.Clear();
    m_fRaceStart = m_fRaceEnd = 0.0f;
    m_iLeavesDrawn = m_iMeshesDrawn = m_iTrianglesDrawn = m_iVerticesDrawn = 0;
    m_cameraTrackState = SplineSearchState();
    m_fDrawnMin = m_fDrawnMax = 0.0f;
}

bool Level::IsComplete() const
{
    return m_pTrackSplines && m_pTrackSplines->GetCentre() && m_pTrackSplines->GetLength() > 0.0f && m_pCollision &&
           m_pCollision->GetTree();
}

bool Level::Load(const char* path)
{
    lIOStreamSeekable* stream = GameData::OpenFile(path);
    if (!stream)
        return false;
    lPrintf("Loading LevelData from %s\n", path);
    if (IsOlderThanScene(path, m_pDesc)) {
        lPrintf("LevelData %s is older than its scene %s\n", path, m_pDesc->model.CStr());
        delete stream;
        return false;
    }
    if (!HasArchiveHeader(*stream)) {
        lPrintf("LevelData: %s is not a track data file\n", path);
        delete stream;
        return false;
    }
    bool result = false;
    try {
        lOldArchive archive(stream, lOldArchive::kLoading);
        result = Serialize(archive);
    } catch (const lException&) {
        lPrintf("Exception during serialize\n");
        result = false;
    } catch (...) {
        lPrintf("Crash during serialize\n");
        result = false;
    }
    delete stream;
    Progress(70);
    if (!result) {
        Clear();
        return false;
    }
    BindTextures();
    Progress(95);
    return true;
}

bool Level::Save(const char* path)
{
    if (!lPlatform_IsContainedName(path))
        return false;
    const lString target = GameData::GetRoot() + lString(path);
    // Written beside the target and put in its place at the end, so an interrupted save never leaves a
    // half-written file where the next run reads.
    const lString partial = target + lString(".part");
    lPlatformFileHandle* handle = lPlatform_FileOpen(partial.CStr(), lFileAccess_Write, lFileDisposition_Auto);
    if (!handle)
        return false;
    lPrintf("Saving LevelData to %s\n", path);
    bool result = false;
    {
        lFileIOStream stream(handle);
        auto writer = std::make_unique<BufferedWriter>(stream);
        try {
            lOldArchive archive(writer.get(), lOldArchive::kSaving);
            result = Serialize(archive);
        } catch (const lException&) {
            lPrintf("Exception during serialize\n");
        } catch (...) {
            lPrintf("Crash during serialize\n");
        }
        result = writer->Flush() && result && lPlatform_FileFlush(handle);
        stream.Close();
    }
    if (!result || !lPlatform_FileRename(partial.CStr(), target.CStr())) {
        lPlatform_FileDelete(partial.CStr());
        return false;
    }
    return true;
}

void Level::BindTextures()
{
    if (!m_pMeshTree)
        return;
    int total = 0;
    for (const lArray<lSceneMesh*>* list : {&m_pMeshTree->opaqueMeshes, &m_pMeshTree->blendedMeshes}) {
        for (lSceneMesh* mesh : *list) {
            for (const lSceneMeshSurface& surface : mesh->m_surfaceList)
                total += surface.m_pMaterial ? 1 : 0;
        }
    }
    int k = 0;
    for (int pass = 0; pass < 2; ++pass) {
        lArray<lSceneMesh*>& list = pass == 0 ? m_pMeshTree->opaqueMeshes : m_pMeshTree->blendedMeshes;
        for (lSceneMesh* mesh : list) {
            for (lSceneMeshSurface& surface : mesh->m_surfaceList) {
                lSceneMeshMaterial* material = surface.m_pMaterial;
                if (!material)
                    continue;
                if (pass == 1 && !material->m_layers[6].m_name.IsEmpty()) {
                    material->m_uBlendMode = 1;
                    material->m_bNoAlphaTest = true;
                }
                lSceneMeshMaterial::Layer& base = material->m_layers[lSceneMeshMaterial::kBaseLayer];
                if (!base.m_name.IsEmpty() && g_levelHooks.bindTexture)
                    g_levelHooks.bindTexture(base);
                if (k % 20 == 0)
                    Progress(70 + 25 * k / total);
                ++k;
            }
        }
    }
}

void Level::MarkFoliage()
{
    if (!m_pMeshTree)
        return;
    for (lSceneMesh* mesh : m_pMeshTree->opaqueMeshes) {
        if (mesh->m_surfaceList.IsEmpty() || !mesh->m_surfaceList[0].m_pMaterial)
            continue;
        lSceneMeshMaterial* material = mesh->m_surfaceList[0].m_pMaterial;
        material->m_bMark = StartsWith4(material->m_name, "tree") || StartsWith4(material->m_name, "bush");
    }
}

} // namespace Kelvane_lib
