#include "utils/Mesh.h"

#include "core/Exception.h"
#include "graphics/Device.h"
#include "utils/Geometry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Nimbrel::Utils {

namespace mesh_detail {

// S is the stride when it is known at compile time (1 to 4), else 0.
template <size_t S>
bool SameGroup(const int* a, const int* b, size_t stride)
{
    for (size_t i = 0; i < (S ? S : stride); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Numbers the index groups of a mesh: out[v] is the output vertex of group v, vertices
// numbered in order of first use, and vertexGroups holds each vertex's group (stride indices
// a vertex), so comparisons and the copy of the values read a list as short as the vertices
// instead of groups far apart in the index list.
//
// Groups are chained by their first index (a position's corners, in exporters' files, which
// stay close together in memory): `heads` gives the latest vertex whose group starts with
// that index, `chain` the one before it with the same start, so a group is compared only with
// the vertices that share its first index. `heads` has one entry per first index up to the
// largest (its values' count, for a checked mesh) when that is not more than two per group,
// else entries for the first index modulo twice the group count. Returns false, having
// numbered nothing usable, when the comparisons pass a budget of 64 a group: a file whose
// groups mostly share a first index would take quadratic time, and is numbered by
// NumberHashed instead.
template <size_t S>
bool NumberChained(const int* groups, int groupCount, size_t runtimeStride, uint32_t largestFirst, int* out,
                   std::vector<int>& vertexGroups)
{
    const size_t stride = S ? S : runtimeStride;
    const size_t limit = size_t(groupCount) * 2 + 16;
    const bool direct = size_t(largestFirst) < limit;
    const size_t headCount = direct ? size_t(largestFirst) + 1 : limit;
    std::vector<int> heads(headCount, -1);
    std::vector<int> chain;
    chain.reserve(size_t(groupCount) / 2 + 16);
    int64_t budget = int64_t(groupCount) * 64 + 1024;
    for (int v = 0; v < groupCount; ++v) {
        const int* group = groups + size_t(v) * stride;
        const size_t first = size_t(uint32_t(group[0]));
        int& head = heads[direct ? first : first % headCount];
        int found = head;
        while (found >= 0 && !SameGroup<S>(vertexGroups.data() + size_t(found) * stride, group, stride)) {
            found = chain[size_t(found)];
            if (--budget < 0)
                return false;
        }
        if (found < 0) {
            found = int(chain.size());
            vertexGroups.insert(vertexGroups.end(), group, group + stride);
            chain.push_back(head);
            head = found;
        }
        out[v] = found;
    }
    return true;
}

// The same numbering through an open-addressed table keyed by a hash of the whole group.
void NumberHashed(const int* groups, int groupCount, size_t stride, int* out, std::vector<int>& vertexGroups)
{
    size_t slots = 16;
    while (slots < size_t(groupCount) * 2)
        slots *= 2;
    std::vector<int> table(slots, -1);
    int vertices = 0;
    for (int v = 0; v < groupCount; ++v) {
        const int* group = groups + size_t(v) * stride;
        uint64_t hash = 1469598103934665603ull;
        for (size_t i = 0; i < stride; ++i)
            hash = (hash ^ uint32_t(group[i])) * 1099511628211ull;
        size_t slot = size_t(hash ^ (hash >> 29)) & (slots - 1);
        while (table[slot] >= 0 && !SameGroup<0>(vertexGroups.data() + size_t(table[slot]) * stride, group, stride))
            slot = (slot + 1) & (slots - 1);
        if (table[slot] < 0) {
            table[slot] = vertices++;
            vertexGroups.insert(vertexGroups.end(), group, group + stride);
        }
        out[v] = table[slot];
    }
}

bool NumberGroups(const int* groups, int groupCount, size_t stride, uint32_t largestFirst, int* out,
                  std::vector<int>& vertexGroups)
{
    switch (stride) {
    case 2: return NumberChained<2>(groups, groupCount, stride, largestFirst, out, vertexGroups);
    case 3: return NumberChained<3>(groups, groupCount, stride, largestFirst, out, vertexGroups);
    case 4: return NumberChained<4>(groups, groupCount, stride, largestFirst, out, vertexGroups);
    default: return NumberChained<0>(groups, groupCount, stride, largestFirst, out, vertexGroups);
    }
}

// One attribute's values for each output vertex, from its group: N components (1 to 4) known
// at compile time, else (N = 0) `components`.
template <size_t N>
void CopyAttribute(const std::vector<int>& vertexGroups, size_t stride, size_t offset, size_t components,
                   const float* from, float* to)
{
    const size_t n = N ? N : components;
    for (size_t at = offset; at < vertexGroups.size(); at += stride, to += n) {
        const float* value = from + size_t(vertexGroups[at]) * n;
        for (size_t c = 0; c < n; ++c)
            to[c] = value[c];
    }
}

// The values of each output vertex, from its group, an attribute at a time, each with a loop
// of its own count of components. `to` holds the attributes of the result, in the order of
// `from`.
void CopyVertexValues(const std::vector<int>& vertexGroups, size_t stride, const Array<Managed<Mesh::Attribute>>& from,
                      const Array<Managed<Mesh::Attribute>>& to)
{
    const int vertices = int(vertexGroups.size() / stride);
    for (int a = 0; a < from.Count(); ++a) {
        const Mesh::Attribute& source = *from[a];
        Array<float>& values = to[a]->values;
        values.SetSize(vertices * source.components);
        const size_t offset = size_t(source.indexOffset), components = size_t(source.components);
        const float* in = source.values.Data();
        float* out = values.Data();
        switch (components) {
        case 1: CopyAttribute<1>(vertexGroups, stride, offset, components, in, out); break;
        case 2: CopyAttribute<2>(vertexGroups, stride, offset, components, in, out); break;
        case 3: CopyAttribute<3>(vertexGroups, stride, offset, components, in, out); break;
        case 4: CopyAttribute<4>(vertexGroups, stride, offset, components, in, out); break;
        default: CopyAttribute<0>(vertexGroups, stride, offset, components, in, out); break;
        }
    }
}

// The largest of each of the `stride` columns of `count` values (a multiple of the stride), in
// one pass. For a stride that divides twelve, three vectors of four running maxima take a
// whole number of groups at a time (with AVX2's unsigned maximum where the processor has it:
// SSE2 has none).
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target_clones("avx2", "default")]]
#endif
void LargestInColumns(const uint32_t* values, size_t count, size_t stride, uint32_t* largest)
{
    using Four = uint32_t __attribute__((vector_size(16)));
    size_t at = 0;
    if (12 % stride == 0) {
        Four wide[3] = {};
        for (; at + 12 <= count; at += 12)
            for (size_t j = 0; j < 3; ++j) {
                Four four;
                std::memcpy(&four, values + at + 4 * j, sizeof four);
                wide[j] = wide[j] > four ? wide[j] : four;
            }
        for (size_t j = 0; j < 12; ++j)
            largest[j % stride] = std::max(largest[j % stride], wide[j / 4][j % 4]);
    }
    for (; at < count; at += stride)
        for (size_t k = 0; k < stride; ++k)
            largest[k] = std::max(largest[k], values[at + k]);
}

}  // namespace mesh_detail

