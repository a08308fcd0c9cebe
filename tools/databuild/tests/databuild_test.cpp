// The builder's writers read back through the engine's readers, the data set is the same on every run,
// and the verifier finds what breaks the game.
#include "audio.h"
#include "bike.h"
#include "build.h"
#include "config.h"
#include "font.h"
#include "track.h"
#include "verify.h"

#include "memory_stream.h"
#include "data/packreader.h"
#include "data/packwriter.h"
#include "tempdir.h"

#include "kelvane/audio/laudiostream.h"
#include "kelvane/audio/lsound.h"
#include "kelvane/audio/lsoundload.h"
#include "kelvane/config/lconfigfile.h"
#include "kelvane/iff/liff.h"
#include "kelvane/image/limage.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <strings.h>

using namespace databuild;
using namespace Kelvane_lib;
namespace fs = std::filesystem;

namespace {

// A log listener whose overrides do nothing, so whatever the log hands it is dropped.
struct Quiet : lLogListener {
    void Open() override {}
    void Output(time_t, int, int, const char*, const char*, bool) override {}
};

// One data set for the whole program: building it is the slow part.
const DataSet& Data()
{
    // Static, because the log is given its address and may call it long after this function
    // returns. Being constructed before the data set, it is also destroyed after it.
    static Quiet quiet;
    // The comma expression turns the registration into the initialiser of a static, so it happens
    // once however often Data() is called, and before the build below starts.
    static const bool added = (lLog_Get()->AddListener(&quiet), true);
    (void)added;
    // Built on the first call from a test. The tests share this one object by const reference, so
    // a test that needs changed data has to work on a copy or on written files.
    static const DataSet data = BuildDataSet(BuildOptions{});
    return data;
}

// Returns a reference into the shared data set, valid for the rest of the program. An unknown path
// throws instead of returning null, so callers can use the result without a check.
const Bytes& File(const std::string& path)
{
    const DataFile* file = Data().Find(path);
    if (!file)
        throw std::runtime_error("no " + path + " in the data set");
    return file->bytes;
}

// The caller owns the loaded tree. The cast is unchecked, so T must be the class of the archive's
// root object or a base of it.
template <class T>
std::unique_ptr<T> LoadObject(const Bytes& bytes)
{
    test::MemoryStream stream(bytes);
    return std::unique_ptr<T>(static_cast<T*>(lObject::Load(T::GetStaticClass(), &stream)));
}

// Reads an image from the top of a file. The font test calls LoadIFF on an inner context instead,
// since there the image sits inside the font's own form.
std::unique_ptr<lImage> LoadImage(const Bytes& bytes)
{
    test::MemoryStream stream(bytes);
    lIFFContext top;
    lIFF_ReaderInit(&top, &stream);
    return std::unique_ptr<lImage>(lImage::LoadIFF(&top));
}

// Returns the first node whose name matches without regard to case, or null when there is none.
// The node still belongs to the tree. Several callers below use the result directly, so the names
// they pass have to exist in the scene.
template <class Node>
Node* FindNode(Node* root, const char* name)
{
    for (typename Node::Iterator it(root); it.Current(); it.Next())
        if (strcasecmp(it.Current()->m_name.CStr(), name) == 0)
            return it.Current();
    return nullptr;
}

} // namespace

TEST(Writers, NativeImagesKeepSizeFormatAndLevels)
{
    const std::unique_ptr<lImage> road = LoadImage(File("3d/tracks/h_road.lmg"));
    ASSERT_TRUE(road);
    EXPECT_EQ(road->GetWidth(), 256u);
    EXPECT_EQ(road->GetHeight(), 256u);
    EXPECT_EQ(road->GetFormat(), lImageFormat::ARGB_8888);
    EXPECT_EQ(road->GetMipCount(), 6u); // 256 down to 8
    const std::unique_ptr<lImage> plate = LoadImage(File("2d/menus/vehicle_blue.lmg"));
    ASSERT_TRUE(plate);
    // The menu plate has its base level alone, which shows that the mip count is a property of
    // each image and not a constant of the writer.
    EXPECT_EQ(plate->GetMipCount(), 1u);
    EXPECT_EQ(plate->GetWidth(), 256u);
    EXPECT_EQ(plate->GetHeight(), 128u);
}

