// The key tables: every SDL scancode the platform's keyboards have, with its DirectInput scan code
// (the numbers key bindings and saves store) and its virtual key; the characters of the US layout;
// MapVirtualKeyA and ToAscii over them.
#include "keymap.h"

#include <array>

namespace compat::dinput {

namespace {

// One row of the key table. A scan code may appear in several rows, as 0x2B and 0xA0 do, but those
// rows must carry the same virtual key, since the last one read sets it. An SDL scancode must
// appear once only, or the later row replaces the earlier.
struct Key {
    BYTE scanCode;
    SDL_Scancode sdl;
    BYTE virtualKey; // 0: none the program reads
};

// Keypad keys carry the virtual keys they have without Num Lock, as the platform maps their scan codes.
constexpr Key kKeys[] = {
    {0x01, SDL_SCANCODE_ESCAPE, 0x1B},
    {0x02, SDL_SCANCODE_1, '1'},
    {0x03, SDL_SCANCODE_2, '2'},
    {0x04, SDL_SCANCODE_3, '3'},
    {0x05, SDL_SCANCODE_4, '4'},
    {0x06, SDL_SCANCODE_5, '5'},
    {0x07, SDL_SCANCODE_6, '6'},
    {0x08, SDL_SCANCODE_7, '7'},
    {0x09, SDL_SCANCODE_8, '8'},
    {0x0A, SDL_SCANCODE_9, '9'},
    {0x0B, SDL_SCANCODE_0, '0'},
    {0x0C, SDL_SCANCODE_MINUS, 0xBD},
    {0x0D, SDL_SCANCODE_EQUALS, 0xBB},
    {0x0E, SDL_SCANCODE_BACKSPACE, 0x08},
    {0x0F, SDL_SCANCODE_TAB, 0x09},
    {0x10, SDL_SCANCODE_Q, 'Q'},
    {0x11, SDL_SCANCODE_W, 'W'},
    {0x12, SDL_SCANCODE_E, 'E'},
    {0x13, SDL_SCANCODE_R, 'R'},
    {0x14, SDL_SCANCODE_T, 'T'},
    {0x15, SDL_SCANCODE_Y, 'Y'},
    {0x16, SDL_SCANCODE_U, 'U'},
    {0x17, SDL_SCANCODE_I, 'I'},
    {0x18, SDL_SCANCODE_O, 'O'},
    {0x19, SDL_SCANCODE_P, 'P'},
    {0x1A, SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {0x1B, SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {0x1C, SDL_SCANCODE_RETURN, 0x0D},
    {0x1D, SDL_SCANCODE_LCTRL, 0xA2},
    {0x1E, SDL_SCANCODE_A, 'A'},
    {0x1F, SDL_SCANCODE_S, 'S'},
    {0x20, SDL_SCANCODE_D, 'D'},
    {0x21, SDL_SCANCODE_F, 'F'},
    {0x22, SDL_SCANCODE_G, 'G'},
    {0x23, SDL_SCANCODE_H, 'H'},
    {0x24, SDL_SCANCODE_J, 'J'},
    {0x25, SDL_SCANCODE_K, 'K'},
    {0x26, SDL_SCANCODE_L, 'L'},
    {0x27, SDL_SCANCODE_SEMICOLON, 0xBA},
    {0x28, SDL_SCANCODE_APOSTROPHE, 0xDE},
    {0x29, SDL_SCANCODE_GRAVE, 0xC0},
    {0x2A, SDL_SCANCODE_LSHIFT, 0xA0},
    {0x2B, SDL_SCANCODE_BACKSLASH, 0xDC},
    {0x2B, SDL_SCANCODE_NONUSHASH, 0xDC}, // the same key on ISO keyboards
    {0x2C, SDL_SCANCODE_Z, 'Z'},
    {0x2D, SDL_SCANCODE_X, 'X'},
    {0x2E, SDL_SCANCODE_C, 'C'},
    {0x2F, SDL_SCANCODE_V, 'V'},
    {0x30, SDL_SCANCODE_B, 'B'},
    {0x31, SDL_SCANCODE_N, 'N'},
    {0x32, SDL_SCANCODE_M, 'M'},
    {0x33, SDL_SCANCODE_COMMA, 0xBC},
    {0x34, SDL_SCANCODE_PERIOD, 0xBE},
    {0x35, SDL_SCANCODE_SLASH, 0xBF},
    {0x36, SDL_SCANCODE_RSHIFT, 0xA1},
    {0x37, SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {0x38, SDL_SCANCODE_LALT, 0xA4},
    {0x39, SDL_SCANCODE_SPACE, 0x20},
    {0x3A, SDL_SCANCODE_CAPSLOCK, 0x14},
    {0x3B, SDL_SCANCODE_F1, 0x70},
    {0x3C, SDL_SCANCODE_F2, 0x71},
    {0x3D, SDL_SCANCODE_F3, 0x72},
    {0x3E, SDL_SCANCODE_F4, 0x73},
    {0x3F, SDL_SCANCODE_F5, 0x74},
    {0x40, SDL_SCANCODE_F6, 0x75},
    {0x41, SDL_SCANCODE_F7, 0x76},
    {0x42, SDL_SCANCODE_F8, 0x77},
    {0x43, SDL_SCANCODE_F9, 0x78},
    {0x44, SDL_SCANCODE_F10, 0x79},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {0x46, SDL_SCANCODE_SCROLLLOCK, 0x91},
    {0x47, SDL_SCANCODE_KP_7, 0x24},
    {0x48, SDL_SCANCODE_KP_8, 0x26},
    {0x49, SDL_SCANCODE_KP_9, 0x21},
    {0x4A, SDL_SCANCODE_KP_MINUS, 0x6D},
    {0x4B, SDL_SCANCODE_KP_4, 0x25},
    {0x4C, SDL_SCANCODE_KP_5, 0x0C},
    {0x4D, SDL_SCANCODE_KP_6, 0x27},
    {0x4E, SDL_SCANCODE_KP_PLUS, 0x6B},
    {0x4F, SDL_SCANCODE_KP_1, 0x23},
    {0x50, SDL_SCANCODE_KP_2, 0x28},
    {0x51, SDL_SCANCODE_KP_3, 0x22},
    {0x52, SDL_SCANCODE_KP_0, 0x2D},
    {0x53, SDL_SCANCODE_KP_PERIOD, 0x2E},
    {0x56, SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
    {0x57, SDL_SCANCODE_F11, 0x7A},
    {0x58, SDL_SCANCODE_F12, 0x7B},
    {0x64, SDL_SCANCODE_F13, 0x7C},
    {0x65, SDL_SCANCODE_F14, 0x7D},
    {0x66, SDL_SCANCODE_F15, 0x7E},
    {0x70, SDL_SCANCODE_INTERNATIONAL2, 0x15},
    {0x73, SDL_SCANCODE_INTERNATIONAL1, 0xC1},
    {0x79, SDL_SCANCODE_INTERNATIONAL4, 0x1C},
    {0x7B, SDL_SCANCODE_INTERNATIONAL5, 0x1D},
    {0x7D, SDL_SCANCODE_INTERNATIONAL3, 0},
    {0x8D, SDL_SCANCODE_KP_EQUALS, 0},
    {0x90, SDL_SCANCODE_AUDIOPREV, 0},
    {0x99, SDL_SCANCODE_AUDIONEXT, 0},
    {0x9C, SDL_SCANCODE_KP_ENTER, 0x0D},
    {0x9D, SDL_SCANCODE_RCTRL, 0xA3},
    {0xA0, SDL_SCANCODE_MUTE, 0},
    {0xA0, SDL_SCANCODE_AUDIOMUTE, 0},
    {0xA1, SDL_SCANCODE_CALCULATOR, 0},
    {0xA2, SDL_SCANCODE_AUDIOPLAY, 0},
    {0xA4, SDL_SCANCODE_AUDIOSTOP, 0},
    {0xAE, SDL_SCANCODE_VOLUMEDOWN, 0},
    {0xB0, SDL_SCANCODE_VOLUMEUP, 0},
    {0xB2, SDL_SCANCODE_AC_HOME, 0},
    {0xB3, SDL_SCANCODE_KP_COMMA, 0},
    {0xB5, SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {0xB7, SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {0xB8, SDL_SCANCODE_RALT, 0xA5},
    {0xC5, SDL_SCANCODE_PAUSE, 0x13},
    {0xC7, SDL_SCANCODE_HOME, 0x24},
    {0xC8, SDL_SCANCODE_UP, 0x26},
    {0xC9, SDL_SCANCODE_PAGEUP, 0x21},
    {0xCB, SDL_SCANCODE_LEFT, 0x25},
    {0xCD, SDL_SCANCODE_RIGHT, 0x27},
    {0xCF, SDL_SCANCODE_END, 0x23},
    {0xD0, SDL_SCANCODE_DOWN, 0x28},
    {0xD1, SDL_SCANCODE_PAGEDOWN, 0x22},
    {0xD2, SDL_SCANCODE_INSERT, 0x2D},
    {0xD3, SDL_SCANCODE_DELETE, 0x2E},
    {0xDB, SDL_SCANCODE_LGUI, 0x5B},
    {0xDC, SDL_SCANCODE_RGUI, 0x5C},
    {0xDD, SDL_SCANCODE_APPLICATION, 0x5D},
    {0xDE, SDL_SCANCODE_POWER, 0},
    {0xDF, SDL_SCANCODE_SLEEP, 0x5F},
    {0xE5, SDL_SCANCODE_AC_SEARCH, 0},
    {0xE6, SDL_SCANCODE_AC_BOOKMARKS, 0},
    {0xE7, SDL_SCANCODE_AC_REFRESH, 0},
    {0xE8, SDL_SCANCODE_AC_STOP, 0},
    {0xE9, SDL_SCANCODE_AC_FORWARD, 0},
    {0xEA, SDL_SCANCODE_AC_BACK, 0},
    {0xEB, SDL_SCANCODE_COMPUTER, 0},
    {0xEC, SDL_SCANCODE_MAIL, 0},
    {0xED, SDL_SCANCODE_MEDIASELECT, 0},
};

// The lookup arrays derived from the rows. Zero means no mapping in each of them, which works for
// sdlOfScan because SDL_SCANCODE_UNKNOWN is 0. The 256-entry arrays can be indexed by any BYTE
// without a range check.
struct Tables {
    std::array<BYTE, SDL_NUM_SCANCODES> scanOfSdl{};
    std::array<SDL_Scancode, 256> sdlOfScan{};
    std::array<BYTE, 256> vkOfScan{};
    std::array<std::array<char, 2>, 256> charsOfVk{}; // unshifted, shifted
};

// Inverts the key rows into direct lookups, then adds the US layout characters, which depend on
// virtual keys only and not on the rows.
Tables BuildTables()
{
    Tables t;
    for (const Key& k : kKeys) {
        t.scanOfSdl[k.sdl] = k.scanCode;
        // The first row wins in the reverse direction, so row order matters: 0x2B gives
        // SDL_SCANCODE_BACKSLASH, not SDL_SCANCODE_NONUSHASH.
        if (t.sdlOfScan[k.scanCode] == SDL_SCANCODE_UNKNOWN)
            t.sdlOfScan[k.scanCode] = k.sdl;
        t.vkOfScan[k.scanCode] = k.virtualKey;
    }
    auto& c = t.charsOfVk;
    // Indexed by digit, so it starts with the character above 0: Shift+1 is shiftedDigits[1], '!'.
    const char* shiftedDigits = ")!@#$%^&*(";
    for (int d = 0; d < 10; ++d)
        c['0' + d] = {static_cast<char>('0' + d), shiftedDigits[d]};
    // Letter virtual keys equal the upper-case ASCII codes, while the unshifted character is lower
    // case.
    for (int l = 0; l < 26; ++l)
        c['A' + l] = {static_cast<char>('a' + l), static_cast<char>('A' + l)};
    // No row yields these virtual keys, since keypad keys map to their navigation meaning. They
    // serve callers that pass a keypad digit to ToAscii directly. Shift changes nothing here.
    for (int d = 0; d < 10; ++d)
        c[0x60 + d] = {static_cast<char>('0' + d), static_cast<char>('0' + d)}; // keypad digits
    // Keys whose characters follow no pattern. Enter, Backspace, Tab and Escape give their control
    // codes 13, 8, 9 and 27, the same with Shift. A plain character of 0 would make ToAscii treat
    // the key as having none.
    const struct {
        BYTE vk;
        char plain, shifted;
    } others[] = {
        {0x20, ' ', ' '}, {0x0D, 13, 13}, {0x08, 8, 8}, {0x09, 9, 9}, {0x1B, 27, 27},
        {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'}, {0xBE, '.', '>'},
        {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'},
        {0xDE, '\'', '"'}, {0xE2, '\\', '|'}, {0x6A, '*', '*'}, {0x6B, '+', '+'}, {0x6D, '-', '-'},
        {0x6E, '.', '.'}, {0x6F, '/', '/'},
    };
    for (const auto& o : others)
        c[o.vk] = {o.plain, o.shifted};
    return t;
}

// Builds the tables on the first call and keeps them for the life of the program. The language
// runs this initialisation once, even if several threads arrive together, and callers in other
// static initialisers do not depend on file order.
const Tables& GetTables()
{
    static const Tables tables = BuildTables();
    return tables;
}

// MAPVK_VSC_TO_VK does not tell left from right.
BYTE SidelessKey(BYTE vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

} // namespace

// The range test guards the array, whose length is SDL_NUM_SCANCODES. Both an out-of-range value
// and a key without a row give 0, which the hub's Track takes as a key to ignore.
BYTE ScanCodeOf(SDL_Scancode scancode)
{
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES)
        return 0;
    return GetTables().scanOfSdl[scancode];
}

// Where two SDL keys share a scan code, this returns the one listed first, so going from SDL to a
// scan code and back may give a different key.
SDL_Scancode SdlScancodeOf(BYTE scanCode) { return GetTables().sdlOfScan[scanCode]; }

// Different scan codes can share a virtual key: keypad 7 (0x47) and Home (0xC7) both give 0x24, so
// the result cannot be turned back into a scan code.
BYTE VirtualKeyOf(BYTE scanCode) { return GetTables().vkOfScan[scanCode]; }

} // namespace compat::dinput

using namespace compat::dinput;

extern "C" {

// Handles the scan-code-to-virtual-key direction only and returns 0 for other map types. Left
// Shift, 0x2A, is looked up as VK_LSHIFT and comes out as VK_SHIFT. An unassigned code also gives
// 0.
UINT MapVirtualKeyA(UINT code, UINT mapType)
{
    // Codes from 0x80 up are break codes, not keys: extended keys need the 0xE0 prefix form.
    if (mapType != MAPVK_VSC_TO_VK || code >= 0x80)
        return 0;
    // The cast loses nothing, since the test above leaves only codes below 0x80.
    return SidelessKey(VirtualKeyOf(static_cast<BYTE>(code)));
}

// Returns 1 with one character written, or 0 with *chars untouched. The scan code matters only for
// its key-up bit; the character comes from the virtual key and the modifiers in keyState. A null
// keyState means no modifiers.
int ToAscii(UINT virtKey, UINT scanCode, const BYTE* keyState, WORD* chars, UINT)
{
    // The 0xFF limit also keeps virtKey inside the 256-entry character table.
    if (!chars || virtKey > 0xFF || (scanCode & 0x8000)) // bit 15: the key is up
        return 0;
    const std::array<char, 2>& c = GetTables().charsOfVk[virtKey];
    // Testing the plain character is enough, as every key with a shifted character also has a
    // plain one.
    if (!c[0])
        return 0;
    bool shifted = false, capsLock = false;
    if (keyState) {
        // The high bit means held. Any of the three entries counts, so a caller may fill in the
        // general Shift key or only one side.
        shifted = ((keyState[VK_SHIFT] | keyState[VK_LSHIFT] | keyState[VK_RSHIFT]) & 0x80) != 0;
        // Caps Lock counts by its low bit, the toggle, and not by whether the key is held.
        capsLock = (keyState[VK_CAPITAL] & 1) != 0;
    }
    // Caps Lock inverts Shift for letters alone: with both on, A gives 'a'; with Caps Lock alone,
    // A gives 'A' but 1 stays '1'.
    if (capsLock && virtKey >= 'A' && virtKey <= 'Z')
        shifted = !shifted;
    *chars = static_cast<BYTE>(c[shifted ? 1 : 0]);
    return 1;
}

} // extern "C"
