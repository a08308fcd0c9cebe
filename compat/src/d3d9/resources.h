// Vertex and index buffers, vertex declarations and shaders of the Direct3D 9 stand-in. Each keeps its
// Direct3D description; its store lives in the Gpu back end.
#pragma once

#include "objects.h"

#include <string>
#include <vector>

namespace compat::d3d9 {

// A vertex or an index buffer: the two differ only in their interface and description.
template <class Interface, class Desc>
class Buffer final : public Counted<Interface> {
public:
    Buffer(Device* device, const Desc& desc, GpuBuffer* store, std::initializer_list<const IID*> ids);
    ~Buffer() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return m_desc.Type; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(Desc* desc) override;

    const Desc& desc() const { return m_desc; }
    GpuBuffer* store() const { return m_pStore; }

private:
    Desc m_desc;
    GpuBuffer* m_pStore;
    bool m_bLocked = false;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

class VertexDeclaration final : public Counted<IDirect3DVertexDeclaration9> {
public:
    VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

    // The elements without the end marker.
    const std::vector<D3DVERTEXELEMENT9>& elements() const { return m_elements; }

private:
    std::vector<D3DVERTEXELEMENT9> m_elements;
};

// Checks a declaration up to its end marker; false for one Direct3D would refuse.
bool ReadDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>* out);

template <class Interface>
class Shader final : public Counted<Interface> {
public:
    Shader(Device* device, const DWORD* code, GpuShader* program, std::initializer_list<const IID*> ids);
    ~Shader() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetFunction(void* data, UINT* size) override;

    GpuShader* program() const { return m_pProgram; }

private:
    std::vector<BYTE> m_code;
    GpuShader* m_pProgram;
};

using VertexShader = Shader<IDirect3DVertexShader9>;
using PixelShader = Shader<IDirect3DPixelShader9>;

} // namespace compat::d3d9
