/*
 * Evaluates a controller to one value and pushes it, as a double, on the state's time stack for
 * its children only.
 */
#include "utils/scenegraph/TimeNode.h"

#include "utils/State.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/ScopedPush.h"

namespace Nimbrel::Utils::SceneGraph {

TimeNode::TimeNode() : TimeNode(nullptr) {}

TimeNode::TimeNode(Controller* given)
{
    if (given) {
        controller = Share(given);
    } else {
        // With no controller, a constant one is made, so Traverse always has a controller and the
        // children see time 0.
        controller.Set(new ConstantController(0.0f));
    }
}

void TimeNode::Traverse(State& state)
{
    float time = 0;
    controller->Evaluate(state, 1, &time);
    ScopedPush<double> pushed(state.times, static_cast<double>(time));
    TraverseChildren(state);
}

}  // namespace Nimbrel::Utils::SceneGraph
