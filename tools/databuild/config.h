// The configuration files of the data set, as tables of sections and keys written with the engine's
// configuration writer.
#pragma once

#include "dataset.h"

#include <string>
#include <vector>

namespace databuild {

enum class Variant {
    Normal,
    Test, // debug keys and the pause shortcut to the results on, a short splash
};

struct IniKey {
    std::string key;
    std::string value;
};
struct IniSection {
    std::string name;
    std::vector<IniKey> keys;
};
using IniFile = std::vector<IniSection>;

Bytes WriteIni(const IniFile& file);

IniFile MenuIni(Variant variant);
IniFile HudIni();
IniFile TracksIni();

// Every file under config/.
void AddConfig(DataSet& data, Variant variant);

} // namespace databuild
