/*
 * Holds an application's settings until Start, then creates and owns its window, graphics, sound
 * and input devices, file system, console streams and proxies, and releases them through
 * ReleaseCreatedMembers. Setters that shape what Start creates throw while running. Most getters
 * throw until Start has finished, since running is set only as Start's last step. Each frame,
 * Update runs ProcessInput, which turns keyboard, mouse and joystick events into the down and
 * pressed maps the query methods read. Update then checks the exit conditions against AllowExit,
 * samples the timer and presents.
 */
#include "utils/Application.h"

#include "input/KeyCodes.h"
#include "io/NativeFileSystem.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/gui/Widget.h"

namespace Nimbrel::Utils {

Application::Application() = default;

Application::~Application()
{
    // The file system goes too, whether it was configured or made by Start.
    ReleaseCreatedMembers(true);
    inputListener = nullptr;  // borrowed, not destroyed
    title = String();
}

// What Start creates is released in the reverse order of creation; objects that someone else
// still references outlive this. The borrowed listener and what was configured before Start
// stay; the file system, which may have been configured, goes only when asked.
void Application::ReleaseCreatedMembers(bool releaseFileSystem)
{
    // The input state maps are emptied first. The joysticks they were filled from go later, with
    // the input context.
    joystickAxes.Clear();
    joystickButtonPressed.Clear();
    joystickButtonDown.Clear();
    mouseButtonPressed.Clear();
    mouseButtonDown.Clear();
    keyPressed.Clear();
    keyDown.Clear();
    state.Set(nullptr);
    timer.Set(nullptr);
    profileProxy.Set(nullptr);
    // The profile proxy was built with the probe proxy's pointer, so it is released first.
    probeProxy.Set(nullptr);
    framebufferProxy.Set(nullptr);
    // A cached object that holds handles (a scene and its textures) holds the proxy through
    // them: freeing what only the cache holds breaks that cycle, so the proxy goes too. A
    // failure found there is told on the console, and the teardown goes on: it runs in the
    // destructor too, which must not end the program.
    if (resourceProxy) {
        try {
            resourceProxy->Collect();
        } catch (const Exception& e) {
            ReportException(e);
            // ReportException writes no line end of its own.
            if (stdOut)
                stdOut->WriteText("\n");
        }
    }
    resourceProxy.Set(nullptr);
    // The console streams outlive the resource proxy so that a failure in Collect can still be
    // reported.
    stdIn.Set(nullptr);
    stdOut.Set(nullptr);
    if (releaseFileSystem)
        fileSystem.Set(nullptr);
    joysticks.Clear();
    // The keyboard and mouse came from the input context, so they are dropped before it.
    keyboard = nullptr;
    mouse = nullptr;
    inputContext.Set(nullptr);
    // Both devices go before the window they were made for.
    soundDevice.Set(nullptr);
    graphicsDevice.Set(nullptr);
    window.Set(nullptr);
}

void Application::ThrowIfRunning(const char* message) const
{
    // Every setter that affects what Start creates calls this, so those settings cannot change
    // while running.
    if (running)
        throw Exception(message);
}

void Application::ThrowIfNotStarted(const char* message) const
{
    if (!running)
        throw Exception(message);
}

void Application::SetNativeBorder(bool border)
{
    ThrowIfRunning("Application::SetNativeBorder(): Can not change border while application is running");
    nativeBorder = border;
}

void Application::SetGraphicsFlags(int flags)
{
    ThrowIfRunning("Application::SetGraphicsFlags(): Can not change graphics flags while application is running");
    graphicsFlags = flags;
}

void Application::SetFullscreen(bool fullscreen)
{
    ThrowIfRunning("Application::SetFullscreen(): Can not change graphics flags while application is running");
    // Only the full-screen bit changes. Any other flags set through SetGraphicsFlags are kept.
    graphicsFlags = fullscreen ? graphicsFlags | Graphics::DeviceFlagFullScreen : graphicsFlags & ~Graphics::DeviceFlagFullScreen;
}

void Application::SetVSync(bool vsync)
{
    ThrowIfRunning("Application::SetVSync(): Can not change graphics flags while application is running");
    // Only the vsync bit changes. The other flags are kept.
    graphicsFlags = vsync ? graphicsFlags | Graphics::DeviceFlagVSync : graphicsFlags & ~Graphics::DeviceFlagVSync;
}

void Application::SetGraphicsBackend(Graphics::Device::Factory* backend)
{
    ThrowIfRunning("Application::SetGraphicsBackend(): Can not change graphics backend while application is running");
    graphicsBackend = backend;
}

void Application::SetInputBackend(Input::Context::Factory* backend)
{
    ThrowIfRunning("Application::SetInputBackend(): Can not change input backend while application is running");
    inputBackend = backend;
}

void Application::SetMultiSamples(int samples)
{
    ThrowIfRunning("Application::SetMultiSamples(): Can not change multi sample level while application is running");
    multiSamples = samples;
}

void Application::SetResolution(int width, int height)
{
    ThrowIfRunning("Application::SetResolution(): Can not change resolution while application is running");
    resolution = Math::Vector2t<int>(width, height);
}

void Application::SetDepthStencilFormat(int format)
{
    ThrowIfRunning("Application::SetDepthStencilFormat(): Can not change depth/stencil format while application is running");
    depthStencilFormat = format;
}

void Application::SetTitle(const String& newTitle)
{
    ThrowIfRunning("Application::SetTitle(): Can not change title while application is running");
    title = newTitle;
}

void Application::SetFileSystemRoot(const String& path)
{
    ThrowIfRunning("Application::SetFileSystemRoot(): Can not change file system root while application is running");
    // Replaces any file system set before. Start creates one on "." only when none is set.
    fileSystem.Set(IO::NativeFileSystem::Create(path));
}

void Application::SetFileSystem(IO::FileSystem* system)
{
    ThrowIfRunning("Application::SetFileSystem(): Can not change file system while application is running");
    // A null system clears the current one before throwing, so Start would then fall back to ".".
    if (!system) {
        fileSystem.Set(nullptr);
        throw Exception("Managed nullpointer access attempt");
    }
    fileSystem = Share(system);
}

IO::FileSystem* Application::GetFileSystem() const
{
    // Unlike the device getters, this works before Start, as long as a file system is set.
    if (!fileSystem)
        throw Exception("Application::GetFileSystem(): No file system is set");
    return fileSystem.Get();
}

void Application::SetInputProcessing(bool enabled)
{
    inputProcessing = enabled;
}

void Application::SetExitOnEscape(bool enabled)
{
    exitOnEscape = enabled;
    // Escape is seen through keyPressed, which only ProcessInput fills, so enabling the escape
    // exit turns input processing on. Disabling it leaves processing as it was.
    if (enabled)
        inputProcessing = true;
}

Input::Context* Application::GetInputContext() const
{
    ThrowIfNotStarted("Application::GetInputContext(): Can not get input context before application is started");
    return inputContext.Get();
}

Window* Application::GetWindow() const
{
    ThrowIfNotStarted("Application::GetWindow(): Can not get window before application is started");
    return window.Get();
}

IO::StdOutStream* Application::GetStdOut() const
{
    ThrowIfNotStarted("Application::GetStdOut(): Can not get stdout before application is started");
    return stdOut.Get();
}

IO::StdInStream* Application::GetStdIn() const
{
    ThrowIfNotStarted("Application::GetStdIn(): Can not get stdin before application is started");
    return stdIn.Get();
}

Graphics::Device* Application::GetGraphicsDevice() const
{
    ThrowIfNotStarted("Application::GetGraphicsDevice(): Can not get graphics device before application is started");
    if (!graphicsDevice)
        throw Exception("Application::GetGraphicsDevice(): No graphics device present");
    return graphicsDevice.Get();
}

Sound::Device* Application::GetSoundDevice() const
{
    ThrowIfNotStarted("Application::GetSoundDevice(): Can not get sound device before application is started");
    if (!soundDevice)
        throw Exception("Application::GetSoundDevice(): No sound device present");
    return soundDevice.Get();
}

ResourceProxy* Application::GetResourceProxy() const
{
    ThrowIfNotStarted("Application::GetResourceProxy(): Can not get proxy before application is started");
    return resourceProxy.Get();
}

FramebufferProxy* Application::GetFramebufferProxy() const
{
    ThrowIfNotStarted("Application::GetFramebufferProxy(): Can not get proxy before application is started");
    return framebufferProxy.Get();
}

ProbeProxy* Application::GetProbeProxy() const
{
    ThrowIfNotStarted("Application::GetProbeProxy(): Can not get probe proxy before application is started");
    return probeProxy.Get();
}

State* Application::GetState() const
{
    ThrowIfNotStarted("Application::GetState(): Can not get state before application is started");
    return state.Get();
}

ProfileProxy* Application::GetProfileProxy() const
{
    ThrowIfNotStarted("Application::GetProfileProxy(): Can not get profile proxy before application is started");
    return profileProxy.Get();
}

bool Application::IsKeyDown(int key) const
{
    bool down = false;
    // A key never seen counts as up.
    keyDown.TryGet(key, down);
    return down;
}

bool Application::WasKeyPressed(int key)
{
    bool pressed = false;
    // One-shot: true once per release of the key, then false until the key is released again.
    if (keyPressed.TryGet(key, pressed) && pressed)
        keyPressed[key] = false;
    return pressed;
}

bool Application::IsMouseButtonDown(int button) const
{
    bool down = false;
    mouseButtonDown.TryGet(button, down);
    return down;
}

bool Application::WasMouseButtonPressed(int button)
{
    bool pressed = false;
    // Set on button down, unlike keys, and cleared by this read.
    if (mouseButtonPressed.TryGet(button, pressed) && pressed)
        mouseButtonPressed[button] = false;
    return pressed;
}

bool Application::IsJoystickButtonDown(int joystick, int button) const
{
    bool down = false;
    // An unknown joystick index reads as up instead of throwing.
    if (joystick >= 0 && joystick < joystickButtonDown.Count())
        joystickButtonDown[joystick]->TryGet(button, down);
    return down;
}

bool Application::WasJoystickButtonPressed(int joystick, int button) const
{
    bool pressed = false;
    // Not cleared here. ProcessInput recomputes this flag on every update, so it is true only for
    // the update in which the button went down.
    if (joystick >= 0 && joystick < joystickButtonPressed.Count())
        joystickButtonPressed[joystick]->TryGet(button, pressed);
    return pressed;
}

double Application::GetJoystickAxis(int joystick, int axis) const
{
    float value = 0.0f;
    // Unknown joysticks and axes read as 0.
    if (joystick >= 0 && joystick < joystickAxes.Count())
        joystickAxes[joystick]->TryGet(axis, value);
    return value;
}

void Application::ReportException(const Exception& exception)
{
    // Before Start, or after the streams are released, the report is dropped.
    if (stdOut)
        stdOut->WriteText(exception.GetMessage());
}

void Application::Start()
{
    // Both checks come before anything is released or created.
    if (!graphicsBackend)
        throw Exception("Application::Start(): No graphics backend set");
    if (running)
        throw Exception("Application::Start(): Application is already running");
    // A Start that failed part of the way left its members behind; they go first, in order, so
    // that no device outlives the window it was made for.
    ReleaseCreatedMembers(false);

    // The window comes first because the graphics, sound and input devices are all made for it.
    window.Set(Window::Create(resolution.x, resolution.y, title, nativeBorder));
    graphicsDevice.Set(graphicsBackend->CreateDevice(
        window.Get(), static_cast<Graphics::DepthStencilFormat>(depthStencilFormat), multiSamples,
        graphicsFlags));

    // A machine without an audio output still plays the demo, silently, on a device that
    // consumes the sound in real time as an output would.
    bool silent = false;
    try {
        // Only an Exception leads to the fallback. If the silent device fails as well, Start
        // throws, and the window and graphics device are left for the next Start or the destructor
        // to release.
        soundDevice.Set(Sound::Device::Create(window.Get()));
    } catch (const Exception&) {
        soundDevice.Set(Sound::Device::CreateSilent(window.Get()));
        silent = true;
    }

    Input::Context::Factory* inputFactory = inputBackend ? inputBackend : Input::Context::GetDefaultFactory();
    inputContext.Set(inputFactory->CreateContext(window.Get()));
    keyboard = inputContext->GetKeyboard();
    mouse = inputContext->GetMouse();
    const int joystickCount = inputContext->GetJoystickCount();
    // Each joystick gets three maps at the same index. ProcessInput and the query methods look
    // them up by that index.
    for (int i = 0; i < joystickCount; ++i) {
        joysticks.Add(inputContext->GetJoystick(i));
        joystickAxes.Add(Managed<Map<int, float>>(new Map<int, float>()));
        joystickButtonDown.Add(Managed<Map<int, bool>>(new Map<int, bool>()));
        joystickButtonPressed.Add(Managed<Map<int, bool>>(new Map<int, bool>()));
    }

    if (!fileSystem)
        fileSystem.Set(IO::NativeFileSystem::Create("."));

    stdOut.Set(IO::CreateStdOutStream());
    // The note is written here because stdOut did not exist yet when the fallback happened.
    if (silent)
        stdOut->WriteText("No sound output could be opened: the sound plays silently\n");
    stdIn.Set(IO::CreateStdInStream());

    probeProxy.Set(new ProbeProxy());
    // The probe proxy comes first because the profile proxy is built with its pointer.
    probeProxy->SetGlobal();
    profileProxy.Set(new ProfileProxy(probeProxy.Get()));
    profileProxy->SetGlobal();

    // The proxy is stored in resourceProxy before it is configured, so it is still released if a
    // setter throws.
    auto* proxy = new DefaultResourceProxy();
    resourceProxy.Set(proxy);
    proxy->SetGraphicsDevice(graphicsDevice.Get());
    proxy->SetSoundDevice(soundDevice.Get());
    proxy->SetFileSystem(fileSystem.Get());

    framebufferProxy.Set(new FramebufferProxy(graphicsDevice.Get()));

    timer.Set(new Timer());

    state.Set(new State());
    // The state's stacks start with the window's resolution and the graphics device.
    state->resolutions.Push(resolution);
    state->devices.Push(graphicsDevice.Get());

    // Set last: if any step above throws, running stays false, the getters keep refusing, and the
    // next Start releases what was made.
    running = true;
}

void Application::ProcessInput()
{
    // A missing keyboard or mouse simply skips its events.
    while (keyboard && keyboard->HasNextEvent()) {
        const Input::KeyEvent event = keyboard->GetNextEvent();
        // The listener sees each event before the maps change.
        if (inputListener)
            inputListener->HandleKey(event.key, event.action);
        if (event.action == Input::KeyActionDown) {
            keyDown[event.key] = true;
        } else if (event.action == Input::KeyActionUp) {
            keyDown[event.key] = false;
            // A key counts as pressed when it is released. WasKeyPressed and the Escape exit both
            // read that flag.
            keyPressed[event.key] = true;
        }
    }

    while (mouse && mouse->HasNextEvent()) {
        const Input::MouseEvent event = mouse->GetNextEvent();
        if (inputListener)
            inputListener->HandleMouse(Math::Vector2t<int>(event.x, event.y), event);
        if (event.action == Input::MouseActionButtonDown) {
            // The mouse maps are keyed by the event's buttons value as given.
            mouseButtonDown[event.buttons] = true;
            mouseButtonPressed[event.buttons] = true;
        } else if (event.action == Input::MouseActionButtonUp) {
            mouseButtonDown[event.buttons] = false;
        }
    }

    // The index into joysticks matches the three map lists, since Start adds to all four together.
    for (int i = 0; i < joysticks.Count(); ++i) {
        Input::Joystick* joystick = joysticks[i];
        if (!joystick)
            continue;
        // Joysticks are polled rather than event-driven: Update refreshes their state before the
        // buttons and axes are read.
        joystick->Update();
        Map<int, bool>& down = *joystickButtonDown[i];
        Map<int, bool>& pressed = *joystickButtonPressed[i];
        const int buttonCount = joystick->GetButtonCount();
        for (int b = 0; b < buttonCount; ++b) {
            const bool now = joystick->GetButton(b);
            bool before = false;
            down.TryGet(b, before);
            down[b] = now;
            // Edges are detected against the last update. A button held over three updates reads
            // pressed as true, false, false.
            pressed[b] = now && !before;
        }
        Map<int, float>& axes = *joystickAxes[i];
        const int axisCount = joystick->GetAxisCount();
        for (int a = 0; a < axisCount; ++a)
            axes[a] = joystick->GetAxis(a);
    }
}

bool Application::Update()
{
    // With processing off, the maps keep their last values and the Escape check sees no new
    // release.
    if (inputProcessing)
        ProcessInput();

    bool escapeReleased = false;
    // Escape ends the loop on its release, because escapeReleased is the keyPressed flag.
    if (exitOnEscape && keyPressed.TryGet(Input::KeyEscape, escapeReleased) && escapeReleased) {
        if (AllowExit(ExitReasonEscape))
            return false;
        // The guard refused, so the release is consumed and the guard is not asked again on every
        // frame.
        keyPressed[Input::KeyEscape] = false;
    }
    // Input handlers (a menu's "Exit") may have asked for the end during ProcessInput.
    if (exitRequested) {
        if (AllowExit(ExitReasonRequest))
            return false;
        // The request is dropped after a refusal, so a later request is needed to ask again.
        exitRequested = false;
    }

    // Sampled after the exit checks, so a frame that ends the loop does not read the timer.
    time = timer->GetElapsed();
    frameTime = timer->GetDelta();
    framesPerSecond = timer->GetFPS();

    if (graphicsDevice->Present())
        return true;
    // The window was closed; it stays open when the guard says so.
    return !AllowExit(ExitReasonWindowClosed);
}

}  // namespace Nimbrel::Utils
