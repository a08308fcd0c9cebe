// The shader assembler without a display: what it accepts, the code it hands out, and its errors.
#include "compat/d3d9hooks.h"
#include "compat/d3dx9.h"
#include "compat/shaderblob.h"
#include "shader_result.h"
#include "shader_texts.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Result = ShaderResult;

// Assembles shader texts and checks the GLSL, the program kind, the error lines and the buffers
// that come back. Tests of plain texts use this helper, which passes no defines, includes or flags
// and gives the HRESULT and both buffers to TakeShaderResult. Tests that need embedded NULs, a
// flag or the raw buffers call D3DXAssembleShader directly and release what they get. The last
// test hands assembled code to a recording device, which has to tell vertex code from pixel code.
Result Assemble(const char* text)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr =
        D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &code, &errors);
    return TakeShaderResult(hr, code, errors);
}

TEST(ShaderAssembler, EveryEngineTextAssembles)
{
    for (const auto& t : shader_texts::kVertex) {
        const Result r = Assemble(t.source);
        EXPECT_EQ(r.hr, D3D_OK) << t.name << "\n" << r.errors;
        EXPECT_FALSE(r.pixel) << t.name;
        // gl_Position is GLSL's built-in output for the vertex position, so finding it shows that
        // the position write was translated.
        EXPECT_NE(r.glsl.find("gl_Position"), std::string::npos) << t.name;
    }
    for (const auto& t : shader_texts::kPixel) {
        const Result r = Assemble(t.source);
        EXPECT_EQ(r.hr, D3D_OK) << t.name << "\n" << r.errors;
        EXPECT_TRUE(r.pixel) << t.name;
        EXPECT_NE(r.glsl.find("d3d_Target"), std::string::npos) << t.name;
    }
}

TEST(ShaderAssembler, TranslatesWhatTheTextSays)
{
    // The matrix is four dot products against consecutive constants; def overrides the uploaded register.
    const Result v = Assemble(shader_texts::kVertex[0].source);
    // The four rows use d3d_vc[0] to d3d_vc[3], one dot product for each component of the result.
    for (int row = 0; row < 4; ++row)
        EXPECT_NE(v.glsl.find("dot(d3d_v0, d3d_vc[" + std::to_string(row) + "])"), std::string::npos) << row;
    EXPECT_NE(v.glsl.find("layout(location = 4) in vec4 d3d_v2"), std::string::npos) << "colour 0 at location 4";
    // The expected strings below belong to the text at index 5, as those above belong to vertex
    // text 0, so reordering either table breaks this test.
    const Result p = Assemble(shader_texts::kPixel[5].source);
    // A register set by def becomes a GLSL constant of its own, while the others stay elements of
    // the uploaded d3d_pc array.
    EXPECT_NE(p.glsl.find("const vec4 d3d_c1 = vec4(0.5, 0.5, 0.5, 1.0)"), std::string::npos) << p.glsl;
    EXPECT_NE(p.glsl.find("d3d_pc[2]"), std::string::npos) << "c2 is not defined, so it is the uploaded one";
    // The array element must not appear at all, or an uploaded value could take the place of the
    // one in the text.
    EXPECT_EQ(p.glsl.find("d3d_pc[1]"), std::string::npos) << "c1 is";
    EXPECT_NE(p.glsl.find("* 4.0"), std::string::npos) << "_x4";
    EXPECT_NE(p.glsl.find("uniform sampler2D d3d_s3"), std::string::npos);
}

