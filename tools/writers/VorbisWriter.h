#pragma once
// VorbisWriter: the one place that encodes Ogg Vorbis, with libvorbisenc in variable bit rate.
// The demo generator's music and the tests' Ogg fixtures come from here.
//
// The samples are interleaved floats; the file records their exact length, so a decoder gives
// back as many frames as were given. A fixed serial number keeps the bytes the same on every
// run. Audio pages are cut at about 4 KB, or at about `pageBytes` when that is given (small
// pages give small files many pages).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Nimbrel::Writers {

struct VorbisSettings {
    int channels = 2;
    int rate = 44100;
    float quality = 0.4f;
    int serial = 4711;
    int pageBytes = 0;
    // Frames handed to the encoder at a time.
    int framesPerWrite = 1024;
    // Comment tags such as {"TITLE", "..."}.
    std::vector<std::pair<std::string, std::string>> tags;
};

// Throws std::runtime_error when libvorbisenc refuses the channel count, rate or quality.
std::vector<uint8_t> EncodeVorbis(const std::vector<float>& interleaved, const VorbisSettings& settings);

}  // namespace Nimbrel::Writers
