// avsync: how far the Studio's clock is from the music as it is heard.
//
// A click track made here (one click a beat at 120 beats per minute, each click's loudness
// telling its beat number modulo 32) plays through an audio outlet on the SDL sound device,
// on SDL's disk driver, which takes the sound in real time and writes it to /dev/null. A
// musical clock follows the outlet as the Studio's does, through a script of steps: start,
// seeks forward and back, pause and resume, a run past the end and a seek back, and a long run
// (five minutes; 20 s with --short).
//
// The measure does not trust the clock's source: a tap on the device finds each click in the
// buffers the output takes, stamped with the process clock when taken plus the device's stated
// output latency, and the moment the clock crossed that beat (between two of its 60 Hz
// frames) is compared with it. Clicks heard within 100 ms of a step's start are not counted.
// One line per step (its clicks, the worst and mean offset, and how many were off by more than
// a frame at 60 Hz), then "avsync: worst N ms, drift M ms over S s" (drift: the mean offset of
// the long run's last ten seconds against its first ten). Exits 1 when the worst offset is
// above 16.7 ms, the drift above 5 ms, or a step that should hear clicks heard none.
#include "core/Exception.h"
#include "core/Managed.h"
#include "platform/Clock.h"
#include "platform/Sleep.h"
#include "sound/SDLSoundDevice.h"
#include "utils/audio/Outlet.h"
#include "utils/audio/Stream.h"
#include "utils/studio/MusicalClock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace avsync_detail {

using namespace Nimbrel;

constexpr int Rate = 44100;
constexpr double BeatSeconds = 0.5;
constexpr int BeatFrames = 22050;
constexpr int ClickFrames = 64;
constexpr int Numbers = 32;
constexpr double SettleSeconds = 0.1;
constexpr double FrameSeconds = 1.0 / 60.0;

float ClickLevel(int beat)
{
    return 0.25f + 0.5f * static_cast<float>(beat % Numbers) / Numbers;
}

int ClickNumber(float level)
{
    return static_cast<int>(std::lround((level - 0.25f) / 0.5f * Numbers)) % Numbers;
}

// The click track, made as it is read.
class ClickStream : public Utils::Audio::Stream {
public:
    explicit ClickStream(int frames) : frames(frames) {}
    bool IsReadable() const override { return true; }
    bool IsSeekable() const override { return true; }
    int GetSampleRate() const override { return Rate; }
    int GetSampleCount() const override { return frames; }
    int GetSamplePosition() const override { return position; }
    void SeekSample(int frame) override { position = std::clamp(frame, 0, frames); }
    int ReadSamples(float* data, int count) override
    {
        int i = 0;
        for (; i < count && position < frames; ++i, ++position)
            data[i] = position % BeatFrames < ClickFrames ? ClickLevel(position / BeatFrames) : 0.0f;
        return i;
    }

private:
    const int frames;
    int position = 0;
};

struct Heard {
    double at;
    int number;
};

// Finds click onsets in what the output takes; runs on SDL's audio thread.
struct ClickTap {
    std::vector<Heard> heard = std::vector<Heard>(8192);
    std::atomic<int> count{0};
    double latency = 0.0;
    int outputRate = Rate;
    bool quiet = true;

    static void Take(void* context, const float* stereo, int frames)
    {
        auto& tap = *static_cast<ClickTap*>(context);
        const double takenAt = GetSeconds();
        for (int i = 0; i < frames; ++i) {
            const float sample = stereo[2 * i];
            if (tap.quiet && sample > 0.1f) {
                const int n = tap.count.load();
                if (n < static_cast<int>(tap.heard.size())) {
                    tap.heard[static_cast<size_t>(n)] = {takenAt + tap.latency + static_cast<double>(i) / tap.outputRate,
                                                         ClickNumber(sample)};
                    tap.count.store(n + 1);
                }
            }
            tap.quiet = sample < 0.05f;
        }
    }
};

struct Crossing {
    double at;
    int beat;
};

struct Step {
    std::string name;
    double start;  // process clock
    double end;
    bool clicks;   // whether clicks should be heard
};

class Script {
public:
    explicit Script(Utils::Studio::MusicalClock& clock) : clock(clock) {}

    void Begin(const std::string& name, bool clicks)
    {
        if (!steps.empty())
            steps.back().end = GetSeconds();
        steps.push_back({name, GetSeconds(), 0.0, clicks});
        previousTime = clock.GetTime();
        previousAt = GetSeconds();
    }
    // Runs the clock at 60 frames a second for `seconds`, noting when it crosses each beat.
    void Run(double seconds)
    {
        const double until = GetSeconds() + seconds;
        double next = GetSeconds();
        while (GetSeconds() < until) {
            next += FrameSeconds;
            const double wait = next - GetSeconds();
            if (wait > 0.0)
                Sleep(static_cast<int>(wait * 1000.0));
            clock.Advance();
            const double now = GetSeconds();
            const double time = clock.GetTime();
            if (time > previousTime && !clock.IsPaused()) {
                for (int beat = static_cast<int>(std::floor(previousTime / BeatSeconds)) + 1;
                     beat * BeatSeconds <= time; ++beat) {
                    const double share = (beat * BeatSeconds - previousTime) / (time - previousTime);
                    crossings.push_back({previousAt + share * (now - previousAt), beat});
                }
            }
            previousTime = time;
            previousAt = now;
        }
    }
    void End() { steps.back().end = GetSeconds(); }

