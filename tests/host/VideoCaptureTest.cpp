// The host's capture straight to a video file, run as the program itself: two seconds from 16 s
// at ten frames a second, decoded back with libavformat and compared with the PNG capture of
// the same span and with the music decoded by the engine.
#include "support/HostProgram.h"
#include "support/SDLVideo.h"
#include "support/TempFolder.h"

#include "core/Managed.h"
#include "io/NativeFileSystem.h"
#include "utils/Bitmap2D.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Resource.h"
#include "utils/audio/Stream.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace video_capture_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;

using Testing::Quoted;
using Testing::RunHost;

// What a video file decodes to: its pictures as RGB triples, top row first, and its sound as
// interleaved floats at the given rate.
struct Decoded {
    // Taken from the video decoder once it is open, before any picture is decoded.
    int width = 0;
    int height = 0;
    // Counts every decoded picture; only the first one is converted into firstPicture.
    int frames = 0;
    std::vector<uint8_t> firstPicture;
    std::vector<float> sound;
    // Both durations are the stream's duration multiplied by its time base. The WebM test falls
    // back to the length of the sound when audioSeconds is not positive.
    double videoSeconds = 0;
    double audioSeconds = 0;
};

// Opens the file, picks the best video stream and the best audio stream, decodes every packet and
// then flushes both decoders. A failure is recorded with ADD_FAILURE and returns what was filled
// so far, so the counts read zero.
Decoded Decode(const std::string& path, int rate, int channels)
{
    Decoded decoded;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "libavformat does not open " << path;
        return decoded;
    }
    // Owns &format rather than format, because avformat_close_input takes the pointer's address.
    // The file is closed on every return from here on.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closeFormat(&format, avformat_close_input);
    EXPECT_GE(avformat_find_stream_info(format, nullptr), 0);
    // With -1 for both stream numbers, libavformat chooses the stream itself.
    const int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex < 0 || audioIndex < 0) {
        ADD_FAILURE() << "a video and an audio stream";
        return decoded;
    }
    auto open = [&](int index) {
        const AVCodecParameters* parameters = format->streams[index]->codecpar;
        AVCodecContext* context = avcodec_alloc_context3(avcodec_find_decoder(parameters->codec_id));
        avcodec_parameters_to_context(context, parameters);
        EXPECT_GE(avcodec_open2(context, context->codec, nullptr), 0);
        return context;
    };
    AVCodecContext* video = open(videoIndex);
    AVCodecContext* audio = open(audioIndex);
    decoded.width = video->width;
    decoded.height = video->height;
    const AVStream* videoStream = format->streams[videoIndex];
    const AVStream* audioStream = format->streams[audioIndex];
    decoded.videoSeconds = videoStream->duration * av_q2d(videoStream->time_base);
    decoded.audioSeconds = audioStream->duration * av_q2d(audioStream->time_base);

    // The output layout is the default one for the channel count, for example stereo for 2.
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    SwrContext* resampler = nullptr;
    // Converts from the audio decoder's own layout, sample format and rate to packed floats at
    // `rate`, so the sound can be compared directly with ReadMusic's samples.
    swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_FLT, rate, &audio->ch_layout, audio->sample_fmt,
                        audio->sample_rate, 0, nullptr);
    swr_init(resampler);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Takes every frame the decoder has ready and stops once avcodec_receive_frame returns a
    // negative value, which is either EAGAIN or the end of the stream.
    auto drain = [&](AVCodecContext* context) {
        while (avcodec_receive_frame(context, frame) >= 0) {
            if (context == video) {
                // The post-increment compares the count before adding to it, so only the first
                // picture is scaled.
                if (decoded.frames++ == 0) {
                    decoded.firstPicture.resize(static_cast<size_t>(frame->width) * frame->height * 3);
                    // Converts the picture to RGB24 at the same size. The stride of width * 3
                    // packs the rows without padding, which is what the test's indexing assumes.
                    SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                                        frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC,
                                                        nullptr, nullptr, nullptr);
                    uint8_t* out[1] = {decoded.firstPicture.data()};
                    const int stride[1] = {frame->width * 3};
                    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, out, stride);
                    sws_freeContext(scaler);
                }
            } else {
                // Grows the buffer by the most the resampler could output, then shrinks it to what
                // swr_convert actually made; an error result counts as 0 samples.
                const int room = swr_get_out_samples(resampler, frame->nb_samples);
                const size_t at = decoded.sound.size();
                decoded.sound.resize(at + static_cast<size_t>(room) * channels);
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(decoded.sound.data() + at)};
                const int made = swr_convert(resampler, out, room, const_cast<const uint8_t**>(frame->extended_data),
                                             frame->nb_samples);
                decoded.sound.resize(at + static_cast<size_t>(std::max(made, 0)) * channels);
            }
        }
    };
    // Packets of other streams get no context and are only released.
    while (av_read_frame(format, packet) >= 0) {
        AVCodecContext* context = packet->stream_index == videoIndex ? video : packet->stream_index == audioIndex ? audio : nullptr;
        // A decoder that holds frames takes the packet once they are drained.
        while (context && avcodec_send_packet(context, packet) == AVERROR(EAGAIN))
            drain(context);
        if (context)
            drain(context);
        av_packet_unref(packet);
    }
    // A null packet puts each decoder into draining, so the frames it still holds come out in the
    // last drain.
    for (AVCodecContext* context : {video, audio}) {
        avcodec_send_packet(context, nullptr);
        drain(context);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    swr_free(&resampler);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    return decoded;
}

