# The track data file: the level record with its race lines, meshes, lights and intro camera.
kelvane_fuzz_target(track_data SOURCE track_data.cpp LIBS skarn_level kelvane_test_streams)
