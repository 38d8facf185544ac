/*
 * Turns a SceneDescription into a binary glTF document. Each mesh's arrays become accessors once,
 * and each mesh and palette colour pair the parts use becomes one glTF mesh over those shared
 * accessors. Nodes are written in a fixed order (a root that turns Z up into Y up, a sun, a lamp,
 * then one node a part), so part i is node 3 + i, which the root's children list relies on. Parts
 * that spin or bob get keys over kAnimationSeconds, gathered into a single animation written only
 * if any part moves.
 */
#include "GltfScene.h"

#include "writers/GltfWriter.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace demogen {

namespace gltf_scene_detail {

using Nimbrel::Writers::GltfWriter;

// kAnimationSeconds bounds both kinds of part animation: spin keys end at it and bob keys fall on
// each whole second up to it.
constexpr float kPi = 3.14159265358979f;
// As long as the COLLADA scenes' animations.
constexpr float kAnimationSeconds = 144.0f;

// The unit quaternion (x, y, z, w) of a turn by `degrees` about `axis`.
void Quaternion(const float axis[3], float degrees, float q[4])
{
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Dividing sin by the axis length gives a unit quaternion for an axis of any nonzero length:
    // axis (0, 0, 2) at 90 degrees gives (0, 0, 0.7071, 0.7071).
    const float half = degrees * kPi / 360, s = length > 0 ? std::sin(half) / length : 0;
    q[0] = axis[0] * s, q[1] = axis[1] * s, q[2] = axis[2] * s, q[3] = std::cos(half);
}

// The accessors of a mesh's positions, normals, texture coordinates and indices.
struct MeshAccessors {
    int positions, normals, coordinates, indices;
};

MeshAccessors AddMesh(GltfWriter& writer, const MeshData& mesh)
{
    // A copy, so the caller's mesh is left as it was; only the odd entries (v of each pair) are
    // flipped, e.g. 0.25 becomes 0.75.
    std::vector<float> uvs = mesh.uvs;
    // glTF's v runs down the image.
    for (size_t i = 1; i < uvs.size(); i += 2)
        uvs[i] = 1 - uvs[i];
    MeshAccessors accessors;
    accessors.positions = writer.AddFloats(mesh.positions, "VEC3");
    accessors.normals = writer.AddFloats(mesh.normals, "VEC3");
    accessors.coordinates = writer.AddFloats(uvs, "VEC2");
    const size_t vertices = mesh.positions.size() / 3;
    // The narrower index size is chosen while the vertex count stays within 65535.
    accessors.indices =
        writer.AddIndices(std::vector<uint32_t>(mesh.indices.begin(), mesh.indices.end()), vertices > 65535 ? 4 : 2);
    return accessors;
}

}  // namespace gltf_scene_detail

using namespace gltf_scene_detail;

