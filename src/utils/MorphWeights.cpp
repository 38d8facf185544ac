#include "utils/MorphWeights.h"

#include <cmath>

namespace Nimbrel::Utils {

MorphWeights MorphWeights::Select(int weightCount, const float* weights)
{
    // The chosen targets, kept in ascending target order; each candidate displaces the
    // smallest chosen one when the list is full and the candidate is strictly larger, so on a
    // tie the lower target (met first) stays.
    int chosen[MaxActive];
    int count = 0;
    for (int t = 0; t < weightCount; ++t) {
        const float magnitude = std::fabs(weights[t]);
        if (!(magnitude > 0) || !std::isfinite(magnitude))
            continue;
        if (count < MaxActive) {
            chosen[count++] = t;
            continue;
        }
        int smallest = 0;
        for (int k = 1; k < count; ++k)
            if (std::fabs(weights[chosen[k]]) <= std::fabs(weights[chosen[smallest]]))
                smallest = k;  // the later of equal ones: the higher target leaves first
        if (magnitude <= std::fabs(weights[chosen[smallest]]))
            continue;
        for (int k = smallest; k + 1 < count; ++k)
            chosen[k] = chosen[k + 1];
        chosen[count - 1] = t;
    }
    MorphWeights active;
    active.count = count;
    for (int k = 0; k < count; ++k) {
        active.weights[k] = weights[chosen[k]];
        active.targets[k] = float(chosen[k]);
    }
    return active;
}

}  // namespace Nimbrel::Utils
