#pragma once
// MorphWeights: the morph targets active for the geometry being drawn, pushed on the render
// state's `morphWeights` by a morph node and set by State::Begin as the automatic parameters
// "MorphWeights" and "MorphTargets" (each a float4[2]: eight values, unused ones 0).
//
// A morphed vertex is its base plus the weighted deltas of the active targets:
//   position = base + sum over k < count of weights[k] * delta(targets[k])
// and likewise for normals and tangents. At most MaxActive targets take part in one draw, the
// number a morphing program blends: when more have a weight, the MaxActive of the largest
// magnitude win (the lower target on a tie) and the rest are left out of that frame's pose.
// Targets of weight 0 or of a weight that is not finite are inactive.
//
// Active targets are listed in ascending target order; `targets` holds each one's index in the
// geometry's targets as a float, so a program reads both arrays the same way.

namespace Nimbrel::Utils {

struct MorphWeights {
    static constexpr int MaxActive = 8;

    int count = 0;
    float weights[MaxActive] = {};
    float targets[MaxActive] = {};

    // The active targets among `weightCount` weights, one per target in target order.
    // Allocates nothing.
    static MorphWeights Select(int weightCount, const float* weights);
};

}  // namespace Nimbrel::Utils
