// Our own declarations of the D3DX 9 subset the engine calls: shader assembly, the HLSL compiler and
// the buffer they return. The code buffer holds the program translated for this layer's device
// (compat/shaderblob.h); the error buffer holds "(line): error: ..." lines from the assembler and
// "(line,column): error: ..." lines from the compiler.
#pragma once

#include "compat/d3d9.h"

#define D3DXERR_INVALIDDATA MAKE_D3DHRESULT(2905)

struct D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
};

struct ID3DXInclude; // include handlers are never given
typedef ID3DXInclude* LPD3DXINCLUDE;
struct ID3DXConstantTable; // no constant table is asked for
typedef ID3DXConstantTable* LPD3DXCONSTANTTABLE;

extern "C" const IID IID_ID3DXBuffer;

struct ID3DXBuffer : IUnknown {
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;

protected:
    ~ID3DXBuffer() = default;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

extern "C" {

HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer);

// Assembles vs.1.x or ps.1.x text. Defines, include handlers and flags are not supported (null / 0).
HRESULT WINAPI D3DXAssembleShader(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                  DWORD flags, LPD3DXBUFFER* shader, LPD3DXBUFFER* errors);

// Compiles the HLSL subset the engine's shader generator writes, for the profiles vs_1_1, vs_2_0,
// vs_3_0, ps_2_0 and ps_3_0. Defines, include handlers and flags are not supported (null / 0); no
// constant table is made.
HRESULT WINAPI D3DXCompileShader(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                 LPCSTR function, LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader,
                                 LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* constants);
}
