// The HLSL parser: recursive descent over the tokens into the tree of hlsl.h. The first syntax error
// is reported and ends the parse; nesting is bounded so that no text can exhaust the stack.
#include "hlsl.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace compat::d3dx9::hlsl {

namespace {

// Bounds the depth of the tree as well as the recursion: chains of operators count one level per
// operator, since the translator walks them recursively.
constexpr int kMaxDepth = 1000;

// Accepts a scalar base alone, with one digit from 1 to 4 ("float3"), or with rows x columns
// ("float4x4"). "float5" matches the base, but its rest "5" fits no form, so it ends at the last
// test and is refused.
bool IsBuiltinTypeName(const std::string& s)
{
    static const char* const kBases[] = {"float", "int", "bool", "half", "uint", "double"};
    for (const char* base : kBases) {
        const size_t n = std::strlen(base);
        if (s.compare(0, n, base) != 0)
            continue;
        const std::string rest = s.substr(n);
        if (rest.empty())
            return true;
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4')
            return true;
        if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' && rest[2] <= '4')
            return true;
    }
    return s == "void" || s == "sampler" || s == "sampler2D";
}

class Parser {
public:
    // Keeps references to the token list and the diagnostics, so both must outlive the parser.
    Parser(const std::vector<Token>& tokens, Program* program, Diagnostics& diagnostics)
        : m_tokens(tokens), m_program(program), m_diagnostics(diagnostics)
    {
    }

    bool Run();

private:
    // Looking past the end yields the last token, so lookahead needs no bounds check by the
    // caller. The list must not be empty; Parse checks that first.
    const Token& Peek(size_t ahead = 0) const
    {
        const size_t i = m_at + ahead;
        return i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
    }
    // Returns the current token and then advances, but stays put on the last one. The reference
    // points into the token list, not at the cursor, so it remains valid while parsing goes on.
    const Token& Next()
    {
        const Token& t = Peek();
        if (m_at + 1 < m_tokens.size())
            ++m_at;
        return t;
    }
    bool Is(const char* punct) const { return Peek().kind == Token::Punct && Peek().text == punct; }
    bool IsWord(const char* word, size_t ahead = 0) const
    {
        return Peek(ahead).kind == Token::Identifier && Peek(ahead).text == word;
    }
    bool Accept(const char* punct)
    {
        if (!Is(punct))
            return false;
        Next();
        return true;
    }
    // Records the first error and sets m_bFailed, which is never cleared. Nothing is thrown: the
    // callers test the flag or a false result and unwind by themselves.
    void Fail(const Token& at, const std::string& text)
    {
        // Errors met while unwinding are mostly consequences of the first one, so they are
        // dropped.
        if (m_bFailed)
            return;
        m_diagnostics.Error(at.line, at.column, text);
        m_bFailed = true;
    }
    // Reports the current token as the culprit without consuming it. For "return 1 }" the text
    // reads: syntax error: ';' expected, '}' found.
    void Unexpected(const char* wanted)
    {
        const Token& t = Peek();
        const std::string seen = t.kind == Token::End ? "the end of the text" : "'" + t.text + "'";
        Fail(t, std::string("syntax error: ") + wanted + " expected, " + seen + " found");
    }
    bool Expect(const char* punct)
    {
        if (Accept(punct))
            return true;
        // The temporary string lives until the end of the full expression, so the pointer is valid
        // throughout the call.
        Unexpected((std::string("'") + punct + "'").c_str());
        return false;
    }
    // On failure the outputs are left untouched. Keywords are Identifier tokens too and pass as
    // names here, so callers must test for keywords beforehand.
    bool ExpectIdentifier(std::string* name, int* line = nullptr, int* column = nullptr)
    {
        if (Peek().kind != Token::Identifier) {
            Unexpected("a name");
            return false;
        }
        const Token& t = Next();
        *name = t.text;
        if (line)
            *line = t.line;
        if (column)
            *column = t.column;
        return true;
    }
    // A structure's name counts only once StructDeclaration has finished with it, so whether a
    // name is read as a type depends on the order of the text.
    bool IsTypeName(const Token& t) const
    {
        return t.kind == Token::Identifier && (IsBuiltinTypeName(t.text) || m_structNames.count(t.text));
    }
    bool ParseType(TypeName* type);
    bool ParseArraySize(int* size);
    bool ParseSemantic(std::string* semantic);

