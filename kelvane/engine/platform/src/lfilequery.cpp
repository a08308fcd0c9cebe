// Questions about names on disk: existence, status with wildcards, time conversion, native form.
#include "kelvane/platform/lfile.h"

#include "kelvane/platform/llog.h"
#include "lfilepath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

namespace Kelvane_lib {

namespace {

// 1: a file, 2: a directory, 0: nothing there.
int Kind(const char* name)
{
    char path[kFilePathMax];
    // Resolving fails only when the name does not fit the buffer. A name that matches nothing
    // still comes back, so stat decides whether it exists.
    if (!name || !lFilePath_Resolve(path, sizeof path, name))
        return 0;
    struct stat st;
    if (stat(path, &st) != 0)
        return 0;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

// Entries sort as the data's home file system lists them: without regard to case first.
bool ListsBefore(const char* a, const char* b)
{
    const int folded = strcasecmp(a, b);
    // Byte order settles names that differ only in case, so directory order has no effect:
    // "README" comes before "readme" because 'R' is the smaller byte.
    return folded != 0 ? folded < 0 : std::strcmp(a, b) < 0;
}

// Resolves a name whose last component holds wildcards to its first matching entry.
bool FindFirstMatch(char* path, size_t size)
{
    char* slash = std::strrchr(path, '/');
    char pattern[NAME_MAX + 1];
    const char* last = slash ? slash + 1 : path;
    if (std::strlen(last) > NAME_MAX)
        return false;
    std::strcpy(pattern, last);

    char directory[kFilePathMax];
    if (slash) {
        const size_t n = static_cast<size_t>(slash - path) + 1; // keep the slash: "/" stays the root
        std::memcpy(directory, path, n);
        directory[n] = '\0';
        // Corrects the directory's case in place. This succeeds for a missing directory too, which
        // opendir then catches.
        if (!lFilePath_ResolveNative(directory, sizeof directory, directory))
            return false;
    } else {
        std::strcpy(directory, ".");
    }

    DIR* dir = opendir(directory);
    if (!dir)
        return false;
    char best[NAME_MAX + 1];
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        // best holds nothing until found is set, so that test must come before ListsBefore.
        if (lFilePath_WildcardMatch(pattern, entry->d_name) && (!found || ListsBefore(entry->d_name, best))) {
            std::strcpy(best, entry->d_name);
            found = true;
        }
    }
    closedir(dir);
    if (!found)
        return false;
    const size_t dirLength = slash ? std::strlen(directory) : 0;
    // The match can be longer than the pattern it replaces, so the joined length is checked. path
    // is written only after this, so a failure leaves it as it came in.
    if (dirLength + std::strlen(best) >= size)
        return false;
    if (slash)
        std::memcpy(path, directory, dirLength);
    std::strcpy(path + dirLength, best);
    return true;
}

} // namespace

bool lPlatform_FileExists(const char* name) { return Kind(name) == 1; }

bool lPlatform_DirectoryExists(const char* name) { return Kind(name) == 2; }

bool lPlatform_FileStatus(const char* name, lPlatformFileStatus* status)
{
    if (!name || !status)
        return false;
    char path[kFilePathMax];
    bool found = lFilePath_ToNative(path, sizeof path, name);
    if (found) {
        const char* slash = std::strrchr(path, '/');
        found = lFilePath_HasWildcards(slash ? slash + 1 : path) ? FindFirstMatch(path, sizeof path)
                                                                 : lFilePath_ResolveNative(path, sizeof path, path);
    }
    struct statx st;
    if (!found || statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        // A failed lookup may leave errno stale, and the log call turns errno into text. When
        // statx itself failed, its own errno is kept.
        if (!found)
            errno = ENOENT;
        lPlatform_LogLastError("lPlatform_FileStatus");
        return false;
    }
    // A file system without birth times gives the status-change time instead.
    const statx_timestamp& created = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime;
    status->m_uFlags = S_ISDIR(st.stx_mode) ? uint32_t{lFileStatus_Directory} : 0u;
    status->m_iCreateTime = lPlatform_FileTimeToTime(created.tv_sec);
    status->m_iAccessTime = lPlatform_FileTimeToTime(st.stx_atime.tv_sec);
    status->m_iWriteTime = lPlatform_FileTimeToTime(st.stx_mtime.tv_sec);
    status->m_uSize = static_cast<uint32_t>(st.stx_size);
    return true;
}

// The result is the time plus any daylight saving in force. One hour ahead of UTC, `timezone` is
// -3600: in winter the local clock's +3600 cancels it, in summer +7200 leaves t + 3600.
int32_t lPlatform_FileTimeToTime(lPlatformFileTime fileTime)
{
    const time_t t = static_cast<time_t>(fileTime);
    struct tm local;
    tzset(); // localtime_r need not set `timezone`
    if (!localtime_r(&t, &local))
        return 0;
    const int year = local.tm_year + 1900;
    // The test is on the local year, so time 0 in a zone west of UTC falls in 1969 and gives -1.
    if (year < 1970 || year > 2038)
        return -1;
    // The local calendar time read as if it were UTC, plus UTC minus local standard time.
    const int64_t seconds = static_cast<int64_t>(timegm(&local)) + static_cast<int64_t>(timezone);
    if (seconds < INT32_MIN || seconds > INT32_MAX)
        return -1; // late 2038 no longer fits
    return static_cast<int32_t>(seconds);
}

bool lPlatform_IsContainedName(const char* name)
{
    if (!name || !*name || *name == '/' || *name == '\\')
        return false;
    if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return false;
    for (const char* p = name; *p;) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        // Only a component that is exactly ".." is refused: "a..b" passes, while "a/../b" fails
        // even though it would end up inside.
        if (end - p == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

// Returns the bytes needed with the terminator, whether or not anything was written, so a null
// destination asks for the size. Names are cut to 255 characters, so the result is at most 256.
int32_t lPlatform_FileNativePath(char* destination, int32_t size, const char* name)
{
    if (!name) {
        if (destination && size >= 1)
            destination[0] = '\0';
        return 1;
    }
    size_t length = std::strlen(name);
    if (length > 255)
        length = 255;
    const int32_t needed = static_cast<int32_t>(length) + 1;
    if (destination && size >= needed) {
        for (size_t i = 0; i < length; ++i)
            destination[i] = name[i] == '\\' ? '/' : name[i];
        destination[length] = '\0';
    }
    return needed;
}

} // namespace Kelvane_lib
