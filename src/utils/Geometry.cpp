/*
 * Draws a geometry's buffers on its device and reads vertex and index data back into CPU arrays.
 * Draw passes morph deltas to the current program when morph targets are set, then binds the
 * buffers and issues one indexed draw per submesh. Read-back picks a layout element through
 * GetElements and FindElement. ReadElement or ReadIndices then check the range and read under a
 * ReadLock. CreatePart builds a new geometry that shares the buffers and keeps one submesh;
 * CreateMesh copies every value out into a Mesh.
 */
#include "utils/Geometry.h"

#include "core/Exception.h"
#include "graphics/Device.h"
#include "utils/Mesh.h"
#include "utils/ParameterSet.h"

#include <cstdint>
#include <cstring>

namespace Nimbrel::Utils {

namespace geometry_detail {

// Keeps a buffer locked for as long as it is read, whatever the read throws.
class ReadLock {
public:
    // Only the requested byte range is locked, so Data() points at byte `offset` of the buffer,
    // not at its start.
    ReadLock(Graphics::Buffer* buffer, int offset, int size)
        : buffer(buffer), data(static_cast<const uint8_t*>(buffer->Lock(Graphics::LockRead, offset, size)))
    {
    }
    ~ReadLock() { buffer->Unlock(); }
    // Copying is deleted because a copy would unlock the buffer a second time.
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

