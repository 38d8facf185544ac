/*
 * Builds the quad with three float accessors and one index accessor, then one mesh that names them
 * by the indices the writer returned, a node of mesh 0 and a scene of node 0.
 */
#include "support/GltfWriter.h"

namespace Nimbrel::Testing {

GltfWriter QuadWriter(const std::string& material)
{
    GltfWriter writer;
    const int positions = writer.AddFloats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3");
    const int normals = writer.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
    const int uvs = writer.AddFloats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2");
    const int indices = writer.AddIndices({0, 1, 2, 0, 2, 3});
    // `material` is pasted into the JSON as it stands, so it must already be JSON text such as an
    // index.
    writer.Add("meshes", "{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) +
                             ", \"NORMAL\": " + std::to_string(normals) + ", \"TEXCOORD_0\": " + std::to_string(uvs) +
                             "}, \"indices\": " + std::to_string(indices) +
                             (material.empty() ? "" : ", \"material\": " + material) + "}]}");
    writer.Add("nodes", "{\"mesh\": 0}");
    writer.Add("scenes", "{\"nodes\": [0]}");
    return writer;
}

}  // namespace Nimbrel::Testing
