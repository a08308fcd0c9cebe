// File streams over a platform file handle. An lFileIOStream never closes its handle by itself;
// an lAutoFileIOStream closes it when destroyed.
#pragma once

#include "kelvane/platform/lfile.h"
#include "kelvane/platform/liostream.h"

namespace Kelvane_lib {

class lFileIOStream : public lIOStreamSeekable {
public:
    lFileIOStream() = default;
    explicit lFileIOStream(lPlatformFileHandle* handle) : m_pHandle(handle) {}
    // Warns and leaves the file open when a handle is still attached.
    ~lFileIOStream() override;

    bool CanRead() override;
    bool CanWrite() override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override;
    int32_t GetLength() override;

    // An attached handle is replaced without being closed.
    bool Open(const char* name, int32_t access, int32_t disposition);
    void Close();
    void Detach() { m_pHandle = nullptr; }
    lPlatformFileHandle* GetHandle() const { return m_pHandle; }

protected:
    lPlatformFileHandle* m_pHandle = nullptr;
};

class lAutoFileIOStream : public lFileIOStream {
public:
    using lFileIOStream::lFileIOStream;
    ~lAutoFileIOStream() override;
};

} // namespace Kelvane_lib
