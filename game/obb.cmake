# The OBB tree sits with the game's sources but belongs to the collision engine, so it is a target of its own.

kelvane_registering_library(game_obb
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/src/obb.cpp
  LIBS kelvane_collision)
target_include_directories(game_obb_archive PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)

kelvane_test(obb_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/obb_test.cpp
  LIBS game_obb kelvane_test_streams)
