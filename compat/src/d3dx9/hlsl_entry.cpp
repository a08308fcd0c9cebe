// The entry point of an HLSL program and the GLSL stage around it: the parameters are filled from the
// vertex attributes (or the pixel inputs) by their semantics, the result is written to the outputs
// its semantics name, and the shared interface of compat/glsl_interface.h does the rest, so that every
// compiled program links with every assembled one.
#include "hlsl_translate.h"

#include "compat/glsl_interface.h"
#include "glsl_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace compat::d3dx9::hlsl {

namespace {

// Runs an HLSL compile from source text to a finished GLSL stage. Compile finds the profile, then
// lexes, parses and translates, stopping at the first step that fails. Translator::Run visits the
// declarations in text order, then has EntryPoint write a main that reads the inputs, calls the
// entry function and stores its result by semantic. The pieces are joined only when the shared
// Diagnostics has counted no error, so a failed run leaves the output string untouched.
struct Semantic {
    std::string name; // upper case, without its index
    int index = 0;
    bool ok = false;
};

// Splits off the digits at the end and puts the rest in upper case: texcoord3 gives TEXCOORD and
// 3, and COLOR gives index 0, the same as COLOR0.
Semantic ParseSemantic(const std::string& text)
{
    Semantic s;
    size_t digits = text.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1])))
        --digits;
    // Refuses an empty text, one made of digits alone, and an index of more than two digits; ok
    // then stays false, which callers must test before they use the name.
    if (digits == 0 || text.size() - digits > 2)
        return s;
    for (size_t i = 0; i < digits; ++i)
        s.name += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    s.index = digits < text.size() ? std::atoi(text.c_str() + digits) : 0;
    s.ok = true;
    return s;
}

// Returns the attribute location for a vertex input semantic, or -1 for a name not in the table.
// An index has at most two digits after ParseSemantic, so it fits a BYTE.
int VertexInputLocation(const Semantic& s)
{
    struct Usage {
        const char* name;
        BYTE usage;
    };
    static const Usage kUsages[] = {
        {"POSITION", D3DDECLUSAGE_POSITION}, {"BLENDWEIGHT", D3DDECLUSAGE_BLENDWEIGHT},
        {"BLENDINDICES", D3DDECLUSAGE_BLENDINDICES}, {"NORMAL", D3DDECLUSAGE_NORMAL},
        {"TEXCOORD", D3DDECLUSAGE_TEXCOORD}, {"TANGENT", D3DDECLUSAGE_TANGENT}, {"BINORMAL", D3DDECLUSAGE_BINORMAL},
        {"COLOR", D3DDECLUSAGE_COLOR},
    };
    for (const Usage& u : kUsages)
        if (s.name == u.name && s.index < 256)
            return glsl::AttributeLocation(u.usage, static_cast<BYTE>(s.index));
    return -1;
}

// A value as the vec4 of an output register, its missing components as Direct3D leaves them.
std::string Widen(const std::string& text, int components)
{
    // A float2 named uv becomes vec4(uv, 0.0, 1.0). Four components need no constructor and are
    // returned as they are.
    switch (components) {
    case 1: return "vec4(" + text + ", 0.0, 0.0, 1.0)";
    case 2: return "vec4(" + text + ", 0.0, 1.0)";
    case 3: return "vec4(" + text + ", 1.0)";
    default: return text;
    }
}

struct ProfileEntry {
    const char* name;
    bool pixel;
    DWORD version;
};
// The version has the form the assembler path builds: the upper half is the stage, then one byte
// each for major and minor, so vs_2_0 is 0xFFFE0200.
constexpr ProfileEntry kProfiles[] = {
    {"vs_1_1", false, 0xFFFE0101}, {"vs_2_0", false, 0xFFFE0200}, {"vs_3_0", false, 0xFFFE0300},
    {"ps_2_0", true, 0xFFFF0200},  {"ps_3_0", true, 0xFFFF0300},
};

} // namespace

// Names must match exactly, case included. A null or unknown name returns false and leaves the
// profile as it was.
bool FindProfile(const char* name, Profile* profile)
{
    for (const ProfileEntry& p : kProfiles) {
        if (name && std::strcmp(name, p.name) == 0) {
            profile->pixel = p.pixel;
            profile->version = p.version;
            // The device's constant blocks (compat/glsl_interface.h) hold 256 and 32 registers.
            profile->constantRegisters = p.pixel ? 32 : 256;
            return true;
        }
    }
    return false;
}

