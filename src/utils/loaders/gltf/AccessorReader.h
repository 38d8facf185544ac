#pragma once
// Gltf::AccessorReader: the only code that reads a glTF file's binary data, with every index,
// offset, stride, count and length checked against its buffer before a byte is read.
//
// An accessor reads as floats (its components converted; normalised integers mapped to 0..1
// or -1..1 as glTF defines them, other integers taken as they are) or as indices (unsigned
// bytes, shorts or ints). Sparse accessors are read over their base (zeros when they have no
// buffer view), with the substituted elements' indices checked against the count. A buffer
// view's bytes (an embedded image) are read the same checked way.
//
// Failures throw an Exception naming the accessor or buffer view by index ("Accessor 3: ...",
// "Buffer view 2: ..."). The values all reads of one load produce together are limited to a
// budget the loader sets from the file's size, so a file cannot make the engine allocate more
// than its size justifies: an accessor of a million zeros with no data behind it counts
// against the budget as much as one whose values the file holds. Internal to the glTF loader.

#include "utils/loaders/gltf/TinyGltf.h"

#include <cstdint>
#include <vector>

namespace Nimbrel::Utils::Loaders::Gltf {

class AccessorReader {
public:
    // `budget`: the most values (floats and indices) all reads together may produce.
    AccessorReader(const tinygltf::Model& model, int64_t budget);

    // Throws unless the accessor exists and its type and component type are valid.
    const tinygltf::Accessor& GetAccessor(int index) const;
    // Components per element of the accessor's type (1 for SCALAR ... 16 for MAT4).
    int ComponentCount(int index) const;

    // The accessor's elements, `ComponentCount` floats each, into `out`.
    void ReadFloats(int index, std::vector<float>& out);
    // The accessor's elements as indices; it must be a SCALAR of unsigned bytes, shorts or ints.
    void ReadIndices(int index, std::vector<uint32_t>& out);
    // The bytes of buffer view `index`: a pointer into its buffer and their number.
    const unsigned char* BufferViewBytes(int index, size_t& size) const;
    // Counts `values` made from the accessor's against the budget, for what a caller builds
    // beyond the values it reads (morph deltas every target gets once one target gives them);
    // throws as a read past the budget does.
    void Spend(int accessor, size_t values);

private:
    // The bytes of the accessor's elements: `first` points at element 0, elements are
    // `stride` bytes apart and `elementSize` long. Null when the accessor has no buffer view.
    struct Layout {
        const unsigned char* first = nullptr;
        size_t stride = 0;
        size_t elementSize = 0;
    };
    Layout Locate(const char* what, int accessor, int bufferView, size_t byteOffset, size_t count,
                  int componentType, int components, bool strided) const;
    // The sparse part's element indices and the layout of its values.
    void ReadSparse(int index, std::vector<uint32_t>& positions, Layout& values) const;

    const tinygltf::Model& model;
    int64_t budget;
};

}  // namespace Nimbrel::Utils::Loaders::Gltf
