/*
 * Decodes a stream's loudness on a worker thread and publishes the result once. The constructor
 * shares the stream, turns looping off so reads reach an end, and starts Work, which runs Decode
 * and then stores Ready or Failed with release order. Every getter checks the status with acquire
 * order before reading bins, frames or error, so the worker's writes are seen whole. The
 * destructor sets stop, which Decode checks before each read, and waits for the worker.
 */
#include "utils/studio/Waveform.h"

#include "core/Exception.h"
#include "platform/Thread.h"
#include "utils/audio/Stream.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Nimbrel::Utils::Studio {

Waveform::Waveform(Audio::Stream* source)
{
    if (!source)
        throw Exception("Studio::Waveform: No stream");
    stream = Share(source);
    stream->SetLooping(false);
    sampleRate = stream->GetSampleRate();
    worker.Set(Thread::Create(&Waveform::Work, this));
    if (!worker->Start()) {
        // The thread is released before throwing, since a constructor that throws gets no
        // destructor call.
        worker.Set(nullptr);
        throw Exception("Studio::Waveform: The worker did not start");
    }
}

Waveform::~Waveform()
{
    // Decode sees the flag before its next read and throws, so the wait covers at most one read.
    stop.store(true);
    if (worker)
        worker->Wait(-1);
    worker.Set(nullptr);
}

void Waveform::Work(void* self)
{
    auto* waveform = static_cast<Waveform*>(self);
    try {
        waveform->Decode();
        waveform->status.store(StatusReady, std::memory_order_release);
    } catch (const Exception& failure) {
        waveform->error = failure.GetMessage().CStr();
        waveform->status.store(StatusFailed, std::memory_order_release);
    } catch (const std::exception& failure) {
        waveform->error = failure.what();
        waveform->status.store(StatusFailed, std::memory_order_release);
    }
}

void Waveform::Decode()
{
    constexpr int BinsPerRead = 64;
    const int channels = stream->GetChannelCount();
    if (channels <= 0 || sampleRate <= 0)
        throw Exception("Studio::Waveform: The stream has no channels or no sample rate");
    // At 44100 frames per second the cap is 476,280,000 frames.
    const int64_t limit = static_cast<int64_t>(MaxSeconds * sampleRate);
    std::vector<float> chunk(static_cast<size_t>(BinFrames) * BinsPerRead * channels);
    std::vector<float> read;
    float peak = 0.0f;
    int64_t total = 0;
    while (total < limit) {
        if (stop.load())
            throw Exception("Studio::Waveform: Stopped");
        // Reads 64 bins' worth, 16384 frames, at a time, or whatever is left before the cap.
        const int wanted = static_cast<int>(std::min<int64_t>(BinFrames * BinsPerRead, limit - total));
        // A count outside 0 … wanted is clamped, and a short read ends decoding.
        const int got = std::clamp(stream->ReadSamples(chunk.data(), wanted), 0, wanted);
        for (int frame = 0; frame < got; ++frame) {
            for (int c = 0; c < channels; ++c) {
                const float sample = std::fabs(chunk[static_cast<size_t>(frame) * channels + c]);
                // NaN compares false and leaves the peak as it was.
                if (sample > peak)
                    peak = std::min(sample, 1.0f);
            }
            // Every 256th frame closes a bin: with 1000 frames read, bins close at 256, 512 and
            // 768, and the remaining 232 frames form a fourth bin below.
            if (++total % BinFrames == 0) {
                read.push_back(peak);
                peak = 0.0f;
            }
        }
        if (got < wanted)
            break;
    }
    if (total % BinFrames != 0)
        read.push_back(peak);
    bins = std::move(read);
    frames = total;
}

String Waveform::GetError() const
{
    return GetStatus() == StatusFailed ? String(error.c_str()) : String();
}

int Waveform::GetBinCount() const
{
    return IsReady() ? static_cast<int>(bins.size()) : 0;
}

double Waveform::GetDuration() const
{
    return IsReady() ? static_cast<double>(frames) / sampleRate : 0.0;
}

float Waveform::GetPeak(double fromSeconds, double toSeconds) const
{
    // x == x is false only for NaN, so NaN bounds give 0.
    if (!IsReady() || bins.empty() || !(fromSeconds == fromSeconds) || !(toSeconds == toSeconds))
        return 0.0f;
    const double binSeconds = double(BinFrames) / sampleRate;
    const double count = double(bins.size());
    // At 48000 frames per second a bin lasts 256/48000 s, so 0.01 to 0.02 s gives first =
    // floor(1.875) = 1 and last = ceil(3.75) - 1 = 3, which covers bins 1 to 3.
    const double first = std::floor(fromSeconds / binSeconds);
    double last = std::ceil(toSeconds / binSeconds) - 1.0;
    if (last < first)
        last = first;
    if (last < 0.0 || first >= count)
        return 0.0f;
    const size_t begin = static_cast<size_t>(std::max(first, 0.0));
    const size_t end = static_cast<size_t>(std::min(last, count - 1.0)) + 1;
    return *std::max_element(bins.begin() + static_cast<std::ptrdiff_t>(begin), bins.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace Nimbrel::Utils::Studio
