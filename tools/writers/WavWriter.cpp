/*
 * Lays out the bytes of a RIFF WAVE file up to its samples, using little-endian helpers for 16-
 * and 32-bit fields, chunk headers and even-padded payloads. WavHeader writes the RIFF header with
 * a zero size, then the fmt chunk, the extra chunks and the data header, and patches the RIFF size
 * last, once the header's own length is known.
 */
#include "WavWriter.h"

namespace Nimbrel::Writers {

namespace wav_writer_detail {

void PutU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

void PutChunkHeader(std::vector<uint8_t>& out, const std::string& id, uint64_t size)
{
    // Chunk ids are cut or space-padded to exactly four characters; e.g. "ab" becomes "ab  ".
    std::string tag = id.substr(0, 4);
    tag.resize(4, ' ');
    out.insert(out.end(), tag.begin(), tag.end());
    // Only the low 32 bits of the size are written.
    PutU32(out, uint32_t(size));
}

void PutPadded(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
    // The pad byte is not counted in the chunk's size field.
    if (bytes.size() % 2)
        out.push_back(0);
}

}  // namespace wav_writer_detail

std::vector<uint8_t> WavHeader(const WavFormat& format, uint64_t dataBytes)
{
    using namespace wav_writer_detail;
    // The default alignment for 2 channels of 16 bits is 2 × 16 / 8 = 4 bytes.
    const uint16_t align = uint16_t(format.blockAlign >= 0 ? format.blockAlign : format.channels * format.bits / 8);
    std::vector<uint8_t> out;
    PutChunkHeader(out, "RIFF", 0);
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    PutChunkHeader(out, "fmt ", 16 + format.formatExtra.size());
    PutU16(out, format.tag);
    PutU16(out, format.channels);
    PutU32(out, format.rate);
    PutU32(out, uint32_t(format.byteRate >= 0 ? uint64_t(format.byteRate) : uint64_t(format.rate) * align));
    PutU16(out, align);
    PutU16(out, format.bits);
    PutPadded(out, format.formatExtra);
    for (const auto& [id, payload] : format.chunksBeforeData) {
        PutChunkHeader(out, id, payload.size());
        PutPadded(out, payload);
    }
    if (format.withData)
        PutChunkHeader(out, "data", format.dataSize >= 0 ? uint64_t(format.dataSize) : dataBytes);
    // The default counts everything after the 8-byte RIFF header; e.g. a plain header is 44 bytes,
    // so 1000 bytes of samples give 36 + 1000 = 1036.
    const uint64_t riff = format.riffSize >= 0 ? uint64_t(format.riffSize) : out.size() - 8 + dataBytes;
    // Patches bytes 4 to 7, low byte first.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(riff >> (8 * i));
    return out;
}

}  // namespace Nimbrel::Writers
