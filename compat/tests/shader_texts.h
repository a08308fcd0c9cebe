// The shader-assembly texts the engine's drawing paths give to D3DXAssembleShader, as they give them.
#pragma once

#include <string>
#include <vector>

namespace shader_texts {

struct Text {
    const char* name;
    const char* source;
};

inline constexpr Text kVertex[] = {
    {"default",
     "vs.1.1\n\n; c0-c3 - wvp\n\ndcl_position v0\ndcl_normal v1\ndcl_color v2\ndcl_texcoord v3\n\nm4x4 oPos, v0, c0   "
     "; transform vertices by view/projection matrix\nmov oD0, v2         ; load color from register 2 to diffuse "
     "color\nmov oT0, v3\n"},
    {"batch", "vs.1.1\n\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\n\nmov oPos, v0\nmov oD0, v1\nmov oT0, v2\n"},
    {"primitive",
     "vs.1.1\n\ndcl_position v0\n\nm4x4 oPos, v0, c0   ; transform vertices by view/projection matrix\nmov oD0, c4\n"},
};

inline constexpr Text kPixel[] = {
    {"default", "ps.1.1\n\ntex t0\nmul r0, t0, v0\n"},
    {"batch", "ps.1.1\ntex t0\nmul r0, t0, v0\n"},
    {"primitive", "ps.1.1\nmov r0, v0\n"},
    {"object colour", "ps.1.1\nmov r0, c2\n"},
    {"specular", "ps.1.1\ntex t0\nmul r0, t0, v0\nadd r0, r0, v1\n"},
    {"shadow receiver",
     "ps.1.1\n\ndef c0, 0, 0, 0, 1\ndef c1, 0.5, 0.5, 0.5, 1\ntex t0\ntex t3\nmul r1, t0, v0\nmul t0, r1, c1\nsub_x4 "
     "r0, c2, t3\nadd_x4 r0, r0, r0\ndp3_x4_sat r0, r0, r0\ncnd r0, r0.a, t0, r1 \n"},
};

// Every prefix of every text above, and each text with one byte changed at each place: what a hostile
// or clumsy caller could hand the assembler.
inline std::vector<std::string> DamagedTexts()
{
    std::vector<std::string> out;
    const char damage[] = {'\0', '[', ']', '.', ',', '-', '+', '_', '9', 'c', '\n', '*', '/'};
    auto add = [&](const char* text) {
        const std::string full = text;
        for (size_t n = 0; n <= full.size(); ++n) {
            out.push_back(full.substr(0, n));
            if (n < full.size())
                for (char d : damage)
                    out.push_back(full.substr(0, n) + d + full.substr(n + 1));
        }
    };
    for (const Text& t : kVertex)
        add(t.source);
    for (const Text& t : kPixel)
        add(t.source);
    return out;
}

} // namespace shader_texts
