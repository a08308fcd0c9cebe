// Sections whose names are patterns, for settings shared by families of names ("track*").
#include "kelvane/config/lconfigfile.h"

#include "kelvane/platform/lfile.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

// Treats stored section names as wildcard patterns and finds those that fit a plain name, either
// the n-th in stored order or the one with the highest match score that holds a given key.
bool MatchScored(const char* pattern, const char* name, int32_t& score)
{
    return lPlatform_WildcardMatch(pattern, std::strlen(pattern), name, &score);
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
        // The order of the tests matters: n counts down on matches alone, so 0 asks for the first
        // match and 1 for the second.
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
        // With >= a later section wins a tie.
        if (MatchScored(Text(section.name), name, score) && score >= bestScore &&
            HasKey(Text(section.name), key)) {
            best = Text(section.name);
            bestScore = score;
        }
    }
    return best;
}

} // namespace Kelvane_lib
