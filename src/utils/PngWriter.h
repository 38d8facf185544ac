#pragma once
// PngWriter: the one place that writes PNG files, through libpng's writer. The demo generator's
// texture, screenshots and the host's capture frames (utils/Screenshot.h) and the tests' image
// fixtures all come from here.
//
// The caller gives the rows in the file's own sample layout (16-bit samples big-endian,
// samples below 8 bits packed), without filter bytes, in the order the file stores them (top
// row first). The bytes depend only on the description and the rows, so a fixed compression
// level gives the same file on every run. Writing goes to memory; the caller puts the bytes
// where they belong. A libpng failure (a description it refuses, no memory) is reported by
// the return value, never by a crash.

#include <png.h>

#include <cstdint>
#include <vector>

namespace Nimbrel::Utils {

struct PngFormat {
    uint32_t width = 1;
    uint32_t height = 1;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    // zlib's level 0 to 9; -1 keeps libpng's default.
    int compressionLevel = -1;
    // A PLTE chunk when not empty, and a tRNS chunk of alpha per palette entry when not empty.
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency;
};

// Appends the PNG file of `rows` (format.height pointers) to `out`. Returns false when libpng
// failed; `out` then holds what was written before the failure.
bool EncodePng(const PngFormat& format, const uint8_t* const* rows, std::vector<uint8_t>* out);

}  // namespace Nimbrel::Utils
