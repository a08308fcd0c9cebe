# The D3DX stand-in: the HLSL subset compiler and the vs/ps 1.x assembler.
kelvane_fuzz_target(hlsl_compile SOURCE hlsl_compile.cpp LIBS compat_d3dx9 compat_d3d9 kelvane_platform)
kelvane_fuzz_target(shader_assemble SOURCE shader_assemble.cpp LIBS compat_d3dx9 compat_d3d9 kelvane_platform)
