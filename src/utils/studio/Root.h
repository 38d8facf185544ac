#pragma once
// Studio::Root: the top widget of the in-program editor and the owner of the presentation's
// clock.
//
// The host makes it its Application's input listener and calls Frame() once per pass, after
// the presentation is drawn: the clock advances, the Studio's windows are drawn into the
// root's blitter and composited over the frame, closed widgets are collected
// (GUI::Widget::Collect), every probe is reset and the sync data is evaluated at the current
// musical time for the next frame.
//
// A right click anywhere opens the menu where it was clicked. Its items open tool windows,
// make, save and load the project, undo and redo, and end the presentation ("Exit"); Ctrl+S
// saves from anywhere, Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, and Space toggles play. A
// menu action that fails prints its message and shows it in a small window; the Studio
// carries on. Save() and Load() themselves throw.
//
// The root is its Application's exit guard while it is open: with unsaved work, leaving (by
// Escape, "Exit" or the window's close button) first asks in a dialog, and Escape that a text
// box took (a Tracker cell being typed into) ends that edit instead of the program.
//
// Project files in the data folder: "gui_layout.xml" (the windows) and "syncdata.bin". Save
// writes both under temporary names, checked, and only then renames them over the old files,
// so a failure leaves a pair that loads. Load reads the layout afresh every time (never from
// the proxy's records), replaces the windows an earlier Load made, and loads the sync data
// even when the layout is damaged, then reports the layout's failure.
//
// The root registers itself and its skin with the Application's resource proxy (the layout
// loader builds windows with them). Close() takes them back out, so the root can go: the host
// calls Close() and then GUI::Widget::Collect(). Main thread only.

#include "core/Array.h"
#include "core/Managed.h"
#include "core/Map.h"
#include "utils/Application.h"
#include "utils/gui/Widget.h"
#include "utils/studio/Dialog.h"
#include "utils/studio/History.h"
#include "utils/studio/MusicalClock.h"
#include "utils/studio/PlaybackMarks.h"
#include "utils/studio/ProjectView.h"
#include "utils/studio/RocketClient.h"
#include "utils/studio/SaveComponent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Nimbrel::Graphics {
class Device;
}
namespace Nimbrel::Utils {
class Application;
class Bitmap2D;
class Effect;
class State;
}  // namespace Nimbrel::Utils
namespace Nimbrel::Utils::Audio {
class Stream;
}
namespace Nimbrel::Utils::GUI {
class Applet;
class DefaultSkin;
class Label;
class Menu;
class MenuItem;
}  // namespace Nimbrel::Utils::GUI

namespace Nimbrel::Utils::Studio {

class Autosave;
class Waveform;
class FramebufferBrowser;
class ProbeMonitor;
class Sequencer;
class SyncData;

class Root : public GUI::Widget, private History::Listener, private Application::ExitGuard, private Dialog::Listener {
public:
    static constexpr int BlitterCapacity = 100000;
    static constexpr const char* LayoutFileName = "gui_layout.xml";
    static constexpr const char* LayoutTemporaryFileName = "gui_layout.xml.tmp";

    // The Application must be started; it is borrowed and must outlive the root.
    explicit Root(Application* application);
    // Draws with the given blitter (borrowed, outliving the root) and composites with the given
    // effect (counted) in place of a device blitter and a 2D effect of its own, and reads the
    // given clock in place of the platform clock (null for it).
    Root(Application* application, Draw2D::Blitter* blitter, Effect* overlay, MusicalClock::ClockFunction clock);
    ~Root() override;

    // Sets the tempo as the project's starting point (not an edit that can be undone).
    void SetTempo(double bpm) { clock.SetTempo(bpm); }
    // The author's change of tempo: one step of the history.
    void ChangeTempo(double bpm);

    // The loop and the bookmarks (PlaybackMarks.h), saved in the layout file. While playing, a
    // frame that passes the loop's end from inside the loop goes back to its start (by as much
    // as it passed the end), and the music seeks with the clock. Ctrl+B toggles a bookmark at
    // the current qtick, Ctrl+Page Down and Ctrl+Page Up jump to the next and the previous one.
    const PlaybackMarks& GetMarks() const { return marks; }
    // One step of the history; nothing when they are the same.
    void ChangeMarks(const PlaybackMarks& after);
    void ToggleBookmarkHere();
    // False when there is no bookmark that way.
    bool JumpToBookmark(bool forward);
    double GetTempo() const { return clock.GetTempo(); }
    // Borrowed: the music the clock seeks, plays and stops, and follows while it is heard
    // (see MusicalClock.h); null for none.
    void SetTimeSource(Audio::Transport* source) { clock.SetTransport(source); }
    // The music the Studio shows beside the keys (the Sequencer's and the Tracker's waveform
    // strips): a stream of its own that nothing else reads (never the one the time source
    // plays), counted; null for none. Its waveform is computed on a thread of its own
    // (Waveform.h); the windows show it once it is ready.
    void SetMusic(Audio::Stream* stream);

