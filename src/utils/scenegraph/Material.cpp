/*
 * Applies a material's parameters in the order they were added and unapplies them in reverse, so
 * their stacks unwind like nested pushes. ApplyMaterialNode wraps its children's traversal in that
 * pair and unapplies also when a child throws.
 */
#include "utils/scenegraph/Material.h"

#include "core/Exception.h"

namespace Nimbrel::Utils::SceneGraph {

void Material::AddParameter(MaterialParameter* parameter)
{
    if (!parameter)
        throw Exception("Material::AddParameter(): no parameter given");
    parameters.Add(Share(parameter));
}

void Material::Apply(State& state)
{
    int applied = 0;
    try {
        for (; applied < parameters.Count(); ++applied)
            parameters[applied]->Apply(state);
    } catch (...) {
        // Only parameters whose Apply finished are unapplied, newest first: if parameter 2 throws,
        // parameters 1 then 0 are unapplied.
        while (applied > 0)
            parameters[--applied]->Unapply(state);
        throw;
    }
}

void Material::Unapply(State& state)
{
    for (int i = parameters.Count() - 1; i >= 0; --i)
        parameters[i]->Unapply(state);
}

ApplyMaterialNode::ApplyMaterialNode(Material* given)
{
    if (!given)
        throw Exception("ApplyMaterialNode: no material given");
    material = Share(given);
}

void ApplyMaterialNode::Traverse(State& state)
{
    material->Apply(state);
    try {
        TraverseChildren(state);
    } catch (...) {
        material->Unapply(state);
        throw;
    }
    material->Unapply(state);
}

}  // namespace Nimbrel::Utils::SceneGraph
