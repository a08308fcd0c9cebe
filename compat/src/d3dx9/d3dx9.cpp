// D3DX entry points: the buffer object, shader assembly and the HLSL compiler, both handing out the
// translated program in the blob the device takes.
#include "compat/d3dx9.h"

#include "asm.h"
#include "hlsl.h"
#include "com_object.h"

#include "compat/shaderblob.h"

#include <cstring>
#include <new>
#include <string>

// Gives callers COM-style entry points that turn shader source into a reference-counted buffer.
// D3DXAssembleShader and D3DXCompileShader clear their outputs, refuse options they do not handle,
// run their translator and pass its GLSL to MakeCode. When translation fails, the collected
// messages go out through TextBuffer and Hand instead. The buffers come from D3DXCreateBuffer, and
// the receiver owns the reference and gives it back with Release.
extern "C" const IID IID_ID3DXBuffer = {0x4B2A0A01, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x20}};

namespace {

class Buffer final : public compat::ComObject<ID3DXBuffer> {
public:
    // A size of 0 still allocates one byte, so a null pointer can only mean that memory ran out.
    // The trailing () sets the bytes to zero. GetBufferSize reports the size asked for, not the
    // extra byte.
    explicit Buffer(DWORD size) : m_size(size), m_bytes(new (std::nothrow) BYTE[size ? size : 1]()) {}
    bool ok() const { return m_bytes != nullptr; }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return Answer(riid == IID_IUnknown || riid == IID_ID3DXBuffer, object);
    }
    LPVOID GetBufferPointer() override { return m_bytes; }
    DWORD GetBufferSize() override { return m_size; }

private:
    // Private, so that code outside cannot delete a buffer directly but has to go through Release.
    ~Buffer() override { delete[] m_bytes; }

    DWORD m_size;
    BYTE* m_bytes;
};

// A buffer holding the text with its NUL, or null when memory ran out.
ID3DXBuffer* TextBuffer(const std::string& text)
{
    ID3DXBuffer* b = nullptr;
    if (FAILED(D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), &b)))
        return nullptr;
    std::memcpy(b->GetBufferPointer(), text.c_str(), text.size() + 1);
    return b;
}

// Passes ownership of the buffer to the caller, or releases it when the caller gave no place for
// it. A null buffer is allowed and is stored as null.
void Hand(ID3DXBuffer** out, ID3DXBuffer* buffer)
{
    if (out)
        *out = buffer;
    else if (buffer)
        buffer->Release();
}

// The code buffer of a translated program: the blob header, then the GLSL text with its NUL.
HRESULT MakeCode(DWORD version, const std::string& glsl, ID3DXBuffer** shader)
{
    if (glsl.size() + 1 > compat::kShaderBlobMaxText)
        return E_OUTOFMEMORY;
    // The length in the header counts the NUL: 1000 characters of GLSL give 1001, and the buffer
    // is sizeof header + 1001 bytes long.
    const compat::ShaderBlobHeader header = {compat::kShaderBlobMagic, version, static_cast<DWORD>(glsl.size() + 1)};
    ID3DXBuffer* code = nullptr;
    if (FAILED(D3DXCreateBuffer(static_cast<DWORD>(sizeof header + glsl.size() + 1), &code)))
        return E_OUTOFMEMORY;
    auto* bytes = static_cast<BYTE*>(code->GetBufferPointer());
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, glsl.c_str(), glsl.size() + 1);
    *shader = code;
    return D3D_OK;
}

} // namespace

extern "C" HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    auto* b = new (std::nothrow) Buffer(numBytes);
    // The object can exist without its bytes, so both are tested; in that case Release disposes of
    // the object.
    if (!b || !b->ok()) {
        if (b)
            b->Release();
        *buffer = nullptr;
        return E_OUTOFMEMORY;
    }
    *buffer = b;
    return D3D_OK;
}

extern "C" HRESULT WINAPI D3DXAssembleShader(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines,
                                             LPD3DXINCLUDE include, DWORD flags, LPD3DXBUFFER* shader,
                                             LPD3DXBUFFER* errors)
{
    // Cleared before the arguments are checked, so the outputs are null on each failing path that
    // sets nothing later.
    if (shader)
        *shader = nullptr;
    if (errors)
        *errors = nullptr;
    if (!source || !shader)
        return D3DERR_INVALIDCALL;
    std::string messages;
    // A list whose first entry has no name is empty and is accepted like a null pointer.
    if ((defines && defines->Name) || include || flags)
        messages = "(1): error: defines, include handlers and assembler flags are not supported\n";
    compat::d3dx9::Program program;
    std::string glsl;
    if (messages.empty() && compat::d3dx9::Parse(source, sourceLength, &program, &messages) &&
        compat::d3dx9::EmitGLSL(program, &glsl, &messages)) {
        // The upper half marks the stage and the lower half holds major and minor: vs.1.1 gives
        // 0xFFFE0101 and ps.1.3 gives 0xFFFF0103.
        const DWORD version = (program.pixel ? 0xFFFF0000u : 0xFFFE0000u) |
                              (static_cast<DWORD>(program.major) << 8) | static_cast<DWORD>(program.minor);
        return MakeCode(version, glsl, shader);
    }
    // If memory for the message buffer runs out, the caller gets a null errors pointer along with
    // the same error code.
    Hand(errors, TextBuffer(messages));
    return D3DXERR_INVALIDDATA;
}

extern "C" HRESULT WINAPI D3DXCompileShader(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines,
                                            LPD3DXINCLUDE include, LPCSTR function, LPCSTR profile, DWORD flags,
                                            LPD3DXBUFFER* shader, LPD3DXBUFFER* errors,
                                            LPD3DXCONSTANTTABLE* constants)
{
    if (shader)
        *shader = nullptr;
    if (errors)
        *errors = nullptr;
    // Stays null on success too, as no constant table is built here.
    if (constants)
        *constants = nullptr;
    if (!source || !function || !profile || !shader)
        return D3DERR_INVALIDCALL;
    std::string messages;
    if ((defines && defines->Name) || include || flags)
        messages = "(1,1): error: defines, include handlers and compiler flags are not supported\n";
    compat::d3dx9::hlsl::Profile target;
    std::string glsl;
    // Compile fills target from the profile name, and its version goes into the blob header as the
    // assembler's does.
    if (messages.empty() &&
        compat::d3dx9::hlsl::Compile(source, sourceLength, function, profile, &target, &glsl, &messages))
        return MakeCode(target.version, glsl, shader);
    Hand(errors, TextBuffer(messages));
    return D3DXERR_INVALIDDATA;
}