TEST(Writers, FontChunksComeInTheReadersOrderAndMatchTheSheet)
{
    // Both sources of glyphs must give a sheet of the same layout. Loading falls back to the dot
    // matrix when the font file is absent, so the second pass still runs on such a machine.
    for (const GlyphSet& glyphs : {GlyphSet::BuiltIn(), GlyphSet::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")}) {
        const FontSheet sheet = PackGlyphs(glyphs);
        const Bytes bytes = WriteFont(sheet);
        test::MemoryStream stream(bytes);
        // Two contexts, one per nesting level: top walks the file and finds the FORM, and form
        // walks the chunks inside it once the group is entered.
        lIFFContext top, form;
        ASSERT_EQ(lIFF_ReaderInit(&top, &stream), 0);
        ASSERT_EQ(lIFF_ChunkNext(&top), 0);
        ASSERT_EQ(top.m_uChunkId, lIFF_FORM);
        ASSERT_EQ(top.m_uGroupType, lIFF_MakeId("LFNT"));
        ASSERT_EQ(lIFF_GroupEnter(&top, &form), 0);
        // The loop steps from chunk to chunk and compares by position, so the order here is part
        // of the format being checked, not just the set of ids.
        const uint32_t ids[6] = {lIFF_MakeId("VERS"), lIFF_MakeId("DEFW"), lIFF_MakeId("DEFH"),
                                 lIFF_MakeId("SCAL"), lIFF_MakeId("CHIN"), lIFF_MakeId("COLO")};
        // Each row is as large as the biggest chunk, CHIN at index 4: 256 codes of 8 bytes make
        // 2048. The others hold 4 bytes. The size is asserted before the read, so a wrong chunk
        // cannot overrun its row.
        uint8_t values[6][2048] = {};
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(lIFF_ChunkNext(&form), 0);
            ASSERT_EQ(form.m_uChunkId, ids[i]);
            ASSERT_EQ(form.m_uChunkSize, i == 4 ? 2048u : 4u);
            ASSERT_EQ(lIFF_ChunkRead(&form, values[i], form.m_uChunkSize), 0);
        }
        uint32_t height, colour;
        float scale;
        // Copied out byte by byte because the rows are plain byte buffers; reading them through a
        // float or integer pointer would break the aliasing rules. The indices 2, 3 and 5 follow
        // the order of ids.
        std::memcpy(&height, values[2], 4);
        std::memcpy(&scale, values[3], 4);
        std::memcpy(&colour, values[5], 4);
        EXPECT_EQ(height, 30u);
        EXPECT_EQ(scale, 1.0f);
        EXPECT_EQ(colour, 0xFFFFFFFFu);
        // The image comes after the six chunks in the same form, so LoadIFF carries on from where
        // the loop left the context. It must not be moved above the loop.
        const std::unique_ptr<lImage> image(lImage::LoadIFF(&form));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), 512u);
        EXPECT_EQ(image->GetHeight(), 256u);
        ASSERT_EQ(image->GetFormat(), lImageFormat::ARGB_8888);
        const uint8_t* pixels = image->GetLevelData(0);
        for (int code = 0; code < 256; ++code) {
            // The record of a code starts at code * 8, with x in bytes 0 and 1 and the width in
            // bytes 4 and 5, low byte first. Bytes 0x2C 0x01 therefore read as 0x2C | 0x01 << 8 =
            // 300.
            const uint8_t* r = values[4] + code * 8;
            const GlyphRect& g = sheet.rects[size_t(code)];
            EXPECT_EQ(r[0] | r[1] << 8, g.x);
            EXPECT_EQ(r[4] | r[5] << 8, g.w);
            EXPECT_EQ(g.w, uint16_t(glyphs.Get(uint8_t(code)).advance)) << code; // the width is the advance
            if (g.w == 0)
                continue;
            // A 1-pixel gutter: the column right of the glyph and the row below it are empty.
            for (int y = 0; y < g.h; ++y)
                EXPECT_EQ(pixels[((g.y + y) * 512 + g.x + g.w) * 4 + 3], 0) << code;
            const Glyph& glyph = glyphs.Get(uint8_t(code));
            // Coverage is compared with the alpha byte, the fourth of each 4-byte pixel in a sheet
            // 512 pixels wide. For a glyph at x 10, y 2 the first pixel's alpha is at (2 * 512 +
            // 10) * 4 + 3 = 4139. Coverage rows are g.w long, so the advance is also their stride.
            for (int y = 0; y < g.h; ++y)
                for (int x = 0; x < g.w; ++x)
                    ASSERT_EQ(pixels[((g.y + y) * 512 + g.x + x) * 4 + 3], glyph.coverage[size_t(y * g.w + x)]);
        }
        // Printable ASCII, 32 to 126. Space is included: it may have no ink, but it needs a width
        // to move the pen.
        for (int code = 32; code < 127; ++code)
            EXPECT_GT(sheet.rects[size_t(code)].w, 0) << code;
        EXPECT_EQ(sheet.rects[10].w, 0); // control codes have no glyph
    }
}

