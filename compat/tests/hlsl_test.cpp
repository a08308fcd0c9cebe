// The HLSL compiler without a display: what it accepts, the stage it writes, and its errors, which
// carry their line and column; no text, however damaged, makes it fail other than with a message.
#include "compat/d3dx9.h"
#include "compat/shaderblob.h"
#include "hlsl_texts.h"
#include "shader_result.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using Result = ShaderResult;

// Runs one text through the compiler and returns the outcome as a value, so the tests have no
// buffers of their own to release. The default arguments suit a vertex program whose entry point
// is main.
Result Compile(const std::string& text, const char* profile = "vs_1_1", const char* entry = "main")
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCompileShader(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, entry,
                                         profile, 0, &code, &errors, nullptr);
    // Holds for every text compiled through here: a failure always brings a message buffer, and a
    // success never does.
    EXPECT_EQ(FAILED(hr), errors != nullptr);
    return TakeShaderResult(hr, code, errors);
}

// A plain substring search, so an expected message may stand anywhere in the list and other
// messages beside it do not matter.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(HlslCompiler, ProgramsInTheGeneratorsStyleCompileForTheirStage)
{
    // The same source has to pass under each vertex profile; the assertion stops at the first
    // refusal, because the checks after it need the generated text.
    for (const char* profile : {"vs_1_1", "vs_2_0", "vs_3_0"}) {
        const Result v = Compile(hlsl_texts::kVertex, profile);
        ASSERT_EQ(v.hr, D3D_OK) << profile << "\n" << v.errors;
        EXPECT_FALSE(v.pixel);
    }
    const Result v = Compile(hlsl_texts::kVertex);
    // Inputs sit where vertex declarations put their usages (compat/glsl_interface.h).
    EXPECT_TRUE(Has(v.glsl, "layout(location = 0) in vec4 d3d_a0;")) << "POSITION";
    EXPECT_TRUE(Has(v.glsl, "layout(location = 2) in vec4 d3d_a2;")) << "BLENDINDICES";
    EXPECT_TRUE(Has(v.glsl, "layout(location = 3) in vec4 d3d_a3;")) << "NORMAL";
    EXPECT_TRUE(Has(v.glsl, "layout(location = 6) in vec4 d3d_a6;")) << "TEXCOORD0";
    // Inputs that the program does not declare must not appear, so the search is for the location
    // alone, whatever name it might have been given.
    EXPECT_FALSE(Has(v.glsl, "location = 4")) << "COLOR0 is not an input of this program";
    EXPECT_TRUE(Has(v.glsl, "gl_Position")) << "the shared epilogue";

    for (const char* profile : {"ps_2_0", "ps_3_0"}) {
        // The profile alone makes this a pixel program: the flag, the sampler for register s0 and
        // the output variable are all checked in the result.
        const Result p = Compile(hlsl_texts::kPixel, profile);
        ASSERT_EQ(p.hr, D3D_OK) << profile << "\n" << p.errors;
        EXPECT_TRUE(p.pixel);
        EXPECT_TRUE(Has(p.glsl, "uniform sampler2D d3d_s0;"));
        EXPECT_TRUE(Has(p.glsl, "d3d_Target"));
    }
    // The stage is the profile's: tex2D has no place in a vertex program.
    EXPECT_TRUE(FAILED(Compile(hlsl_texts::kPixel, "vs_2_0").hr));
}

