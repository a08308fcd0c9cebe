/*
 * Loads a built data folder the way the game would and gathers what is wrong with it as lines of
 * text in a report. Verify mounts the folder in GameData, then runs the passes of one Checker in a
 * fixed order: pack, manifest, fonts, splash, descriptions, menu, hud and music. The passes share
 * sets of names already met, so a sound or model used in many places is loaded and reported once,
 * and they note which textures must be opaque. Those textures are tested last, when the list is
 * complete. A failed check adds a line and skips what depends on it, and the run goes on.
 */
#include "verify.h"

#include "bike.h"
#include "dataset.h"
#include "mesh.h"
#include "data/cameradesc.h"
#include "data/cupdesc.h"
#include "data/descriptions.h"
#include "data/gamedata.h"
#include "data/gamedatahooks.h"
#include "menu/menupages.h"
#include "data/packreader.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"

#include "kelvane/audio/laudiostream.h"
#include "kelvane/audio/lsound.h"
#include "kelvane/audio/lsoundload.h"
#include "kelvane/config/lconfigfile.h"
#include "kelvane/iff/liff.h"
#include "kelvane/image/limage.h"
#include "kelvane/platform/lcrc32.h"
#include "kelvane/platform/lfileiostream.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lanimtrack.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <strings.h>