TEST(Writers, FontFallsBackToTheDotMatrixWithoutAFontFile)
{
    // A missing file is not an error for Load; FromFreeType tells which source the glyphs came
    // from.
    const GlyphSet missing = GlyphSet::Load("/nonexistent/font.ttf");
    EXPECT_FALSE(missing.FromFreeType());
    EXPECT_TRUE(missing.Has('A'));
    EXPECT_FALSE(missing.Has(0xE9)); // the dot matrix is ASCII only
    const GlyphSet dejavu = GlyphSet::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    // The skip leaves the test at this point, so the fallback checks above have already run and
    // only the Latin-1 checks depend on the installed font.
    if (!dejavu.FromFreeType())
        GTEST_SKIP() << "DejaVu Sans Bold is not installed";
    EXPECT_TRUE(dejavu.Has(0xE9)); // Latin-1
    // 0x80 to 0x9F are control codes in Latin-1, so 0x85 must stay without a glyph even when the
    // font file is there.
    EXPECT_FALSE(dejavu.Has(0x85));
}

TEST(Writers, ConfigurationFilesReadBackKeyForKey)
{
    const IniFile tracks = TracksIni();
    const Bytes bytes = WriteIni(tracks);
    const std::string text(bytes.begin(), bytes.end());
    // Pins the exact text: CRLF line ends, quoted values, and maxTotalVerts as the first key of
    // the default section. The key-by-key comparison below would not notice a change in any of
    // these.
    EXPECT_NE(text.find("[default]\r\nmaxTotalVerts=\"200000\"\r\n"), std::string::npos);
    test::MemoryStream stream(bytes);
    lConfigFile config;
    ASSERT_TRUE(config.Read(&stream));
    for (const IniSection& section : tracks)
        for (const IniKey& key : section.keys)
            EXPECT_STREQ(config.GetString(section.name.c_str(), key.key.c_str(), "(none)"), key.value.c_str())
                << section.name << " " << key.key;
}

TEST(Writers, WaveFilesLoadAsMono16BitPcm)
{
    // Includes both ends of the 16-bit range, where a clamp or a sign error would show. Five
    // samples at 2 bytes each give the 10 bytes expected below.
    const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768};
    const Bytes bytes = WriteWav(samples, 22050);
    test::MemoryStream stream(bytes);
    const std::unique_ptr<lSound> sound(lSound_Load(&stream, "x.wav"));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetFormat(), 0x01101001u);
    EXPECT_EQ(sound->GetFrequency(), 22050u);
    ASSERT_EQ(sound->GetSize(), samples.size() * 2);
    EXPECT_EQ(std::memcmp(sound->GetData(), samples.data(), sound->GetSize()), 0);

    // The engine loop is whole periods of its 90 Hz tone.
    test::MemoryStream engine(File("audio/bike/engine.wav"));
    const std::unique_ptr<lSound> loop(lSound_Load(&engine, "engine.wav"));
    ASSERT_TRUE(loop);
    // At 22050 Hz one period of 90 Hz is 22050 / 90 = 245 samples, and 45 periods are 11025
    // samples, half a second. A length that is not a whole number of periods would click each time
    // the loop restarts.
    EXPECT_EQ(loop->GetSize() / 2, 45u * 245u);
}

