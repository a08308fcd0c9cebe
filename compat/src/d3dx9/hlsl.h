// The HLSL compiler: the subset the engine's mesh-shader generator writes, lexed with its #define
// macros (hlsl_lex.cpp), parsed into a tree (hlsl_parse.cpp), then type-checked and written out as a
// GLSL 3.30 stage on the device's interface (hlsl_glsl.cpp, hlsl_entry.cpp). Faults are reported as
// "(line,column): error: ..." lines and never end the process.
#pragma once

#include "compat/d3d9.h"

#include <memory>
#include <string>
#include <vector>

namespace compat::d3dx9::hlsl {

// Collects error lines; beyond the limit one closing line is added and the rest dropped.
class Diagnostics {
public:
    explicit Diagnostics(std::string* out) : m_out(out) {}
    void Error(int line, int column, const std::string& text);
    int Count() const { return m_count; }

private:
    std::string* m_out;
    int m_count = 0;
};

struct Token {
    enum Kind { End, Identifier, Int, Float, Punct } kind = End;
    std::string text;
    double value = 0; // Int and Float
    int line = 1, column = 1;
};

// The whole text as tokens, macros expanded, ending with one End token. False after errors.
bool Lex(const char* text, size_t length, std::vector<Token>* tokens, Diagnostics& diagnostics);

// Syntax tree. Types are kept as written and resolved by the translator.

struct TypeName {
    std::string name; // "float4", "float4x3", a struct name, "sampler", "void"
    int line = 0, column = 0;
};

struct Expr {
    enum Kind {
        IntLiteral, FloatLiteral, BoolLiteral, Name, Unary, Binary, Assign, Call, Construct, Cast, Member, Index,
    } kind;
    int line = 0, column = 0;
    std::string text; // name, operator, member or function
    double value = 0;
    TypeName type; // Construct and Cast
    std::vector<std::unique_ptr<Expr>> operands;
};

struct Stmt {
    enum Kind { Block, Declare, Evaluate, If, Return, Empty } kind;
    int line = 0, column = 0;
    std::vector<std::unique_ptr<Stmt>> body; // Block; If: then [, else]
    TypeName type;                           // Declare
    std::string name;                        // Declare
    int arraySize = 0;                       // Declare (refused by the translator)
    bool isConst = false;                    // Declare
    std::unique_ptr<Expr> value;             // Declare initialiser, Evaluate, If condition, Return value
};

struct Field {
    TypeName type;
    std::string name;
    std::string semantic; // empty: none
    int line = 0, column = 0;
};

struct StructDecl {
    std::string name;
    int line = 0, column = 0;
    std::vector<Field> fields;
};

struct Parameter {
    TypeName type;
    std::string name;
    std::string semantic;
    int arraySize = 0;
    bool isConst = false;
    int line = 0, column = 0;
};

struct Function {
    TypeName returnType;
    std::string name;
    std::string semantic; // of the return value
    std::vector<Parameter> parameters;
    std::unique_ptr<Stmt> body;
    int line = 0, column = 0;
};

struct Global {
    TypeName type;
    std::string name;
    int arraySize = 0;
    char registerFile = 0; // 'c' or 's'; 0 without a binding
    int registerIndex = 0;
    int line = 0, column = 0;
};

struct TopLevel {
    enum Kind { Struct, Variable, Function } kind;
    size_t index; // into the list of its kind
};

struct Program {
    std::vector<StructDecl> structs;
    std::vector<Global> globals;
    std::vector<Function> functions;
    std::vector<TopLevel> order; // declarations in text order
};

bool Parse(const std::vector<Token>& tokens, Program* program, Diagnostics& diagnostics);

// The stage a profile compiles for, with its Direct3D version token; false for an unknown profile.
struct Profile {
    bool pixel = false;
    DWORD version = 0;
    int constantRegisters = 0;
};
bool FindProfile(const char* name, Profile* profile);

// Type-checks the program and writes the GLSL stage whose entry point is the named function.
bool Translate(const Program& program, const char* entry, const Profile& profile, std::string* glsl,
               Diagnostics& diagnostics);

// Lex, parse and translate in one; errors go to the text.
bool Compile(const char* text, size_t length, const char* entry, const char* profileName, Profile* profile,
             std::string* glsl, std::string* errors);

} // namespace compat::d3dx9::hlsl
