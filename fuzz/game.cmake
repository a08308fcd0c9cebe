# The pack reader, every entry opened and read through.
kelvane_fuzz_target(pack_reader SOURCE pack_reader.cpp LIBS skarn_data)
target_include_directories(fuzz_pack_reader PRIVATE
  ${CMAKE_SOURCE_DIR}/kelvane/engine/config/tests ${CMAKE_SOURCE_DIR}/kelvane/engine/audio/tests)
