// A test hook of whole-program runs, off unless SKARN_ROAD_SURFACE names a material of the track (the
// road's): in each race frame it asks the level which surface lies under each racer's wheels, and at
// the end of the race it logs, per racer, in how many of its race frames (from the start signal until
// it finished) both wheels were on that material.
#pragma once

namespace Kelvane_lib {

class World;

// After each frame's update of a world.
void TallyRaceSurfaces(const World& world);
// When the world is taken down: the log lines, then the counts start again.
void ReportRaceSurfaces();

} // namespace Kelvane_lib
