/*
 * Resolves each component's probe index once at construction, then reads the current probe values
 * at evaluation without using the state.
 */
#include "utils/scenegraph/ProbeController.h"

#include "core/Exception.h"

namespace Nimbrel::Utils::SceneGraph {

ProbeController::ProbeController(ProbeProxy* proxy, const String& prefix, int count) : proxy(Share(proxy))
{
    if (!proxy)
        throw Exception("ProbeController: no probe proxy");
    if (count < 1 || count > 256)
        throw Exception(String::Format("ProbeController: %d components", count));
    indices.SetSize(count);
    for (int i = 0; i < count; ++i)
        indices[i] = proxy->GetProbeIndex(prefix + String::Format(".%d", i));
}

int ProbeController::Evaluate(State&, int maxCount, float* out)
{
    // Writes at most maxCount components and returns how many it wrote: 3 probes with maxCount 1
    // write one value and return 1.
    const int n = maxCount < indices.Count() ? maxCount : indices.Count();
    for (int i = 0; i < n; ++i)
        out[i] = proxy->GetValue(indices[i]);
    return n;
}

}  // namespace Nimbrel::Utils::SceneGraph
