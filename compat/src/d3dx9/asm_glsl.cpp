// Writes a parsed vs.1.x or ps.1.x program as a GLSL 3.30 stage. Every register is a vec4 variable and
// every instruction one assignment through its write mask, so that the Direct3D semantics (replicated
// scalar results, modifiers, co-issued pairs reading the old values) carry over one to one. The
// conventions GL lacks (clip space, half-pixel offset, saturated colours, fog, alpha test) come from
// the shared interface in compat/glsl_interface.h.
#include "asm.h"

#include "compat/glsl_interface.h"
#include "glsl_text.h"

#include <cstdio>
#include <map>

namespace compat::d3dx9 {

namespace {

// Register counts, not highest indices: with 12 temps, r11 is the last. A count of 0 makes
// CheckRegister refuse the whole file, as for t# in a vertex program.
struct Limits {
    int inputs, temps, constants, textures;
};
constexpr Limits kVertexLimits = {16, 12, 256, 0};
constexpr Limits kPixelLimits = {2, 2, 8, 4};

// Translates one program in two passes: Run first collects dcl and def into m_inputs and m_defs,
// then checks and translates the instructions, and assembles the stage last. CheckRegister and
// Name read those maps, so they give right answers only after the first pass. Nothing resets the
// state, so each program needs its own Emitter.
class Emitter {
public:
    Emitter(const Program& program, std::string* errors)
        : m_program(program), m_limits(program.pixel ? kPixelLimits : kVertexLimits), m_errors(errors)
    {
    }

    bool Run(std::string* glsl);

private:
    void Error(int line, const std::string& text)
    {
        *m_errors += Format("(%d): error: ", line) + text + "\n";
    }
    bool CheckRegister(const Instruction& in, const Register& r, bool destination);
    std::string Name(const Register& r, int offset = 0) const;
    std::string SourceText(const Source& s) const;
    std::string Scalar(const Source& s) const;
    std::string Expression(const Instruction& in);
    std::string Assignment(const Instruction& in, const std::string& value) const;

