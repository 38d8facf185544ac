/*
 * Prunes traversal of its children. It returns early when the top target type shares no flag bit
 * with `flags`, or when its shape misses the culling shape on top of state.shapes. Otherwise it
 * pushes its shape on state.secondShapes while the children are traversed.
 */
#include "utils/scenegraph/BoundingShape.h"

#include "utils/State.h"
#include "utils/ScopedPush.h"

namespace Nimbrel::Utils::SceneGraph {

void BoundingShape::SetShape(Shapes::Shape* given)
{
    shape = Share(given);
}

void BoundingShape::Traverse(State& state)
{
    // An empty target stack selects 0, so no flags match and the children are skipped.
    const int selected = state.targetTypes.IsEmpty() ? 0 : state.targetTypes.Top();
    if ((flags & selected) == 0)
        return;
    if (shape && !state.shapes.IsEmpty()) {
        Shapes::Shape* culling = state.shapes.Top();
        if (culling && !shape->Intersects(*culling))
            return;
    }
    ScopedPush<Shapes::Shape*> pushed(state.secondShapes, shape.Get());
    TraverseChildren(state);
}

}  // namespace Nimbrel::Utils::SceneGraph
