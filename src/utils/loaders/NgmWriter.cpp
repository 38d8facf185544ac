/*
 * Writes NgmData to a stream in the NGM layout that the reader parses, and builds that data from a
 * Mesh. WriteNgm validates with CheckNgmData first. It then emits the magic, the attribute
 * descriptions with their values and the index block, and for version 200 the submesh table. The
 * version decides which words are written, just as it decides which the reader reads.
 * NgmDataFromMesh flattens a mesh to one index per vertex and always produces version 200 float
 * data with 16- or 32-bit indices.
 */
#include "utils/loaders/NgmWriter.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "graphics/VertexSemantics.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace Nimbrel::Utils::Loaders {

namespace ngm_writer_detail {

void WriteBytes(IO::Stream* stream, const uint8_t* data, int size)
{
    // Loops because a stream may accept fewer bytes than offered; a write of zero, a negative
    // count or more than was asked for throws instead of looping forever.
    int done = 0;
    while (done < size) {
        int moved = stream->Write(data + done, 1, size - done);
        if (moved <= 0 || moved > size - done)
            throw Exception("Unable to write data to stream");
        done += moved;
    }
}

// Values of `size` bytes in host order go to the file little-endian.
void WriteValues(IO::Stream* stream, const Array<uint8_t>& bytes, int size)
{
    // Big-endian hosts write a byte-swapped copy, leaving the caller's data in host order;
    // little-endian hosts write the bytes directly.
    if constexpr (std::endian::native == std::endian::big) {
        std::vector<uint8_t> swapped(bytes.begin(), bytes.end());
        if (size > 1)
            for (size_t i = 0; i + size <= swapped.size(); i += size)
                std::reverse(swapped.begin() + i, swapped.begin() + i + size);
        WriteBytes(stream, swapped.data(), static_cast<int>(swapped.size()));
    } else {
        (void)size;
        WriteBytes(stream, bytes.Data(), bytes.Count());
    }
}

const char* TypeWord(Graphics::DataType type)
{
    // Any type other than short or byte is written as float.
    return type == Graphics::DataTypeShort ? "short" : type == Graphics::DataTypeByte ? "byte" : "float";
}

const char* PrimitiveWord(Graphics::PrimitiveType primitive)
{
    // Any primitive other than lines is written as triangles.
    return primitive == Graphics::PrimitiveLines ? "lines" : "triangles";
}

}  // namespace ngm_writer_detail

void WriteNgm(IO::Stream* stream, const NgmData& data)
{
    using namespace ngm_writer_detail;
    if (!stream)
        throw Exception("NGM: no stream to write");
    CheckNgmData(data);
    const int version = data.version;

    // Version 102 gives the magic NGM102; the reader accepts only the four magics it lists.
    stream->WriteText(String::Format("NGM%d", version));
    stream->WriteInt32(data.vertexCount);
    stream->WriteInt32(data.attributes.Count());
    for (const NgmAttribute& attribute : data.attributes) {
        stream->WriteString(Graphics::GetStandardSemanticName(attribute.semantic));
        if (version > 100) {
            stream->WriteString(TypeWord(attribute.type));
            // Scale and bias takes precedence: an attribute flagged both normalized and
            // scale-and-bias is written without its normalize word. Version 100 writes no type or
            // remap, so the reader takes its values as plain floats.
            if (attribute.scaleAndBias) {
                stream->WriteString("scale_and_bias");
                stream->WriteFloat(attribute.scale);
                stream->WriteFloat(attribute.bias);
            } else {
                stream->WriteString(attribute.normalized ? "normalize" : "none");
            }
        }
        stream->WriteInt32(attribute.components);
        WriteValues(stream, attribute.data, NgmComponentSize(attribute.type));
    }
    // Before version 200 the file holds only one primitive word, taken from the first submesh.
    if (version < 200)
        stream->WriteString(PrimitiveWord(data.subMeshes[0].primitive));
    if (version > 100)
        stream->WriteString(data.indexSize == 2 ? "int16" : "int32");
    stream->WriteInt32(data.indexCount);
    WriteValues(stream, data.indices, data.indexSize);
    if (version == 200) {
        stream->WriteInt32(data.subMeshes.Count());
        for (const SubMesh& subMesh : data.subMeshes) {
            stream->WriteString(PrimitiveWord(subMesh.primitive));
            stream->WriteInt32(subMesh.firstIndex);
            stream->WriteInt32(subMesh.maxVertex);
            stream->WriteInt32(subMesh.indexCount);
            stream->WriteInt32(subMesh.minVertex);
        }
    }
}

NgmData NgmDataFromMesh(Mesh* mesh)
{
    if (!mesh)
        throw Exception("NGM: no mesh to write");
    // Working on a single-index copy lets one index address every attribute of a vertex;
    // CheckSingleIndexVertices supplies the vertex count used below.
    Managed<Mesh> single(mesh->ConvertToSingleIndexPrVertex());
    int vertexCount = single->CheckSingleIndexVertices();
    if (single->GetAttributeCount() > 16)
        throw Exception(String::Format("NGM: the mesh has %d attributes, a file holds at most 16", single->GetAttributeCount()));

    NgmData data;
    data.version = 200;
    data.vertexCount = vertexCount;
    for (int a = 0; a < single->GetAttributeCount(); ++a) {
        const Mesh::Attribute& source = *single->GetAttribute(a);
        NgmAttribute& attribute = data.attributes[data.attributes.AddEmpty()];
        attribute.semantic = source.semantic;
        attribute.type = Graphics::DataTypeFloat;
        attribute.components = source.components;
        // Every attribute is stored as float at 4 bytes per value; the product is taken in 64
        // bits, so a huge attribute is refused instead of wrapping.
        int64_t bytes = int64_t(source.values.Count()) * 4;
        if (bytes > INT32_MAX)
            throw Exception(String::Format("NGM: attribute %d is too large for a file", a));
        attribute.data.SetSize(static_cast<int>(bytes));
        if (bytes > 0)
            std::memcpy(attribute.data.Data(), source.values.Data(), static_cast<size_t>(bytes));
    }

    // With at most 65536 vertices, an index below the vertex count is at most 65535 and fits in 16
    // bits; 65537 vertices need 32-bit indices.
    data.indexSize = vertexCount <= 65536 ? 2 : 4;
    data.indexCount = single->GetIndexCount();
    // The byte size is checked in 64 bits before SetSize multiplies the same values as int.
    if (int64_t(data.indexCount) * data.indexSize > INT32_MAX)
        throw Exception("NGM: the mesh has too many indices for a file");
    data.indices.SetSize(data.indexCount * data.indexSize);
    for (int i = 0; i < data.indexCount; ++i) {
        // Indices are stored in host order, truncated to 16 bits in the narrow case; WriteValues
        // turns them little-endian when the file is written.
        uint32_t index = static_cast<uint32_t>(single->GetIndex(i));
        if (data.indexSize == 2) {
            uint16_t narrow = static_cast<uint16_t>(index);
            std::memcpy(data.indices.Data() + 2 * i, &narrow, 2);
        } else {
            std::memcpy(data.indices.Data() + 4 * i, &index, 4);
        }
    }
    // Submeshes are copied unchanged, so their ranges refer to the indices and vertices of the
    // single-index mesh.
    for (int s = 0; s < single->GetSubMeshCount(); ++s)
        data.subMeshes.Add(single->GetSubMesh(s));
    return data;
}

}  // namespace Nimbrel::Utils::Loaders
