# The HLSL subset compiler of the D3DX stand-in.
kelvane_fuzz_target(hlsl_compile SOURCE hlsl_compile.cpp LIBS compat_d3dx9 compat_d3d9 kelvane_platform)
