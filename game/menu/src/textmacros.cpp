/*
 * Replaces the dollar macros in menu texts by their current values. Menu::ExpandText copies a text
 * into the menu's buffer, and MacroExpandText then runs ExpandPass into a scratch buffer and
 * copies the result back until a pass meets no macro. ExpandPass asks a lookup for each name,
 * which for the menu is GetMacroValue with its race and storage values. The expanded text stays in
 * the menu's buffer, so a caller has to use or copy it before the next ExpandText.
 */
#include "textmacros.h"

#include "menu/menu.h"
#include "menu/savedata.h"

#include "kelvane/platform/llog.h"
#include "kelvane/storage/lstorage.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Kelvane_lib {

namespace {

constexpr int kMaxPasses = 10;
constexpr int kScratchSize = Menu::kExpandSize;
constexpr int kMaxNameLength = 255;

bool IsNameChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

// One pass from buffer into out (room bytes); true when it met a macro.
bool ExpandPass(const char* in, char* out, int room, MacroLookup lookup, void* context)
{
    int n = 0;
    const auto put = [&](char c) {
        // Keeps one byte for the terminator; what does not fit is dropped while the input is still
        // read to its end.
        if (n < room - 1)
            out[n++] = c;
    };
    const auto putText = [&](const char* text, int length) {
        for (int i = 0; i < length; ++i)
            put(text[i]);
    };
    bool expanded = false;
    for (const char* p = in; *p;) {
        if (*p != '$') {
            put(*p++);
            continue;
        }
        // An escaped dollar does not count as a macro, so a text with no other dollars is done
        // after one pass.
        if (p[1] == '$') {
            put('$');
            p += 2;
            continue;
        }
        expanded = true;
        ++p;
        bool upper = false;
        bool lower = false;
        if (*p == '^') {
            upper = true;
            ++p;
        }
        // Tested after '^', so both marks may stand together, and upper then wins. A bare name
        // cannot begin with an underscore, as it is taken for the mark; "$(_X)" keeps it.
        if (*p == '_') {
            lower = true;
            ++p;
        }
        const char* name = p;
        int length = 0;
        if (*p == '(') {
            name = ++p;
            // Parentheses allow characters that a bare name does not, such as digits. Without a
            // closing one the name runs to the end of the text.
            while (*p && *p != ')')
                ++p;
            length = static_cast<int>(p - name);
            if (*p == ')')
                ++p;
        } else {
            // "$LAP2" looks up "LAP" and leaves the "2" as text.
            while (IsNameChar(*p))
                ++p;
            length = static_cast<int>(p - name);
        }
        char key[kMaxNameLength + 1];
        const int keyLength = length < kMaxNameLength ? length : kMaxNameLength;
        std::memcpy(key, name, static_cast<size_t>(keyLength));
        key[keyLength] = '\0';
        // A name longer than the key room has no value; it still shows whole.
        const char* value = length <= kMaxNameLength && lookup ? lookup(key, context) : nullptr;
        // A null value shows the name in marks, while an empty value makes the macro vanish.
        if (!value) {
            putText("<?", 2);
            putText(name, length);
            putText("?>", 2);
        } else if (*value) {
            // toupper and tolower need a value in the unsigned char range; a negative char would
            // be undefined.
            const unsigned char first = static_cast<unsigned char>(*value);
            put(static_cast<char>(upper ? std::toupper(first) : lower ? std::tolower(first) : first));
            putText(value + 1, static_cast<int>(std::strlen(value + 1)));
        }
    }
    out[n] = '\0';
    return expanded;
}

} // namespace

void MacroExpandText(char* buffer, int size, MacroLookup lookup, void* context)
{
    if (!buffer || size <= 0)
        return;
    // Makes sure that the first pass finds an end within the buffer.
    buffer[size - 1] = '\0';
    char local[kScratchSize];
    char* scratch = size <= kScratchSize ? local : new char[static_cast<size_t>(size)];
    for (int passes = 0;;) {
        const bool expanded = ExpandPass(buffer, scratch, size, lookup, context);
        std::memcpy(buffer, scratch, std::strlen(scratch) + 1);
        if (!expanded)
            break;
        // A macro with a plain value takes two passes, the second finding nothing left. A value
        // that leads back to itself would go on for good, so the eleventh pass that still meets a
        // macro ends the loop and its output stays.
        if (++passes > kMaxPasses) {
            lPrintf("MacroExpand: macro expanded over 10 times, probably a bug!!\n");
            break;
        }
    }
    if (scratch != local)
        delete[] scratch;
}

// Places from 3 up share one static buffer, so the next such call overwrites the text: place 3
// gives "4th".
const char* GetOrdinalText(int place)
{
    static char text[16];
    switch (place) {
    case 0: return "1st";
    case 1: return "2nd";
    case 2: return "3rd";
    default: std::snprintf(text, sizeof text, "%dth", place + 1); return text;
    }
}

const char* GetStorageDeviceTypeName(int type)
{
    switch (type) {
    case 0: return "memory card (PS2)";
    case 1: return "hard drive";
    case 2: return "memory stick";
    default: return "unknown";
    }
}

const char* Menu::ExpandText(const char* text)
{
    // The text must not lie in m_szExpand itself, since snprintf may not copy between overlapping
    // buffers.
    std::snprintf(m_szExpand, sizeof m_szExpand, "%s", text ? text : "");
    MacroExpand(m_szExpand, kExpandSize - 1);
    return m_szExpand;
}

void Menu::MacroExpand(char* buffer, int size)
{
    MacroExpandText(
        buffer, size, [](const char* name, void* menu) { return static_cast<Menu*>(menu)->GetMacroValue(name); },
        this);
}

// Ignores case in names. Values built in m_szMacroValue last until the next lookup, which is
// enough because ExpandPass copies each one at once.
const char* Menu::GetMacroValue(const char* name)
{
    if (strcasecmp(name, "POSITION_STRING") == 0) {
        const int place = FindPlayerStanding();
        // Without a standing the text is "1st".
        return GetOrdinalText(place < 0 ? 0 : place);
    }
    if (strcasecmp(name, "SAVE_TITLE") == 0)
        return "Skarn Frenzy";
    lStorage& storage = *lStorage_Get();
    if (strcasecmp(name, "SAVE_KB") == 0) {
        lArray<int32_t> sizes;
        sizes.Append(GetSavePayloadSize());
        // The division rounds down, so 2047 bytes show as 1.
        std::snprintf(m_szMacroValue, sizeof m_szMacroValue, "%d", storage.CalcSaveSize(sizes) / 1024);
        return m_szMacroValue;
    }
    const int device = storage.GetCurrentDeviceIdx();
    // Without a current device (-1) the device names fall through to null and show in their marks.
    if (strcasecmp(name, "SAVE_DEVICE_NAME") == 0 && device != -1) {
        lString deviceName;
        storage.GetDeviceName(deviceName, device);
        std::snprintf(m_szMacroValue, sizeof m_szMacroValue, "%s", deviceName.CStr());
        return m_szMacroValue;
    }
    if (strcasecmp(name, "SAVE_DEVICE_TYPE") == 0 && device != -1)
        return GetStorageDeviceTypeName(storage.GetDeviceType(device));
    return nullptr;
}

} // namespace Kelvane_lib
