/*
 * Finds the pixel format that fits a wanted layout of channels, given as bit counts and shifts or
 * as bit masks. lImageFormat_MatchMasks turns masks into entries and passes them to
 * lImageFormat_Match, which compares them with the uncompressed formats and records the loss and
 * gain of the best one. lImageFormat_ReportMatch can then log a result that is not exact.
 */
#include "kelvane/image/limageformat.h"

#include "kelvane/platform/llog.h"

#include <bit>

namespace Kelvane_lib {

lImageFormat lImageFormat_Match(int count, const lImageFormatMatchEntry* entries, lImageFormatMatchResult* result)
{
    uint32_t total = 0;
    for (int i = 0; i < count; ++i)
        total += entries[i].m_uBits;
    // Start from the worst case, everything lost, so that the early return below leaves a complete
    // result and the loop has something to beat.
    result->m_eExact = lImageFormat::UNKNOWN;
    result->m_eClosest = lImageFormat::UNKNOWN;
    result->m_iLostChannels = count;
    result->m_iLostBits = static_cast<int32_t>(total);
    result->m_iGainedBits = 0;
    if (count <= 0 || total == 0)
        return lImageFormat::UNKNOWN;

    for (uint32_t f = 0; f < lImageFormat_Count; ++f) {
        const lImageFormat format = static_cast<lImageFormat>(f);
        if (lImageFormat_GetFlags(format) & lImageFormatFlag_Compressed)
            continue;
        bool exact = lImageFormat_GetBitsPerPixel(format) == total;
        int32_t lostChannels = 0, lostBits = 0, gainedBits = 0;
        for (int i = 0; i < count; ++i) {
            const uint32_t b = entries[i].m_uBits;
            const uint32_t have = lImageFormat_GetChannelBits(format, entries[i].m_eKind);
            // A wanted channel of 0 bits and shift 0 agrees with a format that lacks it, so an
            // empty alpha mask does not prevent an exact RGB_565.
            exact = exact && have == b && lImageFormat_GetChannelShift(format, entries[i].m_eKind) == entries[i].m_uShift;
            // For 8 wanted bits, having 0 loses a channel and 8 bits, and having 5 loses 3 bits.
            // Having 8 where 5 are wanted gains 3.
            if (b > 0 && have == 0) {
                ++lostChannels;
                lostBits += static_cast<int32_t>(b);
            } else if (have <= b) {
                lostBits += static_cast<int32_t>(b - have);
            } else {
                gainedBits += static_cast<int32_t>(have - b);
            }
        }
        if (exact) {
            result->m_eExact = result->m_eClosest = format;
            result->m_iLostChannels = result->m_iLostBits = result->m_iGainedBits = 0;
            return format;
        }
        // Lost channels weigh most, then lost bits, then gained bits, and on a tie the earlier
        // format stays. Three colours of 10 bits lose 14 bits in RGB_565 but 6 in RGB_888, which
        // later 8-bit formats only equal.
        const bool better = lostChannels < result->m_iLostChannels ||
                            (lostChannels == result->m_iLostChannels &&
                             (lostBits < result->m_iLostBits ||
                              (lostBits == result->m_iLostBits && gainedBits < result->m_iGainedBits)));
        if (better) {
            result->m_eClosest = format;
            result->m_iLostChannels = lostChannels;
            result->m_iLostBits = lostBits;
            result->m_iGainedBits = gainedBits;
        }
    }
    return result->m_eClosest;
}

lImageFormat lImageFormat_MatchMasks(uint32_t bitsPerPixel, const lImageChannel kinds[4], const uint32_t masks[4],
                                     lImageFormatMatchResult* result)
{
    lImageFormatMatchEntry entries[5];
    uint32_t total = 0, covered = 0;
    for (int i = 0; i < 4; ++i) {
        // Mask 0x07E0 gives 6 bits at shift 5. An empty mask is handled apart because countr_zero
        // would return 32 for it.
        entries[i] = {kinds[i], static_cast<uint32_t>(std::popcount(masks[i])),
                      masks[i] ? static_cast<uint32_t>(std::countr_zero(masks[i])) : 0u};
        total += entries[i].m_uBits;
        covered |= masks[i];
    }
    int count = 4;
    // Without the filler entry, 8-bit colour masks in a 32-bit pixel would total 24 and match
    // RGB_888 exactly, with the wrong pixel size. With X as 8 bits at shift 24 they match
    // XRGB_8888.
    if (total != bitsPerPixel) {
        // The bits of the pixel that no mask claims are filler.
        const uint32_t all = bitsPerPixel >= 32 ? 0xFFFFFFFFu : (1u << bitsPerPixel) - 1u;
        const uint32_t rest = all & ~covered;
        entries[count++] = {lImageChannel::X, static_cast<uint32_t>(std::popcount(rest)),
                            rest ? static_cast<uint32_t>(std::countr_zero(rest)) : 0u};
    }
    return lImageFormat_Match(count, entries, result);
}

void lImageFormat_ReportMatch(const char* prefix, const lImageFormatMatchResult* result)
{
    // Silent for an exact match, which loses nothing, and when no format was found, as there is
    // none to name.
    if (result->m_eExact != lImageFormat::UNKNOWN || result->m_eClosest == lImageFormat::UNKNOWN)
        return;
    lPrintf("%s: Loading as %s, lost %d channels, lost %d bpp, gained %d bpp\n", prefix,
            lImageFormat_GetName(result->m_eClosest), result->m_iLostChannels, result->m_iLostBits,
            result->m_iGainedBits);
}

} // namespace Kelvane_lib
