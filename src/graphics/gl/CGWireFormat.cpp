/*
 * Encodes a CGTranslator request and result as flat byte strings and decodes them back. Every
 * field is a 64-bit integer written by I64, a 4-byte float, or text stored as a 64-bit length
 * followed by its raw bytes. Lists are a 64-bit count followed by their entries. Nothing in the
 * bytes names a field, so each write function and its read function must list the same fields in
 * the same order. The readers check each length, count and integer against the bytes left or the
 * target type, turn any Exception into a false return, and also return false when bytes are left
 * over.
 */
#include "graphics/gl/CGWireFormat.h"

#include "core/Exception.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"

#include <cstdint>

namespace Nimbrel::Graphics {

namespace cg_wire_format_detail {

// Given to each ByteReader as its prefix, so every read error message begins with it; the readers
// fetch it again through GetPrefix.
const char* const WirePrefix = "CGTranslator: ";

void WriteText(IO::ByteWriter& writer, const std::string& text)
{
    // The length goes first as a signed 64-bit byte count, which is the order ReadText expects.
    writer.I64(int64_t(text.size()));
    writer.Bytes(text.data(), text.size());
}

std::string ReadText(IO::ByteReader& reader)
{
    int64_t size = reader.I64();
    // A negative length, or one longer than the bytes left, is refused before anything is
    // allocated; Position() - 8 points back at the length field just read.
    if (size < 0 || uint64_t(size) > reader.Remaining())
        throw Exception(reader.GetPrefix() + String::Format("Invalid text length %lld at byte %zu", (long long)size,
                                                            reader.Position() - 8));
    return std::string(reinterpret_cast<const char*>(reader.Bytes(size_t(size))), size_t(size));
}

int ReadInt(IO::ByteReader& reader)
{
    // Values outside a 32-bit int are refused rather than truncated: 2147483648 throws, while
    // 2147483647 is accepted.
    int64_t value = reader.I64();
    if (value < INT32_MIN || value > INT32_MAX)
        throw Exception(reader.GetPrefix() + String::Format("Integer %lld out of range at byte %zu", (long long)value,
                                                            reader.Position() - 8));
    return int(value);
}

// A size or count no larger than limit.
size_t ReadSize(IO::ByteReader& reader, size_t limit)
{
    // limit is inclusive: with limit 3 a value of 3 is accepted and 4 throws.
    int64_t value = reader.I64();
    if (value < 0 || uint64_t(value) > limit)
        throw Exception(reader.GetPrefix() + String::Format("Invalid size %lld at byte %zu", (long long)value,
                                                            reader.Position() - 8));
    return size_t(value);
}

// Copies the writer's bytes into a string, which then carries binary data, zero bytes included.
std::string Bytes(const IO::ByteWriter& writer)
{
    return std::string(reinterpret_cast<const char*>(writer.Data()), writer.Size());
}

}  // namespace cg_wire_format_detail

std::string CGWireFormat::WriteRequest(const CGTranslator::Request& request)
{
    using namespace cg_wire_format_detail;
    IO::ByteWriter writer;
    WriteText(writer, request.source);
    WriteText(writer, request.entryPoint);
    // The stage enum is widened to a 64-bit field like every other integer.
    writer.I64(request.stage);
    writer.I64(int64_t(request.definitions.size()));
    for (const std::string& definition : request.definitions)
        WriteText(writer, definition);
    return Bytes(writer);
}

bool CGWireFormat::ReadRequest(const std::string& bytes, CGTranslator::Request& request)
{
    using namespace cg_wire_format_detail;
    try {
        IO::ByteReader reader(bytes.data(), bytes.size(), WirePrefix);
        request.source = ReadText(reader);
        request.entryPoint = ReadText(reader);
        int stage = ReadInt(reader);
        // Any stage value other than StagePixel, unknown values included, is read as StageVertex.
        request.stage = stage == CGTranslator::StagePixel ? CGTranslator::StagePixel : CGTranslator::StageVertex;
        // Each definition takes at least its 8-byte length.
        request.definitions.resize(ReadSize(reader, reader.Remaining() / 8));
        for (std::string& definition : request.definitions)
            definition = ReadText(reader);
        // Trailing bytes after the last definition make the request invalid, although the fields
        // read so far have already been stored in request.
        return reader.AtEnd();
    } catch (const Exception&) {
        return false;
    }
}

std::string CGTranslator::Serialize(const Result& result)
{
    using namespace cg_wire_format_detail;
    IO::ByteWriter writer;
    // The flag goes out as a 64-bit 0 or 1 and comes back through ReadInt, so any nonzero value
    // reads as success.
    writer.I64(result.succeeded);
    WriteText(writer, result.listing);
    WriteText(writer, result.glsl);
    // Deserialize refuses either offset when it exceeds glsl's length; an offset equal to that
    // length is accepted.
    writer.I64(int64_t(result.mainOffset));
    writer.I64(int64_t(result.bodyOffset));
    WriteText(writer, result.outputDefaults);
    writer.I64(int64_t(result.attributes.size()));
    for (const Attribute& attribute : result.attributes) {
        WriteText(writer, attribute.variable);
        writer.I64(attribute.index);
        WriteText(writer, attribute.name);
    }
    writer.I64(int64_t(result.varyings.size()));
    for (const Varying& varying : result.varyings) {
        WriteText(writer, varying.semantic);
        WriteText(writer, varying.variable);
        WriteText(writer, varying.type);
        writer.I64(varying.widened);
    }
    writer.I64(int64_t(result.uniforms.size()));
    for (const Uniform& uniform : result.uniforms) {
        WriteText(writer, uniform.name);
        WriteText(writer, uniform.variable);
        writer.I64(uniform.type);
        WriteText(writer, uniform.typeName);
        writer.I64(uniform.rows);
        writer.I64(uniform.columns);
        writer.I64(uniform.arraySize);
        writer.I64(uniform.sampler);
        writer.I64(uniform.samplerTarget);
        writer.I64(int64_t(uniform.defaults.size()));
        for (float value : uniform.defaults)
            writer.F32(value);
    }
    return Bytes(writer);
}

bool CGTranslator::Deserialize(const std::string& bytes, Result& result)
{
    using namespace cg_wire_format_detail;
    try {
        IO::ByteReader reader(bytes.data(), bytes.size(), WirePrefix);
        result.succeeded = ReadInt(reader) != 0;
        result.listing = ReadText(reader);
        result.glsl = ReadText(reader);
        // Read after glsl so that its size can bound both offsets.
        result.mainOffset = ReadSize(reader, result.glsl.size());
        result.bodyOffset = ReadSize(reader, result.glsl.size());
        result.outputDefaults = ReadText(reader);
        // Every entry takes at least 8 bytes, which bounds what a count may ask for.
        result.attributes.resize(ReadSize(reader, reader.Remaining() / 8));
        for (Attribute& attribute : result.attributes) {
            attribute.variable = ReadText(reader);
            attribute.index = ReadInt(reader);
            attribute.name = ReadText(reader);
        }
        result.varyings.resize(ReadSize(reader, reader.Remaining() / 8));
        for (Varying& varying : result.varyings) {
            varying.semantic = ReadText(reader);
            varying.variable = ReadText(reader);
            varying.type = ReadText(reader);
            varying.widened = ReadInt(reader) != 0;
        }
        result.uniforms.resize(ReadSize(reader, reader.Remaining() / 8));
        for (Uniform& uniform : result.uniforms) {
            uniform.name = ReadText(reader);
            uniform.variable = ReadText(reader);
            uniform.type = ReadInt(reader);
            uniform.typeName = ReadText(reader);
            uniform.rows = ReadInt(reader);
            uniform.columns = ReadInt(reader);
            uniform.arraySize = ReadInt(reader);
            uniform.sampler = ReadInt(reader) != 0;
            uniform.samplerTarget = (unsigned int)ReadInt(reader);
            uniform.defaults.resize(ReadSize(reader, reader.Remaining() / sizeof(float)));
            for (float& value : uniform.defaults)
                value = reader.F32();
        }
        return reader.AtEnd();
    } catch (const Exception&) {
        return false;
    }
}

}  // namespace Nimbrel::Graphics
