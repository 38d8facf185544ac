/*
 * Builds one Mesh from the primitive elements of a COLLADA mesh through a MeshAssembly: Begin is
 * called per element, then AddTriangle, AddTriangles, AddFan or AddStrip add its corners, and
 * Finish writes the result. The first Begin fixes the stride and creates the attributes from the
 * sources its inputs read; every later Begin must repeat those inputs exactly. Corners go into one
 * part per material symbol, each part tracking its smallest and largest index, and every index is
 * checked against its source's item count. Finish lays the parts out in the order their symbols
 * first appeared, one submesh each.
 */
#include "utils/loaders/collada/MeshAssembly.h"

#include "core/Exception.h"
#include "graphics/VertexSemantics.h"

#include <algorithm>
#include <cstring>

namespace Nimbrel::Utils::Loaders::COLLADA {

namespace collada_mesh_detail {

// Order matters: the same inputs listed in another order count as different.
bool SameInputs(const Array<MeshAssembly::Input>& a, const Array<MeshAssembly::Input>& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (!(a[i].semantic == b[i].semantic) || !(a[i].source == b[i].source) || a[i].offset != b[i].offset ||
            a[i].set != b[i].set)
            return false;
    return true;
}

// The smallest and largest value of each of the `stride` columns of a list of n values (a
// multiple of the stride), in one pass. For a stride that divides twelve, three vectors of
// four running values take a whole number of rows at a time (with AVX2's unsigned minimum and
// maximum where the processor has them: SSE2 has neither).
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target_clones("avx2", "default")]]
#endif
void ColumnRanges(const uint32_t* values, int n, int stride, uint32_t* smallest, uint32_t* largest)
{
    using Four = uint32_t __attribute__((vector_size(16)));
    std::fill(smallest, smallest + stride, UINT32_MAX);
    std::fill(largest, largest + stride, 0);
    int i = 0;
    // Stride 1, 2, 3, 4, 6 or 12 divides 12, and i only advances by twelve, so lane l of vector j
    // always holds column (4j + l) % stride; any other stride skips straight to the scalar loop
    // from 0.
    if (12 % stride == 0) {
        Four low[3], high[3] = {};
        // Subtracting one from a zero vector wraps every lane to UINT32_MAX, the neutral start for
        // a minimum.
        std::fill(low, low + 3, Four{} - 1);
        for (; i + 12 <= n; i += 12)
            for (int j = 0; j < 3; ++j) {
                Four four;
                std::memcpy(&four, values + i + 4 * j, sizeof four);
                low[j] = low[j] < four ? low[j] : four;
                high[j] = high[j] > four ? high[j] : four;
            }
        // Folds the twelve lanes into their columns; when fewer than twelve values were read, the
        // lanes still hold their start values and change nothing.
        for (int j = 0; j < 12; ++j) {
            smallest[j % stride] = std::min(smallest[j % stride], low[j / 4][j % 4]);
            largest[j % stride] = std::max(largest[j % stride], high[j / 4][j % 4]);
        }
    }
    // i is a multiple of twelve here, hence of the stride, so k is the column.
    for (; i < n; i += stride)
        for (int k = 0; k < stride; ++k) {
            smallest[k] = std::min(smallest[k], values[i + k]);
            largest[k] = std::max(largest[k], values[i + k]);
        }
}

}  // namespace collada_mesh_detail

int MeshAssembly::EngineSemantic(const String& semantic, int set)
{
    if (semantic == "POSITION" || semantic == "VERTEX")
        return Graphics::SemanticPosition;
    if (semantic == "NORMAL")
        return Graphics::SemanticNormal;
    if (semantic == "COLOR")
        return Graphics::SemanticColor;
    // Begin has already limited a TEXCOORD set to 0..7.
    if (semantic == "TEXCOORD")
        return Graphics::SemanticTexCoord0 + set;
    if (semantic.Length() == 9 && semantic.StartsWith("TEXCOORD") && semantic[8] >= '0' && semantic[8] <= '7')
        return Graphics::SemanticTexCoord0 + (semantic[8] - '0');
    if (semantic == "TEXTANGENT")
        return Graphics::SemanticTangent;
    if (semantic == "TEXBINORMAL")
        return Graphics::SemanticBinormal;
    return -1;
}

void MeshAssembly::SetVertexInputs(const String& id, const Array<Input>& inputs)
{
    verticesId = id;
    vertexInputs = inputs;
}

