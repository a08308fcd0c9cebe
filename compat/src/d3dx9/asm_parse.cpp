// Lexer and parser of the shader assembly: one statement per line, ';' and '//' comments to the end of
// the line, '/* */' comments anywhere. Every fault is reported with its line and the parse goes on at
// the next line, so that one pass reports them all.
#include "asm.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace compat::d3dx9 {

namespace {

// Turns assembly text into a list of Instruction records. Parse blanks the comments, cuts the text
// into lines and has Version read the first line that is not blank; the stage found there decides
// which instructions and modifiers later lines may use. Lex splits a line into tokens, and a
// LineParser made for that line walks them from the mnemonic through the operands. Parsing methods
// return false after setting a message, which Parse reports with the line number. A line that
// fails adds no instruction, so the list is complete only when Parse returns true.
struct Token {
    enum Kind { Word, Number, Punct } kind;
    std::string text;
};

// One row per mnemonic. The source count leaves out the destination: mad has 3 and so is written
// with four operands. The two flags tell which stage accepts the row.
struct OpInfo {
    const char* name;
    Op op;
    int sources; // -1: its own operand rules
    bool vertex, pixel;
};

constexpr OpInfo kOps[] = {
    {"nop", Op::Nop, 0, true, true},      {"mov", Op::Mov, 1, true, true},     {"add", Op::Add, 2, true, true},
    {"sub", Op::Sub, 2, true, true},      {"mul", Op::Mul, 2, true, true},     {"mad", Op::Mad, 3, true, true},
    {"dp3", Op::Dp3, 2, true, true},      {"dp4", Op::Dp4, 2, true, true},     {"rcp", Op::Rcp, 1, true, false},
    {"rsq", Op::Rsq, 1, true, false},     {"min", Op::Min, 2, true, false},    {"max", Op::Max, 2, true, false},
    {"slt", Op::Slt, 2, true, false},     {"sge", Op::Sge, 2, true, false},    {"exp", Op::Exp, 1, true, false},
    {"expp", Op::Exp, 1, true, false},    {"log", Op::Log, 1, true, false},    {"logp", Op::Log, 1, true, false},
    {"frc", Op::Frc, 1, true, false},     {"lit", Op::Lit, 1, true, false},    {"dst", Op::Dst, 2, true, false},
    {"m4x4", Op::M4x4, 2, true, false},   {"m4x3", Op::M4x3, 2, true, false},  {"m3x4", Op::M3x4, 2, true, false},
    {"m3x3", Op::M3x3, 2, true, false},   {"m3x2", Op::M3x2, 2, true, false},  {"lrp", Op::Lrp, 3, false, true},
    {"cnd", Op::Cnd, 3, false, true},     {"cmp", Op::Cmp, 3, false, true},    {"tex", Op::Tex, 0, false, true},
    {"texcoord", Op::TexCoord, 0, false, true}, {"texkill", Op::TexKill, 0, false, true},
    {"def", Op::Def, -1, true, true},     {"dcl", Op::Dcl, -1, true, false},
};

struct UsageName {
    const char* name;
    BYTE usage;
};
// Statement cuts the index off before it searches here, so dcl_texcoord1 is looked up as texcoord.
// Because the cut is made at the first digit, a name in this table must not contain one.
constexpr UsageName kUsages[] = {
    {"position", D3DDECLUSAGE_POSITION}, {"blendweight", D3DDECLUSAGE_BLENDWEIGHT},
    {"blendindices", D3DDECLUSAGE_BLENDINDICES}, {"normal", D3DDECLUSAGE_NORMAL}, {"psize", D3DDECLUSAGE_PSIZE},
    {"texcoord", D3DDECLUSAGE_TEXCOORD}, {"tangent", D3DDECLUSAGE_TANGENT}, {"binormal", D3DDECLUSAGE_BINORMAL},
    {"tessfactor", D3DDECLUSAGE_TESSFACTOR}, {"positiont", D3DDECLUSAGE_POSITIONT}, {"color", D3DDECLUSAGE_COLOR},
    {"fog", D3DDECLUSAGE_FOG}, {"depth", D3DDECLUSAGE_DEPTH}, {"sample", D3DDECLUSAGE_SAMPLE},
};

// Blanks out comments, keeping the line breaks so that line numbers stay true.
std::string StripComments(const char* text, size_t length)
{
    std::string out(text, length);
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == ';' || (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/')) {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            out[i] = out[i + 1] = ' ';
            for (i += 2; i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/'); ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
            // A comment left open runs to the end of the text without an error; i then equals the
            // size and there is no closing pair to blank.
            if (i < out.size())
                out[i] = out[i + 1] = ' ';
            // i stands on the closing star; this step and the loop's own increment pass the pair.
            ++i;
        }
    }
    return out;
}

// Splits one line into tokens, dropping what the vector held before. On a character that fits no
// token it returns false with that character in bad; the vector then holds just the tokens before
// it and must not be parsed.
bool Lex(const std::string& line, std::vector<Token>* tokens, std::string* bad)
{
    tokens->clear();
    size_t i = 0;
    while (i < line.size()) {
        // The cctype functions are undefined for negative values, which bytes above 0x7F would be
        // where char is signed.
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (std::isalpha(c) || c == '_') {
            // Underscores stay inside the word, so mul_x2 and r0_bias are single tokens; Statement
            // and RegisterName split them later.
            size_t j = i;
            while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_'))
                ++j;
            tokens->push_back({Token::Word, line.substr(i, j - i)});
            i = j;
        } else if (std::isdigit(c) ||
                   (c == '.' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])) &&
                    (tokens->empty() || tokens->back().kind == Token::Punct))) {
            // strtof finds the end of the number, exponent included, and takes at least the digit
            // tested above, so the loop moves on. A leading point counts as a number only at the
            // start or after punctuation, because after a word it opens a mask or swizzle. A sign
            // is a token of its own: -2.5 gives '-' and 2.5.
            char* end = nullptr;
            std::strtof(line.c_str() + i, &end);
            const size_t j = static_cast<size_t>(end - line.c_str());
            tokens->push_back({Token::Number, line.substr(i, j - i)});
            i = j;
        } else if (c != '\0' && std::strchr(",.[]+-", c)) {
            // The NUL test above is needed because strchr also finds the terminator of its string
            // and would let a NUL byte pass as punctuation.
            tokens->push_back({Token::Punct, std::string(1, static_cast<char>(c))});
            ++i;
        } else {
            *bad = std::string(1, static_cast<char>(c));
            return false;
        }
    }
    return true;
}