    std::vector<Step> steps;
    std::vector<Crossing> crossings;

private:
    Utils::Studio::MusicalClock& clock;
    double previousTime = 0.0;
    double previousAt = 0.0;
};

// The clock's crossing of the heard click's beat nearest to it; NaN when there is none within
// half a beat.
double OffsetOf(const Heard& heard, const std::vector<Crossing>& crossings)
{
    double best = std::nan("");
    for (const Crossing& crossing : crossings) {
        if (crossing.beat % Numbers != heard.number)
            continue;
        const double offset = crossing.at - heard.at;
        if (std::abs(offset) < BeatSeconds / 2 && !(std::abs(offset) >= std::abs(best)))
            best = offset;
    }
    return best;
}

int Measure(double longRun)
{
    // SDL's own variables: its disk driver, writing nowhere, paced in real time.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    const double trackSeconds = 16.0 + longRun + 10.0;
    Managed<Sound::SDLSoundDevice> device(new Sound::SDLSoundDevice(nullptr));
    ClickTap tap;
    tap.latency = device->GetOutputLatency();
    tap.outputRate = device->GetOutputRate();
    device->SetTap(&ClickTap::Take, &tap);
    Managed<ClickStream> stream(new ClickStream(static_cast<int>(trackSeconds * Rate)));
    Utils::Studio::MusicalClock clock;
    clock.SetTempo(120.0);
    Script script(clock);
    {
        // The host's outlet: chunks of 4096 frames.
        Managed<Utils::Audio::Outlet> outlet(new Utils::Audio::Outlet(stream.Get(), device.Get(), 4096));
        clock.SetTransport(outlet.Get());

        clock.SetTime(0.0);
        outlet->Play();
        script.Begin("start", true);
        script.Run(4.0);
        script.Begin("seek forward to 11 s", true);
        clock.SetTime(11.0);
        script.Run(3.0);
        script.Begin("seek back to 3 s", true);
        clock.SetTime(3.0);
        script.Run(3.0);
        clock.Pause();
        script.Begin("paused", false);
        script.Run(1.0);
        script.Begin("resume", true);
        clock.Play();
        script.Run(3.0);
        script.Begin("past the end", true);
        clock.SetTime(trackSeconds - 1.5);
        script.Run(3.0);
        script.Begin("seek back after the end", true);
        clock.SetTime(5.0);
        script.Run(3.0);
        script.Begin("long run", true);
        script.Run(longRun);
        script.End();
        device->SetTap(nullptr, nullptr);
        clock.SetTransport(nullptr);
    }

    const int heardCount = tap.count.load();
    double worst = 0.0;
    double firstSum = 0.0, lastSum = 0.0;
    int firstCount = 0, lastCount = 0;
    bool failed = false;
    for (const Step& step : script.steps) {
        int clicks = 0, late = 0;
        double stepWorst = 0.0, sum = 0.0;
        for (int i = 0; i < heardCount; ++i) {
            const Heard& heard = tap.heard[static_cast<size_t>(i)];
            if (heard.at < step.start + SettleSeconds || heard.at >= step.end)
                continue;
            const double offset = OffsetOf(heard, script.crossings);
            if (std::isnan(offset)) {
                std::printf("  a click of beat %d (mod %d) heard %.3f s into \"%s\" has no crossing near it\n",
                            heard.number, Numbers, heard.at - step.start, step.name.c_str());
                failed = true;
                continue;
            }
            ++clicks;
            sum += offset;
            stepWorst = std::max(stepWorst, std::abs(offset));
            late += std::abs(offset) > 1.0 / 60.0 ? 1 : 0;
            if (step.name == "long run") {
                if (heard.at < step.start + 10.0) {
                    firstSum += offset;
                    ++firstCount;
                } else if (heard.at >= step.end - 10.0) {
                    lastSum += offset;
                    ++lastCount;
                }
            }
        }
        worst = std::max(worst, stepWorst);
        std::printf("%-24s clicks %3d  worst %5.1f ms  mean %+5.1f ms  over a frame %d\n", step.name.c_str(),
                    clicks, stepWorst * 1000.0, clicks ? sum / clicks * 1000.0 : 0.0, late);
        if (step.clicks && clicks == 0)
            failed = true;
    }
    const double drift =
        firstCount && lastCount ? std::abs(lastSum / lastCount - firstSum / firstCount) : std::nan("");
    std::printf("avsync: worst %.1f ms, drift %.1f ms over %.0f s\n", worst * 1000.0, drift * 1000.0, longRun);
    if (failed || !(worst <= 1.0 / 60.0) || !(drift <= 0.005))
        return 1;
    return 0;
}

}  // namespace avsync_detail

using namespace avsync_detail;

int main(int argc, char** argv)
{
    double longRun = 300.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) {
            longRun = 20.0;
        } else {
            std::fprintf(stderr, "usage: avsync [--short]\n");
            return 2;
        }
    }
    try {
        return Measure(longRun);
    } catch (const Nimbrel::Exception& e) {
        std::fprintf(stderr, "%s\n", e.GetMessage().CStr());
        return 1;
    }
}
