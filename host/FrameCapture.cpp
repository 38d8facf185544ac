/*
 * Writes a capture's files into one folder. The constructor makes the folder. The static helpers
 * give frame counts, times, names and progress text without touching the disk. WriteFrame,
 * RemoveFramesFrom and WriteAudio write or remove files under the folder's path.
 */
#include "FrameCapture.h"

#include "core/Exception.h"
#include "utils/Screenshot.h"
#include "utils/audio/Stream.h"

#include "writers/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace host {

using namespace Nimbrel;

FrameCapture::FrameCapture(const String& folderName) : folder(folderName.CStr())
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Either an error or a path that is not a folder after the call throws, so an existing folder
    // is accepted as it is.
    if (error || !std::filesystem::is_directory(folder))
        throw Exception(String::Format("Capture: Can not create the folder '%s'", folder.c_str()));
}

// 0 to 10 s at 30 fps gives ceil(300 - 1e-6) = 300 frames, the last at 9.967 s; 0 to 1.01 s gives
// 30.3, so 31 frames; a `to` before `from` gives 0.
int FrameCapture::FrameCount(double from, double to, int fps)
{
    // A frame time that lands on `to` within rounding belongs to the next span.
    return std::max(0, static_cast<int>(std::ceil((to - from) * fps - 1e-6)));
}

double FrameCapture::FrameTime(double from, int fps, int frame)
{
    return from + static_cast<double>(frame) / fps;
}

std::string FrameCapture::FrameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    return name;
}

std::string FrameCapture::Progress(int done, int total, double elapsedSeconds)
{
    // With 12 of 300 frames done after 2.5 s, the rate is 4.8 a second. The 288 frames left at 2.5
    // / 12 s each take 60 s, printed as 1:00. Before the first frame, both values are 0.
    const double left = done > 0 ? elapsedSeconds / done * (total - done) : 0.0;
    const double rate = elapsedSeconds > 0.0 ? done / elapsedSeconds : 0.0;
    const long seconds = std::lround(left);
    char text[128];
    std::snprintf(text, sizeof text, "frame %d of %d, %.1f a second, %ld:%02ld left", done, total, rate, seconds / 60,
                  seconds % 60);
    return text;
}

void FrameCapture::RemoveFramesFrom(int first) const
{
    for (int frame = first;; ++frame) {
        std::error_code error;
        // remove returns false for a missing file and on an error, so the loop ends at the first
        // gap in the numbering.
        if (!std::filesystem::remove(folder + "/" + FrameName(frame), error))
            break;
    }
}

void FrameCapture::WriteFrame(int frame, int width, int height, const uint8_t* pixels) const
{
    // Fast compression: a capture writes thousands of frames.
    Utils::WritePicture((folder + "/" + FrameName(frame)).c_str(), width, height, pixels, 1);
}

void FrameCapture::WriteAudio(Utils::Audio::Stream* stream, int64_t first, int64_t end) const
{
    const int channels = stream->GetChannelCount();
    const int rate = stream->GetSampleRate();
    first = std::clamp<int64_t>(first, 0, stream->GetSampleCount());
    end = std::clamp<int64_t>(end, first, stream->GetSampleCount());
    const uint64_t dataBytes = static_cast<uint64_t>(end - first) * static_cast<uint64_t>(channels) * 4;
    // The data size goes into the 32-bit size fields of the WAV header, at 4 bytes a sample per
    // channel, so a span whose bytes come within 64 of that limit is refused.
    if (dataBytes > 0xFFFFFFFFull - 64)
        throw Exception("Capture: The span's audio does not fit a WAV file");

    Writers::WavFormat format;
    format.tag = 3;  // IEEE float
    format.channels = static_cast<uint16_t>(channels);
    format.rate = static_cast<uint32_t>(rate);
    format.bits = 32;
    format.formatExtra = {0, 0};  // no extension
    const uint32_t frames = static_cast<uint32_t>(end - first);
    // The fact chunk holds the frame count in little-endian byte order, lowest byte first.
    format.chunksBeforeData = {{"fact", {uint8_t(frames), uint8_t(frames >> 8), uint8_t(frames >> 16), uint8_t(frames >> 24)}}};
    const std::vector<uint8_t> header = Writers::WavHeader(format, dataBytes);

    const std::string path = folder + "/audio.wav";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    stream->SeekSample(static_cast<int>(first));
    std::vector<float> block(static_cast<size_t>(4096) * static_cast<size_t>(channels));
    // The loop also stops once the file stream has failed, and the check after flush then reports
    // it.
    for (int64_t at = first; at < end && out;) {
        const int want = static_cast<int>(std::min<int64_t>(4096, end - at));
        const int got = stream->ReadSamples(block.data(), want);
        if (got <= 0)
            throw Exception(String::Format("Capture: The music ended at frame %lld before the span did",
                                           static_cast<long long>(at)));
        // The engine runs on little-endian machines only, so the floats go out as they are.
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(static_cast<size_t>(got) * static_cast<size_t>(channels) * 4));
        at += got;
    }
    out.flush();
    if (!out)
        throw Exception(String::Format("Capture: Writing '%s' failed", path.c_str()));
}

}  // namespace host
