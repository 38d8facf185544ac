#pragma once
// Studio::Waveform: the loudness of a whole music track, decoded once on a thread of its own
// so that the Studio can show the music beside the keys without a frame waiting for it.
//
// The constructor takes a stream no one else reads (a private decoder of the music, never
// the one an outlet plays) and starts the worker, which reads the stream from its start to
// its end and keeps, per bin of BinFrames frames, the largest sample magnitude of any channel
// (0 … 1, values beyond clamped, NaN as 0). Nothing is published until the whole track is
// read: the status turns from Decoding to Ready (or Failed, with the stream's message) in one
// step, and the bins never change after that. A track longer than MaxSeconds keeps its first
// MaxSeconds, so a stream that never ends costs bounded memory and time.
//
// Reads on the main thread (GetStatus, GetPeak, ...) take no lock and allocate nothing. The
// destructor asks the worker to stop at its next read and waits for it.

#include "core/Managed.h"
#include "core/Object.h"
#include "core/String.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Nimbrel {
class Thread;
}
namespace Nimbrel::Utils::Audio {
class Stream;
}

namespace Nimbrel::Utils::Studio {

class Waveform : public Object {
public:
    static constexpr int BinFrames = 256;
    static constexpr double MaxSeconds = 3.0 * 3600.0;

    enum Status { StatusDecoding, StatusReady, StatusFailed };

    // Counted; from now on the worker alone reads the stream. Throws "Studio::Waveform: No
    // stream" for null and "Studio::Waveform: The worker did not start" when no thread starts.
    explicit Waveform(Audio::Stream* stream);
    ~Waveform() override;
    Waveform(const Waveform&) = delete;
    Waveform& operator=(const Waveform&) = delete;

    Status GetStatus() const { return static_cast<Status>(status.load(std::memory_order_acquire)); }
    bool IsReady() const { return GetStatus() == StatusReady; }
    // Why decoding failed; empty otherwise.
    String GetError() const;
    int GetSampleRate() const { return sampleRate; }
    // Once ready: the bins and the seconds of audio read; 0 before.
    int GetBinCount() const;
    const float* GetBins() const { return IsReady() ? bins.data() : nullptr; }
    double GetDuration() const;
    // The largest magnitude of the bins that [from, to) seconds touch (the one bin at `from`
    // when to <= from); 0 outside the track and before it is ready.
    float GetPeak(double fromSeconds, double toSeconds) const;

private:
    static void Work(void* self);
    void Decode();

    Managed<Audio::Stream> stream;
    Managed<Thread> worker;
    int sampleRate = 0;
    std::atomic<int> status{StatusDecoding};
    std::atomic<bool> stop{false};
    // Written by the worker before the status turns Ready or Failed, read-only after.
    std::vector<float> bins;
    int64_t frames = 0;
    std::string error;
};

}  // namespace Nimbrel::Utils::Studio
