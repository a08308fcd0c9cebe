# Build helpers shared by every folder of the tree.

# Adds every direct child of `parent` that has a CMakeLists.txt, in name order.
function(kelvane_add_subdirectories parent)
  file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR}/${parent} ${CMAKE_SOURCE_DIR}/${parent}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${parent}/${dir} ${CMAKE_BINARY_DIR}/${parent}/${dir})
  endforeach()
endfunction()

# kelvane_test(<name> SOURCES ... LIBS ... [ENV VAR=value ...] [LABELS ...])
# One GoogleTest executable, run by ctest as one test.
function(kelvane_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "${T_ENV}"
    LABELS "${T_LABELS}")
endfunction()

# kelvane_fuzz_target(<name> SOURCE <file> LIBS ...)
# With KELVANE_FUZZ: a libFuzzer program. Otherwise: a ctest that replays fuzz/corpus/<name>/.
function(kelvane_fuzz_target name)
  cmake_parse_arguments(F "" "SOURCE" "LIBS" ${ARGN})
  if(KELVANE_FUZZ)
    add_executable(fuzz_${name} ${F_SOURCE})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${name} ${F_SOURCE} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    add_test(NAME fuzz_replay_${name}
             COMMAND fuzz_${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
endfunction()

# kelvane_registering_library(<name> SOURCES ... [LIBS ...])
# A module whose classes register themselves before main. The sources go into the static archive
# <name>_archive; every consumer links the interface target <name>, which pulls the archive in whole,
# so no registration is dropped by the linker. Add further usage requirements to <name>_archive.
function(kelvane_registering_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name}_archive STATIC ${L_SOURCES})
  target_include_directories(${name}_archive PUBLIC ${CMAKE_SOURCE_DIR}/kelvane/include)
  target_link_libraries(${name}_archive PUBLIC ${L_LIBS})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_archive>")
endfunction()
