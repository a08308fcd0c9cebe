// Reading a text into a configuration and printing what it holds, for compact expectations.
#pragma once

#include "kelvane/config/lconfigfile.h"
#include "memory_stream.h"

#include <string>

using Kelvane_lib::test::MemoryStream;

inline bool ReadText(Kelvane_lib::lConfigFile& config, const std::string& text)
{
    MemoryStream stream(text);
    return config.Read(&stream);
}

// "[section]key=value,key=value;[section]..." in file order.
inline std::string Dump(Kelvane_lib::lConfigFile& config)
{
    std::string out;
    for (const char* s = config.NextSection(nullptr); s; s = config.NextSection(s)) {
        if (!out.empty())
            out += ';';
        out += std::string("[") + s + "]";
        bool first = true;
        for (const char* k = config.NextKey(s, nullptr); k; k = config.NextKey(s, k)) {
            out += first ? "" : ",";
            out += std::string(k) + "=" + config.GetString(s, k, "?");
            first = false;
        }
    }
    return out;
}
