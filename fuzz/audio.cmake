# The sample loaders (the first byte picks the extension) and the Ogg Vorbis opener.
kelvane_fuzz_target(sound_load SOURCE sound_load.cpp LIBS kelvane_audio_testsupport)
kelvane_fuzz_target(ogg_open SOURCE ogg_open.cpp LIBS kelvane_audio_testsupport)
