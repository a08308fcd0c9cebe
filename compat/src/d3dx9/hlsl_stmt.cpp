// Declarations and statements of the HLSL translator: structures, uniforms bound to registers,
// functions with their scopes, and the statements of the subset (blocks, declarations, expressions,
// if and return). Locals without an initialiser start at zero, so no program reads undefined values.
#include "hlsl_translate.h"

#include "glsl_text.h"

namespace compat::d3dx9::hlsl {

// Searches from the innermost scope outwards and then the globals, so a local hides a global of
// the same name. Functions and structures are not found here. The pointer leads into the scope's
// own table and must not be kept once that scope is popped.
Symbol* Translator::Lookup(const std::string& name)
{
    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
        const auto found = scope->find(name);
        if (found != scope->end())
            return &found->second;
    }
    const auto global = m_globals.find(name);
    return global == m_globals.end() ? nullptr : &global->second;
}

// True (after reporting) when the name is taken where a new declaration would go.
bool Translator::Declared(const std::string& name, int line, int column, bool scopeOnly)
{
    bool taken;
    // Only the innermost scope counts for locals and parameters, so a local may reuse the name of
    // a global or of an outer local. At top level, globals, functions and structures share one set
    // of names.
    if (scopeOnly)
        taken = !m_scopes.empty() && m_scopes.back().count(name);
    else
        taken = m_globals.count(name) || m_functions.count(name) || m_structNames.count(name);
    if (taken)
        Error(line, column, "redefinition of '" + name + "'");
    return taken;
}

// Writes the GLSL structure and records its members in the same order. Errors in a member are
// reported but do not stop the loop, so one pass shows them all.
void Translator::Structure(const StructDecl& s)
{
    if (Declared(s.name, s.line, s.column, false))
        return;
    auto info = std::make_unique<StructInfo>();
    info->name = s.name;
    std::string text = "struct " + GlslName(s.name) + " {\n";
    for (const Field& f : s.fields) {
        StructInfo::Member m;
        m.name = f.name;
        m.semantic = f.semantic;
        m.type = ResolveType(f.type, false);
        if (m.type.kind == Type::Sampler) {
            Error(f.line, f.column, "samplers cannot be structure members");
            m.type = Type();
        }
        for (const StructInfo::Member& other : info->members)
            if (other.name == f.name)
                Error(f.line, f.column, "redefinition of member '" + f.name + "'");
        text += "    " + GlslType(m.type) + " " + GlslName(m.name) + ";\n";
        info->members.push_back(m);
    }
    if (info->members.empty())
        Error(s.line, s.column, "structure '" + s.name + "' has no members");
    m_out += text + "};\n";
    // The raw pointer must be taken before the move below empties info. m_structs owns the object;
    // the name table only refers to it.
    m_structNames[s.name] = info.get();
    m_structs.push_back(std::move(info));
}

// Checks the binding and records the symbol, but writes no GLSL here.
void Translator::GlobalVariable(const Global& g)
{
    if (Declared(g.name, g.line, g.column, false))
        return;
    Symbol s;
    s.kind = Symbol::Uniform;
    s.name = g.name;
    s.type = ResolveType(g.type, false);
    s.type.arraySize = g.arraySize;
    s.registerFile = g.registerFile;
    s.registerIndex = g.registerIndex;
    s.line = g.line;
    s.column = g.column;
    // Blanks the type as well as reporting. The symbol is still stored at the end, so later uses
    // find the name instead of being reported as unknown.
    const auto refuse = [&](const std::string& why) {
        Error(g.line, g.column, "'" + g.name + "' " + why);
        s.type = Type();
    };
    if (s.type.kind == Type::Sampler) {
        // The tests run from the file to the array size to the index, and only a sampler passing
        // all three enters m_samplers. s15 is accepted, s16 is refused.
        if (g.registerFile != 's')
            refuse("needs a sampler register such as register(s0)");
        else if (g.arraySize)
            refuse("cannot be an array of samplers");
        else if (g.registerIndex >= 16)
            refuse(Format("is bound to s%d; samplers go up to s15", g.registerIndex));
        else
            m_samplers.insert(g.registerIndex);
    } else if (s.type.kind == Type::Struct) {
        refuse("cannot be a uniform structure");
    } else if (s.type.kind == Type::Numeric) {
        // The base type is tested first, so "int n : register(c0)" is refused for its type
        // although its register is valid.
        if (s.type.base != Type::Float)
            refuse("must be of a float type to live in constant registers");
        else if (g.registerFile != 'c')
            refuse(g.registerFile ? "needs a constant register such as register(c0)"
                                  : "needs a register binding such as register(c0)");
    }
    m_globals[g.name] = s;
}

