// A scene: a COLLADA file loaded through the resource proxy, a Cg program from a file, and an
// effect that draws each of the scene's meshes with it. The camera is a projection and a view
// pushed on the render state; the scene's own animation runs on the time pushed beside them.
//
//     cd data && scene                   draws until Escape or the window closes
//     cd data && scene 30 picture.png    draws 30 frames and saves the last one
#include "core/Exception.h"
#include "core/Managed.h"
#include "graphics/Program.h"
#include "graphics/StateDescriptors.h"
#include "graphics/Texture.h"
#include "graphics/gl/GL2CGDeviceFactory.h"
#include "math/Matrix4.h"
#include "utils/Application.h"
#include "utils/Drawable.h"
#include "utils/Effect.h"
#include "utils/Resource.h"
#include "utils/Scene.h"
#include "utils/ScopedPass.h"
#include "utils/ScopedPush.h"
#include "utils/Screenshot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

// Draws every mesh of what it is given with the program on top of the state, whose automatic
// parameters (World, View, Projection, the material's Diffuse, ...) the pass sets.
class MeshEffect : public Effect {
public:
    void RenderDrawable(Target& target, State& state) override
    {
        ScopedPass pass(state);
        static_cast<Drawable&>(target).Draw();
    }
};

int main(int argc, char** argv)
{
    const int frames = argc > 2 ? std::atoi(argv[1]) : 0;
    Graphics::GL2CGDeviceFactory backend;
    Managed<Application> application(new Application());
    try {
        application->SetGraphicsBackend(&backend);
        application->SetResolution(320, 240);
        application->SetTitle("scene");
        application->SetExitOnEscape(true);
        application->Start();
        Graphics::Device* device = application->GetGraphicsDevice();
        State* state = application->GetState();
        ResourceProxy* proxy = application->GetResourceProxy();

        Resource<Scene, ResourceType::Scene> scene(proxy, "scene00.dae");
        Resource<Graphics::Program, ResourceType::Program> program(proxy, "scene.cg");
        // The program reflects this picture in the surfaces.
        Resource<Graphics::Texture2D, ResourceType::Texture2D> backdrop(proxy, "texture.png");
        Managed<MeshEffect> effect(new MeshEffect());

        Graphics::DepthStencilStateDescriptor depth;
        depth.depthEnable = true;
        ScopedPush<Graphics::DepthStencilStateDescriptor> depthTest(state->depthStencilStates, depth);
        ScopedPush<Math::Matrix4> projection(
            state->projections, Math::Matrix4::Perspective(device->UsesGLDepthRange(), 45.0f, 320.0f / 240.0f, 1.0f, 1000.0f));
        ScopedPush<Graphics::Texture*> reflection(state->reflectionMaps, backdrop.Get());
        ScopedPush<Math::Vector3t<float>> specular(state->specularColors, Math::Vector3t<float>(0.5f, 0.5f, 0.5f));

        for (int frame = 1; application->Update(); ++frame) {
            // A picture is drawn at a fixed step of 1/60 s, so that it is the same on any machine.
            const float t = frames > 0 ? frame / 60.0f : static_cast<float>(application->GetTime());
            device->Clear(Graphics::ClearColor | Graphics::ClearDepth, 0.05f, 0.03f, 0.09f, 1.0f, 1.0f, 0);
            // Once around the scene every 20 seconds, looking at its origin, Z up.
            const float turn = 0.3f * t;
            ScopedPush<Math::Matrix4> view(state->views, Math::Matrix4::LookAt({300 * std::cos(turn), 300 * std::sin(turn), 200},
                                                                               {0, 0, 0}, {0, 0, 1}));
            ScopedPush<double> time(state->times, t);
            ScopedPush<Effect*> drawing(state->effects, effect.Get());
            ScopedPush<Graphics::Program*> pixels(state->programs, program.Get());
            scene->Traverse(*state);
            if (frame == frames) {
                SaveScreenshot(device, argv[2]);
                break;
            }
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.GetMessage().CStr());
        return 1;
    }
    return 0;
}
