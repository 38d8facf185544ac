/*
 * Builds a vector controller whose components each forward one component of another controller; a
 * component with no source reads 0. SetComponent validates the index, the source's component, and
 * that no cycle forms. DependsOn walks composite sources recursively, so evaluation can never
 * recurse back into itself.
 */
#include "utils/scenegraph/CompositeController.h"

#include "core/Exception.h"

#include <algorithm>

namespace Nimbrel::Utils::SceneGraph {

CompositeController::CompositeController(int count) : count(count)
{
    if (count < 0)
        throw Exception(String::Format("CompositeController: invalid component count %d", count));
    // Every slot starts with no source and index -1.
    sources.SetSize(count);
    indices.Reserve(count);
    for (int i = 0; i < count; ++i)
        indices.Add(-1);
}

void CompositeController::SetComponent(int index, Controller* source, int sourceComponent)
{
    if (index < 0 || index >= count)
        throw Exception(String::Format("CompositeController::SetComponent(): component %d of %d", index, count));
    if (source) {
        if (sourceComponent < 0 || sourceComponent >= source->GetComponentCount())
            throw Exception(String::Format("CompositeController::SetComponent(): the source has no component %d (it has %d)",
                                           sourceComponent, source->GetComponentCount()));
        // Only composites can refer back, so only they are searched. Making A take from B while B
        // takes from A throws here, and so does making A its own source.
        auto* composite = dynamic_cast<CompositeController*>(source);
        if (composite && composite->DependsOn(this))
            throw Exception("CompositeController::SetComponent(): the source depends on this controller");
    }
    sources[index] = Share(source);
    indices[index] = source ? sourceComponent : -1;
}

bool CompositeController::DependsOn(Controller* other)
{
    if (other == this)
        return true;
    for (const Managed<Controller>& source : sources) {
        if (source.Get() == other)
            return true;
        auto* composite = dynamic_cast<CompositeController*>(source.Get());
        if (composite && composite->DependsOn(other))
            return true;
    }
    return false;
}

float CompositeController::EvaluateComponent(State& state, int index)
{
    CheckComponent(index);
    Controller* source = sources[index].Get();
    return source ? source->EvaluateComponent(state, indices[index]) : 0.0f;
}

int CompositeController::Evaluate(State& state, int maxCount, float* out)
{
    // A negative maxCount writes nothing and returns 0; a larger one is cut to `count`.
    const int n = std::clamp(maxCount, 0, count);
    for (int i = 0; i < n; ++i)
        out[i] = EvaluateComponent(state, i);
    return n;
}

}  // namespace Nimbrel::Utils::SceneGraph
