// Studio::Root: construction, the frame step, input and the menu. Save and Load are in
// RootFiles.cpp.

#include "utils/studio/Root.h"

#include "core/Exception.h"
#include "input/KeyCodes.h"
#include "platform/Clock.h"
#include "utils/Application.h"
#include "utils/Bitmap2D.h"
#include "utils/ProbeProxy.h"
#include "utils/State.h"
#include "utils/draw2d/Default2DEffect.h"
#include "utils/draw2d/GraphicsDeviceBlitter.h"
#include "utils/gui/Applet.h"
#include "utils/gui/DefaultSkin.h"
#include "utils/gui/Label.h"
#include "utils/gui/Menu.h"
#include "utils/gui/MenuItem.h"
#include "utils/gui/TextBox.h"
#include "utils/studio/Autosave.h"
#include "utils/studio/EditCommands.h"
#include "utils/studio/FramebufferBrowser.h"
#include "utils/studio/ProbeBrowser.h"
#include "utils/studio/Sequencer.h"
#include "utils/studio/ProbeMonitor.h"
#include "utils/studio/ResourceBrowser.h"
#include "utils/studio/SyncData.h"
#include "utils/studio/Tracker.h"
#include "utils/studio/Waveform.h"
#include "utils/xml/RWElement.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <utility>

namespace Nimbrel::Utils::Studio {

namespace studio_root_detail {

// Runs in the base-class initializer, before any member exists. A blitter made here is taken into
// ownedBlitter by the constructor body.
Draw2D::Blitter* BlitterFor(Application* application, Draw2D::Blitter* given)
{
    if (given)
        return given;
    return new Draw2D::GraphicsDeviceBlitter(application->GetGraphicsDevice(), Root::BlitterCapacity);
}

// The built-in Studio icon: a 16 x 16 blue disc in a white ring, on transparent pixels.
Bitmap2D* CreateStudioIcon()
{
    constexpr int Size = 16;
    auto* bitmap = new Bitmap2D(Size, Size, Graphics::PixelFormatR8G8B8A8);
    uint8_t* pixel = bitmap->GetData();
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x, pixel += 4) {
            // The distance is from each pixel's centre to the image centre at (8, 8). Pixel (1, 8)
            // lies about 6.52 away and falls in the ring; pixel (0, 8) lies about 7.52 away and
            // stays transparent.
            const double distance = std::hypot(x + 0.5 - Size / 2.0, y + 0.5 - Size / 2.0);
            const bool ring = distance >= 5.5 && distance < 7.5;
            const bool disc = distance < 5.5;
            // The bytes go in R, G, B, A order, matching the bitmap's format.
            pixel[0] = ring ? 255 : disc ? 60 : 0;
            pixel[1] = ring ? 255 : disc ? 130 : 0;
            pixel[2] = ring ? 255 : disc ? 220 : 0;
            pixel[3] = ring || disc ? 255 : 0;
        }
    }
    return bitmap;
}

// The windows moved or resized in one press and release of the mouse.
class WindowPlacement : public Command {
public:
    struct Change {
        // The managed reference keeps the window alive as long as the step stays in the history,
        // even after the window is closed.
        Managed<GUI::Widget> window;
        GUI::Point fromPosition, fromSize, toPosition, toSize;
    };
    void Add(Change change) { changes.push_back(std::move(change)); }
    bool HasChanges() const { return !changes.empty(); }
    void Redo() override
    {
        for (Change& change : changes) {
            change.window->SetPosition(change.toPosition);
            change.window->SetSize(change.toSize);
        }
    }
    void Undo() override
    {
        for (Change& change : changes) {
            change.window->SetPosition(change.fromPosition);
            change.window->SetSize(change.fromSize);
        }
    }

private:
    std::vector<Change> changes;
};

// A probe monitor opened (with its watch) by one press and release of the mouse. Undo takes
// it out of the root, Redo puts it back; a monitor the author closed meanwhile stays closed.
class WindowOpening : public Command {
public:
    WindowOpening(GUI::Widget* root, GUI::Widget* window) : root(root), window(Share(window)) {}
    void Undo() override
    {
        // A monitor that is no longer the root's child was closed or moved since; undoing leaves
        // it as it is.
        if (window->GetParent() != root)
            return;
        root->RemoveChild(window.Get());
        window->Release();  // the tree's reference; this command keeps its own
        takenOut = true;
    }
    void Redo() override
    {
        // Only a monitor this command took out is put back, and only if nothing else has adopted
        // it meanwhile.
        if (!takenOut || window->GetParent())
            return;
        takenOut = false;
        window->AddRef();  // the tree's reference, which AddChild takes over
        root->AddChild(window.Get());
        window->Show();
    }

private:
    GUI::Widget* root;  // owns the history, so it outlives this command
    Managed<GUI::Widget> window;
    bool takenOut = false;
};

}  // namespace studio_root_detail

