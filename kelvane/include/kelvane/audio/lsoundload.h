// Sample file loaders, chosen by the file name's extension. Each returns a new lSound that owns its data,
// or null after logging why; a file is never trusted for a size or a count.
#pragma once

namespace Kelvane_lib {

class lIOStreamSeekable;
class lSound;

lSound* lSound_Load(lIOStreamSeekable* stream, const char* fileName);

lSound* lSound_VBLoad(lIOStreamSeekable* stream);   // raw VAG ADPCM at 25000 Hz
lSound* lSound_WAVLoad(lIOStreamSeekable* stream);  // RIFF wave
lSound* lSound_VAGLoad(lIOStreamSeekable* stream);  // "VAGp"
lSound* lSound_ADSLoad(lIOStreamSeekable* stream);  // "SShd" / "SSbd"
lSound* lSound_SWAVLoad(lIOStreamSeekable* stream); // .swav

} // namespace Kelvane_lib
