#pragma once
// WavWriter: the one place that lays out RIFF WAVE files. The host's capture writes its
// audio.wav through it, and the tests and fuzz seeds their WAV files (broken ones too).
//
// The writer gives the bytes in front of the samples: "RIFF", its size, "WAVE", the "fmt "
// chunk (16 bytes plus `formatExtra`), the chunks before the data (each padded to an even
// size, as RIFF requires) and the "data" chunk's header. The caller appends the samples, so a
// long capture can stream them. Sizes and rates are computed from the format unless a field
// overrides them, which is how tests make files that lie. Little-endian throughout.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Nimbrel::Writers {

struct WavFormat {
    uint16_t tag = 1;  // 1 integer PCM, 3 IEEE float, 0xFFFE extensible
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    int blockAlign = -1;    // -1: channels × bits / 8
    int64_t byteRate = -1;  // -1: rate × block alignment
    std::vector<uint8_t> formatExtra;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> chunksBeforeData;
    bool withData = true;   // false leaves out the data chunk's header
    int64_t dataSize = -1;  // the data chunk's size field; -1: the bytes that follow
    int64_t riffSize = -1;  // -1: the size of everything after it, samples included
};

// The file up to its samples, for `dataBytes` bytes of samples to follow.
std::vector<uint8_t> WavHeader(const WavFormat& format, uint64_t dataBytes);

}  // namespace Nimbrel::Writers
