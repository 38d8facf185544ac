/*
 * Pushes the node's name on the state's string stack while its children are traversed, then pops
 * it.
 */
#include "utils/scenegraph/NameNode.h"

#include "utils/State.h"
#include "utils/ScopedPush.h"

namespace Nimbrel::Utils::SceneGraph {

void NameNode::Traverse(State& state)
{
    ScopedPush<String> pushed(state.strings, name);
    TraverseChildren(state);
}

}  // namespace Nimbrel::Utils::SceneGraph
