# The save payload reader, in the format layer and through the menu that applies it; the whole save
# file through the start-up load and the save flow.
kelvane_fuzz_target(save_reader SOURCE save_reader.cpp LIBS skarn_menu kelvane_test_streams)
kelvane_fuzz_target(save_file SOURCE save_file.cpp LIBS skarn_menu kelvane_test_streams)