TEST(ShaderAssembler, ErrorsCarryTheirLine)
{
    struct Case {
        const char* text;
        const char* expected; // a line that the error text must hold
    };
    const Case cases[] = {
        {"vs.1.1\ndcl_position v0\nmov oPos, v0\nfoo r0, v0\n", "(4): error: unknown instruction 'foo'"},
        {"vs.1.1\n\n; comment\nmov oPos, v1\n", "(4): error: input register v1 is read without a dcl"},
        {"vs.1.1\ndcl_position v0\nmov oD0, v0\n", "(3): error: the program never writes oPos"},
        {"ps.1.1\nmov r0, v0\nmul r2, r0, v0\n", "(3): error: register r2 does not exist in pixel programs"},
        {"ps.1.1\n\ntex r0\n", "(3): error: texture instructions write a texture register t#"},
        {"vs.2.0\nmov oPos, v0\n", "(1): error: version vs.2.0 is not supported by this assembler"},
        {"\n\nmov r0, v0\n", "(3): error: the program must start with its version (vs.1.1 or ps.1.1)"},
        {"ps.1.1\n/* two\nlines */ mov r0, v0 $\n", "(3): error: unexpected character '$'"},
        {"vs.1.1\ndcl_position v0\nmov oPos, v0\nm4x4 oPos, v0, c253\n", "(4): error: the matrix runs past"},
        {"ps.1.1\nmov r0, v0 v1\n", "(2): error: unexpected 'v1' after the operands"},
        {"vs.1.1\ndcl_position v0\nmov oPos, -v0_bx2\n", "(3): error: source modifiers other than '-' belong"},
        {"ps.1.1\ndef c0, 1, 2, 3\n", "(2): error: expected ','"},
        {"ps.1.1\ndef c0, 1, 2, 3, 1e99\nmov r0, c0\n", "(2): error: '1e99' is out of the range of a float"},
    };
    for (const Case& c : cases) {
        const Result r = Assemble(c.text);
        EXPECT_TRUE(FAILED(r.hr)) << c.text;
        // Looks for a part of the text, so an expected string may stop before the message does.
        EXPECT_NE(r.errors.find(c.expected), std::string::npos) << c.text << "\ngave: " << r.errors;
    }
    // One pass reports every faulty line.
    const Result many = Assemble("ps.1.1\nfoo r0\nmov r0, v0\nbar r1\n");
    EXPECT_NE(many.errors.find("(2): error"), std::string::npos);
    EXPECT_NE(many.errors.find("(4): error"), std::string::npos);
    // The mov between the two unknown instructions is correct, so going on after an error must not
    // put the blame on it.
    EXPECT_EQ(many.errors.find("(3): error"), std::string::npos);
}

TEST(ShaderAssembler, ErrorTextShowsControlBytes)
{
    const struct {
        // A std::string, because the first text holds a NUL. Its length is given as 19 (7 for the
        // version line, 12 for the second), since a plain literal would be cut at that NUL.
        std::string text;
        const char* expected;
    } cases[] = {
        {std::string("ps.1.1\nmov r0,\0 v0\n", 19), "(2): error: unexpected character '\\x00'\n"},
        {"ps.1.1\nmov r0, v0\x1b\n", "(2): error: unexpected character '\\x1b'\n"},
        {"ps.2.0\v\nmov r0, v0\n", "(1): error: version ps.2.0\\x0b is not supported"},
    };
    for (const auto& c : cases) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_TRUE(FAILED(D3DXAssembleShader(c.text.data(), static_cast<UINT>(c.text.size()), nullptr, nullptr, 0,
                                              &code, &errors)));
        ASSERT_NE(errors, nullptr) << c.expected;
        const char* text = static_cast<const char*>(errors->GetBufferPointer());
        // The buffer's size counts the terminator. A NUL copied raw into the message would stop
        // strlen early and make the two sides differ.
        EXPECT_EQ(std::strlen(text) + 1, errors->GetBufferSize()) << "one text, not cut by a NUL";
        EXPECT_NE(std::string(text).find(c.expected), std::string::npos) << text;
        errors->Release();
    }
}

TEST(ShaderAssembler, CutOrDamagedTextsFailWithAMessage)
{
    // A cut text may still be a valid program, so the test does not say which ones must fail; it
    // checks that the result and the buffers agree.
    for (const std::string& v : shader_texts::DamagedTexts()) {
        // Reset on each pass, so a pointer from the text before cannot satisfy the checks.
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        const HRESULT hr =
            D3DXAssembleShader(v.data(), static_cast<UINT>(v.size()), nullptr, nullptr, 0, &code, &errors);
        // Code comes back exactly when the call succeeds, and an error text exactly when it fails.
        EXPECT_EQ(SUCCEEDED(hr), code != nullptr);
        EXPECT_EQ(FAILED(hr), errors != nullptr) << v;
        if (code)
            code->Release();
        if (errors)
            errors->Release();
    }
}

