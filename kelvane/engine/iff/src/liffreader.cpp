// Chunk reader. Files are hostile: every size is checked against the end of its level before it is
// trusted, and nothing is read past the current chunk.
#include "liffinternal.h"

namespace Kelvane_lib {

namespace {

// Zero, the end mark and the failure mark all stand for "no current chunk"; lIFF_ChunkNext and
// lIFF_ChunkRead depend on this.
bool HasValidChunk(const lIFFContext* context)
{
    const uint32_t id = context->m_uChunkId;
    return id != 0 && id != lIFF_IdEnd && id != lIFF_IdInvalid;
}

bool IsGroupId(uint32_t id) { return lIFF_IsTopLevelGroup(id) || id == lIFF_PROP; }

} // namespace

int32_t lIFF_ReaderInit(lIFFContext* context, lIOStreamSeekable* stream)
{
    if (!context || !stream)
        return lIFFError_InvalidContext;
    *context = lIFFContext{};
    // Offsets are absolute stream positions: reading starts where the stream stands, and the level
    // ends at the stream's length.
    context->m_pStream = stream;
    context->m_iOffset = stream->Tell();
    context->m_iEnd = stream->GetLength();
    return lIFFError_None;
}

int32_t lIFF_ChunkNext(lIFFContext* context)
{
    if (!context || !context->m_pStream)
        return lIFFError_InvalidContext;

    // Skip what is left of the current chunk and its pad byte. After a failure there is no chunk to
    // skip: its recorded size came from the file and was refused.
    if (HasValidChunk(context)) {
        const uint32_t size = context->m_uChunkSize;
        // With a size of 5 and 2 bytes read, this skips 3 bytes of data and 1 pad byte. The sum is
        // taken in 64 bits so that it cannot wrap.
        const int64_t skip = int64_t(size) + (size & 1) - context->m_uChunkDone;
        context->m_iOffset = int32_t(int64_t(context->m_iOffset) + skip);
        if (skip != 0)
            context->m_pStream->Seek(int32_t(skip), lSeek_Current);
    }
    // Cleared before any of the returns below, so that a refused header leaves no chunk behind for
    // the next call to skip.
    context->m_uChunkId = lIFF_IdInvalid;
    context->m_uGroupType = 0;
    context->m_uChunkSize = 0;
    context->m_uChunkDone = 0;

    // Only an exact hit is a regular end. If the last chunk has an odd size and its pad byte is
    // absent, the offset is one past the end, remaining is -1, and the result is
    // lIFFError_BadFormat.
    if (context->m_iOffset == context->m_iEnd) {
        context->m_uChunkId = lIFF_IdEnd;
        context->m_uChunkSize = 0;
        return lIFFError_Done;
    }
    const int64_t remaining = int64_t(context->m_iEnd) - context->m_iOffset;
    uint8_t header[8];
    if (remaining < 8 || context->m_pStream->Read(header, 8) != 8) {
        context->m_uChunkSize = remaining > 0 ? uint32_t(remaining) : 0;
        return lIFFError_BadFormat;
    }
    const uint32_t id = lIFF_GetBigEndian(header);
    const uint32_t size = lIFF_GetBigEndian(header + 4);
    // The header is consumed from here on, whatever follows.
    context->m_iOffset += 8;
    if (!context->m_pParent && !lIFF_IsTopLevelGroup(id))
        return lIFFError_BadFormat;
    // The size must fit in what remains after the header: with 20 bytes remaining, 12 is accepted
    // and 13 refused.
    if (size == lIFF_SizeDeferred || int64_t(size) > remaining - 8)
        return lIFFError_BadFormat;

    context->m_uChunkId = id;
    context->m_uChunkSize = size;
    if (IsGroupId(id)) {
        uint8_t type[4];
        // The id and size must be set first, because lIFF_ChunkRead checks them. The type counts
        // as the first four bytes of the chunk, so a group with a size below 4 fails here.
        if (int32_t error = lIFF_ChunkRead(context, type, 4)) {
            context->m_uChunkId = lIFF_IdInvalid;
            return error;
        }
        context->m_uGroupType = lIFF_GetBigEndian(type);
    }
    return lIFFError_None;
}

int32_t lIFF_ChunkRead(lIFFContext* context, void* buffer, uint32_t n)
{
    if (!context || !context->m_pStream)
        return lIFFError_InvalidContext;
    if (n == 0)
        return lIFFError_None;
    // Done never exceeds the size, so the subtraction cannot wrap, whereas adding n to done could.
    // With a size of 10 and 6 bytes done, 4 more are allowed and 5 are not.
    if (!HasValidChunk(context) || n > context->m_uChunkSize - context->m_uChunkDone || !buffer)
        return lIFFError_BadFormat;
    const int32_t got = context->m_pStream->Read(buffer, int32_t(n));
    const uint32_t read = got > 0 ? uint32_t(got) : 0;
    // Counts what really arrived, even on a short read, to keep the offset in step with the
    // stream.
    context->m_iOffset += int32_t(read);
    context->m_uChunkDone += read;
    return read == n ? lIFFError_None : lIFFError_BadFormat;
}

// Call it after lIFF_ChunkNext has found a group. The child begins behind the type, at the
// parent's offset: at offset 12 with a size of 20 and 4 bytes done, it ends at 12 + 16 = 28. The
// parent must stay in place while the child points to it.
int32_t lIFF_GroupEnter(lIFFContext* parent, lIFFContext* child)
{
    if (!parent || !child || !parent->m_pStream)
        return lIFFError_InvalidContext;
    const int64_t end = int64_t(parent->m_iOffset) + parent->m_uChunkSize - parent->m_uChunkDone;
    if (end > parent->m_iEnd || (end & 1))
        return lIFFError_BadFormat;
    *child = lIFFContext{};
    child->m_pStream = parent->m_pStream;
    child->m_pParent = parent;
    child->m_iOffset = parent->m_iOffset;
    child->m_iEnd = int32_t(end);
    return lIFFError_None;
}

int32_t lIFF_GroupLeave(lIFFContext* parent, lIFFContext* child)
{
    if (!parent || !child)
        return lIFFError_InvalidContext;
    // Both contexts share one stream, so the parent has to catch up with what the child consumed.
    // If the child went from 12 to 20, the parent's done goes from 4 to 12, and the next
    // lIFF_ChunkNext on the parent skips only the rest of the group.
    parent->m_uChunkDone += uint32_t(child->m_iOffset - parent->m_iOffset);
    parent->m_iOffset = child->m_iOffset;
    return lIFFError_None;
}

} // namespace Kelvane_lib
