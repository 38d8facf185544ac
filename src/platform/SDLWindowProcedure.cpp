/*
 * Routes SDL events to the Input::Context registered for their window ID. A window-close event is
 * not translated: its window is recorded for GetLastClosedWindow until ResetLastClosedWindow
 * clears it.
 */
#include "platform/SDLWindowProcedure.h"

#include "core/LinearMap.h"
#include "input/Context.h"
#include "input/SDLEventTranslation.h"

namespace Nimbrel {

namespace sdl_window_procedure_detail {

LinearMap<intptr_t, Input::Context*>& InputContexts()
{
    // A function-local static is built on first use, so registering also works from other static
    // initializers.
    static LinearMap<intptr_t, Input::Context*> contexts;
    return contexts;
}

intptr_t lastClosedWindow = 0;

}  // namespace sdl_window_procedure_detail

void RegisterInputContext(intptr_t windowHandle, Input::Context* context)
{
    auto& contexts = sdl_window_procedure_detail::InputContexts();
    // A null context removes the window's registration; a non-null one replaces any earlier
    // registration.
    if (context)
        contexts[windowHandle] = context;
    else if (contexts.Contains(windowHandle))
        contexts.Remove(windowHandle);
}

Input::Context* FindInputContext(intptr_t windowHandle)
{
    Input::Context* context = nullptr;
    sdl_window_procedure_detail::InputContexts().TryGet(windowHandle, context);
    return context;
}

void DispatchSDLWindowEvent(const SDL_Event& event)
{
    const intptr_t handle = Input::GetSDLEventWindowID(event);
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        sdl_window_procedure_detail::lastClosedWindow = handle;
        return;
    }
    if (Input::Context* context = FindInputContext(handle))
        Input::TranslateSDLEvent(event, *context);
}

intptr_t GetLastClosedWindow()
{
    return sdl_window_procedure_detail::lastClosedWindow;
}

void ResetLastClosedWindow()
{
    sdl_window_procedure_detail::lastClosedWindow = 0;
}

}  // namespace Nimbrel
