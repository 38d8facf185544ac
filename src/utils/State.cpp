/*
 * Gives every value stack of the render state a default and turns the stack tops into a pass.
 * Begin binds the top program and writes the tops into each semantic parameter the program has. It
 * also binds the top framebuffer when there is one. It creates sampler, blend, depth-stencil and
 * rasterizer states and keeps them in created until End or the destructor releases them. A second
 * Begin before End throws. A Begin that fails releases what it made, unbinds its framebuffer and
 * rethrows with inBegin still false.
 */
#include "utils/State.h"

#include "utils/FramebufferProxy.h"
#include "utils/ParameterSet.h"

namespace Nimbrel::Utils {

namespace state_detail {

void SetVector(ParameterSet& parameters, ParameterSet::Semantic semantic, const Math::Vector3t<float>& vector)
{
    // Gathers the three components into one contiguous array for SetFloat3.
    const float values[3] = {vector.x, vector.y, vector.z};
    parameters.SetFloat3(semantic, values);
}

}  // namespace state_detail

State::State()
{
    // Each value stack gets a bottom entry, so Begin reads Top without checking. The stacks not
    // filled here (programs, devices, framebuffers, maps, palettes, morph weights) start empty,
    // and Begin checks or skips them.
    targetTypes.Push(TargetTypeDrawable);
    times.Push(0.0);
    resolutions.Push(Math::Vector2t<int>(800, 600));
    cameraPositions.Push(Math::Vector3t<float>(0.0f, 0.0f, 0.0f));
    worlds.Push(Math::Matrix4::Identity());
    views.Push(Math::Matrix4::Identity());
    projections.Push(Math::Matrix4::Identity());
    blendStates.Push(Graphics::BlendStateDescriptor());
    depthStencilStates.Push(Graphics::DepthStencilStateDescriptor());
    rasterizerStates.Push(Graphics::RasterizerStateDescriptor());
    shininess.Push(0.0f);
    transparency.Push(0.0f);
    displacement.Push(0.0f);
    reflectivity.Push(0.0f);
    indicesOfRefraction.Push(1.0f);
    normals.Push(Math::Vector3t<float>(0.0f, 0.0f, 1.0f));
    diffuseColors.Push(Math::Vector3t<float>(1.0f, 1.0f, 1.0f));
    specularColors.Push(Math::Vector3t<float>(0.0f, 0.0f, 0.0f));
    emissionColors.Push(Math::Vector3t<float>(0.0f, 0.0f, 0.0f));
    reflectionColors.Push(Math::Vector3t<float>(0.0f, 0.0f, 0.0f));
    for (Stack<Graphics::SamplerStateDescriptor>* samplers :
         {&shininessSamplers, &transparencySamplers, &displacementSamplers, &reflectivitySamplers, &normalSamplers,
          &diffuseSamplers, &specularSamplers, &emissionSamplers, &reflectionSamplers})
        samplers->Push(Graphics::SamplerStateDescriptor());
    // Nine samplers and three states at most per pass: Begin never grows the array.
    created.Reserve(ParameterSet::MapCount + 3);
}

State::~State()
{
    // A pass left open still holds its state objects.
    ReleaseCreated();
}

void State::ReleaseCreated()
{
    // Clearing after the release keeps a later call, from End or the destructor, from releasing
    // the same object twice.
    for (Object* object : created)
        object->Release();
    created.Clear();
}

void State::Begin()
{
    using state_detail::SetVector;
    // All three checks come before anything is bound, so a refused Begin leaves the device
    // untouched.
    if (inBegin)
        throw Exception("State::Begin(): Previous call to Begin() not matched by a call to End()");
    if (programs.IsEmpty())
        throw Exception("State::Begin(): No GraphicsProgram set");
    if (devices.IsEmpty())
        throw Exception("State::Begin(): No GraphicsDevice set");

    Graphics::Device* device = devices.Top();
    Graphics::Program* program = programs.Top();
    // Set only once the bind has returned, so the catch unbinds only a framebuffer this call
    // bound.
    Framebuffer* boundFramebuffer = nullptr;
    try {
        ParameterSet& parameters = ParameterSet::For(program);
        device->SetProgram(program);

        parameters.SetMatrices(worlds.Top(), views.Top(), projections.Top());
        SetVector(parameters, ParameterSet::SemanticCameraPosition, cameraPositions.Top());

        if (!framebuffers.IsEmpty()) {
            Framebuffer* framebuffer = framebuffers.Top();
            framebuffer->BindAsFramebuffer();
            boundFramebuffer = framebuffer;
        }
        parameters.SetConformance(*device);

        const Math::Vector2t<int>& resolution = resolutions.Top();
        parameters.SetFloat2(ParameterSet::SemanticResolution, static_cast<float>(resolution.x),
                             static_cast<float>(resolution.y));
        parameters.SetFloat(ParameterSet::SemanticTime, static_cast<float>(times.Top()));
        parameters.SetFloat(ParameterSet::SemanticShininess, shininess.Top());
        parameters.SetFloat(ParameterSet::SemanticTransparency, transparency.Top());
        parameters.SetFloat(ParameterSet::SemanticDisplacement, displacement.Top());
        parameters.SetFloat(ParameterSet::SemanticReflectivity, reflectivity.Top());
        parameters.SetFloat(ParameterSet::SemanticIndexOfRefraction, indicesOfRefraction.Top());
        SetVector(parameters, ParameterSet::SemanticNormal, normals.Top());
        SetVector(parameters, ParameterSet::SemanticDiffuse, diffuseColors.Top());
        SetVector(parameters, ParameterSet::SemanticSpecular, specularColors.Top());
        SetVector(parameters, ParameterSet::SemanticEmission, emissionColors.Top());
        SetVector(parameters, ParameterSet::SemanticReflection, reflectionColors.Top());

        // In the order of the map semantics.
        Stack<Graphics::Texture*>* const maps[ParameterSet::MapCount] = {
            &shininessMaps, &transparencyMaps, &displacementMaps, &reflectivityMaps, &normalMaps,
            &diffuseMaps,   &specularMaps,     &emissionMaps,     &reflectionMaps};
        Stack<Graphics::SamplerStateDescriptor>* const samplers[ParameterSet::MapCount] = {
            &shininessSamplers, &transparencySamplers, &displacementSamplers, &reflectivitySamplers, &normalSamplers,
            &diffuseSamplers,   &specularSamplers,     &emissionSamplers,     &reflectionSamplers};
        for (int i = 0; i < ParameterSet::MapCount; ++i) {
            Graphics::Parameter* parameter =
                parameters.Get(static_cast<ParameterSet::Semantic>(ParameterSet::SemanticShininessMap + i));
            // A map with nothing pushed, or one the program has no parameter for, creates no
            // sampler state.
            if (maps[i]->IsEmpty() || !parameter)
                continue;
            Graphics::SamplerState* sampler = device->CreateSamplerState(samplers[i]->Top());
            created.Add(sampler);
            parameter->SetSampler(maps[i]->Top(), sampler);
        }

        Graphics::Parameter* bones = parameters.Get(ParameterSet::SemanticBones);
        if (bones && !bonePalettes.IsEmpty()) {
            const BonePalette& palette = bonePalettes.Top();
            const int room = bones->GetArraySize();
            // A palette larger than the program's bone array throws instead of writing past it.
            // Example: a 70-bone skin into a 64-matrix array.
            if (palette.count > room)
                throw Exception(String::Format("State::Begin(): a skin of %d bones does not fit the %d bone "
                                               "matrices of the program",
                                               palette.count, room));
            // An empty palette writes nothing.
            if (palette.count > 0)
                bones->SetMatrix4(palette.count, palette.matrices[0].Data());
        }

        // A morphing program drawing geometry outside any morph node gets no active target
        // rather than the weights of the last morph drawn.
        static const MorphWeights noMorph;
        const MorphWeights& morph = morphWeights.IsEmpty() ? noMorph : morphWeights.Top();
        if (Graphics::Parameter* weights = parameters.Get(ParameterSet::SemanticMorphWeights))
            weights->SetFloat4(MorphWeights::MaxActive / 4, morph.weights);
        if (Graphics::Parameter* targets = parameters.Get(ParameterSet::SemanticMorphTargets))
            targets->SetFloat4(MorphWeights::MaxActive / 4, morph.targets);
        // Geometry with morph targets sets its own layout when it draws (Geometry::Draw).
        static const float noDeltas[4] = {};
        if (Graphics::Parameter* layout = parameters.Get(ParameterSet::SemanticMorphLayout))
            layout->SetFloat4(1, noDeltas);

        Graphics::BlendState* blend = device->CreateBlendState(blendStates.Top());
        // Each state goes into created as soon as it is made, so if a later Create throws, the
        // catch still releases the earlier ones.
        created.Add(blend);
        Graphics::DepthStencilState* depthStencil = device->CreateDepthStencilState(depthStencilStates.Top());
        created.Add(depthStencil);
        Graphics::RasterizerState* rasterizer = device->CreateRasterizerState(rasterizerStates.Top());
        created.Add(rasterizer);
        device->SetBlendState(blend);
        device->SetDepthStencilState(depthStencil);
        device->SetRasterizerState(rasterizer);
    } catch (...) {
        ReleaseCreated();
        if (boundFramebuffer) {
            try {
                boundFramebuffer->UnbindAsFramebuffer();
            } catch (...) {
                // The first failure is the one worth reporting.
            }
        }
        // Rethrows with inBegin still false, so the next Begin is not refused.
        throw;
    }
    // Reached only when every step succeeded.
    inBegin = true;
}

void State::End()
{
    // Cleared before the unbind, so a throw from it still lets the next Begin run.
    inBegin = false;
    ReleaseCreated();
    // Unbinds the current top framebuffer. This is the one Begin bound as long as the stack was
    // left unchanged during the pass.
    if (!framebuffers.IsEmpty())
        framebuffers.Top()->UnbindAsFramebuffer();
}

}  // namespace Nimbrel::Utils