Root::Root(Application* application) : Root(application, nullptr, nullptr, nullptr) {}

Root::Root(Application* application, Draw2D::Blitter* blitter, Effect* overlay,
           MusicalClock::ClockFunction clockFunction)
    : Widget(studio_root_detail::BlitterFor(application, blitter)),
      application(application),
      clock(clockFunction),
      device(application->GetGraphicsDevice()),
      state(application->GetState())
{
    // Only a blitter that BlitterFor made is owned; a blitter that was passed in stays the
    // caller's.
    if (!blitter)
        ownedBlitter.Set(GetPainter());
    // What can fail comes before any child widget exists, so a failed construction leaves no
    // window behind that would outlive the blitter.
    if (overlay) {
        overlayEffect = Share(overlay);
    } else {
        overlayEffect.Set(new Effects::Default2DEffect(device));
    }
    // The sync data and history come before the autosave, which keeps pointers to both.
    syncData.Set(new SyncData());
    history.Set(new History());
    autosave.Set(new Autosave(syncData.Get(), history.Get()));
    autosave->SetLayoutWriter([this] { return LayoutText(); });
    SetPosition(0, 0);
    SetSize(application->GetResolution());
    skin.Set(new GUI::DefaultSkin(GetPainter()));
    icon.Set(studio_root_detail::CreateStudioIcon());
    // The menu needs the skin and the icon, which are set just before.
    BuildMenu();
    ResourceProxy* proxy = application->GetResourceProxy();
    proxy->SetStudioRoot(this);
    proxy->SetSkin(skin.Get());
    // The root registers as listener and exit guard only once everything it answers with exists.
    history->SetListener(this);
    application->SetExitGuard(this);
}

Root::~Root()
{
    // The guard is cleared only if it is still this root, so a guard that was set later stays in
    // place.
    if (application->GetExitGuard() == static_cast<Application::ExitGuard*>(this))
        application->SetExitGuard(nullptr);
    // Unhooks the listener so that history work during destruction calls back into no
    // half-destroyed root.
    history->SetListener(nullptr);
    // The windows draw with this root's blitter and skin: they are freed while both exist.
    while (GetChildCount() > 0) {
        // Children are taken from the last, so each index stays valid. Release drops the reference
        // the tree held.
        Widget* child = GetChild(GetChildCount() - 1);
        RemoveChild(child);
        child->Release();
    }
    Widget::Collect();
}

void Root::Close()
{
    ResourceProxy* proxy = application->GetResourceProxy();
    bool registered = false;
    try {
        // GetStudioRoot throws when no root is set.
        registered = proxy->GetStudioRoot() == this;
    } catch (const Exception&) {
        // None is set: nothing to take back.
    }
    if (registered) {
        proxy->SetStudioRoot(static_cast<Root*>(nullptr));
        proxy->SetSkin(static_cast<GUI::Skin*>(nullptr));
    }
    if (application->GetExitGuard() == static_cast<Application::ExitGuard*>(this))
        application->SetExitGuard(nullptr);
    Widget::Close();
}

void Root::BuildMenu()
{
    // The item pointers are kept so that OnClick can tell by identity which item was clicked.
    menu = new GUI::Menu(skin.Get(), this, this);
    iconItem = menu->AddItem("");
    iconItem->SetIcon(icon.Get());
    menu->AddSeparator();
    monitoringItem = menu->AddItem("Monitoring");
    GUI::Menu* monitoring = monitoringItem->GetSubMenu();
    probeMonitorItem = monitoring->AddItem("Probe Monitor");
    probeBrowserItem = monitoring->AddItem("Probe Browser");
    resourceBrowserItem = monitoring->AddItem("Resource Browser");
    framebufferBrowserItem = monitoring->AddItem("Framebuffer Browser");
    syncingItem = menu->AddItem("Syncing");
    sequencerItem = syncingItem->GetSubMenu()->AddItem("Sequencer");
    rocketItem = syncingItem->GetSubMenu()->AddItem("Connect to Rocket editor");
    trackerItem = menu->AddItem("Tracker");
    menu->AddSeparator();
    projectItem = menu->AddItem("Project");
    GUI::Menu* project = projectItem->GetSubMenu();
    newProjectItem = project->AddItem("New Project");
    loadProjectItem = project->AddItem("Load Project");
    saveProjectItem = project->AddItem("Save Project");
    project->AddSeparator();
    undoItem = project->AddItem("Undo");
    redoItem = project->AddItem("Redo");
    // Both start greyed; GreyUndoAndRedo updates them every frame.
    undoItem->Disable();
    redoItem->Disable();
    menu->AddSeparator();
    exitItem = menu->AddItem("Exit");
    menu->Hide();
}