// Parses the tokens of a single line. It holds a reference to the vector, and Peek returns
// pointers into it, so the vector must outlive the parser and stay unchanged meanwhile. The
// position moves forward only; past the last token Peek returns null, which callers test before
// they look at a token.
class LineParser {
public:
    LineParser(const std::vector<Token>& tokens, bool pixel) : m_tokens(tokens), m_pixel(pixel) {}

    // Expects a freshly made Instruction: most fields are set just where the text asks for them,
    // and source operands are appended. After a failure the record may be half filled and should
    // be dropped.
    bool Statement(Instruction* in, std::string* error);

private:
    const Token* Peek() const { return m_pos < m_tokens.size() ? &m_tokens[m_pos] : nullptr; }
    bool IsPunct(const char* p) const { return Peek() && Peek()->kind == Token::Punct && Peek()->text == p; }
    bool Fail(std::string* error, const std::string& text)
    {
        *error = text;
        return false;
    }
    // The position moves only on a match, so on failure Near quotes the token that stood in the
    // way.
    bool Expect(const char* p, std::string* error)
    {
        if (!IsPunct(p))
            return Fail(error, std::string("expected '") + p + "'" + Near());
        ++m_pos;
        return true;
    }
    std::string Near() const { return Peek() ? " near '" + Peek()->text + "'" : " at the end of the line"; }
    bool RegisterName(const std::string& word, Register* reg, std::string* suffix, std::string* error);
    bool RegisterOperand(Register* reg, std::string* suffix, std::string* error);
    bool Mask(unsigned* mask, std::string* error);
    bool Swizzle(int swizzle[4], std::string* error);
    bool DestinationOperand(Destination* dst, std::string* error);
    bool SourceOperand(Source* src, std::string* error);
    bool Float(float* value, std::string* error);

    const std::vector<Token>& m_tokens;
    bool m_pixel;
    size_t m_pos = 0;
};

