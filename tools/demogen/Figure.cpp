/*
 * Builds the dancer in two steps: a mesh whose every vertex carries a list of bone weights, then a
 * sine swing per bone sampled at fixed key times. MakeFigure assembles the mesh from tubes and a
 * ball through AddTube and AddBall, which route every vertex through AddVertex so the mesh arrays
 * and the influence lists grow in step. WriteFigureCollada and WriteFigureGlb each build that mesh
 * afresh and write the same bones, weights and keys. COLLADA gets nested joint nodes with rotate
 * angles and row-major inverse binds. glTF gets joint nodes with quaternion rotations,
 * column-major inverse binds and all coordinates turned to Y up.
 */
#include "Figure.h"

#include "writers/ColladaWriter.h"
#include "writers/GltfWriter.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace demogen {

namespace figure_detail {

using Nimbrel::Writers::ColladaMesh;
using Nimbrel::Writers::ColladaWriter;
using Nimbrel::Writers::GltfWriter;
using Influences = std::vector<std::pair<int, float>>;

constexpr float kPi = 3.14159265358979f;
// A swing a bar: four beats at the music's 140 beats a minute.
constexpr float kSwingSeconds = 4 * 60.0f / 140.0f;
// kSwingSeconds is 240 / 140 ≈ 1.714 s, so about 4.7 full swings fit these eight seconds.
constexpr float kShownSeconds = 8.0f;
// With kShownSeconds this gives KeyTimes 8 × 8 + 1 = 65 keys, an eighth of a second apart.
constexpr int kKeysPerSecond = 8;

// One row of the skeleton: parent is the index of an earlier row, or -1 for the root, and head
// also serves as the bind position, so each inverse bind is a translation by minus head.
struct Bone {
    const char* name;
    int parent;
    float head[3];  // where it turns, in the figure's space
    float axis[3];  // what it turns about
    float amplitude;  // degrees
    float phase;      // radians
};

// Parents before children. The arms' shared phase and their mirrored axes flap them together.
const Bone kBones[] = {
    {"pelvis", -1, {0, 0, 42}, {0, 0, 1}, 20, 0},
    {"spine", 0, {0, 0, 58}, {0, 1, 0}, 12, 0.5f},
    {"chest", 1, {0, 0, 74}, {1, 0, 0}, 10, 1.0f},
    {"head", 2, {0, 0, 90}, {0, 1, 0}, 18, 1.5f},
    {"upperarmL", 2, {-10, 0, 85}, {0, 1, 0}, 40, 0},
    {"forearmL", 4, {-30, 0, 85}, {0, 1, 0}, 45, 0.8f},
    {"upperarmR", 2, {10, 0, 85}, {0, -1, 0}, 40, 0},
    {"forearmR", 6, {30, 0, 85}, {0, -1, 0}, 45, 0.8f},
    {"thighL", 0, {-6, 0, 42}, {1, 0, 0}, 25, 0},
    {"shinL", 8, {-6, 0, 22}, {1, 0, 0}, 20, -0.8f},
    {"thighR", 0, {6, 0, 42}, {1, 0, 0}, 25, kPi},
    {"shinR", 10, {6, 0, 22}, {1, 0, 0}, 20, kPi - 0.8f},
};
// Twelve; it also bounds the child scans that rebuild the hierarchy from the parent fields.
constexpr int kBoneCount = int(sizeof kBones / sizeof kBones[0]);

// The bone's turn in degrees at time t.
float Angle(const Bone& bone, float t)
{
    // The phase is counted from FigureStart, so the first key is amplitude × sin(phase): 0 for the
    // pelvis, 18 × sin 1.5 ≈ 17.96 degrees for the head.
    return bone.amplitude * std::sin(2 * kPi * (t - FigureStart) / kSwingSeconds + bone.phase);
}

// Runs from FigureStart to FigureStart + 8, both ends included; both writers share this list so
// their keys agree.
std::vector<float> KeyTimes()
{
    std::vector<float> times;
    for (int k = 0; k <= int(kShownSeconds) * kKeysPerSecond; ++k)
        times.push_back(FigureStart + float(k) / kKeysPerSecond);
    return times;
}

// influences[i] belongs to vertex i, which holds only while every vertex is added through
// AddVertex.
struct FigureMesh {
    ColladaMesh mesh;
    std::vector<Influences> influences;  // one list a vertex
};

// Appends to all four parallel arrays at once, keeping influences.size() equal to VertexCount.
void AddVertex(FigureMesh& figure, const float p[3], const float n[3], float u, float v, const Influences& influences)
{
    figure.mesh.positions.insert(figure.mesh.positions.end(), {p[0], p[1], p[2]});
    figure.mesh.normals.insert(figure.mesh.normals.end(), {n[0], n[1], n[2]});
    figure.mesh.uvs.insert(figure.mesh.uvs.end(), {u, v});
    figure.influences.push_back(influences);
}

unsigned VertexCount(const FigureMesh& figure) { return unsigned(figure.mesh.positions.size() / 3); }

// out must not be a or b, since later components read inputs after earlier ones are written.
void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The influences at fraction f of segment j of a chain of `bones`: the segment's bone, shared
// half and half with the next one at a joint and blended into it over the last 30 %.
Influences ChainInfluences(const std::vector<int>& bones, size_t j, float f)
{
    // Rings sit at f = k / 6, so only f = 5/6 takes this branch: b = 0.5 × (0.833 − 0.7) / 0.3 ≈
    // 0.22 toward the next bone.
    if (f > 0.7f && j + 1 < bones.size()) {
        const float b = 0.5f * (f - 0.7f) / 0.3f;
        return {{bones[j], 1 - b}, {bones[j + 1], b}};
    }
    // f = 0 gives a = 0.5, the even split at a joint, and f = 1/6 gives a ≈ 0.22; the chain's
    // first start (j = 0) keeps a single bone.
    if (f < 0.3f && j > 0) {
        const float a = 0.5f * (0.3f - f) / 0.3f;
        return {{bones[j], 1 - a}, {bones[j - 1], a}};
    }
    return {{bones[j], 1}};
}

// A capped tube of `radius` along the straight chain of `points` (one more than `bones`),
// segment j following bones[j].
void AddTube(FigureMesh& figure, const std::vector<std::array<float, 3>>& points, const std::vector<int>& bones,
             float radius)
{
    // Twelve vertices a ring with no repeated seam vertex, so u stops at 11/12 and the last quad
    // wraps back to slice 0; six rings a segment.
    constexpr int kSlices = 12, kRings = 6;
    const std::array<float, 3>& first = points.front();
    const std::array<float, 3>& last = points.back();
    // The chain is taken as straight, so one direction from first to last serves every ring.
    float d[3] = {last[0] - first[0], last[1] - first[1], last[2] - first[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float& c : d)
        c /= length;
    // e1, e2 and d form a right-handed frame.
    float e1[3] = {1, 0, 0}, e2[3];
    // An x seed would lie almost along an arm's direction and make the cross products vanish, so
    // tubes that run along x seed from z instead.
    if (std::fabs(d[0]) > 0.9f)
        e1[0] = 0, e1[2] = 1;
    // e1 = e2 × d replaces the seed with a vector at right angles to d; for the figure's
    // axis-aligned tubes both come out unit length, e.g. d = (−1, 0, 0) gives e2 = (0, 1, 0), e1 =
    // (0, 0, 1).
    Cross(d, e1, e2);
    Cross(e2, d, e1);

    // First vertex of the first ring; all of this tube's indices are offsets from it.
    const unsigned start = VertexCount(figure);
    auto ring = [&](const float centre[3], float v, const Influences& influences) {
        for (int i = 0; i < kSlices; ++i) {
            const float phi = 2 * kPi * float(i) / kSlices;
            float n[3], p[3];
            for (int c = 0; c < 3; ++c) {
                n[c] = std::cos(phi) * e1[c] + std::sin(phi) * e2[c];
                p[c] = centre[c] + radius * n[c];
            }
            AddVertex(figure, p, n, float(i) / kSlices, v, influences);
        }
    };
    // Counts every ring written, ending at 6 × segments + 1: 19 for the three-segment torso, 13
    // for an arm or leg.
    int rings = 0;
    for (size_t j = 0; j + 1 < points.size(); ++j)
        for (int k = 0; k < kRings; ++k, ++rings) {
            const float f = float(k) / kRings;
            float centre[3];
            for (int c = 0; c < 3; ++c)
                centre[c] = points[j][c] + f * (points[j + 1][c] - points[j][c]);
            // v = ring / (6 × segments), stepping by 1/18 on the torso and reaching 1 only at the
            // end ring.
            ring(centre, float(rings) / float(kRings * (points.size() - 1)), ChainInfluences(bones, j, f));
        }
    // Segments write rings at their starts only, so the chain's final point needs this ring,
    // wholly on the last bone.
    ring(last.data(), 1, {{bones.back(), 1}});
    ++rings;
    for (int r = 0; r + 1 < rings; ++r)
        for (int i = 0; i < kSlices; ++i) {
            // Rings r and r + 1 begin at a and b; each slice's quad a+i0, a+i1, b+i1, b+i0 is
            // split into two triangles.
            const unsigned a = start + unsigned(r * kSlices), b = a + kSlices;
            const unsigned i0 = unsigned(i), i1 = unsigned((i + 1) % kSlices);
            figure.mesh.indices.insert(figure.mesh.indices.end(), {a + i0, a + i1, b + i1, a + i0, b + i1, b + i0});
        }
    // Rounded ends: a fan to a point half a radius beyond each end.
    const unsigned lastRing = start + unsigned((rings - 1) * kSlices);
    float p[3], n[3];
    for (int c = 0; c < 3; ++c)
        p[c] = first[c] - 0.5f * radius * d[c], n[c] = -d[c];
    // Copied rather than referenced: AddVertex pushes onto figure.influences, which may reallocate
    // and leave a reference dangling. The cap point takes the first ring's weights so it moves
    // with the tube's start.
    const Influences firstRing = figure.influences[start];
    const unsigned bottom = VertexCount(figure);
    AddVertex(figure, p, n, 0.5f, 0, firstRing);
    for (int c = 0; c < 3; ++c)
        p[c] = last[c] + 0.5f * radius * d[c], n[c] = d[c];
    const unsigned top = VertexCount(figure);
    AddVertex(figure, p, n, 0.5f, 1, {{bones.back(), 1}});
    // The bottom fan lists start + i1 before start + i0, the reverse of the top fan's ring order,
    // so both caps wind the same way seen from outside.
    for (int i = 0; i < kSlices; ++i) {
        const unsigned i0 = unsigned(i), i1 = unsigned((i + 1) % kSlices);
        figure.mesh.indices.insert(figure.mesh.indices.end(),
                                   {bottom, start + i1, start + i0, top, lastRing + i0, lastRing + i1});
    }
}

// A ball of `radius` about `centre`, following one bone.
void AddBall(FigureMesh& figure, const float centre[3], float radius, int bone)
{
    // Unlike the tube, each row repeats its first vertex at phi = 2π so u reaches 1: 9 × 13 = 117
    // vertices, theta 0 at +z.
    constexpr int kSlices = 12, kStacks = 8;
    const unsigned start = VertexCount(figure);
    for (int j = 0; j <= kStacks; ++j)
        for (int i = 0; i <= kSlices; ++i) {
            const float theta = kPi * float(j) / kStacks, phi = 2 * kPi * float(i) / kSlices;
            const float n[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            const float p[3] = {centre[0] + radius * n[0], centre[1] + radius * n[1], centre[2] + radius * n[2]};
            AddVertex(figure, p, n, float(i) / kSlices, float(j) / kStacks, {{bone, 1}});
        }
    for (int j = 0; j < kStacks; ++j)
        for (int i = 0; i < kSlices; ++i) {
            // Rows are kSlices + 1 apart: b lies under a, c beside b, d beside a. At row 0 a and d
            // are the top pole, at the last row b and c are the bottom pole.
            const unsigned a = start + unsigned(j * (kSlices + 1) + i), b = a + kSlices + 1, c = b + 1, d = a + 1;
            // The poles' corners share a point: one triangle of each quad there.
            if (j > 0)
                figure.mesh.indices.insert(figure.mesh.indices.end(), {a, c, d});
            if (j + 1 < kStacks)
                figure.mesh.indices.insert(figure.mesh.indices.end(), {a, b, c});
        }
}

FigureMesh MakeFigure()
{
    FigureMesh figure;
    figure.mesh.id = "dancer-mesh";
    // Torso from hips (z 36) to neck (z 90), arms along x at shoulder height 85, legs down to the
    // floor; each interior point is the head of the bone that takes over there.
    AddTube(figure, {{0, 0, 36}, {0, 0, 58}, {0, 0, 74}, {0, 0, 90}}, {0, 1, 2}, 9);
    AddTube(figure, {{-8, 0, 85}, {-30, 0, 85}, {-50, 0, 85}}, {4, 5}, 3.5f);
    AddTube(figure, {{8, 0, 85}, {30, 0, 85}, {50, 0, 85}}, {6, 7}, 3.5f);
    AddTube(figure, {{-6, 0, 44}, {-6, 0, 22}, {-6, 0, 0}}, {8, 9}, 4.5f);
    AddTube(figure, {{6, 0, 44}, {6, 0, 22}, {6, 0, 0}}, {10, 11}, 4.5f);
    const float head[3] = {0, 0, 100};
    // Centre z 100 and radius 9 put the figure's top at z 109.
    AddBall(figure, head, 9, 3);
    return figure;
}

const float kColour[3] = {0.95f, 0.55f, 0.2f};

// glTF's Y up: (x, y, z) -> (x, z, -y).
void ToYUp(const float in[3], float out[3])
{
    // in must not be out: out[1] is written before in[1] is read for out[2].
    out[0] = in[0], out[1] = in[2], out[2] = -in[1];
}

}  // namespace figure_detail

using namespace figure_detail;

std::string WriteFigureCollada(const std::string& texture)
{
    ColladaWriter writer(5);
    writer.SetAuthoringTool("demogen");
    writer.SetSceneName("figure");
    writer.AddImage("pattern", texture);
    // Diffuse is the figure colour; the reflective slot samples through texture coordinate set uv.
    writer.AddEffect("dancer-fx",
                     "<phong><diffuse><color sid=\"diffuse\">" +
                         writer.Numbers({kColour[0], kColour[1], kColour[2], 1}) +
                         "</color></diffuse><specular><color sid=\"specular\">0.5 0.5 0.5 1</color></specular>"
                         "<shininess><float>24</float></shininess>"
                         "<reflective><texture texture=\"sampler\" texcoord=\"uv\"/></reflective></phong>",
                     "pattern");
    writer.AddMaterial("dancer-m", "dancer-fx");
    // MakeFigure has no inputs, so both writers start from identical meshes.
    const FigureMesh figure = MakeFigure();
    writer.AddMesh(figure.mesh);

    std::vector<std::string> joints;
    std::vector<float> inverseBinds;
    for (const Bone& bone : kBones) {
        joints.push_back(bone.name);
        const float* h = bone.head;
        // Row-major, as COLLADA writes matrices: identity with minus the head in the fourth
        // column, giving coordinates relative to the joint's head.
        inverseBinds.insert(inverseBinds.end(), {1, 0, 0, -h[0], 0, 1, 0, -h[1], 0, 0, 1, -h[2], 0, 0, 0, 1});
    }
    // Joints, inverse binds and influences all follow kBones order, so influence bone numbers
    // index the joint list directly.
    writer.AddSkin("dancer-skin", figure.mesh.id, joints, inverseBinds, figure.influences);

    const std::vector<float> times = KeyTimes();
    for (const Bone& bone : kBones) {
        std::vector<float> angles;
        for (float t : times)
            angles.push_back(Angle(bone, t));
        const std::string node = std::string("dancer-") + bone.name;
        // Targets the ANGLE of the rotate with sid swing inside node dancer-<name>, one value per
        // key time.
        writer.AddLinearAnimation(node + "-swing", node + "/swing.ANGLE", times, angles, 1);
    }

    // The joints as nested nodes, each placed at its head relative to its parent's.
    auto joint = [&](auto&& self, int index) -> std::string {
        const Bone& bone = kBones[index];
        // The root has no parent, so its translate is its whole head, (0, 0, 42) for the pelvis.
        const float* parent = bone.parent >= 0 ? kBones[bone.parent].head : nullptr;
        const float* h = bone.head;
        std::string out = std::string("<node id=\"dancer-") + bone.name + "\" sid=\"" + bone.name + "\" name=\"" +
                          bone.name + "\" type=\"JOINT\"><translate sid=\"translate\">" +
                          writer.Numbers({h[0] - (parent ? parent[0] : 0), h[1] - (parent ? parent[1] : 0),
                                          h[2] - (parent ? parent[2] : 0)}) +
                          "</translate><rotate sid=\"swing\">" +
                          writer.Numbers({bone.axis[0], bone.axis[1], bone.axis[2], Angle(bone, FigureStart)}) +
                          "</rotate>";
        for (int child = 0; child < kBoneCount; ++child)
            if (kBones[child].parent == index)
                out += self(self, child);
        return out + "</node>";
    };
    // dancer-pelvis is the id the joint lambda gives the root, named as the skin's skeleton; the
    // joint tree is a separate top-level node.
    writer.AddNode("<node id=\"dancer\" name=\"dancer\">" +
                   ColladaWriter::InstanceSkin("dancer-skin", "dancer-pelvis", "dancer-m") + "</node>");
    writer.AddNode(joint(joint, 0));
    return writer.Text();
}

std::vector<uint8_t> WriteFigureGlb()
{
    GltfWriter writer;
    writer.SetGenerator("demogen");
    writer.Add("materials", "{\"pbrMetallicRoughness\": {\"baseColorFactor\": " +
                                GltfWriter::Numbers({kColour[0], kColour[1], kColour[2], 1}) +
                                ", \"metallicFactor\": 0, \"roughnessFactor\": 0.5}}");
    FigureMesh figure = MakeFigure();
    std::vector<float>& positions = figure.mesh.positions;
    std::vector<float>& normals = figure.mesh.normals;
    // Converted in place; p and n are copied out first because ToYUp cannot read and write the
    // same floats.
    for (size_t i = 0; i < positions.size(); i += 3) {
        const float p[3] = {positions[i], positions[i + 1], positions[i + 2]};
        const float n[3] = {normals[i], normals[i + 1], normals[i + 2]};
        ToYUp(p, &positions[i]);
        ToYUp(n, &normals[i]);
    }
    std::vector<uint8_t> joints;
    std::vector<float> weights;
    // glTF takes four joint and weight slots a vertex; the figure uses at most two, and empty
    // slots get joint 0 with weight 0 so they add nothing.
    for (const Influences& vertex : figure.influences)
        for (size_t k = 0; k < 4; ++k) {
            joints.push_back(k < vertex.size() ? uint8_t(vertex[k].first) : 0);
            weights.push_back(k < vertex.size() ? vertex[k].second : 0);
        }
    const int vertexCount = int(figure.influences.size());
    const int positionAccessor = writer.AddFloats(positions, "VEC3");
    const int normalAccessor = writer.AddFloats(normals, "VEC3");
    // 5121 is glTF's unsigned-byte component type, matching the uint8_t joints, which fit as there
    // are twelve bones.
    const int jointAccessor = writer.AddAccessor(writer.AddBufferView(joints), 5121, vertexCount, "VEC4");
    const int weightAccessor = writer.AddFloats(weights, "VEC4");
    const int indexAccessor =
        writer.AddIndices(std::vector<uint32_t>(figure.mesh.indices.begin(), figure.mesh.indices.end()));
    writer.Add("meshes", "{\"name\": \"dancer\", \"primitives\": [{\"attributes\": {\"POSITION\": " +
                             std::to_string(positionAccessor) + ", \"NORMAL\": " + std::to_string(normalAccessor) +
                             ", \"JOINTS_0\": " + std::to_string(jointAccessor) + ", \"WEIGHTS_0\": " +
                             std::to_string(weightAccessor) + "}, \"indices\": " + std::to_string(indexAccessor) +
                             ", \"material\": 0}]}");

    // Nodes 0 to 11 are the bones, in their order; node 12 holds the skinned mesh.
    std::vector<float> inverseBinds;
    std::string jointList;
    const std::vector<float> times = KeyTimes();
    const int timeAccessor = writer.AddFloats(times, "SCALAR");
    std::string samplers, channels;
    for (int index = 0; index < kBoneCount; ++index) {
        const Bone& bone = kBones[index];
        float head[3], parent[3] = {0, 0, 0}, axis[3];
        ToYUp(bone.head, head);
        if (bone.parent >= 0)
            ToYUp(kBones[bone.parent].head, parent);
        ToYUp(bone.axis, axis);
        // Column-major, as glTF stores matrices, so minus the Y-up head sits in the last four
        // floats.
        inverseBinds.insert(inverseBinds.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -head[0], -head[1], -head[2], 1});
        std::string children;
        for (int child = 0; child < kBoneCount; ++child)
            if (kBones[child].parent == index)
                children += (children.empty() ? "" : ", ") + std::to_string(child);
        // Translation is head minus the parent's head after both turn to Y up; the root's parent
        // stays zero, putting the pelvis at (0, 42, 0).
        writer.Add("nodes", std::string("{\"name\": \"") + bone.name + "\", \"translation\": " +
                                GltfWriter::Numbers({head[0] - parent[0], head[1] - parent[1], head[2] - parent[2]}) +
                                (children.empty() ? "" : ", \"children\": [" + children + "]") + "}");
        jointList += (jointList.empty() ? "" : ", ") + std::to_string(index);
        std::vector<float> turns;
        for (float t : times) {
            // Half the angle in radians; bone axes are unit length so no normalising is needed.
            // For 40 degrees half ≈ 0.349 and w = cos 0.349 ≈ 0.94.
            const float half = Angle(bone, t) * kPi / 360, s = std::sin(half);
            turns.insert(turns.end(), {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(half)});
        }
        const int turnAccessor = writer.AddFloats(turns, "VEC4");
        samplers += (samplers.empty() ? "" : ", ") + std::string("{\"input\": ") + std::to_string(timeAccessor) +
                    ", \"output\": " + std::to_string(turnAccessor) + "}";
        // One sampler per bone in order, so sampler, node and bone index are the same number.
        channels += (channels.empty() ? "" : ", ") + std::string("{\"sampler\": ") + std::to_string(index) +
                    ", \"target\": {\"node\": " + std::to_string(index) + ", \"path\": \"rotation\"}}";
    }
    const int bindAccessor = writer.AddFloats(inverseBinds, "MAT4");
    // Skeleton 0 is the pelvis, root of the joint tree.
    writer.Add("skins", "{\"name\": \"dancer\", \"joints\": [" + jointList + "], \"skeleton\": 0, "
                        "\"inverseBindMatrices\": " + std::to_string(bindAccessor) + "}");
    writer.Add("nodes", R"({"name": "dancer", "mesh": 0, "skin": 0})");
    writer.Add("animations",
               "{\"name\": \"dance\", \"samplers\": [" + samplers + "], \"channels\": [" + channels + "]}");
    // Two roots: the joint tree and the node holding the mesh.
    writer.Add("scenes", R"({"name": "figure", "nodes": [0, 12]})");
    writer.Set("scene", "0");
    return writer.Glb();
}

}  // namespace demogen
