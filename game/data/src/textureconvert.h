// Conversion of texture source images (PNG, TGA, JPEG, BMP) into the native ".lmg" file, for a game
// that runs from loose files: a source newer than its ".lmg" is converted before the texture loads, so
// a converted tree loads without conversion the next time. A mounted pack never converts.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

class lImage;

namespace GameData {

// Paths are as the file layer takes them (relative to the working directory).
bool IsTextureSourceNewer(const char* source, const char* lmg);
// Power-of-two sides clamped to 8..512, mips down to a width of 8, PAL_8 or PAL_4 (16 colours or
// fewer), written to lmg. False, after a log line, when the source cannot be read or lmg written.
bool ConvertTexture(const char* source, const char* lmg);

// n for 0 and powers of two, else the next power of two (0 past 2^31).
uint32_t NextPowerOfTwo(uint32_t n);
// The sides and level count a converted source gets.
void GetConvertedSize(uint32_t width, uint32_t height, uint32_t* outWidth, uint32_t* outHeight, uint32_t* outMips);
// Distinct four-byte entries of a palette of `count` entries.
int32_t CountUniqueColours(const uint32_t* palette, int32_t count);
// The image at sides that are the smallest powers of two of at least 4 holding it, as ARGB_8888 with
// the same level count; null when it cannot be made. The image is left as it is.
lImage* ResizeToPowerOfTwo(const lImage& image);

} // namespace GameData

} // namespace Kelvane_lib
