/*
 * Moves five integers between a record and a config section through one table of key names and
 * member pointers, so reading and writing cannot drift apart.
 */
#include "rendersettings.h"

#include "kelvane/config/lconfig.h"

namespace Kelvane_lib {

void RenderSettingsSerialize(lConfig& config, RenderSettings& settings, bool bWrite)
{
    static const char kSection[] = "config";
    struct Key {
        const char* name;
        int32_t RenderSettings::*value;
    };
    // m_uFlags and m_bValid have no key, so reading leaves them as they were.
    static const Key kKeys[] = {
        {"xRes", &RenderSettings::m_iXRes},
        {"yRes", &RenderSettings::m_iYRes},
        {"colourBits", &RenderSettings::m_iColourBits},
        {"depthBits", &RenderSettings::m_iDepthBits},
        {"fullscreen", &RenderSettings::m_iFullscreen},
    };
    for (const Key& key : kKeys) {
        if (bWrite)
            config.SetInt(kSection, key.name, settings.*key.value);
        else
            settings.*key.value = config.GetInt(kSection, key.name, 0);
    }
}

} // namespace Kelvane_lib
