/*
 * Turns the result codes of the chunk functions into fixed English text and reverses the byte
 * order of 32-bit values. The two functions share no state and do not call each other.
 */
#include "kelvane/iff/liff.h"

namespace Kelvane_lib {

// The results are string literals: they stay valid for the whole run and must not be freed.
// lIFFError_Done has a text too, although lIFF_ChunkNext returns it for the regular end of a
// level.
const char* lIFF_ErrorText(int32_t code)
{
    switch (code) {
    case lIFFError_None: return "No error";
    case lIFFError_InvalidContext: return "Context passed to function is invalid (NULL, corrupt, or incorrect context)";
    case lIFFError_InvalidId: return "Chunk id is invalid (chunk ID's cannot be zero and must be ASCII)";
    case lIFFError_ChunkOpen: return "Already inside a chunk, cannot enter another one / chunk still open in the group";
    case lIFFError_NoChunk: return "Not inside a chunk (cannot write or close it)";
    case lIFFError_BadTopLevel: return "Invalid top level chunk, must be FORM, LIST or CAT";
    case lIFFError_SingleTopLevel: return "Can only have a single top level chunk";
    case lIFFError_GroupOverflow: return "Operation will overflow the group size";
    case lIFFError_ChunkOverflow: return "Operation will overflow the chunk size";
    case lIFFError_WriteFailed: return "Error writing data";
    case lIFFError_InvalidSize: return "Invalid size (0xffffffff is used as a special tag)";
    case lIFFError_WritingGroup: return "Writing a group, cannot close the chunk or write to the context";
    case lIFFError_SizeMismatch: return "Size specified for chunk or group and the final size (on end/close) do not match";
    case lIFFError_IdMismatch: return "Chunk id does not match the currently open id";
    case lIFFError_GroupNotOpen: return "The group that is being specified is not currently open in the parent";
    case lIFFError_BadFormat: return "Bad format IFF";
    case lIFFError_Done: return "Done";
    default: return "Unknown IFF error code";
    }
}

uint32_t lIFF_Swap32(uint32_t value)
{
    // For 0x11223344 the four terms are 0x11, 0x2200, 0x330000 and 0x44000000, together
    // 0x44332211. Swapping twice restores the value.
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

} // namespace Kelvane_lib
