# The track data file: the level record with its race lines, meshes, lights and intro camera; and the
# level build from a whole track scene (its target raises libFuzzer's input limit, max_len.h).
kelvane_fuzz_target(track_data SOURCE track_data.cpp LIBS skarn_level kelvane_test_streams)
kelvane_fuzz_target(level_build SOURCE level_build.cpp LIBS skarn_level kelvane_test_streams)