std::vector<uint8_t> WriteGlb(const SceneDescription& scene)
{
    GltfWriter writer;
    writer.SetGenerator("demogen");
    // Light 0 is the sun and light 1 the lamp; nodes 1 and 2 refer to them by these positions.
    writer.Set("extensionsUsed", "[\"KHR_lights_punctual\"]");
    writer.Set("extensions", "{\"KHR_lights_punctual\": {\"lights\": [{\"name\": \"sun\", \"type\": \"directional\", "
                             "\"color\": " +
                                 GltfWriter::Numbers({scene.light.r, scene.light.g, scene.light.b}) +
                                 "}, {\"name\": \"lamp\", \"type\": \"point\", \"color\": [1, 0.9, 0.8]}]}}");
    // One material per palette entry, in order, so a part's material number is also its glTF
    // material index.
    for (const Colour& colour : scene.palette)
        writer.Add("materials", "{\"pbrMetallicRoughness\": {\"baseColorFactor\": " +
                                    GltfWriter::Numbers({colour.r, colour.g, colour.b, 1}) +
                                    ", \"metallicFactor\": 0, \"roughnessFactor\": 0.5}}");
    // A later mesh whose id was already seen replaces the earlier map entry.
    std::map<std::string, MeshAccessors> accessors;
    for (const MeshData& mesh : scene.meshes)
        accessors[mesh.id] = AddMesh(writer, mesh);
    // A primitive has one material: a glTF mesh per mesh and colour the parts use, over the
    // mesh's accessors.
    std::map<std::pair<std::string, int>, int> meshes;
    // accessors.at throws std::out_of_range when a part names a mesh the scene lacks; a part whose
    // mesh "box" uses colour 2 gets a glTF mesh named "box2".
    auto meshOf = [&](const Part& part) {
        auto found = meshes.find({part.mesh, part.material});
        if (found != meshes.end())
            return found->second;
        const MeshAccessors& a = accessors.at(part.mesh);
        const int mesh = writer.Add(
            "meshes", "{\"name\": \"" + part.mesh + std::to_string(part.material) +
                          "\", \"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(a.positions) +
                          ", \"NORMAL\": " + std::to_string(a.normals) + ", \"TEXCOORD_0\": " +
                          std::to_string(a.coordinates) + "}, \"indices\": " + std::to_string(a.indices) +
                          ", \"material\": " + std::to_string(part.material) + "}]}");
        meshes[{part.mesh, part.material}] = mesh;
        return mesh;
    };

    // Node 0 turns the Z-up parts into glTF's Y up: a quarter turn back about x.
    std::string children = "[1, 2";
    // Children 1 and 2 are the light nodes and 3 + i is part i, true only because the nodes below
    // are added in exactly that order.
    for (size_t i = 0; i < scene.parts.size(); ++i)
        children += ", " + std::to_string(3 + i);
    // (−0.7071, 0, 0, 0.7071) is −90° about x, mapping (x, y, z) to (x, z, −y): a Z-up point (0,
    // 0, 1) lands at (0, 1, 0).
    writer.Add("nodes", "{\"name\": \"" + scene.name + "\", \"rotation\": [-0.70710678, 0, 0, 0.70710678], "
                        "\"children\": " + children + "]}");
    writer.Add("nodes", "{\"name\": \"sun\", \"extensions\": {\"KHR_lights_punctual\": {\"light\": 0}}}");
    writer.Add("nodes", "{\"name\": \"lamp\", \"translation\": [0, 0, 150], "
                        "\"extensions\": {\"KHR_lights_punctual\": {\"light\": 1}}}");
    std::string samplers, channels;
    int sampler = 0;
    // sampler counts the samplers written so far, so each channel names the sampler appended with
    // it.
    auto animate = [&](int node, const char* path, int input, int output) {
        samplers += std::string(samplers.empty() ? "" : ", ") + "{\"input\": " + std::to_string(input) +
                    ", \"output\": " + std::to_string(output) + "}";
        channels += std::string(channels.empty() ? "" : ", ") + "{\"sampler\": " + std::to_string(sampler) +
                    ", \"target\": {\"node\": " + std::to_string(node) + ", \"path\": \"" + path + "\"}}";
        ++sampler;
    };
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        const Part& part = scene.parts[i];
        const int mesh = meshOf(part);
        float q[4];
        Quaternion(part.axis, part.angle, q);
        const std::string placement =
            "\"translation\": " + GltfWriter::Numbers({part.position[0], part.position[1], part.position[2]}) +
            ", \"rotation\": " + GltfWriter::Numbers({q[0], q[1], q[2], q[3]}) +
            ", \"scale\": " + GltfWriter::Numbers({part.scale[0], part.scale[1], part.scale[2]});
        const int node = writer.Add("nodes", "{\"name\": \"part" + std::to_string(i) + "\", \"mesh\": " +
                                                 std::to_string(mesh) + ", " + placement + "}");
        if (part.spinSeconds > 0) {
            // Keys a quarter turn apart, as rotations interpolate along the shorter arc.
            const float turn = 360 * kAnimationSeconds / part.spinSeconds;
            // spinSeconds 12 gives turn = 360 × 144 / 12 = 4320 degrees and 48 segments: 49 keys
            // three seconds apart. A turn that is no multiple of 90 makes each step a little under
            // 90.
            const int segments = int(std::ceil(turn / 90));
            std::vector<float> times, rotations;
            for (int k = 0; k <= segments; ++k) {
                times.push_back(kAnimationSeconds * float(k) / float(segments));
                float key[4];
                // Spinning about the part's own axis only adds to its placement angle, so each key
                // is one quaternion about that axis.
                Quaternion(part.axis, part.angle + turn * float(k) / float(segments), key);
                rotations.insert(rotations.end(), key, key + 4);
            }
            animate(node, "rotation", writer.AddFloats(times, "SCALAR"), writer.AddFloats(rotations, "VEC4"));
        }
        if (part.bobHeight > 0) {
            std::vector<float> times, moves;
            // 145 keys: even seconds at rest, odd seconds bobHeight higher along z; with glTF's
            // default linear interpolation the part rises for one second and sinks the next.
            for (int s = 0; s <= int(kAnimationSeconds); ++s) {
                times.push_back(float(s));
                moves.insert(moves.end(),
                             {part.position[0], part.position[1], part.position[2] + (s % 2 ? part.bobHeight : 0)});
            }
            animate(node, "translation", writer.AddFloats(times, "SCALAR"), writer.AddFloats(moves, "VEC3"));
        }
    }
    // A glTF animation needs at least one channel, so a scene with no moving parts gets none.
    if (!channels.empty())
        writer.Add("animations", "{\"name\": \"parts\", \"samplers\": [" + samplers + "], \"channels\": [" +
                                     channels + "]}");
    writer.Add("scenes", "{\"name\": \"" + scene.name + "\", \"nodes\": [0]}");
    writer.Set("scene", "0");
    return writer.Glb();
}

}  // namespace demogen
