// Choosing the back-buffer and depth-stencil formats for the bits a surface descriptor asks for.
#include "lrenderpc_state.h"

namespace Kelvane_lib::lRenderPC_Private {

namespace {

// The total is what a pixel takes up and decides first; the other two are compared with the bits
// asked for.
struct FormatEntry {
    D3DFORMAT format;
    uint32_t total, first, second; // colour and alpha, or depth and stencil
};

constexpr FormatEntry kColourFormats[] = {
    {D3DFMT_A8R8G8B8, 32, 24, 8},        {D3DFMT_X8R8G8B8, 32, 24, 0},      {D3DFMT_R5G6B5, 16, 16, 0},
    {D3DFMT_X1R5G5B5, 16, 16, 0},        {D3DFMT_A1R5G5B5, 16, 15, 1},      {D3DFMT_A4R4G4B4, 16, 12, 4},
    {D3DFMT_A16B16G16R16F, 64, 48, 16}, {D3DFMT_A32B32G32R32F, 128, 96, 32},
};

constexpr FormatEntry kDepthFormats[] = {
    {D3DFMT_D15S1, 16, 15, 1}, {D3DFMT_D16, 16, 16, 0},  {D3DFMT_D32, 32, 32, 0},
    {D3DFMT_D24S8, 32, 24, 8}, {D3DFMT_D24X8, 32, 24, 0}, {D3DFMT_D24X4S4, 32, 24, 4},
};

// Does the candidate replace the choice when both have the same total?
bool WinsTie(const FormatEntry& candidate, const FormatEntry& choice, uint32_t w1, uint32_t w2)
{
    // If first bits were asked for, more of them wins. Asking for 24 depth and no stencil
    // therefore gives D32, whose 32 beats the 24 of D24X8 at the same total.
    if (w1 != 0) {
        if (candidate.first != choice.first)
            return candidate.first > choice.first;
    } else if ((candidate.first == 0) != (choice.first == 0)) {
        return candidate.first == 0;
    }
    // With the first bits settled, more second bits win if some were asked for; otherwise having
    // none beats having some, so 24 colour and no alpha gives X8R8G8B8 over A8R8G8B8.
    if (w2 != 0)
        return candidate.second > choice.second;
    return candidate.second == 0 && choice.second > 0;
}

// Takes the smallest format that meets both minimums. When none does, it returns false and leaves
// the outputs untouched.
template <size_t N>
bool Choose(const FormatEntry (&table)[N], uint32_t w1, uint32_t w2, D3DFORMAT* format, uint32_t* first,
            uint32_t* second)
{
    const FormatEntry* choice = nullptr;
    for (const FormatEntry& e : table) {
        if (e.first < w1 || e.second < w2)
            continue;
        // A full tie keeps the earlier entry, so the table order matters: R5G6B5 stays ahead of
        // X1R5G5B5.
        if (!choice || e.total < choice->total || (e.total == choice->total && WinsTie(e, *choice, w1, w2)))
            choice = &e;
    }
    if (!choice)
        return false;
    *format = choice->format;
    *first = choice->first;
    *second = choice->second;
    return true;
}

} // namespace

bool ChooseColourFormat(uint32_t colourBits, uint32_t alphaBits, D3DFORMAT* format, uint32_t* chosenColour,
                        uint32_t* chosenAlpha)
{
    return Choose(kColourFormats, colourBits, alphaBits, format, chosenColour, chosenAlpha);
}

bool ChooseDepthStencilFormat(uint32_t depthBits, uint32_t stencilBits, D3DFORMAT* format, uint32_t* chosenDepth,
                              uint32_t* chosenStencil)
{
    return Choose(kDepthFormats, depthBits, stencilBits, format, chosenDepth, chosenStencil);
}

} // namespace Kelvane_lib::lRenderPC_Private
