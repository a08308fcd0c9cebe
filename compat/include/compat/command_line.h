// Command lines as Windows programs take them apart. CreateProcessA splits by this one rule, and a
// program that builds a command line quotes by its inverse, so every argument arrives unchanged.
#pragma once

#include <string>
#include <vector>

namespace compat {

// Blanks and tabs separate arguments; double quotes group; backslashes are literal except before a
// quote, where 2n of them give n and a grouping quote, 2n + 1 give n and a literal quote; inside quotes
// a doubled quote is a literal one.
std::vector<std::string> SplitCommandLine(const char* line);

// The argument in double quotes, escaped so that SplitCommandLine gives it back unchanged.
std::string QuoteCommandLineArgument(const char* argument);

} // namespace compat
