#include "utils/MorphTargets.h"

#include "core/Exception.h"
#include "core/String.h"

#include <cmath>
#include <cstdint>

namespace Nimbrel::Utils {

MorphTargets::MorphTargets(int targetCount, int vertexCount) : targetCount(targetCount), vertexCount(vertexCount)
{
    if (targetCount > MaxTargets)
        throw Exception(
            String::Format("MorphTargets: %d targets, more than the %d a morph takes", targetCount, MaxTargets));
    if (targetCount < 0 || vertexCount < 0)
        throw Exception(String::Format("MorphTargets: %d targets of %d vertices", targetCount, vertexCount));
    if (int64_t(targetCount) * vertexCount * 3 > INT32_MAX)
        throw Exception(
            String::Format("MorphTargets: %d targets of %d vertices are too many", targetCount, vertexCount));
}

void MorphTargets::SetDeltas(int target, Kind kind, const float* values)
{
    static const char* const names[KindCount] = {"position", "normal", "tangent"};
    if (target < 0 || target >= targetCount || kind < 0 || kind >= KindCount)
        throw Exception(String::Format("MorphTargets: no target %d", target));
    const int count = vertexCount * 3;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            throw Exception(String::Format("MorphTargets: target %d's %s delta of vertex %d is not finite", target,
                                           names[kind], i / 3));
    Array<float>& kept = deltas[kind];
    if (kept.Count() == 0) {
        kept.SetSize(targetCount * count);
        for (int i = 0; i < kept.Count(); ++i)
            kept[i] = 0;
    }
    for (int i = 0; i < count; ++i)
        kept[target * count + i] = values[i];
}

const float* MorphTargets::GetDeltas(int target, Kind kind) const
{
    const Array<float>& kept = deltas[kind];
    if (kept.Count() == 0 || target < 0 || target >= targetCount)
        return nullptr;
    return &kept[target * vertexCount * 3];
}

}  // namespace Nimbrel::Utils
