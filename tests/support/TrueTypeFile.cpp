#include "support/TrueTypeFile.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

namespace Nimbrel::Testing {

namespace true_type_file_detail {

// Big-endian fields, as every sfnt table stores them.
struct Table {
    std::string tag;
    std::vector<uint8_t> bytes;

    Table& U16(int value)
    {
        bytes.push_back(static_cast<uint8_t>(value >> 8));
        bytes.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    Table& U32(uint32_t value) { return U16(int(value >> 16)).U16(int(value & 0xFFFF)); }
    Table& Zeros(size_t count)
    {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    Table& Bytes(std::initializer_list<uint8_t> values)
    {
        bytes.insert(bytes.end(), values);
        return *this;
    }
};

uint32_t Checksum(const std::vector<uint8_t>& bytes)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes.size(); i += 4)
        for (size_t k = 0; k < 4; ++k)
            sum += uint32_t(i + k < bytes.size() ? bytes[i + k] : 0) << (24 - 8 * k);
    return sum;
}

}  // namespace true_type_file_detail

using namespace true_type_file_detail;

std::vector<uint8_t> TrueTypeTriangle::Build() const
{
    std::vector<Table> tables;
    tables.push_back(Table{"head"});
    tables.back().U32(0x00010000).U32(0x00010000).U32(0).U32(0x5F0F3CF5).U16(0x000B).U16(unitsPerEm)
        .Zeros(16)  // created, modified
        .U16(0).U16(0).U16(width).U16(height).U16(0).U16(8).U16(2)
        .U16(0)   // short loca offsets
        .U16(0);
    tables.push_back(Table{"hhea"});
    tables.back().U32(0x00010000).U16(height).U16(-(height / 4)).U16(0).U16(width).U16(0).U16(0).U16(width)
        .U16(1).U16(0).U16(0).Zeros(8).U16(0).U16(2);
    tables.push_back(Table{"maxp"});
    tables.back().U32(0x00010000).U16(2).U16(3).U16(1).U16(0).U16(0).U16(2).Zeros(16);
    tables.push_back(Table{"hmtx"});
    tables.back().U16(width).U16(0).U16(width).U16(0);
    // One format 4 segment maps "A" to glyph 1; the closing segment maps 0xFFFF to the missing glyph.
    tables.push_back(Table{"cmap"});
    tables.back().U16(0).U16(1).U16(3).U16(1).U32(12)
        .U16(4).U16(32).U16(0).U16(4).U16(4).U16(1).U16(0)
        .U16('A').U16(0xFFFF).U16(0).U16('A').U16(0xFFFF).U16(1 - 'A').U16(1).U16(0).U16(0);
    // The triangle: one contour of three points on the curve, coordinates as 16-bit deltas.
    Table glyf{"glyf"};
    glyf.U16(1).U16(0).U16(0).U16(width).U16(height).U16(2).U16(0)
        .Bytes({1, 1, 1})  // on-curve flags
        .U16(0).U16(apex).U16(width - apex).U16(0).U16(height).U16(-height).Zeros(1);
    // Short offsets count 16-bit words: the missing glyph is empty, "A" fills the whole glyf table.
    tables.push_back(Table{"loca"});
    tables.back().U16(0).U16(0).U16(int(glyf.bytes.size() / 2));
    tables.push_back(std::move(glyf));

    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
    Table file{"", {}};
    // searchRange, entrySelector and rangeShift as they stand for four to seven tables.
    const int count = int(tables.size());
    file.U32(0x00010000).U16(count).U16(64).U16(2).U16(count * 16 - 64);
    uint32_t offset = 12 + 16 * uint32_t(count);
    for (const Table& table : tables) {
        file.bytes.insert(file.bytes.end(), table.tag.begin(), table.tag.end());
        file.U32(Checksum(table.bytes)).U32(offset).U32(uint32_t(table.bytes.size()));
        offset += uint32_t((table.bytes.size() + 3) & ~size_t(3));
    }
    for (const Table& table : tables) {
        file.bytes.insert(file.bytes.end(), table.bytes.begin(), table.bytes.end());
        file.Zeros((4 - table.bytes.size() % 4) % 4);
    }
    return file.bytes;
}

}  // namespace Nimbrel::Testing