// Both letter sets map to the same numbers, and other characters, capitals included, give -1,
// which Mask and Swizzle rely on to refuse them.
int ComponentIndex(char c)
{
    switch (c) {
    case 'x':
    case 'r': return 0;
    case 'y':
    case 'g': return 1;
    case 'z':
    case 'b': return 2;
    case 'w':
    case 'a': return 3;
    default: return -1;
    }
}

// Splits the word at its first underscore: r1_bx2 gives register r1 and suffix bx2. The caller
// decides whether the suffix is allowed. Names are compared with their case, unlike mnemonics,
// which Statement puts in lower case.
bool LineParser::RegisterName(const std::string& word, Register* reg, std::string* suffix, std::string* error)
{
    const size_t underscore = word.find('_');
    const std::string name = word.substr(0, underscore);
    *suffix = underscore == std::string::npos ? "" : word.substr(underscore + 1);
    struct Prefix {
        const char* text;
        RegFile file;
    };
    static const Prefix prefixes[] = {
        {"oPos", RegFile::OutPos}, {"oFog", RegFile::OutFog}, {"oPts", RegFile::OutPoint},
        {"oD", RegFile::OutColour}, {"oT", RegFile::OutTex},  {"v", RegFile::Input},
        {"r", RegFile::Temp},       {"c", RegFile::Const},    {"t", RegFile::Texture},
        {"a", RegFile::Address},
    };
    for (const Prefix& p : prefixes) {
        const size_t n = std::strlen(p.text);
        if (name.compare(0, n, p.text) != 0)
            continue;
        const std::string digits = name.substr(n);
        const bool single = p.file == RegFile::OutPos || p.file == RegFile::OutFog || p.file == RegFile::OutPoint;
        // oPos, oFog and oPts take no number and get index 0; the others need one to three digits.
        // So c95 passes and c1000 is refused, which also keeps atoi within range. Whether the
        // index fits its register file is not tested here.
        if (single ? !digits.empty() : digits.empty() || digits.size() > 3 ||
                                           digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        reg->file = p.file;
        reg->index = single ? 0 : std::atoi(digits.c_str());
        return true;
    }
    return Fail(error, "'" + name + "' is not a register");
}

bool LineParser::RegisterOperand(Register* reg, std::string* suffix, std::string* error)
{
    const Token* t = Peek();
    if (!t || t->kind != Token::Word)
        return Fail(error, "expected a register" + Near());
    ++m_pos;
    // A bare c before '[' takes the bracket form; c4 is one word and goes to RegisterName.
    if (t->text == "c" && IsPunct("[")) {
        // c[a0.x + n], c[n + a0.x] or c[n]
        ++m_pos;
        reg->file = RegFile::Const;
        reg->index = 0;
        // The flags let the address and the number appear once each, in either order. c[a0.x + 4]
        // and c[4 + a0.x] both give index 4 with relative set, c[a0.x] gives index 0 with relative
        // set, and c[4] is the same as c4. Empty brackets are refused.
        bool address = false, offset = false;
        for (;;) {
            const Token* e = Peek();
            if (!e)
                return Fail(error, "expected ']'");
            if (e->kind == Token::Word && e->text == "a0" && !address) {
                ++m_pos;
                if (!Expect(".", error))
                    return false;
                if (!Peek() || Peek()->text != "x")
                    return Fail(error, "the address register is read as a0.x");
                ++m_pos;
                address = true;
            } else if (e->kind == Token::Number && !offset) {
                ++m_pos;
                reg->index = std::atoi(e->text.c_str());
                offset = true;
            } else {
                return Fail(error, "unexpected '" + e->text + "' in a relative address");
            }
            if (IsPunct("]"))
                break;
            if (!Expect("+", error))
                return false;
        }
        ++m_pos;
        reg->relative = address;
        // The bracket form has no suffix, so the string must not keep what the caller had in it.
        suffix->clear();
        return true;
    }
    return RegisterName(t->text, reg, suffix, error);
}

// Reads an optional write mask into four bits, x being the lowest. Without a '.' the mask covers
// the whole register, 0xF.
bool LineParser::Mask(unsigned* mask, std::string* error)
{
    *mask = 0xF;
    if (!IsPunct("."))
        return true;
    ++m_pos;
    const Token* t = Peek();
    if (!t || t->kind != Token::Word)
        return Fail(error, "expected a write mask" + Near());
    ++m_pos;
    unsigned m = 0;
    int last = -1;
    for (char c : t->text) {
        const int i = ComponentIndex(c);
        // As last starts at -1, this one test refuses unknown letters, repeated letters and a
        // wrong order. .xz gives 1 | 4 = 5 and .rgb gives 7, while .zx fails at x because 0 <= 2.
        if (i <= last)
            return Fail(error, "'" + t->text + "' is not a write mask");
        m |= 1u << i;
        last = i;
    }
    *mask = m;
    return true;
}

// Reads an optional swizzle as four component numbers. Without a '.' the array keeps the values
// the caller passed in.
bool LineParser::Swizzle(int swizzle[4], std::string* error)
{
    if (!IsPunct("."))
        return true;
    ++m_pos;
    const Token* t = Peek();
    if (!t || t->kind != Token::Word || t->text.size() > 4)
        return Fail(error, "expected a swizzle" + Near());
    ++m_pos;
    // .xy gives 0, 1, 1, 1 and .x gives four zeros. A word token has at least one character, so
    // size() - 1 cannot wrap around.
    for (size_t i = 0; i < 4; ++i) {
        // A short swizzle repeats its last component.
        const char c = t->text[std::min(i, t->text.size() - 1)];
        swizzle[i] = ComponentIndex(c);
        if (swizzle[i] < 0)
            return Fail(error, "'" + t->text + "' is not a swizzle");
    }
    return true;
}

bool LineParser::DestinationOperand(Destination* dst, std::string* error)
{
    std::string suffix;
    if (!RegisterOperand(&dst->reg, &suffix, error))
        return false;
    // Result modifiers are written on the mnemonic, as in mul_x2, and not on the destination
    // register.
    if (!suffix.empty())
        return Fail(error, "a destination takes no '_" + suffix + "'");
    return Mask(&dst->mask, error);
}

bool LineParser::SourceOperand(Source* src, std::string* error)
{
    if (IsPunct("-")) {
        src->negate = true;
        ++m_pos;
    }
    // In 1-r0 the lexer gives the number 1, then '-', then the register. The text must be exactly
    // 1; 1.0-r0 does not match and fails below as a missing register.
    if (Peek() && Peek()->kind == Token::Number && Peek()->text == "1" && m_pos + 1 < m_tokens.size() &&
        m_tokens[m_pos + 1].text == "-") {
        src->complement = true;
        m_pos += 2;
    }
    std::string suffix;
    if (!RegisterOperand(&src->reg, &suffix, error))
        return false;
    // The suffix is everything after the first underscore, so at most one modifier fits:
    // r0_bias_x2 is refused.
    if (suffix == "bias")
        src->bias = true;
    else if (suffix == "bx2")
        src->signedScale = true;
    else if (suffix == "x2")
        src->times2 = true;
    else if (!suffix.empty())
        return Fail(error, "'_" + suffix + "' is not a source modifier");
    // Tested once the prefix and the suffix are both read, so that it covers the two ways of
    // writing a modifier.
    if ((src->bias || src->signedScale || src->times2 || src->complement) && !m_pixel)
        return Fail(error, "source modifiers other than '-' belong to pixel programs");
    return Swizzle(src->swizzle, error);
}

bool LineParser::Float(float* value, std::string* error)
{
    // The lexer keeps the sign apart from the digits, so it is taken here and applied to the
    // converted value.
    bool negative = false;
    if (IsPunct("-")) {
        negative = true;
        ++m_pos;
    }
    const Token* t = Peek();
    if (!t || t->kind != Token::Number)
        return Fail(error, "expected a number" + Near());
    ++m_pos;
    *value = std::strtof(t->text.c_str(), nullptr) * (negative ? -1.0f : 1.0f);
    // strtof returns infinity for a number too large for a float, such as 1e99, and this turns
    // that into an error.
    if (!std::isfinite(*value))
        return Fail(error, "'" + t->text + "' is out of the range of a float");
    return true;
}

bool LineParser::Statement(Instruction* in, std::string* error)
{
    // A leading '+' just sets the flag; whether the instruction may be paired with the one before
    // it is not tested here.
    if (IsPunct("+")) {
        in->coissue = true;
        ++m_pos;
    }
    const Token* t = Peek();
    if (!t || t->kind != Token::Word)
        return Fail(error, "expected an instruction" + Near());
    ++m_pos;
    // Works on a lower-case copy, so MUL_SAT reads as mul_sat, while the token keeps its spelling
    // for the messages.
    std::string word = t->text;
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> parts;
    // Splits at the underscores: mul_x2_sat gives mul, x2 and sat. At least one part comes out, so
    // parts[0] exists; it is empty for a word such as _sat, which then matches no row of kOps.
    for (size_t start = 0;;) {
        const size_t u = word.find('_', start);
        parts.push_back(word.substr(start, u == std::string::npos ? std::string::npos : u - start));
        if (u == std::string::npos)
            break;
        start = u + 1;
    }
    const OpInfo* info = nullptr;
    for (const OpInfo& o : kOps)
        if (parts[0] == o.name)
            info = &o;
    if (!info)
        return Fail(error, "unknown instruction '" + t->text + "'");
    if (!(m_pixel ? info->pixel : info->vertex))
        return Fail(error, "'" + parts[0] + "' is not an instruction of " +
                               std::string(m_pixel ? "pixel" : "vertex") + " programs");
    in->op = info->op;

    // dcl carries its usage in the mnemonic, so its second part is not a modifier. dcl_texcoord1
    // becomes usage texcoord with index 1, and dcl_normal gets index 0 because it has no digits.
    if (in->op == Op::Dcl) {
        if (parts.size() != 2)
            return Fail(error, "'" + t->text + "' names no usage");
        std::string usage = parts[1];
        size_t digits = usage.find_first_of("0123456789");
        const int index = digits == std::string::npos ? 0 : std::atoi(usage.c_str() + digits);
        usage = usage.substr(0, digits);
        const UsageName* found = nullptr;
        for (const UsageName& u : kUsages)
            if (usage == u.name)
                found = &u;
        if (!found || index > 15)
            return Fail(error, "'" + parts[1] + "' is not a declaration usage");
        in->usage = found->usage;
        in->usageIndex = static_cast<BYTE>(index);
        if (!DestinationOperand(&in->dst, error))
            return false;
        if (in->dst.reg.file != RegFile::Input || in->dst.reg.relative)
            return Fail(error, "dcl declares an input register v#");
    } else {
        // sat is accepted in both stages, the scales in pixel programs only. They are stored as
        // factors: x4 becomes 4.0 and d4 becomes 0.25.
        for (size_t i = 1; i < parts.size(); ++i) {
            const std::string& m = parts[i];
            if (m == "sat")
                in->saturate = true;
            else if (m_pixel && m == "x2")
                in->scale = 2.0f;
            else if (m_pixel && m == "x4")
                in->scale = 4.0f;
            else if (m_pixel && m == "x8")
                in->scale = 8.0f;
            else if (m_pixel && m == "d2")
                in->scale = 0.5f;
            else if (m_pixel && m == "d4")
                in->scale = 0.25f;
            else if (m_pixel && m == "d8")
                in->scale = 0.125f;
            else
                return Fail(error, "'_" + m + "' is not an instruction modifier of " + parts[0]);
        }
        // Only nop goes without this operand. tex, texcoord and texkill have a source count of 0,
        // so this is the one operand they read.
        if (in->op != Op::Nop && !DestinationOperand(&in->dst, error))
            return false;
        if (in->op == Op::Def) {
            // A missing mask reads as 0xF and passes, so c0 and c0.xyzw are accepted while c0.xy
            // is not.
            if (in->dst.reg.file != RegFile::Const || in->dst.reg.relative || in->dst.mask != 0xF)
                return Fail(error, "def defines a whole constant register c#");
            // A comma is expected before each value, also between the register and the first one,
            // as in def c0, 1, 0, 0.5, -2.
            for (float& v : in->values)
                if (!Expect(",", error) || !Float(&v, error))
                    return false;
        } else {
            // The rows with a count of -1 do not get here, as def and dcl have branches of their
            // own.
            for (int i = 0; i < info->sources; ++i) {
                // A new Source for each operand keeps the modifiers of one from carrying over to
                // the next.
                Source s;
                if (!Expect(",", error) || !SourceOperand(&s, error))
                    return false;
                in->src.push_back(s);
            }
        }
    }
    // Completes the check of the operand count: too few operands fail in Expect above, too many
    // leave tokens here.
    if (Peek())
        return Fail(error, "unexpected '" + Peek()->text + "' after the operands");
    return true;
}

// Reads a line such as vs.1.1 or ps_1_1 and writes to the program only when the whole line fits.
bool Version(const std::string& line, Program* program)
{
    char kind[3] = {};
    char sep1 = 0, sep2 = 0;
    int major = -1, minor = -1, used = 0;
    // The set takes up to two of the letters v, s and p, which with the NUL fills kind. %n stores
    // the number of characters read and does not count towards the 5 conversions.
    if (std::sscanf(line.c_str(), " %2[vsp]%c%d%c%d %n", kind, &sep1, &major, &sep2, &minor, &used) != 5)
        return false;
    // Comparing the count with the length refuses text after the version; trailing blanks are
    // covered by the space before %n. Both separators must be the same, so vs.1_1 fails.
    if (used != static_cast<int>(line.size()) || (sep1 != '.' && sep1 != '_') || sep2 != sep1)
        return false;
    // The letter set above also lets pairs such as sp through, so the exact names are compared
    // here.
    if (std::strcmp(kind, "vs") != 0 && std::strcmp(kind, "ps") != 0)
        return false;
    program->pixel = kind[0] == 'p';
    program->major = major;
    program->minor = minor;
    return true;
}

// Messages quote the source, which may hold any byte: control bytes are written as \xNN, so that the
// error text stays one line per fault and is not cut short by a NUL.
void AddError(std::string* errors, int line, const std::string& text)
{
    char head[32];
    std::snprintf(head, sizeof head, "(%d): error: ", line);
    *errors += head;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
            *errors += escaped;
        } else {
            *errors += c;
        }
    }
    *errors += '\n';
}

} // namespace

