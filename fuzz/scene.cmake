# Scene and animation archives: every node class, meshes and tracks.
kelvane_fuzz_target(scene_archive SOURCE scene_archive.cpp LIBS kelvane_scene kelvane_test_streams)
