/*
 * Assembles every generated file in memory and writes the result to a folder, either as separate
 * files or with part of them in a pack. BuildDataSet fills the DataSet, and WriteLayout saves it,
 * calling BuildPack only for the pack layout. The manifest in the folder links one run to the
 * next: it is read before anything is written, used to delete leftovers, and replaced at the very
 * end. Failures to pack or write a file end the run with an exception.
 */
#include "build.h"

#include "audio.h"
#include "bike.h"
#include "content.h"
#include "font.h"
#include "models.h"
#include "textures.h"
#include "track.h"

#include "data/packwriter.h"
#include "memory_stream.h"

#include "kelvane/platform/lcrc32.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace databuild {

using namespace Kelvane_lib;
namespace fs = std::filesystem;

DataSet BuildDataSet(const BuildOptions& options)
{
    DataSet data;
    // Loaded once, because the font and the text painted into textures draw on the same glyphs.
    const GlyphSet glyphs = GlyphSet::Load(options.fontPath);
    AddConfig(data, options.variant);
    AddFont(data, glyphs);
    AddTextures(data, glyphs);
    AddTrack(data, TrackLayout());
    AddBike(data);
    AddModels(data);
    AddSounds(data);
    AddMusic(data);
    return data;
}

Bytes BuildPack(const DataSet& data)
{
    PackWriter writer;
    // Files placed outside the pack are skipped here; WriteLayout writes them beside it.
    for (const DataFile& file : data.Files())
        if (file.place == Place::Pack &&
            !writer.Add(file.path.c_str(), file.bytes.data(), uint32_t(file.bytes.size()), kPackMethod_Deflated))
            throw std::runtime_error("the pack refused " + file.path);
    test::MemoryStream stream;
    if (!writer.Write(&stream))
        throw std::runtime_error("the pack could not be written");
    return stream.Bytes();
}

namespace {

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Stream errors persist, so this one test also catches a file that could not be opened.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ManifestLine(const std::string& path, const Bytes& bytes, const char* where)
{
    char line[512];
    std::snprintf(line, sizeof line, "%08x %zu %s %s\n", unsigned(lCRC32(0, bytes.data(), uint32_t(bytes.size()))),
                  bytes.size(), where, path.c_str());
    return line;
}

// A missing manifest yields an empty set, so a first run deletes nothing. Fields are split at
// white space, so paths must not contain any.
std::set<std::string> ListedIn(const fs::path& manifest)
{
    std::set<std::string> paths;
    std::ifstream in(manifest);
    std::string crc, size, where, path;
    while (in >> crc >> size >> where >> path)
        paths.insert(path);
    return paths;
}

} // namespace

void WriteLayout(const DataSet& data, Layout layout, const std::string& folder)
{
    const fs::path root(folder);
    fs::create_directories(root);
    // Starts as everything the last run listed and loses each path written to disk below. Files
    // that go into the pack stay in it, so loose copies from an earlier Loose run are deleted; in
    // the other direction, the old datapc.pak goes.
    std::set<std::string> stale = ListedIn(root / "MANIFEST.txt");
    std::string manifest;
    if (layout == Layout::Pack) {
        const Bytes pack = BuildPack(data);
        WriteFile(root / "datapc.pak", pack);
        manifest += ManifestLine("datapc.pak", pack, "loose");
        stale.erase("datapc.pak");
    }
    for (const DataFile& file : data.Files()) {
        const bool packed = layout == Layout::Pack && file.place == Place::Pack;
        if (!packed) {
            WriteFile(root / file.path, file.bytes);
            stale.erase(file.path);
        }
        manifest += ManifestLine(file.path, file.bytes, packed ? "pack" : "loose");
    }
    // Many of these may exist only inside a former pack; fs::remove simply returns false for a
    // path that is not there.
    for (const std::string& path : stale)
        fs::remove(root / path);
    // The game builds its track data from the scene once and keeps it beside the data.
    for (const IniSection& track : TracksIni())
        if (track.name != "default")
            fs::remove(root / (track.name + ".pc.trk"));
    // Written last, so a run that fails earlier leaves the old list for the next one to work from.
    WriteFile(root / "MANIFEST.txt", Bytes(manifest.begin(), manifest.end()));
}

} // namespace databuild
