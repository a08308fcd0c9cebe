// Save storage on the PC: one device, save locations as folders below the documents folder.
#include "kelvane/storage/lstorage.h"

#include "compat/win32.h"
#include "kelvane/platform/lassert.h"
#include "kelvane/platform/lcrc32.h"
#include "kelvane/platform/lfile.h"
#include "kelvane/platform/llog.h"

#include <cinttypes>
#include <cstring>

namespace Kelvane_lib {

namespace {

const char kChannel[] = "STORAGE";
const char kLocationNameFile[] = "_locname_.txt";

// Location ids and file names are written with '\'; the folder path is native already.
lString JoinPath(const char* path, const char* name)
{
    lString joined(path);
    // A separator is added only after a non-empty path that does not end in one already. An empty
    // path yields the bare name, which is relative to the current directory.
    const int n = joined.Length();
    if (n > 0 && path[n - 1] != '/' && path[n - 1] != '\\')
        joined += lString("/");
    lString tail(name);
    // Only the name is converted, so "docs" and "Brindle\Skarn" give "docs/Brindle/Skarn". Testing
    // c first also covers a Data() that returns null.
    for (char* c = tail.Data(); c && *c; ++c)
        if (*c == '\\')
            *c = '/';
    return joined + tail;
}

// A save file is one entry of the location's folder.
bool IsSaveFileName(const char* name)
{
    // Refuses null, the empty name, both kinds of separator, and the two directory entries "." and
    // "..". A name such as "a..b" is still accepted.
    return name && *name && !std::strpbrk(name, "/\\") && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

// Cuts the pointer down to what %x prints. On a 64-bit build the upper half is lost, so the value
// serves log lines only and cannot be turned back into a handle.
unsigned HandleWord(const lPlatformFileHandle* handle)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle));
}

} // namespace

// Replaces the contents of out rather than adding to them. Tests compare both log lines, so their
// wording and order count.
void AppendSaveFilename(const char* fileName, const char* locationPath, lString& out)
{
    out = JoinPath(locationPath, fileName);
    lPrintfChannel(kChannel, "%s,%s\n", locationPath, fileName);
    lPrintfChannel(kChannel, "AppendSaveFilename: %s\n", out.CStr());
}

// Built on the first call and shared by all callers. Separate lStorage objects can still be made
// and keep their own state.
lStorage* lStorage_Get()
{
    static lStorage storage;
    return &storage;
}

lStorage::~lStorage()
{
    // Closes through the platform layer and not through Close(), which asserts that device 0 is
    // selected.
    if (m_curFileHandle)
        lPlatform_FileClose(m_curFileHandle);
}

// Returns the object to its starting state and drops a file that is still open. The device index
// goes back to -1, so SetCurrentDeviceIdx(0) has to follow before any file is opened, as Open,
// Read, Write and Close all assert it.
int lStorage::Init()
{
    lPrintfChannel("LSTORAGE", "Init storage\n");
    if (m_curFileHandle)
        lPlatform_FileClose(m_curFileHandle);
    m_curFileHandle = nullptr;
    m_bLocationOpen = false;
    m_path = "";
    m_currentIdx = -1;
    return 1;
}

void lStorage::GetDeviceName(lString& out, int index) const { out = index == 0 ? "hard drive" : ""; }

void lStorage::SetCurrentDeviceIdx(int index)
{
    // The assert only records the problem. An index other than 0 is stored all the same and makes
    // the later file calls assert.
    L_ASSERT(index == 0, "idx == 0");
    m_currentIdx = index;
}

int64_t lStorage::GetFreeSpace(const char* root)
{
    ULARGE_INTEGER totalFree;
    // A failed query counts as no free space, so HasSpaceForSaveLocation then refuses even a need
    // of 0 bytes.
    if (!GetDiskFreeSpaceExA(root, nullptr, nullptr, &totalFree))
        return 0;
    // The system reports an unsigned 64-bit count. Clamping it before the cast keeps a huge value
    // from turning negative.
    const int64_t bytes = totalFree.QuadPart > static_cast<ULONGLONG>(INT64_MAX) ? INT64_MAX
                                                                                : static_cast<int64_t>(totalFree.QuadPart);
    lPrintfChannel(kChannel, "Total free bytes = %" PRId64 "\n", bytes);
    return bytes;
}

void lStorage::GetDeviceInfo(lStorageDeviceInfo* out)
{
    if (!out)
        return;
    const uint8_t flags[4] = {1, 0, 1, 0};
    std::memcpy(out->m_flags, flags, sizeof flags);
    out->m_iFreeBytes = GetFreeSpace(nullptr);
}