    // A sync editor speaking the Rocket protocol (RocketClient.h) at host:port, asked for one
    // track per probe the sync data's tracks drive; "Connect to Rocket editor" in the Syncing
    // menu connects again to the last one (127.0.0.1:1338 at first). Each frame, after the
    // tracks, the editor's keys drive their probes, its row seeks the clock (and the music), its
    // pause pauses; connecting and dropping are told on the console. The editor's "save" writes
    // the player's track files into trackFolder (made when missing), or is refused on the
    // console when it is empty. Connecting anew lets go of the connection before.
    void ConnectRocket(const String& host, int port, const std::string& trackFolder);
    // Null until connected.
    RocketClient* GetRocket() const { return rocket.Get(); }
    // Null without music.
    const Waveform* GetWaveform() const { return waveform.Get(); }
    void SetDataFolder(const FolderResource& folder);
    const FolderResource& GetDataFolder() const { return dataFolder; }
    const MusicalClock& GetClock() const { return clock; }
    Application* GetApplication() const { return application; }

    double GetTime() const { return clock.GetTime(); }
    double GetTimeQticks() const { return clock.GetTimeQticks(); }
    void SetTime(double seconds) { clock.SetTime(seconds); }
    void SetTimeQticks(double qticks) { clock.SetTimeQticks(qticks); }
    void Pause() { clock.Pause(); }
    void Play() { clock.Play(); }
    bool IsPaused() const { return clock.IsPaused(); }
    // Whether Ctrl is held, as the root's key handler saw it.
    bool IsControlDown() const { return controlDown; }
    bool IsShiftDown() const { return shiftDown; }

    // The one tracker window, or null. Setting another one closes the one shown before.
    GUI::Widget* GetTracker() const { return tracker; }
    void SetTracker(GUI::Widget* window);
    // Borrowed; saved and loaded after the sync data, in the order added.
    void AddSaveComponent(SaveComponent* component);
    SyncData* GetSyncData() const { return syncData.Get(); }
    GUI::DefaultSkin* GetSkin() const { return skin.Get(); }
    GUI::Menu* GetMenu() const { return menu; }
    // A new probe monitor window, as the menu opens it.
    ProbeMonitor* OpenProbeMonitor();
    // The one tracker window, made when there is none, shown in front and activated, as the menu
    // opens it.
    void OpenTracker();
    // A new sequencer window, as the menu opens it; several may be open.
    Sequencer* OpenSequencer();
    // A new framebuffer browser window, as the menu opens it.
    FramebufferBrowser* OpenFramebufferBrowser();
    // Ends the overlay's batch and composites what it holds over the frame, so that what a
    // window draws straight into the frame next lies above the windows drawn so far. For use
    // while Frame draws the windows; the caller then begins a new batch on the blitter.
    void CompositeOverlay();
    // The window showing the last failed menu action, or null once it is closed.
    GUI::Applet* GetErrorWindow() const { return errorWindow; }

    // Throw "Studio::Root::Save(): No data folder set" / "Studio::Root::Load(): No data folder
    // set" without a data folder, and whatever the files or the folder throw.
    void Save();
    void Load();
    // An empty project: no tracks, groups or blocks; the windows stay open and show nothing.
    void NewProject();

    // ---- Undo and unsaved work --------------------------------------------------------------
    // Every edit of the project is recorded in the history, the windows' layout too: what one
    // press and release of the mouse did to the windows (moved, resized, a probe monitor opened
    // with its watch) is one step; Ctrl+Z undoes, Ctrl+Shift+Z and
    // Ctrl+Y redo, and so do "Undo" and "Redo" in the Project menu, which are greyed (at the next
    // frame) while there is nothing to undo or redo. A Save marks the state
    // saved; a Load or a new project starts a new history.
    History* GetHistory() const { return history.Get(); }
    bool Undo() { return history->Undo(); }
    bool Redo() { return history->Redo(); }
    bool HasUnsavedWork() const { return history->HasUnsavedWork(); }
    // With unsaved work, Escape, "Exit", the window's close button, "Load Project" and "New
    // Project" ask first in this dialog: "Save", "Discard" or "Cancel". Null when none shows.
    // While it shows it is modal: presses, releases and wheels outside it reach nothing, keys
    // go to it alone (Escape answers Cancel), and the root's own keys and menu are off.
    // The window's caption and the Tracker's title end in " *" while there is unsaved work.
    Dialog* GetDialog() const { return dialog; }

    // ---- Autosave and recovery --------------------------------------------------------------
    // Every frame, after the drawing, unsaved work is written beside the project at most once
    // per interval (Autosave.h); 30 seconds unless set.
    void SetAutosaveInterval(double seconds);
    Autosave* GetAutosave() const { return autosave.Get(); }
    // When the data folder holds an autosave newer than the project, shows a dialog that
    // offers to restore it ("Restore") or to throw it away ("Discard"); true when it shows.
    bool OfferRecovery();
    // Loads the autosave into the sync data and, when there is one, the autosaved layout (its
    // windows in place of those the last Load made, the loop and the bookmarks); the result
    // counts as unsaved work. Throws for a damaged file; the sync data is restored even when
    // only the layout is damaged.
    void RestoreAutosave();

