/*
 * Reads or writes one record's keys through a single call list, so the loading and saving code
 * cannot drift apart in key names or order. The write flag fixed at construction picks the
 * direction: reading replaces the caller's variable with the stored value or the default, writing
 * stores the variable and ignores the default. List items and model placement are built on the
 * Value overloads, and the configuration is held by reference.
 */
#include "descserializer.h"

#include "kelvane/config/lconfig.h"

#include <cstdio>

namespace Kelvane_lib {

DescSerializer::ItemKey::ItemKey(const char* prefix, int index)
{
    // Prefix "track" and index 3 give "track3"; a key longer than 63 characters is cut there and
    // still terminated.
    std::snprintf(m_text, sizeof m_text, "%s%d", prefix, index);
}

void DescSerializer::Value(const char* key, lString& value, const char* defaultValue)
{
    if (m_bWrite)
        m_config.SetString(m_pSection, key, value.CStr());
    else
        value = m_config.GetString(m_pSection, key, defaultValue);
}

void DescSerializer::Value(const char* key, bool& value, bool defaultValue)
{
    if (m_bWrite)
        m_config.SetBool(m_pSection, key, value);
    else
        value = m_config.GetBool(m_pSection, key, defaultValue);
}

void DescSerializer::Value(const char* key, int32_t& value, int32_t defaultValue)
{
    if (m_bWrite)
        m_config.SetInt(m_pSection, key, value);
    else
        value = m_config.GetInt(m_pSection, key, defaultValue);
}

void DescSerializer::Value(const char* key, float& value, float defaultValue)
{
    if (m_bWrite)
        m_config.SetFloat(m_pSection, key, value);
    else
        value = m_config.GetFloat(m_pSection, key, defaultValue);
}

void DescSerializer::ModelPlacement(float& rotateX, float& rotateY, float& rotateZ, float& scaleX, float& scaleY,
                                    float& scaleZ)
{
    Value("fModelRotateX", rotateX, 0.0f);
    Value("fModelRotateY", rotateY, 0.0f);
    Value("fModelRotateZ", rotateZ, 0.0f);
    Value("fModelScaleX", scaleX, 1.0f);
    Value("fModelScaleY", scaleY, 1.0f);
    Value("fModelScaleZ", scaleZ, 1.0f);
}

void DescSerializer::Item(const char* prefix, int index, int32_t& value, int32_t defaultValue)
{
    // The temporary key lives until this statement ends, so its text stays valid for the whole
    // Value call.
    Value(ItemKey(prefix, index).m_text, value, defaultValue);
}

void DescSerializer::Item(const char* prefix, int index, lString& value, const char* defaultValue)
{
    Value(ItemKey(prefix, index).m_text, value, defaultValue);
}

} // namespace Kelvane_lib