namespace databuild {

using namespace Kelvane_lib;
namespace fs = std::filesystem;

// The search is case-sensitive and takes any part of a problem's text. With no problems the answer
// is false whatever the text; an empty text matches as soon as there is one problem.
bool VerifyReport::Mentions(const std::string& text) const
{
    return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

namespace {

using Stream = std::unique_ptr<lIOStreamSeekable>;
using Scene = std::unique_ptr<lSceneNode>;

std::string Lower(std::string s)
{
    // The cast to uint8_t matters: a char above 127 can be negative, and std::tolower is undefined
    // for negative values other than EOF.
    for (char& c : s)
        c = char(std::tolower(uint8_t(c)));
    return s;
}

// Used for node, material and section names, whose case may differ between the files that name
// them.
bool SameText(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64. Zero
// would pass that test too, so it is ruled out first.
bool IsPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

struct Checker;
// Set by Verify for the length of one run and null otherwise, so two runs must not overlap.
Checker* g_checker = nullptr; // for the game data hooks, which take plain functions

// The popups the game can show that take their text from menu.ini; the storage popups never open.
const char* const kShownPopups[] = {"press_key", "disconnected", "confirm_new"};
// Keys looked up in the [default] section of menu.ini; a key that is absent reads as an empty name
// and is reported.
const char* const kMenuTextures[] = {"backdropScreen", "winScreen",    "completeScreen", "popupBackdrop",
                                     "selectionBox",   "menuAnimTile", "pcButtons"};
const char* const kHudTextures[] = {"3Image",           "2Image",           "1Image",
                                    "goImage",          "emptyPickupImage", "boostPickupImage",
                                    "bullyPickupImage", "shrinkerPickupImage", "mirrorPickupImage",
                                    "bombPickupImage",  "rocketPickupImage", "textBox"};
// The section names hud.ini may use besides [default]; Hud compares them without regard to case.
const char* const kHudComponents[] = {"rpm",    "speed",      "position",  "positiontext",  "time",
                                      "laptime", "pickup",    "gear",      "record",        "recordtext",
                                      "laprecord", "laprecordtext", "lap", "laptext"};
// Kept in lower case because Track compares them with the start of a lower-cased node name.
const char* const kPickupPrefixes[] = {"pickup_random", "pickup_boost", "pickup_bully", "pickup_shrinker",
                                       "pickup_mirror", "pickup_bomb",  "pickup_rocket"};
// Applies to width and height separately; a side of exactly 256 passes.
constexpr float kTrackTextureLimit = 256;

// The state of one run. The passes are methods so that they can share the report and the sets of
// names.
struct Checker {
    std::string root; // ends in '/'
    VerifyReport report;
    std::set<std::string> texturesSeen;
    // Filled by CheckSurfaces and Vehicle with names that have no extension, and read at the end
    // of Verify.
    std::set<std::string> opaqueNeeded; // textures the scenes draw with blending and an alpha test
    // A name goes in before its file is opened, so a missing sound is reported for its first user
    // alone.
    std::set<std::string> soundsSeen;
    // LoadScene adds the name whether or not the load succeeds. Callers that want to skip a known
    // scene must look here before they call it.
    std::set<std::string> scenesSeen;

    // Streams the parts one after another into a single line, so text and numbers mix freely:
    // Problem("a.lmg", ": ", 96, " wide") gives "a.lmg: 96 wide".
    template <class... Args>
    void Problem(Args&&... parts)
    {
        std::ostringstream out;
        (out << ... << parts);
        report.problems.push_back(out.str());
    }

    // Looks the name up through GameData, so it needs the folder mounted. Returns null when there
    // is no such file and leaves the complaint to the caller, who knows the user of the file.
    Stream Open(const std::string& name)
    {
        Stream s(GameData::OpenFile(name.c_str()));
        if (s)
            ++report.filesRead;
        return s;
    }

    // Bypasses GameData and opens root + name directly, so a file that exists in the pack alone
    // counts as missing here.
    Stream OpenLoose(const std::string& name)
    {
        auto s = std::make_unique<lAutoFileIOStream>();
        if (!s->Open((root + name).c_str(), lFileAccess_Read, lFileDisposition_Auto))
            return nullptr;
        ++report.filesRead;
        return s;
    }

    // Both sides must have a file that is read loose by name; pack-ok files may be in either.
    bool Exists(const std::string& name, bool looseOnly)
    {
        Stream s = looseOnly ? OpenLoose(name) : Open(name);
        return s != nullptr;
    }

    // False means the config must not be used. A section without keys is reported but still gives
    // true, since the rest of the file can be checked.
    bool ReadConfig(const std::string& name, lConfigFile& config, bool looseOnly = false)
    {
        Stream s = looseOnly ? OpenLoose(name) : Open(name);
        if (!s) {
            Problem(name, ": missing");
            return false;
        }
        config.Clear();
        if (!config.Read(s.get())) {
            Problem(name, ": cannot be read");
            return false;
        }
        config.m_defaultSection = "default";
        // A section without keys does not exist for the game.
        for (const char* section = config.NextSection(nullptr); section; section = config.NextSection(section))
            if (!config.NextKey(section, nullptr))
                Problem(name, ": section [", section, "] has no keys");
        return true;
    }

    // A texture name as the game asks for it: name + ".lmg", '\' as '/'.
    std::unique_ptr<lImage> Texture(const std::string& rawName, const std::string& user, bool looseOnly = false)
    {
        std::string name = rawName;
        // Works on the copy, so the name in texturesSeen and in the messages has forward slashes
        // while the caller's string stays as it was.
        std::replace(name.begin(), name.end(), '\\', '/');
        if (name.empty()) {
            Problem(user, ": names no texture");
            return nullptr;
        }
        texturesSeen.insert(name);
        // A loose texture is opened under its lower-case name, so on a file system that tells case
        // apart the file itself must be in lower case. Through GameData the name goes as written.
        Stream s = looseOnly ? OpenLoose(Lower(name) + ".lmg") : Open(name + ".lmg");
        if (!s) {
            Problem(user, ": texture ", name, " is missing");
            return nullptr;
        }
        lIFFContext top;
        std::unique_ptr<lImage> image;
        // Damaged data can show up in two ways: as an exception with its own text, or as an image
        // that stays null. The second also covers a stream that the IFF reader does not accept,
        // and is reported below.
        try {
            if (lIFF_ReaderInit(&top, s.get()) == lIFFError_None)
                image.reset(lImage::LoadIFF(&top));
        } catch (const lIFFException& e) {
            Problem(name, ".lmg: ", e.GetText());
            return nullptr;
        }
        if (!image) {
            Problem(name, ".lmg: not a native image");
            return nullptr;
        }
        // A wrong size such as 64 x 96 is reported but the image is still returned, so callers can
        // go on to count its texels or test its alpha.
        if (!IsPowerOfTwo(image->GetWidth()) || !IsPowerOfTwo(image->GetHeight()))
            Problem(name, ".lmg: ", image->GetWidth(), " x ", image->GetHeight(), " is not a power of two");
        return image;
    }

    // Only 32-bit ARGB images are examined here; one in another format is passed over. A texture
    // that cannot be loaded has been reported by Texture already.
    void CheckOpaque(const std::string& name)
    {
        std::unique_ptr<lImage> image = Texture(name, name);
        if (!image || image->GetFormat() != lImageFormat::ARGB_8888)
            return;
        // Smaller mip levels have pixels of their own, so an opaque level 0 does not prove the
        // rest opaque.
        for (uint32_t level = 0; level < image->GetMipCount(); ++level) {
            lImage::LevelInfo info;
            if (!image->GetLevel(level, &info))
                continue;
            // A pixel takes four bytes with alpha in the last, so a 2 x 2 level of 16 bytes is
            // tested at 3, 7, 11 and 15.
            for (size_t i = 3; i < info.m_uSize; i += 4)
                if (info.m_pData[i] != 255) {
                    // The first pixel that is not opaque ends the test, so a texture gives one
                    // problem instead of one per pixel.
                    Problem(name, ".lmg: drawn by a scene but not opaque (level ", level, ")");
                    return;
                }
        }
    }

    void Sound(const std::string& name, const std::string& user)
    {
        // Tested before the set of known names, so each user with an empty name is reported, not
        // just the first.
        if (name.empty()) {
            Problem(user, ": names no sound");
            return;
        }
        // insert tells in its second value whether the name is new; a known one has been loaded or
        // reported before.
        if (!soundsSeen.insert(name).second)
            return;
        Stream s = Open(name);
        if (!s) {
            Problem(user, ": sound ", name, " is missing");
            return;
        }
        std::unique_ptr<lSound> sound(lSound_Load(s.get(), name.c_str()));
        if (!sound)
            Problem(name, ": not a sample the game can load");
    }

    // Loads the scene even if its name is known. Returns null after reporting, and otherwise the
    // caller owns the whole node tree.
    Scene LoadScene(const std::string& name, bool looseOnly)
    {
        scenesSeen.insert(name);
        Stream s = looseOnly ? OpenLoose(name) : Open(name);
        if (!s) {
            Problem("scene ", name, " is missing");
            return nullptr;
        }
        // The cast relies on Load being asked for the class lSceneNode.
        Scene scene(static_cast<lSceneNode*>(lObject::Load(lSceneNode::GetStaticClass(), s.get())));
        if (!scene)
            Problem(name, ": not a scene archive");
        return scene;
    }

    // Triangle lists only, valid indices, and every material naming a texture of the scene's folder.
    void CheckSurfaces(const std::string& name, lSceneNode* root)
    {
        // Material names are relative to the scene's own folder: for 3d/props/cone.scn this is
        // "3d/props".
        const std::string folder = name.substr(0, name.find_last_of('/'));
        for (lSceneNode::Iterator it(root); it.Current(); it.Next()) {
            if (!it.Current()->IsKindOf(lSceneMesh::GetStaticClass()))
                continue;
            auto* mesh = static_cast<lSceneMesh*>(it.Current());
            for (const lSceneMeshSurface& surface : mesh->m_surfaceList) {
                const std::string where = name + ": " + mesh->m_name.CStr();
                if (!(surface.m_flags & lSceneMeshSurface::LMESH_SURFACE_TRILIST) ||
                    (surface.m_flags & lSceneMeshSurface::LMESH_SURFACE_TRISTRIP))
                    Problem(where, ": a surface is not a triangle list");
                // Validate gives a reason as text, or null when it has no complaint.
                if (const char* why = surface.Validate())
                    Problem(where, ": ", why);
                // The material is read from here on, so a surface without one has to be left at
                // this point.
                if (!surface.m_pMaterial) {
                    Problem(where, ": a surface has no material");
                    continue;
                }
                // The level build keeps "collision" surfaces for collision only and never draws them.
                if (SameText(surface.m_pMaterial->m_name.CStr(), "collision"))
                    continue;
                // The texture is the one in layer 1. With a layer name of "cone" in
                // 3d/props/cone.scn the result is "3d/props/cone", to which Texture adds the
                // extension.
                const std::string texture = folder + "/" + surface.m_pMaterial->m_layers[1].m_name.CStr();
                if (surface.m_pMaterial->m_layers[1].m_name.IsEmpty())
                    Problem(where, ": material ", surface.m_pMaterial->m_name.CStr(), " names no texture");
                else
                    opaqueNeeded.insert(texture);
            }
        }
    }

    void CheckModel(const std::string& name, const std::string& user)
    {
        if (name.empty()) {
            Problem(user, ": names no model");
            return;
        }
        // Must come before LoadScene, which adds the name itself. Props placed many times on a
        // track are therefore loaded once.
        if (scenesSeen.count(name))
            return;
        if (Scene scene = LoadScene(name, false))
            CheckSurfaces(name, scene.get());
    }

    void Pack();
    void Manifest();
    void Splash();
    void Descriptions();
    void Vehicle(const VehicleDesc& desc);
    void Track(const LevelDesc& desc);
    void Menu();
    void Hud();
    void Font(const std::string& name);
    void Music(const std::string& name);
};

// Reads each entry of the pack to its end. A folder without a pack is accepted silently, since its
// files may all be loose.
void Checker::Pack()
{
    const std::string path = root + "datapc.pak";
    if (!fs::exists(path))
        return;
    // A reader of its own, apart from the one GameData uses, so this pass tests what the pack
    // really holds and a loose file cannot stand in for an entry.
    PackReader reader;
    if (!reader.LoadFile(path.c_str())) {
        Problem("datapc.pak: the pack reader refuses it");
        return;
    }
    const PackReader::pack& pack = reader.GetPack(0);
    for (const fileEntry& entry : pack.m_directory) {
        // A name that fills the whole field has no terminating zero, so its length is bounded by
        // the field's size.
        const std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
        Stream s(reader.Open(name.c_str()));
        if (!s) {
            Problem("datapc.pak: ", name, " cannot be opened");
            continue;
        }
        // The extra byte shows when an entry gives more than its directory says: for a size of 10
        // the read asks for 11 and must return exactly 10. It also keeps the buffer from being
        // empty for an entry of size 0.
        std::vector<uint8_t> bytes(entry.size + 1);
        const int32_t read = s->Read(bytes.data(), int32_t(bytes.size()));
        if (read != int32_t(entry.size))
            Problem("datapc.pak: ", name, " gives ", read, " bytes of ", entry.size);
        // Files the game opens by name only are never found in the pack.
        if (PlaceOf(name) == Place::Loose && !fs::exists(root + name))
            Problem("datapc.pak: ", name, " is read loose only and is missing beside the pack");
    }
}

// Compares the files with the size and checksum listed for them. It goes from the list to the
// files, so a file that is not listed draws no complaint.
void Checker::Manifest()
{
    std::ifstream in(root + "MANIFEST.txt");
    if (!in) {
        Problem("MANIFEST.txt is missing");
        return;
    }
    std::string crc, size, where, path;
    // A line is four words: checksum, size, place and path. Words are split at white space, so a
    // path must hold no spaces, and reading ends at the first incomplete group.
    while (in >> crc >> size >> where >> path) {
        // The place "pack" is looked up through GameData; any other word makes the file count as
        // loose.
        Stream s = where == "pack" ? Open(path) : OpenLoose(path);
        if (!s) {
            Problem("MANIFEST.txt: ", path, " is missing");
            continue;
        }
        // A negative length is taken as 0, since converting it to size_t would ask for a huge
        // buffer.
        std::vector<uint8_t> bytes(size_t(std::max(0, s->GetLength())));
        if (!bytes.empty() && s->Read(bytes.data(), int32_t(bytes.size())) != int32_t(bytes.size()))
            Problem("MANIFEST.txt: ", path, " cannot be read whole");
        char text[16];
        // The checksum is compared as text, so the manifest must write it with eight digits,
        // leading zeros and small letters: 0x1A2B becomes "00001a2b".
        std::snprintf(text, sizeof text, "%08x", unsigned(lCRC32(0, bytes.data(), uint32_t(bytes.size()))));
        if (std::to_string(bytes.size()) != size || crc != text)
            Problem("MANIFEST.txt: ", path, " differs from its line");
    }
}

void Checker::Splash()
{
    lConfigFile config;
    if (!ReadConfig("config/splash.ini", config))
        return;
    // The splash screens are sections named 1, 2, 3 and so on. The first number without a
    // splashImage ends the list, so the numbers must run without a gap.
    for (int n = 1;; ++n) {
        const std::string section = std::to_string(n);
        if (!config.HasKey(section.c_str(), "splashImage"))
            break;
        Texture(config.GetString(section.c_str(), "splashImage", ""), "splash.ini [" + section + "]");
    }
    // Without its own section every loading-screen name is empty.
    if (!config.HasKey("loading", "loadingScreen"))
        Problem("config/splash.ini: no [loading] section");
    for (const char* key : {"loadingScreen", "gameLoadingScreen", "selectionBox", "loadingBarTexture"})
        Texture(config.GetString("loading", key, ""), std::string("splash.ini ") + key);
}

// Called by Descriptions while the description tables are loaded; desc belongs to those tables.
void Checker::Vehicle(const VehicleDesc& desc)
{
    const std::string user = std::string("vehicle ") + desc.GetName();
    for (int i = 0; i < VehicleSoundSet::kCount; ++i)
        Sound(desc.GetSoundSet().Get(i).CStr(), user);
    Texture(desc.menuImage.CStr(), user + " menuImage");
    // The body texture goes on the list of textures that must be opaque only if it could be
    // loaded, which avoids a second report at the end. The menu image does not go on that list.
    if (Texture(desc.texture.CStr(), user + " texture"))
        opaqueNeeded.insert(desc.texture.CStr());
    const std::string modelName = desc.model.CStr(), animName = desc.anim.CStr();
    // Vehicles that share a model have it examined once, together with the animation of the first
    // of them. LoadScene below adds the name, so this test has to come first.
    if (scenesSeen.count(modelName))
        return;
    Scene model = LoadScene(modelName, false);
    if (!model)
        return;
    CheckSurfaces(modelName, model.get());
    Stream s = Open(animName);
    if (!s) {
        Problem(user, ": animation ", animName, " is missing");
        return;
    }
    std::unique_ptr<lAnimNode> anim(static_cast<lAnimNode*>(lObject::Load(lAnimNode::GetStaticClass(), s.get())));
    if (!anim) {
        Problem(animName, ": not an animation archive");
        return;
    }
    // The collision box is taken out of the model before the animation is matched, so MatchToScene
    // compares against the nodes without it. The loop must stop right after the detach, because
    // the iterator stands on the node just removed.
    for (lSceneNode::Iterator it(model.get()); it.Current(); it.Next())
        if (SameText(it.Current()->m_name.CStr(), "CollisionBox1s") && it.Current()->m_parent) {
            it.Current()->m_parent->BranchDetach(it.Current());
            break;
        }
    if (!anim->MatchToScene(model.get()))
        Problem(animName, ": does not match the nodes of ", modelName);
    // An untracked node samples as the identity pose, not as its stored matrix.
    // The graph's source lasts as long as its longest track.
    float duration = 0.0f;
    for (lAnimNode::Iterator it(anim.get()); it.Current(); it.Next()) {
        if (!it.Current()->m_pAnimation)
            Problem(animName, ": node ", it.Current()->m_name.CStr(), " has no track");
        duration = std::max(duration, it.Current()->GetDuration());
    }
    // Takes the last segment in the table as the one that ends latest. An end at frame 300 with 30
    // frames per second, for instance, would need 10 s of animation.
    const float last = float(double(kAnimSegments.back().end) / double(kFramesPerSecond));
    // The small tolerance keeps rounding in the division from failing an animation that ends
    // exactly on the last frame.
    if (duration + 1e-4f < last)
        Problem(animName, ": lasts ", duration, " s, the segments need ", last);
    for (const AnimSegment& segment : kAnimSegments) {
        // A segment that does not loop may end in any pose, and one of a single frame would be
        // compared with itself.
        if (!segment.loops || segment.start == segment.end)
            continue;
        // Playback jumps from the end of a loop back to its start, so both must give the same
        // matrix on each tracked node, or the model would jerk there.
        const float t0 = float(double(segment.start) / double(kFramesPerSecond));
        const float t1 = float(double(segment.end) / double(kFramesPerSecond));
        for (lAnimNode::Iterator it(anim.get()); it.Current(); it.Next()) {
            if (!it.Current()->m_pAnimation)
                continue;
            lmMatrix4 a, b;
            it.Current()->m_pAnimation->SampleMatrix(t0, a);
            it.Current()->m_pAnimation->SampleMatrix(t1, b);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    if (std::fabs(a[r][c] - b[r][c]) > 1e-4f) {
                        Problem(animName, ": loop ", segment.name, " ends in another pose on ", it.Current()->m_name.CStr());
                        // Both counters go past their limit, which ends the two matrix loops. A
                        // node thus gives one problem for a loop, however many of its 16 values
                        // differ.
                        r = c = 4;
                    }
        }
    }
    // Counts the nodes whose name yields wheel flags; the comparison adds 0 or 1 for each node,
    // not the flags themselves.
    int wheels = 0;
    for (lSceneNode::Iterator it(model.get()); it.Current(); it.Next())
        wheels += VehicleWheelDesc::FlagsForName(it.Current()->m_name.CStr()) != 0;
    if (wheels == 0)
        Problem(modelName, ": has no wheel nodes");
}

struct Triangle {
    // World positions in the collision builder's order, so a and c may be exchanged compared with
    // the drawn order.
    lmVector3 a, b, c;
    bool collision;
};

// Drops all but the position of the vertex, still in the mesh's own space. The index must lie
// inside the surface's vertex list.
lmVector3 Vertex(const lSceneMeshSurface& s, uint16_t i)
{
    const float* p = s.m_vertices[i].m_position;
    return lmVector3(p[0], p[1], p[2]);
}

// An empty list matches nothing.
bool MatchesAny(const lArray<lString>& patterns, const char* text)
{
    // The level build matches these with its own wildcard rule; '*' alone and plain names cover what
    // this data uses.
    for (const lString& p : patterns)
        if (strcmp(p.CStr(), "*") == 0 || SameText(p.CStr(), text))
            return true;
    return false;
}

// Checks a track's names and budgets, then its scene: the nodes first, next the triangles and last
// the race lines. It needs the description tables loaded and reads the scene and its textures as
// loose files.
void Checker::Track(const LevelDesc& desc)
{
    const std::string user = std::string("track ") + desc.sectionName.CStr();
    for (int i = 0; i < LevelDesc::kRaceSoundCount; ++i)
        Sound(desc.GetRaceSound(i).CStr(), user);
    Texture(desc.menuImage.CStr(), user + " menuImage");
    Texture(desc.skyDomeName.CStr(), user + " skyDomeName");
    if (desc.maxTotalVerts <= 0 || desc.maxTotalTris <= 0 || desc.maxTotalTexelCount <= 0)
        Problem(user, ": a build budget is 0, which stops the level build");
    const std::string modelName = desc.model.CStr();
    // Asked before LoadScene, which would make the answer true each time. Tracks that share a
    // scene have their own sounds, images and budgets checked, but the scene itself just once.
    const bool seen = scenesSeen.count(modelName) != 0;
    Scene scene = LoadScene(modelName, true);
    if (!scene || seen)
        return;
    CheckSurfaces(modelName, scene.get());
    const std::string folder = modelName.substr(0, modelName.find_last_of('/'));

    // In the order centre, left, right; a line stays null until a shape with its name is found.
    // Index 0 matters later, because the slope test is for the centre line alone.
    lSceneShape* lines[3] = {};
    const char* lineNames[3] = {desc.centerSplineName.CStr(), desc.leftSplineName.CStr(), desc.rightSplineName.CStr()};
    bool start = false, finish = false;
    int checkpoints = 0;
    // The track's own geometry, without the placement meshes of props and pickups. The pointers
    // belong to the scene, which must outlive them.
    std::vector<lSceneMesh*> meshes;
    for (lSceneNode::Iterator it(scene.get()); it.Current(); it.Next()) {
        lSceneNode* node = it.Current();
        const char* name = node->m_name.CStr();
        for (int i = 0; i < 3; ++i)
            if (SameText(name, lineNames[i])) {
                if (node->IsKindOf(lSceneShape::GetStaticClass()))
                    lines[i] = static_cast<lSceneShape*>(node);
                else
                    Problem(modelName, ": ", name, " is not a shape");
            }
        start = start || SameText(name, desc.raceStartName.CStr());
        finish = finish || SameText(name, desc.raceEndName.CStr());
        // A checkpoint needs just the beginning of its name to match, so "gate01" and "gate02"
        // both count for "gate". Unlike the start and finish names, this one is compared with its
        // case.
        checkpoints += std::strncmp(name, desc.checkPointName.CStr(), desc.checkPointName.Length()) == 0;
        if (!node->IsKindOf(lSceneMesh::GetStaticClass()))
            continue;
        const std::string lower = Lower(name);
        // Placement nodes count by their local matrix, so they sit directly under the root.
        const bool prop = lower.rfind("prop-", 0) == 0;
        // The test for an empty pickup name is needed because every string begins with the empty
        // one, and all meshes would then count as pickups.
        const bool pickup = !desc.pickupName.IsEmpty() && lower.rfind(Lower(desc.pickupName.CStr()), 0) == 0;
        if ((prop || pickup) && it.Depth() != 1)
            Problem(modelName, ": ", name, " is not a child of the root");
        // The model's file follows from the node's name: "Prop-Cone" becomes "prop-cone", and
        // without its first five letters gives 3d/props/cone.scn.
        if (prop)
            CheckModel("3d/props/" + lower.substr(5) + ".scn", modelName + " " + name);
        else if (pickup && std::none_of(std::begin(kPickupPrefixes), std::end(kPickupPrefixes),
                                        [&](const char* p) { return lower.rfind(p, 0) == 0; }))
            Problem(modelName, ": pickup ", name, " has no known type");
        else if (!pickup)
            meshes.push_back(static_cast<lSceneMesh*>(node));
    }
    if (!start)
        Problem(modelName, ": no race start node ", desc.raceStartName.CStr());
    // A looped track needs no finish node.
    if (!finish && !desc.loopedTrack)
        Problem(modelName, ": no race end node ", desc.raceEndName.CStr());
    if (checkpoints == 0)
        Problem(modelName, ": no checkpoints");
    // A placement node's local matrix is its place in the world only as long as its parent, the
    // root, adds no movement, turn or scale of its own.
    lmMatrix4 rootMatrix;
    scene->GetWorldMatrix(rootMatrix);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(rootMatrix[r][c] - (r == c ? 1.0f : 0.0f)) > 1e-6f)
                r = c = 4, Problem(modelName, ": the root is not at the identity");

    // The world triangles, split as the level build splits them.
    std::vector<Triangle> triangles;
    int64_t drawnVertices = 0, drawnTriangles = 0;
    // Keyed by texture, so one used by many surfaces counts once toward the texel budget. One that
    // fails to load is entered as 1 and so is not opened and reported again.
    std::map<std::string, int64_t> texels;
    for (lSceneMesh* mesh : meshes) {
        lmMatrix4 world;
        mesh->GetWorldMatrix(world);
        for (const lSceneMeshSurface& s : mesh->m_surfaceList) {
            const char* material = s.m_pMaterial ? s.m_pMaterial->m_name.CStr() : "";
            const bool flip = MatchesAny(desc.flipMaterial, material) || MatchesAny(desc.flipObject, mesh->m_name.CStr());
            // The collision builder swaps the first and third corner when exactly one of these holds.
            const bool swap = flip != (s.m_uCullMode != 0);
            const bool collisionOnly = SameText(material, "collision");
            // Surfaces used for collision only cost nothing in the drawing budgets, but their
            // triangles still join the list below.
            if (!collisionOnly) {
                drawnVertices += s.m_vertices.Size();
                drawnTriangles += s.m_indices.Size() / 3;
                const std::string texture = folder + "/" + s.m_pMaterial->m_layers[1].m_name.CStr();
                if (!texels.count(texture)) {
                    std::unique_ptr<lImage> image = Texture(texture, modelName, true);
                    // The product is made in 64 bits, so that large images cannot overflow it.
                    texels[texture] = image ? int64_t(image->GetWidth()) * image->GetHeight() : 1;
                    if (image && (image->GetWidth() > kTrackTextureLimit || image->GetHeight() > kTrackTextureLimit))
                        Problem(texture, ".lmg: a track texture over 256 pixels");
                }
            }
            // Three indices make a triangle; one or two left over at the end are not used.
            for (int i = 0; i + 2 < s.m_indices.Size(); i += 3) {
                Triangle t{TransformPoint(Vertex(s, s.m_indices[i]), world), TransformPoint(Vertex(s, s.m_indices[i + 1]), world),
                           TransformPoint(Vertex(s, s.m_indices[i + 2]), world), true};
                // Taken before the swap, because it describes the drawn order. Corners (0,0,0),
                // (0,0,1) and (1,0,0) give (0,1,0), which points up. Left in that order, the box
                // test below would give y = -1; with the first and third exchanged it gives 1. An
                // upward road with cull mode 0 therefore has to be flipped.
                const lmVector3 drawn = Cross(t.b - t.a, t.c - t.a);
                if (swap)
                    std::swap(t.a, t.c);
                // Added before the road test, so the density check further down covers the other
                // meshes too.
                triangles.push_back(t);
                if (!SameText(mesh->m_name.CStr(), "Road"))
                    continue;
                // Drawn from above with counter-clockwise culling, so seen clockwise from above.
                if (s.m_uCullMode == 0 && drawn.y <= 0.0f) {
                    // The first bad road triangle ends the checks of this track, budgets and race
                    // lines included. A y of exactly 0, from an upright or flat-collapsed
                    // triangle, counts as bad.
                    Problem(modelName, ": a road triangle faces down as drawn");
                    return;
                }
                // The box collider takes the side of (B - C) x (A - C) as the outside; the ground shadow
                // lifts itself along (B - C) x (A - B).
                const lmVector3 box = Cross(t.b - t.c, t.a - t.c);
                const lmVector3 shadow = Cross(t.b - t.c, t.a - t.b);
                if (box.y <= 0.0f || shadow.y <= 0.0f) {
                    Problem(modelName, ": a road triangle's collision outside faces down");
                    return;
                }
            }
        }
    }
    // Reaching a budget exactly is allowed. Vertices are counted per surface as stored, so one
    // repeated in two surfaces counts twice.
    if (drawnVertices > desc.maxTotalVerts || drawnTriangles > desc.maxTotalTris)
        Problem(modelName, ": ", drawnVertices, " vertices and ", drawnTriangles, " triangles exceed the budget");
    int64_t texelSum = 0;
    for (const auto& [name, count] : texels)
        texelSum += count;
    if (texelSum > desc.maxTotalTexelCount)
        Problem(modelName, ": ", texelSum, " texels exceed the budget");

    // A vehicle's ground cache holds 256 triangles; keep each 4 m column far below that.
    const float cell = 2.0f;
    // Maps a square of 2 m on the ground to the triangles over it. Height plays no part, so
    // surfaces above each other add up.
    std::map<std::pair<int, int>, std::vector<int>> grid;
    for (int i = 0; i < int(triangles.size()); ++i) {
        const Triangle& t = triangles[size_t(i)];
        // A triangle is entered in all cells its bounding rectangle touches, which can count too
        // many but misses none: x from 1 to 5 covers cells 0 to 2. std::floor is needed for
        // negative positions, since -0.5 belongs to cell -1 and a plain cast would put it in cell
        // 0.
        const int x0 = int(std::floor(std::min({t.a.x, t.b.x, t.c.x}) / cell)), x1 = int(std::floor(std::max({t.a.x, t.b.x, t.c.x}) / cell));
        const int z0 = int(std::floor(std::min({t.a.z, t.b.z, t.c.z}) / cell)), z1 = int(std::floor(std::max({t.a.z, t.b.z, t.c.z}) / cell));
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z)
                grid[{x, z}].push_back(i);
    }
    size_t densest = 0;
    for (const auto& [key, list] : grid) {
        // Two by two cells make the 4 m column, starting at this cell and going up in x and z. A
        // set is used because a triangle that spans several of the cells must count once.
        std::set<int> window;
        for (int dx = 0; dx < 2; ++dx)
            for (int dz = 0; dz < 2; ++dz) {
                // find leaves the grid unchanged, where operator[] would add empty cells to the
                // map during the walk over it.
                auto at = grid.find({key.first + dx, key.second + dz});
                if (at != grid.end())
                    window.insert(at->second.begin(), at->second.end());
            }
        densest = std::max(densest, window.size());
    }
    if (densest > 60)
        Problem(modelName, ": ", densest, " collision triangles under one 4 m column");

    for (int i = 0; i < 3; ++i) {
        if (!lines[i]) {
            Problem(modelName, ": race line ", lineNames[i], " is missing");
            continue;
        }
        const lArray<lmVector3>& p = lines[i]->m_points;
        if (p.Size() < 3) {
            Problem(modelName, ": race line ", lineNames[i], " has fewer than 3 points");
            continue;
        }
        float longest = 0.0f;
        for (int k = 0; k < p.Size(); ++k) {
            const lmVector3& a = p[k];
            // The remainder joins the last point to the first: of four points, number 3 is paired
            // with number 0.
            const lmVector3& b = p[(k + 1) % p.Size()];
            const lmVector3 d = b - a;
            const float length = std::sqrt(d.LengthSquared());
            longest = std::max(longest, length);
            // Neighbouring points must be more than 0.5 m apart. The closing segment is left out,
            // so the last point may lie close to the first.
            if (k + 1 < p.Size() && length <= 0.5f)
                Problem(modelName, ": ", lineNames[i], " points ", k, " and ", k + 1, " are 0.5 m apart or closer");
            // The rise is compared with half the length of the segment in space, which allows up
            // to 30 degrees: over a length of 4 m a rise of 2 m passes and 2.5 m does not.
            if (i == 0 && std::fabs(d.y) > 0.5f * length)
                Problem(modelName, ": ", lineNames[i], " is too steep from point ", k);
        }
        // The line is a loop whose closing segment is no longer than the others.
        const lmVector3 gap = p[0] - p[p.Size() - 1];
        if (std::sqrt(gap.LengthSquared()) > 1.5f * longest + 0.25f || longest > 20.0f)
            Problem(modelName, ": ", lineNames[i], " does not close into a loop");
        // Each point is dropped onto the collision surface below it.
        for (int k = 0; k < p.Size(); k += 3) {
            // Every third point is tried, from number 0 on. One mesh with a surface less than 3 m
            // below the point is enough.
            bool hit = false;
            for (lSceneMesh* mesh : meshes) {
                lmMatrix4 world, inverse;
                mesh->GetWorldMatrix(world);
                world.GetInverse(inverse);
                lSceneRayHit h{};
                // The point moves into the mesh's own space, while the downward ray and the 3 m
                // limit stay as they are. This fits meshes that are placed without tilt or scale.
                const lmVector3 from = TransformPoint(p[k], inverse);
                // The hit lies at origin + ray x distance, so the ray has unit length.
                if (mesh->RayCast(from, lmVector3(0.0f, -1.0f, 0.0f), h) && from.y - h.m_vPosition.y < 3.0f) {
                    hit = true;
                    break;
                }
            }
            // The first point without ground ends the test of this line, and the next line is
            // still examined.
            if (!hit) {
                Problem(modelName, ": ", lineNames[i], " point ", k, " has no surface below it");
                break;
            }
        }
    }
}

// Loads the description tables, checks their entries and the references between them, and frees
// them again.
void Checker::Descriptions()
{
    GameDataHooks hooks;
    // The hook is a plain function and cannot capture this object, hence the way through
    // g_checker. It has to be set before LoadDescriptions, so that the cup models met there are
    // checked.
    hooks.loadCupModel = [](TournamentDesc& cup) { g_checker->CheckModel(cup.model.CStr(), "cup " + std::string(cup.name.CStr())); };
    GameData::SetHooks(hooks);
    for (const char* file : {"config/engines.ini", "config/vehicles.ini", "config/tracks.ini", "config/cameras.ini",
                             "config/tournaments.ini"}) {
        // These copies serve only to report files that are missing, unreadable or have empty
        // sections; the tables used below come from LoadDescriptions.
        lConfigFile config;
        ReadConfig(file, config);
    }
    GameData::LoadDescriptions();
    if (GameData::GetVehicleCount() < 1 || GameData::GetLevelCount() < 1 || GameData::GetCameraCount() < 1 ||
        GameData::GetTournamentCount() < 1)
        Problem("every description table needs an entry: ", GameData::GetVehicleCount(), " vehicles, ",
                GameData::GetLevelCount(), " tracks, ", GameData::GetCameraCount(), " cameras, ",
                GameData::GetTournamentCount(), " cups");
    for (int i = 0; i < GameData::GetVehicleCount(); ++i)
        Vehicle(*GameData::GetVehicleDesc(i));
    // Camera names are stored in lower case and looked up in lower case, so tracks may write them
    // in any case.
    std::set<std::string> cameras;
    for (int i = 0; i < GameData::GetCameraCount(); ++i)
        cameras.insert(Lower(GameData::GetCameraDesc(i)->name.CStr()));
    for (int i = 0; i < GameData::GetLevelCount(); ++i) {
        const LevelDesc& desc = *GameData::GetLevelDesc(i);
        for (const lString* camera : {&desc.defaultCameraName, &desc.reverseCameraName})
            if (!cameras.count(Lower(camera->CStr())))
                Problem("track ", desc.sectionName.CStr(), ": no camera ", camera->CStr());
        Track(desc);
    }
    for (int i = 0; i < GameData::GetTournamentCount(); ++i) {
        const TournamentDesc& cup = *GameData::GetTournamentDesc(i);
        // Tracks and vehicles are held as indices into the tables, so valid values run from 0 to
        // the count minus 1. A negative one is reported as well.
        for (int32_t track : cup.tracks)
            if (track < 0 || track >= GameData::GetLevelCount())
                Problem("cup ", cup.name.CStr(), ": no track ", track);
        for (int32_t vehicle : cup.unlockedVehicles)
            if (vehicle < 0 || vehicle >= GameData::GetVehicleCount())
                Problem("cup ", cup.name.CStr(), ": no vehicle ", vehicle);
    }
    // Comes after the last use of the descriptions, since the loops above refer to entries inside
    // the tables.
    GameData::FreeDescriptions();
    // Takes the hook out again, because it would use g_checker, which is null once Verify has
    // returned.
    GameData::SetHooks(GameDataHooks{});
}

void Checker::Menu()
{
    lConfigFile config;
    if (!ReadConfig("config/menu.ini", config))
        return;
    for (const char* key : kMenuTextures)
        Texture(config.GetString("default", key, ""), std::string("menu.ini ") + key);
    for (const char* key : {"lockModel", "completeModel"})
        CheckModel(config.GetString("default", key, ""), std::string("menu.ini ") + key);
    for (const char* key : {"selectSound", "backSound", "changeSound", "swooshSound", "confettiSound", "unlockedSound",
                            "topScoreSound"})
        Sound(config.GetString("default", key, ""), std::string("menu.ini ") + key);
    Font(config.GetString("default", "font", ""));
    // Every page the game can show has its section, and each item of a page read from the file
    // needs its label and its description there, or it shows "no data".
    for (const MenuPageSection& section : g_menuPageSections) {
        // Pages that are not popups always count as shown; a popup counts only if it is in
        // kShownPopups.
        const bool shown = section.page->kind != MenuPage_Popup ||
                           std::any_of(std::begin(kShownPopups), std::end(kShownPopups),
                                       [&](const char* p) { return std::strcmp(p, section.name) == 0; });
        // Asking for the key after null gives the first key of the section, so null means that the
        // section has none.
        const bool present = config.NextKey(section.name, nullptr) != nullptr;
        if (shown && !config.HasKey(section.name, "title"))
            Problem("menu.ini: page ", section.name, " has no title");
        // A shown page without a section has been reported for its title, and its items would
        // merely repeat that. A page that is not shown may lack its section, but if it has one,
        // its items must be complete.
        if (!present)
            continue;
        // The keys are numbered from 0: a page of two items needs itemName0, itemDescription0,
        // itemName1 and itemDescription1.
        for (int i = 0; i < section.page->itemCount; ++i)
            for (const char* key : {"itemName", "itemDescription"})
                if (!config.HasKey(section.name, (key + std::to_string(i)).c_str()))
                    Problem("menu.ini: page ", section.name, " has no ", key, i);
    }
    lConfigFile credits;
    ReadConfig("config/credits.ini", credits);
}

void Checker::Hud()
{
    lConfigFile config;
    if (!ReadConfig("config/hud.ini", config))
        return;
    for (const char* key : kHudTextures)
        Texture(config.GetString("default", key, ""), std::string("hud.ini ") + key);
    // Unlike the other names here, the font has a fallback, so hud.ini may leave it out.
    Font(config.GetString("default", "font", "fonts/font30.fnt"));
    for (const char* section = config.NextSection(nullptr); section; section = config.NextSection(section)) {
        if (SameText(section, "default"))
            continue;
        if (std::none_of(std::begin(kHudComponents), std::end(kHudComponents), [&](const char* c) { return SameText(c, section); }))
            Problem("hud.ini: section [", section, "] would add a component of its own");
        // A component need not have any of these images, so just the keys that are present are
        // followed. A key with an empty value is still reported.
        for (const char* key : {"image", "needleImage", "barImage"})
            if (config.HasKey(section, key))
                Texture(config.GetString(section, key, ""), std::string("hud.ini [") + section + "] " + key);
    }
}

// Reads the lowest byte first: 01 02 00 00 gives 0x0201, or 513. Each byte is widened before its
// shift, as a high last byte would overflow an int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Puts the first letter in the highest byte, the order in which chunk ids are compared: "VERS"
// gives 0x56455253. The id must have at least four characters.
uint32_t ChunkId(const char* id)
{
    return uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 | uint32_t(uint8_t(id[2])) << 8 | uint8_t(id[3]);
}

void Checker::Font(const std::string& name)
{
    // The chunks must come in exactly this order, with the glyph sheet after them, since the loop
    // takes the next chunk and does not search for one.
    static const char* order[] = {"VERS", "DEFW", "DEFH", "SCAL", "CHIN", "COLO"};
    if (name.empty()) {
        Problem("a font name is empty");
        return;
    }
    Stream s = Open(name);
    if (!s) {
        Problem("font ", name, " is missing");
        return;
    }
    try {
        lIFFContext top, form;
        lIFF_ReaderInit(&top, s.get());
        // Moves to the first chunk of the file, which must be the group that holds everything
        // else. The ids are looked at only if there was a chunk to read.
        if (lIFF_ChunkNext(&top) != lIFFError_None || top.m_uChunkId != lIFF_FORM || top.m_uGroupType != lIFF_MakeId("LFNT")) {
            Problem(name, ": not a FORM LFNT");
            return;
        }
        lIFF_GroupEnter(&top, &form);
        // The glyph table has 256 entries of 8 bytes, hence 2048; the other chunks hold a single
        // 4-byte value.
        uint8_t chin[2048] = {}, word[4] = {};
        for (const char* id : order) {
            if (lIFF_ChunkNext(&form) != lIFFError_None || form.m_uChunkId != ChunkId(id)) {
                Problem(name, ": chunk ", id, " is not where the font reader expects it");
                return;
            }
            const bool glyphs = std::strcmp(id, "CHIN") == 0;
            // The size is compared before the read, so a chunk larger than its buffer is refused
            // and never copied.
            if (form.m_uChunkSize != (glyphs ? sizeof chin : sizeof word) ||
                lIFF_ChunkRead(&form, glyphs ? chin : word, form.m_uChunkSize) != lIFFError_None) {
                Problem(name, ": chunk ", id, " has the wrong size");
                return;
            }
            if (std::strcmp(id, "DEFH") == 0 && U32(word) == 0)
                Problem(name, ": line height 0");
        }
        // Reading goes on in the same group, right after the last chunk of the list.
        std::unique_ptr<lImage> sheet(lImage::LoadIFF(&form));
        if (!sheet) {
            Problem(name, ": no glyph sheet");
            return;
        }
        // The reader makes the texture from the sheet as it is.
        if (!IsPowerOfTwo(sheet->GetWidth()) || !IsPowerOfTwo(sheet->GetHeight()))
            Problem(name, ": glyph sheet ", sheet->GetWidth(), " x ", sheet->GetHeight(), " is not a power of two");
        for (int code = 0; code < 256; ++code) {
            const uint8_t* r = chin + code * 8;
            // Four 16-bit numbers, low byte first: left, top, width and height in pixels.
            // Character 65 has its entry at byte 520.
            const uint32_t x = r[0] | r[1] << 8, y = r[2] | r[3] << 8, w = r[4] | r[5] << 8, h = r[6] | r[7] << 8;
            // A glyph may touch the edge: x = 240 with a width of 16 just fits a sheet 256 wide.
            // The sums are made in 32 bits, so two 16-bit values cannot wrap round.
            if (x + w > sheet->GetWidth() || y + h > sheet->GetHeight())
                Problem(name, ": glyph ", code, " lies outside the sheet");
            // The printable ASCII characters, 32 to 126, all need a width, the space included;
            // other codes may be empty.
            if (code >= 32 && code < 127 && w == 0)
                Problem(name, ": no glyph for character ", code);
        }
    } catch (const lIFFException& e) {
        // An exception from the IFF reader ends the check of this font alone, and its text goes
        // into the report.
        Problem(name, ": ", e.GetText());
    }
}

void Checker::Music(const std::string& name)
{
    // The stream below is given a path and does not go through OpenLoose, so both the test for the
    // file and the count of files read are made here.
    if (!fs::exists(root + name)) {
        Problem("music ", name, " is missing (read loose only)");
        return;
    }
    ++report.filesRead;
    lOGGStream stream((root + name).c_str(), false);
    uint8_t buffer[4096];
    // Only the start of the piece is decoded, up to 4096 bytes. That shows that the file opens and
    // yields samples, not that it is whole to its end.
    if (stream.IsDone() || stream.Read(buffer, sizeof buffer) <= 0)
        Problem(name, ": no Ogg Vorbis samples");
}

} // namespace

// The one entry point. It changes state shared by the whole program, namely the pack reader, the
// root and the hooks of GameData, so it must not run while something else uses them.
VerifyReport Verify(const std::string& folder)
{
    Checker checker;
    // Names are appended to the root directly, so "out" must become "out/". An empty folder stays
    // empty, which leaves the names relative to the current directory.
    checker.root = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    g_checker = &checker;
    // Packs left from earlier use are dropped first, so that files of another folder cannot be
    // found in this run. The new root must be in place before the first pass opens a file.
    GameData::GetPackReader().Clear();
    GameData::SetRoot(checker.root.c_str());
    GameData::Mount();
    checker.Pack();
    checker.Manifest();
    checker.Font("fonts/font30.fnt");
    checker.Splash();
    checker.Descriptions();
    checker.Menu();
    checker.Hud();
    checker.Music("audio/cues/fetitle.ogg");
    checker.Music("audio/cues/ingame.ogg");
    // Has to follow Descriptions and Menu, whose model checks fill this set. CheckOpaque does not
    // add to it, so the walk is over a fixed list.
    for (const std::string& texture : checker.opaqueNeeded)
        checker.CheckOpaque(texture);
    GameData::GetPackReader().Clear();
    // The checker is a local object, so the pointer would be left dangling once this function
    // returns.
    g_checker = nullptr;
    return checker.report;
}

} // namespace databuild
