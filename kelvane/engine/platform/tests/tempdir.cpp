/*
 * Creates a uniquely named folder, resolves the names it is given against that folder, and deletes
 * the whole tree on destruction. Construction throws if the folder cannot be made.
 */
#include "tempdir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    // mkdtemp writes the chosen suffix into its argument, so this must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/kelvane_test_XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // Passing an error code keeps a file-system error from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const
{
    const fs::path path = fs::path(m_path) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void TempDir::MakeDir(const std::string& name) const { fs::create_directories(fs::path(m_path) / name); }

std::string TempDir::Read(const std::string& name) const
{
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(fs::path(m_path) / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool TempDir::Exists(const std::string& name) const { return fs::exists(fs::path(m_path) / name); }