// Reads `frames` sample frames of music.ogg from `fromSample` on, through the engine's own
// decoder, and also reports the music's rate and channel count. A read that returns 0 or less ends
// early and leaves the rest of the samples at zero.
std::vector<float> ReadMusic(int fromSample, int frames, int* rate, int* channels)
{
    Managed<IO::FileSystem> data(IO::NativeFileSystem::Create(NIMBREL_DEMO_DATA "/"));
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(data.Get());
    Resource<Audio::Stream, ResourceType::AudioStream> music(proxy.Get(), "music.ogg");
    *rate = music->GetSampleRate();
    *channels = music->GetChannelCount();
    music->SeekSample(fromSample);
    std::vector<float> samples(static_cast<size_t>(frames) * *channels);
    for (int read = 0; read < frames;) {
        const int got = music->ReadSamples(&samples[static_cast<size_t>(read) * *channels], frames - read);
        if (got <= 0)
            break;
        read += got;
    }
    return samples;
}

// The correlation of two signals' first channels over `count` frames, b shifted by `lag`.
double Correlation(const std::vector<float>& a, const std::vector<float>& b, int channels, int count, int lag)
{
    // Normalised correlation without removing the mean: ab / sqrt(aa * bb) is 1 when b is a
    // positive multiple of a. Pairs that fall outside either signal are skipped, and the result is
    // 0 when either signal is silent.
    double ab = 0, aa = 0, bb = 0;
    for (int i = 0; i < count; ++i) {
        const int j = i + lag;
        if (j < 0 || static_cast<size_t>(j) * channels >= b.size() || static_cast<size_t>(i) * channels >= a.size())
            continue;
        const double x = a[static_cast<size_t>(i) * channels], y = b[static_cast<size_t>(j) * channels];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

TEST(VideoCaptureTest, TwoSecondsToMp4MatchThePngCaptureAndTheMusic)
{
    Testing::HoldSDLVideo();
    if (HasFatalFailure())
        return;
    Testing::TempFolder temp;
    // From 16 to 18 at 10 frames a second gives 20 frames, which the progress line and the frame
    // count check.
    const std::string span = " --fps 10 --from 16 --to 18";
    ASSERT_EQ(RunHost("--capture " + Quoted(temp / "demo.mp4") + span, temp / "video.log"), 0) << temp.Read("video.log");
    ASSERT_EQ(RunHost("--capture " + Quoted(temp / "frames") + span, temp / "png.log"), 0) << temp.Read("png.log");
    // The encoder writes to the .part file first; after a successful run none of it is left.
    EXPECT_FALSE(temp.Exists("demo.mp4.part"));
    const std::string log = temp.Read("video.log");
    EXPECT_NE(log.find("Capture: "), std::string::npos) << "the encoders are named: " << log.substr(0, 300);
    // The '\r' shows that the progress line is written over in place.
    EXPECT_NE(log.find("\rframe 20 of 20, "), std::string::npos) << log.substr(0, 300);
    EXPECT_NE(log.find("Capture: The drawing waited for the encoder at "), std::string::npos);

    int rate = 0, channels = 0;
    // Starts at 16 s (16 * 44100 sample frames) and reads 2 s. The rate is asserted right after
    // because both of these offsets assume 44.1 kHz.
    const std::vector<float> music = ReadMusic(16 * 44100, 2 * 44100, &rate, &channels);
    ASSERT_EQ(rate, 44100);
    const Decoded video = Decode(temp / "demo.mp4", rate, channels);
    EXPECT_EQ(video.frames, 20);
    EXPECT_EQ(video.width, 1024);
    EXPECT_EQ(video.height, 768);
    EXPECT_NEAR(video.videoSeconds, 2.0, 0.01);
    EXPECT_NEAR(video.audioSeconds, 2.0, 0.05);

    // The first picture against frame 0 of the PNG capture, within the encoder's error.
    Managed<IO::FileSystem> folder(IO::NativeFileSystem::Create((temp / "frames/").c_str()));
    Managed<ResourceProxy> frames(new DefaultResourceProxy());
    frames->SetFileSystem(folder.Get());
    Resource<Bitmap2D, ResourceType::Bitmap2D> png(frames.Get(), "frame-000000.png");
    // Both pictures must have the same size before the per-pixel loops below index into them.
    ASSERT_EQ(video.firstPicture.size(), static_cast<size_t>(png->GetWidth()) * png->GetHeight() * 3);
    double difference = 0;
    for (int y = 0; y < png->GetHeight(); ++y)
        for (int x = 0; x < png->GetWidth(); ++x)
            for (int c = 0; c < 3; ++c) {
                // Bitmaps keep the bottom row first; the decoded picture the top one.
                const int stored = png->GetData()[(static_cast<size_t>(png->GetHeight() - 1 - y) * png->GetWidth() + x) * 4 + c];
                difference += std::abs(stored - video.firstPicture[(static_cast<size_t>(y) * png->GetWidth() + x) * 3 + c]);
            }
    // The summed absolute difference is divided by the number of channel values, giving the mean
    // error out of 255.
    EXPECT_LT(difference / video.firstPicture.size(), 4.0) << "mean difference of a channel";

    // The sound against the music of the span, allowing the encoder's start to shift by a few samples.
    double best = 0;
    // Tries each shift from -64 to 64 samples over 2 * rate - 2048 frames (86152 at 44.1 kHz) and
    // keeps the best correlation.
    for (int lag = -64; lag <= 64; ++lag)
        best = std::max(best, Correlation(music, video.sound, channels, 2 * rate - 2048, lag));
    EXPECT_GT(best, 0.99);
}

// WebM at a size of its own, drawn off-screen with four samples a pixel whatever the window's
// size; a file that cannot be written ends the capture with status 1, naming the cause, and
// leaves nothing under its name.
TEST(VideoCaptureTest, OffScreenWebMAndAnUnwritableFile)
{
    Testing::HoldSDLVideo();
    if (HasFatalFailure())
        return;
    Testing::TempFolder temp;
    // From 20 to 21 at 10 frames a second gives 10 frames, drawn at 320x180 whatever the window's
    // size.
    const std::string span = " --fps 10 --from 20 --to 21";
    ASSERT_EQ(RunHost("--capture " + Quoted(temp / "demo.webm") + span + " --size 320x180 --samples 4", temp / "webm.log"), 0)
        << temp.Read("webm.log");
    int rate = 0, channels = 0;
    // Reads zero frames, only to learn the music's rate and channel count for the decoding.
    ReadMusic(0, 0, &rate, &channels);
    const Decoded video = Decode(temp / "demo.webm", rate, channels);
    EXPECT_EQ(video.frames, 10);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 180);
    // When the container gives no audio duration, the length is taken as the sample count /
    // channels / rate.
    EXPECT_NEAR(video.audioSeconds > 0 ? video.audioSeconds : static_cast<double>(video.sound.size()) / channels / rate,
                1.0, 0.05);

    // The folder does not exist, so the output file cannot be opened and the host exits with
    // status 1.
    EXPECT_EQ(RunHost("--capture " + Quoted(temp / "missing/demo.mp4") + span, temp / "fail.log"), 1);
    EXPECT_NE(temp.Read("fail.log").find("Capture: Can not write '" + temp / "missing/demo.mp4" + "': opening the file"),
              std::string::npos)
        << temp.Read("fail.log");
    // Neither the file nor its .part is left behind.
    EXPECT_FALSE(temp.Exists("missing/demo.mp4"));
    EXPECT_FALSE(temp.Exists("missing/demo.mp4.part"));
}

}  // namespace video_capture_test
