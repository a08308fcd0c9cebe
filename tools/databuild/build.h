// The whole data set, built in memory, and written out as one of the two layouts.
#pragma once

#include "config.h"
#include "dataset.h"

#include <string>

namespace databuild {

enum class Layout {
    Loose, // every file on its own
    Pack,  // "datapc.pak" with every file the data opener may read, the rest beside it
};

struct BuildOptions {
    Variant variant = Variant::Normal;
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

DataSet BuildDataSet(const BuildOptions& options);

// Every pack-side file, deflated, in path order.
Bytes BuildPack(const DataSet& data);

// Writes the layout into the folder (created when missing) and MANIFEST.txt last: one line per file,
// "<crc32> <size> <pack|loose> <path>". Files of an earlier MANIFEST that the set no longer holds are
// removed, and so is the track data the game built from an earlier track scene.
void WriteLayout(const DataSet& data, Layout layout, const std::string& folder);

} // namespace databuild
