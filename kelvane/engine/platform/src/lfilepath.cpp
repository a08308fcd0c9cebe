// Engine names come from data made on a case-blind file system with '\' separators.
#include "lfilepath.h"

#include "kelvane/platform/lfile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstring>

namespace Kelvane_lib {

namespace {

bool Exists(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

// The entry of `directory` equal to `component` without regard to case; of several, the smallest
// byte-wise so the choice does not depend on directory order. Same length as the component.
bool FindCaseBlind(const char* directory, const char* component, char* match)
{
    DIR* dir = opendir(directory);
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, component) != 0)
            continue;
        if (!found || std::strcmp(entry->d_name, match) < 0) {
            std::strcpy(match, entry->d_name);
            found = true;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

bool lFilePath_ToNative(char* out, size_t size, const char* name)
{
    const size_t length = std::strlen(name);
    if (length >= size)
        return false;
    for (size_t i = 0; i <= length; ++i)
        out[i] = name[i] == '\\' ? '/' : name[i];
    return true;
}

bool lFilePath_ResolveNative(char* out, size_t size, const char* path)
{
    const size_t length = std::strlen(path);
    if (length >= size)
        return false;
    std::memmove(out, path, length + 1);
    if (length == 0 || Exists(out))
        return true;

    // Fix the components in place: a case-blind match has the component's length.
    char* p = out;
    while (*p == '/')
        ++p;
    while (*p) {
        char* end = p;
        while (*end && *end != '/')
            ++end;
        const char saved = *end;
        *end = '\0';
        const bool dots = std::strcmp(p, ".") == 0 || std::strcmp(p, "..") == 0;
        if (!dots && !Exists(out)) {
            char component[NAME_MAX + 1];
            char match[NAME_MAX + 1];
            const size_t n = static_cast<size_t>(end - p);
            bool found = false;
            if (n <= NAME_MAX) {
                std::memcpy(component, p, n + 1);
                if (p == out) {
                    found = FindCaseBlind(".", component, match);
                } else {
                    const char first = *p;
                    *p = '\0';
                    found = FindCaseBlind(out, component, match);
                    *p = first;
                }
            }
            if (!found) {
                *end = saved;
                return true; // nothing further can exist; keep the rest as written
            }
            std::memcpy(p, match, n);
        }
        *end = saved;
        p = end;
        while (*p == '/')
            ++p;
    }
    return true;
}

bool lFilePath_Resolve(char* out, size_t size, const char* name)
{
    return lFilePath_ToNative(out, size, name) && lFilePath_ResolveNative(out, size, out);
}

bool lPlatform_WildcardMatch(const char* pattern, size_t length, const char* name, int32_t* score)
{
    // Backtracks only to the last '*', so a hostile pattern costs at most its length times the name's.
    const char* p = pattern;
    const char* pEnd = pattern + length;
    const char* n = name;
    const char* star = nullptr;
    const char* starName = nullptr;
    while (*n) {
        if (p < pEnd && *p == '*') {
            star = ++p;
            starName = n;
        } else if (p < pEnd && *p == '?') {
            ++p;
            ++n;
        } else if (p < pEnd && std::tolower((unsigned char)*p) == std::tolower((unsigned char)*n)) {
            if (score)
                ++*score;
            ++p;
            ++n;
        } else if (star) {
            p = star;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pEnd && *p == '*')
        ++p;
    return p == pEnd;
}

bool lFilePath_HasWildcards(const char* name) { return std::strpbrk(name, "*?") != nullptr; }

bool lFilePath_WildcardMatch(const char* pattern, const char* name)
{
    const size_t length = std::strlen(pattern);
    if (lPlatform_WildcardMatch(pattern, length, name, nullptr))
        return true;
    return length >= 2 && std::strcmp(pattern + length - 2, ".*") == 0 && !std::strchr(name, '.') &&
           lPlatform_WildcardMatch(pattern, length - 2, name, nullptr);
}

} // namespace Kelvane_lib
