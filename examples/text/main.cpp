// Text: a TrueType face loaded through the resource proxy at a pixel size, laid out as the
// blitter's quads, and drawn over a panel by the 2D effect. A line whose value changes every
// frame reuses its quads.
//
//     cd data && text                   draws until Escape or the window closes
//     cd data && text 30 picture.png    draws 30 frames and saves the last one
#include "core/Exception.h"
#include "core/Managed.h"
#include "graphics/StateDescriptors.h"
#include "graphics/gl/GL2CGDeviceFactory.h"
#include "utils/Application.h"
#include "utils/Resource.h"
#include "utils/Screenshot.h"
#include "utils/draw2d/Default2DEffect.h"
#include "utils/draw2d/GraphicsDeviceBlitter.h"
#include "utils/draw2d/Quad.h"
#include "utils/typography/FontFace.h"
#include "utils/typography/Text.h"

#include <cstdio>
#include <cstdlib>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

int main(int argc, char** argv)
{
    const int frames = argc > 2 ? std::atoi(argv[1]) : 0;
    const int width = 320, height = 240;
    Graphics::GL2CGDeviceFactory backend;
    Managed<Application> application(new Application());
    try {
        application->SetGraphicsBackend(&backend);
        application->SetResolution(width, height);
        application->SetTitle("text");
        application->SetExitOnEscape(true);
        application->Start();
        Graphics::Device* device = application->GetGraphicsDevice();
        State* state = application->GetState();

        // "name:size" asks for the face at that many pixels.
        Resource<Typography::FontFace, ResourceType::FontFace> face(application->GetResourceProxy(), "DejaVuSans.ttf:32");
        Managed<Draw2D::GraphicsDeviceBlitter> blitter(new Draw2D::GraphicsDeviceBlitter(device, 256));
        Managed<Effects::Default2DEffect> effect(new Effects::Default2DEffect(device));

        Draw2D::Quad panel;
        panel.x = 16;
        panel.y = 16;
        panel.width = width - 32;
        panel.height = height - 32;
        panel.clipRight = width;
        panel.clipBottom = height;
        panel.color = Draw2D::PackColor(40, 60, 160);
        Managed<Draw2D::Blitter::Quads> background(blitter->CreateQuads(1, &panel));
        const uint32_t white = Draw2D::PackColor(255, 255, 255);
        Managed<Typography::Text> title(new Typography::Text(blitter.Get(), face.Get(), white, "Hello, text", 32, 40, 0,
                                                             0, width, height, Draw2D::Blitter::PinPrintableGlyphs));
        Managed<Typography::Text> counter(new Typography::Text(blitter.Get(), face.Get(), white, "", 32, 120, 0, 0,
                                                               width, height, Draw2D::Blitter::PinPrintableGlyphs, 16));

        // The atlas is premultiplied: blend one, one minus source alpha; no mipmaps.
        Graphics::BlendStateDescriptor blend;
        blend.blendEnable = true;
        blend.srcBlend = blend.srcBlendAlpha = Graphics::BlendOne;
        blend.destBlend = blend.destBlendAlpha = Graphics::BlendInvSrcAlpha;
        Graphics::SamplerStateDescriptor sampler;
        sampler.mipFilter = Graphics::FilterNone;

        char line[16];
        for (int frame = 1; application->Update(); ++frame) {
            const int length = std::snprintf(line, sizeof line, "frame %d", frame);
            counter->Layout(white, line, length, 32, 120, 0, 0, width, height);
            device->Clear(Graphics::ClearColor, 0.1f, 0.1f, 0.2f, 1.0f, 1.0f, 0);
            blitter->Begin();
            blitter->DrawQuads(background.Get());
            title->Draw();
            counter->Draw();
            blitter->End();
            state->blendStates.Push(blend);
            state->diffuseSamplers.Push(sampler);
            state->diffuseMaps.Push(blitter->GetTexture());
            effect->Render(*blitter, *state);
            state->diffuseMaps.Pop();
            state->diffuseSamplers.Pop();
            state->blendStates.Pop();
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
