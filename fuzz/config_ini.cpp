// The ini reader on arbitrary bytes, then every reading operation on what it held, and the text
// written back read once more.
#include "kelvane/config/lconfigfile.h"
#include "memory_stream.h"

#include <cstdint>
#include <string>

using Kelvane_lib::test::MemoryStream;

using namespace Kelvane_lib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lConfigFile config;
    config.m_defaultSection = "default";
    MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
    config.Read(&in);

    int score = 0;
    for (const char* section = config.NextSection(nullptr); section; section = config.NextSection(section)) {
        for (const char* key = config.NextKey(section, nullptr); key; key = config.NextKey(section, key)) {
            config.GetBool(section, key, false);
            config.GetInt(section, key, 0);
            config.GetFloat(section, key, 0.0f);
            // Values and keys double as names for the pattern sections.
            const char* value = config.GetString(section, key, "");
            config.FindMatchingSection(value, 0, &score);
            config.FindBestSection(key, key);
        }
    }

    MemoryStream out;
    config.Write(&out);
    lConfigFile again;
    MemoryStream back(out.Bytes());
    again.Read(&back);
    return 0;
}
