#pragma once
// SceneGraph::MorphNode: the weights of a morphing geometry's targets. It holds a controller of
// one component per target and, when traversed, evaluates it, picks the active targets
// (MorphWeights::Select: at most eight, the largest magnitudes winning) and pushes them on the
// state's `morphWeights` for its children, the morphing geometry, which the top effect draws
// with them as the "MorphWeights" and "MorphTargets" automatic parameters.
//
// The weights are an ordinary controller, so a file's animation, a constant, probes the Studio
// writes (ProbeController) or anything else that produces floats can drive them; components
// the controller does not produce weigh 0.
//
// Limits: at most MaxTargets targets, as many as a geometry's MorphTargets hold. The weight buffer is allocated at construction; traversal allocates nothing.

#include "core/Array.h"
#include "core/Managed.h"
#include "utils/MorphTargets.h"
#include "utils/scenegraph/Controller.h"
#include "utils/scenegraph/Node.h"

namespace Nimbrel::Utils::SceneGraph {

class MorphNode : public Node {
public:
    static constexpr int MaxTargets = MorphTargets::MaxTargets;

    // Throws "MorphNode: N targets, more than the 256 a morph takes" for a count above
    // MaxTargets, "MorphNode: a morph cannot have N targets" for a negative one and
    // "MorphNode: a morph of N targets has no weights" for a null controller.
    MorphNode(int targetCount, Controller* weights);

    int GetType() override { return NodeTypeMorph; }
    void Traverse(State& state) override;

    int GetTargetCount() const { return weightValues.Count(); }
    Controller* GetWeights() const { return weights.Get(); }
    // Drives the weights from another controller (a ProbeController to follow probes), with a
    // reference of its own; throws "MorphNode: a morph of N targets has no weights" for null.
    void SetWeights(Controller* controller);

private:
    Managed<Controller> weights;
    Array<float> weightValues;
};

}  // namespace Nimbrel::Utils::SceneGraph
