// Chunk writer. Checks run in a fixed order so that callers see the same code for the same mistake.
#include "liffinternal.h"

namespace Kelvane_lib {

namespace {

bool WriteAll(lIFFContext* context, const void* data, uint32_t n)
{
    // The cast relies on callers having checked the length with PassesEnd first.
    return context->m_pStream->Write(data, int32_t(n)) == int32_t(n);
}

// Offsets are 32-bit stream positions; anything past them overflows the group too.
bool PassesEnd(const lIFFContext* context, int64_t position)
{
    // An end of -1 means that no limit is known yet. Positions come in as 64-bit values, so the
    // callers' sums cannot wrap before this test.
    return position > INT32_MAX || (context->m_iEnd != -1 && position > context->m_iEnd);
}

} // namespace

int32_t lIFF_WriterInit(lIFFContext* context, lIOStreamSeekable* stream)
{
    if (!context || !stream)
        return lIFFError_InvalidContext;
    *context = lIFFContext{};
    context->m_pStream = stream;
    // Marks the root context; lIFF_ChunkBegin accepts a context without a parent only with this
    // mark.
    context->m_uGroupType = lIFF_TopLevelWriter;
    context->m_iOffset = stream->Tell();
    context->m_iEnd = -1;
    return lIFFError_None;
}

int32_t lIFF_ChunkBegin(lIFFContext* context, uint32_t id, uint32_t size)
{
    if (!context)
        return lIFFError_InvalidContext;
    // lIFF_GroupEnd sets the group type to 0, so a finished child cannot start another chunk.
    if (context->m_uGroupType == 0)
        return lIFFError_NoChunk;
    if (id == 0)
        return lIFFError_InvalidId;
    if (context->m_uChunkId != 0)
        return lIFFError_ChunkOpen;
    if (!context->m_pParent) {
        if (context->m_uGroupType != lIFF_TopLevelWriter)
            return lIFFError_InvalidContext;
        // The top-level chunk must start at position 0. Any offset other than 0 means that one has
        // been written already or that the stream did not stand at its beginning.
        if (context->m_iOffset != 0)
            return lIFFError_SingleTopLevel;
        if (!lIFF_IsTopLevelGroup(id))
            return lIFFError_BadTopLevel;
    }
    // With a deferred size only the header is checked here; each lIFF_ChunkWrite then checks its
    // own data.
    const int64_t data = size == lIFF_SizeDeferred ? 0 : int64_t(size);
    if (PassesEnd(context, int64_t(context->m_iOffset) + 8 + data))
        return lIFFError_GroupOverflow;

    context->m_uChunkId = id;
    context->m_uChunkSize = size;
    context->m_uChunkDone = 0;
    uint8_t header[8];
    lIFF_PutBigEndian(header, id);
    // A deferred size puts its tag into the file as a placeholder, which lIFF_ChunkEnd overwrites.
    lIFF_PutBigEndian(header + 4, size);
    if (!WriteAll(context, header, 8))
        return lIFFError_WriteFailed;
    context->m_iOffset += 8;
    return lIFFError_None;
}

int32_t lIFF_ChunkWrite(lIFFContext* context, const void* data, uint32_t n)
{
    if (!context)
        return lIFFError_InvalidContext;
    if (context->m_uChunkId == 0)
        return lIFFError_NoChunk;
    // While a child group is open, the stream position belongs to the child; data written through
    // the parent would land in the middle of it.
    if (context->m_pOpenGroup)
        return lIFFError_WritingGroup;
    if (n == lIFF_SizeDeferred)
        return lIFFError_InvalidSize;
    if (PassesEnd(context, int64_t(context->m_iOffset) + n))
        return lIFFError_GroupOverflow;
    // Added in 64 bits so that a large n cannot wrap. With a size of 10 and 8 bytes done, writing
    // 3 more is refused.
    if (context->m_uChunkSize != lIFF_SizeDeferred && uint64_t(context->m_uChunkDone) + n > context->m_uChunkSize)
        return lIFFError_ChunkOverflow;
    if (!WriteAll(context, data, n))
        return lIFFError_WriteFailed;
    context->m_iOffset += int32_t(n);
    context->m_uChunkDone += n;
    return lIFFError_None;
}

// Closes the chunk: fills in a deferred size or checks a declared one, then pads to an even
// length.
int32_t lIFF_ChunkEnd(lIFFContext* context, uint32_t id)
{
    if (!context)
        return lIFFError_InvalidContext;
    if (context->m_pOpenGroup)
        return lIFFError_WritingGroup;
    if (context->m_uChunkId == 0)
        return lIFFError_NoChunk;
    if (id != context->m_uChunkId)
        return lIFFError_IdMismatch;

    const uint32_t done = context->m_uChunkDone;
    if (context->m_uChunkSize == lIFF_SizeDeferred) {
        uint8_t size[4];
        lIFF_PutBigEndian(size, done);
        // The stream stands at the end of the data. With 10 bytes done it goes back 14, over the
        // data and the size field, writes the 4 size bytes and moves forward 10 to the end again.
        context->m_pStream->Seek(-int32_t(done + 4), lSeek_Current);
        const bool written = WriteAll(context, size, 4);
        context->m_pStream->Seek(int32_t(done), lSeek_Current);
        if (!written)
            return lIFFError_WriteFailed;
    } else if (context->m_uChunkSize != done) {
        return lIFFError_SizeMismatch;
    }
    // The pad byte moves the offset but is not counted in the size: a chunk with 5 bytes of data
    // takes 8 + 5 + 1 = 14 bytes in the stream.
    if (done & 1) {
        const uint8_t pad = 0;
        if (!WriteAll(context, &pad, 1))
            return lIFFError_WriteFailed;
        context->m_iOffset += 1;
    }
    context->m_uChunkId = 0;
    context->m_uChunkSize = 0;
    context->m_uChunkDone = 0;
    return lIFFError_None;
}

// Stops at the first error. After a failure in writing the data, the chunk is still open in the
// context.
int32_t lIFF_ChunkPut(lIFFContext* context, uint32_t id, const void* data, uint32_t size)
{
    if (int32_t error = lIFF_ChunkBegin(context, id, size))
        return error;
    if (int32_t error = lIFF_ChunkWrite(context, data, size))
        return error;
    return lIFF_ChunkEnd(context, id);
}

int32_t lIFF_GroupBegin(lIFFContext* parent, lIFFContext* child, uint32_t groupId, uint32_t size, uint32_t type)
{
    if (!parent || !child)
        return lIFFError_InvalidContext;
    // The type is counted in the size; a size that cannot take it would collide with the deferred tag.
    if (size != lIFF_SizeDeferred && size >= lIFF_SizeDeferred - 4)
        return lIFFError_InvalidSize;
    // A group size of 20 is written as 24, because the chunk's size includes the type.
    if (int32_t error = lIFF_ChunkBegin(parent, groupId, size == lIFF_SizeDeferred ? size : size + 4))
        return error;
    uint8_t typeBytes[4];
    lIFF_PutBigEndian(typeBytes, type);
    // Must come before m_pOpenGroup is set, since lIFF_ChunkWrite refuses to write while a group
    // is open. It also starts the parent's done count at 4.
    if (int32_t error = lIFF_ChunkWrite(parent, typeBytes, 4))
        return error;

    *child = lIFFContext{};
    child->m_pStream = parent->m_pStream;
    child->m_pParent = parent;
    child->m_uGroupType = type;
    child->m_iOffset = parent->m_iOffset;
    child->m_iEnd = parent->m_iEnd;
    if (parent->m_uChunkSize != lIFF_SizeDeferred) {
        // The child's limit is the nearer of the parent's own end and the end of this chunk. For a
        // group at position 0 with a chunk size of 24, the offset is now 12, so the chunk ends at
        // 12 + (24 - 4) = 32.
        const int32_t chunkEnd = parent->m_iOffset + int32_t(parent->m_uChunkSize - parent->m_uChunkDone);
        if (child->m_iEnd == -1 || chunkEnd < child->m_iEnd)
            child->m_iEnd = chunkEnd;
    }
    // From here until lIFF_GroupEnd the parent refuses to write or to close its chunk, and the
    // child must stay at the same address.
    parent->m_pOpenGroup = child;
    return lIFFError_None;
}

int32_t lIFF_GroupEnd(lIFFContext* parent, lIFFContext* child)
{
    if (!parent || !child || child->m_pParent != parent || parent->m_pOpenGroup != child)
        return lIFFError_GroupNotOpen;
    if (child->m_uChunkId != 0)
        return lIFFError_ChunkOpen;
    // Adds everything the child wrote, headers and pad bytes included, to the parent's chunk. A
    // child that went from 12 to 32 takes done from 4 to 24, which is the figure lIFF_ChunkEnd
    // compares or fills in.
    parent->m_uChunkDone += uint32_t(child->m_iOffset - parent->m_iOffset);
    parent->m_iOffset = child->m_iOffset;
    // Has to be cleared before the call below, which would otherwise return
    // lIFFError_WritingGroup.
    parent->m_pOpenGroup = nullptr;
    child->m_pParent = nullptr;
    child->m_uGroupType = 0;
    return lIFF_ChunkEnd(parent, parent->m_uChunkId);
}

} // namespace Kelvane_lib