// Appends instructions to the program and messages to errors, which must not be null. A false
// result can leave a partly filled program.
bool Parse(const char* text, size_t length, Program* program, std::string* errors)
{
    const std::string source = StripComments(text, length);
    bool haveVersion = false;
    int lineNumber = 0;
    size_t start = 0;
    const size_t before = errors->size();
    std::vector<Token> tokens;
    // The test is <= so that a last line without a line break is read too, and an empty text still
    // counts as one line. After the last line start is size + 1, which ends the loop.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        std::string line = source.substr(start, end - start);
        // Text with CRLF line ends leaves a carriage return here, which would otherwise make an
        // empty line look like a statement.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ++lineNumber;
        start = end + 1;
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (!haveVersion) {
            haveVersion = true;
            // A fault in the version ends the parse at once, since the stage it names is needed to
            // judge the lines after it.
            if (!Version(line, program)) {
                AddError(errors, lineNumber, "the program must start with its version (vs.1.1 or ps.1.1)");
                return false;
            }
            // Accepts pixel versions up to 1.3 and vertex versions up to 1.1; ps.1.4 and vs.2.0
            // are refused.
            const bool supported = program->pixel ? program->major == 1 && program->minor <= 3
                                                  : program->major == 1 && program->minor <= 1;
            if (!supported) {
                AddError(errors, lineNumber, "version " + line.substr(line.find_first_not_of(" \t")) +
                                                 " is not supported by this assembler");
                return false;
            }
            continue;
        }
        std::string bad;
        if (!Lex(line, &tokens, &bad)) {
            AddError(errors, lineNumber, "unexpected character '" + bad + "'");
            continue;
        }
        Instruction in;
        in.line = lineNumber;
        std::string error;
        LineParser parser(tokens, program->pixel);
        if (!parser.Statement(&in, &error)) {
            AddError(errors, lineNumber, error);
            continue;
        }
        program->code.push_back(in);
    }
    if (!haveVersion)
        AddError(errors, lineNumber > 0 ? lineNumber : 1, "the program has no version");
    // Compares lengths instead of testing for an empty string, so messages the caller already had
    // in errors do not count as a failure.
    return errors->size() == before;
}

} // namespace compat::d3dx9
