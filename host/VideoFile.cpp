/*
 * Writes captured frames and music into a video file through FFmpeg. The constructor opens the
 * container and both encoders on a ".part" file beside the target and starts a worker thread; Add
 * copies each frame's pixels and music into a bounded queue, and the worker encodes jobs in order
 * outside the lock. Finish lets the worker drain the queue, flushes the encoders on the caller's
 * thread and renames the file into place; without it the destructor stops the worker and deletes
 * the partial file. A worker failure is kept as text and thrown from the next Add or Finish.
 */
#include "VideoFile.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "io/NativeFileSystem.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace host {

using namespace Nimbrel;

namespace video_file_detail {

// FFmpeg failures inside the encoder; the worker turns them into the failure message.
std::runtime_error Failed(const std::string& what, int code)
{
    // av_strerror writes FFmpeg's text for the negative code, so messages read as the step's name,
    // a colon and that text.
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, reason, sizeof reason);
    return std::runtime_error(what + ": " + reason);
}

void Check(int code, const char* what)
{
    if (code < 0)
        throw Failed(what, code);
}

std::string Extension(const std::string& path)
{
    // The extension is what follows the last dot, lowercased: "Demo.MP4" gives "mp4", and a name
    // without a dot gives an empty string.
    const size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

const AVCodec* FirstEncoder(std::initializer_list<const char*> names)
{
    // Names are tried in order, so a fallback is used only when the installed libavcodec lacks the
    // ones before it.
    for (const char* name : names)
        if (const AVCodec* codec = avcodec_find_encoder_by_name(name))
            return codec;
    return nullptr;
}

// The deleters let unique_ptr call FFmpeg's free functions, most of which take the pointer's
// address and null it.
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerDeleter {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

}  // namespace video_file_detail

using namespace video_file_detail;

// The muxer, both encoders and the conversions into them; used by the worker thread only once
// the constructor has made it.
struct VideoFile::Encoder {
    AVFormatContext* format = nullptr;
    std::unique_ptr<AVCodecContext, CodecContextDeleter> video, audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    std::unique_ptr<SwsContext, ScalerDeleter> scaler;
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler;
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo;
    std::unique_ptr<AVFrame, FrameDeleter> picture, sound;
    std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
    // Timestamps: frames counts pictures in the video time base of 1/fps, samples counts audio
    // samples, padding included, in the time base of 1/rate.
    int64_t frames = 0;
    int64_t samples = 0;
    bool headerWritten = false;
    std::string description;

    ~Encoder()
    {
        // Only the file and the format context are freed here; the codec contexts, conversions,
        // FIFO and frames go with their unique_ptr members after this body.
        if (format) {
            avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    void Open(const Settings& settings, const std::string& temporary)
    {
        // The encoders' own notes (x264's settings line, ...) stay off the console.
        av_log_set_level(AV_LOG_ERROR);
        const std::string extension = Extension(settings.path);
        const bool webm = extension == "webm";
        // The container is guessed from the real path, since the ".part" temporary has no
        // extension FFmpeg knows, and is then given explicitly while the temporary is what gets
        // written.
        const AVOutputFormat* container = av_guess_format(nullptr, settings.path.c_str(), nullptr);
        if (!container)
            throw std::runtime_error("no container for the extension ." + extension);
        Check(avformat_alloc_output_context2(&format, container, nullptr, temporary.c_str()), "the container");

        // WebM takes VP9 or VP8 with Opus or Vorbis; any other container takes H.264 through x264,
        // or MPEG-4 Part 2, with AAC.
        const AVCodec* videoCodec = webm ? FirstEncoder({"libvpx-vp9", "libvpx"}) : FirstEncoder({"libx264", "mpeg4"});
        const AVCodec* audioCodec = webm ? FirstEncoder({"libopus", "libvorbis"}) : FirstEncoder({"aac"});
        if (!videoCodec || !audioCodec)
            throw std::runtime_error("the installed libavcodec has no encoder for ." + extension);
        // Both streams must exist before the file is opened and the header written, since the
        // header describes every stream.
        OpenVideo(videoCodec, settings);
        OpenAudio(audioCodec, settings);
        description = std::string(videoCodec->long_name) + " (" + videoCodec->name + ") and " + audioCodec->long_name +
                      " (" + audioCodec->name + ") in " + container->long_name;

        Check(avio_open(&format->pb, temporary.c_str(), AVIO_FLAG_WRITE), "opening the file");
        Check(avformat_write_header(format, nullptr), "writing the header");
        headerWritten = true;
    }

    void OpenVideo(const AVCodec* codec, const Settings& settings)
    {
        video.reset(avcodec_alloc_context3(codec));
        video->width = settings.width;
        video->height = settings.height;
        // With a time base of one over the frame rate a picture's timestamp is its frame number;
        // at 60 fps a keyframe comes every 120 pictures.
        video->time_base = AVRational{1, settings.fps};
        video->framerate = AVRational{settings.fps, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->gop_size = settings.fps * 2;
        const std::string crf = std::to_string(std::clamp(settings.quality, 0, 51));
        if (std::string(codec->name) == "mpeg4") {
            // A quantiser from the rate factor: 20 gives 3, 51 gives 31.
            video->flags |= AV_CODEC_FLAG_QSCALE;
            // quality * 31 / 51 in integers, clamped to 2..31 and scaled into lambda units:
            // quality 30 gives 18, and 0 or less gives 2.
            video->global_quality = FF_QP2LAMBDA * std::clamp(settings.quality * 31 / 51, 2, 31);
        } else {
            av_opt_set(video->priv_data, "crf", crf.c_str(), 0);
            if (std::string(codec->name).rfind("libvpx", 0) == 0) {
                video->bit_rate = 0;  // constant quality
                // The realtime deadline with cpu-used 8 trades compression for libvpx encoding
                // speed.
                av_opt_set(video->priv_data, "deadline", "realtime", 0);
                av_opt_set_int(video->priv_data, "cpu-used", 8, 0);
            } else {
                av_opt_set(video->priv_data, "preset", "superfast", 0);
            }
        }
        // Containers that keep codec setup data in their header make the encoder emit it once,
        // globally, rather than inside the stream.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Check(avcodec_open2(video.get(), codec, nullptr), "opening the video encoder");
        videoStream = avformat_new_stream(format, nullptr);
        if (!videoStream)
            throw std::runtime_error("no memory for the video stream");
        // avformat_write_header may change the stream's time base, which is why Encode rescales
        // every packet from the codec's.
        videoStream->time_base = video->time_base;
        Check(avcodec_parameters_from_context(videoStream->codecpar, video.get()), "the video stream");

        picture.reset(av_frame_alloc());
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        Check(av_frame_get_buffer(picture.get(), 0), "the picture");
        // The scaler only converts RGB24 to YUV420P at the same size; nothing is resized.
        scaler.reset(sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGB24, settings.width, settings.height,
                                    AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scaler)
            throw std::runtime_error("no conversion to YUV for " + std::to_string(settings.width) + "x" +
                                     std::to_string(settings.height));
    }

    void OpenAudio(const AVCodec* codec, const Settings& settings)
    {
        audio.reset(avcodec_alloc_context3(codec));
        audio->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        // The music's own rate when the encoder takes it, else the encoder's highest.
        int rate = settings.sampleRate;
        // Music at 44100 Hz with an encoder listing only 8000, 16000 and 48000 gets 48000; an
        // encoder listing no rates gets the music's own.
        if (codec->supported_samplerates) {
            int best = 0;
            bool own = false;
            for (const int* r = codec->supported_samplerates; *r; ++r) {
                own |= *r == settings.sampleRate;
                best = std::max(best, *r);
            }
            rate = own ? settings.sampleRate : best;
        }
        audio->sample_rate = rate;
        av_channel_layout_default(&audio->ch_layout, settings.channels);
        audio->bit_rate = 192000;
        audio->time_base = AVRational{1, rate};
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Check(avcodec_open2(audio.get(), codec, nullptr), "opening the audio encoder");
        audioStream = avformat_new_stream(format, nullptr);
        if (!audioStream)
            throw std::runtime_error("no memory for the audio stream");
        audioStream->time_base = audio->time_base;
        Check(avcodec_parameters_from_context(audioStream->codecpar, audio.get()), "the audio stream");

        AVChannelLayout in;
        av_channel_layout_default(&in, settings.channels);
        SwrContext* made = nullptr;
        // The resampler takes the music as interleaved float at its own rate and default layout
        // and gives the encoder's format, rate and layout.
        Check(swr_alloc_set_opts2(&made, &audio->ch_layout, audio->sample_fmt, rate, &in, AV_SAMPLE_FMT_FLT,
                                  settings.sampleRate, 0, nullptr),
              "the resampler");
        resampler.reset(made);
        Check(swr_init(made), "the resampler");
        // The FIFO holds converted samples until a whole encoder frame is ready; it starts with
        // room for 16384 samples per channel and grows on write.
        fifo.reset(av_audio_fifo_alloc(audio->sample_fmt, settings.channels, 1 << 14));
        sound.reset(av_frame_alloc());
        if (!fifo || !sound)
            throw std::runtime_error("no memory for the audio");
    }

    // Sends a frame (null: the end) to an encoder and writes the packets it gives back.
    void Encode(AVCodecContext* context, AVStream* stream, AVFrame* frame)
    {
        // A null frame starts the flush; after it, receive gives the buffered packets and then
        // AVERROR_EOF, which ends this loop.
        Check(avcodec_send_frame(context, frame), "encoding");
        for (;;) {
            const int got = avcodec_receive_packet(context, packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            Check(got, "encoding");
            // A picture lasts one frame (the video's time base), so the file's duration counts
            // the last one too.
            if (context == video.get() && packet->duration == 0)
                packet->duration = 1;
            av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes the packet's data and resets it, so the one packet is reused for
            // every receive.
            Check(av_interleaved_write_frame(format, packet.get()), "writing");
        }
    }

    void AddPicture(const uint8_t* pixels, int width, int height)
    {
        // The encoder may still reference the previous picture's buffers; av_frame_make_writable
        // gives the frame its own before it is overwritten.
        Check(av_frame_make_writable(picture.get()), "the picture");
        // OpenGL's rows run bottom to top: start at the last one and step back.
        const int stride = width * 3;
        // A 4 by 2 image has a stride of 12: the start is pixels + 12, the bottom row, and the
        // stride of -12 reaches row 0 next, which becomes the video's bottom.
        const uint8_t* top[1] = {pixels + static_cast<size_t>(stride) * static_cast<size_t>(height - 1)};
        const int strides[1] = {-stride};
        sws_scale(scaler.get(), top, strides, 0, height, picture->data, picture->linesize);
        picture->pts = frames++;
        Encode(video.get(), videoStream, picture.get());
    }

    // Converts the music into the encoder's layout and encodes every whole frame of it; at the
    // end, what is left too.
    void AddMusic(const float* music, int count, bool end)
    {
        if (count > 0 || end) {
            // The bound covers count new samples plus any the resampler still holds; at least one
            // sample is allocated so a zero bound still gives a buffer.
            const int room = swr_get_out_samples(resampler.get(), count);
            Check(av_samples_alloc_array_and_samples(&converted, nullptr, audio->ch_layout.nb_channels, std::max(room, 1),
                                                     audio->sample_fmt, 0),
                  "the audio");
            const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(music)};
            // At the end, with no new samples, the null input drains what the resampler has
            // buffered.
            const int made = swr_convert(resampler.get(), converted, room, count > 0 ? in : nullptr, count);
            if (made < 0) {
                FreeConverted();
                throw Failed("resampling", made);
            }
            const int queued = av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(converted), made);
            FreeConverted();
            if (queued < made)
                throw std::runtime_error("no memory for the audio");
        }
        // An encoder with a frame size of 0 takes any size, and such frames are cut at 1024
        // samples.
        const int size = audio->frame_size > 0 ? audio->frame_size : 1024;
        // With frames of 1024 and 2500 samples queued, two frames are encoded and 452 wait for the
        // next call; at the end those 452 go out as one last frame.
        while (av_audio_fifo_size(fifo.get()) >= size || (end && av_audio_fifo_size(fifo.get()) > 0)) {
            const int take = std::min(size, av_audio_fifo_size(fifo.get()));
            // A short last frame is padded with silence unless the encoder takes one.
            const bool pad = take < size && !(audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
            // Each frame gets fresh buffers, since the encoder may keep references to the last
            // ones.
            av_frame_unref(sound.get());
            sound->nb_samples = pad ? size : take;
            sound->format = audio->sample_fmt;
            sound->sample_rate = audio->sample_rate;
            Check(av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout), "the audio");
            Check(av_frame_get_buffer(sound.get(), 0), "the audio");
            if (pad)
                av_samples_set_silence(sound->data, 0, size, audio->ch_layout.nb_channels, audio->sample_fmt);
            av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(sound->data), take);
            sound->pts = samples;
            samples += sound->nb_samples;
            Encode(audio.get(), audioStream, sound.get());
        }
    }

    void End()
    {
        // The remaining music is encoded first, then both encoders are flushed, and only then is
        // the trailer, which needs every packet, written and the file closed.
        AddMusic(nullptr, 0, true);
        Encode(video.get(), videoStream, nullptr);
        Encode(audio.get(), audioStream, nullptr);
        Check(av_write_trailer(format), "ending the file");
        Check(avio_closep(&format->pb), "closing the file");
    }

    void FreeConverted()
    {
        // All planes share one buffer at converted[0] beside a separate pointer array; both are
        // freed and converted is nulled, so a second call does nothing.
        if (converted)
            av_freep(&converted[0]);
        av_freep(&converted);
    }
    uint8_t** converted = nullptr;
};

bool VideoFile::IsVideoName(const std::string& path)
{
    const std::string extension = Extension(path);
    // Case-insensitive, so "Capture.MKV" counts; any other extension, or none, does not.
    return extension == "mp4" || extension == "mkv" || extension == "webm";
}

VideoFile::VideoFile(const Settings& settings) : settings(settings), temporary(settings.path + ".part")
{
    // YUV 4:2:0 halves the colour planes both ways, so an odd width or height is refused before
    // anything is opened.
    if (settings.width % 2 || settings.height % 2)
        throw Exception(String::Format("Capture: The video encoders need an even width and height, not %dx%d",
                                       settings.width, settings.height));
    encoder = std::make_unique<Encoder>();
    try {
        encoder->Open(settings, temporary);
    } catch (const std::exception& error) {
        // The encoder is destroyed first, closing the partly written temporary, before the file is
        // removed.
        encoder.reset();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw Exception(String::Format("Capture: Can not write '%s': %s", settings.path.c_str(), error.what()));
    }
    // The worker starts only once the encoder is open, so Work never finds it missing.
    worker = std::thread([this] { Work(); });
}

VideoFile::~VideoFile()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        ending = true;
        // Clearing the queue makes the worker return at once instead of encoding what is still
        // pending.
        queue.clear();
    }
    changed.notify_all();
    if (worker.joinable())
        worker.join();
    // A null encoder means Finish got past End; otherwise the temporary is deleted once the
    // encoder has closed it.
    const bool finished = !encoder;
    encoder.reset();
    if (!finished) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
}

