// lSound: one in-memory sample, as the loaders make it and the device plays it.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

// Byte 0 of a format word.
enum : uint32_t {
    lSoundEncoding_Unknown = 0,
    lSoundEncoding_PcmInteger = 1,
    lSoundEncoding_PcmFloat = 2,
    lSoundEncoding_G711Alaw = 3,
    lSoundEncoding_G711Ulaw = 4,
    lSoundEncoding_G723_24 = 5,
    lSoundEncoding_G721_32 = 6,
    lSoundEncoding_G723_40 = 7,
    lSoundEncoding_VagAdpcm = 8,
    lSoundEncoding_Adpcm4 = 9, // 4-bit ADPCM of wave and .swav files
};

enum : uint32_t { lSoundFlag_NotOwned = 0x4 };

// Format word: byte 0 encoding, byte 1 container bits, byte 2 significant bits, byte 3 channels.
constexpr uint32_t lSound_MakeFormat(uint32_t encoding, uint32_t containerBits, uint32_t bits, uint32_t channels)
{
    return channels << 24 | bits << 16 | containerBits << 8 | encoding;
}

class lSound {
public:
    lSound() = default;
    ~lSound() { Release(); }
    lSound(const lSound&) = delete;
    lSound& operator=(const lSound&) = delete;

    void Clear();
    uint32_t GetFormat() const { return m_uFormat; }
    uint32_t GetFrequency() const { return m_uFrequency; }
    uint8_t* GetData() const { return m_pData; }
    uint32_t GetSize() const { return m_uSize; }

    static uint32_t GetFormatEncoding(uint32_t format) { return format & 0xFF; }
    static uint32_t GetFormatBits(uint32_t format) { return (format >> 16) & 0xFF; }
    static uint32_t GetFormatChannels(uint32_t format) { return format >> 24; }

    // Frees the data through the engine allocator unless lSoundFlag_NotOwned is set; the flags stay.
    void Release();
    // Takes the data (owned unless the flags say otherwise). VAG ADPCM is cut after its end block.
    void Set(uint32_t format, uint32_t frequency, void* data, uint32_t size, uint32_t flags);

    uint32_t m_uFormat = 0;
    uint32_t m_uFrequency = 0;
    uint32_t m_uSize = 0;
    uint32_t m_uFlags = 0;
    uint8_t* m_pData = nullptr;
};

} // namespace Kelvane_lib
