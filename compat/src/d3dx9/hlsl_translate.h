// Inside the HLSL translator: the types it checks, the values its expressions give, and the one class
// that walks the tree. Types and conversions live in hlsl_types.cpp, expressions and intrinsics in
// hlsl_expr.cpp, statements and declarations in hlsl_stmt.cpp, the entry point in hlsl_entry.cpp.
#pragma once

#include "hlsl.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace compat::d3dx9::hlsl {

struct StructInfo;

struct Type {
    enum Kind { Error, Void, Numeric, Struct, Sampler } kind = Error;
    enum Base { Float, Int, Bool } base = Float;
    // Scalars are 1 x 1 and vectors 1 x n; matrices have rows and columns as HLSL counts them.
    int rows = 1, cols = 1;
    bool matrix = false;
    const StructInfo* record = nullptr;
    int arraySize = 0; // 0: not an array

    static Type Scalar(Base b) { Type t; t.kind = Numeric; t.base = b; return t; }
    static Type Vector(Base b, int n) { Type t = Scalar(b); t.cols = n; return t; }
    static Type Matrix(int r, int c) { Type t = Scalar(Float); t.rows = r; t.cols = c; t.matrix = true; return t; }
    static Type VoidType() { Type t; t.kind = Void; return t; }

    bool IsError() const { return kind == Error; }
    bool IsNumeric() const { return kind == Numeric && arraySize == 0; }
    bool IsScalar() const { return IsNumeric() && !matrix && cols == 1; }
    bool IsVector() const { return IsNumeric() && !matrix && cols > 1; }
    bool IsMatrix() const { return IsNumeric() && matrix; }
    int Size() const { return rows * cols; } // components
    bool operator==(const Type& o) const
    {
        return kind == o.kind && base == o.base && rows == o.rows && cols == o.cols && matrix == o.matrix &&
               record == o.record && arraySize == o.arraySize;
    }
    bool operator!=(const Type& o) const { return !(*this == o); }
    Type Element() const { Type t = *this; t.arraySize = 0; return t; }
};

struct StructInfo {
    std::string name;
    struct Member {
        std::string name, semantic;
        Type type;
    };
    std::vector<Member> members;
};

// HLSL spelling of a type, for messages.
std::string TypeText(const Type& t);
// GLSL spelling of a type without its array size.
std::string GlslType(const Type& t);
std::string GlslName(const std::string& hlslName); // user names get a prefix GLSL cannot clash with

struct Value {
    Type type;
    std::string text;     // GLSL, safe to use as an operand
    std::string bare;     // an assignment's text without the parentheses, for statements
    bool lvalue = false;
    bool readOnly = false; // an lvalue that may not be written (const)
    bool literal = false;  // a number written in the text (folded through unary minus and conversions)
    double number = 0;
    const struct Symbol* uniformArray = nullptr; // a whole uniform array, before indexing
};

struct Symbol {
    enum Kind { Local, Parameter, Uniform } kind = Local;
    std::string name;
    Type type;
    bool isConst = false;
    char registerFile = 0;
    int registerIndex = 0;
    int line = 0, column = 0;
};

struct FunctionInfo {
    const Function* decl = nullptr;
    Type returnType;
    std::vector<Type> parameters;
};

class Translator {
public:
    Translator(const Program& program, const Profile& profile, Diagnostics& diagnostics)
        : m_program(program), m_profile(profile), m_diagnostics(diagnostics)
    {
    }

    bool Run(const char* entry, std::string* glsl);

private:
    // Types (hlsl_types.cpp).
    Type ResolveType(const TypeName& name, bool allowVoid);
    Value Convert(const Value& v, const Type& to, bool explicitCast, int line, int column);
    Value ConvertBase(const Value& v, Type::Base base);
    Value Failed() const { return Value(); }
    void Error(int line, int column, const std::string& text) { m_diagnostics.Error(line, column, text); }

    // Expressions (hlsl_expr.cpp).
    Value Expression(const Expr& e);
    Value Literal(const Expr& e);
    Value NameValue(const Expr& e);
    Value UniformValue(const Symbol& s, int line, int column);
    Value UniformElement(const Symbol& s, const Value& index, int line, int column);
    Value UniformArrayArgument(const Symbol& s, int line, int column);
    bool CheckRegisters(const Symbol& s, int line, int column);
    Value Unary(const Expr& e);
    Value Binary(const Expr& e);
    Value Assign(const Expr& e);
    Value Call(const Expr& e);
    Value Intrinsic(const Expr& e, const std::vector<Value>& args, bool* found);
    Value Construct(const Expr& e);
    Value Member(const Expr& e);
    Value Index(const Expr& e);
    // The common type of two arithmetic operands (scalar broadcast, vector truncation).
    bool ArithmeticType(const Value& a, const Value& b, Type* out, int line, int column, const char* op);

    // Statements and declarations (hlsl_stmt.cpp).
    void Structure(const StructDecl& s);
    void GlobalVariable(const Global& g);
    void FunctionDefinition(const Function& f);
    void Statement(const Stmt& s);
    void Declare(const Stmt& s);
    bool Returns(const Stmt& s) const;
    void Line(const std::string& text) { m_out += m_indent + text + "\n"; }
    Symbol* Lookup(const std::string& name);
    bool Declared(const std::string& name, int line, int column, bool scopeOnly);

    // The entry point (hlsl_entry.cpp).
    void EntryPoint(const FunctionInfo& f, std::string* main, std::string* inputs);

    const Program& m_program;
    const Profile& m_profile;
    Diagnostics& m_diagnostics;
    std::vector<std::unique_ptr<StructInfo>> m_structs;
    std::map<std::string, StructInfo*> m_structNames;
    std::map<std::string, Symbol> m_globals;
    std::map<std::string, FunctionInfo> m_functions;
    std::vector<std::map<std::string, Symbol>> m_scopes;
    const FunctionInfo* m_pFunction = nullptr; // being translated
    std::string m_out;       // structs and functions
    std::string m_helpers;   // accessors of the uniform arrays in use
    std::set<std::string> m_helpersMade;
    std::set<int> m_samplers;
    std::set<std::string> m_reported; // uniforms whose registers were found out of range
    std::string m_indent;
};

} // namespace compat::d3dx9::hlsl
