#pragma once
// The skinned strip of the skinning tests, as glTF and COLLADA write it, with where its
// corners land worked out by hand.
//
// A strip 0.2 wide stands on the x = 0 axis from y = -0.8 to 0.8, as three rows of two corners
// and four triangles. Bone 0 sits at (0, -0.8), bone 1 at the origin, a child of bone 0; the
// bottom row follows bone 0, the top row bone 1, and the middle row both, with the weights
// 2 and 2, which the import renormalises to a half each. Bone 1 turns a quarter about z from
// time 0 to time 1.
#include "support/GltfWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Nimbrel::Testing::SkinnedStrip {

inline const std::vector<float> Positions = {-0.1f, -0.8f, 0, 0.1f, -0.8f, 0, -0.1f, 0, 0,
                                             0.1f,  0,     0, -0.1f, 0.8f, 0, 0.1f,  0.8f, 0};
inline const std::vector<uint32_t> Triangles = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
// Four bones and four weights a corner.
inline const std::vector<int> Joints = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
inline const std::vector<float> Weights = {1, 0, 0, 0, 1, 0, 0, 0, 2, 2, 0, 0, 2, 2, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// Where the corners land (x, y) at time 0 and at time 1. At 1 bone 1 has turned a quarter
// counter-clockwise about the origin: (x, y) -> (-y, x). The middle corners average the two
// bones: (-0.1, 0) and (0, -0.1) give (-0.05, -0.05); (0.1, 0) and (0, 0.1) give (0.05, 0.05).
// The top corners (-0.1, 0.8) and (0.1, 0.8) go to (-0.8, -0.1) and (-0.8, 0.1).
inline const float Landed[2][6][2] = {
    {{-0.1f, -0.8f}, {0.1f, -0.8f}, {-0.1f, 0}, {0.1f, 0}, {-0.1f, 0.8f}, {0.1f, 0.8f}},
    {{-0.1f, -0.8f}, {0.1f, -0.8f}, {-0.05f, -0.05f}, {0.05f, 0.05f}, {-0.8f, -0.1f}, {-0.8f, 0.1f}},
};

// The lifted strip: one morph target at weight 1 raises the top corners by 0.1 in the bind
// pose, before the bones move them. At time 1 they land at (-0.9, -0.1) and (-0.9, 0.1); were
// they raised after the bones, they would land at (-0.8, 0) and (-0.8, 0.2).
inline const std::vector<float> Lift = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.1f, 0, 0, 0.1f, 0};
inline const float LandedLifted[2][6][2] = {
    {{-0.1f, -0.8f}, {0.1f, -0.8f}, {-0.1f, 0}, {0.1f, 0}, {-0.1f, 0.9f}, {0.1f, 0.9f}},
    {{-0.1f, -0.8f}, {0.1f, -0.8f}, {-0.05f, -0.05f}, {0.05f, 0.05f}, {-0.9f, -0.1f}, {-0.9f, 0.1f}},
};

// The strip as glTF: joints as unsigned bytes, weights as floats, bone 1's turn as a rotation
// channel of quaternions; `lifted` adds the Lift target with the mesh's weight 1.
inline GltfWriter GltfFile(bool lifted = false)
{
    GltfWriter writer;
    const int positions = writer.AddFloats(Positions, "VEC3");
    std::vector<uint8_t> jointBytes(Joints.begin(), Joints.end());
    const int joints = writer.AddAccessor(writer.AddBufferView(jointBytes), 5121, 6, "VEC4");
    const int weights = writer.AddFloats(Weights, "VEC4");
    const int indices = writer.AddIndices(Triangles);
    const std::string morph =
        lifted ? ", \"targets\": [{\"POSITION\": " + std::to_string(writer.AddFloats(Lift, "VEC3")) + "}]" : "";
    writer.Add("meshes", "{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) +
                             ", \"JOINTS_0\": " + std::to_string(joints) + ", \"WEIGHTS_0\": " +
                             std::to_string(weights) + "}, \"indices\": " + std::to_string(indices) + morph + "}]" +
                             (lifted ? ", \"weights\": [1]" : "") + "}");
    // Bone 0 at (0, -0.8), bone 1 at the origin: their inverse binds move them back there.
    const int inverseBinds = writer.AddFloats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.8f, 0, 1,  //
                                               1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                              "MAT4");
    writer.Add("skins", "{\"joints\": [0, 1], \"skeleton\": 0, \"inverseBindMatrices\": " +
                            std::to_string(inverseBinds) + "}");
    writer.Add("nodes", R"({"name": "hip", "translation": [0, -0.8, 0], "children": [1]})");
    writer.Add("nodes", R"({"name": "knee", "translation": [0, 0.8, 0]})");
    // The skinned mesh's own node is moved away: glTF places a skin by its joints alone.
    writer.Add("nodes", R"({"name": "strip", "mesh": 0, "skin": 0, "translation": [5, 5, 5]})");
    writer.Add("scenes", R"({"nodes": [2, 0]})");
    const int times = writer.AddFloats({0, 1}, "SCALAR");
    const int turns = writer.AddFloats({0, 0, 0, 1, 0, 0, 0.70710678f, 0.70710678f}, "VEC4");
    writer.Add("animations", "{\"samplers\": [{\"input\": " + std::to_string(times) + ", \"output\": " +
                                 std::to_string(turns) +
                                 "}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 1, \"path\": "
                                 "\"rotation\"}}]}");
    return writer;
}

