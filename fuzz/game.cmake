# The pack reader, every entry opened and read through.
kelvane_fuzz_target(pack_reader SOURCE pack_reader.cpp LIBS skarn_data kelvane_test_streams)