    void TopLevelDecl();
    void StructDeclaration();
    void FunctionRest(const TypeName& type, const std::string& name, int line, int column);
    void GlobalRest(const TypeName& type, const std::string& name, int line, int column);

    std::unique_ptr<Stmt> Statement();
    std::unique_ptr<Stmt> BlockStatement();
    std::unique_ptr<Stmt> Declaration(bool isConst);

    std::unique_ptr<Expr> Expression();
    std::unique_ptr<Expr> Assignment();
    std::unique_ptr<Expr> BinaryLevel(int level);
    std::unique_ptr<Expr> UnaryExpression();
    std::unique_ptr<Expr> Postfix(std::unique_ptr<Expr> e);
    std::unique_ptr<Expr> Primary();
    // Gives the node the position of the token passed in; for operators that is the operator
    // itself, not its left operand.
    std::unique_ptr<Expr> Make(Expr::Kind kind, const Token& at)
    {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->line = at.line;
        e->column = at.column;
        return e;
    }
    // Bounds the recursion of one nested construct.
    struct Depth {
        // Counts the level even when it exceeds the limit, so that the destructor's decrement
        // balances in either case. It only raises the failure flag; the code that holds it must
        // test m_bFailed to stop descending. One pair of parentheses costs eight levels: one in
        // Assignment, six in BinaryLevel and one in UnaryExpression.
        explicit Depth(Parser& p) : parser(p)
        {
            if (++parser.m_depth > kMaxDepth)
                parser.Fail(parser.Peek(), "the text nests too deeply");
        }
        ~Depth() { --parser.m_depth; }
        Parser& parser;
    };
    // One level for each operator of a loop-built chain, given back when the chain is done.
    struct Chain {
        // A chain such as a + b + c is built in a loop without recursing, yet its tree gains a
        // level per operator. Add counts those levels, and they stay counted while later operands
        // are parsed.
        explicit Chain(Parser& p) : parser(p) {}
        void Add()
        {
            ++added;
            if (++parser.m_depth > kMaxDepth)
                parser.Fail(parser.Peek(), "the text nests too deeply");
        }
        // Gives back exactly what Add took, including the level that broke the limit.
        ~Chain() { parser.m_depth -= added; }
        Parser& parser;
        int added = 0;
    };