void Mesh::AddAttribute(Attribute* attribute)
{
    if (!attribute)
        throw Exception("Mesh::AddAttribute(): null attribute");
    attributes.Add(Share(attribute));
}

Mesh::Attribute* Mesh::GetAttributeBySemantic(int semantic) const
{
    for (const Managed<Attribute>& attribute : attributes)
        if (attribute->semantic == semantic)
            return attribute.Get();
    throw Exception("Mesh::GetAttributeBySemantic: no attribute with the given semantic exists");
}

void Mesh::SetSubMesh(int index, int32_t firstIndex, int32_t indexCount, int32_t minVertex,
                      int32_t maxVertex, Graphics::PrimitiveType primitive)
{
    subMeshes[index] = SubMesh{firstIndex, indexCount, minVertex, maxVertex, primitive};
}

void Mesh::SetIndexStride(int stride)
{
    if (stride < 1)
        throw Exception(String::Format("Mesh::SetIndexStride(): invalid stride %d", stride));
    indexStride = stride;
}

void Mesh::SetIndexCount(int count)
{
    if (count < 0)
        throw Exception(String::Format("Mesh::SetIndexCount(): invalid index count %d", count));
    indices.SetSize(count);
}

void Mesh::SetVertexCount(int count)
{
    if (count < 0)
        throw Exception(String::Format("Mesh::SetVertexCount(): invalid vertex count %d", count));
    for (const Managed<Attribute>& attribute : attributes) {
        int64_t values = int64_t(count) * attribute->components;
        if (attribute->components < 0 || values > INT32_MAX)
            throw Exception(String::Format("Mesh::SetVertexCount(): %d vertices of %d components do not fit an attribute",
                                           count, attribute->components));
    }
    for (const Managed<Attribute>& attribute : attributes)
        attribute->values.SetSize(count * attribute->components);
    vertexCount = count;
}

