// Platform file layer on POSIX. A read-only open maps the whole file and closes the descriptor at once;
// everything else keeps the descriptor.
#include "kelvane/platform/lfile.h"

#include "kelvane/platform/liostream.h"
#include "kelvane/platform/llog.h"
#include "lfilepath.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Kelvane_lib {

// m_bMapped decides which half counts: view, size and position for a mapped file, the descriptor
// otherwise. FileOpen allocates the handle and FileClose deletes it.
struct lPlatformFileHandle {
    int m_iFile;               // -1 for a mapped file
    int32_t m_iAccess;
    int32_t m_iDisposition;
    const uint8_t* m_pView;    // null when not mapped
    bool m_bMapped;
    int32_t m_iMappedSize;
    int32_t m_iMappedPos;      // always within [0, size]
};

namespace {

// The functions that take a handle call this first and pass their own name for the log. A mapped
// handle needs a view, any other a descriptor of 0 or more.
bool CheckHandle(const lPlatformFileHandle* handle, const char* function)
{
    if (!handle) {
        lPrintf("%s: Invalid file handle (NULL)\n", function);
        return false;
    }
    if (handle->m_bMapped ? handle->m_pView == nullptr : handle->m_iFile < 0) {
        lPrintf("%s: Invalid file handle (corrupt)\n", function);
        return false;
    }
    return true;
}

// Open flags for a disposition, or -1 for one that does not exist.
int CreationFlags(int32_t access, int32_t disposition)
{
    // Expects access reduced to its read and write bits, since it is compared for equality. Zero
    // is a valid answer meaning "open what is there", so failure has to be -1.
    switch (disposition) {
    case lFileDisposition_Auto:
        // Auto depends on the access: reading needs an existing file, writing starts from an empty
        // one, and read-write creates the file if missing but keeps its contents.
        if (access == lFileAccess_Read)
            return 0;
        return access == lFileAccess_Write ? O_CREAT | O_TRUNC : O_CREAT;
    case lFileDisposition_CreateNew: return O_CREAT | O_EXCL;
    case lFileDisposition_CreateAlways: return O_CREAT | O_TRUNC;
    case lFileDisposition_OpenExisting: return 0;
    case lFileDisposition_OpenAlways: return O_CREAT;
    default: return -1;
    }
}

// Maps the whole file; a file of length 0 or of 2 GB and more cannot be mapped.
const uint8_t* MapWhole(int fd, int32_t* size)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return nullptr;
    // Size and position are kept as int32_t, which sets the upper limit, and mmap refuses a length
    // of 0. errno is set by hand because no system call has failed here, yet the caller reports
    // it.
    if (st.st_size <= 0 || st.st_size > INT32_MAX) {
        errno = st.st_size <= 0 ? EINVAL : EFBIG;
        return nullptr;
    }
    void* view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED)
        return nullptr;
    *size = static_cast<int32_t>(st.st_size);
    return static_cast<const uint8_t*>(view);
}

} // namespace

// Returns null on failure. Because reading goes through a mapping, an empty file cannot be opened
// read-only, while the other modes accept it.
lPlatformFileHandle* lPlatform_FileOpen(const char* name, int32_t access, int32_t disposition)
{
    if (!name || (access & lFileAccess_ReadWrite) == 0)
        return nullptr;
    // Only the read and write bits steer the open. The handle keeps the full access value, which
    // FileGetAccessMode returns.
    const int32_t mode = access & lFileAccess_ReadWrite;
    const int creation = CreationFlags(mode, disposition);
    if (creation < 0)
        return nullptr;

    char path[kFilePathMax];
    if (!lFilePath_Resolve(path, sizeof path, name)) {
        errno = ENAMETOOLONG;
        lPlatform_LogLastError("lPlatform_FileOpen");
        return nullptr;
    }
    const int openMode = mode == lFileAccess_ReadWrite ? O_RDWR : mode == lFileAccess_Write ? O_WRONLY : O_RDONLY;
    // 0666 is narrowed by the process umask, and O_CLOEXEC keeps the descriptor out of programs
    // started with exec.
    const int fd = open(path, openMode | creation | O_CLOEXEC, 0666);
    if (fd < 0) {
        lPlatform_LogLastError("lPlatform_FileOpen");
        return nullptr;
    }

    auto* handle = new lPlatformFileHandle{fd, access, disposition, nullptr, false, 0, 0};
    if (mode == lFileAccess_Read) {
        int32_t size = 0;
        const uint8_t* view = MapWhole(fd, &size);
        // close and delete may change errno, so the mapping's error is saved first and put back
        // for the log. The mapping itself stays valid after its descriptor is closed.
        const int mapError = errno;
        close(fd);
        if (!view) {
            delete handle;
            errno = mapError;
            lPlatform_LogLastError("lPlatform_FileOpen");
            return nullptr;
        }
        handle->m_iFile = -1;
        handle->m_pView = view;
        handle->m_bMapped = true;
        handle->m_iMappedSize = size;
    }
    return handle;
}

// The handle is gone after this call even if close reports an error, so it must not be used again.
void lPlatform_FileClose(lPlatformFileHandle* handle)
{
    if (!CheckHandle(handle, "lPlatform_FileClose"))
        return;
    if (handle->m_bMapped) {
        munmap(const_cast<uint8_t*>(handle->m_pView), static_cast<size_t>(handle->m_iMappedSize));
    } else if (close(handle->m_iFile) != 0) {
        lPlatform_LogLastError("lPlatform_FileClose");
    }
    delete handle;
}