int MeshAssembly::Begin(const Array<Input>& inputs, const String& symbol)
{
    int largestOffset = 0;
    for (const Input& input : inputs) {
        if (input.offset < 0)
            throw Exception(String::Format("Input offset %d is negative", input.offset));
        // The set is limited only for TEXCOORD, where it is added to the engine semantic.
        if (input.set < 0 || (input.semantic == "TEXCOORD" && input.set >= 8))
            throw Exception(String::Format("Input set %d is outside 0 to 7", input.set));
        largestOffset = std::max(largestOffset, input.offset);
    }
    // AddTriangles keeps per-column ranges in arrays of 64, so the stride cannot exceed 64.
    if (largestOffset >= 64)
        throw Exception(String::Format("Input offset %d is too large", largestOffset));
    // current becomes the part already holding this symbol, or parts.size() when a new part is
    // needed.
    current = parts.size();
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].symbol == symbol)
            current = i;
    if (begun && !collada_mesh_detail::SameInputs(inputs, firstInputs))
        throw Exception("Primitives of one mesh use different inputs");
    if (current == parts.size()) {
        parts.emplace_back();
        parts.back().symbol = symbol;
    }
    // Later elements reuse the attributes of the first, which the SameInputs check above makes
    // valid.
    if (begun) {
        return stride;
    }
    begun = true;
    firstInputs = inputs;
    // Example: offsets 0, 1 and 2 give a stride of 3 indices per corner.
    stride = largestOffset + 1;
    mesh->SetIndexStride(stride);
    for (const Input& input : inputs) {
        // A VERTEX input stands for all inputs of the vertices element, and each reads the index
        // at the VERTEX input's offset.
        if (input.semantic == "VERTEX") {
            if (!(LocalId(input.source) == verticesId))
                throw Exception("Unknown vertices '" + input.source + "'");
            for (const Input& vertexInput : vertexInputs)
                AddAttribute(vertexInput, input.offset);
        } else {
            AddAttribute(input, input.offset);
        }
    }
    return stride;
}

void MeshAssembly::AddAttribute(const Input& input, int offset)
{
    String id = LocalId(input.source);
    const Source* source = document.sources.Find(id);
    if (!source)
        throw Exception("Unknown source '" + input.source + "'");
    if (source->stride < 1 || source->stride > 4)
        throw Exception(String::Format("Source '%s' has a stride of %d, outside 1 to 4", id.CStr(), source->stride));
    // Computed in 64 bits so a large count cannot overflow. Example: offset 2, count 10 and stride
    // 3 need 32 floats.
    const int64_t span = int64_t(source->offset) + int64_t(source->count) * source->stride;
    if (span > source->floats.Count())
        throw Exception("Source '" + id + "' holds fewer numbers than its accessor reads");
    // Recorded before the semantic is filtered, so indices of ignored or unknown inputs are still
    // range-checked.
    checks.push_back(Checked{offset, source});

    int semantic = EngineSemantic(input.semantic, input.set);
    if (semantic < 0)
        return;
    // One bit per engine semantic: a second input with the same semantic, such as two NORMAL
    // inputs, keeps the first and only leaves a note.
    if (usedSemantics & (1u << semantic)) {
        notes.Add("input " + input.semantic + " from '" + id + "' ignored: its semantic is taken");
        return;
    }
    usedSemantics |= 1u << semantic;
    Managed<Mesh::Attribute> attribute(new Mesh::Attribute(semantic, offset, source->stride));
    // Only the count * stride values the accessor reads are copied, starting at its offset.
    const int n = source->count * source->stride;
    attribute->values.SetSize(n);
    if (n > 0)
        std::memcpy(attribute->values.Data(), source->floats.Data() + source->offset, size_t(n) * sizeof(float));
    mesh->AddAttribute(attribute.Get());
}

void MeshAssembly::CheckCorner(const int* corner, Part& part)
{
    for (const Checked& check : checks) {
        int index = corner[check.offset];
        if (index < 0 || index >= check.source->count)
            throw Exception(String::Format("Index %d is outside the %d items of source '%s'", index,
                                           check.source->count, check.source->id.CStr()));
    }
    // The range covers every index position of the corner, not only those that read a source.
    for (int i = 0; i < stride; ++i) {
        part.smallest = std::min(part.smallest, uint32_t(corner[i]));
        part.largest = std::max(part.largest, uint32_t(corner[i]));
    }
}

void MeshAssembly::CountTriangles(int64_t count)
{
    // Keeps 3 * triangleCount * stride, the index count Finish allocates, within an int. With
    // stride 3 the limit is 238609293 triangles.
    if (triangleCount + count > INT32_MAX / 3 / stride - 1)
        throw Exception("Mesh has too many triangles");
    triangleCount += int(count);
}

