// The HLSL lexer: identifiers, numbers and punctuators with their line and column, '//' and '/* */'
// comments, and object-like #define macros, expanded as the text is read (a macro's tokens take the
// place of its use). Faults are reported and the lexer goes on, so that one pass reports them all.
#include "hlsl.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace compat::d3dx9::hlsl {

namespace {

// The limit on tokens kept is 1048576, and four times as many may be looked at during expansion.
// The depth limit bounds Emit's recursion.
constexpr size_t kMaxTokens = 1u << 20;
constexpr size_t kMaxEmitted = 4 * kMaxTokens;
constexpr int kMaxExpansionDepth = 32;

// The two-character punctuators must come before the single ones: ReadToken takes the first match,
// so with "+" ahead of "+=" the longer one would never be found.
const char* const kPunctuators[] = {
    "+=", "-=", "*=", "/=", "==", "!=", "<=", ">=", "&&", "||", "++", "--",
    "{", "}", "(", ")", "[", "]", ";", ",", ".", ":", "?", "+", "-", "*", "/", "%", "=", "<", ">", "!", "&", "|",
    "^", "~",
};

// The cast matters: std::isalpha and std::isalnum are undefined for negative values, which a plain
// char may hold for bytes above 127.
bool IdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
public:
    Lexer(const char* text, size_t length, std::vector<Token>* tokens, Diagnostics& diagnostics)
        : m_text(text), m_end(text + length), m_tokens(tokens), m_diagnostics(diagnostics)
    {
        // The text ends at its first NUL, as a C string would.
        const void* nul = std::memchr(text, '\0', length);
        if (nul)
            m_end = static_cast<const char*>(nul);
    }

