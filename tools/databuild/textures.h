// The textures of the data set: screens, menus, HUD, particles, sky, track surfaces and model atlases,
// painted procedurally and written as native images (".lmg").
#pragma once

#include "dataset.h"

#include <string>

namespace databuild {

class Canvas;
class GlyphSet;

// Mip levels down to 8 pixels on the shorter side, or one level.
enum class Mips { None, World };

// name: the texture name the data uses (no extension); the file is name + ".lmg".
void AddTexture(DataSet& data, const std::string& name, const Canvas& canvas, Mips mips);

// Everything except the track's top view, which the track builder draws from its centre line.
void AddTextures(DataSet& data, const GlyphSet& glyphs);

} // namespace databuild
