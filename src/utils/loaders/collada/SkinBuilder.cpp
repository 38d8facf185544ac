/*
 * Finds the document nodes that skins use as joints, gives each one a bone node, and builds
 * skinned meshes and skeleton nodes for skin instances. Prepare walks the shown scene, visiting
 * each node once through its children and instanced nodes, and records every joint a skin instance
 * names in `bones` with no bone yet. TakeBone then gives each recorded node one BoneNode as the
 * tree is built. BuildSkeleton collects those bones, so Prepare and the tree's TakeBone calls must
 * run before it. SkinnedMesh adds four joint indices and four weights per vertex to a new mesh
 * built from the deformed one.
 */
#include "utils/loaders/collada/SkinBuilder.h"

#include "core/Exception.h"
#include "utils/SkinInfluences.h"

#include <algorithm>
#include <cmath>

namespace Nimbrel::Utils::Loaders::COLLADA {

namespace collada_skin_detail {

// The first node with the sid at or below `node`, null when none is.
const Node* FindSid(const Node& node, const String& sid, int depth)
{
    if (node.sid == sid)
        return &node;
    // The node itself is still checked past depth 1024; only its children go unsearched, which
    // bounds the recursion on very deep trees.
    if (depth > 1024)
        return nullptr;
    for (const Managed<Node>& child : node.children)
        if (const Node* found = FindSid(*child, sid, depth + 1))
            return found;
    return nullptr;
}

}  // namespace collada_skin_detail

using namespace collada_skin_detail;

const Skin* SkinBuilder::SkinOf(const Batch& batch) const
{
    // Entries with `morph` set return null as well, so only real skins reach the joint and weight
    // code.
    const Skin* skin = document.skins.Find(batch.url);
    // Without joints or weights there is nothing to skin with: such a skin draws as its mesh.
    if (!skin || skin->morph || !skin->joints || !skin->jointInput || !skin->weightInput)
        return nullptr;
    return skin;
}

void SkinBuilder::Prepare(const Scene& shown)
{
    scene = &shown;
    for (const Managed<Node>& node : shown.nodes)
        Visit(*node);
}

void SkinBuilder::Visit(const Node& node)
{
    // Each node is visited once, because instance_node may reach a node several times or lead back
    // into itself; the set keeps the walk finite.
    if (!visited.insert(&node).second)
        return;
    for (const Managed<Batch>& batch : node.batches)
        if (const Skin* skin = SkinOf(*batch))
            for (const Node* joint : JointsOf(*batch, *skin))
                bones[joint];
    for (const Managed<Node>& child : node.children)
        Visit(*child);
    for (const String& id : node.instancedNodes)
        if (const Node* instanced = document.nodes.Find(id))
            Visit(*instanced);
}

std::vector<const Node*> SkinBuilder::JointsOf(const Batch& batch, const Skin& skin) const
{
    const Array<String>& names = skin.joints->names;
    if (names.Count() > SceneGraph::SkeletonNode::MaxBones)
        throw Exception(String::Format("Skin '%s': %d joints are more than the %d a skin may have", skin.id.CStr(),
                                       names.Count(), SceneGraph::SkeletonNode::MaxBones));
    std::vector<const Node*> joints;
    for (const String& name : names) {
        // A joint name is looked up first as a sid below the instance's skeleton roots, in their
        // order, then as a sid below each top-level node of the prepared scene, and last as a
        // document node id; the first hit wins.
        const Node* found = nullptr;
        for (const String& root : batch.skeletons) {
            if (const Node* start = document.nodes.Find(root))
                found = FindSid(*start, name, 0);
            if (found)
                break;
        }
        for (int i = 0; !found && scene && i < scene->nodes.Count(); ++i)
            found = FindSid(*scene->nodes[i], name, 0);
        if (!found)
            found = document.nodes.Find(name);
        if (!found)
            throw Exception("Skin '" + skin.id + "': joint '" + name + "' names no node");
        joints.push_back(found);
    }
    return joints;
}

SceneGraph::BoneNode* SkinBuilder::TakeBone(const Node* node)
{
    auto found = bones.find(node);
    // Returns null for nodes no skin uses as a joint, and for a joint that already has its bone,
    // so each joint gets one bone even when the tree meets its node again.
    if (found == bones.end() || found->second)
        return nullptr;
    found->second.Set(new SceneGraph::BoneNode());
    // The map keeps one reference and the caller gets a second.
    return Share(found->second.Get()).Detach();
}

Mesh* SkinBuilder::SkinnedMesh(const Skin& skin, const String& meshId) const
{
    const Mesh* mesh = document.meshes.Find(meshId);
    const Mesh::Attribute* positions = nullptr;
    // Positions are the first attribute of semantic 0; a missing mesh leaves them null, and the
    // check below throws.
    for (int a = 0; mesh && a < mesh->GetAttributeCount(); ++a)
        if (mesh->GetAttribute(a)->semantic == 0 && !positions)
            positions = mesh->GetAttribute(a);
    if (!positions || positions->components <= 0)
        throw Exception("Skin '" + skin.id + "': its mesh '" + meshId + "' has no positions");
    // For example, 30 position values of 3 components give 10 vertices, and vcount must then list
    // exactly 10 counts.
    const int vertexCount = positions->values.Count() / positions->components;
    if (skin.vcount.Count() != vertexCount)
        throw Exception(String::Format("Skin '%s': vertex weights for %d vertices, its mesh has %d", skin.id.CStr(),
                                       skin.vcount.Count(), vertexCount));
    const int jointCount = skin.joints->names.Count();
    const Array<float>& weightValues = skin.weightInput->floats;
    // Each influence takes `stride` entries of v: with jointOffset 0 and weightOffset 1 the stride
    // is 2, so vcount [2, 1] reads v[0..3] for vertex 0 and v[4..5] for vertex 1, which needs at
    // least 6 entries.
    const int stride = std::max(skin.jointOffset, skin.weightOffset) + 1;
    // Semantic 2 holds four joint indices and semantic 1 four weights per vertex, both indexed
    // like the positions.
    Managed<Mesh::Attribute> indices(new Mesh::Attribute(2, positions->indexOffset, 4));
    Managed<Mesh::Attribute> weights(new Mesh::Attribute(1, positions->indexOffset, 4));
    indices->values.SetSize(vertexCount * 4);
    weights->values.SetSize(vertexCount * 4);
    SkinInfluences influences(jointCount);
    std::vector<int> vertexJoints;
    std::vector<float> vertexWeights;
    int64_t at = 0;
    for (int v = 0; v < vertexCount; ++v) {
        const int count = skin.vcount[v];
        // `at` is 64-bit, so a huge count cannot overflow this bound check before v is read.
        if (count < 0 || at + int64_t(count) * stride > skin.v.Count())
            throw Exception(String::Format("Skin '%s': the v list ends before vertex %d's %d influences", skin.id.CStr(),
                                           v, count));
        vertexJoints.resize(size_t(count));
        vertexWeights.resize(size_t(count));
        for (int k = 0; k < count; ++k, at += stride) {
            vertexJoints[size_t(k)] = skin.v[int(at) + skin.jointOffset];
            const int weight = skin.v[int(at) + skin.weightOffset];
            if (weight < 0 || weight >= weightValues.Count())
                throw Exception(String::Format("Skin '%s': vertex %d names weight %d of %d", skin.id.CStr(), v, weight,
                                               weightValues.Count()));
            vertexWeights[size_t(k)] = weightValues[weight];
        }
        try {
            // Reduce fits the vertex's `count` influences into its four slots; its errors are
            // rethrown with the skin's id in front.
            influences.Reduce(v, count, vertexJoints.data(), vertexWeights.data(), &indices->values[v * 4],
                              &weights->values[v * 4]);
        } catch (const Exception& error) {
            throw Exception("Skin '" + skin.id + "': " + error.GetMessage());
        }
    }

    Managed<Mesh> skinned(new Mesh());
    // The new mesh gets the source mesh's attributes, index data and submeshes plus the two new
    // attributes; the source mesh itself is not changed here.
    for (int a = 0; a < mesh->GetAttributeCount(); ++a)
        skinned->AddAttribute(mesh->GetAttribute(a));
    skinned->AddAttribute(indices.Get());
    skinned->AddAttribute(weights.Get());
    skinned->SetIndexStride(mesh->GetIndexStride());
    skinned->SetIndexCount(mesh->GetIndexCount());
    std::copy_n(mesh->GetIndices(), mesh->GetIndexCount(), skinned->GetIndices());
    for (int s = 0; s < mesh->GetSubMeshCount(); ++s)
        skinned->AddSubMesh(mesh->GetSubMesh(s));
    return skinned.Detach();
}

SceneGraph::SkeletonNode* SkinBuilder::BuildSkeleton(const Batch& batch, const Skin& skin)
{
    const std::vector<const Node*> joints = JointsOf(batch, skin);
    const int count = int(joints.size());
    const Source* source = skin.inverseBindMatrices;
    // Only whole 16-value groups after the source's offset count, and a negative remainder counts
    // as none; matrices beyond the joint count are ignored.
    const int64_t given = source ? std::max(0, source->floats.Count() - source->offset) / 16 : 0;
    if (given < count)
        throw Exception(String::Format("Skin '%s': %lld inverse bind matrices for %d joints", skin.id.CStr(),
                                       static_cast<long long>(given), count));
    std::vector<SceneGraph::BoneNode*> skeletonBones;
    std::vector<Math::Matrix4> inverseBinds(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j) {
        // Each joint must have received its bone from TakeBone while the tree was built, so a
        // joint outside the drawn tree throws.
        const Managed<SceneGraph::BoneNode>& bone = bones[joints[size_t(j)]];
        if (!bone)
            throw Exception("Skin '" + skin.id + "': joint '" + skin.joints->names[j] + "' is not in the drawn scene");
        skeletonBones.push_back(bone.Get());
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                const float value = source->floats[source->offset + j * 16 + row * 4 + column];
                if (!std::isfinite(value))
                    throw Exception(String::Format("Skin '%s': inverse bind matrix %d is not finite", skin.id.CStr(), j));
                // The file's row-major (row, column) element lands at the engine's column-major
                // index column * 4 + row: file element 3 (row 0, column 3) goes to index 12.
                inverseBinds[size_t(j)][column * 4 + row] = value;
            }
    }
    Math::Matrix4 bindShape;
    // A bind shape matrix of any other length leaves bindShape as the default-constructed Matrix4.
    if (skin.bindShapeMatrix.Count() == 16)
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                bindShape[column * 4 + row] = skin.bindShapeMatrix[row * 4 + column];
    Managed<SceneGraph::SkeletonNode> skeleton(new SceneGraph::SkeletonNode());
    skeleton->SetBones(count, skeletonBones.data(), inverseBinds.data());
    skeleton->SetBindShapeMatrix(bindShape);
    return skeleton.Detach();
}

}  // namespace Nimbrel::Utils::Loaders::COLLADA
