// Music: an Ogg Vorbis stream loaded through the resource proxy, played on the sound device by
// an outlet, and an analyser that listens to what is heard and writes it into probes
// (audio.level, audio.beat, audio.bands.0 … 15). The picture reads two of them back by name,
// as any effect can, and shows them as bars.
//
//     cd data && music                   plays until Escape or the window closes
//     cd data && music 30 picture.png    draws 30 frames and saves the last one
#include "core/Exception.h"
#include "core/Managed.h"
#include "graphics/gl/GL2CGDeviceFactory.h"
#include "utils/Application.h"
#include "utils/ProbeValue.h"
#include "utils/Resource.h"
#include "utils/Screenshot.h"
#include "utils/ScopedPush.h"
#include "utils/audio/Analyser.h"
#include "utils/audio/Outlet.h"
#include "utils/audio/Stream.h"
#include "utils/draw2d/Default2DEffect.h"
#include "utils/draw2d/GraphicsDeviceBlitter.h"
#include "utils/draw2d/Quad.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

// A bar of the window's width at row y: a dark frame, and a part of it lit by value (0 … 1).
void Bar(Draw2D::Quad* quads, int y, float value, uint32_t colour)
{
    Draw2D::Quad frame;
    frame.x = 20;
    frame.y = int16_t(y);
    frame.width = 280;
    frame.height = 40;
    frame.clipRight = 320;
    frame.clipBottom = 240;
    frame.color = Draw2D::PackColor(60, 60, 80);
    quads[0] = frame;
    quads[1] = frame;
    quads[1].width = int16_t(4 + 276 * std::clamp(value, 0.0f, 1.0f));
    quads[1].color = colour;
}

int main(int argc, char** argv)
{
    const int frames = argc > 2 ? std::atoi(argv[1]) : 0;
    Graphics::GL2CGDeviceFactory backend;
    Managed<Application> application(new Application());
    try {
        application->SetGraphicsBackend(&backend);
        application->SetResolution(320, 240);
        application->SetTitle("music");
        application->SetExitOnEscape(true);
        application->Start();
        Graphics::Device* device = application->GetGraphicsDevice();

        Resource<Audio::Stream, ResourceType::AudioStream> music(application->GetResourceProxy(), "music.ogg");
        // Chunks of 4096 frames; the analyser goes before the outlet it listens to.
        Managed<Audio::Outlet> outlet(new Audio::Outlet(music.Get(), application->GetSoundDevice(), 4096));
        Managed<Audio::Analyser> analyser(new Audio::Analyser(outlet.Get(), application->GetProbeProxy()));
        analyser->SetTempo(140.0);
        ProbeValue<float> level(application->GetProbeProxy(), "audio.level");
        ProbeValue<float> beat(application->GetProbeProxy(), "audio.beat");
        outlet->Play();

        Managed<Draw2D::GraphicsDeviceBlitter> blitter(new Draw2D::GraphicsDeviceBlitter(device, 16));
        Managed<Effects::Default2DEffect> effect(new Effects::Default2DEffect(device));
        Draw2D::Quad quads[4];
        Bar(quads, 60, 0, 0);
        Bar(quads + 2, 140, 0, 0);
        Managed<Draw2D::Blitter::Quads> bars(blitter->CreateQuads(4, quads));

        for (int frame = 1; application->Update(); ++frame) {
            analyser->Update(std::min(application->GetFrameTime(), 10.0));
            // The level of a full-scale sine is 0.707.
            Bar(quads, 60, level.GetValue() / 0.707f, Draw2D::PackColor(80, 200, 120));
            Bar(quads + 2, 140, beat.GetValue(), Draw2D::PackColor(240, 160, 40));
            blitter->SetQuads(bars.Get(), 0, 4, quads);
            device->Clear(Graphics::ClearColor, 0.1f, 0.1f, 0.2f, 1.0f, 1.0f, 0);
            blitter->Begin();
            blitter->DrawQuads(bars.Get());
            blitter->End();
            ScopedPush<Graphics::Texture*> atlas(application->GetState()->diffuseMaps, blitter->GetTexture());
            effect->Render(*blitter, *application->GetState());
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
