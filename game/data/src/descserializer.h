// One description record's keys, read from or written to a configuration in the record's order, so
// both directions share one list of keys per record.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"

#include <cstdint>

namespace Kelvane_lib {

class lConfig;

class DescSerializer {
public:
    DescSerializer(lConfig& config, bool write, const char* section)
        : m_config(config), m_bWrite(write), m_pSection(section)
    {
    }

    bool IsWriting() const { return m_bWrite; }
    const char* Section() const { return m_pSection; }

    void Value(const char* key, lString& value, const char* defaultValue);
    void Value(const char* key, bool& value, bool defaultValue);
    void Value(const char* key, int32_t& value, int32_t defaultValue);
    void Value(const char* key, float& value, float defaultValue);

    // The keys "fModelRotateX" to "fModelRotateZ" (degrees, default 0) and "fModelScaleX" to
    // "fModelScaleZ" (default 1) that place a track's or a vehicle's model.
    void ModelPlacement(float& rotateX, float& rotateY, float& rotateZ, float& scaleX, float& scaleY, float& scaleZ);

    // The item of a list whose key is the prefix and the decimal index ("track0", "track1", ...).
    void Item(const char* prefix, int index, int32_t& value, int32_t defaultValue);
    void Item(const char* prefix, int index, lString& value, const char* defaultValue);

private:
    struct ItemKey {
        ItemKey(const char* prefix, int index);
        char m_text[64];
    };

    lConfig& m_config;
    bool m_bWrite;
    const char* m_pSection;
};

} // namespace Kelvane_lib