// The strip as COLLADA: the joints by sid below the instance's <skeleton>, the middle row's
// weights through a shared weight source, bone 1's turn as a channel on its rotate's ANGLE;
// `lifted` puts a NORMALIZED morph of weight 1 toward the lifted strip between the skin and
// its mesh, as exporters write shape keys under an armature.
inline std::string ColladaFile(bool lifted = false)
{
    auto source = [](const std::string& id, const std::string& kind, const std::string& values, int count, int stride) {
        return "<source id=\"" + id + "\"><" + kind + " id=\"" + id + "-a\" count=\"" + std::to_string(count * stride) +
               "\">" + values + "</" + kind + "><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
               std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\"/></technique_common></source>";
    };
    std::string positions, liftedPositions, corners;
    for (size_t i = 0; i < Positions.size(); ++i) {
        positions += std::to_string(Positions[i]) + " ";
        liftedPositions += std::to_string(Positions[i] + Lift[i]) + " ";
    }
    for (uint32_t corner : Triangles)
        corners += std::to_string(corner) + " ";
    auto mesh = [&](const std::string& id, const std::string& values) {
        return "<geometry id=\"" + id + "-mesh\"><mesh>" + source(id + "-p", "float_array", values, 6, 3) +
               "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" + id +
               "-p\"/></vertices><triangles count=\"4\"><input semantic=\"VERTEX\" source=\"#" + id +
               "-v\" offset=\"0\"/><p>" + corners + "</p></triangles></mesh></geometry>";
    };
    const std::string morph =
        "<controller id=\"strip-morph\"><morph source=\"#strip-mesh\" method=\"NORMALIZED\">" +
        source("strip-morph-targets", "IDREF_array", "lift-mesh", 1, 1) +
        source("strip-morph-weights", "float_array", "1", 1, 1) +
        "<targets><input semantic=\"MORPH_TARGET\" source=\"#strip-morph-targets\"/><input "
        "semantic=\"MORPH_WEIGHT\" source=\"#strip-morph-weights\"/></targets></morph></controller>";
    return "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
           "<asset><up_axis>Y_UP</up_axis></asset>"
           "<library_geometries>" + mesh("strip", positions) + (lifted ? mesh("lift", liftedPositions) : "") +
           "</library_geometries><library_controllers>" + (lifted ? morph : "") +
           "<controller id=\"strip-skin\"><skin source=\"#" + (lifted ? "strip-morph" : "strip-mesh") + "\">"
           "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>" +
           source("joints", "Name_array", "hip knee", 2, 1) +
           source("binds", "float_array", "1 0 0 0 0 1 0 0.8 0 0 1 0 0 0 0 1 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", 2, 16) +
           source("weights", "float_array", "1 2", 2, 1) +
           "<joints><input semantic=\"JOINT\" source=\"#joints\"/><input semantic=\"INV_BIND_MATRIX\" "
           "source=\"#binds\"/></joints><vertex_weights count=\"6\"><input semantic=\"JOINT\" source=\"#joints\" "
           "offset=\"0\"/><input semantic=\"WEIGHT\" source=\"#weights\" offset=\"1\"/><vcount>1 1 2 2 1 1</vcount>"
           "<v>0 0 0 0 0 1 1 1 0 1 1 1 1 0 1 0</v></vertex_weights></skin></controller></library_controllers>"
           "<library_animations><animation id=\"turn\">" +
           source("turn-t", "float_array", "0 1", 2, 1) + source("turn-v", "float_array", "0 90", 2, 1) +
           source("turn-i", "Name_array", "LINEAR LINEAR", 2, 1) +
           "<sampler id=\"turn-s\"><input semantic=\"INPUT\" source=\"#turn-t\"/><input semantic=\"OUTPUT\" "
           "source=\"#turn-v\"/><input semantic=\"INTERPOLATION\" source=\"#turn-i\"/></sampler>"
           "<channel source=\"#turn-s\" target=\"knee/turn.ANGLE\"/></animation></library_animations>"
           "<library_visual_scenes><visual_scene id=\"main\">"
           "<node id=\"strip\" name=\"strip\"><translate>5 5 5</translate><instance_controller url=\"#strip-skin\">"
           "<skeleton>#hip</skeleton></instance_controller></node>"
           "<node id=\"hip\" sid=\"hip\" name=\"hip\" type=\"JOINT\"><translate>0 -0.8 0</translate>"
           "<node id=\"knee\" sid=\"knee\" name=\"knee\" type=\"JOINT\"><translate>0 0.8 0</translate>"
           "<rotate sid=\"turn\">0 0 1 0</rotate></node></node>"
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#main\"/></scene></COLLADA>";
}

}  // namespace Nimbrel::Testing::SkinnedStrip
