// Opening the Studio's waveform of a four-minute track while frames go on: the Waveform is
// made (its worker starts decoding a private Ogg Vorbis decoder of the track) and the main
// thread then runs a frame every millisecond that reads the strip's peaks (300 bins, as a strip
// 300 pixels wide does) until the worker is done. Counters: "open_ms", what making the Waveform
// took the main thread; "worst_frame_ms", its slowest frame meanwhile; "frames_over_2ms", how
// many took longer than 2 ms. The goal is that nothing stalls a frame by more than 2 ms; on a
// machine with fewer cores than busy threads the scheduler's own pauses show here too. The track is 4 minutes of stereo at
// 44100 Hz, a bass line and a click on every beat, encoded once by the tests' Vorbis writer.
#include "core/Managed.h"
#include "platform/Clock.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/audio/Stream.h"
#include "utils/studio/Waveform.h"

#include "support/MemoryFileSystem.h"
#include "support/VorbisEncoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

namespace waveform_bench {

constexpr int Rate = 44100;
constexpr int Seconds = 240;

Testing::MemoryFileSystem* Track()
{
    static Managed<Testing::MemoryFileSystem> files = [] {
        const double pi = std::acos(-1.0);
        std::vector<float> samples(2 * static_cast<size_t>(Rate) * Seconds);
        for (size_t i = 0; i < samples.size() / 2; ++i) {
            const double t = static_cast<double>(i) / Rate;
            const double beat = std::fmod(t, 60.0 / 140.0);
            const float value = static_cast<float>(0.3 * std::sin(2.0 * pi * 55.0 * t) +
                                                   (beat < 0.01 ? 0.6 * std::sin(2.0 * pi * 2000.0 * t) : 0.0));
            samples[2 * i] = samples[2 * i + 1] = value;
        }
        Managed<Testing::MemoryFileSystem> made(new Testing::MemoryFileSystem());
        (*made)["music.ogg"] = Testing::EncodeVorbis(samples, 2, Rate, 0.1f);
        return made;
    }();
    return files.Get();
}

void BM_WaveformOfAFourMinuteTrackWhileFramesRun(benchmark::State& state)
{
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(Track());
    double open = 0.0, worst = 0.0;
    int frames = 0, over = 0;
    for (auto _ : state) {
        Managed<Audio::Stream> music(
            static_cast<Audio::Stream*>(proxy->GetPrivate(ResourceType::AudioStream, "music.ogg")));
        const double start = GetSeconds();
        Managed<Studio::Waveform> waveform(new Studio::Waveform(music.Get()));
        open = std::max(open, GetSeconds() - start);
        float sum = 0.0f;
        double at = 0.0;
        while (waveform->GetStatus() == Studio::Waveform::StatusDecoding) {
            const double frameStart = GetSeconds();
            for (int bin = 0; bin < 300; ++bin)
                sum += waveform->GetPeak(at + bin * 0.01, at + (bin + 1) * 0.01);
            at = std::fmod(at + 1.0 / 60.0, Seconds);
            const double took = GetSeconds() - frameStart;
            worst = std::max(worst, took);
            over += took > 0.002;
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        benchmark::DoNotOptimize(sum);
        if (!waveform->IsReady())
            state.SkipWithError(waveform->GetError().CStr());
    }
    state.counters["open_ms"] = open * 1000.0;
    state.counters["worst_frame_ms"] = worst * 1000.0;
    state.counters["frames"] = frames;
    state.counters["frames_over_2ms"] = over;
}
BENCHMARK(BM_WaveformOfAFourMinuteTrackWhileFramesRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace waveform_bench