// The name enters m_functions only after the body has been translated, so a function is not in the
// table while its own body is processed; GLSL does not allow recursion.
void Translator::FunctionDefinition(const Function& f)
{
    if (Declared(f.name, f.line, f.column, false))
        return;
    FunctionInfo info;
    // Points into the parsed program, which must therefore outlive this entry.
    info.decl = &f;
    info.returnType = ResolveType(f.returnType, true);
    if (info.returnType.kind == Type::Sampler)
        Error(f.returnType.line, f.returnType.column, "functions cannot return samplers");
    // Starts afresh with a single scope, which holds the parameters.
    m_scopes.clear();
    m_scopes.emplace_back();
    std::string head = GlslType(info.returnType) + " " + GlslName(f.name) + "(";
    for (size_t i = 0; i < f.parameters.size(); ++i) {
        const Parameter& p = f.parameters[i];
        Symbol s;
        s.kind = Symbol::Parameter;
        s.name = p.name;
        s.isConst = p.isConst;
        s.type = ResolveType(p.type, false);
        s.type.arraySize = p.arraySize;
        if (s.type.kind == Type::Sampler) {
            Error(p.line, p.column, "samplers cannot be parameters");
            s.type = Type();
        }
        if (!Declared(p.name, p.line, p.column, true))
            m_scopes.back()[p.name] = s;
        // Added even for a duplicate name, so the list keeps one type per declared parameter, in
        // order.
        info.parameters.push_back(s.type);
        head += (i ? ", " : "") + GlslType(s.type) + " " + GlslName(p.name) +
                (p.arraySize ? Format("[%d]", p.arraySize) : "");
    }
    m_out += head + ") {\n";
    // Lets the Return case see the result type. info is a local, so the pointer is reset before
    // this method ends.
    m_pFunction = &info;
    m_indent = "    ";
    // Walks the body's statements directly instead of passing the block to Statement. That opens
    // no second scope, so a top-level local named like a parameter is reported as a redefinition.
    for (const auto& s : f.body->body)
        Statement(*s);
    m_indent.clear();
    m_pFunction = nullptr;
    m_scopes.clear();
    m_out += "}\n";
    // An unresolved return type is skipped, as it was already a problem of its own.
    if (info.returnType.kind != Type::Void && !info.returnType.IsError() && !Returns(*f.body))
        Error(f.line, f.column, "'" + f.name + "': not all control paths return a value");
    m_functions[f.name] = info;
}

// Looks at structure only, not at conditions. A block returns if one of its statements does; an
// "if" returns only with an "else" and when both branches do. So "if (a) return 1;" alone does not
// count, but followed by "return 2;" the block does.
bool Translator::Returns(const Stmt& s) const
{
    switch (s.kind) {
    case Stmt::Return: return true;
    case Stmt::Block:
        for (const auto& child : s.body)
            if (child && Returns(*child))
                return true;
        return false;
    case Stmt::If: return s.body.size() == 2 && s.body[0] && s.body[1] && Returns(*s.body[0]) && Returns(*s.body[1]);
    default: return false;
    }
}