// Writes the text of main and, for a vertex stage, the attribute declarations. It goes on after an
// error so that further faults are reported too; Run then drops the text.
void Translator::EntryPoint(const FunctionInfo& f, std::string* main, std::string* inputs)
{
    const Function& decl = *f.decl;
    const bool pixel = m_profile.pixel;
    // A set, so that two inputs with the same semantic share one declaration, in which case both
    // read the same attribute.
    std::set<int> locations;
    // The text that reads one input of the given semantic as the given type.
    const auto input = [&](const std::string& semanticText, const Type& type, int line, int column) -> std::string {
        if (!type.IsNumeric() || type.IsMatrix()) {
            Error(line, column, "an entry-point input cannot be a '" + TypeText(type) + "'");
            return "";
        }
        if (semanticText.empty()) {
            Error(line, column, "entry-point inputs need a semantic");
            return "";
        }
        const Semantic s = ParseSemantic(semanticText);
        // The stage inputs are read as float4, and Convert turns that into the type of the
        // parameter or member.
        Value v;
        v.type = Type::Vector(Type::Float, 4);
        if (!pixel) {
            const int location = s.ok ? VertexInputLocation(s) : -1;
            if (location < 0) {
                Error(line, column, "'" + semanticText + "' is not a vertex input semantic");
                return "";
            }
            locations.insert(location);
            v.text = Format("d3d_a%d", location);
        } else if (s.ok && s.name == "COLOR" && s.index < 2) {
            v.text = Format("d3d_Colour%d", s.index);
        } else if (s.ok && s.name == "TEXCOORD" && s.index < glsl::kTexCoordSets) {
            v.text = Format("d3d_Tex%d", s.index);
        } else {
            Error(line, column, "'" + semanticText + "' is not a pixel input semantic");
            return "";
        }
        return Convert(v, type, true, line, column).text;
    };
    std::string call = GlslName(decl.name) + "(";
    for (size_t i = 0; i < decl.parameters.size(); ++i) {
        const Parameter& p = decl.parameters[i];
        const Type& t = f.parameters[i];
        std::string arg;
        // A struct parameter is built with a GLSL constructor, which takes its arguments by
        // position, so the members must be visited in declaration order. A member that is itself a
        // struct is refused by input, as it is not numeric.
        if (t.kind == Type::Struct && !t.arraySize) {
            arg = GlslType(t) + "(";
            for (size_t m = 0; m < t.record->members.size(); ++m) {
                const StructInfo::Member& member = t.record->members[m];
                arg += (m ? ", " : "") + input(member.semantic, member.type, p.line, p.column);
            }
            arg += ")";
        } else if (!t.arraySize) {
            arg = input(p.semantic, t, p.line, p.column);
        } else {
            Error(p.line, p.column, "an entry-point input cannot be an array");
        }
        call += (i ? ", " : "") + arg;
    }
    call += ")";

    // Outputs by semantic.
    struct Output {
        std::string semantic;
        Type type;
        std::string text;
    };
    std::vector<Output> outputs;
    const Type& r = f.returnType;
    // A struct result gives one output per member; any other result gives a single output with the
    // semantic of the function. A void function gives none and so ends in the missing-output error
    // below.
    if (r.kind == Type::Struct) {
        for (const StructInfo::Member& m : r.record->members)
            outputs.push_back({m.semantic, m.type, "d3d_result." + GlslName(m.name)});
    } else if (r.kind != Type::Void) {
        outputs.push_back({decl.semantic, r, "d3d_result"});
    }
    std::string writes;
    std::set<std::string> written;
    for (const Output& o : outputs) {
        if (o.semantic.empty()) {
            Error(decl.line, decl.column, "every output of '" + decl.name + "' needs a semantic");
            continue;
        }
        const Semantic s = ParseSemantic(o.semantic);
        if (!o.type.IsNumeric() || o.type.IsMatrix()) {
            Error(decl.line, decl.column, "output '" + o.semantic + "' cannot be a '" + TypeText(o.type) + "'");
            continue;
        }
        Value v;
        v.type = o.type;
        v.text = o.text;
        // Outputs are float registers, so an int result is converted before it is widened; the
        // component count still comes from the declared type.
        const Value f4 = ConvertBase(v, Type::Float);
        std::string target;
        std::string value = Widen(f4.text, o.type.cols);
        if (pixel) {
            // Only COLOR0 is accepted here, so a pixel program that returns COLOR1 or DEPTH gets
            // the semantic error below.
            if (s.ok && s.name == "COLOR" && s.index == 0) {
                target = "d3d_out";
                value = "clamp(" + value + ", 0.0, 1.0)";
            }
        } else if (s.ok && s.name == "POSITION" && s.index == 0) {
            target = "d3d_oPos";
        } else if (s.ok && s.name == "COLOR" && s.index < 2) {
            target = Format("d3d_oD%d", s.index);
        } else if (s.ok && s.name == "TEXCOORD" && s.index < glsl::kTexCoordSets) {
            target = Format("d3d_oT%d", s.index);
        } else if (s.ok && s.name == "FOG" && s.index == 0) {
            target = "d3d_oFog";
            // Fog takes one float, so the widened vec4 is replaced by the scalar itself or by the
            // first component.
            value = o.type.IsScalar() ? f4.text : f4.text + ".x";
        }
        if (target.empty()) {
            Error(decl.line, decl.column,
                  "'" + o.semantic + "' is not a " + (pixel ? "pixel" : "vertex") + " output semantic");
            continue;
        }
        // Keyed by the target and not by the written semantic, so COLOR and COLOR0 in one struct
        // are found to be the same output.
        if (!written.insert(target).second) {
            Error(decl.line, decl.column, "output semantic '" + o.semantic + "' is used twice");
            continue;
        }
        writes += "    " + target + " = " + value + ";\n";
    }
    // An output refused above is not in the set, so it cannot satisfy this check.
    if (!written.count(pixel ? "d3d_out" : "d3d_oPos"))
        Error(decl.line, decl.column, std::string("'") + decl.name + "' writes no " + (pixel ? "COLOR0" : "POSITION"));

    // The set stays empty for a pixel stage, which therefore adds nothing here. For location 3 the
    // line is layout(location = 3) in vec4 d3d_a3;
    for (int location : locations)
        *inputs += Format("layout(location = %d) in vec4 d3d_a%d;\n", location, location);
    std::string& m = *main;
    // The order of the pieces matters: defaults come before the writes so as not to undo them,
    // d3d_result and d3d_out must be declared before the writes name them, and the epilogue
    // follows once the outputs are set.
    m = "void main() {\n";
    if (!pixel)
        m += glsl::kVertexOutputDefaults;
    if (r.kind == Type::Void)
        m += "    " + call + ";\n";
    else
        m += "    " + GlslType(r) + " d3d_result = " + call + ";\n";
    if (pixel)
        m += "    vec4 d3d_out = vec4(0.0);\n";
    m += writes;
    m += pixel ? glsl::kPixelEpilogue : glsl::kVertexEpilogue;
    m += "}\n";
}

