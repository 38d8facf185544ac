/*
 * Scene-graph nodes that hand a solid, a light or a camera to the top effect during traversal.
 * Light and camera nodes take a counted reference at construction through Held, which throws on a
 * null target.
 */
#include "utils/scenegraph/TargetNodes.h"

#include "core/Exception.h"
#include "utils/Effect.h"
#include "utils/State.h"
#include "utils/scenegraph/DrawGeometryNode.h"

namespace Nimbrel::Utils::SceneGraph {

namespace target_nodes_detail {

template <class T>
Managed<T> Held(T* target)
{
    if (!target)
        throw Exception("Scene graph: a target node needs its target");
    return Share(target);
}

}  // namespace target_nodes_detail

using namespace target_nodes_detail;

void SolidNode::Traverse(State& state)
{
    // A solid is drawn only when some target type is pushed and the innermost one is solid; its
    // children are traversed either way.
    if (!state.targetTypes.IsEmpty() && state.targetTypes.Top() == TargetTypeSolid)
        TopEffect(state).RenderSolid(*solid, state);
    TraverseChildren(state);
}

LightNode::LightNode(Light* given) : light(Held(given)) {}

void LightNode::Traverse(State& state)
{
    TopEffect(state).Render(*light, state);
    TraverseChildren(state);
}

CameraNode::CameraNode(Camera* given) : camera(Held(given)) {}

void CameraNode::Traverse(State& state)
{
    // Unlike the other two nodes, a camera node does not traverse its children.
    TopEffect(state).Render(*camera, state);
}

}  // namespace Nimbrel::Utils::SceneGraph
