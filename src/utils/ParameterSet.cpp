/*
 * Caches, per program, the uniforms that take automatic render-state values, and fills them from
 * matrices, device state and scalars. For() looks a program up in a process-wide map and builds a
 * ParameterSet on the first request; its constructor resolves every entry of Names once. A destroy
 * hook erases the entry, so the map never keeps a set for a destroyed program. Each setter tests
 * the stored pointer and computes or uploads nothing for a null one, so a program that declares
 * none of these uniforms costs only the null checks.
 */
#include "utils/ParameterSet.h"

#include <memory>
#include <unordered_map>

namespace Nimbrel::Utils {

// Indexed by Semantic, so this order must match the enum exactly; the constructor resolves only
// the names listed here.
const char* const ParameterSet::Names[SemanticCount] = {
    "World",
    "WorldView",
    "WorldViewProjection",
    "View",
    "ViewProjection",
    "Projection",
    "WorldInverse",
    "WorldViewInverse",
    "WorldViewProjectionInverse",
    "ViewInverse",
    "ViewProjectionInverse",
    "ProjectionInverse",
    "CameraPosition",
    "ScreenSpaceConformOffset",
    "ViewportConformFactor",
    "Resolution",
    "Time",
    "Shininess",
    "Transparency",
    "Displacement",
    "Reflectivity",
    "IndexOfRefraction",
    "Normal",
    "Diffuse",
    "Specular",
    "Emission",
    "Reflection",
    "ShininessMap",
    "TransparencyMap",
    "DisplacementMap",
    "ReflectivityMap",
    "NormalMap",
    "DiffuseMap",
    "SpecularMap",
    "EmissionMap",
    "ReflectionMap",
    "Bones",
    "MorphWeights",
    "MorphTargets",
    "MorphDeltas",
    "MorphLayout",
};

namespace parameter_set_detail {

using SetCache = std::unordered_map<Graphics::Program*, std::unique_ptr<ParameterSet>>;

// Made on first use and never destroyed: programs may still be destroyed (and so reach
// Forget) while static objects are torn down at exit.
SetCache& Cache()
{
    static auto* cache = new SetCache();
    return *cache;
}

// Runs as the program destroy hook; erasing a program that has no cached set changes nothing.
void Forget(Graphics::Program* program)
{
    Cache().erase(program);
}

void SetMatrix(Graphics::Parameter* parameter, const Math::Matrix4& matrix)
{
    parameter->SetMatrix4(1, matrix.Data());
}

// Works on a copy so the caller's matrix, which other semantics still read, is left as it was.
void SetInverse(Graphics::Parameter* parameter, const Math::Matrix4& matrix)
{
    Math::Matrix4 inverse = matrix;
    inverse.Invert();  // a singular matrix stays as it is
    parameter->SetMatrix4(1, inverse.Data());
}

}  // namespace parameter_set_detail

ParameterSet::ParameterSet(Graphics::Program* program) : program(program)
{
    for (int i = 0; i < SemanticCount; ++i) {
        Graphics::Parameter* parameter = program->GetParameter(String(Names[i]));
        // A parameter that is missing or not valid is stored as null, which every setter treats as
        // unused.
        parameters[i] = parameter && parameter->IsValid() ? parameter : nullptr;
    }
}

ParameterSet& ParameterSet::For(Graphics::Program* program)
{
    parameter_set_detail::SetCache& cache = parameter_set_detail::Cache();
    const auto found = cache.find(program);
    if (found != cache.end())
        return *found->second;
    // The hook is added each time a new set is built, so Forget can drop that set when its program
    // is destroyed.
    Graphics::Program::AddDestroyHook(&parameter_set_detail::Forget);
    return *cache.emplace(program, std::make_unique<ParameterSet>(program)).first->second;
}

int ParameterSet::CachedCount()
{
    return static_cast<int>(parameter_set_detail::Cache().size());
}

void ParameterSet::SetMatrices(const Math::Matrix4& world, const Math::Matrix4& view,
                               const Math::Matrix4& projection)
{
    using namespace parameter_set_detail;
    Graphics::Parameter* const* p = parameters;

    if (p[SemanticWorld])
        SetMatrix(p[SemanticWorld], world);
    if (p[SemanticWorldInverse])
        SetInverse(p[SemanticWorldInverse], world);

    // Example: a program that declares only WorldViewProjectionInverse still needs worldView and
    // worldViewProjection built, but it uploads only the inverse.
    const bool wantWorldViewProjection = p[SemanticWorldViewProjection] || p[SemanticWorldViewProjectionInverse];
    if (wantWorldViewProjection || p[SemanticWorldView] || p[SemanticWorldViewInverse]) {
        // With column vectors the right-most factor applies first: world, then view.
        const Math::Matrix4 worldView = view * world;
        if (p[SemanticWorldView])
            SetMatrix(p[SemanticWorldView], worldView);
        if (p[SemanticWorldViewInverse])
            SetInverse(p[SemanticWorldViewInverse], worldView);
        if (wantWorldViewProjection) {
            const Math::Matrix4 worldViewProjection = projection * worldView;
            if (p[SemanticWorldViewProjection])
                SetMatrix(p[SemanticWorldViewProjection], worldViewProjection);
            if (p[SemanticWorldViewProjectionInverse])
                SetInverse(p[SemanticWorldViewProjectionInverse], worldViewProjection);
        }
    }

    if (p[SemanticView])
        SetMatrix(p[SemanticView], view);
    if (p[SemanticViewInverse])
        SetInverse(p[SemanticViewInverse], view);

    if (p[SemanticViewProjection] || p[SemanticViewProjectionInverse]) {
        const Math::Matrix4 viewProjection = projection * view;
        if (p[SemanticViewProjection])
            SetMatrix(p[SemanticViewProjection], viewProjection);
        if (p[SemanticViewProjectionInverse])
            SetInverse(p[SemanticViewProjectionInverse], viewProjection);
    }

    if (p[SemanticProjection])
        SetMatrix(p[SemanticProjection], projection);
    if (p[SemanticProjectionInverse])
        SetInverse(p[SemanticProjectionInverse], projection);
}

void ParameterSet::SetConformance(Graphics::Device& device)
{
    Graphics::Parameter* factorParameter = parameters[SemanticViewportConformFactor];
    Graphics::Parameter* offsetParameter = parameters[SemanticScreenSpaceConformOffset];
    if (!factorParameter && !offsetParameter)
        return;

    float factor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A conformant device keeps the factor (1,1,1,1) and a zero offset.
    if (!device.IsScreenSpaceConformant()) {
        // Off-screen targets are upside down on such a backend.
        if (device.GetColorTargetCount() > 0)
            factor[1] = -1.0f;
        // Half a pixel in clip space; an empty viewport has no pixels to align to.
        Graphics::Rect viewport;
        device.GetViewports(1, &viewport);
        if (viewport.GetWidth() > 0 && viewport.GetHeight() > 0) {
            // Half a pixel spans 2/width/2 = 1/width in clip space, so an 800x600 viewport gives
            // an offset of (-0.00125, -0.001667).
            offset[0] = -1.0f / static_cast<float>(viewport.GetWidth());
            offset[1] = -1.0f / static_cast<float>(viewport.GetHeight());
        }
        // The offset flips with the factor, so with a colour target bound, the 800x600 example's y
        // offset becomes +0.001667.
        for (int i = 0; i < 4; ++i)
            offset[i] *= factor[i];
    }
    if (factorParameter)
        factorParameter->SetFloat4(1, factor);
    if (offsetParameter)
        offsetParameter->SetFloat4(1, offset);
}

// Passes a single value; nothing is uploaded when the program lacks the semantic.
void ParameterSet::SetFloat(Semantic semantic, float value)
{
    if (parameters[semantic])
        parameters[semantic]->SetFloat(1, &value);
}

void ParameterSet::SetFloat2(Semantic semantic, float x, float y)
{
    if (parameters[semantic]) {
        const float values[2] = {x, y};
        parameters[semantic]->SetFloat2(1, values);
    }
}

void ParameterSet::SetFloat3(Semantic semantic, const float* values)
{
    if (parameters[semantic])
        parameters[semantic]->SetFloat3(1, values);
}

}  // namespace Nimbrel::Utils