std::string VideoFile::Describe() const
{
    return encoder ? encoder->description : std::string();
}

void VideoFile::Add(const uint8_t* pixels, const float* music, int frames)
{
    std::unique_lock<std::mutex> lock(mutex);
    // A wait is counted only when this call will block: the queue is full and the worker has not
    // failed.
    if (queue.size() >= QueueLength && failure.empty())
        ++waits;
    changed.wait(lock, [this] { return queue.size() < QueueLength || !failure.empty(); });
    ThrowIfFailed();
    Job job;
    // A job the worker has finished is reused, so assign can keep its vectors' capacity instead of
    // allocating every frame.
    if (!spare.empty()) {
        job = std::move(spare.back());
        spare.pop_back();
    }
    // A 1280 by 720 frame copies 1280 * 720 * 3 = 2764800 bytes of RGB; 800 frames of stereo music
    // copy 1600 interleaved floats.
    job.pixels.assign(pixels, pixels + static_cast<size_t>(settings.width) * static_cast<size_t>(settings.height) * 3);
    job.music.assign(music, music + static_cast<size_t>(frames) * static_cast<size_t>(settings.channels));
    queue.push_back(std::move(job));
    changed.notify_all();
}

void VideoFile::Finish()
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        // With ending set the worker still encodes everything queued and returns only once the
        // queue is empty.
        ending = true;
        changed.notify_all();
    }
    worker.join();
    ThrowIfFailed();
    try {
        // End runs on this thread only after the worker is joined, so the encoder is never used by
        // both.
        encoder->End();
    } catch (const std::exception& error) {
        failure = error.what();
        ThrowIfFailed();
    }
    encoder.reset();
    try {
        // Flushed to the disk before and after the rename, like every file the host writes.
        Managed<IO::NativeFileSystem> native(IO::NativeFileSystem::Create(""));
        // The rename comes after the trailer is written and the file closed, so the final name
        // never holds an incomplete video.
        native->MoveFile(temporary.c_str(), settings.path.c_str());
    } catch (const Exception& error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw Exception(String::Format("Capture: Can not name the video '%s': %s", settings.path.c_str(),
                                       error.GetMessage().CStr()));
    }
}

