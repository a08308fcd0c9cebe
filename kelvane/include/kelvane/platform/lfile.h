// Platform file layer: free functions over an opaque handle. Files opened for reading only are mapped
// whole, so reading them is a memory copy. Names may use '\' and may differ in case from the file on
// disk: data written for a case-blind file system finds its files here too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

struct lPlatformFileHandle;

enum : int32_t {
    lFileAccess_Read = 1,
    lFileAccess_Write = 2,
    lFileAccess_ReadWrite = 3,
};

enum : int32_t {
    lFileDisposition_Auto = 0,         // read: open existing; write: create always; both: open always
    lFileDisposition_CreateNew = 1,    // fails when the file exists
    lFileDisposition_CreateAlways = 2, // creates or truncates
    lFileDisposition_OpenExisting = 3,
    lFileDisposition_OpenAlways = 4,   // opens or creates
};

enum : uint32_t { lFileStatus_Directory = 2 };

struct lPlatformFileStatus {
    uint32_t m_uFlags;      // lFileStatus_Directory or 0
    int32_t m_iCreateTime;  // each as from lPlatform_FileTimeToTime
    int32_t m_iAccessTime;
    int32_t m_iWriteTime;
    uint32_t m_uSize;       // low 32 bits
};

// A file time of this platform: seconds since 1 January 1970 UTC.
using lPlatformFileTime = int64_t;

lPlatformFileHandle* lPlatform_FileOpen(const char* name, int32_t access, int32_t disposition);
void lPlatform_FileClose(lPlatformFileHandle* handle);
int32_t lPlatform_FileRead(lPlatformFileHandle* handle, void* buffer, int32_t count);
int32_t lPlatform_FileWrite(lPlatformFileHandle* handle, const void* buffer, int32_t count);
int32_t lPlatform_FileSeek(lPlatformFileHandle* handle, int32_t offset, int32_t origin);
int32_t lPlatform_FileTell(lPlatformFileHandle* handle);
int32_t lPlatform_FileLength(lPlatformFileHandle* handle);
int32_t lPlatform_FileGetAccessMode(lPlatformFileHandle* handle);
// Forces what was written so far onto the disk; false when the disk reports a failure.
bool lPlatform_FileFlush(lPlatformFileHandle* handle);
// Puts `from` in the place of `to` in one step: `to` is the old file or the new one, never a mix.
bool lPlatform_FileRename(const char* from, const char* to);
bool lPlatform_FileDelete(const char* name);

bool lPlatform_FileExists(const char* name);
bool lPlatform_DirectoryExists(const char* name);
// The first entry matching the name, whose last part may hold the wildcards '*' and '?'.
bool lPlatform_FileStatus(const char* name, lPlatformFileStatus* status);
// Local calendar time in seconds plus the run-time library's time-zone offset; 0 when the conversion
// fails, -1 outside the years 1970 to 2038.
int32_t lPlatform_FileTimeToTime(lPlatformFileTime fileTime);
// The first `length` characters of the pattern against the whole name: '*' matches any run of
// characters, '?' any one, any other character itself without regard to case. When score is given,
// every literal character that compared equal adds one, also in attempts abandoned after a '*'.
bool lPlatform_WildcardMatch(const char* pattern, size_t length, const char* name, int32_t* score);
// True for a name that stays inside the folder it is joined to: relative, without a drive and
// without a ".." component.
bool lPlatform_IsContainedName(const char* name);
// The native form of an engine file name (at most 255 characters). Returns the size it needs.
int32_t lPlatform_FileNativePath(char* destination, int32_t size, const char* name);

} // namespace Kelvane_lib
