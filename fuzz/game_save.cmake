# The save payload reader, in the format layer and through the menu that applies it.
kelvane_fuzz_target(save_reader SOURCE save_reader.cpp LIBS skarn_menu kelvane_test_streams)