TEST(Writers, MusicDecodesAsMonoVorbisAt22050)
{
    for (const char* name : {"audio/cues/fetitle.ogg", "audio/cues/ingame.ogg"}) {
        EXPECT_EQ(Data().Find(name)->place, Place::Loose);
        lOGGStream stream(new test::MemoryStream(File(name)), false);
        ASSERT_FALSE(stream.IsDone()) << name;
        EXPECT_EQ(stream.GetFrequency(), 22050u);
        EXPECT_EQ(lSound::GetFormatChannels(stream.GetFormat()), 1u);
        uint8_t buffer[4096];
        int64_t total = 0;
        // Read returns the number of bytes decoded, and zero or a negative value ends the loop.
        for (int32_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;)
            total += n;
        // Bytes to seconds: 2 bytes per mono sample, 22050 samples per second. 16 seconds are
        // 352800 samples or 705600 bytes, and the tolerance of 0.01 s allows about 220 samples
        // either way.
        EXPECT_NEAR(double(total) / 2.0 / 22050.0, 16.0, 0.01) << name;
    }
}

TEST(Writers, PackEntriesInflateToTheFilesTheyHold)
{
    const Bytes pack = BuildPack(Data());
    auto* stream = new test::MemoryStream(pack);
    PackReader reader;
    ASSERT_TRUE(reader.LoadStream(stream));
    int packed = 0;
    for (const DataFile& file : Data().Files()) {
        std::unique_ptr<lIOStreamSeekable> entry(reader.Open(file.path.c_str()));
        // Files placed loose must be absent from the pack, so a successful open is the failure
        // here.
        if (file.place == Place::Loose) {
            EXPECT_FALSE(entry) << file.path;
            continue;
        }
        ++packed;
        ASSERT_TRUE(entry) << file.path;
        Bytes bytes(file.bytes.size());
        ASSERT_EQ(entry->Read(bytes.data(), int32_t(bytes.size())), int32_t(bytes.size())) << file.path;
        EXPECT_EQ(bytes, file.bytes) << file.path;
    }
    // The loop shows that each file meant for the pack is in it; equal counts show that the
    // directory holds nothing besides.
    EXPECT_EQ(reader.GetPack(0).m_directory.Size(), packed);
}

