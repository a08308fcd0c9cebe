// File streams forward every slot to the platform file layer, which checks the handle.
#include "kelvane/platform/lfileiostream.h"

#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

lIOStream::~lIOStream() = default;

lFileIOStream::~lFileIOStream()
{
    if (m_pHandle)
        lPrintf("lFileIOStream::~lFileIOStream(): File handle still active, use Detach() or Close()\n");
}

bool lFileIOStream::CanRead() { return (lPlatform_FileGetAccessMode(m_pHandle) & lFileAccess_Read) != 0; }
bool lFileIOStream::CanWrite() { return (lPlatform_FileGetAccessMode(m_pHandle) & lFileAccess_Write) != 0; }
int32_t lFileIOStream::Read(void* buffer, int32_t count) { return lPlatform_FileRead(m_pHandle, buffer, count); }
int32_t lFileIOStream::Write(const void* buffer, int32_t count)
{
    return lPlatform_FileWrite(m_pHandle, buffer, count);
}
int32_t lFileIOStream::Seek(int32_t offset, int32_t origin) { return lPlatform_FileSeek(m_pHandle, offset, origin); }
int32_t lFileIOStream::Tell() { return lPlatform_FileTell(m_pHandle); }
int32_t lFileIOStream::GetLength() { return lPlatform_FileLength(m_pHandle); }

bool lFileIOStream::Open(const char* name, int32_t access, int32_t disposition)
{
    m_pHandle = lPlatform_FileOpen(name, access, disposition);
    return m_pHandle != nullptr;
}

void lFileIOStream::Close()
{
    lPlatform_FileClose(m_pHandle);
    m_pHandle = nullptr;
}

lAutoFileIOStream::~lAutoFileIOStream()
{
    if (m_pHandle)
        Close();
}

} // namespace Kelvane_lib
