/*
 * Reads a glTF model's accessor data into float or index vectors, checking every range against its
 * buffer view and buffer before any byte is read. GetAccessor validates the accessor's type and
 * component type. Locate turns a buffer view, offset, count and stride into a Layout, throwing
 * when the elements would run past the view. ReadFloats and ReadIndices first charge the shared
 * budget through Spend, then fill a zeroed vector from the Layout, then overwrite the elements a
 * sparse part names, found by ReadSparse. The budget only shrinks over one reader's life, so it
 * caps all reads together.
 */
#include "utils/loaders/gltf/AccessorReader.h"

#include "core/Exception.h"
#include "core/String.h"

#include <algorithm>
#include <cstring>

namespace Nimbrel::Utils::Loaders::Gltf {

namespace gltf_accessor_detail {

// Bytes per component. Any other type, such as a double, gives 0, which GetAccessor treats as
// unknown. All callers therefore see one of these six types.
int ComponentSize(int componentType)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

// A MAT2 holds four components (2×2) and a MAT3 holds nine. An unknown type gives 0, which
// GetAccessor refuses.
int TypeComponents(int type)
{
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    case TINYGLTF_TYPE_MAT2: return 4;
    case TINYGLTF_TYPE_MAT3: return 9;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
    }
}

bool IsMatrix(int type)
{
    return type == TINYGLTF_TYPE_MAT2 || type == TINYGLTF_TYPE_MAT3 || type == TINYGLTF_TYPE_MAT4;
}

// Copies the bytes rather than casting the pointer, because accessor data only has to be aligned
// to its offset and stride, and reading an unaligned `T` through a pointer is undefined behaviour.
template <class T>
T Load(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// With `normalized`, signed values are divided by their maximum and clamped at -1. A byte of -128
// gives -1 rather than -1.0079, and 127 gives 1. Unsigned values map 0..255 or 0..65535 onto 0..1.
// Unsigned ints are never normalised, since GetAccessor refuses that. After GetAccessor only FLOAT
// reaches the default branch.
float Component(const unsigned char* at, int componentType, bool normalized)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        float value = Load<int8_t>(at);
        return normalized ? std::max(value / 127.0f, -1.0f) : value;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
        float value = Load<uint8_t>(at);
        return normalized ? value / 255.0f : value;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        float value = Load<int16_t>(at);
        return normalized ? std::max(value / 32767.0f, -1.0f) : value;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        float value = Load<uint16_t>(at);
        return normalized ? value / 65535.0f : value;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return float(Load<uint32_t>(at));
    default: return Load<float>(at);
    }
}

// Callers pass only the three index types (ReadIndices and ReadSparse check IsIndexType first), so
// the default branch is the 4-byte unsigned int.
uint32_t IndexAt(const unsigned char* at, int componentType)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return Load<uint8_t>(at);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return Load<uint16_t>(at);
    default: return Load<uint32_t>(at);
    }
}

bool IsIndexType(int componentType)
{
    return componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
           componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
           componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

}  // namespace gltf_accessor_detail

using namespace gltf_accessor_detail;

AccessorReader::AccessorReader(const tinygltf::Model& model, int64_t budget) : model(model), budget(budget) {}

