/*
 * Passes one engine section's name through DescSerializer, with "NoName" when reading finds none.
 */
#include "enginedesc.h"

#include "descserializer.h"

namespace Kelvane_lib {

void EngineDesc::Serialize(lConfig& config, bool write, const char* section)
{
    DescSerializer s(config, write, section);
    s.Value("name", name, "NoName");
}

} // namespace Kelvane_lib