    const Program& m_program;
    Limits m_limits;
    std::string* m_errors;
    std::map<int, int> m_inputs;      // vertex input register -> attribute location
    std::map<int, std::string> m_defs; // constant register -> its value
    // Bit n is set once a tex instruction samples stage n; Run declares a sampler uniform for
    // those bits alone.
    unsigned m_samplers = 0;
    bool m_wroteOPos = false;
};

const char* RegisterText(RegFile f)
{
    switch (f) {
    case RegFile::Input: return "v";
    case RegFile::Temp: return "r";
    case RegFile::Const: return "c";
    case RegFile::Texture: return "t";
    case RegFile::Address: return "a";
    case RegFile::OutPos: return "oPos";
    case RegFile::OutColour: return "oD";
    case RegFile::OutTex: return "oT";
    case RegFile::OutFog: return "oFog";
    case RegFile::OutPoint: return "oPts";
    }
    return "?";
}

// Reports the first rule a register breaks and returns false. The existence test comes before the
// access test, so a file with count 0 is reported as missing rather than as unreadable or
// unwritable.
bool Emitter::CheckRegister(const Instruction& in, const Register& r, bool destination)
{
    const bool pixel = m_program.pixel;
    int count = 0;
    bool readable = true, writable = false;
    switch (r.file) {
    case RegFile::Input: count = m_limits.inputs; break;
    case RegFile::Temp: count = m_limits.temps; writable = true; break;
    case RegFile::Const: count = m_limits.constants; break;
    case RegFile::Texture: count = m_limits.textures; writable = pixel; break;
    // a0 cannot be a source operand; its value is used only through relative addressing, which
    // Name turns into an array index.
    case RegFile::Address: count = pixel ? 0 : 1; writable = true; readable = false; break;
    case RegFile::OutPos:
    case RegFile::OutFog:
    case RegFile::OutPoint: count = pixel ? 0 : 1; readable = false; writable = true; break;
    case RegFile::OutColour: count = pixel ? 0 : 2; readable = false; writable = true; break;
    case RegFile::OutTex: count = pixel ? 0 : glsl::kTexCoordSets; readable = false; writable = true; break;
    }
    // Files with a single register are named without a number: oPos, but oT3.
    const std::string name = std::string(RegisterText(r.file)) +
                             (r.file == RegFile::OutPos || r.file == RegFile::OutFog || r.file == RegFile::OutPoint
                                  ? ""
                                  : std::to_string(r.index));
    if (r.index >= count) {
        Error(in.line, "register " + name + " does not exist in " + (pixel ? "pixel" : "vertex") + " programs");
        return false;
    }
    if (destination ? !writable : !readable) {
        Error(in.line, "register " + name + (destination ? " cannot be written" : " cannot be read"));
        return false;
    }
    if (r.relative && pixel) {
        Error(in.line, "pixel programs have no relative addressing");
        return false;
    }
    // Without a dcl the register has no attribute location, so the stage would use a d3d_v
    // variable that Run never declares.
    if (!destination && !pixel && r.file == RegFile::Input && !m_inputs.count(r.index)) {
        Error(in.line, "input register " + name + " is read without a dcl");
        return false;
    }
    return true;
}

// The GLSL variable behind a register. The offset steps through the rows of a matrix: for a matrix
// at c4, offset 2 names c6.
std::string Emitter::Name(const Register& r, int offset) const
{
    const int i = r.index + offset;
    switch (r.file) {
    case RegFile::Input: return m_program.pixel ? Format("d3d_Colour%d", i) : Format("d3d_v%d", i);
    case RegFile::Temp: return Format("r%d", i);
    case RegFile::Texture: return Format("t%d", i);
    case RegFile::Address: return "a0";
    case RegFile::Const:
        // The register is known only at run time, so the index is clamped to stay inside the 256
        // constants: with a0.x = -3, c[a0.x + 1] reads element 0.
        if (r.relative)
            return Format("d3d_vc[clamp(int(a0.x) + %d, 0, 255)]", i);
        // A constant fixed by def is a local of main, not an element of the constant block.
        if (m_defs.count(i))
            return Format("d3d_c%d", i);
        return Format(m_program.pixel ? "d3d_pc[%d]" : "d3d_vc[%d]", i);
    case RegFile::OutPos: return "d3d_oPos";
    case RegFile::OutColour: return Format("d3d_oD%d", i);
    case RegFile::OutTex: return Format("d3d_oT%d", i);
    case RegFile::OutFog: return "d3d_oFogV";
    case RegFile::OutPoint: return "d3d_oPtsV";
    }
    return "";
}

// Each modifier wraps the text so far in parentheses, so the result can be joined to an operator
// or a component suffix without changing meaning. The order of the tests fixes the nesting: a
// biased and negated r0 becomes (-(r0 - 0.5)).
std::string Emitter::SourceText(const Source& s) const
{
    std::string t = Name(s.reg);
    if (!(s.swizzle[0] == 0 && s.swizzle[1] == 1 && s.swizzle[2] == 2 && s.swizzle[3] == 3)) {
        t += '.';
        for (int c : s.swizzle)
            t += "xyzw"[c];
    }
    if (s.bias)
        t = "(" + t + " - 0.5)";
    if (s.signedScale)
        t = "(2.0 * " + t + " - 1.0)";
    if (s.times2)
        t = "(2.0 * " + t + ")";
    if (s.complement)
        t = "(1.0 - " + t + ")";
    if (s.negate)
        t = "(-" + t + ")";
    return t;
}

// Scalar instructions read the one component their replicate swizzle names, or w without one.
std::string Emitter::Scalar(const Source& s) const
{
    const bool identity = s.swizzle[0] == 0 && s.swizzle[1] == 1 && s.swizzle[2] == 2 && s.swizzle[3] == 3;
    // After a replicate swizzle all four components are equal, so .x picks the named one: r1.yyyy
    // gives (r1.yyyy).x, which is y.
    return "(" + SourceText(s) + (identity ? ").w" : ").x");
}

// Gives the right-hand side as a vec4, before scale, clamp and write mask, which Run and
// Assignment add. The instruction must hold as many sources as its case reads, since src is
// indexed directly. It is not const because Tex records its sampler.
std::string Emitter::Expression(const Instruction& in)
{
    const auto S = [&](int i) { return SourceText(in.src[static_cast<size_t>(i)]); };
    // One dot product per row, each against the next register after the second source; components
    // without a row are filled with 0.0. With three set, only xyz take part.
    auto matrix = [&](int rows, bool three) {
        std::string t = "vec4(";
        const std::string v = three ? S(0) + ".xyz" : S(0);
        for (int k = 0; k < 4; ++k) {
            if (k)
                t += ", ";
            if (k < rows)
                t += "dot(" + v + ", " + Name(in.src[1].reg, k) + (three ? ".xyz)" : ")");
            else
                t += "0.0";
        }
        return t + ")";
    };
    switch (in.op) {
    case Op::Mov: return S(0);
    case Op::Add: return S(0) + " + " + S(1);
    case Op::Sub: return S(0) + " - " + S(1);
    case Op::Mul: return S(0) + " * " + S(1);
    case Op::Mad: return S(0) + " * " + S(1) + " + " + S(2);
    case Op::Dp3: return "vec4(dot(" + S(0) + ".xyz, " + S(1) + ".xyz))";
    case Op::Dp4: return "vec4(dot(" + S(0) + ", " + S(1) + "))";
    case Op::Rcp: return "vec4(1.0 / " + Scalar(in.src[0]) + ")";
    // inversesqrt is undefined for negative input in GLSL, so the absolute value is taken, as
    // Direct3D does; log2 below gets the same treatment.
    case Op::Rsq: return "vec4(inversesqrt(abs(" + Scalar(in.src[0]) + ")))";
    case Op::Min: return "min(" + S(0) + ", " + S(1) + ")";
    case Op::Max: return "max(" + S(0) + ", " + S(1) + ")";
    // GLSL compares vectors into a bvec4, and the vec4 constructor turns true into 1.0 and false
    // into 0.0.
    case Op::Slt: return "vec4(lessThan(" + S(0) + ", " + S(1) + "))";
    case Op::Sge: return "vec4(greaterThanEqual(" + S(0) + ", " + S(1) + "))";
    case Op::Exp: return "vec4(exp2(" + Scalar(in.src[0]) + "))";
    case Op::Log: return "vec4(log2(abs(" + Scalar(in.src[0]) + ")))";
    case Op::Frc: return "fract(" + S(0) + ")";
    case Op::Lit: return "d3d_lit(" + S(0) + ")";
    case Op::Dst: return "vec4(1.0, " + S(0) + ".y * " + S(1) + ".y, " + S(0) + ".z, " + S(1) + ".w)";
    case Op::M4x4: return matrix(4, false);
    case Op::M4x3: return matrix(3, false);
    case Op::M3x4: return matrix(4, true);
    case Op::M3x3: return matrix(3, true);
    case Op::M3x2: return matrix(2, true);
    // mix takes the weight last, while lrp has it first. With weight 0.25, second source 8 and
    // third 4, the result is 4 * 0.75 + 8 * 0.25 = 5.
    case Op::Lrp: return "mix(" + S(2) + ", " + S(1) + ", " + S(0) + ")";
    case Op::Cnd: return "mix(" + S(2) + ", " + S(1) + ", vec4(greaterThan(" + S(0) + ", vec4(0.5))))";
    case Op::Cmp: return "mix(" + S(2) + ", " + S(1) + ", vec4(greaterThanEqual(" + S(0) + ", vec4(0.0))))";
    case Op::Tex:
        m_samplers |= 1u << in.dst.reg.index;
        return Format("texture(d3d_s%d, d3d_Tex%d.xy)", in.dst.reg.index, in.dst.reg.index);
    case Op::TexCoord: return Format("vec4(clamp(d3d_Tex%d.xyz, 0.0, 1.0), 1.0)", in.dst.reg.index);
    default: return "";
    }
}

// Writes only the components in the mask, taking the same ones from the value: mask 0x5 gives
// r0.xz = d3d_t0.xz.
std::string Emitter::Assignment(const Instruction& in, const std::string& value) const
{
    unsigned mask = in.dst.mask;
    // Matrix forms with fewer rows than four must not store the 0.0 fillers: m3x2 with a full mask
    // writes x and y and leaves z and w as they were.
    if (in.op == Op::M4x3 || in.op == Op::M3x3)
        mask &= 0x7;
    else if (in.op == Op::M3x2)
        mask &= 0x3;
    std::string swizzle;
    for (int c = 0; c < 4; ++c)
        if (mask & (1u << c))
            swizzle += "xyzw"[c];
    const std::string target = Name(in.dst.reg);
    if (in.dst.reg.file == RegFile::Address)
        return "    a0.x = floor(" + value + ".x);\n"; // vs.1.1 addresses round down
    if (mask == 0xF)
        return "    " + target + " = " + value + ";\n";
    return "    " + target + "." + swizzle + " = " + value + "." + swizzle + ";\n";
}

bool Emitter::Run(std::string* glsl)
{
    const bool pixel = m_program.pixel;
    // The error text may already hold lines from earlier; comparing lengths tells whether this run
    // added one.
    const size_t errorsBefore = m_errors->size();
    std::string body;
    const std::vector<Instruction>& code = m_program.code;
    // Declarations first: dcl binds inputs, def fixes constants for the whole program.
    for (const Instruction& in : code) {
        if (in.op == Op::Dcl) {
            const int location = glsl::AttributeLocation(in.usage, in.usageIndex);
            if (location < 0) {
                Error(in.line, "this declaration usage cannot feed a program");
                continue;
            }
            if (in.dst.reg.index >= m_limits.inputs || m_inputs.count(in.dst.reg.index)) {
                Error(in.line, Format("input register v%d is declared twice or does not exist", in.dst.reg.index));
                continue;
            }
            // Two attributes at one location would clash in the layout lines written below.
            for (const auto& used : m_inputs)
                if (used.second == location)
                    Error(in.line, "two inputs are declared with the same usage");
            m_inputs[in.dst.reg.index] = location;
        } else if (in.op == Op::Def) {
            if (in.dst.reg.index >= m_limits.constants) {
                Error(in.line, Format("register c%d does not exist", in.dst.reg.index));
                continue;
            }
            // Keyed by register, so a repeated def replaces the earlier value and main still
            // declares the constant once.
            m_defs[in.dst.reg.index] = "vec4(" + FloatText(in.values[0]) + ", " + FloatText(in.values[1]) + ", " +
                                       FloatText(in.values[2]) + ", " + FloatText(in.values[3]) + ")";
        }
    }
    for (size_t i = 0; i < code.size(); ++i) {
        // A co-issued pair reads what both read before either writes.
        size_t last = i;
        while (last + 1 < code.size() && code[last + 1].coissue)
            ++last;
        std::string computed, stores;
        for (size_t k = i; k <= last; ++k) {
            const Instruction& in = code[k];
            if (in.op == Op::Dcl || in.op == Op::Def || in.op == Op::Nop)
                continue;
            bool ok = CheckRegister(in, in.dst.reg, true);
            // The call comes before && ok, so every source is checked and reported even after an
            // earlier one failed.
            for (const Source& s : in.src)
                ok = CheckRegister(in, s.reg, false) && ok;
            const bool texture = in.op == Op::Tex || in.op == Op::TexCoord || in.op == Op::TexKill;
            if (texture && in.dst.reg.file != RegFile::Texture) {
                Error(in.line, "texture instructions write a texture register t#");
                ok = false;
            }
            if (in.dst.reg.file == RegFile::Address && in.op != Op::Mov) {
                Error(in.line, "only mov writes the address register");
                ok = false;
            }
            // Relies on the order of Op: the five matrix instructions stand together from M4x4 to
            // M3x2.
            const bool matrix = in.op >= Op::M4x4 && in.op <= Op::M3x2;
            if (matrix) {
                const int rows = in.op == Op::M4x4 || in.op == Op::M3x4 ? 4 : in.op == Op::M3x2 ? 2 : 3;
                const Register& m = in.src[1].reg;
                // CheckRegister saw only the first row. An m4x4 at c252 ends at 256 and fits; at
                // c254 it would need 258 registers and is refused.
                if (m.relative || m.index + rows > (m.file == RegFile::Const ? m_limits.constants
                                                    : m.file == RegFile::Temp ? m_limits.temps
                                                                              : m_limits.inputs)) {
                    Error(in.line, "the matrix runs past the last register");
                    ok = false;
                }
            }
            // A faulty instruction gives no code, but the loop goes on so that one run reports the
            // faults of the others too.
            if (!ok)
                continue;
            if (in.dst.reg.file == RegFile::OutPos)
                m_wroteOPos = true;
            if (in.op == Op::TexKill) {
                computed += Format("    if (any(lessThan(d3d_Tex%d.xyz, vec3(0.0))))\n        discard;\n",
                                   in.dst.reg.index);
                continue;
            }
            std::string value = Expression(in);
            // Scale comes before the clamp: 0.75 with _x2 and _sat becomes 1.5, then 1.0. The
            // parentheses keep the factor on the whole sum in an add.
            if (in.scale != 1.0f)
                value = "(" + value + ") * " + FloatText(in.scale);
            if (in.saturate)
                value = "clamp(" + value + ", 0.0, 1.0)";
            else if (pixel && !texture)
                value = "clamp(" + value + ", -8.0, 8.0)"; // the range of ps.1.x registers
            // Results go into temporaries first and all stores follow. If a pair writes r0.xyz
            // from r0.w and r0.w from r0.x, both still see the old r0.
            const std::string temp = Format("d3d_t%d", static_cast<int>(k - i));
            computed += "    vec4 " + temp + " = " + value + ";\n";
            stores += Assignment(in, temp);
        }
        // The braces give each group its own scope, so the names d3d_t0 and up can be declared
        // again in the next.
        if (!computed.empty() || !stores.empty())
            body += "    {\n" + computed + stores + "    }\n";
        i = last;
    }
    // Reported only when nothing else failed, because a refused write to oPos leaves m_wroteOPos
    // false and would add a misleading second error.
    if (!pixel && !m_wroteOPos && m_errors->size() == errorsBefore)
        Error(code.empty() ? 1 : code.back().line, "the program never writes oPos");
    // On failure the caller's glsl string is left unchanged.
    if (m_errors->size() != errorsBefore)
        return false;

    std::string& out = *glsl;
    out = glsl::kVersion;
    out += glsl::kFixupBlock;
    if (pixel) {
        out += glsl::kPixelConstantBlock;
        // The body is already translated here, which is what makes m_samplers complete before the
        // header is written.
        for (int s = 0; s < 4; ++s)
            if (m_samplers & (1u << s))
                out += Format("uniform sampler2D d3d_s%d;\n", s);
        out += glsl::kPixelInputs;
    } else {
        out += glsl::kVertexConstantBlock;
        for (const auto& input : m_inputs)
            out += Format("layout(location = %d) in vec4 d3d_v%d;\n", input.second, input.first);
        out += glsl::kVertexOutputs;
        // The helper behind lit. The input (0.5, 0.5, 0, 2) gives (1, 0.5, 0.25, 1); when x or y
        // is not positive the third component is 0, which also keeps pow away from bases it does
        // not define.
        out += "vec4 d3d_lit(vec4 s) {\n"
               "    float p = clamp(s.w, -128.0, 128.0);\n"
               "    return vec4(1.0, max(s.x, 0.0), s.x > 0.0 && s.y > 0.0 ? pow(s.y, p) : 0.0, 1.0);\n"
               "}\n";
    }
    out += "void main() {\n";
    for (const auto& def : m_defs)
        out += Format("    const vec4 d3d_c%d = ", def.first) + def.second + ";\n";
    if (pixel) {
        // GLSL locals start undefined, so every register is zeroed in case the program reads it
        // before writing it.
        out += "    vec4 r0 = vec4(0.0), r1 = vec4(0.0);\n"
               "    vec4 t0 = vec4(0.0), t1 = vec4(0.0), t2 = vec4(0.0), t3 = vec4(0.0);\n";
    } else {
        out += glsl::kVertexOutputDefaults;
        // A program that never writes oFog hands 1.0 to d3d_oFog below.
        out += "    vec4 d3d_oFogV = vec4(1.0), d3d_oPtsV = vec4(1.0), a0 = vec4(0.0);\n";
        out += "    vec4 r0 = vec4(0.0), r1 = r0, r2 = r0, r3 = r0, r4 = r0, r5 = r0, r6 = r0, r7 = r0;\n"
               "    vec4 r8 = r0, r9 = r0, r10 = r0, r11 = r0;\n";
    }
    out += body;
    if (pixel) {
        // r0 is the output of a ps.1.x program; registers may hold -8 to 8, but the colour passed
        // to the epilogue is held to 0 to 1.
        out += "    vec4 d3d_out = clamp(r0, 0.0, 1.0);\n";
        out += glsl::kPixelEpilogue;
    } else {
        out += "    d3d_oFog = d3d_oFogV.x;\n";
        out += glsl::kVertexEpilogue;
    }
    out += "}\n";
    return true;
}

} // namespace

bool EmitGLSL(const Program& program, std::string* glsl, std::string* errors)
{
    Emitter emitter(program, errors);
    return emitter.Run(glsl);
}

} // namespace compat::d3dx9
