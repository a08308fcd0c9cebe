/*
 * Encodes 16-bit samples into an Ogg Vorbis file in memory and makes sine samples to feed it. The
 * three header packets go first, then the samples pass through libvorbis in chunks, and each
 * finished packet enters the Ogg stream, whose pages are appended to the result. An empty chunk
 * closes the stream.
 */
#include "oggencode.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>

namespace {

void Append(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& samples, int channels, int rate, float quality)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0)
        std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // The flush ends the header pages here, because Vorbis audio has to start on a fresh page.
    while (ogg_stream_flush(&stream, &page))
        Append(out, page);

    const size_t frames = samples.size() / size_t(channels);
    const size_t chunk = 1024;
    for (size_t done = 0;; done += chunk) {
        // After the last frame n is 0, and passing that to vorbis_analysis_wrote marks the end of
        // the stream: 2500 frames go in as 1024, 1024, 452 and 0. Only then do the last blocks
        // come out.
        const size_t n = done < frames ? std::min(chunk, frames - done) : 0;
        if (n) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
        }
        vorbis_analysis_wrote(&dsp, int(n));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    Append(out, page);
            }
        }
        if (!n)
            break;
    }
    // Pageout holds back a page that is not full yet, so the tail needs a flush.
    while (ogg_stream_flush(&stream, &page))
        Append(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<int16_t> SineFrames(int period, int cycles, int channels, double amplitude)
{
    std::vector<int16_t> out(size_t(period) * cycles * channels);
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t frame = i / size_t(channels);
        // The modulo makes every cycle repeat the same values; with a period of 100, frame 25 is
        // the peak.
        out[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * double(frame % period) / period)));
    }
    return out;
}
