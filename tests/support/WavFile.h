#pragma once
// RIFF WAVE files written by tests, through the one WAV writer: sizes are computed unless a
// test overrides them (the fields of WavFormat) to make a broken file.

#include "writers/WavWriter.h"

#include <cstdint>
#include <vector>

namespace Nimbrel::Testing {

struct Wav : Writers::WavFormat {
    std::vector<uint8_t> data;

    std::vector<uint8_t> Build() const;
};

}  // namespace Nimbrel::Testing