    Xml::Element* SaveLayout() override;
    void SetFont(const GUI::FontResource& font) override;
    void Frame() override;
    void Draw(Widget* widget) override;
    void HandleKey(int key, int state) override;
    void HandleMouse(const GUI::Point& position, const Input::MouseEvent& event) override;
    void OnClick(Widget* sender, const Input::MouseEvent& event) override;
    void OnKey(Widget* sender, int key, int state) override;
    bool CanClose(Widget* widget) override;
    void OnChildRemoved(Widget* sender, Widget* child) override;
    void Close() override;

private:
    enum PendingAction { PendingNone, PendingExit, PendingLoad, PendingNew, PendingRecovery };

    void OnHistoryChanged(History* changed) override;
    bool AllowExit(Application::ExitReason reason) override;
    void OnDialogAnswer(Dialog* answered, int choice) override;
    // Runs the action now, or first asks about unsaved work.
    void RequestAction(PendingAction action);
    void PerformAction(PendingAction action);
    void ShowDialog(PendingAction action, const String& title, const String& message, const char* const* buttons, int count);
    void NotifyProjectChanged(ProjectView::Change change);
    // The history and the autosave after the project was replaced by what is on the disk.
    void ProjectReplaced();
    void TickAutosave();
    void FollowRocket();
    void HandLoopToClock();
    void TakeWindowPlacements();
    void RecordWindowChanges();
    void GreyUndoAndRedo();
    void ShowUnsavedInWindowTitle();
    // Whether the widget that hears keys now is a text box.
    bool IsTextBoxFocused() const;
    void BuildMenu();
    void PollJoystick();
    void Composite();
    void TogglePlay();
    // Runs a menu action; a failure is printed and shown, and the Studio carries on.
    template <class Action>
    void RunMenuAction(const Action& action);
    void ShowError(const String& message);
    void OpenResourceBrowser();
    void OpenProbeBrowser();
    // Loads the layout file through the proxy with the data folder as its file system; a new
    // container widget with the creator's reference.
    Widget* LoadLayoutContainer(const char* fileName, PlaybackMarks& loadedMarks);
    // The layout file's bytes as Save would write them now.
    std::vector<uint8_t> LayoutText();
    void ReplaceLoadedWindows(Widget* container);
    void WriteLayoutTemporary();
    void DiscardTemporary(const char* name);

    Application* application;
    MusicalClock clock;
    Graphics::Device* device;
    State* state;
    Managed<Draw2D::Blitter> ownedBlitter;
    Managed<Effect> overlayEffect;
    GUI::Widget* tracker = nullptr;
    Managed<GUI::DefaultSkin> skin;
    Managed<Bitmap2D> icon;
    GUI::Menu* menu = nullptr;
    GUI::MenuItem* iconItem = nullptr;
    GUI::MenuItem* monitoringItem = nullptr;
    GUI::MenuItem* probeMonitorItem = nullptr;
    GUI::MenuItem* probeBrowserItem = nullptr;
    GUI::MenuItem* resourceBrowserItem = nullptr;
    GUI::MenuItem* framebufferBrowserItem = nullptr;
    GUI::MenuItem* syncingItem = nullptr;
    GUI::MenuItem* sequencerItem = nullptr;
    GUI::MenuItem* trackerItem = nullptr;
    GUI::MenuItem* projectItem = nullptr;
    GUI::MenuItem* newProjectItem = nullptr;
    GUI::MenuItem* loadProjectItem = nullptr;
    GUI::MenuItem* saveProjectItem = nullptr;
    GUI::MenuItem* exitItem = nullptr;
    Map<int, bool> keys;
    PlaybackMarks marks;
    double lastFrameQticks = 0.0;
    bool controlDown = false;
    bool shiftDown = false;
    // Escape went to a text box, whose edit it ends: it does not end the program.
    bool escapeTaken = false;
    // The author chose to leave (after saving or discarding): the next exit is let through.
    bool exitConfirmed = false;
    bool titleShowsUnsaved = false;
    Managed<SyncData> syncData;
    Managed<History> history;
    Managed<Autosave> autosave;
    Managed<Waveform> waveform;
    Managed<RocketClient> rocket;
    GUI::MenuItem* rocketItem = nullptr;
    String rocketHost{"127.0.0.1"};
    int rocketPort = Rocket::DefaultPort;
    std::string rocketTracks;
    Dialog* dialog = nullptr;
    PendingAction pending = PendingNone;
    GUI::MenuItem* undoItem = nullptr;
    GUI::MenuItem* redoItem = nullptr;
    Array<SaveComponent*> saveComponents;
    FolderResource dataFolder;
    // The windows as a mouse press found them, for the step its release makes.
    struct WindowAtPress {
        Managed<Widget> window;
        GUI::Point position;
        GUI::Point size;
    };
    std::vector<WindowAtPress> pressPlacements;
    bool placementsTaken = false;
    // The windows the last Load added that are still open.
    Array<Widget*> loadedWindows;
    GUI::Applet* errorWindow = nullptr;
    GUI::Label* errorLabel = nullptr;
};

}  // namespace Nimbrel::Utils::Studio
