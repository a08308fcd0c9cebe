/*
 * Saves an image as an IFF FORM group of type LIMG and loads it back. The group holds six header
 * chunks of four bytes each in a fixed order, followed by one data chunk with the pixels of the
 * levels. Failures of the IFF calls are thrown as lIFFException, while a group that is readable
 * but does not describe a usable image makes the loader return null.
 */
#include "kelvane/image/limage.h"
#include "kelvane/iff/liff.h"

#include "limagecodec.h"

#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

namespace Kelvane_lib {

namespace {

constexpr uint32_t kLIMG = lIFF_MakeId("LIMG");
// Saving and loading both walk this table by index, so its order is part of the file format: index
// 1 is the width, 2 the height, 4 the level count and 5 the pixel format.
constexpr uint32_t kHeaderChunks[6] = {lIFF_MakeId("VERS"), lIFF_MakeId("USZE"), lIFF_MakeId("VSZE"),
                                       lIFF_MakeId("PSZE"), lIFF_MakeId("MIPS"), lIFF_MakeId("TYPE")};
constexpr uint32_t kDATA = lIFF_MakeId("DATA");

inline void Check(int32_t code)
{
    if (code != lIFFError_None)
        throw lIFFException(code);
}

} // namespace

int32_t lImage::SaveIFF(lIFFContext* parent) const
{
    const uint64_t size = GetDataSize();
    // Tested before the group is begun, so an image that cannot be saved writes nothing. Null data
    // is accepted only when the size is 0.
    if (size > kMaxDataSize || (size && !m_pData))
        throw lIFFException(lIFFError_InvalidSize);
    lIFFContext child;
    Check(lIFF_GroupBegin(parent, &child, lIFF_FORM, lIFF_SizeDeferred, kLIMG));
    const uint32_t values[6] = {1, m_uWidth, m_uHeight, m_uDepth, GetMipCount(), static_cast<uint32_t>(GetFormat())};
    // Every chunk's result counts: a file that could not be written whole is not reported as saved.
    for (int i = 0; i < 6; ++i) {
        uint8_t payload[4];
        lImageCodec_PutU32(payload, values[i]);
        Check(lIFF_ChunkPut(&child, kHeaderChunks[i], payload, 4));
    }
    Check(lIFF_ChunkPut(&child, kDATA, m_pData, static_cast<uint32_t>(size)));
    Check(lIFF_GroupEnd(parent, &child));
    return 0;
}

lImage* lImage::LoadIFF(lIFFContext* parent)
{
    Check(lIFF_ChunkNext(parent));
    if (parent->m_uChunkId != lIFF_FORM || parent->m_uGroupType != kLIMG)
        return nullptr;
    lIFFContext child;
    Check(lIFF_GroupEnter(parent, &child));
    uint32_t values[6] = {};
    for (int i = 0; i < 6; ++i) {
        Check(lIFF_ChunkNext(&child));
        if (child.m_uChunkId != kHeaderChunks[i])
            return nullptr;
        uint8_t payload[4];
        Check(lIFF_ChunkRead(&child, payload, 4));
        values[i] = lImageCodec_U32(payload);
    }
    Check(lIFF_ChunkNext(&child));
    if (child.m_uChunkId != kDATA)
        return nullptr;
    const uint32_t width = values[1], height = values[2], mips = values[4], format = values[5];
    // The block must hold everything its size, levels and format say it has, or every later reader of the
    // image would run past it.
    const char* kLoad = "lImage::LoadIFF";
    // Tested on the raw number, because the format getters would quietly treat an out-of-range
    // value as UNKNOWN.
    if (format >= lImageFormat_Count) {
        lPrintf("%s: Unknown pixel format %u\n", kLoad, format);
        return nullptr;
    }
    if (!lImageCodec_CheckSize(kLoad, width, height, mips, static_cast<lImageFormat>(format)))
        return nullptr;
    const uint64_t needed = DataSize(static_cast<lImageFormat>(format), width, height, 0, mips);
    if (child.m_uChunkSize < needed) {
        lPrintf("%s: Data of %u bytes is short of the %llu a %ux%u %s image of %u levels holds\n", kLoad,
                child.m_uChunkSize, static_cast<unsigned long long>(needed), width, height,
                lImageFormat_GetName(static_cast<lImageFormat>(format)), mips);
        return nullptr;
    }
    // An empty chunk still asks for one byte, so a null block can be taken as a failed allocation.
    void* block = lPlatform_MemAlloc(child.m_uChunkSize ? child.m_uChunkSize : 1);
    if (!block)
        return nullptr;
    const int32_t read = lIFF_ChunkRead(&child, block, child.m_uChunkSize);
    // Check would throw at once and leak the block, so the result is tested by hand and the block
    // freed first.
    if (read != lIFFError_None) {
        lPlatform_MemFree(block);
        throw lIFFException(read);
    }
    lImage* image = new lImage();
    image->Set(width, height, mips, static_cast<lImageFormat>(format), block);
    // The block now belongs with the image, so this error path deletes only the image before it
    // throws.
    const int32_t left = lIFF_GroupLeave(parent, &child);
    if (left != lIFFError_None) {
        delete image;
        throw lIFFException(left);
    }
    return image;
}

} // namespace Kelvane_lib
