// The small models: the cup trophy, the padlock of the menus, the six pickups and the barrel prop.
#pragma once

#include "dataset.h"

namespace databuild {

void AddModels(DataSet& data);

} // namespace databuild
