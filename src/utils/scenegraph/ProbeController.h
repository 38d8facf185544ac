#pragma once
// SceneGraph::ProbeController: a controller whose components are probes, so whatever writes
// the probes (the Studio's sync data, presentation code) drives a scene value: morph weights,
// a colour, a transform's components. Component i is the probe named prefix + "." + i
// (prefix ".0", ".1", ...), registered on construction; evaluation reads the probes' current
// values and ignores the state's time.
//
// The controller holds a counted reference to its proxy. Evaluation allocates nothing.

#include "core/Array.h"
#include "core/Managed.h"
#include "core/String.h"
#include "utils/ProbeProxy.h"
#include "utils/scenegraph/Controller.h"

namespace Nimbrel::Utils::SceneGraph {

class ProbeController : public Controller {
public:
    enum : int { TypeProbe = 0x10004 };

    // Throws "ProbeController: no probe proxy" for a null proxy and "ProbeController: N
    // components" for a count below 1 or above 256.
    ProbeController(ProbeProxy* proxy, const String& prefix, int count);

    int GetType() override { return TypeProbe; }
    int GetComponentCount() override { return indices.Count(); }
    int Evaluate(State& state, int maxCount, float* out) override;

private:
    Managed<ProbeProxy> proxy;
    Array<int> indices;
};

}  // namespace Nimbrel::Utils::SceneGraph
