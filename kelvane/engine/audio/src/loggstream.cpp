// Ogg Vorbis streams through vorbisfile, reading from an engine stream through decoder callbacks.
#include "kelvane/audio/laudiostream.h"

#include "kelvane/audio/lsound.h"
#include "kelvane/platform/lfileiostream.h"
#include "kelvane/platform/llog.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace Kelvane_lib {

namespace {

// Follows fread in counting whole items, not bytes. The request is capped because the engine's
// Read takes an int32_t; a short read is fine, as vorbisfile asks again, and 0 stands for the end.
size_t ReadCallback(void* buffer, size_t size, size_t count, void* source)
{
    if (size == 0 || count == 0)
        return 0;
    const size_t wanted = std::min<size_t>(size * count, INT32_MAX);
    const int32_t got = static_cast<lIOStreamSeekable*>(source)->Read(buffer, int32_t(wanted));
    return got > 0 ? size_t(got) / size : 0;
}

// vorbisfile wants 0 on success and -1 when the stream cannot go there.
int SeekCallback(void* source, ogg_int64_t offset, int origin)
{
    // The engine's Seek takes 32-bit offsets, so anything wider is refused instead of being cut to
    // a wrong position.
    if (offset < INT32_MIN || offset > INT32_MAX)
        return -1;
    int32_t seekOrigin;
    switch (origin) {
    case SEEK_SET: seekOrigin = lSeek_Begin; break;
    case SEEK_CUR: seekOrigin = lSeek_Current; break;
    case SEEK_END: seekOrigin = lSeek_End; break;
    default: return -1;
    }
    static_cast<lIOStreamSeekable*>(source)->Seek(int32_t(offset), seekOrigin);
    return 0;
}

int CloseCallback(void*) { return 0; } // the stream's owner closes it

long TellCallback(void* source) { return static_cast<lIOStreamSeekable*>(source)->Tell(); }

// Null for codes without a text; Open then logs nothing.
const char* OpenErrorText(int code)
{
    switch (code) {
    case OV_EREAD: return "A read from media returned an error.\n";
    case OV_EFAULT: return "Internal logic fault; indicates a bug or heap/stack corruption.\n";
    case OV_ENOTVORBIS: return "Bitstream is not Vorbis data.\n";
    case OV_EBADHEADER: return "Invalid Vorbis bitstream header.\n";
    case OV_EVERSION: return "Vorbis version mismatch.\n";
    default: return nullptr;
    }
}

} // namespace

lAudioStream::~lAudioStream() = default;

lOGGStream::lOGGStream(const char* fileName, bool eightBit)
{
    lPlatformFileHandle* file = fileName ? lPlatform_FileOpen(fileName, lFileAccess_Read, lFileDisposition_Auto) : nullptr;
    m_uWordSize = eightBit ? 1 : 2;
    if (file)
        Open(new lAutoFileIOStream(file), eightBit);
}

// Takes ownership of stream: the destructor deletes it, even when the decoder could not be opened.
lOGGStream::lOGGStream(lIOStreamSeekable* stream, bool eightBit)
{
    m_uWordSize = eightBit ? 1 : 2;
    if (stream)
        Open(stream, eightBit);
}

void lOGGStream::Open(lIOStreamSeekable* stream, bool eightBit)
{
    m_pStream = stream;
    m_pDecoder = new OggVorbis_File;
    std::memset(m_pDecoder, 0, sizeof(OggVorbis_File));
    const ov_callbacks callbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};
    const int result = ov_open_callbacks(stream, m_pDecoder, nullptr, 0, callbacks);
    if (result != 0) {
        if (const char* text = OpenErrorText(result))
            lPrintf("%s", text);
        delete m_pDecoder; // a failed open has already cleared what it set up
        m_pDecoder = nullptr;
        return;
    }

    const vorbis_comment* comment = ov_comment(m_pDecoder, -1);
    const vorbis_info* info = ov_info(m_pDecoder, -1);
    m_uFrequency = uint32_t(info->rate);
    // The channel count goes in the top byte: 16-bit stereo gives 0x02101001 and 8-bit stereo
    // 0x02080801.
    m_uFormat = uint32_t(info->channels) << 24 | (eightBit ? 0x080801u : 0x101001u);
    const long total = long(ov_pcm_total(m_pDecoder, -1));
    lPrintf("\nBitstream is %d channel, %ldHz\n", info->channels, info->rate);
    lPrintf("\nDecoded length: %ld samples = %.2f seconds\n", total, info->rate ? double(total) / info->rate : 0.0);
    lPrintf("Encoded by: %s\n\n", comment && comment->vendor ? comment->vendor : "");
    m_bDone = false;
    m_bLoop = false;
}

