// Splitting a command line into arguments, and quoting one argument so that it survives the split.
#include "compat/command_line.h"

namespace compat {

namespace {

// Both functions keep one rule: backslashes are literal unless their run ends at a double quote,
// where each pair stands for one backslash and an odd one left over makes the quote literal. No
// state is kept between calls.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::vector<std::string> SplitCommandLine(const char* line)
{
    std::vector<std::string> args;
    const char* p = line ? line : "";
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            return args;
        std::string arg;
        bool quoted = false;
        while (*p && (quoted || !IsBlank(*p))) {
            size_t backslashes = 0;
            while (*p == '\\') {
                ++backslashes;
                ++p;
            }
            if (*p != '"') {
                arg.append(backslashes, '\\');
                if (*p && (quoted || !IsBlank(*p)))
                    arg += *p++;
                continue;
            }
            // Three backslashes and a quote give one backslash and a literal quote; two give one
            // backslash, and the quote then opens or closes quoting.
            arg.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                arg += '"';
                ++p;
            } else if (quoted && p[1] == '"') {
                arg += '"';
                p += 2;
            } else {
                quoted = !quoted;
                ++p;
            }
        }
        // An argument of just two quotes is pushed too, as an empty string.
        args.push_back(arg);
    }
}

std::string QuoteCommandLineArgument(const char* argument)
{
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char* p = argument ? argument : "";; ++p) {
        if (*p == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count double only where a quote follows, the closing one included.
        const bool beforeQuote = *p == '\0' || *p == '"';
        // A lone trailing backslash is doubled; otherwise it would make the closing quote literal.
        quoted.append(beforeQuote ? backslashes * 2 : backslashes, '\\');
        backslashes = 0;
        if (*p == '\0')
            break;
        if (*p == '"')
            quoted += '\\';
        quoted += *p;
    }
    quoted += '"';
    return quoted;
}

} // namespace compat
