# The pack reader, every entry opened and read through.
kelvane_fuzz_target(pack_reader SOURCE pack_reader.cpp LIBS skarn_data kelvane_test_streams)
# The description tables, and the menu over them.
kelvane_fuzz_target(description_tables SOURCE description_tables.cpp LIBS skarn_menu kelvane_test_streams)
# The menu, credits, HUD, splash and render settings files, each where the game reads it.
kelvane_fuzz_target(front_config SOURCE front_config.cpp LIBS skarn_app skarn_hud kelvane_test_streams)
target_include_directories(fuzz_front_config PRIVATE ${CMAKE_SOURCE_DIR}/game/app/src ${CMAKE_SOURCE_DIR}/game/data/src)
# Whole files: a bike scene with its animation, image sources converted to textures, a music stream.
# Their targets raise libFuzzer's input limit themselves (max_len.h).
kelvane_fuzz_target(vehicle_model SOURCE vehicle_model.cpp LIBS skarn_data kelvane_test_streams)
kelvane_fuzz_target(texture_convert SOURCE texture_convert.cpp LIBS skarn_data kelvane_test_streams)
kelvane_fuzz_target(music_stream SOURCE music_stream.cpp LIBS skarn_data kelvane_audio kelvane_test_streams)