    bool Run();

private:
    // Gives NUL past the end, so looking ahead needs no bounds test. The text holds no NUL of its
    // own, as the constructor cuts it at the first.
    char Peek(size_t ahead = 0) const { return m_at + ahead < m_end ? m_at[ahead] : '\0'; }
    // Moves one byte and keeps the position for messages. The caller must make sure that m_at is
    // before m_end. Columns count bytes, so a tab counts as one.
    void Advance()
    {
        if (*m_at == '\n') {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
        ++m_at;
    }
    void Error(int line, int column, const std::string& text)
    {
        m_diagnostics.Error(line, column, text);
        m_bFailed = true;
    }
    // Blanks and comments; false at the end of the text. Stops at a line end when asked.
    void SkipSpace(bool stopAtLineEnd);
    bool ReadToken(Token* token);
    void Directive();
    void Emit(const Token& token, int depth);

    const char* m_text;
    // Starts at m_text, which is declared before it and so already set; members are initialised in
    // the order of declaration.
    const char* m_at = m_text;
    const char* m_end;
    int m_line = 1, m_column = 1;
    bool m_bLineStart = true; // only blanks so far on this line
    bool m_bFailed = false;
    bool m_bTooMany = false;
    // Every token looked at, kept or expanded: macros that expand to nothing keep none but still cost.
    size_t m_uEmitted = 0;
    std::vector<Token>* m_tokens;
    Diagnostics& m_diagnostics;
    std::map<std::string, std::vector<Token>> m_macros;
    // Names of the macros being expanded now. Emit leaves such a name as it is, which ends a macro
    // that refers to itself.
    std::set<std::string> m_expanding;
};

void Lexer::SkipSpace(bool stopAtLineEnd)
{
    while (m_at < m_end) {
        const char c = *m_at;
        if (c == '\n') {
            // The newline is left in place, so Directive sees where its line ends.
            if (stopAtLineEnd)
                return;
            Advance();
            m_bLineStart = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            Advance();
        } else if (c == '/' && Peek(1) == '/') {
            while (m_at < m_end && *m_at != '\n')
                Advance();
        } else if (c == '/' && Peek(1) == '*') {
            const int line = m_line, column = m_column;
            Advance();
            Advance();
            while (m_at < m_end && !(*m_at == '*' && Peek(1) == '/'))
                Advance();
            if (m_at >= m_end) {
                Error(line, column, "unterminated comment");
                return;
            }
            Advance();
            Advance();
        } else {
            return;
        }
    }
}

// One token at the current place (after SkipSpace); false when the character starts none.
bool Lexer::ReadToken(Token* token)
{
    token->line = m_line;
    token->column = m_column;
    const char* start = m_at;
    const char c = *m_at;
    if (IdentifierStart(c)) {
        while (m_at < m_end && IdentifierChar(*m_at))
            Advance();
        token->kind = Token::Identifier;
        token->text.assign(start, m_at);
        return true;
    }
    // A number may start with a point if a digit follows, so ".5" is one token while the '.' of a
    // member access stays a punctuator.
    if (Digit(c) || (c == '.' && Digit(Peek(1)))) {
        bool real = false;
        while (m_at < m_end && Digit(*m_at))
            Advance();
        if (m_at < m_end && *m_at == '.') {
            real = true;
            Advance();
            while (m_at < m_end && Digit(*m_at))
                Advance();
        }
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            const char next = Peek(1);
            const char after = Peek(2);
            // 'e' belongs to the number only with digits after it, with or without a sign. In "1e"
            // it is left over and makes the number invalid below.
            if (Digit(next) || ((next == '+' || next == '-') && Digit(after))) {
                real = true;
                Advance();
                if (*m_at == '+' || *m_at == '-')
                    Advance();
                while (m_at < m_end && Digit(*m_at))
                    Advance();
            }
        }
        // Taken before the suffix is read, so strtod gets "1.5" for "1.5f". An 'f' or 'h' also
        // makes a float of digits without a point.
        const std::string digits(start, m_at);
        if (m_at < m_end && (*m_at == 'f' || *m_at == 'F' || *m_at == 'h' || *m_at == 'H')) {
            real = true;
            Advance();
        }
        token->text.assign(start, m_at);
        // Letters or digits stuck to a number are consumed with it, so "12abc" gives one message
        // and not a number followed by a name. It still returns a token, so the lexer goes on.
        if (m_at < m_end && IdentifierChar(*m_at)) {
            while (m_at < m_end && IdentifierChar(*m_at))
                Advance();
            Error(token->line, token->column, "invalid number '" + std::string(start, m_at) + "'");
            token->kind = Token::Int;
            return true;
        }
        const double value = std::strtod(digits.c_str(), nullptr);
        token->kind = real ? Token::Float : Token::Int;
        token->value = value;
        // A real must be finite as a float, so 1e39 is refused; an integer must fit a 32-bit int.
        // The value then becomes 0 and the token is still delivered.
        if (real ? !std::isfinite(static_cast<float>(value)) : value > 2147483647.0) {
            Error(token->line, token->column, "number '" + token->text + "' is out of range");
            token->value = 0;
        }
        return true;
    }
    for (const char* p : kPunctuators) {
        if (p[0] != c)
            continue;
        const size_t n = p[1] ? 2 : 1;
        if (n == 1 || (m_at + 1 < m_end && m_at[1] == p[1])) {
            for (size_t i = 0; i < n; ++i)
                Advance();
            token->kind = Token::Punct;
            token->text = p;
            return true;
        }
    }
    return false;
}

// Appends a token, or replaces a macro's name by its body, passing each body token through Emit
// again so that macros within macros expand. With A defined as B and B as A, a use of A goes to B
// and back to A, which is being expanded and is therefore kept as a plain name.
void Lexer::Emit(const Token& token, int depth)
{
    if (m_bTooMany)
        return;
    // Depth alone does not bound the work: if each macro uses the next one twice, thirty levels
    // make 2^30 tokens. Counting each token looked at stops that, even when the last macro is
    // empty.
    if (++m_uEmitted > kMaxEmitted) {
        Error(token.line, token.column, "the text is too long");
        m_bTooMany = true;
        return;
    }
    if (token.kind == Token::Identifier && !m_expanding.count(token.text)) {
        const auto macro = m_macros.find(token.text);
        if (macro != m_macros.end()) {
            if (depth >= kMaxExpansionDepth) {
                Error(token.line, token.column, "macro '" + token.text + "' expands too deeply");
                return;
            }
            m_expanding.insert(token.text);
            for (Token t : macro->second) {
                t.line = token.line; // a macro's tokens are reported where it is used
                t.column = token.column;
                Emit(t, depth + 1);
                if (m_bTooMany)
                    break;
            }
            // Reached after an early break too, so the name can be expanded again at its next use.
            m_expanding.erase(token.text);
            return;
        }
    }
    if (m_tokens->size() >= kMaxTokens) {
        Error(token.line, token.column, "the text is too long");
        m_bTooMany = true;
        return;
    }
    m_tokens->push_back(token);
}

