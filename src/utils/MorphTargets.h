#pragma once
// MorphTargets: the targets of a morphing geometry, each a set of per-vertex deltas added to
// the base geometry's positions, normals and tangents in proportion to the target's weight
// (see MorphWeights for which targets take part in a draw).
//
// Deltas are three floats a vertex, target after target, one array per kind; a kind no target
// gives is absent (GetDeltas returns null), a kind some targets give is 0 for the others. The
// loaders fill a geometry's targets once, as they fill the geometry.
//
// Limits: at most MaxTargets targets; every delta finite. Both refusals are Exceptions naming
// the count or the target, kind and vertex.

#include "core/Array.h"
#include "core/Object.h"

namespace Nimbrel::Utils {

class MorphTargets : public Object {
public:
    static constexpr int MaxTargets = 256;
    enum Kind : int { KindPosition, KindNormal, KindTangent, KindCount };

    // Throws "MorphTargets: N targets, more than the 256 a morph takes" above MaxTargets,
    // "MorphTargets: N targets of M vertices" for a negative count and "... are too many" when
    // one kind's deltas would pass 2^31 - 1 floats.
    MorphTargets(int targetCount, int vertexCount);

    int GetTargetCount() const { return targetCount; }
    int GetVertexCount() const { return vertexCount; }

    // Copies the vertex count x 3 deltas of one kind of one target. Throws "MorphTargets:
    // target T's <kind> delta of vertex V is not finite" (kind "position", "normal" or
    // "tangent") and, for a target or kind out of range, "MorphTargets: no target T".
    void SetDeltas(int target, Kind kind, const float* deltas);
    // The target's vertex count x 3 deltas of the kind, or null when no target has the kind.
    const float* GetDeltas(int target, Kind kind) const;
    bool Has(Kind kind) const { return deltas[kind].Count() > 0; }

private:
    int targetCount;
    int vertexCount;
    Array<float> deltas[KindCount];
};

}  // namespace Nimbrel::Utils
