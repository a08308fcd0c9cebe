// lString's archive transfer lives with the archive: a u32 length, then the bytes without the NUL.
#include "kelvane/containers/lstring.h"
#include "kelvane/object/loldarchive.h"

namespace Kelvane_lib {

bool lString::Serialize(lOldArchive& archive, lString& string)
{
    uint8_t lengthBytes[4];
    if (archive.IsSaving()) {
        const uint32_t length = uint32_t(string.m_nLength);
        for (int i = 0; i < 4; ++i)
            lengthBytes[i] = uint8_t(length >> (8 * i));
        archive.SerializeBytes(lengthBytes, 4);
        if (length > 0)
            archive.SerializeBytes(string.m_pData, int32_t(length));
        return !archive.IsFailed();
    }

    if (archive.SerializeBytes(lengthBytes, 4) != 4) {
        string = "";
        return false;
    }
    const uint32_t length = uint32_t(lengthBytes[0]) | uint32_t(lengthBytes[1]) << 8 |
                            uint32_t(lengthBytes[2]) << 16 | uint32_t(lengthBytes[3]) << 24;
    if (!archive.CheckCount(length, 1)) {
        string = "";
        return false;
    }
    if (string.m_bFixed) {
        // A borrowed buffer is never resized: record the refused steps and step over the text.
        string.destroy();
        string.create(int(length));
        uint8_t skip[256];
        for (uint32_t left = length; left > 0;) {
            const uint32_t n = left < sizeof skip ? left : uint32_t(sizeof skip);
            if (archive.SerializeBytes(skip, int32_t(n)) != int32_t(n))
                break;
            left -= n;
        }
        return false;
    }
    string.destroy();
    string.create(int(length));
    if (length > 0)
        archive.SerializeBytes(string.m_pData, int32_t(length));
    string.m_pData[length] = '\0';
    if (archive.IsFailed()) {
        string = "";
        return false;
    }
    return true;
}

} // namespace Kelvane_lib
