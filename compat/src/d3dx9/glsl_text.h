// Small text helpers both translators use when they write GLSL.
#pragma once

#include <cstdio>
#include <string>

namespace compat::d3dx9 {

// printf with up to three ints, for short names and messages.
inline std::string Format(const char* format, int a, int b = 0, int c = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// A float literal GLSL reads back as the same float.
inline std::string FloatText(float v)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    std::string s = text;
    if (s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    return s;
}

} // namespace compat::d3dx9
