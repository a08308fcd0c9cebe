#include "kelvane/audio/lsound.h"

#include "kelvane/platform/lmemory.h"

namespace Kelvane_lib {

namespace {

constexpr uint32_t kVagBlock = 16;
constexpr uint8_t kVagEnd = 0x01;
constexpr uint8_t kVagLoopStart = 0x04;

// The data ends with the first block that carries the end flag; that block no longer starts a loop.
// Only whole blocks are examined, so a short tail is never read.
uint32_t TrimVag(uint8_t* data, uint32_t size)
{
    for (uint32_t start = 0; data && size - start >= kVagBlock; start += kVagBlock) {
        uint8_t& flags = data[start + 1];
        if (flags & kVagEnd) {
            flags &= uint8_t(~kVagLoopStart);
            return start + kVagBlock;
        }
    }
    return size;
}

} // namespace

void lSound::Clear()
{
    m_uFormat = 0;
    m_uFrequency = 0;
    m_uSize = 0;
    m_uFlags = 0;
    m_pData = nullptr;
}

void lSound::Release()
{
    if (m_pData && !(m_uFlags & lSoundFlag_NotOwned))
        lPlatform_MemFree(m_pData);
    m_uFormat = 0;
    m_uFrequency = 0;
    m_uSize = 0;
    m_pData = nullptr;
}

void lSound::Set(uint32_t format, uint32_t frequency, void* data, uint32_t size, uint32_t flags)
{
    Release();
    m_uFormat = format;
    m_uFrequency = frequency;
    m_pData = static_cast<uint8_t*>(data);
    m_uSize = size;
    m_uFlags = flags;
    if (GetFormatEncoding(format) == lSoundEncoding_VagAdpcm)
        m_uSize = TrimVag(m_pData, size);
}

} // namespace Kelvane_lib
