// Chunked files: four-character ids, big-endian sizes, data padded to even length. Groups ("FORM",
// "LIST", "CAT ", and "PROP" when reading) start with a four-character type and hold further chunks.
// One context per nesting level; every function returns an lIFFError code and changes nothing more
// once it has detected an error.
#pragma once

#include "kelvane/iff/lexception.h"
#include "kelvane/platform/liostream.h"

#include <cstdint>

namespace Kelvane_lib {

enum lIFFError : int32_t {
    lIFFError_None = 0,
    lIFFError_InvalidContext = 1,
    lIFFError_InvalidId = 2,
    lIFFError_ChunkOpen = 3,
    lIFFError_NoChunk = 4,
    lIFFError_BadTopLevel = 5,
    lIFFError_SingleTopLevel = 6,
    lIFFError_GroupOverflow = 7,
    lIFFError_ChunkOverflow = 8,
    lIFFError_WriteFailed = 9,
    lIFFError_InvalidSize = 10,
    lIFFError_WritingGroup = 11,
    lIFFError_SizeMismatch = 12,
    lIFFError_IdMismatch = 13,
    lIFFError_GroupNotOpen = 14,
    lIFFError_BadFormat = 15,
    lIFFError_Done = 255,
};

// The id as a number whose most significant byte is the first character: "FORM" is 0x464F524D.
constexpr uint32_t lIFF_MakeId(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

inline constexpr uint32_t lIFF_FORM = lIFF_MakeId("FORM");
inline constexpr uint32_t lIFF_LIST = lIFF_MakeId("LIST");
inline constexpr uint32_t lIFF_CAT = lIFF_MakeId("CAT ");
inline constexpr uint32_t lIFF_PROP = lIFF_MakeId("PROP");

// A chunk size still to be patched when the chunk ends; never valid in a finished file.
inline constexpr uint32_t lIFF_SizeDeferred = 0xFFFFFFFFu;
// Chunk ids of a reader context that has no chunk: end of the level, or no valid chunk.
inline constexpr uint32_t lIFF_IdEnd = 0xFFFFFFFFu;
inline constexpr uint32_t lIFF_IdInvalid = 0xFFFFFFFEu;
// Group type of a top-level writer context.
inline constexpr uint32_t lIFF_TopLevelWriter = 0xFFFFFFFFu;

struct lIFFContext {
    lIOStreamSeekable* m_pStream;
    lIFFContext* m_pParent;
    uint32_t m_uGroupType;
    int32_t m_iOffset;       // absolute stream position of this level
    int32_t m_iEnd;          // where this level's data ends; -1 for no limit
    uint32_t m_uChunkId;     // 0: none open
    uint32_t m_uChunkSize;
    uint32_t m_uChunkDone;   // bytes of the current chunk written, or read and skipped
    lIFFContext* m_pOpenGroup; // child group being written inside the current chunk
};

// Writing.
int32_t lIFF_WriterInit(lIFFContext* context, lIOStreamSeekable* stream);
int32_t lIFF_ChunkBegin(lIFFContext* context, uint32_t id, uint32_t size);
int32_t lIFF_ChunkWrite(lIFFContext* context, const void* data, uint32_t n);
int32_t lIFF_ChunkEnd(lIFFContext* context, uint32_t id);
int32_t lIFF_ChunkPut(lIFFContext* context, uint32_t id, const void* data, uint32_t size);
int32_t lIFF_GroupBegin(lIFFContext* parent, lIFFContext* child, uint32_t groupId, uint32_t size, uint32_t type);
int32_t lIFF_GroupEnd(lIFFContext* parent, lIFFContext* child);

// Reading.
int32_t lIFF_ReaderInit(lIFFContext* context, lIOStreamSeekable* stream);
// 0 with the next chunk's id and size (and a group's type), 255 at the end of the level, 15 when malformed.
int32_t lIFF_ChunkNext(lIFFContext* context);
// Refuses (15) to read past the current chunk; a short read of the stream is reported as 15 too.
int32_t lIFF_ChunkRead(lIFFContext* context, void* buffer, uint32_t n);
int32_t lIFF_GroupEnter(lIFFContext* parent, lIFFContext* child);
int32_t lIFF_GroupLeave(lIFFContext* parent, lIFFContext* child);

uint32_t lIFF_Swap32(uint32_t value);
const char* lIFF_ErrorText(int32_t code);

class lIFFException : public lException {
public:
    explicit lIFFException(int32_t code) : m_iCode(code) {}
    const char* GetText() const override;
    int32_t GetCode() const { return m_iCode; }

private:
    int32_t m_iCode;
};

} // namespace Kelvane_lib