void Root::AddSaveComponent(SaveComponent* component)
{
    saveComponents.Add(component);
}

void Root::SetFont(const GUI::FontResource& font)
{
    Widget::SetFont(font);
    skin->SetFont(font);
}

// ---- Frame ----------------------------------------------------------------------------------

void Root::Frame()
{
    // The loop is handed over before the clock advances, so this frame already runs with the
    // current marks at the current tempo.
    HandLoopToClock();
    clock.Advance();
    if (!IsPaused()) {
        const double now = GetTimeQticks();
        // lastFrameQticks is the time at the end of the previous frame. Wrap compares it with now
        // to bring a time that passed the loop's end back into the loop.
        const double wrapped = marks.Wrap(lastFrameQticks, now);
        // Music that repeats the loop by itself is there already: a seek would only cut it.
        if (wrapped != now && clock.LoopsInTransport())
            clock.MoveTime(clock.QticksToSeconds(wrapped));
        else if (wrapped != now)
            SetTimeQticks(wrapped);
    }
    // Taken after the seek, so the next frame's Wrap starts from inside the loop.
    lastFrameQticks = GetTimeQticks();
    Draw2D::Blitter* blitter = GetPainter();
    blitter->Begin();
    Widget::Frame();  // Draw(this), then every child's Frame
    blitter->End();
    Composite();
    // Windows closed during this pass's events and drawing go now, outside any handler.
    Widget::Collect();
    // Probe values are reset before the sync data evaluates at the current time.
    ProbeProxy::GetGlobal()->ResetValues();
    syncData->Evaluate(GetTimeQticks());
    // Editor requests are handled after the evaluation, so a seek they ask for shows from the next
    // frame.
    FollowRocket();
    TickAutosave();
    ShowUnsavedInWindowTitle();
    GreyUndoAndRedo();
}

// "Undo" and "Redo" are greyed while there is nothing to undo or redo.
void Root::GreyUndoAndRedo()
{
    for (auto [item, possible] : {std::pair{undoItem, history->CanUndo()}, std::pair{redoItem, history->CanRedo()}}) {
        // A disabled state that already matches is skipped, so Enable and Disable run only when
        // the state changes.
        if (item->IsDisabled() == !possible)
            continue;
        if (possible)
            item->Enable();
        else
            item->Disable();
    }
}

// The loop in seconds at the tempo, handed on when either changed (an edit, an undo, a load).
void Root::HandLoopToClock()
{
    // Without a loop, both ends are 0. Converting every frame lets a tempo change alone send new
    // seconds to the clock.
    const double start = marks.HasLoop() ? clock.QticksToSeconds(marks.GetLoopStart()) : 0.0;
    const double end = marks.HasLoop() ? clock.QticksToSeconds(marks.GetLoopEnd()) : 0.0;
    if (start != clock.GetLoopStart() || end != clock.GetLoopEnd())
        clock.SetLoop(start, end);
}

void Root::ConnectRocket(const String& host, int port, const std::string& trackFolder)
{
    // Kept so that the menu item can reconnect with the same host, port and folder.
    rocketHost = host;
    rocketPort = port;
    rocketTracks = trackFolder;
    // Replaces any client there was before.
    rocket = Managed<RocketClient>(new RocketClient(syncData->GetProbeProxy(), host, port));
    std::set<std::string> added;
    for (int t = 0; t < syncData->GetTrackCount(); ++t) {
        const Array<Probe*>& probes = syncData->GetTrack(t)->GetProbes();
        for (int p = 0; p < probes.Count(); ++p) {
            const String name = probes[p]->GetFullName();
            // A probe driven by several tracks is asked for once, and probes without a name are
            // skipped. The editor numbers tracks in the order asked.
            if (name.Length() > 0 && added.insert(name.CStr()).second)
                rocket->AddTrack(name);
        }
    }
}

void Root::FollowRocket()
{
    if (!rocket)
        return;
    // The client gets the wall-clock seconds, the song time, the tempo and whether the song is
    // playing.
    const RocketClient::Requests asked = rocket->Update(Nimbrel::GetSeconds(), GetTime(), GetTempo(), !IsPaused());
    IO::StdOutStream* out = application->GetStdOut();
    String said = asked.message;
    if (asked.seek)
        SetTime(asked.seconds);
    if (asked.pause)
        Pause();
    if (asked.play)
        Play();
    if (asked.save && rocketTracks.empty()) {
        said = "Rocket: The editor asked to save the tracks, but no folder for them is set";
    } else if (asked.save) {
        std::error_code error;
        // The error_code form does not throw. A folder that cannot be made shows up as the
        // exception from SaveTracks.
        std::filesystem::create_directories(rocketTracks, error);
        try {
            rocket->SaveTracks(rocketTracks);
            said = String::Format("Rocket: Saved the tracks in '%s'", rocketTracks.c_str());
        } catch (const Exception& failure) {
            said = failure.GetMessage();
        }
    }
    // One line per frame at most, and only when there is something to say and an output to say it
    // on.
    if (out && said.Length() > 0)
        out->WriteText(said + "\n");
}

