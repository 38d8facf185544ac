// A program's main loop: a window, a device, and a frame cleared until Escape or close.
//
//     mainloop                  clears frames until Escape or the window closes
//     mainloop 5 picture.png    clears 5 frames and saves the last one
#include "core/Exception.h"
#include "core/Managed.h"
#include "graphics/gl/GL2CGDeviceFactory.h"
#include "utils/Application.h"
#include "utils/Screenshot.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    using namespace Nimbrel;
    const int frames = argc > 2 ? std::atoi(argv[1]) : 0;
    Graphics::GL2CGDeviceFactory backend;
    Managed<Utils::Application> application(new Utils::Application());
    try {
        application->SetGraphicsBackend(&backend);
        application->SetResolution(320, 240);
        application->SetExitOnEscape(true);
        application->Start();
        Graphics::Device* device = application->GetGraphicsDevice();
        // Update presents the frame drawn before it, and reads the input.
        for (int frame = 1; application->Update(); ++frame) {
            device->Clear(Graphics::ClearColor | Graphics::ClearDepth, 0.1f, 0.1f, 0.2f, 0.0f, 1.0f, 0);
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
