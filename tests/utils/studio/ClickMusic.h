#pragma once
// Music made here for the waveform tests: a quiet hum on both channels and, on the left one
// alone, a loud click of 9 ms on every beat at 150 beats per minute, encoded by our Vorbis
// writer and decoded by a private decoder of the resource proxy, as the host asks for one.

#include "utils/DefaultResourceProxy.h"
#include "utils/audio/Stream.h"

#include "support/MemoryFileSystem.h"
#include "support/VorbisEncoder.h"

#include <cmath>
#include <vector>

namespace Nimbrel::Testing::ClickMusic {

constexpr int Rate = 22050;
constexpr double Tempo = 150.0;  // a beat every 0.4 seconds
constexpr double BeatSeconds = 60.0 / Tempo;
constexpr int Beats = 12;
constexpr double Seconds = Beats * BeatSeconds + 0.2;

inline std::vector<uint8_t> Encode()
{
    const int frames = static_cast<int>(std::lround(Seconds * Rate));
    const double pi = std::acos(-1.0);
    std::vector<float> samples(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const float hum = static_cast<float>(0.04 * std::sin(2.0 * pi * 110.0 * i / Rate));
        samples[2 * static_cast<size_t>(i)] = samples[2 * static_cast<size_t>(i) + 1] = hum;
    }
    for (int beat = 0; beat < Beats; ++beat) {
        const int first = static_cast<int>(std::lround(beat * BeatSeconds * Rate));
        for (int i = 0; i < 200; ++i)
            samples[2 * static_cast<size_t>(first + i)] +=
                static_cast<float>(0.9 * std::sin(2.0 * pi * 2000.0 * i / Rate) * std::exp(-i / 80.0));
    }
    return EncodeVorbis(samples, 2, Rate);
}

// A private decoder of the music written as music.ogg into the files; the caller's reference.
inline Utils::Audio::Stream* Open(MemoryFileSystem* files)
{
    (*files)["music.ogg"] = Encode();
    Managed<Utils::ResourceProxy> proxy(new Utils::DefaultResourceProxy());
    proxy->SetFileSystem(files);
    return static_cast<Utils::Audio::Stream*>(proxy->GetPrivate(Utils::ResourceType::AudioStream, "music.ogg"));
}

}  // namespace Nimbrel::Testing::ClickMusic