void Root::SetMusic(Audio::Stream* stream)
{
    // A null stream clears the waveform.
    waveform.Set(stream ? new Waveform(stream) : nullptr);
}

void Root::CompositeOverlay()
{
    // Ends the blitter's batch so that its texture holds the drawing before it is composited.
    GetPainter()->End();
    Composite();
}

void Root::Composite()
{
    Graphics::BlendStateDescriptor blend;
    blend.blendEnable = true;
    // Source One with InvSrcAlpha as the destination factor composites premultiplied alpha.
    blend.srcBlend = blend.srcBlendAlpha = Graphics::BlendOne;
    blend.destBlend = blend.destBlendAlpha = Graphics::BlendInvSrcAlpha;
    Graphics::SamplerStateDescriptor sampler;
    sampler.magFilter = Graphics::FilterLinear;
    sampler.minFilter = Graphics::FilterLinear;
    sampler.mipFilter = Graphics::FilterNone;
    Draw2D::Blitter* blitter = GetPainter();
    state->blendStates.Push(blend);
    state->diffuseSamplers.Push(sampler);
    state->diffuseMaps.Push(blitter->GetTexture());
    overlayEffect->Render(*blitter, *state);
    // The three states live on separate stacks, so each pop takes back its own push and leaves the
    // state as it was.
    state->diffuseMaps.Pop();
    state->blendStates.Pop();
    state->diffuseSamplers.Pop();
}

void Root::Draw(Widget* widget)
{
    // Widget::Frame calls Draw(this) once per frame, so the joystick is polled once per frame.
    if (widget == this)
        PollJoystick();
}

// Axis 2 of the first joystick scrubs (pushed to the positive side it winds back, to the
// negative side forward, up to about 25 seconds per second); button 7 toggles play.
void Root::PollJoystick()
{
    if (application->GetJoystickCount() < 1)
        return;
    double axis = application->GetJoystickAxis(0, 2);
    // 0.25 is a dead zone. Past it, the axis is shifted toward zero and cubed. At full push, 0.75³
    // · 60 gives about 25 seconds of song per second. At 0.5, 0.25³ · 60 gives about 0.94 seconds
    // per second, backward.
    if (std::fabs(axis) > 0.25) {
        axis += axis > 0.0 ? -0.25 : 0.25;
        const double cubed = axis * axis * axis;
        SetTime(GetTime() + application->GetFrameTime() * (cubed * -60.0));
    }
    if (application->WasJoystickButtonPressed(0, 7))
        TogglePlay();
}

void Root::TogglePlay()
{
    if (IsPaused())
        Play();
    else
        Pause();
}

// ---- Input ----------------------------------------------------------------------------------

void Root::HandleKey(int key, int state)
{
    // State 0 is press and 1 is release; other states (such as repeat) do not change the held
    // modifiers.
    const bool downOrUp = state == 0 || state == 1;
    if (key == Input::KeyControl && downOrUp)
        controlDown = state == 0;
    if (key == Input::KeyShift && downOrUp)
        shiftDown = state == 0;
    if (dialog) {
        // The question takes the keys; Escape reaches the exit guard, which answers Cancel.
        if (key == Input::KeyEscape && state == 0)
            escapeTaken = false;
        dialog->HandleKey(key, state);
        return;
    }
    // These shortcuts swallow both the press and the release, so the windows never see half of
    // one. They act on the press only.
    if (controlDown && downOrUp && (key == 'B' || key == Input::KeyPageDown || key == Input::KeyPageUp)) {
        if (state == 0) {
            if (key == 'B')
                ToggleBookmarkHere();
            else
                JumpToBookmark(key == Input::KeyPageDown);
        }
        return;
    }
    if (controlDown && downOrUp && (key == 'S' || key == 'Z' || key == 'Y')) {
        if (state == 0) {
            // Ctrl+Shift+Z and Ctrl+Y both redo.
            if (key == 'S')
                RunMenuAction([this] { Save(); });
            else if (key == 'Z' && !shiftDown)
                RunMenuAction([this] { Undo(); });
            else
                RunMenuAction([this] { Redo(); });
        }
        return;
    }
    // AllowExit reads this. While a text box has focus, Escape belongs to it and does not close
    // the Studio.
    if (key == Input::KeyEscape && state == 0)
        escapeTaken = IsTextBoxFocused();
    Widget::HandleKey(key, state);
}

