/*
 * Evaluates the weights controller into a buffer sized once at construction, selects the active
 * targets and pushes them on the state's morph-weight stack while the children are traversed.
 */
#include "utils/scenegraph/MorphNode.h"

#include "core/Exception.h"
#include "core/String.h"
#include "utils/MorphWeights.h"
#include "utils/ScopedPush.h"
#include "utils/State.h"

namespace Nimbrel::Utils::SceneGraph {

MorphNode::MorphNode(int targetCount, Controller* weights) : weights(Share(weights))
{
    // The upper bound is checked first, then the lower, then the controller, so a null controller
    // with a bad count reports the count.
    if (targetCount > MaxTargets)
        throw Exception(
            String::Format("MorphNode: %d targets, more than the %d a morph takes", targetCount, MaxTargets));
    if (targetCount < 0)
        throw Exception(String::Format("MorphNode: a morph cannot have %d targets", targetCount));
    if (!weights)
        throw Exception(String::Format("MorphNode: a morph of %d targets has no weights", targetCount));
    weightValues.SetSize(targetCount);
}

void MorphNode::SetWeights(Controller* controller)
{
    if (!controller)
        throw Exception(String::Format("MorphNode: a morph of %d targets has no weights", weightValues.Count()));
    weights = Share(controller);
}

void MorphNode::Traverse(State& state)
{
    // The buffer is zeroed first so that components the controller does not write weigh 0. With no
    // targets the controller is not evaluated and Select gets a null pointer.
    const int count = weightValues.Count();
    for (int t = 0; t < count; ++t)
        weightValues[t] = 0;
    if (count > 0)
        weights->Evaluate(state, count, &weightValues[0]);
    // The push covers only TraverseChildren, the scope in which `pushed` lives.
    ScopedPush<MorphWeights> pushed(state.morphWeights,
                                    MorphWeights::Select(count, count ? &weightValues[0] : nullptr));
    TraverseChildren(state);
}

}  // namespace Nimbrel::Utils::SceneGraph
