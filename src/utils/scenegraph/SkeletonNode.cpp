/*
 * Checks and stores a skin's bones and inverse-bind matrices, folds the bind-shape matrix into
 * them ahead of time, and on each traversal turns the bones' recorded world matrices into the
 * palette it pushes for its children. SetBones and SetBindShapeMatrix both end in UpdateBindings,
 * so `bindings` keeps one entry per inverse-bind matrix. Traverse reads `bindings` and `palette`
 * by the same index, and SetBones sizes both to the bone count.
 */
#include "utils/scenegraph/SkeletonNode.h"

#include "core/Exception.h"
#include "core/String.h"
#include "utils/ScopedPush.h"
#include "utils/State.h"

#include <cmath>

namespace Nimbrel::Utils::SceneGraph {

void SkeletonNode::SetBones(int count, BoneNode* const* given, const Math::Matrix4* inverseBinds)
{
    if (count < 0 || count > MaxBones)
        throw Exception(String::Format("SkeletonNode: a skin of %d bones is more than the %d the skinned programs take",
                                       count, MaxBones));
    for (int i = 0; i < count; ++i) {
        if (!given[i])
            throw Exception(String::Format("SkeletonNode: bone %d is null", i));
        if (given[i]->Contains(this))
            throw Exception(String::Format("SkeletonNode: bone %d holds its own skeleton", i));
        // Each matrix is checked as its 16 elements, so a single NaN or infinity in any bone
        // rejects the whole call.
        for (int e = 0; e < 16; ++e)
            if (!std::isfinite(inverseBinds[i][e]))
                throw Exception(String::Format("SkeletonNode: inverse bind matrix %d is not finite", i));
    }
    // Every check above runs before any member changes, so a rejected call leaves the previous
    // bones, matrices and palette as they were.
    Array<Managed<BoneNode>> newBones;
    Array<Math::Matrix4> newInverses;
    newBones.Reserve(count);
    newInverses.Reserve(count);
    for (int i = 0; i < count; ++i) {
        newBones.Add(Share(given[i]));
        newInverses.Add(inverseBinds[i]);
    }
    bones = std::move(newBones);
    inverseBindMatrices = std::move(newInverses);
    palette.SetSize(count);
    UpdateBindings();
}

void SkeletonNode::SetBindShapeMatrix(const Math::Matrix4& matrix)
{
    bindMatrix = matrix;
    UpdateBindings();
}

void SkeletonNode::UpdateBindings()
{
    bindings.SetSize(inverseBindMatrices.Count());
    for (int i = 0; i < bindings.Count(); ++i)
        bindings[i] = inverseBindMatrices[i] * bindMatrix;
}

void SkeletonNode::Traverse(State& state)
{
    // This is S, the world the skeleton stands in. Inverting it once per traversal takes each
    // bone's world matrix back into the skeleton's space.
    Math::Matrix4 toSkeleton = state.worlds.Top();
    toSkeleton.Invert();
    const int count = bones.Count();
    for (int i = 0; i < count; ++i) {
        const BoneNode& bone = *bones[i];
        if (!bone.WasTraversed())
            throw Exception(String::Format("SkeletonNode: bone %d was not traversed before its skeleton", i));
        // With parent-times-local order, the rightmost factor acts first: bindings[i] (inverse
        // bind times bind shape), then the bone's world, then inverse(S).
        palette[i] = toSkeleton * bone.GetWorldMatrix() * bindings[i];
    }
    // The palette is visible only to the children and is popped when `pushed` goes out of scope;
    // count is at most MaxBones.
    ScopedPush<BonePalette> pushed(state.bonePalettes, BonePalette{GetPalette(), count});
    TraverseChildren(state);
}

}  // namespace Nimbrel::Utils::SceneGraph
