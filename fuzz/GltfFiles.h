#pragma once
// The glTF target's input and its seeds: the document (JSON or GLB), then optionally the files
// beside it, "scene.bin" and "image.png", each after a separator line, so that one input holds
// a document with its external buffer and image and the fuzzer mutates all of them.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Nimbrel::Fuzzing {

constexpr char GltfFileSeparator[] = "\n--next file--\n";
constexpr const char* GltfFileNames[] = {"scene.gltf", "scene.bin", "image.png"};

inline std::vector<std::vector<uint8_t>> SplitGltfFiles(const uint8_t* data, size_t size)
{
    const size_t separator = std::strlen(GltfFileSeparator);
    std::vector<std::vector<uint8_t>> parts(1);
    size_t i = 0;
    while (i < size) {
        if (parts.size() < 3 && size - i >= separator && std::memcmp(data + i, GltfFileSeparator, separator) == 0) {
            parts.emplace_back();
            i += separator;
            continue;
        }
        parts.back().push_back(data[i++]);
    }
    return parts;
}

inline std::vector<uint8_t> JoinGltfFiles(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> joined;
    for (size_t p = 0; p < parts.size(); ++p) {
        if (p)
            joined.insert(joined.end(), GltfFileSeparator, GltfFileSeparator + std::strlen(GltfFileSeparator));
        joined.insert(joined.end(), parts[p].begin(), parts[p].end());
    }
    return joined;
}

}  // namespace Nimbrel::Fuzzing