TEST(HlslCompiler, ErrorsCarryTheirLineAndColumn)
{
    const std::string head = "float4x4 m : register(c0);\n"; // line 1
    struct Case {
        std::string text;
        const char* profile;
        const char* expected;
    };
    // Lines and columns count from 1. In the first case four spaces, 'return ' and 'mul( ' fill
    // columns 1 to 16, so q is at 17. The position is that of the offending token: a missing ';'
    // is reported at the '}' on the next line, a bad assignment at its operator, an index out of
    // bounds at the bracket. What has no place in the text, such as a missing entry point or an
    // unknown profile, is reported at (1,1).
    const Case cases[] = {
        {head + "float4 main( float4 p : POSITION ) : POSITION\n{\n    return mul( q, m );\n}\n", "vs_1_1",
         "(4,17): error: undeclared identifier 'q'"},
        {head + "float4 main( float2 p : POSITION ) : POSITION\n{\n    float4 r = p;\n    return r;\n}\n", "vs_1_1",
         "(4,16): error: cannot implicitly convert from 'float2' to 'float4'"},
        {head + "float4 main( float4 p : POSITION ) : POSITION\n{\n    return p\n}\n", "vs_1_1",
         "(5,1): error: syntax error: ';' expected, '}' found"},
        {"\n\nfloat5 x : register(c1);\n", "vs_1_1", "(3,1): error: unknown type 'float5'"},
        {head + "float4 other( float4 p : POSITION ) : POSITION { return p; }\n", "vs_1_1",
         "(1,1): error: entry point 'main' not found"},
        {head + "float4 main( float4 p : POSITION ) : POSITION\n{\n    m = m;\n    return p;\n}\n", "vs_1_1",
         "(4,7): error: the left side of '=' cannot be assigned to"},
        {head + "float f( float a ) { return a; }\nfloat4 main( float4 p : POSITION ) : POSITION\n{\n"
                "    return p * f( 1, 2 );\n}\n",
         "vs_1_1", "(5,16): error: function 'f' takes 1 arguments, not 2"},
        {head + "float f( float a )\n{\n    if ( a > 0 )\n        return a;\n}\n", "vs_1_1",
         "(2,7): error: 'f': not all control paths return a value"},
        {"float4 main( float4 p : SPLINE ) : POSITION\n{\n    return p;\n}\n", "vs_1_1",
         "(1,21): error: 'SPLINE' is not a vertex input semantic"},
        {"float3 light40_pos : register(c300);\nfloat4 main( float4 p : POSITION ) : POSITION\n{\n"
         "    return p + light40_pos.x;\n}\n",
         "vs_2_0", "(4,16): error: 'light40_pos' needs registers c300 to c300, past the 256 constant registers"},
        {"float4 a[3] : register(c0);\nfloat4 main( float4 p : POSITION ) : POSITION\n{\n    return a[3];\n}\n",
         "vs_2_0", "(4,13): error: index 3 is out of bounds for 'a', which has 3 elements"},
        {"/* never\nclosed\n", "vs_1_1", "(1,1): error: unterminated comment"},
        {"\n#define F(x) x\n", "vs_1_1", "(2,9): error: macros with parameters are not supported"},
        {"float4 main( float4 p : POSITION ) : POSITION\n{\n    for ( ;; ) {}\n}\n", "vs_1_1",
         "(3,5): error: 'for' is not supported"},
        {"float4 main( float4 c : COLOR0 ) : COLOR0\n{\n    return c $ 2;\n}\n", "ps_2_0",
         "(3,14): error: unexpected character '$'"},
        {"float4 main( float4 c : COLOR0 ) : COLOR0 { return c; }\n", "ps_1_4", "(1,1): error: unknown profile 'ps_1_4'"},
        {"float4 main( float4 c : COLOR0 ) : COLOR0\n{\n    return c.xyzq;\n}\n", "ps_2_0",
         "(3,13): error: invalid swizzle 'xyzq' of a 'float4'"},
        {"float4 main( float4 c : COLOR0 ) : COLOR0\n{\n    float4 c = 1;\n    return c;\n}\n", "ps_2_0",
         "(3,12): error: redefinition of 'c'"},
        {"float4 main( const float4 c : COLOR0 ) : COLOR0\n{\n    c *= 2;\n    return c;\n}\n", "ps_2_0",
         "(3,7): error: the left side of '*=' is const"},
        {"float4 main( float4 c : COLOR0 ) : TEXCOORD0\n{\n    return c;\n}\n", "ps_2_0",
         "(1,8): error: 'TEXCOORD0' is not a pixel output semantic"},
    };
    for (const Case& c : cases) {
        const Result r = Compile(c.text, c.profile);
        EXPECT_TRUE(FAILED(r.hr)) << c.text;
        // The position is part of the expected text, so a change of wording or of column fails the
        // case.
        EXPECT_TRUE(Has(r.errors, c.expected)) << c.text << "\ngave: " << r.errors;
    }
    // Errors that do not hide one another are all reported.
    const Result many = Compile("float4 main( float4 p : POSITION ) : POSITION\n{\n    float4 a = b;\n"
                                "    float4 c = d;\n    return p;\n}\n");
    EXPECT_TRUE(Has(many.errors, "(3,16): error: undeclared identifier 'b'")) << many.errors;
    EXPECT_TRUE(Has(many.errors, "(4,16): error: undeclared identifier 'd'")) << many.errors;
}