void Root::HandleMouse(const GUI::Point& position, const Input::MouseEvent& event)
{
    // While a question is open, clicks outside the dialog are dropped; mouse moves still pass. The
    // position is turned into the dialog's coordinates by subtracting the root's position and then
    // the dialog's.
    if (dialog && event.action != Input::MouseActionMove) {
        const GUI::Point inDialog = position - GetPosition() - dialog->GetPosition();
        const GUI::Point size = dialog->GetSize();
        if (inDialog.x < 0 || inDialog.y < 0 || inDialog.x > size.x || inDialog.y > size.y)
            return;
    }
    if (event.action == Input::MouseActionButtonDown)
        TakeWindowPlacements();
    Widget::HandleMouse(position, event);
    if (event.action == Input::MouseActionButtonUp)
        RecordWindowChanges();
}

// What one press and release of the mouse does to the windows (moves, resizes, a monitor
// opened with its watch) is one step of the history, as the layout file saves it.
void Root::TakeWindowPlacements()
{
    pressPlacements.clear();
    for (int i = 0; i < GetChildCount(); ++i) {
        Widget* child = GetChild(i);
        // The menu, the question and the error window are not layout windows, and only applets are
        // recorded.
        if (child == menu || child == dialog || child == errorWindow || !dynamic_cast<GUI::Applet*>(child))
            continue;
        // The shared reference keeps a window that is closed during the press alive until the
        // release compares it.
        pressPlacements.push_back({Share(child), child->GetPosition(), child->GetSize()});
    }
    placementsTaken = true;
}

void Root::RecordWindowChanges()
{
    // A release with no press before it records nothing.
    if (!placementsTaken)
        return;
    placementsTaken = false;
    Managed<studio_root_detail::WindowPlacement> moved(new studio_root_detail::WindowPlacement());
    for (const WindowAtPress& before : pressPlacements) {
        Widget* window = before.window.Get();
        // Windows closed during the press leave no placement step.
        if (window->GetParent() != this)
            continue;
        if (window->GetPosition() != before.position || window->GetSize() != before.size)
            moved->Add({before.window, before.position, before.size, window->GetPosition(), window->GetSize()});
    }
    Array<Widget*> opened;
    for (int i = 0; i < GetChildCount(); ++i) {
        Widget* child = GetChild(i);
        // A probe monitor that was not a child at the press was opened by this click.
        if (!dynamic_cast<ProbeMonitor*>(child))
            continue;
        const bool there = std::any_of(pressPlacements.begin(), pressPlacements.end(),
                                       [child](const WindowAtPress& before) { return before.window.Get() == child; });
        if (!there)
            opened.Add(child);
    }
    pressPlacements.clear();
    if (!moved->HasChanges() && opened.IsEmpty())
        return;
    // The step groups the placement and the openings, so that one Undo takes back the whole click.
    History::Step step(history.Get());
    if (moved->HasChanges())
        history->Record(moved.Detach());
    for (Widget* window : opened)
        history->Record(new studio_root_detail::WindowOpening(this, window));
}

void Root::OnKey(Widget*, int key, int state)
{
    if (dialog)
        return;
    if (state == 0) {
        // Keys are recorded as held or not held by key code; Space toggles play on its press only.
        keys[key] = true;
        if (key == Input::KeySpace)
            TogglePlay();
    } else if (state == 1) {
        keys[key] = false;
    }
}

void Root::OnClick(Widget* sender, const Input::MouseEvent& event)
{
    if (dialog)
        return;
    // A right click opens the menu where it was clicked, in front of every window.
    if (event.buttons & Input::MouseButtonRight) {
        const GUI::Point at = ScreenToLocal(GUI::Point(event.x, event.y));
        menu->SetPosition(at.x, at.y);
        BringToFront(menu);
        menu->Show();
        return;
    }
    if (!(event.buttons & Input::MouseButtonLeft))
        return;
    // Items that open a sub-menu keep the menu open.
    if (sender == iconItem || sender == monitoringItem || sender == syncingItem || sender == projectItem)
        return;
    if (sender == resourceBrowserItem)
        OpenResourceBrowser();
    else if (sender == trackerItem)
        OpenTracker();
    else if (sender == sequencerItem)
        OpenSequencer();
    else if (sender == rocketItem)
        RunMenuAction([this] { ConnectRocket(rocketHost, rocketPort, rocketTracks); });
    else if (sender == probeMonitorItem)
        OpenProbeMonitor();
    else if (sender == probeBrowserItem)
        OpenProbeBrowser();
    else if (sender == framebufferBrowserItem)
        RunMenuAction([this] { OpenFramebufferBrowser(); });
    else if (sender == loadProjectItem)
        RequestAction(PendingLoad);
    else if (sender == newProjectItem)
        RequestAction(PendingNew);
    else if (sender == saveProjectItem)
        RunMenuAction([this] { Save(); });
    else if (sender == undoItem)
        RunMenuAction([this] { Undo(); });
    else if (sender == redoItem)
        RunMenuAction([this] { Redo(); });
    else if (sender == exitItem)
        application->RequestExit();  // the exit guard asks about unsaved work
    // The menu is reached only by a left click on an item that acts; every such click closes the
    // menu.
    menu->Hide();
}