void MeshAssembly::AddTriangle(const int* a, const int* b, const int* c)
{
    CountTriangles(1);
    Part& part = parts[current];
    for (const int* corner : {a, b, c}) {
        CheckCorner(corner, part);
        for (int i = 0; i < stride; ++i)
            part.indices.Add(corner[i]);
    }
}

// The largest index of each position of a corner, compared as unsigned (a negative index is
// larger than any count), tells whether every corner is within its sources; only a list that
// fails is gone through corner by corner for the message.
void MeshAssembly::AddTriangles(Array<int>& list)
{
    const int n = list.Count();
    // Example: with stride 2 the length must be a multiple of 6.
    if (n % (3 * stride) != 0)
        throw Exception(String::Format("A list of %d indices is not whole triangles of %d", n, 3 * stride));
    if (n == 0)
        return;
    CountTriangles(n / 3 / stride);
    Part& part = parts[current];
    uint32_t largest[64];
    uint32_t smallest[64];
    // Treating the ints as unsigned turns a negative index into one larger than any count, so a
    // single comparison per check catches both.
    collada_mesh_detail::ColumnRanges(reinterpret_cast<const uint32_t*>(list.Data()), n, stride, smallest, largest);
    for (const Checked& check : checks)
        if (largest[check.offset] >= uint32_t(check.source->count)) {
            // Reached only when some index is out of range; CheckCorner throws at the first bad
            // corner with a precise message.
            for (int i = 0; i < n; i += stride)
                CheckCorner(list.Data() + i, part);
        }
    for (int k = 0; k < stride; ++k) {
        part.smallest = std::min(part.smallest, smallest[k]);
        part.largest = std::max(part.largest, largest[k]);
    }
    // The first list of a part is taken by a swap and the caller's array is left empty; later
    // lists are appended.
    if (part.indices.Count() == 0) {
        part.indices.Swap(list);
        list.Clear();
        return;
    }
    part.indices.Reserve(part.indices.Count() + n);
    for (int value : list)
        part.indices.Add(value);
}

void MeshAssembly::AddFan(const int* corners, int cornerCount)
{
    // Fan from corner 0: five corners give (0,1,2), (0,2,3), (0,3,4).
    for (int i = 1; i + 1 < cornerCount; ++i)
        AddTriangle(corners, corners + i * stride, corners + (i + 1) * stride);
}

void MeshAssembly::AddStrip(const int* corners, int cornerCount)
{
    for (int i = 0; i + 2 < cornerCount; ++i) {
        const int* first = corners + i * stride;
        const int* second = first + stride;
        // Odd triangles swap their first two corners to keep the winding: four corners give
        // (0,1,2), then (2,1,3).
        if (i % 2 == 0)
            AddTriangle(first, second, second + stride);
        else
            AddTriangle(second, first, second + stride);
    }
}

void MeshAssembly::Finish(Array<String>& symbols)
{
    // Without triangles the mesh gets no indices or submeshes, and symbols is left unchanged.
    if (triangleCount == 0)
        return;
    int filled = 0;
    for (const Part& part : parts)
        filled += part.indices.Count() > 0;
    // A lone part's indices are handed to the mesh without a copy.
    if (filled == 1) {
        for (Part& part : parts)
            if (part.indices.Count() > 0) {
                // Submesh first index and count are in corners: the index count divided by the
                // stride.
                const int32_t count = int32_t(part.indices.Count() / stride);
                mesh->TakeIndices(part.indices);
                mesh->AddSubMesh(SubMesh{0, count, int32_t(part.smallest), int32_t(part.largest), Graphics::PrimitiveTriangles});
                symbols.Add(part.symbol);
            }
        return;
    }
    mesh->SetIndexCount(3 * triangleCount * stride);
    int* out = mesh->GetIndices();
    int32_t corners = 0;
    // Parts whose elements added no triangles get no submesh and no symbol. Example: part A with 2
    // triangles and part B with 1 give submeshes starting at corner 0 (6 corners) and at corner 6
    // (3 corners).
    for (const Part& part : parts) {
        if (part.indices.Count() == 0)
            continue;
        out = std::copy(part.indices.begin(), part.indices.end(), out);
        const int32_t count = int32_t(part.indices.Count() / stride);
        mesh->AddSubMesh(SubMesh{corners, count, int32_t(part.smallest), int32_t(part.largest), Graphics::PrimitiveTriangles});
        symbols.Add(part.symbol);
        corners += count;
    }
}

}  // namespace Nimbrel::Utils::Loaders::COLLADA