// Writes a statement's GLSL through Line. Each scope pushed here is popped in the same case,
// together with its four spaces of indent.
void Translator::Statement(const Stmt& s)
{
    switch (s.kind) {
    case Stmt::Empty: return;
    case Stmt::Block:
        if (s.name == "declarations") { // several declarators of one statement: no scope of their own
            for (const auto& child : s.body)
                Statement(*child);
            return;
        }
        Line("{");
        m_scopes.emplace_back();
        m_indent += "    ";
        for (const auto& child : s.body)
            if (child)
                Statement(*child);
        m_indent.resize(m_indent.size() - 4);
        m_scopes.pop_back();
        Line("}");
        return;
    case Stmt::Declare: Declare(s); return;
    case Stmt::Evaluate: {
        const Value v = Expression(*s.value);
        if (!v.type.IsError() && !v.uniformArray)
            Line((v.bare.empty() ? v.text : v.bare) + ";");
        return;
    }
    case Stmt::If: {
        const Value c = Expression(*s.value);
        // Stands in when the condition is faulty, so that the branches are still translated and
        // their own errors reported.
        std::string condition = "false";
        if (!c.type.IsError()) {
            if (!c.type.IsScalar())
                Error(s.value->line, s.value->column, "the condition of 'if' must be a scalar, not '" +
                                                          TypeText(c.type) + "'");
            else
                condition = ConvertBase(c, Type::Bool).text;
        }
        // One pass without an "else", two with it. Each branch has its own scope, even without
        // braces in the source.
        for (size_t branch = 0; branch < s.body.size(); ++branch) {
            Line(branch == 0 ? "if (" + condition + ") {" : "} else {");
            m_scopes.emplace_back();
            m_indent += "    ";
            const Stmt* body = s.body[branch].get();
            // The braces are already written and the scope is open, so the block's children are
            // taken directly. The empty name rules out a group of declarations, which goes through
            // Statement and lands in this same scope.
            if (body && body->kind == Stmt::Block && body->name.empty()) {
                for (const auto& child : body->body) // the branch's own braces
                    if (child)
                        Statement(*child);
            } else if (body) {
                Statement(*body);
            }
            m_indent.resize(m_indent.size() - 4);
            m_scopes.pop_back();
        }
        Line("}");
        return;
    }
    // A missing value is an error only if the function has a result type, and a value is an error
    // in a void function. Otherwise the value is converted to the declared type before it is
    // written.
    case Stmt::Return: {
        const Type& want = m_pFunction->returnType;
        if (!s.value) {
            if (want.kind != Type::Void && !want.IsError())
                Error(s.line, s.column, "the function must return a '" + TypeText(want) + "'");
            Line("return;");
            return;
        }
        if (want.kind == Type::Void) {
            Error(s.line, s.column, "a void function cannot return a value");
            return;
        }
        const Value v = Convert(Expression(*s.value), want, false, s.value->line, s.value->column);
        if (!v.type.IsError())
            Line("return " + v.text + ";");
        return;
    }
    }
}

// Needs an open scope to put the name in; FunctionDefinition provides the first.
void Translator::Declare(const Stmt& s)
{
    Type t = ResolveType(s.type, false);
    if (s.arraySize) {
        Error(s.line, s.column, "local arrays are not supported");
        t = Type();
    } else if (t.kind == Type::Sampler) {
        Error(s.line, s.column, "samplers cannot be local variables");
        t = Type();
    }
    Value init;
    if (s.value) {
        // Translated before the name is added to the scope, so in "float x = x;" the right-hand x
        // is the outer one. This also runs for a faulty type, so errors in the initialiser are
        // still found.
        init = Convert(Expression(*s.value), t, false, s.value->line, s.value->column);
    } else if (!t.IsError()) {
        // Builds the value a literal 0 in the source would give and converts it to the declared
        // type, so vectors and other types take the same path as written initialisers.
        Value zero;
        zero.type = Type::Scalar(Type::Int);
        zero.literal = true;
        zero.text = "0";
        init = Convert(zero, t, true, s.line, s.column);
    }
    if (!Declared(s.name, s.line, s.column, true)) {
        Symbol sym;
        sym.kind = Symbol::Local;
        sym.name = s.name;
        sym.type = t;
        // Constness is kept in the symbol only; the GLSL line below is written without "const".
        sym.isConst = s.isConst;
        m_scopes.back()[s.name] = sym;
    }
    if (!t.IsError() && !init.type.IsError())
        Line(GlslType(t) + " " + GlslName(s.name) + " = " + init.text + ";");
}

} // namespace compat::d3dx9::hlsl
