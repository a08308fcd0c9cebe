// A fresh folder under /tmp for one test, removed with everything in it afterwards.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // Writes a file (creating its folders) with the given bytes.
    void Write(const std::string& name, const std::string& bytes) const;
    void MakeDir(const std::string& name) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::string m_path;
};

// Standard output of one call, for checking what the engine logged.
template <class F>
std::string CapturedOutput(F&& f);

#include <gtest/gtest.h>

template <class F>
std::string CapturedOutput(F&& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}
