// Streamed sample sources: lAudioStream is what a device plays through PlayStream; lOGGStream decodes
// Ogg Vorbis from an engine stream piece by piece, as far as each refill asks.
#pragma once

#include <cstdint>

struct OggVorbis_File;

namespace Kelvane_lib {

class lIOStreamSeekable;

class lAudioStream {
public:
    lAudioStream() = default;
    lAudioStream(const lAudioStream&) = delete;
    lAudioStream& operator=(const lAudioStream&) = delete;
    virtual ~lAudioStream();

    virtual uint32_t GetFormat() = 0; // a format word as lSound's
    virtual uint32_t GetFrequency() = 0;
    // Bytes written; fewer than asked only at the end of a stream that does not loop, or when it fails.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual void Rewind() = 0;
    // The source has ended without looping, or never opened.
    virtual bool IsDone() = 0;
};

class lOGGStream : public lAudioStream {
public:
    // Opens the file read-only through the platform file layer. 8-bit output is unsigned, 16-bit signed.
    lOGGStream(const char* fileName, bool eightBit);
    // Takes ownership of an engine stream positioned at the start of the Ogg data.
    lOGGStream(lIOStreamSeekable* stream, bool eightBit);
    ~lOGGStream() override;

    uint32_t GetFormat() override { return m_uFormat; }
    uint32_t GetFrequency() override { return m_uFrequency; }
    int32_t Read(void* buffer, int32_t count) override;
    void Rewind() override;
    bool IsDone() override { return m_bDone; }

    void SetLoop(bool loop) { m_bLoop = loop; }

    // Consecutive decoder errors after which a read gives up and the stream ends.
    static constexpr int kMaxDecodeErrors = 64;
    static constexpr int kDecodeBufferSize = 4096;

private:
    void Open(lIOStreamSeekable* stream, bool eightBit);

    lIOStreamSeekable* m_pStream = nullptr;
    OggVorbis_File* m_pDecoder = nullptr;
    uint8_t m_aDecode[kDecodeBufferSize];
    uint32_t m_uLeftOffset = 0; // decoded bytes not yet handed out: m_aDecode[offset, count)
    uint32_t m_uLeftCount = 0;
    bool m_bDone = true;
    bool m_bLoop = false;
    uint32_t m_uFormat = 0;
    uint32_t m_uFrequency = 0;
    uint32_t m_uWordSize = 2;
};

} // namespace Kelvane_lib
