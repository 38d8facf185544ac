#pragma once
// Gltf::SkinBuilder: a glTF model's skins as the scene graph's skeleton and bone nodes.
//
// Every node a skin names among its joints gets a BoneNode below its own transform, so the
// bone records the joint's world matrix; a node that draws a mesh with a skin draws it below a
// SkeletonNode instead of below itself. The scene builder places those skeleton nodes after
// the whole node tree (its bones are traversed first each frame) under the scene's top node, as
// glTF ignores the transform of the node that holds a skinned mesh: the joints alone place it.
// Bone i of a skeleton is joint i of its skin, with inverseBindMatrices' matrix i (the identity
// when the skin has none); the bind-shape matrix is the identity. The skin's `skeleton` node is
// only checked to exist. A node with a skin whose mesh has no joints and weights draws the
// mesh as it is, below itself, with a log line.
//
// Vertices: JOINTS_0 and WEIGHTS_0, and the further sets JOINTS_1, WEIGHTS_1, ..., give each
// vertex up to four influences a set; SkinInfluences keeps the four largest, renormalised, as
// N_BLENDINDICES and N_BLENDWEIGHTS (a log line counts the vertices reduced). A set without
// its partner, and every set after it, is not read (a log line names each attribute).
//
// Throws, naming the skin, node or mesh: a joint or skeleton node that does not exist; more
// joints than SkeletonNode::MaxBones; inverse bind matrices that are not MAT4 floats, not one
// per joint or not finite; a joint that is not in the drawn tree; joints or weights that are
// not VEC4 or not one a vertex; weights that are NaN or negative and joint indices past the
// skin's joints (or past MaxBones, while the mesh's skin is not yet known). Internal to the
// glTF loader.

#include "core/Array.h"
#include "core/Managed.h"
#include "core/String.h"
#include "math/Matrix4.h"
#include "utils/loaders/gltf/AccessorReader.h"
#include "utils/loaders/gltf/TinyGltf.h"
#include "utils/scenegraph/SkeletonNode.h"
#include "utils/scenegraph/TransformNodes.h"

#include <map>
#include <string>
#include <vector>

namespace Nimbrel::Utils::Loaders::Gltf {

class SkinBuilder {
public:
    SkinBuilder(const tinygltf::Model& model, AccessorReader& reader) : model(model), reader(reader) {}

    // Checks every skin and reads its inverse bind matrices.
    void Read();
    // Whether the attribute is a joint or weight set, which ReadInfluences reads.
    static bool IsInfluence(const std::string& name);
    // The primitive's influences reduced to four a vertex (`joints` and `weights`, four floats
    // a vertex each); false when it has no JOINTS_0. The highest joint is noted for the mesh.
    bool ReadInfluences(int mesh, const tinygltf::Primitive& primitive, const String& where, size_t vertexCount,
                        std::vector<float>& joints, std::vector<float>& weights, Array<String>& log);

    // Whether ReadInfluences found joints and weights in a primitive of the mesh.
    bool HasInfluences(int mesh) const { return highestJoint.count(mesh) != 0; }
    bool IsJoint(int node) const { return bones.count(node) != 0; }
    // The joint's bone node, made on the first call (a reference for the caller on each call).
    SceneGraph::BoneNode* TakeBone(int node);
    // A skeleton node of the skin's bones for node `node`, which draws `mesh` with it (one
    // reference for the caller). Throws for a joint that was never built into the tree and for
    // a mesh whose vertices name joints the skin does not have.
    SceneGraph::SkeletonNode* BuildSkeleton(int node, int skin, int mesh);

private:
    const tinygltf::Model& model;
    AccessorReader& reader;
    std::vector<std::vector<Math::Matrix4>> inverseBinds;
    // Joint nodes and their bones (empty until the node is built).
    std::map<int, Managed<SceneGraph::BoneNode>> bones;
    // The highest joint index the vertices of each mesh name, -1 for none.
    std::map<int, int> highestJoint;
};

}  // namespace Nimbrel::Utils::Loaders::Gltf
