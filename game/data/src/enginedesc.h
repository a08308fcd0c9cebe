// An entry of "config/engines.ini": only its display name is read, and nothing else uses the table.
#pragma once

#include "kelvane/containers/lstring.h"

namespace Kelvane_lib {

class lConfig;

class EngineDesc {
public:
    // write false reads the keys; true writes them.
    void Serialize(lConfig& config, bool write, const char* section);

    lString name;
};

} // namespace Kelvane_lib