// Every index group must select, for every attribute, a value the attribute holds. One pass
// finds the largest index at each offset, compared as unsigned (a negative index is larger
// than any count); only a mesh that fails is gone through again for the message.
uint32_t Mesh::CheckIndexGroups() const
{
    if (indices.Count() % indexStride != 0)
        throw Exception(String::Format("Mesh::ConvertToSingleIndexPrVertex: the index count %d is not a multiple of the index stride %d",
                                       indices.Count(), indexStride));
    const size_t stride = size_t(indexStride);
    std::vector<uint32_t> largest(stride, 0);
    const size_t count = size_t(indices.Count());
    mesh_detail::LargestInColumns(reinterpret_cast<const uint32_t*>(indices.Data()), count, stride, largest.data());
    for (int a = 0; a < attributes.Count(); ++a) {
        const Attribute& attribute = *attributes[a];
        if (attribute.indexOffset < 0 || attribute.indexOffset >= indexStride)
            throw Exception(String::Format("Mesh::ConvertToSingleIndexPrVertex: attribute %d has index offset %d, outside a stride of %d",
                                           a, attribute.indexOffset, indexStride));
        if (attribute.components < 1)
            throw Exception(String::Format("Mesh::ConvertToSingleIndexPrVertex: attribute %d has %d components", a,
                                           attribute.components));
        int64_t held = attribute.values.Count() / attribute.components;
        if (int64_t(largest[size_t(attribute.indexOffset)]) < held)
            continue;
        for (int i = attribute.indexOffset; i < indices.Count(); i += indexStride)
            if (indices[i] < 0 || indices[i] >= held)
                throw Exception(String::Format("Mesh::ConvertToSingleIndexPrVertex: index %d of vertex %d is outside the %lld values of attribute %d",
                                               indices[i], i / indexStride, static_cast<long long>(held), a));
    }
    return count > 0 ? largest[0] : 0;
}

Mesh* Mesh::ConvertToSingleIndexPrVertex()
{
    if (indexStride == 1) {
        AddRef();
        return this;
    }
    const uint32_t largestFirst = CheckIndexGroups();
    const int groupCount = indices.Count() / indexStride;
    for (const SubMesh& range : subMeshes)
        if (range.firstIndex < 0 || range.indexCount < 0 || int64_t(range.firstIndex) + range.indexCount > groupCount)
            throw Exception(String::Format("Mesh::ConvertToSingleIndexPrVertex: a submesh of %d indices from %d reaches past the %d index groups",
                                           range.indexCount, range.firstIndex, groupCount));

    Managed<Mesh> result(new Mesh());
    for (const Managed<Attribute>& source : attributes) {
        // The result has one index per vertex, so every attribute reads index 0 of its group.
        Managed<Attribute> copy(new Attribute(source->semantic, 0, source->components));
        result->AddAttribute(copy.Get());
    }

    const int* groups = indices.Data();
    const size_t stride = size_t(indexStride);
    result->indices.SetSize(groupCount);
    std::vector<int> vertexGroups;
    vertexGroups.reserve((size_t(groupCount) / 2 + 16) * stride);
    if (!mesh_detail::NumberGroups(groups, groupCount, stride, largestFirst, result->indices.Data(), vertexGroups)) {
        vertexGroups.clear();
        mesh_detail::NumberHashed(groups, groupCount, stride, result->indices.Data(), vertexGroups);
    }
    const int next = int(vertexGroups.size() / stride);
    mesh_detail::CopyVertexValues(vertexGroups, stride, attributes, result->attributes);
    result->vertexCount = next;
    for (const SubMesh& range : subMeshes) {
        int32_t low = range.indexCount > 0 ? INT32_MAX : 0, high = range.indexCount > 0 ? 0 : next - 1;
        const int* numbers = result->indices.Data();
        for (int i = range.firstIndex; i < range.firstIndex + range.indexCount; ++i) {
            low = std::min(low, numbers[i]);
            high = std::max(high, numbers[i]);
        }
        result->AddSubMesh(SubMesh{range.firstIndex, range.indexCount, low, high, range.primitive});
    }
    return result.Detach();
}

