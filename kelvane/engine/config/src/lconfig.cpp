// The integer-key forms of lConfig: the key's decimal text names it.
#include "kelvane/config/lconfig.h"

#include <cstdio>

namespace Kelvane_lib {

namespace {

// Lets callers use integer keys by turning the number into decimal text and calling the overload
// that takes a string key. Key 7 thus finds an entry named "7" but not "007".
struct KeyText {
    explicit KeyText(int key) { std::snprintf(m_text, sizeof m_text, "%d", key); }
    // Ample for an int: "-2147483648" needs 12 bytes with its NUL.
    char m_text[28];
};

} // namespace

lConfig::~lConfig() = default;

bool lConfig::GetBool(const char* section, int key, bool defaultValue)
{
    // The temporary KeyText lives until the call has returned, so the callee must copy the key if
    // it keeps it.
    return GetBool(section, KeyText(key).m_text, defaultValue);
}
int lConfig::GetInt(const char* section, int key, int defaultValue)
{
    return GetInt(section, KeyText(key).m_text, defaultValue);
}
float lConfig::GetFloat(const char* section, int key, float defaultValue)
{
    return GetFloat(section, KeyText(key).m_text, defaultValue);
}
const char* lConfig::GetString(const char* section, int key, const char* defaultValue)
{
    return GetString(section, KeyText(key).m_text, defaultValue);
}

void lConfig::SetBool(const char* section, int key, bool value) { SetBool(section, KeyText(key).m_text, value); }
void lConfig::SetInt(const char* section, int key, int value) { SetInt(section, KeyText(key).m_text, value); }
void lConfig::SetFloat(const char* section, int key, float value) { SetFloat(section, KeyText(key).m_text, value); }
void lConfig::SetString(const char* section, int key, const char* value)
{
    SetString(section, KeyText(key).m_text, value);
}

// Null also marks the end of a walk, so by default a walk ends before its first name.
const char* lConfig::NextSection(const char*) { return nullptr; }
const char* lConfig::NextKey(const char*, const char*) { return nullptr; }

} // namespace Kelvane_lib
