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
//
// On the GPU the deltas are one float texture (GetDeltaTexture), read in the vertex stage by
// the vertex's index: texel (v mod width, block * rows + v / width) holds vertex v's delta of
// block 2 t (target t's position) or 2 t + 1 (its normal), rows = vertices / width rounded up.
// Tangent deltas are not in it: no engine program reads tangents, and a third block a target
// would take half again the texture's rows. Both sides of the texture are at most
// MaxTextureSide texels, which bounds the vertices a morph of many targets may have: width =
// min(vertices, 8192), so 2 x targets x ceil(vertices / 8192) rows must not pass 8192 (256
// targets take up to 131,072 vertices, 8 targets up to 4,194,304). The constructor refuses
// targets that would not fit, so every loader refuses such a morph when it reads it.

#include "core/Array.h"
#include "core/Managed.h"
#include "core/Object.h"

namespace Nimbrel::Graphics {
class Device;
class SamplerState;
class Texture2D;
}  // namespace Nimbrel::Graphics

namespace Nimbrel::Utils {

class MorphTargets : public Object {
public:
    static constexpr int MaxTargets = 256;
    enum Kind : int { KindPosition, KindNormal, KindTangent, KindCount };

    // Throws "MorphTargets: N targets, more than the 256 a morph takes" above MaxTargets,
    // "MorphTargets: N targets of M vertices" for a negative count, "... are too many" when
    // one kind's deltas would pass 2^31 - 1 floats and "MorphTargets: N targets of M vertices
    // need a delta texture of W x H texels, more than 8192 a side" when their texture would not
    // fit.
    MorphTargets(int targetCount, int vertexCount);
    ~MorphTargets() override;

    int GetTargetCount() const { return targetCount; }
    int GetVertexCount() const { return vertexCount; }

    // Copies the vertex count x 3 deltas of one kind of one target. Throws "MorphTargets:
    // target T's <kind> delta of vertex V is not finite" (kind "position", "normal" or
    // "tangent") and, for a target or kind out of range, "MorphTargets: no target T".
    void SetDeltas(int target, Kind kind, const float* deltas);
    // The target's vertex count x 3 deltas of the kind, or null when no target has the kind.
    const float* GetDeltas(int target, Kind kind) const;
    bool Has(Kind kind) const { return deltas[kind].Count() > 0; }

    static constexpr int MaxTextureSide = 8192;
    // The texture the morphing programs sample as "MorphDeltas" (point sampled, one level) and
    // "MorphLayout": width, rows per block, 1 / width and 1 / height.
    struct DeltaTexture {
        Graphics::Texture2D* texture = nullptr;
        Graphics::SamplerState* sampler = nullptr;
        float layout[4] = {};
    };
    // Made on the device at the first call and kept (SetDeltas drops it); later calls allocate
    // nothing. Targets without vertices give no texture and a layout of zeros.
    const DeltaTexture& GetDeltaTexture(Graphics::Device& device);

private:
    int targetCount;
    int vertexCount;
    Array<float> deltas[KindCount];
    DeltaTexture gpu;
    Managed<Graphics::Texture2D> texture;
    Managed<Graphics::SamplerState> sampler;
};

}  // namespace Nimbrel::Utils