void VideoFile::Work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Woken by Add, by the worker's own notify, and by Finish or the destructor setting
            // ending; it returns only when ending is set and nothing is queued.
            changed.wait(lock, [this] { return !queue.empty() || ending; });
            if (queue.empty())
                return;
            job = std::move(queue.front());
            queue.pop_front();
        }
        try {
            // Encoding runs outside the lock so Add can queue meanwhile; each job's music goes in
            // before its picture, its frame count being its floats divided by the channels.
            encoder->AddMusic(job.music.data(), static_cast<int>(job.music.size() / static_cast<size_t>(settings.channels)),
                              false);
            encoder->AddPicture(job.pixels.data(), settings.width, settings.height);
        } catch (const std::exception& error) {
            std::lock_guard<std::mutex> lock(mutex);
            failure = error.what();
            // The queue is dropped and Add woken, so a caller waiting for room throws instead of
            // waiting on a worker that has stopped.
            queue.clear();
            changed.notify_all();
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Room in the queue is announced only here, after encoding, together with the spare job's
        // buffers for Add to reuse.
        spare.push_back(std::move(job));
        changed.notify_all();
    }
}

void VideoFile::ThrowIfFailed()
{
    if (!failure.empty())
        throw Exception(String::Format("Capture: Writing '%s' failed: %s", settings.path.c_str(), failure.c_str()));
}

}  // namespace host
