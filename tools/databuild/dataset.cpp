/*
 * Keeps the built files in a vector sorted by path and turns engine objects into the bytes stored
 * there. Add, Find and Remove all rest on that order, since they look a path up by binary search.
 * The Save functions write through a memory stream and throw std::runtime_error when the engine
 * reports a failure, so no partial file is returned then.
 */
#include "dataset.h"

#include "memory_stream.h"

#include "kelvane/config/lconfigfile.h"
#include "kelvane/iff/liff.h"
#include "kelvane/image/limage.h"
#include "kelvane/object/loldarchive.h"

#include <algorithm>
#include <stdexcept>

namespace databuild {

using namespace Kelvane_lib;

Place PlaceOf(const std::string& path)
{
    // rfind with a start position of 0 can match at the front alone, which makes it a prefix test.
    auto starts = [&](const char* prefix) { return path.rfind(prefix, 0) == 0; };
    return starts("audio/cues/") || starts("3d/tracks/") || path == "config/render.ini" ? Place::Loose : Place::Pack;
}

void DataSet::Add(const std::string& path, Bytes bytes)
{
    const Place place = PlaceOf(path);
    auto at = std::lower_bound(m_files.begin(), m_files.end(), path,
                               [](const DataFile& f, const std::string& p) { return f.path < p; });
    if (at != m_files.end() && at->path == path) {
        at->bytes = std::move(bytes);
        at->place = place;
        return;
    }
    // lower_bound gave the first path not less than this one, so inserting there keeps the order.
    m_files.insert(at, DataFile{path, std::move(bytes), place});
}

const DataFile* DataSet::Find(const std::string& path) const
{
    auto at = std::lower_bound(m_files.begin(), m_files.end(), path,
                               [](const DataFile& f, const std::string& p) { return f.path < p; });
    // Points into m_files, so a later Add or Remove can leave it dangling.
    return at != m_files.end() && at->path == path ? &*at : nullptr;
}

bool DataSet::Remove(const std::string& path)
{
    const DataFile* file = Find(path);
    if (!file)
        return false;
    m_files.erase(m_files.begin() + (file - m_files.data()));
    return true;
}

uint64_t DataSet::TotalSize() const
{
    uint64_t total = 0;
    for (const DataFile& f : m_files)
        total += f.bytes.size();
    return total;
}

Bytes SaveArchive(lObject* root)
{
    test::MemoryStream stream;
    {
        // The inner block destroys the archive before the bytes are read.
        lOldArchive archive(&stream, lOldArchive::kSaving);
        archive.SerializeObject(root);
        if (archive.IsFailed())
            throw std::runtime_error("an object archive could not be written");
    }
    return stream.Bytes();
}

Bytes SaveImage(const lImage& image)
{
    test::MemoryStream stream;
    lIFFContext top;
    lIFF_WriterInit(&top, &stream);
    try {
        image.SaveIFF(&top);
    } catch (const lIFFException& e) {
        // main catches std::exception, so the engine's exception is passed on in that form.
        throw std::runtime_error(std::string("an image could not be written: ") + e.GetText());
    }
    return stream.Bytes();
}

Bytes SaveConfig(lConfigFile& config)
{
    test::MemoryStream stream;
    if (!config.Write(&stream))
        throw std::runtime_error("a configuration file could not be written");
    return stream.Bytes();
}

} // namespace databuild
