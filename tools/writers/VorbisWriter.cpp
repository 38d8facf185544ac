/*
 * Encodes interleaved float samples into an in-memory Ogg Vorbis stream with libvorbis and libogg.
 * The three header packets are flushed onto pages first, then the samples are fed in chunks of
 * framesPerWrite frames, each chunk drained into packets and pages, and a final empty write ends
 * the input so the remaining packets come out. All encoder and stream state is created and cleared
 * within the one call.
 */
#include "VorbisWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace Nimbrel::Writers {

std::vector<uint8_t> EncodeVorbis(const std::vector<float>& interleaved, const VorbisSettings& settings)
{
    const int channels = settings.channels;
    const int pageBytes = settings.pageBytes;
    vorbis_info info;
    vorbis_info_init(&info);
    // At this point only info exists, so it alone is cleared before throwing.
    if (vorbis_encode_init_vbr(&info, channels, settings.rate, settings.quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("libvorbisenc refused the channel count, rate or quality");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    for (const auto& [name, value] : settings.tags)
        vorbis_comment_add_tag(&comment, name.c_str(), value.c_str());
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, settings.serial);

    std::vector<uint8_t> file;
    ogg_page page;
    auto writePage = [&] {
        file.insert(file.end(), page.header, page.header + page.header_len);
        file.insert(file.end(), page.body, page.body + page.body_len);
    };

    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    // Flushing puts the headers on pages of their own, ahead of any audio page.
    while (ogg_stream_flush(&stream, &page))
        writePage();

    auto drain = [&] {
        // Each ready block is analysed and passed through bitrate management, which may release
        // zero or more packets for the stream.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                // With pageBytes set, pages are cut near that size; otherwise libogg chooses where
                // to cut.
                while (pageBytes > 0 ? ogg_stream_pageout_fill(&stream, &page, pageBytes) : ogg_stream_pageout(&stream, &page))
                    writePage();
            }
        }
    };
    // Samples that do not fill a whole frame are dropped; e.g. 5 floats in stereo give 2 frames.
    const int frames = static_cast<int>(interleaved.size()) / channels;
    for (int offset = 0; offset < frames;) {
        const int count = std::min(settings.framesPerWrite, frames - offset);
        float** buffer = vorbis_analysis_buffer(&dsp, count);
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = interleaved[static_cast<size_t>(offset + i) * channels + c];
        vorbis_analysis_wrote(&dsp, count);
        drain();
        offset += count;
    }
    // Writing zero frames tells the encoder the input has ended, so draining now yields the last
    // blocks.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    // Forces out the last, partly filled page.
    while (ogg_stream_flush(&stream, &page))
        writePage();

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return file;
}

}  // namespace Nimbrel::Writers
