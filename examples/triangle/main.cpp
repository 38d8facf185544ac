// A Cg triangle: a program compiled from Cg source, a vertex buffer of positions and colours,
// an input layout that binds them to the program's semantics, one draw a frame.
//
//     triangle                  draws until Escape or the window closes
//     triangle 30 picture.png   draws 30 frames and saves the last one
#include "core/Exception.h"
#include "core/Managed.h"
#include "graphics/Buffer.h"
#include "graphics/InputElement.h"
#include "graphics/InputLayout.h"
#include "graphics/Program.h"
#include "graphics/Shader.h"
#include "graphics/VertexSemantics.h"
#include "graphics/gl/GL2CGDeviceFactory.h"
#include "utils/Application.h"
#include "utils/Screenshot.h"

#include <cstdio>
#include <cstdlib>

using namespace Nimbrel;

// Vertex attributes reach a Cg program by the engine's semantic names: N_POSITION is slot 0,
// N_COLOR slot 3, whatever the buffer's layout.
const char* const source = R"(
void vsMain(float4 position : N_POSITION, float4 colour : N_COLOR,
            out float4 clip : POSITION, out float4 shade : COLOR0)
{
    clip = position;
    shade = colour;
}

float4 psMain(float4 shade : COLOR0) : COLOR
{
    return shade;
}
)";

// x, y, z, w and r, g, b, a per corner.
const float corners[3][8] = {
    {-0.8f, -0.7f, 0.0f, 1.0f, 1.0f, 0.1f, 0.1f, 1.0f},
    {0.8f, -0.7f, 0.0f, 1.0f, 0.1f, 1.0f, 0.1f, 1.0f},
    {0.0f, 0.8f, 0.0f, 1.0f, 0.1f, 0.1f, 1.0f, 1.0f},
};

int main(int argc, char** argv)
{
    const int frames = argc > 2 ? std::atoi(argv[1]) : 0;
    Graphics::GL2CGDeviceFactory backend;
    Managed<Utils::Application> application(new Utils::Application());
    try {
        application->SetGraphicsBackend(&backend);
        application->SetResolution(320, 240);
        application->SetTitle("triangle");
        application->SetExitOnEscape(true);
        application->Start();
        Graphics::Device* device = application->GetGraphicsDevice();

        Managed<Graphics::Shader> vertex(device->CreateShader(Graphics::ShaderTypeVertex, false, "vsMain", nullptr, source));
        Managed<Graphics::Shader> pixel(device->CreateShader(Graphics::ShaderTypePixel, false, "psMain", nullptr, source));
        Managed<Graphics::Program> program(device->CreateProgram(vertex.Get(), pixel.Get()));

        Managed<Graphics::VertexBuffer> buffer(
            device->CreateVertexBuffer(Graphics::BufferModeStatic, int(sizeof corners), int(sizeof corners[0])));
        buffer->SetData(corners, 0, int(sizeof corners));
        Graphics::InputElement elements[2];
        elements[0].semantic = Graphics::SemanticPosition;
        elements[0].components = 4;
        elements[1].semantic = Graphics::SemanticColor;
        elements[1].components = 4;
        elements[1].offset = 4 * int(sizeof(float));
        Managed<Graphics::InputLayout> layout(device->CreateInputLayout(elements, 2));

        for (int frame = 1; application->Update(); ++frame) {
            device->Clear(Graphics::ClearColor | Graphics::ClearDepth, 0.1f, 0.1f, 0.2f, 0.0f, 1.0f, 0);
            device->SetVertexBuffer(0, buffer.Get());
            device->SetInputLayout(layout.Get());
            device->SetProgram(program.Get());
            device->SetPrimitiveType(Graphics::PrimitiveTriangles);
            device->Draw(0, 3);
            if (frame == frames) {
                Utils::SaveScreenshot(device, argv[2]);
                break;
            }
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.GetMessage().CStr());
        return 1;
    }
    return 0;
}
