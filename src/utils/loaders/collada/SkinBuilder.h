#pragma once
// COLLADA::SkinBuilder: the skins a visual scene instances (instance_controller of a skin) as
// the scene graph's skeleton and bone nodes.
//
// Joints. A skin's JOINT source names its joints: by sid, looked up below each node its
// instance's <skeleton> elements name (in their order), else through the whole visual scene;
// or, failing that, by node id (an IDREF_array). Each joint node gets a BoneNode below its
// transformations when the tree is built, so the bone records the joint's world matrix; a node
// the tree builds twice (instance_node) keeps the bone of its first building. Bone i of the
// skeleton is joint i with INV_BIND_MATRIX i (row-major in the file, turned column-major), and
// the skin's bind_shape_matrix is the skeleton's bind-shape matrix. As in glTF, the transform of
// the node that holds the instance does not move the skin: the scene builder places skeleton
// nodes under the scene's top node, after the whole tree.
//
// Vertices. vertex_weights gives each vertex of the mesh's <vertices> (its positions) a list of
// (joint, weight) pairs; SkinInfluences keeps the four largest, renormalised, as
// N_BLENDINDICES and N_BLENDWEIGHTS attributes indexed like the positions, so the mesh's
// conversion to one index per vertex carries them. A skin of a morph is drawn from the morph's
// base mesh, and the scene builder gives it the morph's deltas. The skinned mesh is a geometry
// of its own (the skin's id), apart from the mesh's.
//
// Throws, naming the skin: a joint that names no node, more joints than
// SkeletonNode::MaxBones, inverse bind matrices that are not 16 values per joint or not
// finite, vertex weights for another number of vertices than the mesh's positions, a v list
// shorter than its vcounts need, a joint or weight index past its source, weights that are NaN
// or negative. Internal to the COLLADA loader.

#include "core/Array.h"
#include "core/Managed.h"
#include "core/String.h"
#include "utils/Mesh.h"
#include "utils/loaders/collada/Document.h"
#include "utils/scenegraph/SkeletonNode.h"
#include "utils/scenegraph/TransformNodes.h"

#include <map>
#include <set>
#include <vector>

namespace Nimbrel::Utils::Loaders::COLLADA {

class SkinBuilder {
public:
    explicit SkinBuilder(const Document& document) : document(document) {}

    // Finds the skins the scene's nodes instance and their joints.
    void Prepare(const Scene& scene);
    bool IsJoint(const Node* node) const { return bones.count(node) != 0; }
    // The joint's bone node, made on the first call; null once made (a node built again keeps
    // its first bone). One reference for the caller.
    SceneGraph::BoneNode* TakeBone(const Node* node);
    // The skin of the instance, null when the instance names none.
    const Skin* SkinOf(const Batch& batch) const;
    // The skinned mesh of the instance's skin over the mesh `meshId` (one reference for the
    // caller).
    Mesh* SkinnedMesh(const Skin& skin, const String& meshId) const;
    // The skeleton node of the instance's skin (one reference for the caller).
    SceneGraph::SkeletonNode* BuildSkeleton(const Batch& batch, const Skin& skin);

private:
    // The joints of the instance's skin, resolved.
    std::vector<const Node*> JointsOf(const Batch& batch, const Skin& skin) const;
    void Visit(const Node& node);

    const Document& document;
    const Scene* scene = nullptr;
    std::map<const Node*, Managed<SceneGraph::BoneNode>> bones;
    // The nodes Prepare visited, each once however often instance_node draws it.
    std::set<const Node*> visited;
};

}  // namespace Nimbrel::Utils::Loaders::COLLADA
