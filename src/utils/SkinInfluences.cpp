/*
 * Reduces one vertex's influences in a single pass over a buffer of Count slots, then normalises
 * them. The reduced and unweighted counters add up across every vertex passed through this object,
 * so Log can report them once after loading.
 */
#include "utils/SkinInfluences.h"

#include "core/Exception.h"

#include <cmath>

namespace Nimbrel::Utils {

void SkinInfluences::Reduce(int vertex, int count, const int* bones, const float* weights, float* outBones,
                            float* outWeights)
{
    int kept[Count];
    float keptWeights[Count];
    int keptCount = 0;
    bool dropped = false;
    // Every influence is validated before zero weights are skipped, so a bad bone index throws
    // even when its weight is 0.
    for (int i = 0; i < count; ++i) {
        const float weight = weights[i];
        if (!std::isfinite(weight) || weight < 0.0f)
            throw Exception(String::Format("Skin: vertex %d has the weight %g for bone %d", vertex, double(weight),
                                           bones[i]));
        if (bones[i] < 0 || bones[i] >= boneCount)
            throw Exception(String::Format("Skin: vertex %d names bone %d of a skin of %d bones", vertex, bones[i],
                                           boneCount));
        if (weight == 0.0f)
            continue;
        if (keptCount < Count) {
            kept[keptCount] = bones[i];
            keptWeights[keptCount++] = weight;
            continue;
        }
        // Once the slots are full, a new weight replaces the smallest kept one only if it is
        // strictly larger. Example: with 0.4, 0.3, 0.2 and 0.1 kept, a new 0.1 is dropped and a
        // new 0.15 replaces the 0.1.
        dropped = true;
        int smallest = 0;
        for (int k = 1; k < Count; ++k)
            if (keptWeights[k] < keptWeights[smallest])
                smallest = k;
        if (weight > keptWeights[smallest]) {
            kept[smallest] = bones[i];
            keptWeights[smallest] = weight;
        }
    }
    if (dropped)
        ++reduced;
    float sum = 0.0f;
    for (int k = 0; k < keptCount; ++k)
        sum += keptWeights[k];
    // Finite weights can still sum to infinity when they are huge; that sum is treated like no
    // weight at all.
    if (keptCount == 0 || !(sum > 0.0f) || !std::isfinite(sum)) {
        ++unweighted;
        // The first bone named is used even if its weight was zero.
        kept[0] = count > 0 ? bones[0] : 0;
        keptWeights[0] = 1.0f;
        keptCount = 1;
        sum = 1.0f;
    }
    for (int k = 0; k < Count; ++k) {
        outBones[k] = k < keptCount ? float(kept[k]) : 0.0f;
        // Example: kept weights 2 and 6 give 0.25 and 0.75.
        outWeights[k] = k < keptCount ? keptWeights[k] / sum : 0.0f;
    }
}

void SkinInfluences::Log(const String& where, Array<String>& log) const
{
    if (reduced > 0)
        log.Add(where + String::Format(": %d vertices have more than %d bone influences; the smallest were dropped",
                                       reduced, Count));
    if (unweighted > 0)
        log.Add(where + String::Format(": %d vertices have no bone weight and follow one bone", unweighted));
}

}  // namespace Nimbrel::Utils