int32_t lStorage::CalcSaveSize(const lArray<int32_t>& sizes) const
{
    // Summed in 64 bits so that large sizes cannot wrap. 100 + 28 + INT32_MAX is returned as
    // INT32_MAX.
    int64_t total = 0;
    for (const int32_t size : sizes)
        total += size;
    return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

bool lStorage::HasSpaceForSaveLocation(const char*, const char*, const void*, const lArray<int32_t>& sizes)
{
    for (int i = 0; i < sizes.Size(); ++i)
        lPrintfChannel(kChannel, "%d : %d\n", i, sizes[i]);
    const int32_t needed = CalcSaveSize(sizes);
    lPrintfChannel(kChannel, "Checking for space for %d bytes\n", needed);
    // The comparison is strict, so a need exactly equal to the free space is refused. Only the
    // sizes matter here; the other arguments are ignored.
    if (GetFreeSpace(nullptr) > needed) {
        lPrintfChannel(kChannel, "Enough space free, allowing save location\n");
        return true;
    }
    lPrintfChannel(kChannel, "Not enough space free, disallowing save location\n");
    return false;
}

bool lStorage::ResolveFolder(const char* locationID, lString& folder) const
{
    // The check comes before any path is built, so for a refused id neither DoesExistSaveLocation
    // nor OpenSaveLocation touches the disk.
    if (!lPlatform_IsContainedName(locationID)) {
        lPrintfChannel(kChannel, "Refused save location outside the documents folder: %s\n", locationID);
        return false;
    }
    char documents[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents)))
        folder = JoinPath(documents, locationID);
    else
        folder = JoinPath("Saves", locationID);
    return true;
}

bool lStorage::DoesExistSaveLocation(const char* locationID)
{
    L_ASSERT(locationID != nullptr, "locationID != NULL");
    L_ASSERT(!m_bLocationOpen, "!m_bLocationOpen");
    lString folder;
    // The null test is repeated because the assert above does not stop execution. The folder alone
    // is enough here, whereas opening without create also asks for the name file.
    return locationID && ResolveFolder(locationID, folder) && lPlatform_DirectoryExists(folder.CStr());
}

// A location counts as existing when both its folder and its name file are there. With create
// unset, a lack of either makes the call fail and writes nothing; with create set, whichever is
// absent is made.
bool lStorage::OpenSaveLocation(const char* locationID, const char* displayName, const void*, bool create, bool)
{
    L_ASSERT(locationID != nullptr, "locationID != NULL");
    L_ASSERT(!m_bLocationOpen, "!m_bLocationOpen");
    lString folder;
    if (!locationID || !ResolveFolder(locationID, folder))
        return false;

    if (lPlatform_DirectoryExists(folder.CStr())) {
        lPrintfChannel(kChannel, "%s already exists\n", folder.CStr());
    } else {
        lPrintfChannel(kChannel, "%s doesn't exist\n", folder.CStr());
        if (!create)
            return false;
        SHCreateDirectoryExA(nullptr, folder.CStr(), nullptr); // a failure shows at the first save
    }

    const lString nameFile = JoinPath(folder.CStr(), kLocationNameFile);
    // An existing name file is left alone, so opening a location again under another display name
    // does not rename it.
    if (!lPlatform_FileExists(nameFile.CStr())) {
        if (!create)
            return false;
        if (Open(nameFile.CStr(), kAccessWrite | kAccessCreate)) {
            const char* name = displayName ? displayName : "";
            // The terminating zero is stored too: a name of 12 characters takes 13 bytes, and an
            // empty or null one takes a single zero byte.
            Write(name, static_cast<int32_t>(std::strlen(name)) + 1);
            Close();
        }
    }

    // The state changes only here, after all the early returns, so a failed call leaves the
    // location marked as it was.
    m_path = folder;
    m_bLocationOpen = true;
    return true;
}

bool lStorage::CloseSaveLocation()
{
    L_ASSERT(m_bLocationOpen, "m_bLocationOpen");
    // Close asserts when there is no handle, so it is called only if a file was left open.
    if (m_curFileHandle)
        Close();
    m_path = "";
    m_bLocationOpen = false;
    return true;
}

bool lStorage::SaveFilePath(const char* fileName, lString& path) const
{
    // Without a location the name would land wherever an empty folder path points; a name with
    // separators could leave the folder.
    if (!L_ASSERT(m_bLocationOpen, "m_bLocationOpen") || !fileName)
        return false;
    // The path is built and logged before the name is checked. The callers therefore use it only
    // when this function returns true.
    AppendSaveFilename(fileName, m_path.CStr(), path);
    if (!IsSaveFileName(fileName)) {
        lPrintfChannel(kChannel, "Refused save file name: %s\n", fileName);
        return false;
    }
    return true;
}