    const uint8_t* Data() const { return data; }

private:
    Graphics::Buffer* buffer;
    const uint8_t* data;
};

// The byte size of one component. Zero marks a type that ReadElement rejects.
int ComponentSize(int32_t type)
{
    switch (type) {
    case Graphics::DataTypeByte:
        return 1;
    case Graphics::DataTypeShort:
        return 2;
    case Graphics::DataTypeFloat:
        return 4;
    default:
        return 0;
    }
}

const char* const NoAttribute = "the requested attribute does not exist in the geometry.";

// Hands a morphing program the geometry's deltas; a program that reads none is left alone.
void SetMorphDeltas(Graphics::Device& device, MorphTargets& targets)
{
    Graphics::Program* program = device.GetProgram();
    if (!program)
        return;
    const ParameterSet& parameters = ParameterSet::For(program);
    Graphics::Parameter* deltas = parameters.Get(ParameterSet::SemanticMorphDeltas);
    Graphics::Parameter* layout = parameters.Get(ParameterSet::SemanticMorphLayout);
    // Returns before the delta texture is fetched when the program reads neither parameter.
    if (!deltas && !layout)
        return;
    const MorphTargets::DeltaTexture& texture = targets.GetDeltaTexture(device);
    // The delta texture may be null. In that case only the layout is set.
    if (deltas && texture.texture)
        deltas->SetSampler(texture.texture, texture.sampler);
    if (layout)
        layout->SetFloat4(1, texture.layout);
}

}  // namespace geometry_detail

void Geometry::Draw()
{
    // Deltas go to whichever program is current before the buffers are bound.
    if (morphTargets)
        geometry_detail::SetMorphDeltas(*device, *morphTargets);
    device->SetIndexBuffer(indexBuffer.Get());
    device->SetInputLayout(inputLayout.Get());
    for (int i = 0; i < vertexBuffers.Count(); ++i)
        device->SetVertexBuffer(i, vertexBuffers[i].Get());
    for (const SubMesh& subMesh : subMeshes) {
        device->SetPrimitiveType(subMesh.primitive);
        device->DrawIndexed(subMesh.firstIndex, subMesh.indexCount, subMesh.minVertex, subMesh.maxVertex);
    }
}

int Geometry::AddVertexBuffer(Graphics::VertexBuffer* buffer)
{
    return vertexBuffers.Add(Share(buffer));
}

Geometry* Geometry::CreatePart(int index) const
{
    // The index is checked before anything is built, so a bad index creates no geometry.
    if (index < 0 || index >= subMeshes.Count())
        throw Exception(String::Format("Geometry::CreatePart(): submesh %d of %d", index, subMeshes.Count()));
    // Managed frees the part if a copy below throws; Detach hands its one reference to the caller.
    Managed<Geometry> part(new Geometry(device));
    for (const Managed<Graphics::VertexBuffer>& buffer : vertexBuffers)
        part->AddVertexBuffer(buffer.Get());
    part->SetInputLayout(inputLayout.Get());
    part->SetIndexBuffer(indexBuffer.Get());
    part->SetVertexCount(vertexCount);
    part->SetIndexCount(indexCount);
    for (float scale : scales)
        part->AddScale(scale);
    for (float bias : biases)
        part->AddBias(bias);
    part->SetMorphTargets(morphTargets.Get());
    // Only the chosen submesh is added, but the part keeps the whole geometry's vertex and index
    // counts, so read-back from a part still covers every vertex.
    part->AddSubMesh(subMeshes[index]);
    return part.Detach();
}

void Geometry::SetInputLayout(Graphics::InputLayout* layout)
{
    inputLayout = Share(layout);
}

void Geometry::SetIndexBuffer(Graphics::IndexBuffer* buffer)
{
    indexBuffer = Share(buffer);
}

int Geometry::GetElements(Graphics::InputElement* elements)
{
    // At most 16 elements are read. Without a layout the count is 0, so FindElement fails and
    // CreateMesh makes no attributes.
    return inputLayout ? inputLayout->GetElements(16, elements) : 0;
}

bool Geometry::FindElement(int semantic, Graphics::InputElement& found)
{
    Graphics::InputElement elements[16];
    int count = GetElements(elements);
    // When several elements share a semantic, the first one wins.
    for (int i = 0; i < count; ++i)
        if (elements[i].semantic == semantic) {
            found = elements[i];
            return true;
        }
    return false;
}

void Geometry::ReadElement(const Graphics::InputElement& element, int first, int count, float* out,
                           const char* caller)
{
    // The type is checked before the zero-count return, so an unknown type throws even when
    // nothing is read.
    int size = geometry_detail::ComponentSize(element.type);
    if (size == 0)
        throw Exception(String(caller) + ": Unknown component type");
    if (count == 0)
        return;
    if (element.stream < 0 || element.stream >= vertexBuffers.Count() || !vertexBuffers[element.stream])
        throw Exception(String::Format("%s: no vertex buffer on stream %d", caller, element.stream));
    Graphics::VertexBuffer* buffer = vertexBuffers[element.stream].Get();
    int64_t stride = buffer->GetStride();
    // For first 2, count 3, stride 32, offset 12 and three floats: begin = 76 and end = 4*32+12+12
    // = 152, so 76 bytes are locked.
    int64_t begin = first * stride + element.offset;
    // The 64-bit arithmetic keeps a large first or count from overflowing before the bounds check.
    int64_t end = (int64_t(first) + count - 1) * stride + element.offset + int64_t(size) * element.components;
    // The component range is checked here because end depends on it. A stride of 0 passes, and
    // then every vertex reads the same bytes.
    if (element.components < 1 || element.components > 4 || stride < 0 || begin < 0 || end > buffer->GetSize())
        throw Exception(String::Format("%s: vertices %d to %d are outside the vertex buffer", caller, first,
                                       first + count - 1));

    geometry_detail::ReadLock lock(buffer, static_cast<int>(begin), static_cast<int>(end - begin));
    const uint8_t* vertex = lock.Data();
    // The locked pointer already starts at the first vertex's element, so each step adds only the
    // stride.
    for (int v = 0; v < count; ++v, vertex += stride) {
        for (int c = 0; c < element.components; ++c) {
            const uint8_t* component = vertex + c * size;
            // memcpy reads in native byte order without needing alignment. Integers are unsigned,
            // so a 16-bit 65535 becomes 65535.0f.
            if (size == 1) {
                *out++ = static_cast<float>(*component);
            } else if (size == 2) {
                uint16_t value;
                std::memcpy(&value, component, 2);
                *out++ = static_cast<float>(value);
            } else {
                float value;
                std::memcpy(&value, component, 4);
                *out++ = value;
            }
        }
    }
}

void Geometry::GetVertexAttribute(int vertex, int semantic, float* out)
{
    const char* caller = "Geometry::GetVertexAttribute()";
    Graphics::InputElement element;
    if (!FindElement(semantic, element))
        throw Exception(String(caller) + ": " + geometry_detail::NoAttribute);
    // ReadElement checks only the buffer's size, so the vertex count is checked here.
    if (vertex < 0 || vertex >= vertexCount)
        throw Exception(String::Format("%s: vertex %d is outside the %d vertices", caller, vertex, vertexCount));
    ReadElement(element, vertex, 1, out, caller);
}

void Geometry::ReadIndices(int first, int count, int* out, const char* caller)
{
    if (count == 0)
        return;
    // The 64-bit sum keeps first + count from overflowing. The message names the negative first
    // index or the last index asked for; first 10 with count 5 and 12 indices reports 14.
    if (first < 0 || count < 0 || int64_t(first) + count > indexCount || !indexBuffer)
        throw Exception(String::Format("%s: index %d is outside the %d indices", caller, first < 0 ? first : first + count - 1,
                                       indexCount));
    // Any index size other than 2 is read as 4 bytes.
    int size = indexBuffer->GetIndexSize() == 2 ? 2 : 4;
    // Checked separately because the index count may exceed what the buffer actually holds.
    if ((int64_t(first) + count) * size > indexBuffer->GetSize())
        throw Exception(String::Format("%s: index %d is outside the index buffer", caller, first + count - 1));
    geometry_detail::ReadLock lock(indexBuffer.Get(), first * size, count * size);
    const uint8_t* data = lock.Data();
    for (int i = 0; i < count; ++i, data += size) {
        if (size == 2) {
            uint16_t value;
            std::memcpy(&value, data, 2);
            out[i] = value;
        } else {
            uint32_t value;
            std::memcpy(&value, data, 4);
            // 32-bit indices above INT32_MAX come out negative.
            out[i] = static_cast<int>(value);
        }
    }
}

int Geometry::GetIndex(int i)
{
    int index = 0;
    // Checked here so the message names GetIndex, not ReadIndices.
    if (i < 0 || i >= indexCount)
        throw Exception(String::Format("Geometry::GetIndex(): index %d is outside the %d indices", i, indexCount));
    ReadIndices(i, 1, &index, "Geometry::GetIndex()");
    return index;
}

void Geometry::CalcBoundingValues(int semantic, float* min, float* max)
{
    const char* caller = "Geometry::CalcBoundingValues()";
    Graphics::InputElement element;
    if (!FindElement(semantic, element))
        throw Exception(String(caller) + ": " + geometry_detail::NoAttribute);
    int components = element.components;
    // Checked before writing min and max, which are written for up to 4 components.
    if (components < 1 || components > 4)
        throw Exception(String::Format("%s: the element has %d components", caller, components));
    for (int c = 0; c < components; ++c)
        min[c] = max[c] = 0.0f;
    // No vertices leaves the zeros set just above.
    if (vertexCount <= 0)
        return;
    // The product must fit in an int for SetSize and the indexing below.
    if (int64_t(vertexCount) * components > INT32_MAX)
        throw Exception(String::Format("%s: %d vertices are more than can be read back", caller, vertexCount));
    Array<float> values;
    values.SetSize(vertexCount * components);
    ReadElement(element, 0, vertexCount, values.Data(), caller);
    for (int c = 0; c < components; ++c)
        min[c] = max[c] = values[c];
    for (int v = 1; v < vertexCount; ++v)
        for (int c = 0; c < components; ++c) {
            float value = values[v * components + c];
            if (value < min[c])
                min[c] = value;
            if (value > max[c])
                max[c] = value;
        }
}

Mesh* Geometry::CreateMesh()
{
    Managed<Mesh> mesh(new Mesh());
    Graphics::InputElement elements[16];
    int count = GetElements(elements);
    for (int i = 0; i < count; ++i) {
        // An attribute is added even without vertices; its values then stay empty.
        Managed<Mesh::Attribute> attribute(new Mesh::Attribute(elements[i].semantic, 0, elements[i].components));
        if (vertexCount > 0) {
            if (elements[i].components < 1 || elements[i].components > 4)
                throw Exception(String::Format("Geometry::CreateMesh(): element %d has %d components", i,
                                               elements[i].components));
            if (int64_t(vertexCount) * elements[i].components > INT32_MAX)
                throw Exception(String::Format("Geometry::CreateMesh(): %d vertices are more than can be read back", vertexCount));
            attribute->values.SetSize(vertexCount * elements[i].components);
            // Read errors here carry the GetVertexAttribute name as the caller.
            ReadElement(elements[i], 0, vertexCount, attribute->values.Data(), "Geometry::GetVertexAttribute()");
        }
        mesh->AddAttribute(attribute.Get());
    }
    mesh->SetVertexCount(vertexCount);
    mesh->SetIndexCount(indexCount);
    Array<int> indices;
    indices.SetSize(indexCount);
    // With 0 indices, ReadIndices returns before checking or locking the index buffer, so a
    // geometry without one still converts.
    ReadIndices(0, indexCount, indices.Data(), "Geometry::GetIndex()");
    for (int i = 0; i < indexCount; ++i)
        mesh->SetIndex(i, indices[i]);
    for (const SubMesh& subMesh : subMeshes)
        mesh->AddSubMesh(subMesh);
    return mesh.Detach();
}

}  // namespace Nimbrel::Utils
