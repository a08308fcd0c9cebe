/*
 * Checks the keyboard translation from SDL's scancodes to one-byte PC scan codes and back, and
 * from those scan codes to the characters of a US layout. The first two tests cover the key codes,
 * with a table of known pairs and then a round trip over whole ranges of keys. The other two go
 * through MapVirtualKeyA and ToAscii, with Shift, Caps Lock and released keys. The tests share no
 * state: each builds its own key state array, so they can run in any order.
 */
#include "keymap.h"

#include <SDL2/SDL_keyboard.h>

#include <gtest/gtest.h>

#include <map>

using namespace compat::dinput;

TEST(KeyMap, ScanCodesOfSdlKeys)
{
    // Keys with a twin elsewhere on the board differ by 0x80: Return is 0x1C and keypad Enter
    // 0x9C, left Ctrl 0x1D and right Ctrl 0x9D. Backslash and the non-US hash key deliberately
    // share 0x2B. The last two rows are the limits: the unknown key and the first value past SDL's
    // range both give 0, which means no key.
    const struct {
        SDL_Scancode sdl;
        BYTE scan;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
        {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_P, 0x19},
        {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_L, 0x26},
        {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
        {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB},
        {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD}, {SDL_SCANCODE_UNKNOWN, 0},
        {static_cast<SDL_Scancode>(SDL_NUM_SCANCODES), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanCodeOf(c.sdl), c.scan) << SDL_GetScancodeName(c.sdl);
}

TEST(KeyMap, EveryKeyOfAFullKeyboardHasItsOwnCode)
{
    // Letters to the keypad, the ISO key and the modifiers: the keys any PC keyboard has.
    std::map<BYTE, SDL_Scancode> owner;
    // Takes an int because the loops below count through the enumeration, which has no increment
    // of its own.
    auto check = [&](int sdl) {
        const auto s = static_cast<SDL_Scancode>(sdl);
        const BYTE scan = ScanCodeOf(s);
        EXPECT_NE(scan, 0) << SDL_GetScancodeName(s);
        // Its code, 0x2B, belongs to backslash, and a code can lead back to one key only. So it
        // leaves before the checks for uniqueness and for the way back, which backslash itself
        // still has to pass.
        if (s == SDL_SCANCODE_NONUSHASH)
            return; // the key that is backslash on a US board
        // The insertion fails if an earlier key already took this code, which is how a duplicate
        // is found.
        EXPECT_TRUE(owner.emplace(scan, s).second) << SDL_GetScancodeName(s) << " shares its code";
        EXPECT_EQ(SdlScancodeOf(scan), s);
    };
    for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_NONUSBACKSLASH; ++s)
        check(s);
    for (int s = SDL_SCANCODE_LCTRL; s <= SDL_SCANCODE_RGUI; ++s)
        check(s);
}

TEST(KeyMap, UsLayoutCharacters)
{
    // The table the input device builds at construction: scan code to virtual key, then the character
    // without and with Shift.
    auto chars = [](UINT scan, bool shifted) {
        // One byte for each virtual key; the high bit, 0x80, means that the key is held down.
        BYTE keyState[256] = {};
        if (shifted)
            keyState[VK_SHIFT] = keyState[VK_LSHIFT] = keyState[VK_RSHIFT] = 0x80;
        WORD out = 0;
        // ToAscii returns the number of characters written, so 0 here stands for a key without a
        // character, and the content of out is then ignored.
        return ToAscii(MapVirtualKeyA(scan, MAPVK_VSC_TO_VK), scan, keyState, &out, 0) ? int(BYTE(out)) : 0;
    };
    // The keypad's *, - and + are the same with Shift, while keypad 7, 0x47, gives nothing. Codes
    // from 0x80 up give nothing either: 0x9C yields 0 although 0x1C yields 13.
    const struct {
        UINT scan;
        int plain, shifted;
    } cases[] = {
        {0x01, 27, 27},    {0x0E, 8, 8},       {0x0F, 9, 9},      {0x1C, 13, 13},    {0x39, ' ', ' '},
        {0x1E, 'a', 'A'},  {0x2C, 'z', 'Z'},   {0x02, '1', '!'},  {0x0B, '0', ')'},  {0x0C, '-', '_'},
        {0x0D, '=', '+'},  {0x1A, '[', '{'},   {0x27, ';', ':'},  {0x28, '\'', '"'}, {0x29, '`', '~'},
        {0x2B, '\\', '|'}, {0x33, ',', '<'},   {0x35, '/', '?'},  {0x37, '*', '*'},  {0x4A, '-', '-'},
        {0x4E, '+', '+'},  {0x56, '\\', '|'},  {0x3B, 0, 0},      {0x2A, 0, 0},      {0x1D, 0, 0},
        {0x47, 0, 0},      {0x00, 0, 0},       {0x9C, 0, 0},      {0xC8, 0, 0},      {0xFF, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chars(c.scan, false), c.plain) << std::hex << c.scan;
        EXPECT_EQ(chars(c.scan, true), c.shifted) << std::hex << c.scan;
    }
    EXPECT_EQ(MapVirtualKeyA(0x2A, MAPVK_VSC_TO_VK), UINT(VK_SHIFT)) << "no left and right";
    EXPECT_EQ(MapVirtualKeyA(0x1E, MAPVK_VK_TO_VSC), 0u) << "only scan code to virtual key";
}

TEST(KeyMap, CapsLockAndReleasedKeys)
{
    BYTE keyState[256] = {};
    // The low bit means that the lock is switched on; the high bit would mean that the key is
    // being held.
    keyState[VK_CAPITAL] = 1;
    WORD out = 0;
    ASSERT_EQ(ToAscii('A', 0x1E, keyState, &out, 0), 1);
    EXPECT_EQ(out, 'A');
    ASSERT_EQ(ToAscii('1', 0x02, keyState, &out, 0), 1);
    EXPECT_EQ(out, '1') << "Caps Lock leaves digits alone";
    // Caps Lock is still on from above, so the two cancel out for a letter. Here the general Shift
    // entry alone is set, without the left and right ones.
    keyState[VK_SHIFT] = 0x80;
    ASSERT_EQ(ToAscii('A', 0x1E, keyState, &out, 0), 1);
    EXPECT_EQ(out, 'a') << "Shift undoes Caps Lock";
    // The scan code is 0x1E with 0x8000 added; the same key without that bit has just given a
    // character.
    EXPECT_EQ(ToAscii('A', 0x801E, keyState, &out, 0), 0) << "bit 15: the key is up";
    EXPECT_EQ(ToAscii('A', 0x1E, nullptr, nullptr, 0), 0);
}