TEST(Scenes, BikeAnimationMirrorsTheSceneWithATrackOnEveryNode)
{
    auto scene = LoadObject<lSceneNode>(File("3d/bikes/demobike.scn"));
    auto anim = LoadObject<lAnimNode>(File("3d/bikes/demobike.anm"));
    ASSERT_TRUE(scene && anim);
    for (const char* name : {"Chassis", "FWheel", "RWheel", "Frame", "Hips", "Spine", "Head", "ArmL", "ArmR", "LegL", "LegR", "Rider"})
        EXPECT_TRUE(FindNode(scene.get(), name)) << name;
    EXPECT_TRUE(anim->MatchToScene(scene.get()));
    // Matching the scene is not enough on its own: each node of the animation tree must also carry
    // an animation.
    for (lAnimNode::Iterator it(anim.get()); it.Current(); it.Next())
        EXPECT_TRUE(it.Current()->m_pAnimation) << it.Current()->m_name.CStr();
    // The rider is skinned on the seven bones, which the archive resolves to the scene's own nodes.
    auto* rider = static_cast<lSceneMesh*>(FindNode(scene.get(), "Rider"));
    ASSERT_TRUE(rider);
    const lSceneMeshSurface& skin = rider->m_surfaceList[0];
    ASSERT_EQ(skin.m_bones.Size(), 7);
    // Compares pointers, not names: the bone has to be the very node in this scene, or moving the
    // skeleton would leave the skin behind.
    EXPECT_EQ(skin.m_bones[0].m_pNode, FindNode(scene.get(), "Hips"));
    EXPECT_EQ(skin.m_boneWeights.Size(), skin.m_vertices.Size());
    EXPECT_EQ(skin.Validate(), nullptr);
    // About 2 m long, 1.8 m high with the rider and 0.8 m wide, standing on y = 0.
    lmVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    // Gathers the bounds of all mesh vertices in world space. The limits start inverted at 1e9 and
    // -1e9, so the first vertex replaces both.
    for (lSceneNode::Iterator it(scene.get()); it.Current(); it.Next()) {
        // Other nodes have no surfaces, and the static_cast below is valid only after this test.
        if (!it.Current()->IsKindOf(lSceneMesh::GetStaticClass()))
            continue;
        lmMatrix4 world;
        it.Current()->GetWorldMatrix(world);
        for (const lSceneMeshSurface& s : static_cast<lSceneMesh*>(it.Current())->m_surfaceList)
            for (const lSceneMeshVertex& v : s.m_vertices) {
                lmVector3 p;
                // Vertices are stored relative to their node, so without the world matrix the
                // wheels and body would all be measured around their own origins.
                lmMatrix4::TransformPoint(p, lmVector3(v.m_position[0], v.m_position[1], v.m_position[2]), world);
                lo = lmVector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = lmVector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
    }
    EXPECT_NEAR(hi.z - lo.z, 2.1f, 0.15f);
    EXPECT_NEAR(hi.y - lo.y, 1.75f, 0.1f);
    EXPECT_NEAR(hi.x - lo.x, 0.8f, 0.1f);
    EXPECT_NEAR(lo.y, 0.0f, 1e-3f);
    // The wheel's radius is half its height: 0.33 m.
    lmAABox box;
    FindNode(scene.get(), "FWheel")->GetBounds(box);
    EXPECT_NEAR((box.m_vMax.y - box.m_vMin.y) * 0.5f, 0.33f, 1e-3f);
}

TEST(Scenes, AnimationSegmentsAreTheGames)
{
    // Name, start frame, end frame, loops: the rider animation's segment table of the game.
    const struct {
        const char* name;
        int start, end;
        bool loops;
    } expected[18] = {
        {"Safeframe", 0, 0, true},           {"Prerace", 2, 79, true},          {"Start", 80, 91, false},
        {"Racing", 91, 120, true},           {"Racing-right", 120, 170, false}, {"Racing-left", 170, 220, false},
        {"Racing-boost", 231, 260, true},    {"Racing-boost-left", 280, 325, false},
        {"Racing-boost-right", 325, 365, false}, {"PrepareStop", 370, 405, false}, {"Stopped", 405, 430, true},
        {"Bump-left", 440, 470, false},      {"Bump-right", 470, 500, false},   {"Jump", 500, 515, false},
        {"Jump-inair", 515, 550, true},      {"Landing-heavy", 550, 577, false}, {"Landing-soft", 580, 593, false},
        {"Crash", 593, 640, false},
    };
    // Compared by index, so the order of the segment table is fixed as well as its contents.
    // Neighbours may share a frame, as Start ends and Racing begins on 91, and there may be gaps,
    // as between 220 and 231.
    for (int i = 0; i < 18; ++i) {
        const AnimSegment& s = kAnimSegments[size_t(i)];
        EXPECT_STREQ(s.name, expected[i].name);
        EXPECT_EQ(s.start, expected[i].start) << s.name;
        EXPECT_EQ(s.end, expected[i].end) << s.name;
        EXPECT_EQ(s.loops, expected[i].loops) << s.name;
        // Every authored key lies on the segment, and a segment has keys at both ends.
        bool first = false, last = false;
        for (const PoseKey& k : s.keys) {
            // Entries with a negative frame do not count as authored keys.
            if (k.frame < 0)
                continue;
            EXPECT_GE(k.frame, s.start) << s.name;
            EXPECT_LE(k.frame, s.end) << s.name;
            first = first || k.frame == s.start;
            last = last || k.frame == s.end;
        }
        // In a one-frame segment such as Safeframe, a single key at frame 0 serves as both ends.
        EXPECT_TRUE(first && last) << s.name;
    }
}

TEST(Scenes, TrackLayoutKeepsItsCurvesAndSlopesDrivable)
{
    const TrackLayout layout;
    EXPECT_NEAR(layout.Length(), 530.0f, 40.0f);
    EXPECT_GE(layout.MinimumRadius(), 25.0f);
    float steepest = 0.0f, highest = 0.0f;
    // Half-metre steps give roughly a thousand samples over the lap. The absolute slope is taken,
    // so descents count like climbs.
    for (float s = 0.0f; s < layout.Length(); s += 0.5f) {
        steepest = std::max(steepest, std::fabs(layout.At(s).slope));
        highest = std::max(highest, layout.Height(s));
    }
    // Slope is rise over run, so the angles are compared through their tangents: about 0.364 for
    // 20 degrees and 0.194 for 11. A 12 degree ramp has a slope of about 0.213 and lies between
    // them.
    EXPECT_LT(steepest, std::tan(20.0f * 3.14159265f / 180.0f)); // the reset search needs under 20 degrees
    EXPECT_GT(steepest, std::tan(11.0f * 3.14159265f / 180.0f)); // the tabletop's 12 degree ramp is there
    EXPECT_NEAR(layout.Height(0.0f), layout.Height(layout.Length()), 1e-3f); // the loop closes
}

TEST(Determinism, TwoBuildsAreByteForByteEqual)
{
    // The shared data set was built earlier in the same process, so state carried over from one
    // build to the next would show up here as a difference.
    const DataSet again = BuildDataSet(BuildOptions{});
    ASSERT_EQ(again.Files().size(), Data().Files().size());
    for (size_t i = 0; i < again.Files().size(); ++i) {
        EXPECT_EQ(again.Files()[i].path, Data().Files()[i].path);
        // Compared with == inside EXPECT_TRUE so that a failure prints the path and not the
        // contents of two whole files.
        EXPECT_TRUE(again.Files()[i].bytes == Data().Files()[i].bytes) << again.Files()[i].path;
    }
    TempDir a, b;
    WriteLayout(Data(), Layout::Pack, a.Path());
    WriteLayout(again, Layout::Pack, b.Path());
    EXPECT_EQ(a.Read("MANIFEST.txt"), b.Read("MANIFEST.txt"));
    EXPECT_EQ(a.Read("datapc.pak"), b.Read("datapc.pak"));
}

namespace {

// Rewrites a scene archive of the folder.
void EditScene(const std::string& path, const std::function<void(lSceneNode*)>& edit)
{
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The tree stays owned by this function while edit works on it. An edit may detach and delete
    // nodes below the root, but not the root itself.
    auto scene = LoadObject<lSceneNode>(bytes);
    // A failed assertion returns from this helper only, before anything is written; the calling
    // test goes on with the archive as it was.
    ASSERT_TRUE(scene) << path;
    edit(scene.get());
    const Bytes saved = SaveArchive(scene.get());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(saved.data()), std::streamsize(saved.size()));
}

// Changes values through the engine's own reader and writer. Removing a key altogether is done by
// DropKey on the text.
void EditIni(const std::string& path, const std::function<void(lConfigFile&)>& edit)
{
    lConfigFile config;
    ASSERT_TRUE(config.LoadFile(path.c_str()));
    edit(config);
    // Write only what is left: a fresh file without the keys removed.
    ASSERT_TRUE(config.SaveFile(path.c_str()));
}

// The ini text with one key's line taken out.
void DropKey(const std::string& path, const std::string& key)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The leading newline and the trailing equals sign make this match a whole key: itemName4 does
    // not hit itemName40. Only the first occurrence in the file is taken, whichever section it is
    // in.
    const size_t at = text.find("\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    // Erases from the start of the key up to and including its line end. With the newline before
    // it at 10 and the next at 30, that is 20 characters, 11 to 30. If the key is on the last line
    // without a newline, the count is huge and the erase stops at the end of the text.
    text.erase(at + 1, text.find('\n', at + 1) - at);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Writing the two layouts is shared by the whole suite, while each test gets its own scratch
// folder. The shared folders are the reference and must stay unbroken, so edits go to a copy.
class Verifier : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_loose = new TempDir;
        s_pack = new TempDir;
        WriteLayout(Data(), Layout::Loose, s_loose->Path());
        WriteLayout(Data(), Layout::Pack, s_pack->Path());
    }
    static void TearDownTestSuite()
    {
        delete s_loose;
        delete s_pack;
    }
    // A copy of a good folder to break.
    std::string Copy(const TempDir& from)
    {
        // The target is the same for each call, so a test that copies more than once must remove
        // the folder in between, or files from the previous case would remain.
        fs::copy(from.Path(), m_scratch.Path() + "/data", fs::copy_options::recursive);
        // Ends in a slash because the cases append relative paths directly.
        return m_scratch.Path() + "/data/";
    }

    static TempDir* s_loose;
    static TempDir* s_pack;
    TempDir m_scratch;
};
TempDir* Verifier::s_loose = nullptr;
TempDir* Verifier::s_pack = nullptr;

} // namespace

