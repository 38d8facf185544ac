/*
 * Turns a glTF model's skins into checked inverse bind matrices, per-vertex influences and, on
 * request, bone and skeleton nodes. Read runs first: it validates each skin's joints and skeleton
 * node, adds an empty `bones` entry for every joint node and fills `inverseBinds` with one matrix
 * per joint. ReadInfluences reduces each skinned primitive's joint and weight sets to four
 * influences a vertex, and notes in `highestJoint` the highest joint that primitive's mesh uses.
 * While the node tree is built, TakeBone fills the `bones` entries. BuildSkeleton comes later,
 * checks the noted joint against the skin and gathers the bones in joint order with the matrices
 * Read stored.
 */
#include "utils/loaders/gltf/SkinBuilder.h"

#include "core/Exception.h"
#include "utils/SkinInfluences.h"

#include <algorithm>
#include <cmath>

namespace Nimbrel::Utils::Loaders::Gltf {

void SkinBuilder::Read()
{
    // There is one vector per skin, indexed like model.skins, so BuildSkeleton can index by skin
    // number even for skins that have no matrices.
    inverseBinds.assign(model.skins.size(), {});
    for (size_t s = 0; s < model.skins.size(); ++s) {
        const tinygltf::Skin& skin = model.skins[s];
        const int count = int(skin.joints.size());
        if (count > SceneGraph::SkeletonNode::MaxBones)
            throw Exception(String::Format("Skin %zu: %d joints are more than the %d a skin may have", s, count,
                                           SceneGraph::SkeletonNode::MaxBones));
        for (int joint : skin.joints) {
            if (joint < 0 || size_t(joint) >= model.nodes.size())
                throw Exception(String::Format("Skin %zu: joint node %d does not exist", s, joint));
            // operator[] inserts an empty entry for the joint, which is what IsJoint tests. A node
            // that several skins share gets only one entry, and so one bone.
            bones[joint];
        }
        if (skin.skeleton >= 0 && size_t(skin.skeleton) >= model.nodes.size())
            throw Exception(String::Format("Skin %zu: skeleton node %d does not exist", s, skin.skeleton));
        std::vector<Math::Matrix4>& matrices = inverseBinds[s];
        // Identity comes first, so a skin without an inverseBindMatrices accessor still holds
        // `count` matrices when `continue` skips the rest.
        matrices.assign(size_t(count), Math::Matrix4::Identity());
        if (skin.inverseBindMatrices < 0)
            continue;
        const tinygltf::Accessor& accessor = reader.GetAccessor(skin.inverseBindMatrices);
        if (accessor.type != TINYGLTF_TYPE_MAT4 || accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
            throw Exception(String::Format("Skin %zu: inverse bind matrices (accessor %d) are not MAT4 floats", s,
                                           skin.inverseBindMatrices));
        // An equal count makes `values` exactly 16 floats per joint, so the indexing below stays
        // inside it.
        if (accessor.count != size_t(count))
            throw Exception(String::Format("Skin %zu: %zu inverse bind matrices for %d joints", s, accessor.count,
                                           count));
        std::vector<float> values;
        reader.ReadFloats(skin.inverseBindMatrices, values);
        for (size_t j = 0; j < size_t(count); ++j)
            for (int e = 0; e < 16; ++e) {
                // The 16 floats of matrix j are copied in their stored order, element e to
                // matrices[j][e]. Any single non-finite float rejects the whole skin.
                const float value = values[j * 16 + size_t(e)];
                if (!std::isfinite(value))
                    throw Exception(String::Format("Skin %zu: inverse bind matrix %zu is not finite", s, j));
                matrices[j][e] = value;
            }
    }
}

// The name must be "JOINTS_" or "WEIGHTS_" followed by at least one digit and nothing else.
// "WEIGHTS_12" passes; "JOINTS_" fails the size test; "JOINTS_0A" fails the digit test.
bool SkinBuilder::IsInfluence(const std::string& name)
{
    for (const char* prefix : {"JOINTS_", "WEIGHTS_"}) {
        const size_t length = std::char_traits<char>::length(prefix);
        if (name.size() > length && name.compare(0, length, prefix) == 0 &&
            name.find_first_not_of("0123456789", length) == std::string::npos)
            return true;
    }
    return false;
}

bool SkinBuilder::ReadInfluences(int mesh, const tinygltf::Primitive& primitive, const String& where,
                                 size_t vertexCount, std::vector<float>& joints, std::vector<float>& weights,
                                 Array<String>& log)
{
    // The sets, each of four joints and four weights a vertex, in order from set 0.
    std::vector<std::vector<float>> jointSets, weightSets;
    // Sets are read from 0 for as long as both partners exist. With JOINTS_0, WEIGHTS_0 and
    // JOINTS_1 but no WEIGHTS_1, one set is read.
    for (int set = 0;; ++set) {
        auto joint = primitive.attributes.find("JOINTS_" + std::to_string(set));
        auto weight = primitive.attributes.find("WEIGHTS_" + std::to_string(set));
        if (joint == primitive.attributes.end() || weight == primitive.attributes.end())
            break;
        for (int accessor : {joint->second, weight->second}) {
            // Each accessor must have four components and one element per vertex, so index v * 4 +
            // k below stays within a set.
            if (reader.ComponentCount(accessor) != 4)
                throw Exception(String::Format("Accessor %d: joints and weights are VEC4, in ", accessor) + where);
            if (reader.GetAccessor(accessor).count != vertexCount)
                throw Exception(String::Format("Accessor %d: %zu joints or weights for %zu vertices, in ", accessor,
                                               reader.GetAccessor(accessor).count, vertexCount) +
                                where);
        }
        jointSets.emplace_back();
        weightSets.emplace_back();
        reader.ReadFloats(joint->second, jointSets.back());
        reader.ReadFloats(weight->second, weightSets.back());
    }
    // A joint set without its weights (or the reverse), and the sets after it, skin nothing.
    for (const auto& [name, accessor] : primitive.attributes)
        if (IsInfluence(name) && std::atoi(name.c_str() + name.find('_') + 1) >= int(jointSets.size()))
            log.Add(where + ": attribute " + name.c_str() + " is not read (joints and weights come in pairs)");
    // Without a complete pair, `joints` and `weights` are left untouched and nothing is noted for
    // the mesh, so HasInfluences reports only what other primitives found.
    if (jointSets.empty())
        return false;

    // Every set's influences go to Reduce together; two sets give 8 candidates per vertex.
    const size_t perVertex = jointSets.size() * 4;
    std::vector<int> vertexJoints(perVertex);
    std::vector<float> vertexWeights(perVertex);
    joints.assign(vertexCount * 4, 0.0f);
    weights.assign(vertexCount * 4, 0.0f);
    SkinInfluences influences(SceneGraph::SkeletonNode::MaxBones);
    int highest = -1;
    for (size_t v = 0; v < vertexCount; ++v) {
        for (size_t set = 0; set < jointSets.size(); ++set)
            for (size_t k = 0; k < 4; ++k) {
                // Joint 3.0 becomes 3; joints of 2.5, -1 or 70000 become -1, which Reduce receives
                // unchanged.
                const float joint = jointSets[set][v * 4 + k];
                // Joint indices are unsigned integers; anything else is out of every skin.
                vertexJoints[set * 4 + k] = joint >= 0 && joint < 65536 && joint == std::floor(joint) ? int(joint) : -1;
                vertexWeights[set * 4 + k] = weightSets[set][v * 4 + k];
            }
        try {
            // Reduce writes this vertex's four joints and four weights into its slots of the
            // outputs. Its exceptions are rethrown with `where` in front, so the message names the
            // primitive.
            influences.Reduce(int(v), int(perVertex), vertexJoints.data(), vertexWeights.data(), &joints[v * 4],
                              &weights[v * 4]);
        } catch (const Exception& error) {
            throw Exception(where + ": " + error.GetMessage());
        }
        // Only joints with a positive weight count, so a zero-weight filler index does not fail
        // BuildSkeleton's check.
        for (size_t k = 0; k < 4; ++k)
            if (weights[v * 4 + k] > 0)
                highest = std::max(highest, int(joints[v * 4 + k]));
    }
    influences.Log(where, log);
    // try_emplace starts the mesh at -1. Taking the maximum over the mesh's primitives keeps the
    // highest joint any of them uses, and even a -1 entry makes HasInfluences true.
    int& noted = highestJoint.try_emplace(mesh, -1).first->second;
    noted = std::max(noted, highest);
    return true;
}

// operator[] also inserts a node that Read did not list, after which IsJoint reports it. The bone
// is made once; Share adds a reference that Detach hands to the caller, while the map keeps its
// own.
SceneGraph::BoneNode* SkinBuilder::TakeBone(int node)
{
    Managed<SceneGraph::BoneNode>& bone = bones[node];
    if (!bone)
        bone.Set(new SceneGraph::BoneNode());
    return Share(bone.Get()).Detach();
}

SceneGraph::SkeletonNode* SkinBuilder::BuildSkeleton(int node, int skinIndex, int mesh)
{
    if (skinIndex < 0 || size_t(skinIndex) >= model.skins.size())
        throw Exception(String::Format("Node %d: skin %d does not exist", node, skinIndex));
    const tinygltf::Skin& skin = model.skins[size_t(skinIndex)];
    auto noted = highestJoint.find(mesh);
    // With a skin of 20 joints, a noted joint 19 passes and 20 throws. A mesh with no entry is not
    // checked.
    if (noted != highestJoint.end() && noted->second >= int(skin.joints.size()))
        throw Exception(String::Format("Node %d: mesh %d names joint %d, past the %zu joints of skin %d", node, mesh,
                                       noted->second, skin.joints.size(), skinIndex));
    std::vector<SceneGraph::BoneNode*> skeletonBones;
    for (int joint : skin.joints) {
        // Read inserted every joint, so an entry that is still empty means TakeBone was never
        // called for that node.
        const Managed<SceneGraph::BoneNode>& bone = bones[joint];
        if (!bone)
            throw Exception(String::Format("Skin %d: joint node %d is not in the drawn scene", skinIndex, joint));
        skeletonBones.push_back(bone.Get());
    }
    Managed<SceneGraph::SkeletonNode> skeleton(new SceneGraph::SkeletonNode());
    // Bone i and matrix i both come from joint i of the skin, so the two arrays stay aligned.
    skeleton->SetBones(int(skeletonBones.size()), skeletonBones.data(), inverseBinds[size_t(skinIndex)].data());
    // Detach hands the caller the reference the skeleton was made with.
    return skeleton.Detach();
}

}  // namespace Nimbrel::Utils::Loaders::Gltf
