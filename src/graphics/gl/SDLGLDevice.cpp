/*
 * Brings up an OpenGL device on an SDL window. It starts SDL video, sets the GL attributes,
 * realises the window, creates and activates the context, chooses a swap interval, loads the GL
 * functions and sets initial state sized to the drawable. Teardown releases device objects while
 * the context still exists, then deletes the context and stops SDL video; a failed construction
 * does the same and also unrealises the window. Present pumps events, follows the drawable size
 * and swaps the buffers.
 */
#include "graphics/gl/SDLGLDevice.h"

#include "core/Exception.h"
#include "platform/SDLWindow.h"
#include "platform/SDLWindowProcedure.h"
#include "platform/SystemAllocations.h"

#include <SDL.h>

namespace Nimbrel::Graphics {

namespace sdl_gl_device_detail {

void SetAttribute(SDL_GLattr attribute, int value)
{
    if (SDL_GL_SetAttribute(attribute, value) != 0)
        throw Exception(String("Unable to set OpenGL attribute: ") + SDL_GetError());
}

}  // namespace sdl_gl_device_detail

SDLGLDevice::SDLGLDevice(Window* engineWindow, DepthStencilFormat format, int samples, bool fullScreen, bool vsync)
{
    auto* sdlWindow = dynamic_cast<SDLWindow*>(engineWindow);
    if (!sdlWindow)
        throw Exception("SDLGLDevice: The window is not an SDL window");
    window = Share(sdlWindow);

    int depthBits;
    int stencilBits;
    switch (format) {
    // These are the depth and stencil bits requested from SDL; e.g. D24S8 asks for 24 depth bits
    // and 8 stencil bits.
    case DepthStencilFormatD16: depthBits = 16; stencilBits = 0; break;
    case DepthStencilFormatD24S8: depthBits = 24; stencilBits = 8; break;
    case DepthStencilFormatReserved2:
    case DepthStencilFormatReserved3: throw Exception("Depth buffer format not supported");
    default: throw Exception("DepthStencilFromat not recognized");
    }

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw Exception(String("Unable to start SDL video: ") + SDL_GetError());
    videoStarted = true;
    // The destructor does not run for a failed construction: give back what was made here.
    try {
        CreateContext(samples, depthBits, stencilBits, fullScreen);
        // The new context is current in SDL; record it as this device's.
        MakeCurrent();
        // The interval belongs to the current context (and drawable).
        swapInterval = ChooseSwapInterval(vsync, &SDL_GL_SetSwapInterval);
        LoadFunctions(SDL_GL_GetProcAddress);
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(window->GetSDLWindow(), &width, &height);
        InitializeState(width, height);
    } catch (...) {
        // The window goes back to unrealised, so another device may be made for it.
        const bool hadContext = context != nullptr;
        if (hadContext)
            ReleaseDeviceObjects();
        ReleaseContext();
        if (hadContext)
            window->Unrealize();
        throw;
    }
}

// Tries -1, then 1, and keeps the first one that set accepts; if vsync is off or neither is
// accepted, it sets 0. E.g. a driver refusing -1 but taking 1 yields 1.
int SDLGLDevice::ChooseSwapInterval(bool vsync, int (*set)(int))
{
    if (vsync) {
        for (int interval : {-1, 1})
            if (set(interval) == 0)
                return interval;
    }
    set(0);
    return 0;
}

void SDLGLDevice::CreateContext(int samples, int depthBits, int stencilBits, bool fullScreen)
{
    using sdl_gl_device_detail::SetAttribute;
    // Resetting first keeps attributes left over from an earlier device from carrying into this
    // one.
    SDL_GL_ResetAttributes();
    SetAttribute(SDL_GL_RED_SIZE, 8);
    SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SetAttribute(SDL_GL_STENCIL_SIZE, stencilBits);
    SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples >= 1 ? 1 : 0);
    SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples >= 1 ? samples : 0);

    window->Realize(SDL_WINDOW_OPENGL | (fullScreen ? SDL_WINDOW_FULLSCREEN : 0));
    windowHandle = window->GetHandle();

    {
        SystemAllocations system;
        context = SDL_GL_CreateContext(window->GetSDLWindow());
    }
    if (!context) {
        // The message is built before Unrealize, since that call could replace SDL's error text.
        const String message = String("Unable to create OpenGL context: ") + SDL_GetError();
        window->Unrealize();
        throw Exception(message);
    }
}

SDLGLDevice::~SDLGLDevice()
{
    // The device's OpenGL objects go while their context still exists.
    if (context)
        ReleaseDeviceObjects();
    ReleaseContext();
}

void SDLGLDevice::ReleaseContext()
{
    if (context) {
        // The context is detached before deletion, and ForgetCurrent then stops the device
        // recording a deleted context as current.
        SDL_GL_MakeCurrent(window->GetSDLWindow(), nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
        ForgetCurrent();
    }
    // This pairs with the SDL_InitSubSystem call in the constructor.
    if (videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted = false;
    }
}

void SDLGLDevice::ActivateContext()
{
    SDL_GL_MakeCurrent(window->GetSDLWindow(), context);
}

bool SDLGLDevice::Present()
{
    SDL_Event event;
    // A quit event ends Present at once with false, leaving the remaining events queued and the
    // buffers unswapped.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            return false;
        DispatchSDLWindowEvent(event);
    }
    // The events may have resized the drawable.
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window->GetSDLWindow(), &width, &height);
    SetBackBufferSize(width, height);
    MakeCurrent();
    SDL_GL_SwapWindow(window->GetSDLWindow());
    // A window closed through the window procedure also ends presenting; the mark is reset so the
    // close is reported only once. A handle of 0 never matches.
    if (windowHandle != 0 && GetLastClosedWindow() == windowHandle) {
        ResetLastClosedWindow();
        return false;
    }
    return true;
}

}  // namespace Nimbrel::Graphics
