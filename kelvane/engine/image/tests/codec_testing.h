// Shared by the codec tests: log capture, byte builders and a loader over memory.
#pragma once

#include "memory_stream.h" // kelvane_test_streams

#include "kelvane/image/limage.h"
#include "kelvane/platform/llog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Kelvane_lib {

using test::MemoryStream;

// Collects every log line while it lives (listeners replace the default sinks).
class LogCapture final : public lLogListener {
public:
    LogCapture() { lLog_Get()->AddListener(this); }
    ~LogCapture() override { lLog_Get()->RemoveListener(this); }
    void Open() override {}
    void Output(time_t, int, int, const char* channel, const char* text, bool endsLine) override
    {
        if (channel && *channel)
            m_text += std::string(channel) + ": ";
        m_text += text;
        if (endsLine)
            m_text += "\n";
        ++m_iLines;
    }
    const std::string& Text() const { return m_text; }
    int Lines() const { return m_iLines; }

private:
    std::string m_text;
    int m_iLines = 0;
};

struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(uint32_t x)
    {
        v.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    Bytes& u16(uint32_t x) { return u8(x).u8(x >> 8); }
    Bytes& u32(uint32_t x) { return u16(x).u16(x >> 16); }
    Bytes& text(const char* s)
    {
        v.insert(v.end(), s, s + std::strlen(s));
        return *this;
    }
    Bytes& raw(std::initializer_list<uint8_t> bytes)
    {
        v.insert(v.end(), bytes);
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& bytes)
    {
        v.insert(v.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes& zeros(size_t n)
    {
        v.insert(v.end(), n, 0);
        return *this;
    }
    size_t size() const { return v.size(); }
};

using Loader = lImage* (*)(lIOStreamSeekable*, const char*);

inline std::unique_ptr<lImage> LoadFrom(Loader load, const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    return std::unique_ptr<lImage>(load(&stream, "memory"));
}

inline std::vector<uint8_t> LevelBytes(const lImage& image, uint32_t level = 0)
{
    lImage::LevelInfo info;
    if (!image.GetLevel(level, &info))
        return {};
    return std::vector<uint8_t>(info.m_pData, info.m_pData + info.m_uSize);
}

// Every prefix of a valid file must load as null or as an image, never crash; all but the whole file fail
// when `prefixesFail` (readers that cannot finish early).
inline void ExpectPrefixesHandled(Loader load, const std::vector<uint8_t>& bytes, bool prefixesFail)
{
    LogCapture quiet;
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::unique_ptr<lImage> image = LoadFrom(load, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
        if (prefixesFail) {
            EXPECT_EQ(image, nullptr) << "prefix of " << n << " bytes";
        }
    }
}

} // namespace Kelvane_lib