// Returns the number of bytes read, which may be less than count. End of file, bad arguments and
// read errors all give 0.
int32_t lPlatform_FileRead(lPlatformFileHandle* handle, void* buffer, int32_t count)
{
    if (!CheckHandle(handle, "lPlatform_FileRead") || !buffer || count <= 0)
        return 0;
    if (handle->m_bMapped) {
        // With size 10, position 8 and count 5, two bytes are copied and the position becomes 10;
        // the next read returns 0. left cannot be negative, because FileSeek clamps the position.
        const int32_t left = handle->m_iMappedSize - handle->m_iMappedPos;
        const int32_t n = count < left ? count : left;
        std::memcpy(buffer, handle->m_pView + handle->m_iMappedPos, static_cast<size_t>(n));
        handle->m_iMappedPos += n;
        return n;
    }
    const ssize_t n = read(handle->m_iFile, buffer, static_cast<size_t>(count));
    if (n < 0) {
        lPlatform_LogLastError("lPlatform_FileRead");
        return 0;
    }
    return static_cast<int32_t>(n);
}

// A mapped file is read-only, so writing to it returns 0. A short write is passed back as its byte
// count and not retried.
int32_t lPlatform_FileWrite(lPlatformFileHandle* handle, const void* buffer, int32_t count)
{
    if (!CheckHandle(handle, "lPlatform_FileWrite") || !buffer || count <= 0 || handle->m_bMapped)
        return 0;
    const ssize_t n = write(handle->m_iFile, buffer, static_cast<size_t>(count));
    if (n < 0) {
        lPlatform_LogLastError("lPlatform_FileWrite");
        return 0;
    }
    return static_cast<int32_t>(n);
}

int32_t lPlatform_FileSeek(lPlatformFileHandle* handle, int32_t offset, int32_t origin)
{
    if (!CheckHandle(handle, "lPlatform_FileSeek"))
        return 0;
    if (origin != lSeek_Begin && origin != lSeek_Current && origin != lSeek_End)
        return 0;
    if (handle->m_bMapped) {
        // The sum is formed in 64 bits so that a large position plus a large offset cannot
        // overflow before it is clamped. With size 100 and position 90, moving by +20 lands on
        // 100.
        const int64_t base = origin == lSeek_Begin ? 0 : origin == lSeek_Current ? handle->m_iMappedPos
                                                                                 : handle->m_iMappedSize;
        int64_t position = base + offset;
        if (position < 0)
            position = 0;
        if (position > handle->m_iMappedSize)
            position = handle->m_iMappedSize;
        handle->m_iMappedPos = static_cast<int32_t>(position);
        return handle->m_iMappedPos;
    }
    const int whence = origin == lSeek_Begin ? SEEK_SET : origin == lSeek_Current ? SEEK_CUR : SEEK_END;
    // Unlike the mapped case, lseek does not clamp: it can move past the end, and a target before
    // the start fails and returns 0.
    const off_t position = lseek(handle->m_iFile, offset, whence);
    if (position < 0) {
        lPlatform_LogLastError("lPlatform_FileSeek");
        return 0;
    }
    return static_cast<int32_t>(position);
}

int32_t lPlatform_FileTell(lPlatformFileHandle* handle)
{
    if (!CheckHandle(handle, "lPlatform_FileTell"))
        return 0;
    if (handle->m_bMapped)
        return handle->m_iMappedPos;
    // Moving by 0 from the current position changes nothing and returns the offset.
    const off_t position = lseek(handle->m_iFile, 0, SEEK_CUR);
    if (position < 0) {
        lPlatform_LogLastError("lPlatform_FileTell");
        return 0;
    }
    return static_cast<int32_t>(position);
}

int32_t lPlatform_FileLength(lPlatformFileHandle* handle)
{
    if (!CheckHandle(handle, "lPlatform_FileLength"))
        return 0;
    if (handle->m_bMapped)
        return handle->m_iMappedSize;
    // fstat gives the length without disturbing the read and write position.
    struct stat st;
    if (fstat(handle->m_iFile, &st) != 0) {
        lPlatform_LogLastError("lPlatform_FileLength");
        return 0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(st.st_size));
}

int32_t lPlatform_FileGetAccessMode(lPlatformFileHandle* handle)
{
    if (!CheckHandle(handle, "lPlatform_FileGetAccessMode"))
        return 0;
    return handle->m_iAccess;
}

bool lPlatform_FileFlush(lPlatformFileHandle* handle)
{
    if (!CheckHandle(handle, "lPlatform_FileFlush"))
        return false;
    if (handle->m_bMapped)
        return true; // nothing was written through a mapping
    // fsync waits until the system has passed the written data on to the storage device.
    if (fsync(handle->m_iFile) != 0) {
        lPlatform_LogLastError("lPlatform_FileFlush");
        return false;
    }
    return true;
}

// Each name is resolved into its own buffer, as rename needs both at once. An existing target file
// is replaced, as POSIX rename does. A name that cannot be resolved returns false without a log
// entry.
bool lPlatform_FileRename(const char* from, const char* to)
{
    char source[kFilePathMax];
    char target[kFilePathMax];
    if (!from || !to || !lFilePath_Resolve(source, sizeof source, from) ||
        !lFilePath_Resolve(target, sizeof target, to))
        return false;
    if (rename(source, target) != 0) {
        lPlatform_LogLastError("lPlatform_FileRename");
        return false;
    }
    return true;
}

bool lPlatform_FileDelete(const char* name)
{
    char path[kFilePathMax];
    if (!name || !lFilePath_Resolve(path, sizeof path, name))
        return false;
    // A failure, such as a missing file, is reported only through the return value and is not
    // logged.
    return unlink(path) == 0;
}

} // namespace Kelvane_lib