int32_t lStorage::GetFileSize(const char* fileName)
{
    lString path;
    if (!SaveFilePath(fileName, path))
        return -1;
    lPrintfChannel(kChannel, "Performing file size %s (%s)\n", fileName, path.CStr());
    if (!Open(path.CStr(), kAccessRead))
        return -1;
    // This is the length on disk. For a file saved with a checksum it includes the four bytes in
    // front, so 25 bytes of data report 29.
    const int32_t size = lPlatform_FileLength(m_curFileHandle);
    lPrintfChannel(kChannel, "File size %d\n", size);
    Close();
    return size;
}

bool lStorage::LoadFile(const char* fileName, void* buffer, int32_t size, int32_t* bytesRead, bool checksum)
{
    lString path;
    if (!SaveFilePath(fileName, path))
        return false;
    lPrintfChannel(kChannel, "Performing file load %s (%s) into a buffer %d bytes\n", fileName, path.CStr(), size);
    if (!Open(path.CStr(), kAccessRead)) {
        lPrintfChannel(kChannel, " Couldn't open file %s\n", path.CStr());
        return false;
    }

    uint32_t stored = 0;
    if (checksum) {
        uint8_t frame[4];
        // The checksum sits in the first four bytes, lowest byte first. A file too short to hold
        // it is refused before the buffer or bytesRead is touched.
        if (Read(frame, 4) != 4) {
            lPrintfChannel(kChannel, "File %s is shorter than its checksum\n", path.CStr());
            Close();
            return false;
        }
        // The top byte is widened to unsigned before the shift, since a value of 0x80 or more
        // would otherwise be shifted into the sign bit of an int.
        stored = frame[0] | frame[1] << 8 | frame[2] << 16 | static_cast<uint32_t>(frame[3]) << 24;
    }
    const int32_t got = buffer && size > 0 ? Read(buffer, size) : 0;
    // Set before the checksum is compared, so the count is filled in even when the load is then
    // refused.
    if (bytesRead)
        *bytesRead = got;
    if (checksum) {
        // Covers the bytes actually read, not the size asked for. A buffer larger than the data
        // passes, while a smaller one cuts the data short and fails the comparison.
        const uint32_t computed = lCRC32(0, buffer, static_cast<uint32_t>(got));
        if (computed != stored) {
            lPrintfChannel(kChannel, "Failed checksum! %x (should be %x)\n", computed, stored);
            Close();
            return false;
        }
    }
    Close();
    return true;
}

