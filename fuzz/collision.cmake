# Collision shape records.
kelvane_fuzz_target(shape_records SOURCE shape_records.cpp LIBS kelvane_collision kelvane_test_streams)
