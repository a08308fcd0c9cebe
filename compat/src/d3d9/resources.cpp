/*
 * Implements vertex and index buffers, vertex declarations and shaders as counted objects over the
 * device's back end. A buffer checks each lock before it maps the store, and m_bLocked pairs every
 * successful map with one unmap, in Unlock or in the destructor. ReadDeclaration checks a
 * declaration and strips its end marker, which GetDeclaration adds again. A shader keeps the
 * compiled program for drawing and a copy of its bytecode for GetFunction.
 */
#include "resources.h"

#include "device.h"

#include "compat/shaderblob.h"

#include <cstring>

namespace compat::d3d9 {

namespace {

HRESULT HandOutDevice(Device* device, IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

// Relies on the order of the enumeration: the types from FLOAT1 (0) to SHORT4 (7) pass, while the
// later ones and UNUSED do not.
bool IsDeclType(BYTE type) { return type <= D3DDECLTYPE_SHORT4; }

} // namespace

template <class Interface, class Desc>
Buffer<Interface, Desc>::Buffer(Device* device, const Desc& desc, GpuBuffer* store,
                                std::initializer_list<const IID*> ids)
    : Counted<Interface>(device, desc.Pool, ids), m_desc(desc), m_pStore(store)
{
}

template <class Interface, class Desc>
Buffer<Interface, Desc>::~Buffer()
{
    // A buffer released while locked must be unmapped before its store is destroyed.
    if (m_bLocked)
        this->device()->gpu().UnmapBuffer(m_pStore);
    this->device()->gpu().DestroyBuffer(m_pStore);
}

template <class Interface, class Desc>
HRESULT Buffer<Interface, Desc>::GetDevice(IDirect3DDevice9** out)
{
    return HandOutDevice(this->device(), out);
}

template <class Interface, class Desc>
HRESULT Buffer<Interface, Desc>::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    Device* d = this->device();
    // Noted before any check, so refused locks are recorded too.
    d->Note(m_desc.Type == D3DRTYPE_VERTEXBUFFER ? "VertexBuffer::Lock" : "IndexBuffer::Lock", this, offset, size,
            flags);
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    // Size 0 locks from the offset to the end, as in Direct3D.
    if (size == 0 && offset <= m_desc.Size)
        size = m_desc.Size - offset;
    // Comparing with Size - offset avoids the overflow that offset + size could have, and the
    // offset test before it keeps the subtraction from wrapping. With 100 bytes, offset 40 and
    // size 0 lock 60 bytes; offset 100 and size 0 leave nothing and fail. TakeLockFailure comes
    // last, so it is asked only about locks that are otherwise valid.
    if (m_bLocked || offset > m_desc.Size || size > m_desc.Size - offset || size == 0 || d->TakeLockFailure())
        return D3DERR_INVALIDCALL;
    // Discarding and not overwriting are promises that only dynamic buffers can make use of.
    if (!(m_desc.Usage & D3DUSAGE_DYNAMIC))
        flags &= ~(D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE);
    void* bytes = d->gpu().MapBuffer(m_pStore, offset, size, flags);
    if (!bytes)
        return D3DERR_INVALIDCALL;
    m_bLocked = true;
    *data = bytes;
    return D3D_OK;
}

template <class Interface, class Desc>
HRESULT Buffer<Interface, Desc>::Unlock()
{
    this->device()->Note(m_desc.Type == D3DRTYPE_VERTEXBUFFER ? "VertexBuffer::Unlock" : "IndexBuffer::Unlock", this);
    if (!m_bLocked)
        return D3DERR_INVALIDCALL;
    this->device()->gpu().UnmapBuffer(m_pStore);
    m_bLocked = false;
    return D3D_OK;
}

template <class Interface, class Desc>
HRESULT Buffer<Interface, Desc>::GetDesc(Desc* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = m_desc;
    return D3D_OK;
}

// The member bodies are in this file alone, so both kinds of buffer must be instantiated here for
// other files to link.
template class Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

bool ReadDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>* out)
{
    out->clear();
    if (!elements)
        return false;
    constexpr size_t kMaxElements = 64;
    for (size_t i = 0;; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        // The end marker is tested before the limit, so 64 elements followed by the marker pass
        // and a 65th element fails. The limit also stops the reading when no marker comes. A lone
        // marker gives an empty list and true.
        if (e.Stream == 0xFF)
            return e.Type == D3DDECLTYPE_UNUSED;
        // Offsets must be multiples of 4: 12 passes, 14 does not. After a failure *out may still
        // contain the elements accepted so far.
        if (i == kMaxElements || e.Stream >= kMaxStreams || !IsDeclType(e.Type) ||
            e.Method != D3DDECLMETHOD_DEFAULT || e.Usage > D3DDECLUSAGE_SAMPLE || (e.Offset & 3))
            return false;
        for (const D3DVERTEXELEMENT9& seen : *out)
            if (seen.Usage == e.Usage && seen.UsageIndex == e.UsageIndex)
                return false; // one element per usage and index
        out->push_back(e);
    }
}

VertexDeclaration::VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements)
    : Counted(device, D3DPOOL_MANAGED, {&IID_IUnknown, &IID_IDirect3DVertexDeclaration9}),
      m_elements(std::move(elements))
{
}

HRESULT VertexDeclaration::GetDevice(IDirect3DDevice9** out) { return HandOutDevice(device(), out); }

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count)
{
    if (!count)
        return D3DERR_INVALIDCALL;
    *count = static_cast<UINT>(m_elements.size() + 1);
    // With null elements this only reports the count, end marker included: 3 elements give 4. The
    // count passed in is not read, so the array must have room for them all.
    if (elements) {
        std::memcpy(elements, m_elements.data(), m_elements.size() * sizeof(D3DVERTEXELEMENT9));
        elements[m_elements.size()] = D3DDECL_END();
    }
    return D3D_OK;
}

template <class Interface>
Shader<Interface>::Shader(Device* device, const DWORD* code, GpuShader* program,
                          std::initializer_list<const IID*> ids)
    : Counted<Interface>(device, D3DPOOL_MANAGED, ids), m_pProgram(program)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(code);
    // Copied so that GetFunction does not depend on the caller's memory after creation. The length
    // comes from the code itself, which must therefore be well formed.
    m_code.assign(bytes, bytes + ShaderBlobSize(code));
}

template <class Interface>
Shader<Interface>::~Shader()
{
    this->device()->gpu().DestroyShader(m_pProgram);
}

template <class Interface>
HRESULT Shader<Interface>::GetDevice(IDirect3DDevice9** out)
{
    return HandOutDevice(this->device(), out);
}

template <class Interface>
HRESULT Shader<Interface>::GetFunction(void* data, UINT* size)
{
    if (!size)
        return D3DERR_INVALIDCALL;
    if (data) {
        // Sizes are in bytes. Null data just asks for the size; a buffer that is too small gets
        // nothing written to it.
        if (*size < m_code.size())
            return D3DERR_MOREDATA;
        std::memcpy(data, m_code.data(), m_code.size());
    }
    *size = static_cast<UINT>(m_code.size());
    return D3D_OK;
}

// As with the buffers, the two shader kinds get their code from these instantiations.
template class Shader<IDirect3DVertexShader9>;
template class Shader<IDirect3DPixelShader9>;

} // namespace compat::d3d9
