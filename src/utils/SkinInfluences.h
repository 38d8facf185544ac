#pragma once
// SkinInfluences: reduces each vertex's bone influences to the four the skinning programs take
// (N_BLENDINDICES and N_BLENDWEIGHTS, four floats each), for every skin loader alike.
//
// Per vertex: influences of weight 0 are left out; of more than four, the four largest weights
// stay (on equal weights the earlier influence) and the rest are dropped; the weights kept are
// divided by their sum, so they add up to 1. A vertex with no weight at all follows the first
// bone it names (bone 0 when it names none) with weight 1. Unused slots hold bone 0, weight 0,
// so a program never reads past the palette. Bones and weights are checked: a weight that is
// NaN, infinite or negative, or a bone index outside 0 .. boneCount - 1, throws an Exception
// naming the vertex, the bone and the value. The loaders report what was reduced through Log.

#include "core/Array.h"
#include "core/String.h"

namespace Nimbrel::Utils {

class SkinInfluences {
public:
    static constexpr int Count = 4;

    // `boneCount`: the palette's size, which every bone index must stay below.
    explicit SkinInfluences(int boneCount) : boneCount(boneCount) {}

    // One vertex's `count` influences (bone index, weight), written as Count bone indices
    // into `outBones` and Count weights into `outWeights`.
    void Reduce(int vertex, int count, const int* bones, const float* weights, float* outBones, float* outWeights);

    // Vertices that had more than four influences, and vertices without weight.
    int GetReducedCount() const { return reduced; }
    int GetUnweightedCount() const { return unweighted; }
    // A line for each kind of change made, starting with `where`.
    void Log(const String& where, Array<String>& log) const;

private:
    int boneCount;
    int reduced = 0;
    int unweighted = 0;
};

}  // namespace Nimbrel::Utils
