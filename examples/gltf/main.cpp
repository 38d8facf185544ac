// A glTF scene: a binary glTF file (.glb) loaded through the resource proxy like any scene,
// drawn with a small Cg program that lights the material's base colour, which reaches the
// program as the automatic parameter Diffuse. The file's animation plays on the time pushed
// on the render state.
//
//     cd data && gltf                   draws until Escape or the window closes
//     cd data && gltf 30 picture.png    draws 30 frames and saves the last one
#include "core/Exception.h"
#include "core/Managed.h"
#include "graphics/Program.h"
#include "graphics/StateDescriptors.h"
#include "graphics/Shader.h"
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

// World, View, Projection and Diffuse are automatic parameters: the render state sets them.
const char* const source = R"(
void vsMain(float4 position : N_POSITION, float3 normal : N_NORMAL, uniform float4x4 World,
            uniform float4x4 View, uniform float4x4 Projection,
            out float4 clip : POSITION, out float3 worldNormal : TEXCOORD0)
{
    clip = mul(Projection, mul(View, mul(World, position)));
    worldNormal = mul((float3x3)World, normal);
}

float4 psMain(float3 worldNormal : TEXCOORD0, uniform float3 Diffuse) : COLOR
{
    float light = 0.3 + 0.7 * abs(dot(normalize(worldNormal), normalize(float3(0.4, 0.3, 1.0))));
    return float4(Diffuse * light, 1.0);
}
)";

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
        application->SetTitle("gltf");
        application->SetExitOnEscape(true);
        application->Start();
        Graphics::Device* device = application->GetGraphicsDevice();
        State* state = application->GetState();
        ResourceProxy* proxy = application->GetResourceProxy();

        Resource<Scene, ResourceType::Scene> scene(proxy, "scene05.glb");
        Managed<Graphics::Shader> vertex(device->CreateShader(Graphics::ShaderTypeVertex, false, "vsMain", nullptr, source));
        Managed<Graphics::Shader> pixel(device->CreateShader(Graphics::ShaderTypePixel, false, "psMain", nullptr, source));
        Managed<Graphics::Program> program(device->CreateProgram(vertex.Get(), pixel.Get()));
        Managed<MeshEffect> effect(new MeshEffect());

        Graphics::DepthStencilStateDescriptor depth;
        depth.depthEnable = true;
        ScopedPush<Graphics::DepthStencilStateDescriptor> depthTest(state->depthStencilStates, depth);
        ScopedPush<Math::Matrix4> projection(
            state->projections, Math::Matrix4::Perspective(device->UsesGLDepthRange(), 45.0f, 320.0f / 240.0f, 1.0f, 1000.0f));

        for (int frame = 1; application->Update(); ++frame) {
            // A picture is drawn at a fixed step of 1/60 s, so that it is the same on any machine.
            const float t = frames > 0 ? frame / 60.0f : static_cast<float>(application->GetTime());
            device->Clear(Graphics::ClearColor | Graphics::ClearDepth, 0.05f, 0.03f, 0.09f, 1.0f, 1.0f, 0);
            // Once around the flower every 20 seconds, looking at its blossom, Z up.
            const float turn = 0.3f * t;
            ScopedPush<Math::Matrix4> view(state->views, Math::Matrix4::LookAt({200 * std::cos(turn), 200 * std::sin(turn), 180},
                                                                               {0, 0, 50}, {0, 0, 1}));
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