bool lStorage::SaveFile(const char* fileName, const void* data, int32_t size, bool checksum)
{
    lString path;
    if (!SaveFilePath(fileName, path))
        return false;
    lPrintfChannel(kChannel, "Performing file save %s (%s) of %d bytes\n", fileName, path.CStr(), size);
    if (!L_ASSERT(size >= 0, "size >= 0"))
        return false;

    // The new file is written beside the old one and takes its place only when it is whole.
    const lString temporary = path + lString(".tmp");
    if (!Open(temporary.CStr(), kAccessWrite | kAccessCreate)) {
        lPrintfChannel(kChannel, " Couldn't open file %s\n", temporary.CStr());
        return false;
    }
    bool ok = true;
    if (checksum) {
        // Null data is stored with a checksum of 0 and no payload, which gives a file of four zero
        // bytes.
        const uint32_t crc = data ? lCRC32(0, data, static_cast<uint32_t>(size)) : 0;
        const uint8_t frame[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                                  static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
        ok = Write(frame, 4) == 4;
    }
    if (ok && data && size > 0)
        ok = Write(data, size) == size;
    // Called even after a failed write, because it also closes the handle and removes the
    // temporary file.
    return CommitTemporary(temporary, path, ok);
}

bool lStorage::CopyFile(const char* fromName, const char* toName)
{
    lString from, to;
    if (!SaveFilePath(fromName, from) || !SaveFilePath(toName, to))
        return false;
    lPrintfChannel(kChannel, "Performing file copy %s to %s\n", from.CStr(), to.CStr());
    // The class holds a single current handle, and the target needs it for Write and
    // CommitTemporary. The source is therefore opened separately, and each path out of this
    // function has to close it.
    lPlatformFileHandle* source = lPlatform_FileOpen(from.CStr(), lFileAccess_Read, lFileDisposition_OpenExisting);
    if (!source) {
        lPrintfChannel(kChannel, " Couldn't open file %s\n", from.CStr());
        return false;
    }
    const lString temporary = to + lString(".tmp");
    if (!Open(temporary.CStr(), kAccessWrite | kAccessCreate)) {
        lPrintfChannel(kChannel, " Couldn't open file %s\n", temporary.CStr());
        lPlatform_FileClose(source);
        return false;
    }
    const int32_t length = lPlatform_FileLength(source);
    int32_t copied = 0;
    char buffer[4096];
    // The loop ends at the end of the file, on a read error or on a short write, and a block
    // counts only when it was written whole. Comparing copied with the source length then catches
    // each kind of failure. The bytes go over unchanged, so a checksum in front stays valid.
    for (int32_t n; (n = lPlatform_FileRead(source, buffer, sizeof buffer)) > 0 && Write(buffer, n) == n;)
        copied += n;
    lPlatform_FileClose(source);
    return CommitTemporary(temporary, to, copied == length);
}

bool lStorage::CommitTemporary(const lString& temporary, const lString& path, bool ok)
{
    // The order matters: the data is flushed while the handle is open, the file is closed, and
    // only then does the rename replace the old save. Any failure before that leaves the old file
    // untouched and deletes the temporary one.
    if (ok)
        ok = lPlatform_FileFlush(m_curFileHandle);
    Close();
    if (ok)
        ok = lPlatform_FileRename(temporary.CStr(), path.CStr());
    if (!ok) {
        lPlatform_FileDelete(temporary.CStr());
        lPrintfChannel(kChannel, "Failed to write file %s, the previous file is kept\n", path.CStr());
    }
    return ok;
}

bool lStorage::Open(const char* path, int32_t access)
{
    L_ASSERT(m_currentIdx == 0, "m_currentIdx == 0");
    // A handle still open at this point would be lost when it is overwritten below, so after the
    // assert it is closed.
    if (!L_ASSERT(m_curFileHandle == nullptr, "m_curFileHandle == lINVALID_FILE_FIND_HANDLE"))
        Close();
    lPrintfChannel(kChannel, "Opening file %s (access %d)\n", path, access);
    const int32_t mode = access & lFileAccess_ReadWrite;
    // The create flag lies outside the read and write mask and only picks the disposition. With it
    // an existing file is emptied; without it the file must already exist.
    const int32_t disposition = access & kAccessCreate ? lFileDisposition_CreateAlways : lFileDisposition_OpenExisting;
    m_curFileHandle = lPlatform_FileOpen(path, mode, disposition);
    return m_curFileHandle != nullptr;
}

int32_t lStorage::Read(void* buffer, int32_t size)
{
    L_ASSERT(m_currentIdx == 0, "m_currentIdx == 0");
    L_ASSERT(m_curFileHandle != nullptr, "m_curFileHandle != lINVALID_FILE_FIND_HANDLE");
    L_ASSERT(buffer != nullptr, "data != NULL");
    lPrintfChannel(kChannel, "Reading %d bytes of data from current file handle %x\n", size, HandleWord(m_curFileHandle));
    return lPlatform_FileRead(m_curFileHandle, buffer, size);
}

// Returns how many bytes were taken, which can be fewer than size: if 20 of 100 fit, the result is
// 20. Callers compare it with the size they passed to detect a full disk.
int32_t lStorage::Write(const void* data, int32_t size)
{
    L_ASSERT(m_currentIdx == 0, "m_currentIdx == 0");
    L_ASSERT(m_curFileHandle != nullptr, "m_curFileHandle != lINVALID_FILE_FIND_HANDLE");
    L_ASSERT(data != nullptr, "data != NULL");
    lPrintfChannel(kChannel, "Writing %d bytes of data to current file handle %x\n", size, HandleWord(m_curFileHandle));
    // A write may take only part of the bytes (a full disk takes what fits); the rest is retried
    // until the file layer takes nothing more.
    int32_t written = 0;
    while (written < size) {
        const int32_t n = lPlatform_FileWrite(m_curFileHandle, static_cast<const char*>(data) + written, size - written);
        if (n <= 0)
            break;
        written += n;
    }
    return written;
}

void lStorage::Close()
{
    L_ASSERT(m_currentIdx == 0, "m_currentIdx == 0");
    // Without a handle there is nothing to close, so the call ends after the assert.
    if (!L_ASSERT(m_curFileHandle != nullptr, "m_curFileHandle != lINVALID_FILE_FIND_HANDLE"))
        return;
    lPrintfChannel(kChannel, "Closing file handle %x\n", HandleWord(m_curFileHandle));
    lPlatform_FileClose(m_curFileHandle);
    m_curFileHandle = nullptr;
}

} // namespace Kelvane_lib
