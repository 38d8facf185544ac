// A sync track driving a value through the Studio: a project made in code (a track group, a
// track bound to the probe "example.glow", a block of keys), the Studio's Tracker open on it,
// and the background's colour read from the probe. The Studio's clock runs at 140 beats a
// minute; each frame the Studio evaluates the tracks at its time into their probes. Space
// pauses and plays, the Tracker edits the keys (see the Studio's help for the keys).
//
//     sync                   runs until Escape or the window closes
//     sync 30 picture.png    draws 30 frames and saves the last one
#include "core/Exception.h"
#include "core/Managed.h"
#include "graphics/gl/GL2CGDeviceFactory.h"
#include "utils/Application.h"
#include "utils/ProbeProxy.h"
#include "utils/ProbeValue.h"
#include "utils/Screenshot.h"
#include "utils/typography/FontFace.h"
#include "utils/studio/Root.h"
#include "utils/studio/SyncData.h"
#include "utils/studio/Tracker.h"

#include <cstdio>
#include <cstdlib>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

// A bar is 64 qticks (4 beats of 16); the block spans 8 bars, a flare on every bar that
// eases out over two beats.
Studio::Block* MakeProject(Studio::Root& root)
{
    Studio::SyncData* sync = root.GetSyncData();
    Studio::TrackGroup* group = sync->GetTrackGroup(sync->AddTrackGroup(".example"));
    const int track = sync->AddTrack(".example.glow");
    group->AddTrack(sync->GetTrack(track));
    sync->BindProbe(track, root.GetApplication()->GetProbeProxy()->GetProbe("example.glow"));
    Studio::Block* block = sync->GetBlock(sync->CreateBlock(0, 8 * 64, group));
    Studio::Pattern* pattern = block->GetPattern(0);
    for (int bar = 0; bar < 8; ++bar) {
        pattern->SetKey(Studio::Key{Studio::InterpolationCosine, 0.0f, 1.0f, bar * 64});
        pattern->SetKey(Studio::Key{Studio::InterpolationStep, 0.0f, 0.0f, bar * 64 + 32});
    }
    return block;
}

int main(int argc, char** argv)
{
    const int frames = argc > 2 ? std::atoi(argv[1]) : 0;
    Graphics::GL2CGDeviceFactory backend;
    Managed<Application> application(new Application());
    try {
        application->SetGraphicsBackend(&backend);
        application->SetResolution(640, 480);
        application->SetTitle("sync");
        application->SetExitOnEscape(true);
        application->Start();
        Graphics::Device* device = application->GetGraphicsDevice();
        // The Studio's root is a widget: closing it hands it to the widgets' collection.
        auto* root = new Studio::Root(application.Get());
        try {
            root->SetFont(GUI::FontResource(application->GetResourceProxy(), "DejaVuSans.ttf:12"));
            root->SetTempo(140.0);
            auto* tracker = new Studio::Tracker(root);
            root->AddChild(tracker);
            root->SetTracker(tracker);
            tracker->SetPosition(10, 10);
            tracker->EditBlock(MakeProject(*root));
            tracker->Show();
            application->SetInputListener(root);
            ProbeValue<float> glow(application->GetProbeProxy(), "example.glow");
            root->Play();

            for (int frame = 1; application->Update(); ++frame) {
                const float g = glow.GetValue();
                device->Clear(Graphics::ClearColor, 0.1f + 0.8f * g, 0.1f + 0.5f * g, 0.2f, 1.0f, 1.0f, 0);
                // Draws the Studio's windows, then evaluates the tracks for the next frame.
                root->Frame();
                if (frame == frames) {
                    SaveScreenshot(device, argv[2]);
                    break;
                }
                GUI::Widget::Collect();
            }
        } catch (const Exception&) {
            application->SetInputListener(nullptr);
            root->Close();
            GUI::Widget::Collect();
            throw;
        }
        application->SetInputListener(nullptr);
        root->Close();
        GUI::Widget::Collect();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.GetMessage().CStr());
        return 1;
    }
    return 0;
}
