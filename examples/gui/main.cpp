// A GUI window with a slider driving a probe: the widgets draw through the blitter in the
// default skin, the Application hands them the mouse and keys, and each frame the slider's
// value goes into the probe "example.width", which the picture reads back by name, as an
// effect or the Studio's sync would.
//
//     cd data && gui                   runs until Escape or the window closes
//     cd data && gui 30 picture.png    draws 30 frames and saves the last one
#include "core/Exception.h"
#include "core/Managed.h"
#include "graphics/StateDescriptors.h"
#include "graphics/gl/GL2CGDeviceFactory.h"
#include "utils/Application.h"
#include "utils/ProbeValue.h"
#include "utils/ScopedPush.h"
#include "utils/Screenshot.h"
#include "utils/typography/FontFace.h"
#include "utils/draw2d/Default2DEffect.h"
#include "utils/draw2d/GraphicsDeviceBlitter.h"
#include "utils/draw2d/Quad.h"
#include "utils/gui/Applet.h"
#include "utils/gui/DefaultSkin.h"
#include "utils/gui/DefaultSlider.h"

#include <cstdio>
#include <cstdlib>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

int main(int argc, char** argv)
{
    const int frames = argc > 2 ? std::atoi(argv[1]) : 0;
    Graphics::GL2CGDeviceFactory backend;
    Managed<Application> application(new Application());
    try {
        application->SetGraphicsBackend(&backend);
        application->SetResolution(320, 240);
        application->SetTitle("gui");
        application->SetExitOnEscape(true);
        application->Start();
        Graphics::Device* device = application->GetGraphicsDevice();
        State* state = application->GetState();
        Managed<Draw2D::GraphicsDeviceBlitter> blitter(new Draw2D::GraphicsDeviceBlitter(device, 1000));
        Managed<Effects::Default2DEffect> effect(new Effects::Default2DEffect(device));
        Managed<GUI::DefaultSkin> skin(new GUI::DefaultSkin(blitter.Get()));
        ProbeValue<float> width(application->GetProbeProxy(), "example.width");
        {
            // The root lives here; the widgets made with new belong to their parents.
            GUI::Widget root(blitter.Get());
            root.SetSize(320, 240);
            root.SetFont(GUI::FontResource(application->GetResourceProxy(), "DejaVuSans.ttf:12"));
            auto* window = new GUI::Applet(skin.Get());
            root.AddChild(window);
            window->SetTitle("Width");
            window->SetPosition(20, 20);
            window->SetSize(280, 70);
            auto* slider = new GUI::DefaultSlider(skin.Get());
            window->GetClient()->AddChild(slider);
            slider->SetPosition(10, 10);
            slider->SetSize(250, 20);
            slider->SetMinimum(0.0f);
            slider->SetMaximum(1.0f);
            slider->SetStep(0.005f);
            slider->SetValue(0.6f);
            application->SetInputListener(&root);

            Draw2D::Quad bar;
            bar.x = 20;
            bar.y = 150;
            bar.height = 40;
            bar.clipRight = 320;
            bar.clipBottom = 240;
            bar.color = Draw2D::PackColor(240, 160, 40);
            Managed<Draw2D::Blitter::Quads> bars(blitter->CreateQuads(1, &bar));
            // The skin's pictures are premultiplied: blend one, one minus source alpha.
            Graphics::BlendStateDescriptor blend;
            blend.blendEnable = true;
            blend.srcBlend = blend.srcBlendAlpha = Graphics::BlendOne;
            blend.destBlend = blend.destBlendAlpha = Graphics::BlendInvSrcAlpha;

            for (int frame = 1; application->Update(); ++frame) {
                width.SetValue(slider->GetValue());
                bar.width = int16_t(280 * width.GetValue());
                blitter->SetQuads(bars.Get(), 0, 1, &bar);
                device->Clear(Graphics::ClearColor, 0.1f, 0.1f, 0.2f, 1.0f, 1.0f, 0);
                blitter->Begin();
                blitter->DrawQuads(bars.Get());
                root.Frame();
                blitter->End();
                ScopedPush<Graphics::BlendStateDescriptor> blending(state->blendStates, blend);
                ScopedPush<Graphics::Texture*> atlas(state->diffuseMaps, blitter->GetTexture());
                effect->Render(*blitter, *state);
                if (frame == frames) {
                    SaveScreenshot(device, argv[2]);
                    break;
                }
                GUI::Widget::Collect();
            }
            application->SetInputListener(nullptr);
        }
        GUI::Widget::Collect();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.GetMessage().CStr());
        return 1;
    }
    return 0;
}
