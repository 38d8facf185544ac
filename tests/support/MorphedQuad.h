#pragma once
// The morphed quad of the morph tests, as glTF writes it, with its deltas.
//
// A unit quad in the xy plane, corners (0, 0), (1, 0), (1, 1), (0, 1), facing +z. Target 0
// lifts the top corners by 1; target 1 pushes the right corners right by 1 and tilts their
// normals toward +x. At weight w of target 0 the top edge lies at y = 1 + w.
#include "support/GltfWriter.h"

#include <string>
#include <vector>

namespace Nimbrel::Testing::MorphedQuad {

inline const std::vector<float> Positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
inline const std::vector<float> Normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
inline const std::vector<float> LiftTop = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
inline const std::vector<float> PushRight = {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0};
inline const std::vector<float> TiltRight = {0, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0, 0, 0};

// Accessors: 0 positions, 1 normals, 2 indices, 3 target 0's positions, 4 and 5 target 1's
// positions and normals. `meshExtra` and `nodeExtra` end the mesh's and the node's objects
// (", \"weights\": [...]" for their weights).
inline GltfWriter GltfFile(const std::string& meshExtra = "", const std::string& nodeExtra = "")
{
    GltfWriter writer;
    writer.AddFloats(Positions, "VEC3");
    writer.AddFloats(Normals, "VEC3");
    writer.AddIndices({0, 1, 2, 0, 2, 3});
    writer.AddFloats(LiftTop, "VEC3");
    writer.AddFloats(PushRight, "VEC3");
    writer.AddFloats(TiltRight, "VEC3");
    writer.Add("meshes", R"({"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2, )"
                         R"("targets": [{"POSITION": 3}, {"POSITION": 4, "NORMAL": 5}]}])" +
                             meshExtra + "}");
    writer.Add("nodes", R"({"name": "quad", "mesh": 0)" + nodeExtra + "}");
    writer.Add("scenes", R"({"nodes": [0]})");
    return writer;
}

// Adds an animation of node 0's weights: `values` holds the targets' weights key after key.
inline void AnimateWeights(GltfWriter& writer, const std::vector<float>& times, const std::vector<float>& values)
{
    const int input = writer.AddFloats(times, "SCALAR");
    const int output = writer.AddFloats(values, "SCALAR");
    writer.Add("animations", "{\"samplers\": [{\"input\": " + std::to_string(input) + ", \"output\": " +
                                 std::to_string(output) +
                                 "}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": "
                                 "\"weights\"}}]}");
}

}  // namespace Nimbrel::Testing::MorphedQuad
