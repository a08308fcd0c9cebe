// Fixtures of the device tests: one windowed device on a window of its own, released to its last
// reference at the end; and for drawing, the 2-D batch's vertex layout with a dynamic vertex buffer,
// the indices 0, 1, 2, ... and a program pair, all bound.
#pragma once

#include "compat/d3d9.h"
#include "compat/d3d9hooks.h"
#include "shader_programs.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <initializer_list>

class DeviceTest : public ::testing::Test {
protected:
    // The back buffer takes the window's client size.
    void OpenDevice(compat::d3d9::Backend backend, DWORD style, int width, int height, bool depth,
                    D3DFORMAT backFormat = D3DFMT_X8R8G8B8)
    {
        compat::d3d9::SetBackend(backend);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        window = MakeTestWindow(style, width, height);
        params = WindowedParams(window, depth);
        params.BackBufferFormat = backFormat;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  D3D_OK);
    }
    void TearDown() override
    {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d)
            d3d->Release();
        if (window)
            DestroyWindow(window);
    }

    // A pixel of a colour surface, the back buffer when none is given.
    D3DCOLOR Pixel(UINT x, UINT y, IDirect3DSurface9* surface = nullptr)
    {
        IDirect3DSurface9* back = surface;
        if (!back)
            device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DCOLOR c = 0;
        EXPECT_TRUE(compat::d3d9::ReadPixel(back, x, y, &c));
        if (!surface)
            back->Release();
        return c;
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HWND window = nullptr;
    D3DPRESENT_PARAMETERS params = {};
};

// The 2-D batch's layout: clip-space position, colour, texture coordinate.
struct BatchVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

class BatchLayoutTest : public DeviceTest {
protected:
    // A GL device of size x size pixels with room for `count` vertices and indices.
    void OpenDrawing(UINT size, bool depth, D3DFORMAT backFormat, UINT count, const char* vertexText,
                     const char* pixelText)
    {
        OpenDevice(compat::d3d9::Backend::GL, 0x90CE0000u, static_cast<int>(size), static_cast<int>(size), depth,
                   backFormat);
        if (!device)
            return;
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
            {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END(),
        };
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        ASSERT_EQ(device->CreateVertexBuffer(count * sizeof(BatchVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                             D3DPOOL_DEFAULT, &vertices, nullptr),
                  D3D_OK);
        ASSERT_EQ(device->CreateIndexBuffer(count * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices,
                                            nullptr),
                  D3D_OK);
        WORD* idx = nullptr;
        ASSERT_EQ(indices->Lock(0, 0, reinterpret_cast<void**>(&idx), 0), D3D_OK);
        for (UINT i = 0; i < count; ++i)
            idx[i] = static_cast<WORD>(i);
        indices->Unlock();
        vs = MakeVertexProgram(device, vertexText);
        ps = MakePixelProgram(device, pixelText);
        device->SetVertexDeclaration(declaration);
        device->SetIndices(indices);
        device->SetStreamSource(0, vertices, 0, sizeof(BatchVertex));
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
    }
    void TearDown() override
    {
        for (IUnknown* o : std::initializer_list<IUnknown*>{vs, ps, declaration, vertices, indices})
            if (o)
                o->Release();
        DeviceTest::TearDown();
    }

    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
};