TEST(HlslCompiler, DamagedTextsFailWithAMessage)
{
    // A copy of the shared list, extended here with texts built to exhaust a compiler's stack,
    // memory or time. Reaching the end of the test is part of what is checked.
    std::vector<std::string> texts = hlsl_texts::DamagedTexts();
    // Nesting past any stack, macros that multiply, chains that would make deep trees, bytes of all kinds.
    texts.push_back("float4 main( float4 p : POSITION ) : POSITION { return " + std::string(100000, '(') + "p; }");
    // One operand followed by 200000 plus signs, which a parser that recurses for each operator
    // would follow just as deep.
    texts.push_back("float4 main( float4 p : POSITION ) : POSITION { return p" + std::string(200000, '+') + "; }");
    // Valid syntax, but 50000 additions grouped from the left make a tree 50000 levels deep, which
    // is a danger to any later pass that recurses even if the parser itself loops.
    std::string chain = "float4 main( float4 p : POSITION ) : POSITION { return p";
    for (int i = 0; i < 50000; ++i)
        chain += " + p";
    texts.push_back(chain + "; }");
    // The same depth through postfix operators, with no parentheses or binary operators to count.
    std::string members = "float4 main( float4 p : POSITION ) : POSITION { return p";
    for (int i = 0; i < 50000; ++i)
        members += ".x";
    texts.push_back(members + "; }");
    // Blocks that are opened and never closed, so statement nesting is tried as well as expression
    // nesting.
    std::string blocks = "float4 main( float4 p : POSITION ) : POSITION " + std::string(60000, '{');
    texts.push_back(blocks);
    // Each macro is the previous one twice, so M30 stands for 2 to the 30th, over a thousand
    // million, copies of M0 from about thirty short lines.
    std::string bomb;
    for (int i = 0; i < 30; ++i)
        bomb += "#define M" + std::to_string(i + 1) + " M" + std::to_string(i) + " M" + std::to_string(i) + "\n";
    texts.push_back(bomb + "M30\n");
    // Two macros that name each other: expansion has to notice the cycle, or it would never end.
    texts.push_back("#define A B\n#define B A\nA\n");
    // Macros that expand to nothing keep no token, yet nesting them multiplies the work.
    std::string empty = "#define E0\n";
    // Each level names the one below 64 times, so E6 leads to 64 to the 6th, about 69 thousand
    // million, uses of E0. A limit on the tokens produced would never be reached; the expansion
    // steps themselves have to be limited.
    for (int i = 1; i <= 6; ++i) {
        empty += "#define E" + std::to_string(i);
        for (int k = 0; k < 64; ++k)
            empty += " E" + std::to_string(i - 1);
        empty += "\n";
    }
    texts.push_back(empty + "E6\n");
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition.
    uint32_t seed = 12345;
    for (int n = 0; n < 200; ++n) {
        // Lengths run from 0 to 1393 bytes in steps of 7, so the empty text is among them.
        std::string noise(static_cast<size_t>(n * 7), ' ');
        for (char& c : noise) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after a short
            // period.
            c = static_cast<char>(seed >> 24);
        }
        texts.push_back(noise);
    }
    int failed = 0;
    for (const std::string& t : texts) {
        for (const char* profile : {"vs_1_1", "ps_2_0"}) {
            const Result r = Compile(t, profile);
            // Damage may leave a text valid, so success is allowed; only the refusals are checked
            // for their message.
            if (SUCCEEDED(r.hr))
                continue;
            ++failed;
            // Each message list has to open with a position in parentheses. An empty list fails
            // this too, as it does not begin with '('.
            EXPECT_EQ(r.errors.compare(0, 1, "("), 0) << t.substr(0, 200) << "\ngave: " << r.errors.substr(0, 200);
            EXPECT_LT(r.errors.size(), 8192u) << "the error list is bounded";
        }
    }
    // Guards against a loop in which everything was accepted and no message was looked at.
    EXPECT_GT(failed, 0);
}

TEST(HlslCompiler, RefusesWhatItCannotHonour)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // Any pointer that is not null would do, and it is never followed: it is there so that the
    // null found after the call must have been written by the compiler.
    LPD3DXCONSTANTTABLE table = reinterpret_cast<LPD3DXCONSTANTTABLE>(&code);
    EXPECT_EQ(D3DXCompileShader(nullptr, 0, nullptr, nullptr, "main", "vs_2_0", 0, &code, &errors, &table),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(table, nullptr) << "no constant table is made";
    const std::string text = hlsl_texts::kPixel;
    // The list ends with a pair of nulls, as D3DX expects. The source compiles for ps_2_0 without
    // it, so the refusal can only come from the macros.
    const D3DXMACRO defines[] = {{"A", "1"}, {nullptr, nullptr}};
    EXPECT_TRUE(FAILED(D3DXCompileShader(text.c_str(), static_cast<UINT>(text.size()), defines, nullptr, "main",
                                         "ps_2_0", 0, &code, &errors, nullptr)));
    ASSERT_NE(errors, nullptr);
    errors->Release();
    // The flags argument is 1 instead of 0. With no place given for the errors, the failure has to
    // come through the result alone.
    EXPECT_TRUE(FAILED(D3DXCompileShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, "main",
                                         "ps_2_0", 1, &code, nullptr, nullptr)))
        << "flags; no error buffer asked for";
    // None of the three refused calls may leave a code buffer behind, which the caller would not
    // know to release.
    EXPECT_EQ(code, nullptr);
    EXPECT_TRUE(FAILED(Compile(text, "ps_2_0", "other").hr));
}

} // namespace
