/*
 * Kind tables bind each concrete parameter to its render-state stacks through member pointers.
 * Value and Vector push the evaluated controller value, and the texture with its sampler, on those
 * stacks. Unapply pops in the reverse order of Apply, so every stack returns to its depth.
 * Traverse brackets the subtree with Apply and Unapply, unapplying before it rethrows a child's
 * exception.
 */
#include "utils/scenegraph/MaterialParameters.h"

#include "utils/State.h"

namespace Nimbrel::Utils::SceneGraph {

const Value::Kind Shininess::TheKind = {NodeTypeShininess, &State::shininess, &State::shininessMaps,
                                        &State::shininessComponents, &State::shininessSamplers, false};
const Value::Kind Transparency::TheKind = {NodeTypeTransparency, &State::transparency, &State::transparencyMaps,
                                           &State::transparencyComponents, &State::transparencySamplers, false};
const Value::Kind Displacement::TheKind = {NodeTypeDisplacement, &State::displacement, &State::displacementMaps,
                                           &State::displacementComponents, &State::displacementSamplers, false};
// The final true makes reflectivity push a value even without a controller; Apply then pushes its
// starting 1.
const Value::Kind Reflectivity::TheKind = {NodeTypeReflectivity, &State::reflectivity, &State::reflectivityMaps,
                                           &State::reflectivityComponents, &State::reflectivitySamplers, true};
const Value::Kind IndexOfRefraction::TheKind = {NodeTypeIndexOfRefraction, &State::indicesOfRefraction, nullptr,
                                                nullptr, nullptr, false};
// Diffuse defaults to (1, 1, 1) and is pushed without a controller. Reflection, below, likewise
// pushes its (0, 0, 0) without one.
const Vector::Kind Diffuse::TheKind = {NodeTypeDiffuse, &State::diffuseColors, &State::diffuseMaps,
                                       &State::diffuseSamplers, {1, 1, 1}, true};
const Vector::Kind Normal::TheKind = {NodeTypeNormal, &State::normals, &State::normalMaps, &State::normalSamplers,
                                      {0, 0, 0}, false};
const Vector::Kind Specular::TheKind = {NodeTypeSpecular, &State::specularColors, &State::specularMaps,
                                        &State::specularSamplers, {0, 0, 0}, false};
const Vector::Kind Emission::TheKind = {NodeTypeEmission, &State::emissionColors, &State::emissionMaps,
                                        &State::emissionSamplers, {0, 0, 0}, false};
const Vector::Kind Reflection::TheKind = {NodeTypeReflection, &State::reflectionColors, &State::reflectionMaps,
                                          &State::reflectionSamplers, {0, 0, 0}, true};

MaterialParameter::MaterialParameter(Controller* given, const TextureResource& texture) : texture(texture)
{
    HoldController(controller, given);
}

void MaterialParameter::PushTexture(State& state, Stack<Graphics::Texture*> State::*maps,
                                    Stack<Graphics::SamplerStateDescriptor> State::*samplers)
{
    (state.*maps).Push(texture.Get());
    if (hasSampler)
        (state.*samplers).Push(sampler);
}

// Pops the sampler before the map, the reverse of PushTexture. Both depend on hasSampler, so it
// must be the same at Unapply as at Apply or the sampler stack's depth is off.
void MaterialParameter::PopTexture(State& state, Stack<Graphics::Texture*> State::*maps,
                                   Stack<Graphics::SamplerStateDescriptor> State::*samplers)
{
    if (hasSampler)
        (state.*samplers).Pop();
    (state.*maps).Pop();
}

void MaterialParameter::Traverse(State& state)
{
    Apply(state);
    try {
        TraverseChildren(state);
    } catch (...) {
        Unapply(state);
        throw;
    }
    Unapply(state);
}

Value::Value(const Kind& kind, Controller* controller)
    : MaterialParameter(controller, TextureResource()), kind(kind), component(TextureComponentNone)
{
}

Value::Value(const Kind& kind, const TextureResource& texture)
    : MaterialParameter(nullptr, texture), kind(kind), component(TextureComponentRed)
{
}

void Value::Apply(State& state)
{
    if (PushesValue()) {
        // Starts at 1, so a controller that writes nothing leaves 1 on the stack.
        float v = 1;
        if (controller)
            controller->Evaluate(state, 1, &v);
        (state.*kind.values).Push(v);
    }
    // The component is pushed only together with a map. Unapply tests the same condition and pops
    // the component first, then the sampler, then the map.
    if (!texture.IsEmpty() && kind.maps) {
        PushTexture(state, kind.maps, kind.samplers);
        (state.*kind.components).Push(component);
    }
}

void Value::Unapply(State& state)
{
    if (!texture.IsEmpty() && kind.maps) {
        (state.*kind.components).Pop();
        PopTexture(state, kind.maps, kind.samplers);
    }
    // The value is popped last because it was pushed first.
    if (PushesValue())
        (state.*kind.values).Pop();
}

Vector::Vector(const Kind& kind, Controller* controller) : MaterialParameter(controller, TextureResource()), kind(kind) {}

Vector::Vector(const Kind& kind, const TextureResource& texture) : MaterialParameter(nullptr, texture), kind(kind) {}

void Vector::Apply(State& state)
{
    if (PushesValue()) {
        // Starts from the kind's default, so components the controller leaves unwritten keep it.
        // For example, a diffuse controller writing one component c pushes (c, 1, 1).
        float v[3] = {kind.defaultValue.x, kind.defaultValue.y, kind.defaultValue.z};
        if (controller)
            controller->Evaluate(state, 3, v);
        (state.*kind.values).Push(Math::Vector3t<float>(v[0], v[1], v[2]));
    }
    // There is no maps test, unlike Value, because each Vector kind defined above has a map stack.
    if (!texture.IsEmpty())
        PushTexture(state, kind.maps, kind.samplers);
}

void Vector::Unapply(State& state)
{
    if (!texture.IsEmpty())
        PopTexture(state, kind.maps, kind.samplers);
    if (PushesValue())
        (state.*kind.values).Pop();
}

}  // namespace Nimbrel::Utils::SceneGraph