    const std::vector<Token>& m_tokens;
    // Index of the current token; Next keeps it within the list.
    size_t m_at = 0;
    Program* m_program;
    Diagnostics& m_diagnostics;
    // Once set, the loops stop and Run returns false.
    bool m_bFailed = false;
    // Shared by Depth and Chain, so recursion and operator chains draw on the same limit.
    int m_depth = 0;
    // Structures declared so far; needed to tell casts and constructors from parenthesised names
    // and calls.
    std::set<std::string> m_structNames;
};

// Takes any identifier as a type name without checking that it exists; the translator resolves it
// later through ResolveType.
bool Parser::ParseType(TypeName* type)
{
    if (Peek().kind != Token::Identifier) {
        Unexpected("a type");
        return false;
    }
    const Token& t = Next();
    type->name = t.text;
    type->line = t.line;
    type->column = t.column;
    return true;
}

// Having no brackets is a success with size 0. An explicit size must be at least 1, so 0 can only
// mean "not an array".
bool Parser::ParseArraySize(int* size)
{
    *size = 0;
    if (!Accept("["))
        return true;
    // Only a single integer literal is taken: "[2*4]" fails at the '*', where "]" is expected.
    if (Peek().kind != Token::Int) {
        Unexpected("an array size");
        return false;
    }
    const Token& n = Next();
    // Checked before the narrowing to int, which therefore stays in range.
    if (n.value < 1 || n.value > 65536) {
        Fail(n, "array size " + n.text + " is out of range");
        return false;
    }
    *size = static_cast<int>(n.value);
    return Expect("]");
}

// An empty result means that no semantic was given; a colon without a name after it is an error.
bool Parser::ParseSemantic(std::string* semantic)
{
    semantic->clear();
    if (!Accept(":"))
        return true;
    if (Peek().kind != Token::Identifier) {
        Unexpected("a semantic");
        return false;
    }
    *semantic = Next().text;
    return true;
}

// Ends because each top-level declaration either consumes a token or fails. Only an End token or a
// failure stops the loop, so the token list has to finish with End.
bool Parser::Run()
{
    while (!m_bFailed && Peek().kind != Token::End)
        TopLevelDecl();
    return !m_bFailed;
}

// Functions and globals both begin with a type and a name, so these are read here and the next
// token decides: "(" means a function, anything else a global.
void Parser::TopLevelDecl()
{
    if (Accept(";"))
        return;
    // Must come before ParseType, which would accept the word "struct" as a type name.
    if (IsWord("struct")) {
        StructDeclaration();
        return;
    }
    // Without this test "static float x" would read "static" as the type and "float" as the name,
    // and the error would land on "x".
    for (const char* qualifier : {"static", "const", "extern", "uniform", "shared", "volatile"}) {
        if (IsWord(qualifier)) {
            Fail(Peek(), std::string("'") + qualifier + "' declarations are not supported");
            return;
        }
    }
    TypeName type;
    if (!ParseType(&type))
        return;
    std::string name;
    int line = 0, column = 0;
    if (!ExpectIdentifier(&name, &line, &column))
        return;
    if (Is("("))
        FunctionRest(type, name, line, column);
    else
        GlobalRest(type, name, line, column);
}

// Works on a local declaration and adds it to the program only after the closing "};", so a failed
// structure leaves nothing behind.
void Parser::StructDeclaration()
{
    Next(); // struct
    StructDecl s;
    if (!ExpectIdentifier(&s.name, &s.line, &s.column) || !Expect("{"))
        return;
    while (!m_bFailed && !Is("}")) {
        // Catches an unclosed structure here, as ParseType would otherwise complain about a
        // missing type.
        if (Peek().kind == Token::End) {
            Unexpected("'}'");
            return;
        }
        Field f;
        if (!ParseType(&f.type) || !ExpectIdentifier(&f.name, &f.line, &f.column))
            return;
        if (Is("[")) {
            Fail(Peek(), "array fields are not supported");
            return;
        }
        if (!ParseSemantic(&f.semantic) || !Expect(";"))
            return;
        s.fields.push_back(f);
    }
    if (!Expect("}") || !Expect(";"))
        return;
    m_structNames.insert(s.name);
    // The size before the push is the index the new structure is about to get, so this line has to
    // precede the push_back. The same holds for globals and functions.
    m_program->order.push_back({TopLevel::Struct, m_program->structs.size()});
    m_program->structs.push_back(std::move(s));
}

// Continues after the type and name with, in this order, an optional array size and an optional
// register binding: "float4 m[4] : register(c8);".
void Parser::GlobalRest(const TypeName& type, const std::string& name, int line, int column)
{
    Global g;
    g.type = type;
    g.name = name;
    g.line = line;
    g.column = column;
    if (!ParseArraySize(&g.arraySize))
        return;
    if (Accept(":")) {
        if (!IsWord("register")) {
            Fail(Peek(), "global variables take a register binding, not a semantic");
            return;
        }
        Next();
        if (!Expect("("))
            return;
        if (Peek().kind != Token::Identifier) {
            Unexpected("a register");
            return;
        }
        const Token& r = Next();
        // Setting bit 0x20 lowers an ASCII letter, so "C12" and "c12" both give file 'c' and index
        // 12.
        const char file = r.text.empty() ? 0 : static_cast<char>(r.text[0] | 0x20);
        // A length of at most 6 leaves at most five digits, so the largest index is 99999 and atoi
        // below cannot overflow.
        bool digits = r.text.size() > 1 && r.text.size() <= 6;
        for (size_t i = 1; i < r.text.size(); ++i)
            digits = digits && r.text[i] >= '0' && r.text[i] <= '9';
        if ((file != 'c' && file != 's') || !digits) {
            Fail(r, "invalid register '" + r.text + "'");
            return;
        }
        g.registerFile = file;
        g.registerIndex = std::atoi(r.text.c_str() + 1);
        if (!Expect(")"))
            return;
    }
    if (Is("=")) {
        Fail(Peek(), "global variables cannot have initialisers");
        return;
    }
    if (!Expect(";"))
        return;
    m_program->order.push_back({TopLevel::Variable, m_program->globals.size()});
    m_program->globals.push_back(std::move(g));
}

// Starts with the cursor on "(". The function joins the program only if its whole body parsed.
void Parser::FunctionRest(const TypeName& type, const std::string& name, int line, int column)
{
    Function f;
    f.returnType = type;
    f.name = name;
    f.line = line;
    f.column = column;
    Next(); // (
    // "(void)" is an empty parameter list. The ")" is checked as well, so that the word is not
    // swallowed when something else follows it.
    if (IsWord("void") && Peek(1).kind == Token::Punct && Peek(1).text == ")")
        Next();
    if (!Is(")")) {
        do {
            Parameter p;
            // Qualifiers may come in any order and number. "in" is the default direction and
            // leaves no trace in the tree.
            for (;;) {
                if (IsWord("const")) {
                    p.isConst = true;
                    Next();
                } else if (IsWord("in")) {
                    Next();
                } else if (IsWord("out") || IsWord("inout") || IsWord("uniform")) {
                    Fail(Peek(), "'" + Peek().text + "' parameters are not supported");
                    return;
                } else {
                    break;
                }
            }
            if (!ParseType(&p.type) || !ExpectIdentifier(&p.name, &p.line, &p.column) ||
                !ParseArraySize(&p.arraySize) || !ParseSemantic(&p.semantic))
                return;
            f.parameters.push_back(p);
        } while (Accept(","));
    }
    if (!Expect(")") || !ParseSemantic(&f.semantic))
        return;
    if (Is(";")) {
        Fail(Peek(), "function declarations without a body are not supported");
        return;
    }
    if (!Is("{")) {
        Unexpected("'{'");
        return;
    }
    f.body = BlockStatement();
    // After an error the body may be incomplete, and the translator must not see it.
    if (m_bFailed)
        return;
    m_program->order.push_back({TopLevel::Function, m_program->functions.size()});
    m_program->functions.push_back(std::move(f));
}

// Returns a block even on failure, so the result is never null. Its name stays empty, which marks
// it as a block with a scope of its own.
std::unique_ptr<Stmt> Parser::BlockStatement()
{
    Depth depth(*this);
    auto block = std::make_unique<Stmt>();
    block->kind = Stmt::Block;
    block->line = Peek().line;
    block->column = Peek().column;
    if (!Expect("{"))
        return block;
    while (!m_bFailed && !Is("}")) {
        if (Peek().kind == Token::End) {
            Unexpected("'}'");
            return block;
        }
        auto s = Statement();
        // Statement returns null only after a failure, so a body that parsed holds no null
        // entries.
        if (s)
            block->body.push_back(std::move(s));
    }
    Expect("}");
    return block;
}

// Chooses the form from the first one or two tokens. The keyword tests must precede the test for
// two identifiers in a row, or "return x;" would be read as declaring x with type "return".
std::unique_ptr<Stmt> Parser::Statement()
{
    Depth depth(*this);
    if (m_bFailed)
        return nullptr;
    const Token& t = Peek();
    auto s = std::make_unique<Stmt>();
    s->line = t.line;
    s->column = t.column;
    if (Is("{"))
        return BlockStatement();
    if (Accept(";")) {
        s->kind = Stmt::Empty;
        return s;
    }
    if (IsWord("if")) {
        Next();
        s->kind = Stmt::If;
        if (!Expect("("))
            return nullptr;
        s->value = Expression();
        if (!Expect(")"))
            return nullptr;
        // body[0] is the branch taken when the condition holds and body[1], if present, the else
        // branch. A nested "if" looks for "else" before this one does, so an "else" belongs to the
        // nearest "if".
        s->body.push_back(Statement());
        if (IsWord("else")) {
            Next();
            s->body.push_back(Statement());
        }
        if (m_bFailed)
            return nullptr;
        return s;
    }
    if (IsWord("return")) {
        Next();
        s->kind = Stmt::Return;
        // A bare "return;" leaves value null, which the translator uses to tell the two forms
        // apart.
        if (!Is(";"))
            s->value = Expression();
        Expect(";");
        return s;
    }
    // "else" is in the list because the "if" case above consumes its own; one that arrives here
    // has no "if" before it.
    for (const char* word : {"for", "while", "do", "switch", "break", "continue", "discard", "else"}) {
        if (IsWord(word)) {
            Fail(t, std::string("'") + word + "' is not supported");
            return nullptr;
        }
    }
    if (IsWord("const")) {
        Next();
        return Declaration(true);
    }
    // Two names in a row are a type and a variable, whether or not the type is known. "float4(1,
    // 2, 3, 4);" has "(" second and so is parsed as an expression.
    if (t.kind == Token::Identifier && Peek(1).kind == Token::Identifier)
        return Declaration(false);
    s->kind = Stmt::Evaluate;
    s->value = Expression();
    Expect(";");
    return s;
}

// One or more declarators of one type; several become a block of declarations without a scope of
// their own, which the translator flattens.
std::unique_ptr<Stmt> Parser::Declaration(bool isConst)
{
    TypeName type;
    if (!ParseType(&type))
        return nullptr;
    std::vector<std::unique_ptr<Stmt>> list;
    do {
        auto s = std::make_unique<Stmt>();
        s->kind = Stmt::Declare;
        s->type = type;
        s->isConst = isConst;
        if (!ExpectIdentifier(&s->name, &s->line, &s->column) || !ParseArraySize(&s->arraySize))
            return nullptr;
        if (Is(":")) {
            Fail(Peek(), "local variables cannot have semantics");
            return nullptr;
        }
        // Assignment rather than Expression, because the comma separates declarators here: "float
        // a = 1, b = 2;" gives two of them.
        if (Accept("="))
            s->value = Assignment();
        list.push_back(std::move(s));
    } while (!m_bFailed && Accept(","));
    if (!Expect(";"))
        return nullptr;
    if (list.size() == 1)
        return std::move(list[0]);
    auto group = std::make_unique<Stmt>();
    group->kind = Stmt::Block;
    // Translator::Statement compares against this exact word, so the two places must change
    // together.
    group->name = "declarations"; // no scope of its own
    group->line = list[0]->line;
    group->column = list[0]->column;
    group->body = std::move(list);
    return group;
}

// Used where a comma cannot be a separator. Argument lists and initialisers call Assignment
// directly and handle the comma themselves.
std::unique_ptr<Expr> Parser::Expression()
{
    auto e = Assignment();
    if (Is(",")) {
        Fail(Peek(), "the comma operator is not supported");
        return e;
    }
    return e;
}

// Recurses for the right side, so "a = b = c" groups as a = (b = c). Whether the left side can be
// assigned to is not checked here.
std::unique_ptr<Expr> Parser::Assignment()
{
    Depth depth(*this);
    auto left = BinaryLevel(0);
    if (m_bFailed)
        return left;
    if (Is("?")) {
        Fail(Peek(), "the conditional operator is not supported");
        return left;
    }
    for (const char* op : {"=", "+=", "-=", "*=", "/="}) {
        if (Is(op)) {
            const Token& t = Next();
            auto e = Make(Expr::Assign, t);
            e->text = op;
            e->operands.push_back(std::move(left));
            e->operands.push_back(Assignment());
            return e;
        }
    }
    return left;
}

// Level 0 binds loosest. Each level takes its operands from the next one, so in "a + b * c" level
// 4 finds the "+" and its right operand, parsed at level 5, is the whole of b * c.
std::unique_ptr<Expr> Parser::BinaryLevel(int level)
{
    static const std::vector<std::vector<const char*>> kLevels = {
        {"||"}, {"&&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"+", "-"}, {"*", "/", "%"},
    };
    // Past the last level, before a Depth is taken, so this step adds nothing to the count.
    if (level == static_cast<int>(kLevels.size()))
        return UnaryExpression();
    Depth depth(*this);
    Chain chain(*this);
    auto left = BinaryLevel(level + 1);
    for (;;) {
        if (m_bFailed)
            return left;
        const char* found = nullptr;
        for (const char* op : kLevels[static_cast<size_t>(level)])
            if (Is(op))
                found = op;
        if (!found)
            return left;
        const Token& t = Next();
        chain.Add();
        auto e = Make(Expr::Binary, t);
        e->text = found;
        // The tree so far becomes the left operand, so "a - b - c" groups as (a - b) - c.
        e->operands.push_back(std::move(left));
        e->operands.push_back(BinaryLevel(level + 1));
        left = std::move(e);
    }
}

// Never returns null: after an error it yields a placeholder literal, so callers can go on using
// the node until they see m_bFailed.
std::unique_ptr<Expr> Parser::UnaryExpression()
{
    Depth depth(*this);
    // Ends the descent once the depth limit is hit, since the levels above do not test the flag
    // before calling down.
    if (m_bFailed)
        return Make(Expr::IntLiteral, Peek());
    const Token& t = Peek();
    if (Is("-") || Is("+") || Is("!")) {
        Next();
        auto e = Make(Expr::Unary, t);
        e->text = t.text;
        e->operands.push_back(UnaryExpression());
        return e;
    }
    if (Is("++") || Is("--") || Is("~")) {
        Fail(t, "operator '" + t.text + "' is not supported");
        return Make(Expr::IntLiteral, t);
    }
    // A parenthesised type name is a cast.
    if (Is("(") && IsTypeName(Peek(1)) && Peek(2).kind == Token::Punct && Peek(2).text == ")") {
        Next();
        auto e = Make(Expr::Cast, t);
        ParseType(&e->type);
        Next(); // )
        // The operand is a unary expression, so "(float)a * b" casts only a. A parenthesised name
        // that is not a known type does not get here and is parsed as a plain parenthesis.
        e->operands.push_back(UnaryExpression());
        return e;
    }
    return Postfix(Primary());
}

// Returns a node in every case; on an unexpected token it is a placeholder alongside the reported
// error.
std::unique_ptr<Expr> Parser::Primary()
{
    const Token& t = Peek();
    switch (t.kind) {
    case Token::Int:
    case Token::Float: {
        Next();
        auto e = Make(t.kind == Token::Int ? Expr::IntLiteral : Expr::FloatLiteral, t);
        e->value = t.value;
        e->text = t.text;
        return e;
    }
    case Token::Identifier: {
        Next();
        // The tokens have no boolean kind, so these two words are picked out before names and
        // calls.
        if (t.text == "true" || t.text == "false") {
            auto e = Make(Expr::BoolLiteral, t);
            e->value = t.text == "true" ? 1 : 0;
            return e;
        }
        if (Is("(")) {
            // "float3(...)" becomes Construct and "dot(...)" becomes Call. Both carry the name in
            // text as well as in type.
            const bool type = IsTypeName(t);
            auto e = Make(type ? Expr::Construct : Expr::Call, t);
            e->text = t.text;
            e->type.name = t.text;
            e->type.line = t.line;
            e->type.column = t.column;
            Next(); // (
            if (!Is(")")) {
                do
                    e->operands.push_back(Assignment());
                while (!m_bFailed && Accept(","));
            }
            Expect(")");
            return e;
        }
        auto e = Make(Expr::Name, t);
        e->text = t.text;
        return e;
    }
    case Token::Punct:
        // Parentheses get no node of their own; the grouping survives in the shape of the tree.
        if (Is("(")) {
            Next();
            auto e = Expression();
            Expect(")");
            return e;
        }
        break;
    case Token::End: break;
    }
    Unexpected("an expression");
    return Make(Expr::IntLiteral, t);
}

// Wraps the expression once per suffix, so in "a.b[1]" the Index node is outermost and holds the
// Member node, which holds a.
std::unique_ptr<Expr> Parser::Postfix(std::unique_ptr<Expr> e)
{
    Chain chain(*this);
    for (;;) {
        if (m_bFailed)
            return e;
        const Token& t = Peek();
        if (Is(".") || Is("["))
            chain.Add();
        if (Accept(".")) {
            auto m = Make(Expr::Member, t);
            if (!ExpectIdentifier(&m->text))
                return e;
            // Moved only after the name was read, because the error path above still returns e.
            m->operands.push_back(std::move(e));
            e = std::move(m);
        } else if (Accept("[")) {
            auto i = Make(Expr::Index, t);
            i->operands.push_back(std::move(e));
            i->operands.push_back(Expression());
            Expect("]");
            e = std::move(i);
        } else if (Is("++") || Is("--")) {
            Fail(t, "operator '" + t.text + "' is not supported");
            return e;
        } else {
            return e;
        }
    }
}

} // namespace

// An empty list fails without a message. After any other failure the program may still hold the
// declarations that came before the error, so the result must be tested before it is used.
bool Parse(const std::vector<Token>& tokens, Program* program, Diagnostics& diagnostics)
{
    if (tokens.empty())
        return false;
    Parser parser(tokens, program, diagnostics);
    return parser.Run();
}

} // namespace compat::d3dx9::hlsl
