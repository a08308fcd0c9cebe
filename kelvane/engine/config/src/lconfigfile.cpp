// Lookups, setters and walking of lConfigFile. Everything is a linear scan: files are small and read
// once at start-up.
#include "kelvane/config/lconfigfile.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kelvane_lib {

namespace {

// Keeps settings as text in sections of key and value tokens, and converts them to the type asked
// for at each read. The typed getters go through Lookup, which tries the named section and then
// the default one; the typed setters print their value and go through SetString, the one place
// here that adds or replaces tokens. Names compare without regard to case, and the first match
// wins. Pointers handed out refer to the stored text, so a later change or Clear can invalidate
// them.
bool SameName(const lArray<char>& stored, const char* name)
{
    return strcasecmp(lConfigFile::Text(stored), name) == 0;
}

// A copy of the text, NUL-terminated.
lArray<char> MakeText(const char* text)
{
    lArray<char> out;
    const int length = static_cast<int>(std::strlen(text));
    // AddDefault returns the index of the first new element, so 0 means success on this empty
    // array; on failure the result stays empty. The copy leaves out the NUL, which is the last
    // default element.
    if (out.AddDefault(length + 1) == 0)
        std::memcpy(out.Data(), text, static_cast<size_t>(length));
    return out;
}

int FindToken(const lConfigFile::Section& section, const char* key)
{
    for (int i = 0; i < section.tokens.Size(); ++i)
        if (SameName(section.tokens[i].key, key))
            return i;
    return -1;
}

// atoi without its undefined overflow: out-of-range values saturate.
int ToInt(const char* text)
{
    // Reads leading digits in base 10: "12abc" gives 12, and "abc" or "" gives 0.
    const long value = std::strtol(text, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

bool ToBool(const char* text)
{
    if (strcasecmp(text, "true") == 0)
        return true;
    if (strcasecmp(text, "false") == 0)
        return false;
    // Other words have no digits and so read as false, as "yes" does; "2" is true.
    return ToInt(text) != 0;
}

// The leading decimal number only: "inf" is the one spelling of infinity, and hexadecimal or "nan"
// texts read as 0, as they do for the data's home run-time library.
float ToFloat(const char* text)
{
    if (strcasecmp(text, "inf") == 0)
        return INFINITY;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // Steps over one sign, so that "-0x10" is recognised as hexadecimal as well.
    const char* q = p + (*p == '+' || *p == '-');
    const bool number = std::isdigit(static_cast<unsigned char>(q[0])) ||
                        (q[0] == '.' && std::isdigit(static_cast<unsigned char>(q[1])));
    // Screens out what strtod would accept beyond decimals: it would read "0x1F" as 31. A form
    // such as ".5" passes, a lone "." does not.
    if (!number || (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')))
        return 0.0f;
    return static_cast<float>(std::strtod(p, nullptr));
}

} // namespace

lConfigFile::~lConfigFile() = default;

lConfigFile::Section* lConfigFile::FindSection(const char* name)
{
    if (!name)
        return nullptr;
    for (Section& section : m_sections)
        if (SameName(section.name, name))
            return &section;
    return nullptr;
}

// The default section is also tried when the named one is absent or null, not just when it lacks
// the key. If [canyon] has no "laps" but the default section has laps=3, the result is that token.
const lConfigFile::Token* lConfigFile::Lookup(const char* section, const char* key)
{
    if (!key)
        return nullptr;
    if (const Section* s = FindSection(section)) {
        const int i = FindToken(*s, key);
        if (i >= 0)
            return &s->tokens[i];
    }
    if (m_defaultSection.IsEmpty())
        return nullptr;
    const Section* fallback = FindSection(m_defaultSection.CStr());
    const int i = fallback ? FindToken(*fallback, key) : -1;
    // An index of 0 or more implies that fallback was found, so the pointer is not null here.
    return i >= 0 ? &fallback->tokens[i] : nullptr;
}

bool lConfigFile::GetBool(const char* section, const char* key, bool defaultValue)
{
    const Token* token = Lookup(section, key);
    return token ? ToBool(Text(token->value)) : defaultValue;
}

int lConfigFile::GetInt(const char* section, const char* key, int defaultValue)
{
    const Token* token = Lookup(section, key);
    return token ? ToInt(Text(token->value)) : defaultValue;
}

float lConfigFile::GetFloat(const char* section, const char* key, float defaultValue)
{
    const Token* token = Lookup(section, key);
    return token ? ToFloat(Text(token->value)) : defaultValue;
}

const char* lConfigFile::GetString(const char* section, const char* key, const char* defaultValue)
{
    const Token* token = Lookup(section, key);
    return token ? Text(token->value) : defaultValue;
}

void lConfigFile::SetString(const char* section, const char* key, const char* value)
{
    if (!section || !key)
        return;
    // Copied first: the value may be the stored text it replaces.
    const lArray<char> text = MakeText(value ? value : "");
    // Looks at the named section alone: writing a key that so far came from the default section
    // creates an override and leaves the default as it is.
    Section* s = FindSection(section);
    if (!s) {
        const int i = m_sections.AddDefault();
        if (i < 0)
            return;
        // Taken after AddDefault, since growing the array may move its elements.
        s = &m_sections[i];
        s->name = MakeText(section);
    }
    int t = FindToken(*s, key);
    if (t < 0) {
        t = s->tokens.AddDefault();
        if (t < 0)
            return;
        s->tokens[t].key = MakeText(key);
    }
    // An existing token keeps its place and the spelling of its key; only the value changes.
    s->tokens[t].value = text;
}

void lConfigFile::SetBool(const char* section, const char* key, bool value)
{
    SetInt(section, key, static_cast<unsigned char>(value));
}

void lConfigFile::SetInt(const char* section, const char* key, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d", value);
    SetString(section, key, text);
}

void lConfigFile::SetFloat(const char* section, const char* key, float value)
{
    // Large enough for any float: the biggest has 39 digits before the point, and sign, point, six
    // decimals and NUL make 48 bytes. Six decimals also mean that 1e-7 is stored as "0.000000".
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    SetString(section, key, text);
}

const char* lConfigFile::NextSection(const char* section)
{
    if (!section)
        return m_sections.IsEmpty() ? nullptr : Text(m_sections[0].name);
    // Stops before the last section, so both the last name and an unknown one end the walk with
    // null.
    for (int i = 0; i + 1 < m_sections.Size(); ++i)
        if (SameName(m_sections[i].name, section))
            return Text(m_sections[i + 1].name);
    return nullptr;
}

const char* lConfigFile::NextKey(const char* section, const char* key)
{
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    // An unknown key gives -1 + 1 = 0, the same index as the start of a walk; the test below uses
    // key to tell them apart.
    const int next = key ? FindToken(*s, key) + 1 : 0;
    if ((key && next == 0) || next >= s->tokens.Size())
        return nullptr;
    return Text(s->tokens[next].key);
}

// Appends without clearing, so the caller's earlier entries stay; keys and values match by index
// if both arrays started at equal length.
bool lConfigFile::GetSection(const char* section, lArray<lString>& keys, lArray<lString>& values)
{
    const Section* s = FindSection(section);
    if (!s)
        return false;
    for (const Token& token : s->tokens) {
        keys.Append(lString(Text(token.key)));
        values.Append(lString(Text(token.value)));
    }
    return true;
}

// Ignores the default section, so a getter may find a value where this returns false.
bool lConfigFile::HasKey(const char* section, const char* key)
{
    const Section* s = FindSection(section);
    return s && key && FindToken(*s, key) >= 0;
}

void lConfigFile::Clear()
{
    m_sections.Clear();
    // The fallback goes too: a caller that reloads has to set the default section's name again.
    m_defaultSection = "";
}

} // namespace Kelvane_lib
