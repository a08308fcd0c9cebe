// A folder of its own for a fuzz target that reads its inputs from files as the game does, removed at
// exit, and the small file helpers the targets share.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Kelvane_lib::test {

// Runs f on the first call with its type only: the set-up a target makes once for the whole run.
template <class F>
void Once(F f)
{
    static const bool done = (f(), true);
    (void)done;
}

// Made on the first call.
inline const std::string& FuzzFolder()
{
    static std::string folder;
    if (!folder.empty())
        return folder;
    char name[] = "/tmp/skarn_fuzz_XXXXXX";
    if (!mkdtemp(name))
        std::abort();
    folder = name;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return folder;
}

// Creates the file's folders.
inline void WriteFuzzFile(const std::string& path, const void* data, size_t size)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void WriteFuzzFile(const std::string& path, const std::string& text)
{
    WriteFuzzFile(path, text.data(), text.size());
}

inline std::string ReadFuzzFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace Kelvane_lib::test
