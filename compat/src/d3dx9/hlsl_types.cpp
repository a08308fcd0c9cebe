// Types of the HLSL translator: the names it knows, their GLSL spelling, and the conversions HLSL
// makes between them (scalar broadcast, vector and matrix truncation, base changes), each written out
// explicitly in the GLSL.
#include "hlsl_translate.h"

#include "glsl_text.h"

#include <cmath>
#include <cstring>

namespace compat::d3dx9::hlsl {

namespace {

// Also serves as the GLSL name of a scalar, since HLSL and GLSL spell these three alike.
const char* BaseName(Type::Base b) { return b == Type::Float ? "float" : b == Type::Int ? "int" : "bool"; }

} // namespace

// Builds the HLSL spelling from the base name, then the shape, then the array size: a float matrix
// of 3 rows and 4 columns in an array of 2 gives "float3x4[2]".
std::string TypeText(const Type& t)
{
    std::string s;
    switch (t.kind) {
    case Type::Error: return "<error>";
    case Type::Void: return "void";
    case Type::Sampler: s = "sampler"; break;
    case Type::Struct: s = t.record ? t.record->name : "struct"; break;
    case Type::Numeric:
        s = BaseName(t.base);
        if (t.matrix)
            s += Format("%dx%d", t.rows, t.cols);
        else if (t.cols > 1)
            s += Format("%d", t.cols);
        break;
    }
    if (t.arraySize)
        s += Format("[%d]", t.arraySize);
    return s;
}

std::string GlslType(const Type& t)
{
    switch (t.kind) {
    case Type::Void: return "void";
    case Type::Sampler: return "sampler2D";
    case Type::Struct: return GlslName(t.record ? t.record->name : "");
    case Type::Numeric:
        // GLSL names matrices columns first and HLSL rows first, so the numbers swap: float3x4
        // becomes mat4x3, and float3x3 becomes mat3.
        if (t.matrix)
            return t.rows == t.cols ? Format("mat%d", t.cols) : Format("mat%dx%d", t.cols, t.rows);
        if (t.cols == 1)
            return BaseName(t.base);
        return std::string(t.base == Type::Float ? "vec" : t.base == Type::Int ? "ivec" : "bvec") + Format("%d", t.cols);
    case Type::Error: break;
    }
    return "void";
}

std::string GlslName(const std::string& hlslName) { return "h_" + hlslName; }

// Turns a written type name into a Type. On failure it reports the error at the name's position
// and returns the default Type, whose kind is Error, so callers test IsError().
Type Translator::ResolveType(const TypeName& name, bool allowVoid)
{
    const std::string& s = name.name;
    if (s == "void") {
        if (allowVoid)
            return Type::VoidType();
        Error(name.line, name.column, "'void' is not a type for values");
        return Type();
    }
    if (s == "sampler" || s == "sampler2D") {
        Type t;
        // The other fields keep their defaults, so any two sampler types compare equal and Convert
        // passes them through.
        t.kind = Type::Sampler;
        return t;
    }
    // Structs are looked up before the built-in spellings, so a declared struct named floatPair is
    // found here and never reaches the prefix test below.
    const auto record = m_structNames.find(s);
    if (record != m_structNames.end()) {
        Type t;
        t.kind = Type::Struct;
        t.record = record->second;
        return t;
    }
    struct BaseSpelling {
        const char* name;
        Type::Base base;
    };
    static const BaseSpelling kBases[] = {{"float", Type::Float}, {"half", Type::Float}, {"int", Type::Int},
                                          {"bool", Type::Bool}};
    // Matches a base name as a prefix and reads the shape from what remains: "half3" leaves "3"
    // and gives a float vector of three, while "float5" matches no shape and ends as an unknown
    // type.
    for (const BaseSpelling& b : kBases) {
        const size_t n = std::strlen(b.name);
        if (s.compare(0, n, b.name) != 0)
            continue;
        const std::string rest = s.substr(n);
        if (rest.empty())
            return Type::Scalar(b.base);
        // A size of 1 gives a plain scalar, so float1 and float are the same type.
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4')
            return rest[0] == '1' ? Type::Scalar(b.base) : Type::Vector(b.base, rest[0] - '0');
        if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' && rest[2] >= '1' && rest[2] <= '4') {
            if (b.base != Type::Float) {
                Error(name.line, name.column, "matrices of '" + std::string(b.name) + "' are not supported");
                return Type();
            }
            if (rest[0] == '1' || rest[2] == '1') {
                Error(name.line, name.column, "matrices need at least two rows and two columns: '" + s + "'");
                return Type();
            }
            return Type::Matrix(rest[0] - '0', rest[2] - '0');
        }
    }
    // Tests the prefix only, so sized forms such as uint3 and double4x4 get this message too.
    if (s.compare(0, 4, "uint") == 0 || s.compare(0, 6, "double") == 0) {
        Error(name.line, name.column, "type '" + s + "' is not supported");
        return Type();
    }
    Error(name.line, name.column, "unknown type '" + s + "'");
    return Type();
}

