#pragma once
// SceneGraph::SkeletonNode: a skin. It names its bones (BoneNodes standing elsewhere in the
// tree), keeps the bind-shape matrix and one inverse-bind matrix per bone, and, when traversed,
// computes the bone palette and pushes it on the state's `bonePalettes` for its children, the
// skinned geometry (material and draw-geometry nodes), which the top effect then draws with it
// as the "Bones" automatic parameter.
//
// Palette: with S the world matrix the skeleton is traversed with (the top of `worlds`), bone i
// gets inverse(S) * world(bone i) * inverseBind(i) * bindShape, so a vertex blended by its
// weights lands in the skeleton's space and the children's World (S) takes it to the world.
// A singular S is used as it is, as the matrix inversion leaves it.
//
// Contract: every bone is traversed before its skeleton in the same frame (the loaders place
// skeleton nodes after the trees that hold their bones); a bone never traversed ends the
// traversal in an Exception naming it, one traversed only in an earlier frame gives that
// frame's pose. The skeleton holds a counted reference to each bone, so it must not stand
// below one of them: SetBones refuses a bone that already holds the skeleton.
//
// Limits: at most MaxBones bones, the size of the "Bones" array of the engine's skinned
// programs. The palette is allocated by SetBones; traversal allocates nothing.

#include "core/Array.h"
#include "core/Managed.h"
#include "math/Matrix4.h"
#include "utils/scenegraph/Node.h"
#include "utils/scenegraph/TransformNodes.h"

namespace Nimbrel::Utils::SceneGraph {

class SkeletonNode : public Node {
public:
    static constexpr int MaxBones = 64;

    int GetType() override { return NodeTypeSkeleton; }
    // Throws "SkeletonNode: bone N was not traversed before its skeleton" (see above).
    void Traverse(State& state) override;

    // The bones (a counted reference each) with their inverse-bind matrices, replacing any
    // before. Throws, naming the count or the bone, for more than MaxBones bones, a null bone,
    // a bone that holds this skeleton and an inverse-bind matrix that is not finite.
    void SetBones(int count, BoneNode* const* bones, const Math::Matrix4* inverseBindMatrices);
    // The matrix applied to the skin's vertices before the bones (identity by default).
    void SetBindShapeMatrix(const Math::Matrix4& matrix);

    int GetBoneCount() const { return bones.Count(); }
    BoneNode* GetBone(int index) const { return bones[index].Get(); }
    const Math::Matrix4& GetInverseBindMatrix(int index) const { return inverseBindMatrices[index]; }
    const Math::Matrix4& GetBindShapeMatrix() const { return bindMatrix; }
    // The palette of the last traversal, GetBoneCount() matrices.
    const Math::Matrix4* GetPalette() const { return palette.Count() ? &palette[0] : nullptr; }

private:
    void UpdateBindings();

    Array<Managed<BoneNode>> bones;
    Math::Matrix4 bindMatrix;
    Array<Math::Matrix4> inverseBindMatrices;
    // inverseBind(i) * bindShape, kept beside the palette so a traversal multiplies twice.
    Array<Math::Matrix4> bindings;
    Array<Math::Matrix4> palette;
};

}  // namespace Nimbrel::Utils::SceneGraph
