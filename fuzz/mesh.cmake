# Collision meshes: the mesh geometry record with its AABB tree, the bare tree record, the OBB tree.
kelvane_fuzz_target(mesh_geom_record SOURCE mesh_geom_record.cpp LIBS kelvane_mesh kelvane_test_streams)
kelvane_fuzz_target(aabb_tree_record SOURCE aabb_tree_record.cpp LIBS kelvane_mesh kelvane_test_streams)
kelvane_fuzz_target(obb_tree_record SOURCE obb_tree_record.cpp LIBS game_obb kelvane_test_streams)
