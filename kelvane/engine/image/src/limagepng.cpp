// PNG through libpng: engine streams for input and output, the engine allocator for the library's memory,
// and library errors logged and turned into a failed load or save.
#include "kelvane/image/limagecodecs.h"

#include "limagecodec.h"

#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include <cstring>

#include <png.h>

namespace Kelvane_lib {

namespace {

// Deflate expands by at most 1032 to 1; a file cannot hold more pixel bytes than that.
constexpr uint64_t kMaxInflateRatio = 1032;

// libpng requires that an error callback does not return. The jump lands in the setjmp of Decode
// or Encode, whichever is running, and that function then returns false.
void ErrorFn(png_structp png, png_const_charp message)
{
    lPrintf("libpng error: %s\n", message);
    png_longjmp(png, 1);
}

png_voidp MallocFn(png_structp, png_alloc_size_t size) { return lPlatform_MemAlloc(size); }
void FreeFn(png_structp, png_voidp p) { lPlatform_MemFree(p); }

// The callback has no result to return, so a short read is reported through png_error, which jumps
// out and does not come back.
void ReadFn(png_structp png, png_bytep data, png_size_t length)
{
    if (!lImageCodec_Read(static_cast<lIOStream*>(png_get_io_ptr(png)), data, length))
        png_error(png, "Read Error");
}

void WriteFn(png_structp png, png_bytep data, png_size_t length)
{
    if (!lImageCodec_Write(static_cast<lIOStream*>(png_get_io_ptr(png)), data, length))
        png_error(png, "Write Error");
}

// libpng replaces a null flush callback with one that treats the I/O pointer as a C FILE, so an
// empty function has to be passed.
void FlushFn(png_structp) {}

// State that must outlive a jump out of the library lives here, in the caller's frame.
struct State {
    // Members stay null until acquired, which lets the cleanup after a failed step tell what
    // exists.
    png_structp png = nullptr;
    png_infop info = nullptr;
    lImage* image = nullptr;
    png_bytep* rows = nullptr;
};

png_bytep* RowPointers(png_structp png, uint8_t* data, uint32_t height, size_t pitch)
{
    // At least one element is requested, so a height of 0 does not turn into an empty allocation
    // that could look like a failure.
    auto* rows = static_cast<png_bytep*>(lPlatform_MemAlloc(sizeof(png_bytep) * (height ? height : 1)));
    if (!rows)
        png_error(png, "PNG: out of memory");
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = data + y * pitch;
    return rows;
}

bool Decode(State* s, lIOStreamSeekable* stream)
{
    // Library errors resume here with a nonzero value. Objects with destructors must stay out of
    // this function, since a jump would skip them, and whatever needs freeing goes into State.
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    png_set_read_fn(s->png, stream, ReadFn);
    // lImage_PNGLoad has already consumed the eight signature bytes to test them.
    png_set_sig_bytes(s->png, 8);
    png_set_user_limits(s->png, lImage::kMaxSide, lImage::kMaxSide);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Mutated files would almost never get past the checksums to the code behind them.
    png_set_crc_action(s->png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(s->png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(s->png, s->info);
    png_uint_32 width, height;
    int depth, colour, interlace;
    png_get_IHDR(s->png, s->info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // Raw row size in bytes, rounded up: 100 palette pixels of 4 bits take (400 + 7) / 8 = 50. The
    // check below adds one for the filter byte that precedes a row, and runs before the pixel
    // memory is allocated.
    const uint64_t rawRow = (static_cast<uint64_t>(width) * png_get_channels(s->png, s->info) * depth + 7) / 8;
    if (!lImageCodec_CheckSize("lImage_PNGLoad", width, height, 1, lImageFormat::ABGR_8888) ||
        !lImageCodec_CheckBytes("lImage_PNGLoad", (rawRow + 1) * height,
                                lImageCodec_Remaining(stream) * kMaxInflateRatio))
        return false;

    if (depth == 16)
        png_set_strip_16(s->png);
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s->png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(s->png);
    const bool transparency = png_get_valid(s->png, s->info, PNG_INFO_tRNS) != 0;
    if (transparency)
        png_set_tRNS_to_alpha(s->png);
    // Grey with alpha has no engine format of its own: it becomes RGBA.
    if ((colour & PNG_COLOR_MASK_COLOR) == 0 && ((colour & PNG_COLOR_MASK_ALPHA) || transparency))
        png_set_gray_to_rgb(s->png);
    double gamma;
    // Files that state a gamma are converted for a display gamma of 2.2; a stated 0.45455 gives a
    // product of about 1 and leaves the samples as they are.
    if (png_get_gAMA(s->png, s->info, &gamma))
        png_set_gamma(s->png, 2.2, gamma);
    // Has to precede png_read_update_info, which fixes the transforms; png_read_image then runs
    // the passes of an interlaced file.
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    // Read again because the transforms have changed colour type and depth: a palette file now
    // reports RGB, or RGBA if it had transparency.
    png_get_IHDR(s->png, s->info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);

    const lImageFormat format = colour == PNG_COLOR_TYPE_GRAY         ? lImageFormat::A_8
                                : colour == PNG_COLOR_TYPE_RGB_ALPHA  ? lImageFormat::ABGR_8888
                                                                      : lImageFormat::BGR_888;
    const size_t pitch = lImage::RowPitch(format, width);
    // png_read_image writes this many bytes per row, so a larger value would run past the image
    // rows.
    if (png_get_rowbytes(s->png, s->info) != pitch)
        png_error(s->png, "Unexpected row size");
    s->image = lImageCodec_NewImage(width, height, 1, format);
    if (!s->image)
        png_error(s->png, "PNG: out of memory");
    s->rows = RowPointers(s->png, s->image->GetLevelData(0), height, pitch);
    png_read_image(s->png, s->rows);
    png_read_end(s->png, nullptr);
    return true;
}

bool Encode(State* s, lIOStream* stream)
{
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    png_set_write_fn(s->png, stream, WriteFn, FlushFn);
    lImage::LevelInfo level;
    s->image->GetLevel(0, &level);
    // No channel swap is set in either direction: the R, G, B, A bytes of libpng are the memory
    // order of ABGR_8888.
    const int colour = level.m_eFormat == lImageFormat::A_8       ? PNG_COLOR_TYPE_GRAY
                       : level.m_eFormat == lImageFormat::BGR_888 ? PNG_COLOR_TYPE_RGB
                                                                  : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(s->png, s->info, level.m_uWidth, level.m_uHeight, 8, colour, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s->png, s->info);
    s->rows = RowPointers(s->png, level.m_pData, level.m_uHeight, level.m_uPitch);
    png_write_image(s->png, s->rows);
    png_write_end(s->png, s->info);
    return true;
}

} // namespace

lImage* lImage_PNGLoad(lIOStreamSeekable* stream, const char* /*fileName*/)
{
    uint8_t signature[8];
    if (!stream || !stream->CanRead() || !lImageCodec_Read(stream, signature, 8) || png_sig_cmp(signature, 0, 8))
        return nullptr;
    State s;
    s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, nullptr, nullptr, MallocFn, FreeFn);
    if (s.png)
        s.info = png_create_info_struct(s.png);
    const bool ok = s.info && Decode(&s, stream);
    if (s.png)
        png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
    lPlatform_MemFree(s.rows);
    if (!ok) {
        delete s.image;
        return nullptr;
    }
    if (s.image->GetFormat() != lImageFormat::A_8)
        return s.image;
    // Grey is read as single bytes and spread over the three colour bytes.
    lImage* rgb = lImageCodec_NewImage(s.image->GetWidth(), s.image->GetHeight(), 1, lImageFormat::BGR_888);
    if (rgb) {
        const uint8_t* in = s.image->GetLevelData(0);
        uint8_t* out = rgb->GetLevelData(0);
        // Counts pixels without regard to rows, which holds because Decode has checked that the
        // grey pitch equals the row size.
        const size_t count = static_cast<size_t>(s.image->GetWidth()) * s.image->GetHeight();
        for (size_t i = 0; i < count; ++i)
            out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = in[i];
    }
    delete s.image;
    return rgb;
}

bool lImage_PNGSave(const lImage* image, lIOStream* stream)
{
    if (!image || !stream || !stream->CanWrite() || !image->GetLevelData(0))
        return false;
    State s;
    // The conversion gives a new image owned here, so the caller's image stays untouched and
    // s.image is deleted on the way out.
    s.image = image->Convert(lImageFormat::ABGR_8888);
    if (!s.image || !s.image->GetLevelData(0)) {
        delete s.image;
        return false;
    }
    s.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, nullptr, nullptr, MallocFn, FreeFn);
    if (s.png)
        s.info = png_create_info_struct(s.png);
    const bool ok = s.info && Encode(&s, stream);
    if (s.png)
        png_destroy_write_struct(&s.png, s.info ? &s.info : nullptr);
    lPlatform_MemFree(s.rows);
    delete s.image;
    return ok;
}

} // namespace Kelvane_lib