Value Translator::ConvertBase(const Value& v, Type::Base base)
{
    if (v.type.base == base)
        return v;
    Value r = v;
    r.lvalue = false;
    r.type.base = base;
    // Literal scalars are folded here instead of being wrapped in a constructor, and they stay
    // literals with their number kept in step.
    if (v.literal && v.type.IsScalar()) {
        if (base == Type::Float) {
            r.text = FloatText(static_cast<float>(v.number));
        } else if (base == Type::Int) {
            // Truncates toward zero: -1.7 becomes -1, and its text ends up as "(-1)".
            r.number = std::trunc(v.number);
            r.text = Format("%d", static_cast<int>(r.number));
        } else {
            r.number = v.number != 0;
            r.text = v.number != 0 ? "true" : "false";
        }
        // A negative number needs parentheses to remain a single operand, for instance after
        // another minus sign.
        if (r.number < 0)
            r.text = "(" + r.text + ")";
        return r;
    }
    r.literal = false;
    r.text = GlslType(r.type) + "(" + v.text + ")";
    return r;
}

// Central conversion for values of every kind. explicitCast changes the wording of the message and
// permits filling a struct from a scalar; all other conversions follow the same rules either way.
// Failures are reported at line and column and return an Error value.
Value Translator::Convert(const Value& v, const Type& to, bool explicitCast, int line, int column)
{
    // Returns without a message, so a value that has already failed does not cause further errors
    // as it passes through enclosing expressions.
    if (v.type.IsError() || to.IsError())
        return Failed();
    // Must come before the equality test, or a whole uniform array would pass as a value of its
    // own type.
    if (v.uniformArray) {
        Error(line, column, "array '" + v.uniformArray->name + "' cannot be used as a value");
        return Failed();
    }
    // An exact match returns the value untouched, so it stays assignable if it was an lvalue.
    if (v.type == to)
        return v;
    const std::string what = std::string(explicitCast ? "cannot convert" : "cannot implicitly convert") + " from '" +
                             TypeText(v.type) + "' to '" + TypeText(to) + "'";
    // Arrays have no conversions: apart from the identical type accepted above, each one is an
    // error.
    if (v.type.arraySize || to.arraySize) {
        Error(line, column, what);
        return Failed();
    }
    if (to.kind == Type::Struct && explicitCast && v.type.IsScalar()) {
        // (S)0: every member from the one value.
        Value r;
        r.type = to;
        r.text = GlslType(to) + "(";
        for (size_t i = 0; i < to.record->members.size(); ++i) {
            // Recursion handles members that are vectors, matrices or nested structs. With a float
            // v and members float3 and int, the result is the struct's constructor around vec3(v),
            // int(v). One member that cannot be converted fails the whole cast.
            const Value m = Convert(v, to.record->members[i].type, true, line, column);
            if (m.type.IsError())
                return Failed();
            r.text += (i ? ", " : "") + m.text;
        }
        r.text += ")";
        return r;
    }
    if (v.type.kind != Type::Numeric || to.kind != Type::Numeric) {
        Error(line, column, what);
        return Failed();
    }
    const Type& from = v.type;
    Value r = v;
    // The result is a computed expression, no longer the storage that v named, so it cannot be
    // assigned to.
    r.lvalue = false;
    r.readOnly = false;
    if (to.IsScalar()) {
        if (from.IsVector()) {
            // A vector gives its first component. The literal flag is cleared so that ConvertBase
            // works on this text and does not fold a number.
            r.text = v.text + ".x";
            r.literal = false;
        } else if (from.IsMatrix()) {
            Error(line, column, what);
            return Failed();
        }
        // The shape is settled first with the old base, so that ConvertBase still sees a base
        // change: an int4 v converted to float becomes float(v.x).
        r.type = Type::Scalar(from.base);
        return ConvertBase(r, to.base);
    }
    if (to.IsVector()) {
        if (from.IsScalar()) {
            // The base changes before the broadcast, so an int i converted to float3 becomes
            // vec3(float(i)).
            Value s = ConvertBase(v, to.base);
            r.text = GlslType(to) + "(" + s.text + ")";
            r.literal = false;
            r.type = to;
            return r;
        }
        // Vectors may shrink but not grow: float2 to float3 is an error.
        if (from.IsMatrix() || from.cols < to.cols) {
            Error(line, column, what);
            return Failed();
        }
        if (from.cols > to.cols) {
            // Takes the first to.cols letters as a swizzle, so a float4 v cut to float2 becomes
            // v.xy.
            r.text = v.text + "." + std::string("xyzw", static_cast<size_t>(to.cols));
            r.type = Type::Vector(from.base, to.cols);
        }
        return ConvertBase(r, to.base);
    }
    if (from.IsScalar()) {
        // Every element the one value; GLSL's own scalar constructor would fill the diagonal only.
        const Value s = ConvertBase(v, Type::Float);
        // GLSL builds a matrix from its columns, and each column has as many components as there
        // are rows. For float3x4 that is mat4x3 around four vec3(s).
        const std::string column = Format("vec%d(", to.rows) + s.text + ")";
        r.text = GlslType(to) + "(";
        for (int c = 0; c < to.cols; ++c)
            r.text += (c ? ", " : "") + column;
        r.text += ")";
        r.type = to;
        r.literal = false;
        return r;
    }
    // To a matrix: only from a matrix at least as large, whose upper-left part it keeps.
    if (!from.IsMatrix() || from.rows < to.rows || from.cols < to.cols) {
        Error(line, column, what);
        return Failed();
    }
    // GLSL's constructor from a larger matrix keeps the upper-left part, so float4x4 to float3x3
    // is mat3(m). No base change is needed because ResolveType admits only float matrices.
    r.text = GlslType(to) + "(" + v.text + ")";
    r.type = to;
    return r;
}

} // namespace compat::d3dx9::hlsl