int Mesh::CheckSingleIndexVertices() const
{
    if (indexStride != 1)
        throw Exception("Mesh: the mesh has more than one index per vertex; convert it first");
    int count = vertexCount;
    for (int a = 0; a < attributes.Count(); ++a) {
        const Attribute& attribute = *attributes[a];
        if (attribute.components < 1 || attribute.components > 4)
            throw Exception(String::Format("Mesh: attribute %d has %d components (1 to 4 can be uploaded)", a,
                                           attribute.components));
        if (attribute.values.Count() % attribute.components != 0)
            throw Exception(String::Format("Mesh: attribute %d holds %d values, not whole vertices of %d components", a,
                                           attribute.values.Count(), attribute.components));
        int held = attribute.values.Count() / attribute.components;
        if (a == 0)
            count = held;
        else if (held != count)
            throw Exception(String::Format("Mesh: attribute %d holds %d vertices, attribute 0 holds %d", a, held, count));
    }
    // The largest index, compared as unsigned (a negative index is larger than any count), in
    // one pass without a branch an index; only a mesh that fails is gone through for the message.
    const uint32_t* numbers = reinterpret_cast<const uint32_t*>(indices.Data());
    uint32_t largest = 0;
    for (int i = 0; i < indices.Count(); ++i)
        largest = std::max(largest, numbers[i]);
    if (indices.Count() > 0 && largest >= uint32_t(count))
        for (int i = 0; i < indices.Count(); ++i)
            if (numbers[i] >= uint32_t(count))
                throw Exception(String::Format("Mesh: index %d at position %d is outside the %d vertices",
                                               int(numbers[i]), i, count));
    return count;
}

Geometry* Mesh::CreateGeometry(Graphics::Device* device, Graphics::BufferMode mode)
{
    if (!device)
        throw Exception("Mesh::CreateGeometry(): no device");
    Managed<Mesh> single(ConvertToSingleIndexPrVertex());
    int count = single->CheckSingleIndexVertices();
    if (single->attributes.Count() > 16)
        throw Exception(String::Format("Mesh::CreateGeometry(): %d attributes, a geometry takes at most 16",
                                       single->attributes.Count()));
    if (int64_t(count) * 16 > INT32_MAX || int64_t(single->indices.Count()) * 4 > INT32_MAX)
        throw Exception("Mesh::CreateGeometry(): the mesh is too large for a device buffer");

    Managed<Geometry> geometry(new Geometry(device));
    geometry->SetVertexCount(count);
    Graphics::InputElement elements[16];
    for (int a = 0; a < single->attributes.Count(); ++a) {
        const Attribute& attribute = *single->attributes[a];
        Graphics::InputElement& element = elements[a];
        element.semantic = attribute.semantic;
        element.stream = a;
        element.components = attribute.components;
        element.offset = 0;
        element.type = Graphics::DataTypeFloat;
        element.normalized = 0;
        int size = count * attribute.components * 4;
        Managed<Graphics::VertexBuffer> buffer(device->CreateVertexBuffer(mode, size, attribute.components * 4));
        if (size > 0)
            buffer->SetData(attribute.values.Data(), 0, size);
        geometry->AddVertexBuffer(buffer.Get());
    }
    Managed<Graphics::InputLayout> layout(device->CreateInputLayout(elements, single->attributes.Count()));
    geometry->SetInputLayout(layout.Get());

    int indexCount = single->indices.Count();
    geometry->SetIndexCount(indexCount);
    Managed<Graphics::IndexBuffer> indexBuffer(device->CreateIndexBuffer(mode, indexCount * 4, 4));
    if (indexCount > 0)
        indexBuffer->SetData(single->indices.Data(), 0, indexCount * 4);
    geometry->SetIndexBuffer(indexBuffer.Get());

    for (const SubMesh& subMesh : single->subMeshes)
        geometry->AddSubMesh(subMesh);
    return geometry.Detach();
}

}  // namespace Nimbrel::Utils