// Handles a line that starts with '#'; only #define is accepted. The body is stored unexpanded, so
// it may use macros that are defined later, as long as they are defined before the use.
void Lexer::Directive()
{
    const int line = m_line, column = m_column;
    Advance(); // '#'
    SkipSpace(true);
    Token word;
    // The end of the text or line is tested before ReadToken, which reads the current character
    // without a check.
    if (m_at >= m_end || *m_at == '\n' || !ReadToken(&word) || word.kind != Token::Identifier) {
        Error(line, column, "invalid preprocessor directive");
    } else if (word.text != "define") {
        Error(line, column, "unsupported preprocessor directive '#" + word.text + "'");
    } else {
        SkipSpace(true);
        Token name;
        if (m_at >= m_end || *m_at == '\n' || !ReadToken(&name) || name.kind != Token::Identifier) {
            Error(line, column, "#define needs a macro name");
        } else if (m_at < m_end && *m_at == '(') {
            Error(name.line, name.column, "macros with parameters are not supported");
        } else if (m_macros.count(name.text)) {
            Error(name.line, name.column, "macro '" + name.text + "' is defined twice");
        } else {
            std::vector<Token> body;
            for (;;) {
                SkipSpace(true);
                if (m_at >= m_end || *m_at == '\n')
                    break;
                Token t;
                if (!ReadToken(&t)) {
                    Error(m_line, m_column, "unexpected character in macro '" + name.text + "'");
                    break;
                }
                if (body.size() >= 4096) {
                    Error(t.line, t.column, "macro '" + name.text + "' is too long");
                    break;
                }
                body.push_back(t);
            }
            // Stored even after a fault in the body, with the tokens read so far, so that later
            // uses of the name still expand. An empty body makes the name vanish where it is used.
            m_macros[name.text] = body;
        }
    }
    // The rest of the line belongs to the directive.
    while (m_at < m_end && *m_at != '\n')
        Advance();
}

// Reads the whole text, sending directives to Directive and other tokens to Emit. Returns false
// after any fault, though the tokens read are kept.
bool Lexer::Run()
{
    for (;;) {
        SkipSpace(false);
        if (m_at >= m_end || m_bTooMany)
            break;
        if (*m_at == '#') {
            if (!m_bLineStart) {
                Error(m_line, m_column, "a preprocessor directive must start its line");
                // Only the '#' is dropped; what follows it is read as ordinary tokens.
                Advance();
                continue;
            }
            Directive();
            continue;
        }
        m_bLineStart = false;
        Token t;
        if (!ReadToken(&t)) {
            const unsigned char c = static_cast<unsigned char>(*m_at);
            char text[64];
            if (std::isprint(c))
                std::snprintf(text, sizeof text, "unexpected character '%c'", c);
            else
                std::snprintf(text, sizeof text, "unexpected character 0x%02X", c);
            Error(m_line, m_column, text);
            // ReadToken moves nothing when it fails, so without this step the loop would meet the
            // same character for ever.
            Advance();
            continue;
        }
        Emit(t, 0);
    }
    // The End token is added even after faults or at the token limit, so the list is never empty
    // and has a place for messages about the end of the text.
    Token end;
    end.kind = Token::End;
    end.line = m_line;
    end.column = m_column;
    m_tokens->push_back(end);
    return !m_bFailed;
}

} // namespace

void Diagnostics::Error(int line, int column, const std::string& text)
{
    // The first 49 faults are written in full, the 50th line says that the rest are left out, and
    // later ones are only counted.
    constexpr int kLimit = 50;
    ++m_count;
    if (m_count > kLimit)
        return;
    char where[48];
    std::snprintf(where, sizeof where, "(%d,%d): error: ", line, column);
    *m_out += where;
    *m_out += m_count == kLimit ? "too many errors; the rest are not reported" : text;
    *m_out += '\n';
}

bool Lex(const char* text, size_t length, std::vector<Token>* tokens, Diagnostics& diagnostics)
{
    tokens->clear();
    // A guess of one token per four bytes, to save reallocation; the list can still grow past it
    // when macros expand.
    tokens->reserve(length / 4 + 16);
    Lexer lexer(text, length, tokens, diagnostics);
    return lexer.Run();
}

} // namespace compat::d3dx9::hlsl