const tinygltf::Accessor& AccessorReader::GetAccessor(int index) const
{
    if (index < 0 || size_t(index) >= model.accessors.size())
        throw Exception(String::Format("Accessor %d does not exist", index));
    const tinygltf::Accessor& accessor = model.accessors[size_t(index)];
    if (ComponentSize(accessor.componentType) == 0)
        throw Exception(String::Format("Accessor %d: unknown component type %d", index, accessor.componentType));
    if (TypeComponents(accessor.type) == 0)
        throw Exception(String::Format("Accessor %d: unknown type", index));
    if (accessor.normalized && (accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
                                accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
        throw Exception(String::Format("Accessor %d: only byte and short components can be normalized", index));
    // Matrix columns of bytes and shorts are padded to four bytes; no attribute the engine
    // reads is such a matrix.
    if (IsMatrix(accessor.type) && ComponentSize(accessor.componentType) < 4)
        throw Exception(String::Format("Accessor %d: matrices of bytes or shorts are not supported", index));
    return accessor;
}

int AccessorReader::ComponentCount(int index) const
{
    return TypeComponents(GetAccessor(index).type);
}

// Tests the length against the room left after the offset instead of adding the two, so a huge
// offset plus length cannot wrap around. For example, a 100-byte buffer with offset 90 and length
// 20 fails because 20 > 10.
const unsigned char* AccessorReader::BufferViewBytes(int index, size_t& size) const
{
    if (index < 0 || size_t(index) >= model.bufferViews.size())
        throw Exception(String::Format("Buffer view %d does not exist", index));
    const tinygltf::BufferView& view = model.bufferViews[size_t(index)];
    if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size())
        throw Exception(String::Format("Buffer view %d: buffer %d does not exist", index, view.buffer));
    const std::vector<unsigned char>& data = model.buffers[size_t(view.buffer)].data;
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
        throw Exception(String::Format("Buffer view %d: bytes %zu to %zu lie past the end of buffer %d (%zu bytes)",
                                       index, view.byteOffset, view.byteOffset + view.byteLength, view.buffer,
                                       data.size()));
    size = view.byteLength;
    return data.data() + view.byteOffset;
}

// The element size is component size times components. Without a buffer view, the Layout has a
// null `first` and a stride of 0, and callers treat that as all zeros. Only `strided` reads use
// the view's byteStride, which must be at least one element and at most 252. The last element
// needs only its own size, not a full stride. For example, offset 8, count 3, stride 16 and
// 12-byte elements need 8 + 2·16 + 12 = 52 bytes. With count 0, no range is checked.
AccessorReader::Layout AccessorReader::Locate(const char* what, int accessor, int bufferView, size_t byteOffset,
                                              size_t count, int componentType, int components, bool strided) const
{
    Layout layout;
    layout.elementSize = size_t(ComponentSize(componentType)) * size_t(components);
    if (bufferView < 0)
        return layout;
    size_t viewSize = 0;
    const unsigned char* bytes = BufferViewBytes(bufferView, viewSize);
    const tinygltf::BufferView& view = model.bufferViews[size_t(bufferView)];
    layout.stride = layout.elementSize;
    if (strided && view.byteStride != 0) {
        if (view.byteStride < layout.elementSize || view.byteStride > 252)
            throw Exception(String::Format("Accessor %d: buffer view %d's byte stride %zu does not fit elements of "
                                           "%zu bytes",
                                           accessor, bufferView, view.byteStride, layout.elementSize));
        layout.stride = view.byteStride;
    }
    if (count > 0) {
        // count is below 2^32 (checked by the callers), stride below 256: no overflow.
        uint64_t end = uint64_t(byteOffset) + uint64_t(count - 1) * layout.stride + layout.elementSize;
        if (byteOffset > viewSize || end > viewSize)
            throw Exception(String::Format("Accessor %d: %s of %zu elements from byte %zu reach past the end of "
                                           "buffer view %d (%zu bytes)",
                                           accessor, what, count, byteOffset, bufferView, viewSize));
    }
    layout.first = bytes + byteOffset;
    return layout;
}

// Throws before subtracting, so the budget is left as it was on failure. For example, a budget of
// 1000 drops to 400 after 600 values, and a second 600 throws.
void AccessorReader::Spend(int accessor, size_t values)
{
    if (values > uint64_t(budget))
        throw Exception(String::Format("Accessor %d: its %zu values are more than the file's size can justify",
                                       accessor, values));
    budget -= int64_t(values);
}

// Indexes `model.accessors` without a bounds check, so callers must have passed `index` through
// GetAccessor. Indices and values are read without the view's stride, as packed arrays. Each
// position is checked below the count, which keeps the callers' writes inside `out`. Duplicate
// positions are not refused, and the later entry wins in both callers' loops.
void AccessorReader::ReadSparse(int index, std::vector<uint32_t>& positions, Layout& values) const
{
    const tinygltf::Accessor& accessor = model.accessors[size_t(index)];
    const auto& sparse = accessor.sparse;
    if (sparse.count < 1 || size_t(sparse.count) > accessor.count)
        throw Exception(String::Format("Accessor %d: sparse count %d is not between 1 and the count %zu", index,
                                       sparse.count, accessor.count));
    if (!IsIndexType(sparse.indices.componentType))
        throw Exception(String::Format("Accessor %d: sparse indices of component type %d", index,
                                       sparse.indices.componentType));
    if (sparse.indices.byteOffset < 0 || sparse.values.byteOffset < 0)
        throw Exception(String::Format("Accessor %d: negative sparse byte offset", index));
    if (sparse.indices.bufferView < 0 || sparse.values.bufferView < 0)
        throw Exception(String::Format("Accessor %d: sparse indices and values need buffer views", index));
    const size_t count = size_t(sparse.count);
    Layout indices = Locate("sparse indices", index, sparse.indices.bufferView, size_t(sparse.indices.byteOffset),
                            count, sparse.indices.componentType, 1, false);
    values = Locate("sparse values", index, sparse.values.bufferView, size_t(sparse.values.byteOffset), count,
                    accessor.componentType, TypeComponents(accessor.type), false);
    positions.resize(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t position = IndexAt(indices.first + i * indices.stride, sparse.indices.componentType);
        if (position >= accessor.count)
            throw Exception(String::Format("Accessor %d: sparse index %u is not below the count %zu", index, position,
                                           accessor.count));
        positions[i] = position;
    }
}

// The count is capped at 2^32 - 1 so Locate's arithmetic cannot overflow. The values are charged
// to the budget before `out` is allocated. For example, a VEC3 of normalised unsigned bytes with
// stride 4 reads element e at first + 4e; its components sit at +0, +1 and +2, and a byte of 255
// becomes 1.0.
void AccessorReader::ReadFloats(int index, std::vector<float>& out)
{
    const tinygltf::Accessor& accessor = GetAccessor(index);
    const int components = TypeComponents(accessor.type);
    if (accessor.count > UINT32_MAX)
        throw Exception(String::Format("Accessor %d: count %zu is too large", index, accessor.count));
    Spend(index, accessor.count * size_t(components));
    Layout layout = Locate("elements", index, accessor.bufferView, accessor.byteOffset, accessor.count,
                           accessor.componentType, components, true);
    // Without a buffer view the elements are zeros (the base of a sparse accessor).
    const size_t componentSize = size_t(ComponentSize(accessor.componentType));
    out.assign(accessor.count * size_t(components), 0.0f);
    if (out.empty()) {
        // Nothing to copy: an empty vector's data may be null, which memcpy must not meet.
    } else if (layout.first && accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT &&
               layout.stride == layout.elementSize) {
        // Tightly packed floats, the common case: copied as they are.
        std::memcpy(out.data(), layout.first, out.size() * sizeof(float));
    } else if (layout.first) {
        for (size_t e = 0; e < accessor.count; ++e) {
            const unsigned char* element = layout.first + e * layout.stride;
            for (int c = 0; c < components; ++c)
                out[e * size_t(components) + size_t(c)] =
                    Component(element + size_t(c) * componentSize, accessor.componentType, accessor.normalized);
        }
    }
    // Sparse elements replace whole elements of the base, at position × components. They are
    // converted in the same way as the base.
    if (accessor.sparse.isSparse) {
        std::vector<uint32_t> positions;
        Layout values;
        ReadSparse(index, positions, values);
        for (size_t i = 0; i < positions.size(); ++i) {
            const unsigned char* element = values.first + i * values.stride;
            for (int c = 0; c < components; ++c)
                out[size_t(positions[i]) * size_t(components) + size_t(c)] =
                    Component(element + size_t(c) * componentSize, accessor.componentType, accessor.normalized);
        }
    }
}

// Charges one value per index against the budget. Without a buffer view the indices are all 0,
// which only a sparse part can change.
void AccessorReader::ReadIndices(int index, std::vector<uint32_t>& out)
{
    const tinygltf::Accessor& accessor = GetAccessor(index);
    if (accessor.type != TINYGLTF_TYPE_SCALAR || !IsIndexType(accessor.componentType))
        throw Exception(
            String::Format("Accessor %d: indices must be scalars of unsigned bytes, shorts or ints", index));
    if (accessor.count > UINT32_MAX)
        throw Exception(String::Format("Accessor %d: count %zu is too large", index, accessor.count));
    Spend(index, accessor.count);
    // Index data is tightly packed; a stride on its view is not applied.
    Layout layout = Locate("indices", index, accessor.bufferView, accessor.byteOffset, accessor.count,
                           accessor.componentType, 1, false);
    out.assign(accessor.count, 0);
    // Unsigned ints are copied in one block because the unstrided stride equals their 4-byte size.
    // Bytes and shorts are widened one by one.
    if (layout.first && !out.empty() && accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        std::memcpy(out.data(), layout.first, out.size() * sizeof(uint32_t));
    else if (layout.first)
        for (size_t e = 0; e < accessor.count; ++e)
            out[e] = IndexAt(layout.first + e * layout.stride, accessor.componentType);
    if (accessor.sparse.isSparse) {
        std::vector<uint32_t> positions;
        Layout values;
        ReadSparse(index, positions, values);
        for (size_t i = 0; i < positions.size(); ++i)
            out[positions[i]] = IndexAt(values.first + i * values.stride, accessor.componentType);
    }
}

}  // namespace Nimbrel::Utils::Loaders::Gltf
