kelvane_fuzz_target(config_ini SOURCE config_ini.cpp LIBS kelvane_config)
target_include_directories(fuzz_config_ini PRIVATE ${CMAKE_SOURCE_DIR}/kelvane/engine/config/tests)
