# The font file reader.
kelvane_fuzz_target(font_reader SOURCE font_reader.cpp LIBS kelvane_render kelvane_test_streams)
target_include_directories(fuzz_font_reader PRIVATE ${CMAKE_SOURCE_DIR}/kelvane/engine/audio/tests)