bool Root::CanClose(Widget* widget)
{
    // Forgetting the closed tracker makes OpenTracker build a new one.
    if (widget == tracker)
        tracker = nullptr;
    return Widget::CanClose(widget);
}

void Root::OnChildRemoved(Widget* sender, Widget* child)
{
    // Only direct children are checked. Clearing the pointers here keeps them from pointing at
    // freed windows.
    if (sender == this) {
        if (child == tracker)
            tracker = nullptr;
        if (loadedWindows.Contains(child))
            loadedWindows.Remove(child);
        if (child == errorWindow) {
            errorWindow = nullptr;
            errorLabel = nullptr;
        }
        // A question closed without an answer, as Escape does, drops its pending action, which
        // counts as Cancel.
        if (child == dialog) {
            dialog = nullptr;
            pending = PendingNone;
        }
    }
    Widget::OnChildRemoved(sender, child);
}

// ---- Tool windows and errors ----------------------------------------------------------------

void Root::OpenResourceBrowser()
{
    auto* browser = new ResourceBrowser(skin.Get(), application->GetResourceProxy());
    AddChild(browser);
    browser->SetPosition(40, 40);
    browser->Show();
    browser->Activate();
}

ProbeMonitor* Root::OpenProbeMonitor()
{
    auto* monitor = new ProbeMonitor(skin.Get());
    AddChild(monitor);
    monitor->SetPosition(80, 80);
    monitor->Show();
    return monitor;
}

Sequencer* Root::OpenSequencer()
{
    auto* sequencer = new Sequencer(this, skin.Get());
    AddChild(sequencer);
    sequencer->SetPosition(20, 300);
    sequencer->Show();
    sequencer->Activate();
    return sequencer;
}

FramebufferBrowser* Root::OpenFramebufferBrowser()
{
    auto* browser = new FramebufferBrowser(skin.Get(), this);
    AddChild(browser);
    browser->SetPosition(140, 40);
    browser->Show();
    browser->Activate();
    return browser;
}

void Root::OpenProbeBrowser()
{
    auto* browser = new ProbeBrowser(skin.Get(), this);
    AddChild(browser);
    browser->SetPosition(100, 40);
    browser->SetSize(300, 400);
    browser->Show();
}

void Root::OpenTracker()
{
    // There is at most one tracker; opening it again brings the same window forward.
    if (!tracker) {
        auto* made = new Tracker(this);
        AddChild(made);
        made->SetPosition(60, 60);
        tracker = made;
    }
    tracker->Show();
    BringToFront(tracker);
    tracker->Activate();
}

void Root::SetTracker(GUI::Widget* window)
{
    // A loaded layout brings its own tracker: the one open before goes, so there is never a
    // second one.
    if (tracker && tracker != window && tracker->GetParent() == this)
        tracker->Close();
    // The old tracker is closed before the pointer changes, so the root never points at two
    // trackers.
    tracker = window;
}

template <class Action>
void Root::RunMenuAction(const Action& action)
{
    // Only Exception is caught and shown in the error window; other exceptions pass on to the
    // caller.
    try {
        action();
    } catch (const Exception& failure) {
        ShowError(failure.GetMessage());
    }
}

void Root::ShowError(const String& message)
{
    application->ReportException(Exception(message));
    // The newline ends the report on the standard output.
    if (IO::StdOutStream* out = application->GetStdOut())
        out->Write("\n", 1, 1);
    // The error window is made once and reused; each error replaces the text.
    if (!errorWindow) {
        errorWindow = new GUI::Applet(skin.Get());
        AddChild(errorWindow);
        errorWindow->SetTitle("Studio Error");
        errorLabel = new GUI::Label(GetPainter());
        errorWindow->AddChild(errorLabel);
        errorLabel->SetPosition(6, 4);
    }
    errorLabel->SetText(message);
    const GUI::Point text = errorLabel->GetTextSize();
    errorLabel->SetSize(text);
    const GUI::Point area = GetSize();
    // The window is 16 wider than the text, at most the root's width, and 14 taller plus the
    // title. A 200 × 14 text gives 216 wide and TitleHeight + 28 high.
    errorWindow->SetSize(std::min(text.x + 16, area.x), GUI::Applet::TitleHeight + text.y + 14);
    errorWindow->SetPosition(8, 8);
    errorWindow->Show();
    BringToFront(errorWindow);
}