lOGGStream::~lOGGStream()
{
    if (m_pDecoder) {
        // The decoder still refers to the stream, so it is cleared before the stream goes.
        // CloseCallback leaves the stream alone, which makes the delete below the only one.
        ov_clear(m_pDecoder);
        delete m_pDecoder;
    }
    delete m_pStream;
}

// Hands out what the last call left over, then decodes until count bytes are reached. Once there
// is a decoder and a valid request, a shorter result comes with m_bDone set.
int32_t lOGGStream::Read(void* buffer, int32_t count)
{
    if (!m_pDecoder || !buffer || count <= 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t wanted = uint32_t(count);
    uint32_t delivered = 0;

    // m_uLeftCount is the size of the decoded chunk, not what remains of it; that is m_uLeftCount
    // - m_uLeftOffset. Both return to 0 together when the chunk is used up.
    if (m_uLeftCount) {
        const uint32_t n = std::min(wanted, m_uLeftCount - m_uLeftOffset);
        std::memcpy(out, m_aDecode + m_uLeftOffset, n);
        delivered = n;
        m_uLeftOffset += n;
        if (m_uLeftOffset == m_uLeftCount)
            m_uLeftOffset = m_uLeftCount = 0;
    }

    int errors = 0;
    bool rewound = false; // nothing decoded since the last rewind
    while (delivered < wanted) {
        int section = 0;
        // One call may give far less than the buffer holds, hence the loop. The arguments ask for
        // little-endian samples, signed for 16 bits and unsigned for 8.
        const long got = ov_read(m_pDecoder, reinterpret_cast<char*>(m_aDecode), kDecodeBufferSize, 0,
                                 int(m_uWordSize), m_uWordSize == 2 ? 1 : 0, &section);
        if (got > 0) {
            // Only errors in a row count towards kMaxDecodeErrors.
            errors = 0;
            rewound = false;
            const uint32_t n = std::min(uint32_t(got), wanted - delivered);
            std::memcpy(out + delivered, m_aDecode, n);
            delivered += n;
            // Happens only when wanted has been reached, so the loop ends and m_aDecode stays
            // intact for the next call. With 600 bytes wanted and 1024 decoded, offset 600 and
            // count 1024 leave 424.
            if (n < uint32_t(got)) {
                m_uLeftOffset = n;
                m_uLeftCount = uint32_t(got);
            }
        } else if (got < 0) {
            // A hole or damage: skip it, but data that never decodes again ends the stream.
            if (++errors >= kMaxDecodeErrors) {
                m_bDone = true;
                break;
            }
        } else if (!m_bLoop || rewound) {
            // The end; a loop that gives nothing even from its start has nothing to loop.
            m_bDone = true;
            break;
        } else {
            // Decoding goes on within the same call, so a looping stream fills the caller's buffer
            // across the seam.
            if (ov_raw_seek(m_pDecoder, 0) != 0) {
                m_bDone = true;
                break;
            }
            rewound = true;
        }
    }
    return int32_t(delivered);
}

void lOGGStream::Rewind()
{
    if (!m_pDecoder)
        return;
    ov_raw_seek(m_pDecoder, 0);
    m_bDone = false;
    // Samples decoded before the seek would otherwise be delivered first after it.
    m_uLeftOffset = m_uLeftCount = 0;
}

} // namespace Kelvane_lib
