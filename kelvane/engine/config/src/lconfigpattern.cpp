// Sections whose names are patterns, for settings shared by families of names ("track*").
#include "kelvane/config/lconfigfile.h"

#include <cctype>

namespace Kelvane_lib {

namespace {

// Iterative match that backtracks only to the last '*', so hostile patterns cost at most
// pattern length times name length. Every literal character that compares equal counts, also in
// attempts abandoned after a '*'.
bool MatchScored(const char* pattern, const char* name, int& score)
{
    const char* p = pattern;
    const char* n = name;
    const char* star = nullptr;
    const char* starName = nullptr;
    while (*n) {
        if (*p == '*') {
            star = ++p;
            starName = n;
        } else if (*p == '?') {
            ++p;
            ++n;
        } else if (*p && std::tolower(static_cast<unsigned char>(*p)) == std::tolower(static_cast<unsigned char>(*n))) {
            ++score;
            ++p;
            ++n;
        } else if (star) {
            p = star;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == '\0';
}

} // namespace

const char* lConfigFile::FindMatchingSection(const char* name, int n, int* score)
{
    int local = 0;
    int& s = score ? *score : local;
    if (!name)
        return nullptr;
    for (const Section& section : m_sections) {
        s = 0;
        if (MatchScored(Text(section.name), name, s) && n-- == 0)
            return Text(section.name);
    }
    return nullptr;
}

const char* lConfigFile::FindBestSection(const char* name, const char* key)
{
    if (!name || !key)
        return nullptr;
    const char* best = nullptr;
    int bestScore = -1;
    for (const Section& section : m_sections) {
        int score = 0;
        if (MatchScored(Text(section.name), name, score) && score >= bestScore &&
            HasKey(Text(section.name), key)) {
            best = Text(section.name);
            bestScore = score;
        }
    }
    return best;
}

} // namespace Kelvane_lib