// ---- History, unsaved work and autosave -----------------------------------------------------

void Root::ChangeTempo(double bpm)
{
    const double before = GetTempo();
    // The tempo is set here; the command recorded after it keeps both values for Undo and Redo.
    clock.SetTempo(bpm);
    history->Record(new TempoChange(&clock, before, bpm));
}

void Root::ChangeMarks(const PlaybackMarks& after)
{
    // Equal marks record nothing, so the history gains no empty step.
    if (after == marks)
        return;
    const PlaybackMarks before = marks;
    marks = after;
    history->Record(new MarksChange(&marks, before, after));
}

void Root::ToggleBookmarkHere()
{
    // The clock keeps seconds: a time set in qticks can come back a hair early.
    PlaybackMarks after = marks;
    // The small offset lifts a time such as 47.9999999 to bookmark 48. The clamp keeps the floor
    // within int.
    if (after.ToggleBookmark(static_cast<int>(std::clamp(std::floor(GetTimeQticks() + 1.0e-6), 0.0, double(INT32_MAX)))))
        ChangeMarks(after);
}

bool Root::JumpToBookmark(bool forward)
{
    const int target = forward ? marks.NextBookmark(GetTimeQticks()) : marks.PreviousBookmark(GetTimeQticks());
    // A negative target means there is no bookmark in that direction.
    if (target < 0)
        return false;
    SetTimeQticks(target);
    // This keeps the next frame's Wrap from seeing the jump as a pass over the loop's end.
    lastFrameQticks = target;
    return true;
}

void Root::SetDataFolder(const FolderResource& folder)
{
    dataFolder = folder;
    // An empty folder gives the autosave no folder.
    autosave->SetFolder(folder.IsEmpty() ? nullptr : folder.Get());
}

void Root::SetAutosaveInterval(double seconds)
{
    autosave->SetInterval(seconds);
}

void Root::OnHistoryChanged(History*)
{
    NotifyProjectChanged(ProjectView::ChangeEdited);
}

void Root::NotifyProjectChanged(ProjectView::Change change)
{
    for (int i = 0; i < GetChildCount(); ++i)
        if (auto* view = dynamic_cast<ProjectView*>(GetChild(i)))
            view->OnProjectChanged(change);
}

void Root::ProjectReplaced()
{
    // Undo cannot reach back past a new or loaded project.
    history->Clear();
    // What an autosave holds stays on the disk until the next save or autosave (a Load at
    // the start comes before the offer to restore it).
    autosave->Forget();
    NotifyProjectChanged(ProjectView::ChangeReplaced);
}

void Root::NewProject()
{
    syncData->Clear();
    // New also clears the loop and the bookmarks, not only the tracks.
    marks = PlaybackMarks();
    ProjectReplaced();
}

// The window's caption ends in " *" while there is unsaved work; it changes only when that does.
void Root::ShowUnsavedInWindowTitle()
{
    const bool unsaved = HasUnsavedWork();
    // The title is set only when the unsaved state changes.
    if (unsaved == titleShowsUnsaved)
        return;
    titleShowsUnsaved = unsaved;
    const String title = application->GetTitle();
    application->GetWindow()->SetTitle(unsaved ? (title + " *").CStr() : title.CStr());
}

void Root::TickAutosave()
{
    try {
        autosave->Tick(clock.Now());
    } catch (const Exception& failure) {
        // A failed autosave is shown, and the frame goes on.
        ShowError("Studio::Root: The autosave failed: " + failure.GetMessage());
    }
}

bool Root::OfferRecovery()
{
    // True means a question is open; the answer arrives later in OnDialogAnswer.
    if (dataFolder.IsEmpty() || !autosave->IsNewerThanProject())
        return false;
    static const char* const buttons[] = {"Restore", "Discard"};
    ShowDialog(PendingRecovery, "Recovery", "Unsaved work of an earlier session was kept. Restore it?", buttons, 2);
    return true;
}

void Root::RestoreAutosave()
{
    autosave->Restore();
    const bool withLayout = autosave->HasLayout();
    history->Clear();
    // The restored work counts as unsaved until it is saved.
    history->MarkUnsaved();
    autosave->Forget();
    NotifyProjectChanged(ProjectView::ChangeReplaced);
    if (!withLayout)
        return;
    PlaybackMarks restoredMarks;
    try {
        // The marks are taken over only when the layout loads, so a failed layout leaves the
        // current marks.
        Managed<Widget> container(LoadLayoutContainer(Autosave::LayoutFileName, restoredMarks));
        ReplaceLoadedWindows(container.Get());
    } catch (const Exception&) {
        // A tracker of the failed layout stays in the discarded container.
        if (tracker && tracker->GetParent() != this)
            tracker = nullptr;
        throw;
    }
    marks = restoredMarks;
}

