// Reads a data folder back with the engine's and the game's own readers, as the game opens it (pack
// first, then loose files; music, the track scene and its textures loose only), and checks the rules
// the game relies on: every file a configuration names is there and loads, entries have keys, pages
// have all their labels, scenes name existing textures and hold triangle lists, the bike's animation
// matches it, the track has its race lines on its collision surface with the winding the colliders
// expect, and textures drawn by the scenes are opaque.
#pragma once

#include <string>
#include <vector>

namespace databuild {

struct VerifyReport {
    std::vector<std::string> problems;
    int filesRead = 0;

    bool Ok() const { return problems.empty(); }
    // True when a problem mentions the text.
    bool Mentions(const std::string& text) const;
};

VerifyReport Verify(const std::string& folder);

} // namespace databuild
