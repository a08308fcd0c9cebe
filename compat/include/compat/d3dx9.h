// Our own declarations of the D3DX 9 subset the engine calls: shader assembly (and, later, the HLSL
// compiler) and the buffer they return. The code buffer holds the program translated for this
// layer's device (compat/shaderblob.h); the error buffer holds "(line): error: ..." lines.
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

// Compiles HLSL. Not built yet: every call fails with an error text saying so.
HRESULT WINAPI D3DXCompileShader(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                 LPCSTR function, LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader,
                                 LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* constants);
}
