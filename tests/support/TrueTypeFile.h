#pragma once
// A TrueType font written by tests, table by table: the seven tables FreeType needs to open
// an outline face (head, hhea, maxp, hmtx, cmap, loca, glyf) and nothing else, so the file
// stays a few hundred bytes. It holds the missing glyph, empty, and one glyph for "A": a
// triangle from (0, 0) through (apex, height) to (width, 0) in font units.

#include <cstdint>
#include <vector>

namespace Nimbrel::Testing {

struct TrueTypeTriangle {
    uint16_t unitsPerEm = 1000;
    int16_t width = 500;
    int16_t height = 700;
    int16_t apex = 250;

    std::vector<uint8_t> Build() const;
};

}  // namespace Nimbrel::Testing
