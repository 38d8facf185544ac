/*
 * Builds a glTF 2.0 document from caller-written JSON objects and one growing binary buffer.
 * AddBufferView appends bytes and records a view over them, AddAccessor describes typed elements
 * in a view, and AddFloats and AddIndices chain the two; Add files every object into a named array
 * and returns its position, which the caller writes into its own JSON as a reference. Json and Glb
 * both render through Document and differ only in how the single buffer entry is described: a data
 * URI, an external file name, or just a length for the binary chunk.
 */
#include "writers/GltfWriter.h"

#include <cstdio>
#include <cstring>

namespace Nimbrel::Writers {

int GltfWriter::AddBufferView(const std::vector<uint8_t>& bytes, const std::string& extra)
{
    // Pads the earlier data with zeros so each view starts at a multiple of four; e.g. after 6
    // bytes, two zeros are added and the new view starts at offset 8.
    while (binary.size() % 4 != 0)
        binary.push_back(0);
    const size_t offset = binary.size();
    binary.insert(binary.end(), bytes.begin(), bytes.end());
    return Add("bufferViews", "{\"buffer\": 0, \"byteOffset\": " + std::to_string(offset) +
                                  ", \"byteLength\": " + std::to_string(bytes.size()) +
                                  (extra.empty() ? "" : ", " + extra) + "}");
}

int GltfWriter::AddAccessor(int view, int componentType, int count, const std::string& type, const std::string& extra)
{
    std::string object = "{";
    // A negative view leaves out the bufferView member, giving an accessor with no buffer view at
    // all.
    if (view >= 0)
        object += "\"bufferView\": " + std::to_string(view) + ", ";
    object += "\"componentType\": " + std::to_string(componentType) + ", \"count\": " + std::to_string(count) +
              ", \"type\": \"" + type + "\"" + (extra.empty() ? "" : ", " + extra) + "}";
    return Add("accessors", object);
}

int GltfWriter::AddFloats(const std::vector<float>& values, const std::string& type)
{
    // Any type other than the four listed counts as 16 components; e.g. 9 floats as "VEC3" give
    // count 3, and floats beyond the last whole element stay in the view but are not counted.
    const int components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 16;
    return AddAccessor(AddBufferView(Bytes(values)), 5126, int(values.size()) / components, type);
}

int GltfWriter::AddIndices(const std::vector<uint32_t>& indices, int bytesPerIndex)
{
    std::vector<uint8_t> bytes;
    // Writes each index low byte first and keeps only bytesPerIndex bytes; e.g. 258 with 2 bytes
    // becomes 0x02 0x01.
    for (uint32_t index : indices)
        for (int b = 0; b < bytesPerIndex; ++b)
            bytes.push_back(uint8_t(index >> (8 * b)));
    // The component type follows the byte width; any width other than 1 or 2 is recorded as the
    // 4-byte type.
    const int componentType = bytesPerIndex == 1 ? 5121 : bytesPerIndex == 2 ? 5123 : 5125;
    return AddAccessor(AddBufferView(bytes), componentType, int(indices.size()), "SCALAR");
}

int GltfWriter::Add(const std::string& name, const std::string& object)
{
    // operator[] creates the array on first use, so the first object of a name gets index 0.
    std::vector<std::string>& array = arrays[name];
    array.push_back(object);
    return int(array.size()) - 1;
}

std::string GltfWriter::Document(const std::string& buffer) const
{
    std::string text = "{\"asset\": {\"version\": \"2.0\", \"generator\": \"" + generator + "\"}";
    // Members come before arrays, each in the maps' key order rather than the order of the calls,
    // so the same calls always give the same text.
    for (const auto& [name, value] : members)
        text += ",\n\"" + name + "\": " + value;
    for (const auto& [name, objects] : arrays) {
        text += ",\n\"" + name + "\": [";
        for (size_t i = 0; i < objects.size(); ++i)
            text += (i ? ",\n  " : "\n  ") + objects[i];
        text += "]";
    }
    // With an empty buffer string the buffers member is left out entirely.
    if (!buffer.empty())
        text += ",\n\"buffers\": [" + buffer + "]";
    return text + "\n}\n";
}

std::string GltfWriter::Json(BufferPlace place, const std::string& binaryFile) const
{
    // No bytes means no buffer entry, whatever place is asked for.
    if (binary.empty())
        return Document("");
    const std::string length = "\"byteLength\": " + std::to_string(binary.size());
    if (place == External)
        return Document("{" + length + ", \"uri\": \"" + binaryFile + "\"}");
    return Document("{" + length + ", \"uri\": \"data:application/octet-stream;base64," + Base64(binary) + "\"}");
}

std::vector<uint8_t> GltfWriter::Glb() const
{
    // The GLB buffer has no uri, and its byteLength is the unpadded size even though the chunk
    // written below is padded.
    std::string json = Document(binary.empty() ? "" : "{\"byteLength\": " + std::to_string(binary.size()) + "}");
    // Spaces pad the JSON chunk to a multiple of four while keeping it valid JSON.
    while (json.size() % 4 != 0)
        json += ' ';
    std::vector<uint8_t> chunk = binary;
    while (chunk.size() % 4 != 0)
        chunk.push_back(0);
    std::vector<uint8_t> file;
    auto word = [&](uint32_t value) {
        for (int b = 0; b < 4; ++b)
            file.push_back(uint8_t(value >> (8 * b)));
    };
    // The 12-byte file header, the 8-byte JSON chunk header and the JSON, and, only when there is
    // binary data, an 8-byte chunk header and the padded bytes.
    const uint32_t total = uint32_t(12 + 8 + json.size() + (chunk.empty() ? 0 : 8 + chunk.size()));
    file.insert(file.end(), {'g', 'l', 'T', 'F'});
    word(2);
    word(total);
    word(uint32_t(json.size()));
    word(0x4E4F534A);  // "JSON"
    file.insert(file.end(), json.begin(), json.end());
    if (!chunk.empty()) {
        word(uint32_t(chunk.size()));
        word(0x004E4942);  // "BIN\0"
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

std::vector<uint8_t> GltfWriter::Bytes(std::initializer_list<float> values)
{
    return Bytes(std::vector<float>(values));
}

std::vector<uint8_t> GltfWriter::Bytes(const std::vector<float>& values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    // Copies each float's in-memory bytes, four per value.
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

std::string GltfWriter::Base64(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Each group of three bytes becomes four characters; a last group of one or two bytes is
    // finished with '='; e.g. two bytes give three digits and one '='.
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= bytes[i + 2];
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return text;
}

std::string GltfWriter::Numbers(std::initializer_list<float> values)
{
    std::string text = "[";
    for (float value : values) {
        char number[32];
        // %.6g keeps six significant digits and drops trailing zeros, so 0.5f prints "0.5".
        std::snprintf(number, sizeof number, "%.6g", double(value));
        // The separator goes before every number but the first, which is recognised by the text
        // still being just "[".
        text += (text.size() > 1 ? ", " : "") + std::string(number);
    }
    return text + "]";
}

}  // namespace Nimbrel::Writers
