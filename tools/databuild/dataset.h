// The data set in memory: every file the builder makes, with where the game may read it from. The
// writers add files here; the layouts write the set out as loose files or as the pack plus the files
// the game only ever reads loose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvane_lib {
class lConfigFile;
class lImage;
class lObject;
} // namespace Kelvane_lib

namespace databuild {

using Bytes = std::vector<uint8_t>;

enum class Place {
    Pack,  // opened through the data opener: may live in the pack
    Loose, // opened by file name only (music, the track scene and the textures it measures, render.ini)
};

struct DataFile {
    std::string path; // lower case, '/' separators, relative to the data root
    Bytes bytes;
    Place place;
};

class DataSet {
public:
    // The place follows from the path (PlaceOf). A second file of the same path replaces the first.
    void Add(const std::string& path, Bytes bytes);
    const DataFile* Find(const std::string& path) const;
    bool Remove(const std::string& path);
    // In path order.
    const std::vector<DataFile>& Files() const { return m_files; }
    uint64_t TotalSize() const;

private:
    std::vector<DataFile> m_files;
};

// Where the game reads a file from: the music player, the track scene loader and the level build's
// texture measuring open their files by name; render.ini is read before the pack is mounted.
Place PlaceOf(const std::string& path);

// The engine's own writers into bytes.
Bytes SaveArchive(Kelvane_lib::lObject* root);
Bytes SaveImage(const Kelvane_lib::lImage& image);
Bytes SaveConfig(Kelvane_lib::lConfigFile& config);

} // namespace databuild