bool Root::IsTextBoxFocused() const
{
    const Widget* focus = this;
    // Follows the active child at each level. An active but hidden child ends the walk at its
    // parent.
    for (;;) {
        const Widget* next = nullptr;
        for (int i = 0; i < focus->GetChildCount(); ++i) {
            const Widget* child = focus->GetChild(i);
            if (child->IsActive()) {
                if (child->IsVisible())
                    next = child;
                break;
            }
        }
        if (!next)
            break;
        focus = next;
    }
    return dynamic_cast<const GUI::TextBox*>(focus) != nullptr;
}

bool Root::AllowExit(Application::ExitReason reason)
{
    if (reason == Application::ExitReasonEscape) {
        // Escape in a text box cancels exit once, then the flag is cleared.
        if (escapeTaken) {
            escapeTaken = false;
            return false;
        }
        // Escape answers an open question with Cancel.
        if (dialog) {
            dialog->Close();
            return false;
        }
    }
    // exitConfirmed is set by PerformAction(PendingExit), so the second RequestExit after a Save
    // or Discard passes.
    if (exitConfirmed || !HasUnsavedWork())
        return true;
    RequestAction(PendingExit);
    return false;
}

void Root::RequestAction(PendingAction action)
{
    // With nothing unsaved, the action runs at once with no question.
    if (!HasUnsavedWork()) {
        PerformAction(action);
        return;
    }
    static const char* const buttons[] = {"Save", "Discard", "Cancel"};
    ShowDialog(action, "Unsaved Work", "The project has changes that are not saved.", buttons, 3);
}

void Root::ShowDialog(PendingAction action, const String& title, const String& message, const char* const* buttons, int count)
{
    // A new question replaces an open one; its pending action is dropped in OnChildRemoved.
    if (dialog)
        dialog->Close();  // forgets the question it asked
    auto* made = new Dialog(skin.Get(), this, title, message, buttons, count);
    AddChild(made);
    made->Arrange();
    const GUI::Point size = GetSize();
    const GUI::Point own = made->GetSize();
    // Centred across and placed at a third of the height, at least 0. On a 1280 × 720 root, a 400
    // × 150 dialog goes to (440, 190).
    made->SetPosition(std::max(0, (size.x - own.x) / 2), std::max(0, (size.y - own.y) / 3));
    made->Show();
    BringToFront(made);
    made->Activate();
    dialog = made;
    pending = action;
}

void Root::OnDialogAnswer(Dialog* answered, int choice)
{
    // A dialog that was already replaced answers nothing.
    if (answered != dialog)
        return;
    const PendingAction action = pending;
    // Cleared before acting, since the action may open a new question of its own.
    dialog = nullptr;
    pending = PendingNone;
    if (action == PendingRecovery) {
        if (choice == 0)
            RunMenuAction([this] { RestoreAutosave(); });
        else if (choice == 1)
            autosave->Discard();
        return;
    }
    // Choice 0 is Save: the action follows only if the save did not throw. Choice 2 is Cancel and
    // does nothing.
    if (choice == 0) {
        bool saved = false;
        RunMenuAction([this, &saved] {
            Save();
            saved = true;
        });
        if (saved)
            PerformAction(action);
    } else if (choice == 1) {
        // The work given up is not offered again at the next start.
        autosave->Discard();
        PerformAction(action);
    }
}

void Root::PerformAction(PendingAction action)
{
    // PendingRecovery is answered in OnDialogAnswer and does nothing here.
    switch (action) {
    case PendingExit:
        exitConfirmed = true;
        application->RequestExit();
        break;
    case PendingLoad:
        RunMenuAction([this] { Load(); });
        break;
    case PendingNew:
        NewProject();
        break;
    default:
        break;
    }
}

// ---- Layout ---------------------------------------------------------------------------------

Xml::Element* Root::SaveLayout()
{
    Managed<Xml::RWElement> layout(Xml::CreateElement());
    layout->SetName("studio_root");
    // Each child adds its element, or nothing when it returns null, in child order; the marks
    // follow.
    for (int i = 0; i < GetChildCount(); ++i)
        if (Xml::Element* element = GetChild(i)->SaveLayout())
            layout->AppendChild(element);
    marks.Save(layout.Get());
    // Detach hands the element over to the caller.
    return layout.Detach();
}

}  // namespace Nimbrel::Utils::Studio
