// lStorage: the game's save files, kept in one save location (a folder below the user's documents
// folder, named by a location id such as "Brindle\Skarn Frenzy"). This platform has one device, the
// hard drive. A file may carry a leading CRC-32 of its payload; a save replaces the old file only once
// the new one is completely on disk.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"

#include <cstdint>

namespace Kelvane_lib {

struct lPlatformFileHandle;

struct lStorageDeviceInfo {
    uint8_t m_flags[4];   // 1, 0, 1, 0: the third says the device is present
    int64_t m_iFreeBytes; // of the current drive
};

class lStorage {
public:
    // Access words of Open, as its log line gives them.
    enum : int32_t { kAccessRead = 1, kAccessWrite = 2, kAccessCreate = 512 };

    lStorage() = default;
    ~lStorage();
    lStorage(const lStorage&) = delete;
    lStorage& operator=(const lStorage&) = delete;

    int Init();

    void RefreshDevices() {}
    int GetNumDevices() const { return 1; }
    int GetDeviceType(int index) const { return index == 0 ? 1 : 3; }
    void GetDeviceName(lString& out, int index) const;
    int GetCurrentDeviceIdx() const { return m_currentIdx; }
    void SetCurrentDeviceIdx(int index);
    bool IsCurrentDeviceValid() const { return m_currentIdx == 0; }
    bool CheckDevice(int) const { return true; }
    // Free bytes of the drive holding the root path (null: the current drive); 0 when unknown.
    int64_t GetFreeSpace(const char* root);
    void GetDeviceInfo(lStorageDeviceInfo* out);
    int32_t CalcSaveSize(const lArray<int32_t>& sizes) const;
    bool HasSpaceForSaveLocation(const char* locationID, const char* displayName, const void*,
                                 const lArray<int32_t>& sizes);

    bool DoesExistSaveLocation(const char* locationID);
    bool OpenSaveLocation(const char* locationID, const char* displayName, const void*, bool create, bool);
    bool CloseSaveLocation();

    // Files of the open location; their names are single folder entries.
    int32_t GetFileSize(const char* fileName);
    // Reads up to size bytes. With checksum, false when the stored CRC-32 is missing or differs from
    // that of the bytes read (which are left in the buffer all the same).
    bool LoadFile(const char* fileName, void* buffer, int32_t size, int32_t* bytesRead, bool checksum);
    // Writes a new file beside the old one and puts it in its place once all of it is on disk, so a
    // failed save leaves the previous file as it was.
    bool SaveFile(const char* fileName, const void* data, int32_t size, bool checksum);
    // A byte-for-byte copy of one file of the open location under another name, which it replaces
    // once the copy is whole. False when the source cannot be read or the copy not written.
    bool CopyFile(const char* fromName, const char* toName);

    // Steps of the file operations, on the one open file.
    bool Open(const char* path, int32_t access);
    int32_t Read(void* buffer, int32_t size);
    int32_t Write(const void* data, int32_t size);
    void Close();

private:
    bool ResolveFolder(const char* locationID, lString& folder) const;
    // The full path of a file of the open location; false without a location or for a refused name.
    bool SaveFilePath(const char* fileName, lString& path) const;
    // Ends a write to the temporary file that the one open file is: on disk, closed, and in the place
    // of path, or deleted when ok is false or any of that fails.
    bool CommitTemporary(const lString& temporary, const lString& path, bool ok);

    int32_t m_currentIdx = -1;
    bool m_bLocationOpen = false;
    lString m_path; // the open location's folder, empty when closed
    lPlatformFileHandle* m_curFileHandle = nullptr;
};

// The one storage of the program.
lStorage* lStorage_Get();

// out = location path + '/' (unless it ends with one) + the file name, '\' in it becoming '/'.
void AppendSaveFilename(const char* fileName, const char* locationPath, lString& out);

} // namespace Kelvane_lib
