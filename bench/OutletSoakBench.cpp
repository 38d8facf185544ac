// Soak: a minute of Ogg music through an outlet on SDL's dummy driver (a real device with its
// own mixing thread) while the main thread is kept busy, never yielding. It takes over a minute,
// so run it alone:
//   nimbrel_bench --benchmark_filter=OutletSoak
// The time is the minute's wall time; the counters are the underruns, the CPU time of the
// feeder and of the mixer as a share of one core, and the load average before and after (in
// the log). A healthy run has no underrun and ends about when the music does.
#include "core/Managed.h"
#include "platform/Clock.h"
#include "sound/SDLSoundDevice.h"
#include "utils/audio/Outlet.h"
#include "utils/loaders/OggStream.h"

#include "support/MemoryStream.h"
#include "support/SDLAudio.h"
#include "support/VorbisEncoder.h"

#include "LinuxProcessTimes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

namespace outlet_soak_bench {

using Bench::LoadAverage;
using Bench::MainThreadId;
using Bench::ThreadTime;
using Bench::ThreadTimes;

constexpr int Rate = 44100;
constexpr int Seconds = 60;

std::vector<uint8_t> Music()
{
    // Tones and noise: the noise gives the file the bit rate of real music.
    std::vector<float> music;
    music.reserve(static_cast<size_t>(Rate) * Seconds * 2);
    uint32_t noise = 4711;
    auto hiss = [&] {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<double>(noise >> 8) / (1 << 24) - 0.5;
    };
    for (int i = 0; i < Rate * Seconds; ++i) {
        const double t = static_cast<double>(i) / Rate;
        const double tones = 0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 331 * t * (1 + t / 60));
        music.push_back(static_cast<float>(tones + 0.1 * hiss()));
        music.push_back(static_cast<float>(-tones + 0.1 * hiss()));
    }
    return Testing::EncodeVorbis(music, 2, Rate, 0.5f);
}

void OutletSoakAMinuteWithTheMainThreadBusy(benchmark::State& state)
{
    Testing::UseDummyAudioDriver();
    const std::vector<uint8_t> file = Music();
    for (auto _ : state) {
        std::printf("soak: %d s of stereo music, %zu bytes of Ogg Vorbis (%.0f kbit/s); load average before: %s\n",
                    Seconds, file.size(), file.size() * 8.0 / 1000.0 / Seconds, LoadAverage().c_str());
        Managed<Testing::MemoryStream> input(new Testing::MemoryStream(file));
        Managed<Loaders::OggStream> stream(new Loaders::OggStream(input.Get()));
        Managed<Sound::SDLSoundDevice> device(new Sound::SDLSoundDevice(nullptr));
        Managed<Audio::Outlet> outlet(new Audio::Outlet(stream.Get(), device.Get(), 4096));

        std::map<int, ThreadTime> last;
        const double start = GetSeconds();
        outlet->Play();
        volatile double sink = 0.0;
        double nextSample = start;
        while (!outlet->IsFinished() && GetSeconds() - start < Seconds + 10) {
            // The main thread's frame work.
            double x = 1.0;
            for (int i = 0; i < 200000; ++i)
                x = std::sqrt(x + i) * 0.999;
            sink = sink + x;
            if (GetSeconds() >= nextSample) {
                for (auto& [id, time] : ThreadTimes())
                    last[id] = time;
                nextSample += 0.5;
            }
        }
        const double elapsed = GetSeconds() - start;
        state.SetIterationTime(elapsed);

        double feeder = 0.0, mixer = 0.0;
        for (const auto& [id, time] : last) {
            std::printf("soak: thread %d '%s': %.2f s CPU\n", id, time.name.c_str(), time.seconds);
            if (id == MainThreadId())
                continue;
            if (time.name.rfind("SDLAudio", 0) == 0)
                mixer += time.seconds;
            else
                feeder += time.seconds;
        }
        std::printf("soak: played %d s in %.1f s; load average after: %s\n", Seconds, elapsed, LoadAverage().c_str());
        state.counters["underruns"] = static_cast<double>(device->GetUnderrunCount());
        state.counters["feeder_core_share"] = feeder / elapsed;
        state.counters["mixer_core_share"] = mixer / elapsed;
        if (!outlet->IsFinished())
            state.SkipWithError("the music did not finish in its length and ten seconds");
        else if (outlet->GetError().Length() > 0)
            state.SkipWithError(outlet->GetError().CStr());
    }
}
BENCHMARK(OutletSoakAMinuteWithTheMainThreadBusy)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace outlet_soak_bench
