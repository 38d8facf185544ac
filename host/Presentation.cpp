/*
 * Loads the demo's content through a resource watch and draws one frame of it at a time t. The
 * constructor keeps only the watch's entry numbers, and Draw fetches every object from the watch
 * each frame, so a reloaded file shows from the next frame on. Draw pushes depth, projection and
 * view state, draws the scene SceneAt picks under the circle wipe, then the floor under its
 * time-driven effect, and pops what it pushed.
 */
#include "Presentation.h"

#include "core/Exception.h"
#include "graphics/Device.h"
#include "graphics/Parameter.h"
#include "graphics/Program.h"
#include "graphics/Texture.h"
#include "math/Matrix4.h"
#include "utils/Application.h"
#include "utils/Scene.h"
#include "utils/ScopedPush.h"
#include "utils/State.h"

#include <algorithm>
#include <cmath>

namespace host {

using namespace Nimbrel;

// Per scene, the file and the two values handed to the wipe's Init as speed and divisor when that
// scene first shows; the index here is the one SceneAt returns.
const SceneEntry Presentation::sceneTable[SceneCount] = {
    {"scene00.dae", 1.5f, 3.0f},  {"scene01.dae", 1.5f, 5.0f},  {"scene02.dae", 2.5f, 5.0f},
    {"scene03.dae", 3.5f, 8.0f},  {"scene04.dae", 1.5f, 3.0f},  {"scene05.glb", 1.5f, 5.0f},
    {"scene06.dae", 1.2f, 3.0f},  {"scene07.dae", 2.5f, 5.0f},  {"scene08.dae", 1.5f, 5.0f},
    {"scene09.dae", 2.5f, 8.0f},  {"scene10.dae", 1.5f, 5.0f},  {"scene11.dae", 6.0f, 10.0f},
    {"scene12.dae", 4.0f, 10.0f}, {"scene13.dae", 4.0f, 10.0f}, {"scene14.dae", 4.0f, 10.0f},
    {"figure.dae", 1.5f, 3.0f},
};

template <class T>
int Presentation::Load(Utils::ResourceType type, const char* file)
{
    // Watch registers the file and returns its entry; a null Get<T> is taken as a wrong type and
    // ends construction with an exception naming the file.
    const int entry = watch.Watch(type, file);
    if (!watch.Get<T>(entry))
        throw Exception(String::Format("Resource '%s' is not of the requested type", file));
    return entry;
}

Presentation::Presentation(Utils::Application& application, Utils::ResourceWatch& watch)
    : application(application), watch(watch), floorGlow("floor.glow"), beat("audio.beat")
{
    using Utils::ResourceType;
    musicEntry = Load<Utils::Audio::Stream>(ResourceType::AudioStream, MusicFile);
    for (int i = 0; i < SceneCount; ++i)
        sceneEntries[i] = Load<Utils::Scene>(ResourceType::Scene, sceneTable[i].file);
    floorEntry = Load<Utils::Scene>(ResourceType::Scene, "floor.dae");
    sceneProgramEntry = Load<Graphics::Program>(ResourceType::Program, "scene.cg");
    Load<Graphics::Program>(ResourceType::Program, "glow.cg");
    floorProgramEntry = Load<Graphics::Program>(ResourceType::Program, "floor.cg");
    const char* const variants[3] = {"scene_skinned.cg", "scene_morphed.cg", "scene_skinned_morphed.cg"};
    for (int i = 0; i < 3; ++i)
        variantEntries[i] = Load<Graphics::Program>(ResourceType::Program, variants[i]);
    textureEntry = Load<Graphics::Texture2D>(ResourceType::Texture2D, "texture.png");
}

Utils::Audio::Stream* Presentation::GetMusic() const
{
    return watch.Get<Utils::Audio::Stream>(musicEntry);
}

int Presentation::SceneAt(float t)
{
    // Eight seconds per scene after a sixteen-second lead: t = 17.5 gives 17 / 8 - 2 = 0, t =
    // 143.9 gives 15, and t = 144 gives 16, past the table, so -1; any t below 16 gives a negative
    // index and so -1.
    const int index = static_cast<int>(t) / 8 - 2;
    return index >= 0 && index < SceneCount ? index : -1;
}

void Presentation::Draw(float t)
{
    Graphics::Program* scenePixels = watch.Get<Graphics::Program>(sceneProgramEntry);
    Graphics::Program* floorPixels = watch.Get<Graphics::Program>(floorProgramEntry);
    Graphics::Device* device = application.GetGraphicsDevice();
    Utils::State* state = application.GetState();
    floorEffect->SetTime(t);

    // The current depth-stencil state is copied and pushed with depth testing on, so the Pop at
    // the end restores whatever was on top before.
    Graphics::DepthStencilStateDescriptor depth = state->depthStencilStates.Top();
    depth.depthEnable = true;
    state->depthStencilStates.Push(depth);
    device->Clear(Graphics::ClearColor | Graphics::ClearDepth | Graphics::ClearStencil, 0.05f, 0.03f, 0.09f, 0.0f,
                  1.0f, 0);
    // The picture's own aspect: the window's, or an off-screen capture's of another shape.
    const Math::Vector2t<int> size = state->resolutions.Top();
    // max keeps a zero-height target from dividing by zero: 1280 by 720 gives about 1.78, 1280 by
    // 0 gives 1280.
    const float aspect = static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1));
    state->projections.Push(Math::Matrix4::Perspective(device->UsesGLDepthRange(), 45.0f, aspect, 1.0f, 1000.0f));
    // The eye circles the origin at 0.8 radians per second with z up; at t = 0 it sits at (100, 0,
    // 500).
    const float turn = 0.8f * t;
    state->views.Push(Math::Matrix4::LookAt(
        Math::Vector3t<float>(100 * std::cos(turn), 200 * std::sin(turn), 300 + 200 * std::cos(turn)),
        Math::Vector3t<float>(0, 0, 0), Math::Vector3t<float>(0, 0, 1)));

    // The scenes' animations run on the presentation's clock: their controllers read the top
    // of the render state's time stack.
    Utils::ScopedPush<double> time(state->times, double(t));
    const int index = SceneAt(t);
    if (index >= 0) {
        // The wipe's time is set every frame, but Init runs only on the first frame of a new
        // scene, restarting its growth from that t with the scene's table values.
        wipe->SetTime(t);
        if (index != previousScene) {
            wipe->Init(t, sceneTable[index].speed, sceneTable[index].divisor);
            previousScene = index;
        }
        wipe->ResetCount();
        // The variant programs are fetched each frame because the watch may have replaced them
        // since the last one.
        wipe->SetPrograms(watch.Get<Graphics::Program>(variantEntries[0]),
                          watch.Get<Graphics::Program>(variantEntries[1]),
                          watch.Get<Graphics::Program>(variantEntries[2]));
        state->effects.Push(wipe.Get());
        state->programs.Push(scenePixels);
        // Beneath the materials, what the scenes' program reads and a glTF material does not
        // give (a COLLADA one gives both): the texture as the reflected backdrop and the
        // generator's specular colour.
        Utils::ScopedPush<Graphics::Texture*> backdrop(state->reflectionMaps,
                                                       watch.Get<Graphics::Texture2D>(textureEntry));
        Utils::ScopedPush<Math::Vector3t<float>> specular(state->specularColors, Math::Vector3t<float>(0.5f, 0.5f, 0.5f));
        // The backdrop and specular pushes are undone when their ScopedPush objects leave this
        // block, after the scene's programs and effect are popped.
        watch.Get<Utils::Scene>(sceneEntries[index])->Traverse(*state);
        state->programs.Pop();
        state->effects.Pop();
    }
    // Both probes are read as the frame is drawn: floor.glow at 0.2 and a beat of 1 give a Glow of
    // 0.7.
    const float glow = floorGlow.GetValue() + 0.5f * beat.GetValue();
    floorPixels->GetParameter(glowName)->SetFloat(1, &glow);
    state->effects.Push(floorEffect.Get());
    state->programs.Push(floorPixels);
    watch.Get<Utils::Scene>(floorEntry)->Traverse(*state);
    state->programs.Pop();
    state->effects.Pop();

    state->projections.Pop();
    state->views.Pop();
    state->depthStencilStates.Pop();
}

}  // namespace host