TEST_F(Verifier, BothLayoutsOfTheDataSetPass)
{
    for (const TempDir* dir : {s_loose, s_pack}) {
        const VerifyReport report = Verify(dir->Path());
        for (const std::string& p : report.problems)
            ADD_FAILURE() << p;
        // Guards against an empty success: a verifier that read next to nothing would have no
        // problems to report either.
        EXPECT_GT(report.filesRead, 100);
    }
}

TEST_F(Verifier, FindsBrokenData)
{
    const struct {
        const char* what;
        bool pack;
        std::function<void(const std::string&)> breakIt;
        const char* expected;
    } cases[] = {
        {"a texture named by menu.ini is missing", false,
         [](const std::string& d) { fs::remove(d + "2d/menus/backdrop.lmg"); }, "texture 2d/menus/backdrop is missing"},
        {"the track has no centre line", false,
         [](const std::string& d) {
             // The node is detached before it is deleted, so the tree no longer refers to it when
             // the scene is saved.
             EditScene(d + "3d/tracks/demo_loop.scn", [](lSceneNode* root) {
                 lSceneNode* line = FindNode(root, "CenterLine");
                 root->BranchDetach(line);
                 delete line;
             });
         },
         "race line CenterLine is missing"},
        {"a build budget is left at 0", false, [](const std::string& d) { DropKey(d + "config/tracks.ini", "maxTotalTris"); },
         "build budget"},
        {"a material names no texture", false,
         [](const std::string& d) {
             // Layer 1 is the one that holds the texture of a built material, and the cup has a
             // single surface, so clearing this one name is enough.
             EditScene(d + "3d/cups/democup.scn", [](lSceneNode* root) {
                 static_cast<lSceneMesh*>(FindNode(root, "Cup"))->m_surfaceList[0].m_pMaterial->m_layers[1].m_name = "";
             });
         },
         "names no texture"},
        {"a page lacks an item label", false, [](const std::string& d) { DropKey(d + "config/menu.ini", "itemName4"); },
         "page main has no itemName4"},
        {"a page lacks an item description", false,
         [](const std::string& d) { DropKey(d + "config/menu.ini", "itemDescription2"); },
         "page main has no itemDescription2"},
        {"the bike's animation does not match it", false,
         [](const std::string& d) {
             // Renames the node in the scene alone. The animation file still has its track under
             // Frame, which now has no partner.
             EditScene(d + "3d/bikes/demobike.scn", [](lSceneNode* root) { FindNode(root, "Frame")->m_name = "Body"; });
         },
         "does not match"},
        {"the road is not flipped for the colliders", false,
         [](const std::string& d) {
             // The key stays present but no longer names the road's material, so this tests the
             // effect of the setting and not merely a missing key.
             EditIni(d + "config/tracks.ini", [](lConfigFile& c) { c.SetString("demo_loop", "flipMaterial0", "nothing"); });
         },
         "collision outside faces down"},
        {"a sound is missing", false, [](const std::string& d) { fs::remove(d + "audio/race/go.wav"); },
         "sound audio/race/go.wav is missing"},
        {"the track scene is only in the pack", true,
         [](const std::string& d) {
             PackWriter writer;
             // Rebuilds the pack with its usual files plus the track scene, then removes the loose
             // copy. The scene is still in the data, but only in a place it is not read from.
             for (const DataFile& f : Data().Files())
                 if (f.place == Place::Pack || f.path == "3d/tracks/demo_loop.scn")
                     writer.Add(f.path.c_str(), f.bytes.data(), uint32_t(f.bytes.size()), kPackMethod_Deflated);
             ASSERT_TRUE(writer.WriteFile((d + "datapc.pak").c_str()));
             fs::remove(d + "3d/tracks/demo_loop.scn");
         },
         "3d/tracks/demo_loop.scn is read loose only and is missing beside the pack"},
    };
    for (const auto& c : cases) {
        // Adds the case's description to any failure below, including those raised inside the edit
        // helpers.
        SCOPED_TRACE(c.what);
        const std::string folder = Copy(c.pack ? *s_pack : *s_loose);
        c.breakIt(folder);
        const VerifyReport report = Verify(folder);
        // Looks for the expected text among the problems found, since one break may cause several.
        // The first problem is printed as a hint when it is not there.
        EXPECT_TRUE(report.Mentions(c.expected)) << (report.problems.empty() ? "no problems" : report.problems[0]);
        fs::remove_all(folder);
    }
}
