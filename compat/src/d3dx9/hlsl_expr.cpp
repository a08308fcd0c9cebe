// Expressions of the HLSL translator: each one type-checked and written as a parenthesised GLSL
// operand. Uniforms become reads of the device's constant registers in the layout of HLSL's default
// packing (a matrix holds one column per register), so that mul (v, M) of HLSL is v * M in GLSL.
#include "hlsl_translate.h"

#include "glsl_text.h"

namespace compat::d3dx9::hlsl {

namespace {

// Registers one element of a uniform takes: a matrix one per column.
int RegistersPerElement(const Type& t) { return t.IsMatrix() ? t.cols : 1; }

// The element in the registers from `first` on; each register read through `reg` (k = 0, 1, ...).
template <class Reg>
std::string ReadRegisters(const Type& t, Reg reg)
{
    // std::string("xyzw", n) keeps the first n letters, so three components of register k are read
    // as reg(k).xyz, while a full register needs no swizzle.
    const auto part = [&](int k, int components) {
        return components == 4 ? reg(k) : reg(k) + "." + std::string("xyzw", static_cast<size_t>(components));
    };
    if (!t.IsMatrix())
        return part(0, t.cols);
    // A GLSL matrix constructor takes its columns in turn, so each register can be passed as one
    // column. A float4x3 reads three whole registers; a float3x4 reads four, each with .xyz.
    std::string s = GlslType(t) + "(";
    for (int k = 0; k < t.cols; ++k)
        s += (k ? ", " : "") + part(k, t.rows);
    return s + ")";
}

bool IsComparison(const std::string& op) { return op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!="; }

} // namespace

// Dispatches on the node's kind. The methods below call back here for their operands, so the text
// grows from the leaves up. A fault comes back through Failed(), which callers recognise by
// type.IsError().
Value Translator::Expression(const Expr& e)
{
    switch (e.kind) {
    case Expr::IntLiteral:
    case Expr::FloatLiteral:
    case Expr::BoolLiteral: return Literal(e);
    case Expr::Name: return NameValue(e);
    case Expr::Unary: return Unary(e);
    case Expr::Binary: return Binary(e);
    case Expr::Assign: return Assign(e);
    case Expr::Call: return Call(e);
    case Expr::Construct: return Construct(e);
    case Expr::Cast: {
        const Type to = ResolveType(e.type, false);
        const Value v = Expression(*e.operands[0]);
        // The cast passes true to Convert; the conversions made without a cast in this file pass
        // false.
        return Convert(v, to, true, e.line, e.column);
    }
    case Expr::Member: return Member(e);
    case Expr::Index: return Index(e);
    }
    return Failed();
}

// Keeps the number beside the text, because Index and UniformElement check a literal index against
// the array's size while translating.
Value Translator::Literal(const Expr& e)
{
    Value v;
    v.literal = true;
    v.number = e.value;
    if (e.kind == Expr::IntLiteral) {
        v.type = Type::Scalar(Type::Int);
        v.text = Format("%d", static_cast<int>(e.value));
    } else if (e.kind == Expr::FloatLiteral) {
        v.type = Type::Scalar(Type::Float);
        v.text = FloatText(static_cast<float>(e.value));
    } else {
        v.type = Type::Scalar(Type::Bool);
        v.text = e.value != 0 ? "true" : "false";
    }
    return v;
}

// Turns a name into GLSL text by the kind of its symbol. Symbols other than uniforms become
// lvalues, with isConst carried along as readOnly, so that Assign can refuse a const name with its
// own message. Uniforms are left without the lvalue mark, which makes Assign refuse to write them.
Value Translator::NameValue(const Expr& e)
{
    const Symbol* s = Lookup(e.text);
    if (!s) {
        // Functions are kept apart from the symbols that Lookup finds, so a function's name
        // without a call gets here and is told from an unknown name.
        if (m_functions.count(e.text))
            Error(e.line, e.column, "function '" + e.text + "' is used as a value");
        else
            Error(e.line, e.column, "undeclared identifier '" + e.text + "'");
        return Failed();
    }
    Value v;
    v.type = s->type;
    if (s->kind != Symbol::Uniform) {
        v.text = GlslName(s->name);
        v.lvalue = true;
        v.readOnly = s->isConst;
        return v;
    }
    if (s->type.kind == Type::Sampler) {
        v.text = Format("d3d_s%d", s->registerIndex);
        return v;
    }
    if (s->type.arraySize) {
        // An array of registers has no GLSL text yet. The symbol is passed on instead: Index makes
        // one element of it, and Call makes a whole array. Code that takes a Value must test
        // uniformArray before it uses the text.
        v.uniformArray = s;
        return v;
    }
    return UniformValue(*s, e.line, e.column);
}

// Tests all the registers of the uniform, whichever element is being read. With 256 registers
// available, a float4x4 at c254 needs 254 + 4 = 258, so it is refused as c254 to c257.
bool Translator::CheckRegisters(const Symbol& s, int line, int column)
{
    const int count = RegistersPerElement(s.type) * (s.type.arraySize ? s.type.arraySize : 1);
    const int available = m_profile.constantRegisters;
    if (s.registerIndex + count <= available)
        return true;
    // The insertion succeeds only the first time for a name, so a uniform used in many places is
    // reported once. Each use still gets false and fails.
    if (m_reported.insert(s.name).second)
        Error(line, column,
              "'" + s.name + "' needs " + Format("registers c%d to c%d, past the %d", s.registerIndex,
                                                 s.registerIndex + count - 1, available) +
                  " constant registers of " + (m_profile.pixel ? "pixel" : "vertex") + " programs");
    return false;
}

// Reads a uniform that is not an array, with its register numbers written into the text. In a
// vertex program a float4x4 at c4 is built from d3d_vc[4] to d3d_vc[7]. The registers are checked
// first, so no index past the limit is written.
Value Translator::UniformValue(const Symbol& s, int line, int column)
{
    if (!CheckRegisters(s, line, column))
        return Failed();
    const std::string file = m_profile.pixel ? "d3d_pc" : "d3d_vc";
    Value v;
    v.type = s.type;
    v.text = ReadRegisters(s.type, [&](int k) { return file + Format("[%d]", s.registerIndex + k); });
    return v;
}

// Reads one element through a generated GLSL function. The index is thus written once, as the
// argument, even when a matrix reads several registers with it; repeating it for each register
// would also repeat its side effects, such as an assignment inside the brackets.
Value Translator::UniformElement(const Symbol& s, const Value& index, int line, int column)
{
    const Value i = Convert(index, Type::Scalar(Type::Int), false, line, column);
    if (i.type.IsError() || !CheckRegisters(s, line, column))
        return Failed();
    const int n = s.type.arraySize;
    // A literal index can be judged now and is refused with a message. Other indices are known
    // only at run time and are left to the clamp in the helper.
    if (i.literal && (i.number < 0 || i.number >= n)) {
        Error(line, column, Format("index %d is out of bounds for ", static_cast<int>(i.number)) + "'" + s.name +
                                Format("', which has %d elements", n));
        return Failed();
    }
    const Type element = s.type.Element();
    const std::string helper = "d3d_u_" + s.name;
    // The helper depends on the uniform alone and takes the index as a parameter, so one copy
    // serves each later use of the same array. A second definition with the same name and
    // parameter would not compile.
    if (m_helpersMade.insert(helper).second) {
        // Out-of-range indices read the nearest element, never outside the array.
        const std::string file = m_profile.pixel ? "d3d_pc" : "d3d_vc";
        m_helpers += GlslType(element) + " " + helper + "(int i) {\n";
        // r is the element's first register. For three float4x4 elements at c8 the line reads 8 +
        // 4 * clamp(i, 0, 2): i = 1 starts at register 12, and i = 5 is held to 2 and starts at
        // 16.
        m_helpers += Format("    int r = %d + %d * clamp(i, 0, %d);\n", s.registerIndex, RegistersPerElement(element),
                            n - 1);
        m_helpers += "    return " + ReadRegisters(element, [&](int k) {
            return k ? file + Format("[r + %d]", k) : file + "[r]";
        }) + ";\n}\n";
    }
    Value v;
    v.type = element;
    v.text = helper + "(" + i.text + ")";
    return v;
}

// Writes a GLSL array constructor that lists each element read from its registers, for Call to
// pass where a parameter is an array. Element i starts `per` registers after the one before: with
// two columns per element at c10, element 1 starts at c12. The text grows with the array's size.
Value Translator::UniformArrayArgument(const Symbol& s, int line, int column)
{
    if (!CheckRegisters(s, line, column))
        return Failed();
    const Type element = s.type.Element();
    const int per = RegistersPerElement(element);
    const std::string file = m_profile.pixel ? "d3d_pc" : "d3d_vc";
    Value v;
    v.type = s.type;
    v.text = GlslType(element) + Format("[%d](", s.type.arraySize);
    for (int i = 0; i < s.type.arraySize; ++i)
        v.text += (i ? ", " : "") +
                  ReadRegisters(element, [&](int k) { return file + Format("[%d]", s.registerIndex + per * i + k); });
    v.text += ")";
    return v;
}

// Types '!', '-' and '+' and writes their text. The result starts as a copy of the operand, so a
// literal stays a literal through '-' and '+', while the lvalue marks are dropped because the
// result is a new value.
Value Translator::Unary(const Expr& e)
{
    const Value v = Expression(*e.operands[0]);
    if (v.type.IsError())
        return Failed();
    if (!v.type.IsNumeric()) {
        Error(e.line, e.column, "operator '" + e.text + "' cannot be applied to '" + TypeText(v.type) + "'");
        return Failed();
    }
    Value r = v;
    r.lvalue = false;
    r.readOnly = false;
    if (e.text == "!") {
        if (!v.type.IsScalar()) {
            Error(e.line, e.column, "operator '!' needs a scalar operand");
            return Failed();
        }
        r = ConvertBase(v, Type::Bool);
        r.text = "(!" + r.text + ")";
        // No number is worked out for the negation, so the result must not count as a literal.
        r.literal = false;
        return r;
    }
    if (v.type.base == Type::Bool) {
        Error(e.line, e.column, "operator '" + e.text + "' cannot be applied to '" + TypeText(v.type) + "'");
        return Failed();
    }
    if (e.text == "-") {
        // The number follows the sign so that a[-1] is still seen as a literal: Literal gives 1,
        // this makes it -1, and Index finds it below 0. The parentheses also keep a minus under a
        // minus from joining into "--".
        r.number = -v.number;
        r.text = "(-" + v.text + ")";
    }
    return r;
}

// Finds the common type of two operands for Binary and for the two-argument intrinsics, and
// reports a pair that has none. One float operand makes the result float. A scalar takes the other
// side's width, and of two vectors the shorter decides: int with float3 gives float3, float4 with
// float3 gives float3. *out is written only when the result is true.
bool Translator::ArithmeticType(const Value& a, const Value& b, Type* out, int line, int column, const char* op)
{
    // No message here: an operand of error type has already been through Failed().
    if (a.type.IsError() || b.type.IsError())
        return false;
    const auto refuse = [&](const std::string& why) {
        Error(line, column, std::string("operator '") + op + "' cannot be applied to '" + TypeText(a.type) + "' and '" +
                                TypeText(b.type) + "'" + why);
        return false;
    };
    if (!a.type.IsNumeric() || !b.type.IsNumeric() || a.uniformArray || b.uniformArray)
        return refuse("");
    if (a.type.base == Type::Bool || b.type.base == Type::Bool)
        return refuse("");
    // GLSL's '*' on matrices is the algebraic product, not the product component by component that
    // HLSL's '*' means, so matrices must not reach the plain operator.
    if (a.type.IsMatrix() || b.type.IsMatrix())
        return refuse("; matrices are multiplied with mul");
    const Type::Base base = a.type.base == Type::Float || b.type.base == Type::Float ? Type::Float : Type::Int;
    int n = a.type.cols;
    if (a.type.IsScalar())
        n = b.type.cols;
    else if (!b.type.IsScalar())
        n = a.type.cols < b.type.cols ? a.type.cols : b.type.cols;
    *out = n == 1 ? Type::Scalar(base) : Type::Vector(base, n);
    return true;
}

// Translates both operands before it tests either, so faults on both sides are reported in one
// pass. Logical operators and comparisons settle their own types; the rest go through
// ArithmeticType.
Value Translator::Binary(const Expr& e)
{
    const Value a = Expression(*e.operands[0]);
    const Value b = Expression(*e.operands[1]);
    if (a.type.IsError() || b.type.IsError())
        return Failed();
    const std::string& op = e.text;
    Value r;
    if (op == "%") {
        Error(e.line, e.column, "operator '%' is not supported");
        return Failed();
    }
    // GLSL's && and || take bool operands only, so numeric operands are converted first.
    if (op == "&&" || op == "||") {
        if (!a.type.IsScalar() || !b.type.IsScalar()) {
            Error(e.line, e.column, "operator '" + op + "' needs scalar operands");
            return Failed();
        }
        r.type = Type::Scalar(Type::Bool);
        r.text = "(" + ConvertBase(a, Type::Bool).text + " " + op + " " + ConvertBase(b, Type::Bool).text + ")";
        return r;
    }
    if (IsComparison(op)) {
        if (!a.type.IsScalar() || !b.type.IsScalar()) {
            Error(e.line, e.column, "comparisons need scalar operands");
            return Failed();
        }
        const bool boolA = a.type.base == Type::Bool, boolB = b.type.base == Type::Bool;
        // Bool is compared with bool only, and only for equality, since GLSL has no order on bool.
        if (boolA != boolB || (boolA && op != "==" && op != "!=")) {
            Error(e.line, e.column, "operator '" + op + "' cannot compare '" + TypeText(a.type) + "' and '" +
                                        TypeText(b.type) + "'");
            return Failed();
        }
        // Both sides get one base type: an int compared with a float is converted to float. When
        // neither is float, a's base serves for both, because mixed bool and int were refused
        // above.
        const Type::Base base = a.type.base == Type::Float || b.type.base == Type::Float ? Type::Float : a.type.base;
        r.type = Type::Scalar(Type::Bool);
        r.text = "(" + ConvertBase(a, base).text + " " + op + " " + ConvertBase(b, base).text + ")";
        return r;
    }
    Type t;
    if (!ArithmeticType(a, b, &t, e.line, e.column, op.c_str()))
        return Failed();
    // Both operands are brought to the common type, so a scalar is widened and a longer vector cut
    // to the shorter before the operator is written.
    const Value ca = Convert(a, t, false, e.line, e.column);
    const Value cb = Convert(b, t, false, e.line, e.column);
    r.type = t;
    r.text = "(" + ca.text + " " + op + " " + cb.text + ")";
    return r;
}

// Checks the target before it converts the value: it must be an lvalue, not const and not an
// array. Compound operators also need a numeric target that is neither a matrix nor bool.
Value Translator::Assign(const Expr& e)
{
    const Value target = Expression(*e.operands[0]);
    const Value v = Expression(*e.operands[1]);
    if (target.type.IsError() || v.type.IsError())
        return Failed();
    if (!target.lvalue) {
        Error(e.line, e.column, "the left side of '" + e.text + "' cannot be assigned to");
        return Failed();
    }
    if (target.readOnly) {
        Error(e.line, e.column, "the left side of '" + e.text + "' is const");
        return Failed();
    }
    if (e.text != "=" && (!target.type.IsNumeric() || target.type.IsMatrix() || target.type.base == Type::Bool)) {
        Error(e.line, e.column, "operator '" + e.text + "' cannot be applied to '" + TypeText(target.type) + "'");
        return Failed();
    }
    if (target.type.arraySize) {
        Error(e.line, e.column, "arrays cannot be assigned");
        return Failed();
    }
    const Value c = Convert(v, target.type, false, e.line, e.column);
    if (c.type.IsError())
        return Failed();
    Value r;
    r.type = target.type;
    // `bare` is the assignment without outer parentheses; `text` wraps it so that it can stand as
    // an operand, where the low precedence of '=' would otherwise regroup the expression.
    r.bare = target.text + " " + e.text + " " + c.text;
    r.text = "(" + r.bare + ")";
    return r;
}

// Looks for a user function first, then a variable, then an intrinsic. A user function therefore
// replaces an intrinsic of the same name, and a variable hides one.
Value Translator::Call(const Expr& e)
{
    std::vector<Value> args;
    bool failed = false;
    // Each argument is translated even after one has failed, so that the faults in all of them are
    // reported.
    for (const auto& operand : e.operands) {
        args.push_back(Expression(*operand));
        failed = failed || args.back().type.IsError();
    }
    const auto user = m_functions.find(e.text);
    if (user == m_functions.end()) {
        if (Lookup(e.text)) {
            Error(e.line, e.column, "'" + e.text + "' is not a function");
            return Failed();
        }
        bool found = false;
        Value r = failed ? Failed() : Intrinsic(e, args, &found);
        if (!found)
            Error(e.line, e.column, "undeclared identifier '" + e.text + "'");
        return r;
    }
    const FunctionInfo& f = user->second;
    if (args.size() != f.parameters.size()) {
        Error(e.line, e.column, "function '" + e.text + "' takes " + Format("%d", static_cast<int>(f.parameters.size())) +
                                    " arguments, not " + Format("%d", static_cast<int>(args.size())));
        return Failed();
    }
    if (failed)
        return Failed();
    Value r;
    r.type = f.returnType;
    r.text = GlslName(e.text) + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        const Type& p = f.parameters[i];
        const Expr& at = *e.operands[i];
        Value a;
        // An array is not converted: its type must equal the parameter's. A uniform array is first
        // built out of its registers, while an array that already has GLSL text is passed as it
        // is.
        if (p.arraySize) {
            if (args[i].uniformArray && args[i].uniformArray->type == p)
                a = UniformArrayArgument(*args[i].uniformArray, at.line, at.column);
            else if (!args[i].uniformArray && args[i].type == p)
                a = args[i];
            else
                Error(at.line, at.column, "argument " + Format("%d", static_cast<int>(i + 1)) + " of '" + e.text +
                                              "' must be a '" + TypeText(p) + "'");
        } else {
            a = Convert(args[i], p, false, at.line, at.column);
        }
        if (a.type.IsError())
            return Failed();
        r.text += (i ? ", " : "") + a.text;
    }
    r.text += ")";
    return r;
}

// Checks and writes the intrinsics, one block for a name or a group of like ones. *found is
// cleared only on the last path, where no name matched, so a caller can tell an unknown name from
// an intrinsic that refused its arguments.
Value Translator::Intrinsic(const Expr& e, const std::vector<Value>& args, bool* found)
{
    *found = true;
    const std::string& name = e.text;
    const auto count = [&](size_t n) {
        if (args.size() == n)
            return true;
        Error(e.line, e.column, "intrinsic '" + name + "' takes " + Format("%d", static_cast<int>(n)) + " arguments");
        return false;
    };
    // Refuses bool and uniform arrays for the intrinsics that use it, and matrices unless the
    // caller allows them; only mul does.
    const auto numeric = [&](const Value& v, bool allowMatrix) {
        if (v.type.IsNumeric() && !v.uniformArray && v.type.base != Type::Bool && (allowMatrix || !v.type.IsMatrix()))
            return true;
        Error(e.line, e.column, "intrinsic '" + name + "' cannot take a '" + TypeText(v.type) + "'");
        return false;
    };
    const auto asFloat = [&](const Value& v) { return ConvertBase(v, Type::Float); };
    Value r;
    if (name == "mul") {
        if (!count(2) || !numeric(args[0], true) || !numeric(args[1], true))
            return Failed();
        // The inner sizes must agree and the outer one is left. A vector on the left needs as many
        // components as the matrix has rows: float4 by float4x3 gives float3. A vector on the
        // right needs as many as it has columns: float4x3 by float3 gives float4.
        const Type& a = args[0].type;
        const Type& b = args[1].type;
        if (!a.IsMatrix() && b.IsMatrix() && a.cols == b.rows) {
            r.type = Type::Vector(Type::Float, b.cols);
        } else if (a.IsMatrix() && !b.IsMatrix() && b.cols == a.cols) {
            r.type = Type::Vector(Type::Float, a.rows);
        } else {
            Error(e.line, e.column, "mul of '" + TypeText(a) + "' and '" + TypeText(b) + "' is not supported");
            return Failed();
        }
        r.text = "(" + asFloat(args[0]).text + " * " + asFloat(args[1]).text + ")";
        return r;
    }
    if (name == "dot" || name == "max" || name == "min" || name == "pow") {
        Type t;
        if (!count(2) || !numeric(args[0], false) || !numeric(args[1], false) ||
            !ArithmeticType(args[0], args[1], &t, e.line, e.column, name.c_str()))
            return Failed();
        if (name == "dot" && !t.IsVector()) {
            Error(e.line, e.column, "intrinsic 'dot' takes vectors");
            return Failed();
        }
        // GLSL has dot and pow for floating-point types only, so int arguments are converted. max
        // and min exist for int too and keep the common type.
        if (name == "dot" || name == "pow")
            t.base = Type::Float;
        const Value a = Convert(args[0], t, false, e.line, e.column);
        const Value b = Convert(args[1], t, false, e.line, e.column);
        r.type = name == "dot" ? Type::Scalar(Type::Float) : t;
        r.text = name + "(" + a.text + ", " + b.text + ")";
        return r;
    }
    if (name == "normalize" || name == "length" || name == "saturate" || name == "exp") {
        if (!count(1) || !numeric(args[0], false))
            return Failed();
        if (name == "normalize" && !args[0].type.IsVector()) {
            Error(e.line, e.column, "intrinsic 'normalize' takes a vector");
            return Failed();
        }
        const Value a = asFloat(args[0]);
        r.type = name == "length" ? Type::Scalar(Type::Float) : a.type;
        // GLSL has no saturate. clamp takes scalar bounds for a vector and applies them to each
        // component; the argument is already float, as the bounds are.
        r.text = name == "saturate" ? "clamp(" + a.text + ", 0.0, 1.0)" : name + "(" + a.text + ")";
        return r;
    }
    if (name == "tex2D") {
        if (!count(2))
            return Failed();
        if (args[0].type.kind != Type::Sampler) {
            Error(e.line, e.column, "the first argument of 'tex2D' must be a sampler");
            return Failed();
        }
        if (!m_profile.pixel) {
            Error(e.line, e.column, "'tex2D' is only available in pixel programs");
            return Failed();
        }
        const Value uv = Convert(args[1], Type::Vector(Type::Float, 2), false, e.line, e.column);
        if (uv.type.IsError())
            return Failed();
        r.type = Type::Vector(Type::Float, 4);
        r.text = "texture(" + args[0].text + ", " + uv.text + ")";
        return r;
    }
    if (name == "D3DCOLORtoUBYTE4") {
        if (!count(1))
            return Failed();
        const Value c = Convert(args[0], Type::Vector(Type::Float, 4), false, e.line, e.column);
        if (c.type.IsError())
            return Failed();
        // The colour's bytes in memory order, as Direct3D swizzles a D3DCOLOR input.
        r.type = Type::Vector(Type::Int, 4);
        // ivec4 drops the fraction. The factor lies just above 255, so a byte n stored as n / 255
        // comes out slightly above n and is cut to n, where a product rounded just below n would
        // be cut to n - 1.
        r.text = "ivec4(" + c.text + ".zyxw * 255.001953)";
        return r;
    }
    *found = false;
    return Failed();
}

// Builds a scalar or vector from parts whose components must add up exactly: float4(v.xyz, 1) has
// 3 + 1 = 4 and passes, while float3(1) has one and is refused. Each part is converted to the
// target's base type.
Value Translator::Construct(const Expr& e)
{
    const Type t = ResolveType(e.type, false);
    if (t.IsError())
        return Failed();
    if (!t.IsNumeric() || t.IsMatrix()) {
        Error(e.line, e.column, "'" + TypeText(t) + "' has no constructor" +
                                    (t.kind == Type::Struct ? std::string("; cast 0 to it to clear one") : ""));
        return Failed();
    }
    Value r;
    r.type = t;
    r.text = GlslType(t) + "(";
    int components = 0;
    bool failed = false;
    for (size_t i = 0; i < e.operands.size(); ++i) {
        const Value a = Expression(*e.operands[i]);
        if (a.type.IsError()) {
            failed = true;
            continue;
        }
        if (!a.type.IsNumeric() || a.type.IsMatrix() || a.uniformArray) {
            Error(e.operands[i]->line, e.operands[i]->column,
                  "'" + TypeText(a.type) + "' cannot be part of a '" + TypeText(t) + "'");
            failed = true;
            continue;
        }
        components += a.type.Size();
        r.text += (i ? ", " : "") + ConvertBase(a, t.base).text;
    }
    // This comes before the count is tested, because skipped operands added nothing to it and
    // would cause a second, misleading message.
    if (failed)
        return Failed();
    if (components != t.Size()) {
        Error(e.line, e.column, "'" + TypeText(t) + "' takes " + Format("%d components, not %d", t.Size(), components));
        return Failed();
    }
    r.text += ")";
    return r;
}

// Selects a struct member, or a swizzle of a scalar or vector. Arrays are refused first, as they
// must be indexed before a member can be taken.
Value Translator::Member(const Expr& e)
{
    const Value base = Expression(*e.operands[0]);
    if (base.type.IsError())
        return Failed();
    if (base.uniformArray || base.type.arraySize) {
        Error(e.line, e.column, "an array has no member '" + e.text + "'");
        return Failed();
    }
    if (base.type.kind == Type::Struct) {
        for (const StructInfo::Member& m : base.type.record->members) {
            if (m.name != e.text)
                continue;
            // Copying the base keeps its lvalue and readOnly marks, so a member can be assigned
            // exactly when the struct it belongs to can.
            Value r = base;
            r.type = m.type;
            r.text = base.text + "." + GlslName(m.name);
            r.literal = false;
            return r;
        }
        Error(e.line, e.column, "'" + base.type.record->name + "' has no member '" + e.text + "'");
        return Failed();
    }
    if (!base.type.IsNumeric() || base.type.IsMatrix()) {
        Error(e.line, e.column, "'." + e.text + "' cannot be applied to a '" + TypeText(base.type) + "'");
        return Failed();
    }
    // A swizzle: xyzw or rgba letters, one to four, within the vector.
    const std::string& s = e.text;
    const char* sets[] = {"xyzw", "rgba"};
    std::string normal;
    bool repeated = false;
    unsigned seen = 0;
    // Each set is tried from a clean state and must match every letter, so mixed names such as
    // "xg" fail in both. A match is rewritten in xyzw letters: "bgr" becomes "zyx".
    for (const char* set : sets) {
        normal.clear();
        repeated = false;
        seen = 0;
        for (char c : s) {
            const char* at = nullptr;
            for (int k = 0; k < 4; ++k)
                if (set[k] == c)
                    at = set + k;
            if (!at) {
                normal.clear();
                break;
            }
            const int k = static_cast<int>(at - set);
            // The letter must lie within the vector: 'z' is k = 2, which a two-component vector
            // does not have.
            if (k >= base.type.cols) {
                normal.clear();
                break;
            }
            // `seen` has one bit per component. For "xyx" it goes from 1 to 3, and the second x
            // finds its bit already set.
            repeated = repeated || (seen & (1u << k));
            seen |= 1u << k;
            normal += "xyzw"[k];
        }
        if (!normal.empty())
            break;
    }
    // `normal` is empty when neither set matched. The length is tested here because the loop
    // accepts any number of letters.
    if (normal.empty() || s.size() > 4) {
        Error(e.line, e.column, "invalid swizzle '" + s + "' of a '" + TypeText(base.type) + "'");
        return Failed();
    }
    Value r = base;
    r.literal = false;
    const int n = static_cast<int>(normal.size());
    r.type = n == 1 ? Type::Scalar(base.type.base) : Type::Vector(base.type.base, n);
    // GLSL cannot assign to a swizzle that names a component twice, such as v.xx, since one
    // component would get two values.
    r.lvalue = base.lvalue && !repeated;
    // A scalar has no swizzle in many GLSL versions. One letter is the scalar itself and keeps its
    // lvalue mark; more letters repeat it through a constructor, as f.xxx becomes a
    // three-component vector, and that cannot be assigned to.
    if (base.type.IsScalar()) {
        r.text = n == 1 ? base.text : GlslType(r.type) + "(" + base.text + ")";
        r.lvalue = base.lvalue && n == 1;
    } else {
        r.text = base.text + "." + normal;
    }
    return r;
}

// Indexes arrays only; vectors and matrices are refused. Uniform arrays go to UniformElement, as
// they exist in registers and not as a GLSL array.
Value Translator::Index(const Expr& e)
{
    const Value base = Expression(*e.operands[0]);
    const Value index = Expression(*e.operands[1]);
    if (base.type.IsError() || index.type.IsError())
        return Failed();
    if (base.uniformArray)
        return UniformElement(*base.uniformArray, index, e.line, e.column);
    if (!base.type.arraySize) {
        Error(e.line, e.column, "a '" + TypeText(base.type) + "' cannot be indexed");
        return Failed();
    }
    const Value i = Convert(index, Type::Scalar(Type::Int), false, e.line, e.column);
    if (i.type.IsError())
        return Failed();
    const int n = base.type.arraySize;
    if (i.literal && (i.number < 0 || i.number >= n)) {
        Error(e.line, e.column, Format("index %d is out of bounds of an array of %d", static_cast<int>(i.number), n));
        return Failed();
    }
    // The element inherits the array's lvalue and readOnly marks, so it can be written when the
    // array itself is a variable that is not const.
    Value r = base;
    r.type = base.type.Element();
    // A literal was checked above and needs no clamp. Otherwise the index is held within the array
    // for reads and writes alike: with four elements, i = 7 reaches element 3.
    r.text = base.text + "[" + (i.literal ? i.text : "clamp(" + i.text + Format(", 0, %d)", n - 1)) + "]";
    return r;
}

} // namespace compat::d3dx9::hlsl
