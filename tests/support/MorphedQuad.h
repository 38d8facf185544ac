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

// The quad as COLLADA: a morph of the base mesh by two target meshes, absolute positions and
// normals for "NORMALIZED", the deltas themselves for "RELATIVE"; weights (0, 0) at time 0 and
// (1, 0.5) at time 1, through one channel of both weights for NORMALIZED and one channel each
// (addressed after the controller) for RELATIVE. `morphExtra` goes inside <morph>, before its
// sources; `targets` and `weights` replace the IDREF and float lists when not empty.
inline std::string ColladaFile(const std::string& method, const std::string& morphExtra = "",
                               const std::string& targets = "", const std::string& weights = "")
{
    auto text = [](const std::vector<float>& values) {
        std::string out;
        for (float value : values)
            out += std::to_string(value) + " ";
        return out;
    };
    auto source = [](const std::string& id, const std::string& kind, const std::string& values, int count, int stride) {
        return "<source id=\"" + id + "\"><" + kind + " id=\"" + id + "-a\" count=\"" + std::to_string(count * stride) +
               "\">" + values + "</" + kind + "><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
               std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\"/></technique_common></source>";
    };
    const bool relative = method == "RELATIVE";
    auto geometry = [&](const std::string& id, const std::vector<float>& positions, const std::vector<float>& normals) {
        return "<geometry id=\"" + id + "\"><mesh>" + source(id + "-p", "float_array", text(positions), 4, 3) +
               source(id + "-n", "float_array", text(normals), 4, 3) + "<vertices id=\"" + id +
               "-v\"><input semantic=\"POSITION\" source=\"#" + id + "-p\"/><input semantic=\"NORMAL\" source=\"#" +
               id + "-n\"/></vertices><triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#" + id +
               "-v\" offset=\"0\"/><p>0 1 2 0 2 3</p></triangles></mesh></geometry>";
    };
    auto plus = [&](const std::vector<float>& base, const std::vector<float>& delta) {
        std::vector<float> out(base);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = relative ? delta[i] : base[i] + delta[i];
        return out;
    };
    const std::vector<float> none(12, 0.0f);
    const std::string channels =
        relative ? "<channel source=\"#w0-s\" target=\"quad-morph/quad-morph-weights(0)\"/>"
                   "<channel source=\"#w1-s\" target=\"quad-morph/quad-morph-weights(1)\"/>"
                 : "<channel source=\"#w-s\" target=\"quad-morph-weights\"/>";
    auto sampler = [&](const std::string& id, const std::string& values, int stride) {
        return source(id + "-t", "float_array", "0 1", 2, 1) + source(id + "-o", "float_array", values, 2, stride) +
               source(id + "-i", "Name_array", "LINEAR LINEAR", 2, 1) + "<sampler id=\"" + id +
               "-s\"><input semantic=\"INPUT\" source=\"#" + id + "-t\"/><input semantic=\"OUTPUT\" source=\"#" +
               id + "-o\"/><input semantic=\"INTERPOLATION\" source=\"#" + id + "-i\"/></sampler>";
    };
    const std::string samplers =
        relative ? sampler("w0", "0 1", 1) + sampler("w1", "0 0.5", 1) : sampler("w", "0 0 1 0.5", 2);
    return "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
           "<asset><up_axis>Z_UP</up_axis></asset><library_geometries>" +
           geometry("quad-mesh", Positions, Normals) + geometry("lift-mesh", plus(Positions, LiftTop), plus(Normals, none)) +
           geometry("push-mesh", plus(Positions, PushRight), plus(Normals, TiltRight)) +
           "</library_geometries><library_controllers><controller id=\"quad-morph\"><morph source=\"#quad-mesh\" "
           "method=\"" + method + "\">" + morphExtra +
           source("quad-morph-targets", "IDREF_array", targets.empty() ? "lift-mesh push-mesh" : targets, 2, 1) +
           source("quad-morph-weights", "float_array", weights.empty() ? "0 0" : weights, 2, 1) +
           "<targets><input semantic=\"MORPH_TARGET\" source=\"#quad-morph-targets\"/><input semantic=\"MORPH_WEIGHT\" "
           "source=\"#quad-morph-weights\"/></targets></morph></controller></library_controllers>"
           "<library_animations><animation id=\"weights\">" + samplers + channels +
           "</animation></library_animations><library_visual_scenes><visual_scene id=\"main\"><node id=\"quad\" "
           "name=\"quad\"><instance_controller url=\"#quad-morph\"/></node></visual_scene></library_visual_scenes>"
           "<scene><instance_visual_scene url=\"#main\"/></scene></COLLADA>";
}

}  // namespace Nimbrel::Testing::MorphedQuad
