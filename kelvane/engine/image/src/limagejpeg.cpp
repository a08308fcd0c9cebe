// JPEG through libjpeg (6b interface): engine streams as source and destination, fatal errors logged on
// the "JPEG" channel and turned into a failed load or save, the library's memory from the engine's back end.
#include "kelvane/image/limagecodecs.h"

#include "limagecodec.h"
#include "limagejpegmemory.h"

#include "kelvane/platform/llog.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

namespace Kelvane_lib {

namespace {

constexpr size_t kBufferSize = 4096;

// pub must stay the first member: the library knows only the jpeg_error_mgr, and FatalError casts
// its address back to the whole structure to reach the jump buffer.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// The library does not expect error_exit to return, so this ends in a jump to the setjmp in Decode
// or Encode. The message is formatted first, while the object still exists, and jpeg_destroy then
// frees the library's memory, so the code at the jump target must only return.
void FatalError(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    lPrintfChannel("JPEG", "  Fatal error! :-\n      %s\n", text);
    jpeg_destroy(cinfo);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// The callbacks cast cinfo->src back to this type, so here too pub must come first.
struct Source {
    jpeg_source_mgr pub;
    lIOStream* stream;
    JOCTET buffer[kBufferSize];
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// A stream that has nothing more gives an end-of-image code, so a cut file ends the decode normally.
boolean FillInput(j_decompress_ptr cinfo)
{
    Source* src = reinterpret_cast<Source*>(cinfo->src);
    int32_t n = src->stream->Read(src->buffer, static_cast<int32_t>(kBufferSize));
    if (n <= 0) {
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<size_t>(n);
    // TRUE says that data is ready; FALSE would ask the library to suspend, which Decode is not
    // written to resume from.
    return TRUE;
}

// With 100 bytes buffered and 5000 to skip, full reads leave 4900, then 804, and the pointer moves
// 804 bytes into the second refill. FillInput supplies at least two bytes even at the end of the
// stream, so the loop ends there too.
void SkipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    Source* src = reinterpret_cast<Source*>(cinfo->src);
    size_t n = static_cast<size_t>(count);
    while (n > src->pub.bytes_in_buffer) {
        n -= src->pub.bytes_in_buffer;
        FillInput(cinfo);
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
}

struct Destination {
    jpeg_destination_mgr pub;
    lIOStream* stream;
    JOCTET buffer[kBufferSize];
};

void InitDestination(j_compress_ptr cinfo)
{
    Destination* dst = reinterpret_cast<Destination*>(cinfo->dest);
    dst->pub.next_output_byte = dst->buffer;
    dst->pub.free_in_buffer = kBufferSize;
}

// A short write is a write error, not a file reported as saved.
boolean EmptyOutput(j_compress_ptr cinfo)
{
    // The whole buffer goes out whatever free_in_buffer says, as the library calls this when the
    // buffer is used up.
    Destination* dst = reinterpret_cast<Destination*>(cinfo->dest);
    if (!lImageCodec_Write(dst->stream, dst->buffer, kBufferSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dst->pub.next_output_byte = dst->buffer;
    dst->pub.free_in_buffer = kBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    Destination* dst = reinterpret_cast<Destination*>(cinfo->dest);
    // Only the used part is written: with 4000 bytes free, that is 96.
    if (!lImageCodec_Write(dst->stream, dst->buffer, kBufferSize - dst->pub.free_in_buffer))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Lives outside Decode's frame, so the image pointer keeps its value across a longjmp and
// lImage_JPEGLoad can delete a half-filled image.
struct LoadState {
    jpeg_decompress_struct cinfo;
    ErrorManager error;
    Source source;
    lImage* image = nullptr;
};

// Everything the library does happens here, below the jump target; nothing with a destructor lives in
// this frame, and what survives a jump is reached through the caller's state.
bool Decode(LoadState* s)
{
    // The error manager and the jump target must be in place before the object is created, since
    // creating it can already report a fatal error.
    s->cinfo.err = jpeg_std_error(&s->error.pub);
    s->error.pub.error_exit = FatalError;
    if (setjmp(s->error.jump))
        return false;
    jpeg_CreateDecompress(&s->cinfo, JPEG_LIB_VERSION, sizeof(s->cinfo));
    s->cinfo.src = &s->source.pub;
    s->source.pub.init_source = InitSource;
    s->source.pub.fill_input_buffer = FillInput;
    s->source.pub.skip_input_data = SkipInput;
    s->source.pub.resync_to_restart = jpeg_resync_to_restart;
    s->source.pub.term_source = TermSource;
    // An empty buffer makes the library call FillInput for its first byte.
    s->source.pub.bytes_in_buffer = 0;
    s->source.pub.next_input_byte = nullptr;
    // Needs the memory manager that jpeg_CreateDecompress sets up, and must come before
    // jpeg_start_decompress, which allocates the whole-image buffers the limit is meant for.
    lImageJPEG_SetMemoryLimit(reinterpret_cast<j_common_ptr>(&s->cinfo));
    jpeg_read_header(&s->cinfo, TRUE);
    if (!lImageCodec_CheckSize("lImage_JPEGLoad", s->cinfo.image_width, s->cinfo.image_height, 1,
                               lImageFormat::BGR_888)) {
        jpeg_destroy_decompress(&s->cinfo);
        return false;
    }
    jpeg_start_decompress(&s->cinfo);
    const uint32_t width = s->cinfo.output_width, height = s->cinfo.output_height;
    const int components = s->cinfo.output_components;
    // Four-component (CMYK) output has no place in a BGR_888 row.
    if ((components != 1 && components != 3) ||
        !(s->image = lImageCodec_NewImage(width, height, 1, lImageFormat::BGR_888))) {
        // A failed image allocation also ends up here, so the message is kept for the component
        // count.
        if (components != 1 && components != 3)
            lPrintf("lImage_JPEGLoad: %d colour components are not supported\n", components);
        jpeg_destroy_decompress(&s->cinfo);
        return false;
    }
    // The row comes from the library's image pool, so destroying the object frees it, also after a
    // fatal error.
    JSAMPARRAY row = (*s->cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s->cinfo), JPOOL_IMAGE,
                                                   width * static_cast<JDIMENSION>(components), 1);
    uint8_t* data = s->image->GetLevelData(0);
    std::memset(data, 0, s->image->GetLevelSize(0)); // no row is left as allocated, whatever the library does
    while (s->cinfo.output_scanline < height) {
        if (jpeg_read_scanlines(&s->cinfo, row, 1) != 1)
            break;
        // The scanline counter has already moved on, so the first row read has counter 1 and
        // offset 0.
        uint8_t* out = data + static_cast<size_t>(s->cinfo.output_scanline - 1) * width * 3;
        if (components == 3) {
            // BGR_888 has red at shift 0, which is the first byte in little-endian order and so
            // matches the library's red, green, blue rows.
            std::memcpy(out, row[0], static_cast<size_t>(width) * 3);
        } else {
            for (uint32_t x = 0; x < width; ++x)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[0][x];
        }
    }
    // If the loop above stopped early, this call raises a fatal error, and the load fails through
    // the jump.
    jpeg_finish_decompress(&s->cinfo);
    jpeg_destroy_decompress(&s->cinfo);
    return true;
}

// The caller owns the row buffer and the image, so a jump out of Encode leaks neither.
struct SaveState {
    jpeg_compress_struct cinfo;
    ErrorManager error;
    Destination destination;
    const lImage* image;
    uint8_t* row = nullptr;
};

bool Encode(SaveState* s)
{
    s->cinfo.err = jpeg_std_error(&s->error.pub);
    s->error.pub.error_exit = FatalError;
    if (setjmp(s->error.jump))
        return false;
    jpeg_CreateCompress(&s->cinfo, JPEG_LIB_VERSION, sizeof(s->cinfo));
    s->cinfo.dest = &s->destination.pub;
    s->destination.pub.init_destination = InitDestination;
    s->destination.pub.empty_output_buffer = EmptyOutput;
    s->destination.pub.term_destination = TermDestination;
    lImage::LevelInfo info;
    s->image->GetLevel(0, &info);
    s->cinfo.image_width = info.m_uWidth;
    s->cinfo.image_height = info.m_uHeight;
    // The component count and colour space must be set before jpeg_set_defaults, which picks the
    // file's colour space from them. No quality is set afterwards, so the library's default
    // applies.
    s->cinfo.input_components = 3;
    s->cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s->cinfo);
    jpeg_start_compress(&s->cinfo, TRUE);
    for (uint32_t y = 0; y < info.m_uHeight; ++y) {
        // ABGR_8888 bytes are red, green, blue, alpha.
        const uint8_t* in = info.m_pData + static_cast<size_t>(y) * info.m_uPitch;
        for (uint32_t x = 0; x < info.m_uWidth; ++x) {
            s->row[3 * x] = in[4 * x];
            s->row[3 * x + 1] = in[4 * x + 1];
            s->row[3 * x + 2] = in[4 * x + 2];
        }
        JSAMPROW rows[1] = {s->row};
        jpeg_write_scanlines(&s->cinfo, rows, 1);
    }
    // Flushes the last bytes through TermDestination, so a write error can still jump back and
    // turn the result into false.
    jpeg_finish_compress(&s->cinfo);
    jpeg_destroy_compress(&s->cinfo);
    return true;
}

} // namespace

lImage* lImage_JPEGLoad(lIOStreamSeekable* stream, const char* /*fileName*/)
{
    if (!stream || !stream->CanRead())
        return nullptr;
    std::unique_ptr<LoadState> state(new LoadState());
    state->source.stream = stream;
    if (!Decode(state.get())) {
        // The image is null if decoding failed before it was allocated, and deleting null does
        // nothing.
        delete state->image;
        return nullptr;
    }
    // LoadState does not delete its image, so the pointer outlives the state and passes to the
    // caller.
    return state->image;
}

bool lImage_JPEGSave(const lImage* image, lIOStream* stream, const char* /*fileName*/)
{
    if (!image || !stream || !stream->CanWrite() || !image->GetLevelData(0))
        return false;
    // Keeps the converted copy alive until Encode has finished and frees it on each return path;
    // the caller's image is left unchanged.
    std::unique_ptr<lImage> converted;
    if (image->GetFormat() != lImageFormat::ABGR_8888) {
        converted.reset(image->Convert(lImageFormat::ABGR_8888));
        if (!converted || !converted->GetLevelData(0))
            return false;
        image = converted.get();
    }
    std::unique_ptr<SaveState> state(new SaveState());
    // Three bytes per pixel for one row: a width of 640 needs 1920.
    std::unique_ptr<uint8_t[]> row(new uint8_t[static_cast<size_t>(image->GetWidth()) * 3]);
    state->destination.stream = stream;
    state->image = image;
    state->row = row.get();
    return Encode(state.get());
}

} // namespace Kelvane_lib
