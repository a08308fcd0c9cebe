# The font file reader.
kelvane_fuzz_target(font_reader SOURCE font_reader.cpp LIBS kelvane_render kelvane_test_streams)