TEST(ShaderAssembler, RefusesWhatItCannotHonour)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(nullptr, 0, nullptr, nullptr, 0, &code, &errors), D3DERR_INVALIDCALL);
    const char* text = shader_texts::kPixel[2].source;
    // This text assembles with flags 0 in EveryEngineTextAssembles, so the flags value 1 alone
    // causes the refusal. It has to come with a message and no code.
    EXPECT_TRUE(FAILED(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 1, &code,
                                          &errors)));
    EXPECT_EQ(code, nullptr);
    ASSERT_NE(errors, nullptr);
    errors->Release();
}

TEST(ShaderAssembler, FoundByNameAtRunTime)
{
    HMODULE module = LoadLibraryA("d3dx9_29.dll");
    ASSERT_NE(module, nullptr);
    // The looked-up address must be the very function linked here, so both ways of calling run the
    // same code.
    EXPECT_EQ(GetProcAddress(module, "D3DXAssembleShader"), reinterpret_cast<FARPROC>(&D3DXAssembleShader));
    // Only has to be found; it is not called.
    EXPECT_NE(GetProcAddress(module, "D3DXCompileShader"), nullptr);
    FreeLibrary(module);
}

TEST(ShaderAssembler, DeviceTakesTheCodeOfItsKindOnly)
{
    // This test opens its device without the DeviceTest fixture, so it does its own cleanup at the
    // end: device, then d3d, then window.
    compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    HWND window = MakeTestWindow(WS_POPUP, 64, 64);
    D3DPRESENT_PARAMETERS p = WindowedParams(window, false);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);

    ID3DXBuffer* vs = nullptr;
    ID3DXBuffer* ps = nullptr;
    const char* vt = shader_texts::kVertex[0].source;
    const char* pt = shader_texts::kPixel[0].source;
    // Passing null for the errors is accepted when the text assembles.
    ASSERT_EQ(D3DXAssembleShader(vt, static_cast<UINT>(std::strlen(vt)), nullptr, nullptr, 0, &vs, nullptr), D3D_OK);
    ASSERT_EQ(D3DXAssembleShader(pt, static_cast<UINT>(std::strlen(pt)), nullptr, nullptr, 0, &ps, nullptr), D3D_OK);
    const auto* vcode = static_cast<const DWORD*>(vs->GetBufferPointer());
    const auto* pcode = static_cast<const DWORD*>(ps->GetBufferPointer());
    IDirect3DVertexShader9* v = nullptr;
    IDirect3DPixelShader9* f = nullptr;
    // The two programs are swapped on purpose: each create call must recognise code of the other
    // kind and refuse it.
    EXPECT_EQ(device->CreateVertexShader(pcode, &v), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreatePixelShader(vcode, &f), D3DERR_INVALIDCALL);
    const DWORD junk[4] = {0x12345678, 0, 0, 0};
    EXPECT_EQ(device->CreateVertexShader(junk, &v), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateVertexShader(vcode, &v), D3D_OK);
    UINT size = 0;
    // A null data pointer asks for the size alone, which must be that of the whole code buffer.
    EXPECT_EQ(v->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, vs->GetBufferSize());
    EXPECT_EQ(device->SetVertexShader(v), D3D_OK);
    // The cast gets a vertex shader past the compiler, so the device itself has to notice the
    // wrong kind of object.
    EXPECT_EQ(device->SetPixelShader(reinterpret_cast<IDirect3DPixelShader9*>(v)), D3DERR_INVALIDCALL);
    // Gives up the test's own reference while the shader is still bound.
    v->Release();
    vs->Release();
    ps->Release();
    EXPECT_EQ(device->Release(), 0u); // the bound shader goes with the device
    d3d->Release();
    DestroyWindow(window);
}

} // namespace
