#pragma once
// SDLGLDevice: the window-system part of the GL device on SDL2.
//
// Construction sets SDL's GL attributes for the requested depth, stencil and multisample
// format, realises the SDLWindow with them (on X11 the visual is fixed when the window is
// made), creates the context and makes it current. Present pumps SDL's events through the
// window procedure and swaps the buffers.
//
// Vertical sync: with it, buffers swap on the display's refresh, adaptively (a late frame
// swaps at once instead of waiting a whole refresh) where the driver offers that, else on
// every refresh; without it they swap at once. A driver that cannot sync swaps at once,
// and GetSwapInterval tells what was had: -1 adaptive, 1 on each refresh, 0 none.
//
// The back buffer has the size of the GL drawable as the window system gives it, which in
// full screen or on a high-density display is not the size the window asked for; Present
// follows the drawable when it changes.

#include "core/Managed.h"
#include "graphics/gl/GLDevice.h"

#include <cstdint>

namespace Nimbrel {
class SDLWindow;
class Window;
}  // namespace Nimbrel

namespace Nimbrel::Graphics {

class SDLGLDevice : public GLDevice {
public:
    // Throws "Depth buffer format not supported" for formats 2 and 3, "DepthStencilFromat not
    // recognized" for any other unknown format, and an Exception carrying SDL's message when the
    // window, its visual or the context cannot be made.
    SDLGLDevice(Window* window, DepthStencilFormat format, int samples, bool fullScreen, bool vsync = false);
    ~SDLGLDevice() override;

    bool Present() override;
    int GetSwapInterval() const { return swapInterval; }

    // Asks `set` (SDL_GL_SetSwapInterval: 0 on success) for adaptive sync, then for sync on
    // each refresh, or for none; returns the interval had.
    static int ChooseSwapInterval(bool vsync, int (*set)(int));

protected:
    void ActivateContext() override;

private:
    // Sets the GL attributes, realises the window with them and creates the context.
    void CreateContext(int samples, int depthBits, int stencilBits, bool fullScreen);
    // Deletes the context and gives SDL video back; safe to call twice.
    void ReleaseContext();

    // Held as long as the device: the context lives in the window, and the device may outlive
    // whoever made the window (a texture still held holds its device).
    Managed<SDLWindow> window;
    intptr_t windowHandle = 0;
    void* context = nullptr;
    bool videoStarted = false;
    int swapInterval = 0;
};

}  // namespace Nimbrel::Graphics
