# Scene and animation archives: every node class, meshes and tracks.
kelvane_fuzz_target(scene_archive SOURCE scene_archive.cpp LIBS kelvane_scene kelvane_test_streams)
target_include_directories(fuzz_scene_archive PRIVATE ${CMAKE_SOURCE_DIR}/kelvane/engine/audio/tests)