// Translates the whole program and returns true only when the complete stage has been written to
// glsl.
bool Translator::Run(const char* entry, std::string* glsl)
{
    // The order list keeps the text order across the three kinds, and the index picks the element
    // from the list of its kind.
    for (const TopLevel& t : m_program.order) {
        switch (t.kind) {
        case TopLevel::Struct: Structure(m_program.structs[t.index]); break;
        case TopLevel::Variable: GlobalVariable(m_program.globals[t.index]); break;
        case TopLevel::Function: FunctionDefinition(m_program.functions[t.index]); break;
        }
    }
    const auto found = m_functions.find(entry);
    if (found == m_functions.end()) {
        Error(1, 1, std::string("entry point '") + entry + "' not found");
        return false;
    }
    // Errors from the declarations stop the run here, so EntryPoint works on functions that were
    // translated without a fault.
    if (m_diagnostics.Count())
        return false;
    std::string main, inputs;
    EntryPoint(found->second, &main, &inputs);
    if (m_diagnostics.Count())
        return false;
    std::string& out = *glsl;
    // The version line has to come first in GLSL, and names have to be declared before use, which
    // fixes the order from here to main. The parameter glsl does not hide the namespace, because
    // lookup before :: ignores variables.
    out = glsl::kVersion;
    out += glsl::kFixupBlock;
    if (m_profile.pixel) {
        out += glsl::kPixelConstantBlock;
        out += glsl::kPixelInputs;
    } else {
        out += glsl::kVertexConstantBlock;
        out += inputs;
        out += glsl::kVertexOutputs;
    }
    // Declares one uniform for each register number collected in m_samplers, so register 2 becomes
    // d3d_s2.
    for (int s : m_samplers)
        out += Format("uniform sampler2D d3d_s%d;\n", s);
    out += m_helpers;
    out += m_out;
    out += main;
    return true;
}

// Pass a Diagnostics without earlier errors: one already counted there makes the result false even
// if this program is correct.
bool Translate(const Program& program, const char* entry, const Profile& profile, std::string* glsl,
               Diagnostics& diagnostics)
{
    Translator translator(program, profile, diagnostics);
    return translator.Run(entry, glsl) && diagnostics.Count() == 0;
}

bool Compile(const char* text, size_t length, const char* entry, const char* profileName, Profile* profile,
             std::string* glsl, std::string* errors)
{
    Diagnostics diagnostics(errors);
    // The profile is filled in before the text is read, so it is set even when a later step fails.
    if (!FindProfile(profileName, profile)) {
        diagnostics.Error(1, 1, std::string("unknown profile '") + (profileName ? profileName : "") + "'");
        return false;
    }
    std::vector<Token> tokens;
    if (!Lex(text, length, &tokens, diagnostics))
        return false;
    Program program;
    if (!Parse(tokens, &program, diagnostics))
        return false;
    // A null entry name becomes an empty one, which then goes through the same lookup in Run as
    // other names.
    return Translate(program, entry ? entry : "", *profile, glsl, diagnostics);
}

} // namespace compat::d3dx9::hlsl
