// The Studio's editors in a real window under Xvfb, driven by events pushed into SDL's queue:
// a picture of the Tracker and the Sequencer with a few blocks ("studio-editors.png" beside the
// test program), and a value typed into the Tracker (and made a step key with F7) and saved
// from the menu, which a fresh process loads and reads from the probe at that time.
#include "support/PngFile.h"
#include "support/SDLVideo.h"
#include "support/WaitFor.h"
#include "support/TempFolder.h"
#include "io/NativeFileSystem.h"
#include "utils/PCamera.h"
#include "utils/ProbeProxy.h"
#include "utils/gui/Panel.h"
#include "utils/gui/Slider.h"
#include "utils/gui/Button.h"
#include "utils/studio/Dialog.h"
#include "utils/studio/ProbeBrowser.h"
#include "utils/studio/Sequencer.h"
#include "utils/studio/SyncData.h"
#include "utils/studio/Tracker.h"
#include "utils/studio/TrackerCell.h"
#include "utils/studio/Waveform.h"
#include "utils/studio/WaveformStrip.h"

#include "ClickMusic.h"
#include "StudioSDLFixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace studio_editors_sdl_test {

using namespace Nimbrel;
using Testing::Rgb;
using Utils::GUI::Point;
using Utils::Studio::Block;
using Utils::Studio::Sequencer;
using Utils::Studio::SyncData;
using Utils::Studio::Tracker;

// Names the project folder for the run of the fresh process; unset in an ordinary run.
constexpr const char* ProjectVariable = "NIMBREL_STUDIO_E2E_PROJECT";
constexpr const char* ValueFileName = "probe-value.txt";
constexpr int BlockStart = 128;
constexpr int TypedRow = 3;  // beats into the block, at the Tracker's resolution of a beat

class StudioEditorsTest : public Testing::StudioSDLTest {
protected:
    Point ScreenSize() const override { return {1024, 640}; }
    // Right of the Tracker and above the Sequencer.
    static constexpr Point FreeSpot{700, 40};

    template <class Window>
    Window* Find() const
    {
        for (int i = root->GetChildCount() - 1; i >= 0; --i)
            if (auto* window = dynamic_cast<Window*>(root->GetChild(i)))
                return window;
        return nullptr;
    }
    // A group bound to a fresh probe, with one track.
    int BoundGroup(const char* probe)
    {
        return Utils::Studio::ProbeBrowser::CreateTrackGroup(root, Utils::ProbeProxy::GetGlobal()->GetProbe(probe));
    }
    // Opens the Sequencer and the Tracker from the menu, places them one above the other and
    // opens the block in the Tracker with a pushed click on its panel.
    void OpenEditors(int blockIndex)
    {
        ChooseFromMenu("Syncing", "Sequencer", FreeSpot);
        sequencer = Find<Sequencer>();
        ASSERT_NE(sequencer, nullptr);
        ChooseFromMenu(nullptr, "Tracker", FreeSpot);
        tracker = dynamic_cast<Tracker*>(root->GetTracker());
        ASSERT_NE(tracker, nullptr);
        tracker->SetPosition(10, 10);
        sequencer->SetPosition(10, 330);
        Render();
        Utils::GUI::Panel* panel = sequencer->GetBlockPanel(blockIndex);
        ASSERT_NE(panel, nullptr);
        PushClick(panel->GetScreenPosition() + Point(4, panel->GetSize().y / 2));
        Pump();
        ASSERT_EQ(tracker->GetBlock(), root->GetSyncData()->GetBlock(blockIndex));
    }

    Sequencer* sequencer = nullptr;
    Tracker* tracker = nullptr;
};

TEST_F(StudioEditorsTest, PictureOfTheTrackerAndTheSequencerWithAFewBlocks)
{
    Utils::PCamera camera(".camera1");
    SyncData* sync = root->GetSyncData();
    Utils::Studio::TrackGroup* cameraGroup = sync->GetTrackGroup(BoundGroup(".camera1"));
    Utils::Studio::TrackGroup* fade = sync->GetTrackGroup(BoundGroup("fade"));
    Utils::Studio::TrackGroup* flash = sync->GetTrackGroup(BoundGroup("flash"));
    const int shot = sync->CreateBlock(0, 256, cameraGroup);
    sync->CreateBlock(320, 192, cameraGroup);
    const int fadeIn = sync->CreateBlock(64, 128, fade);
    sync->CreateBlock(384, 256, fade);
    sync->CreateBlock(192, 64, flash);
    Block* block = sync->GetBlock(shot);
    const float positions[][3] = {{0, 2, -10}, {4, 2.5f, -8}, {8, 3, -5}};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            block->GetPattern(c)->SetKey(
                Utils::Studio::Key{Utils::Studio::InterpolationCosine, positions[k][c], positions[k][c], k * 64});
    block->GetPattern(3)->SetKey(Utils::Studio::Key{Utils::Studio::InterpolationLinear, 0, 90, 32});
    block->GetPattern(6)->SetKey(Utils::Studio::Key{Utils::Studio::InterpolationStep, 60, 45, 128});
    root->SetTimeQticks(100.0);
    root->Pause();

    OpenEditors(shot);
    sequencer->GetZoomBar()->SetValue(40.0f);  // 30 pixels per bar
    Render();
    const Testing::Frame frame = Render();
    Testing::WritePng(PicturePath("studio-editors.png"), frame.width, frame.height, frame.rgb);

    // The block opened by the click is selected (red); the others show their own colours, shaded
    // by the skin's panel as the red one is.
    const auto middle = [](Utils::GUI::Widget* widget) {
        const Point size = widget->GetSize();
        return widget->GetScreenPosition() + Point(size.x / 2, size.y / 2);
    };
    const Point selected = middle(sequencer->GetBlockPanel(shot));
    const Rgb red = frame.At(selected.x, selected.y);
    ASSERT_TRUE(red[0] > 150 && red[1] < 8 && red[2] < 8) << Testing::ToText(red);
    const auto shaded = [&red](int channel) { return channel * red[0] / 255; };
    const Utils::GUI::Color own = sequencer->GetBlockColour(fadeIn);
    const Point other = middle(sequencer->GetBlockPanel(fadeIn));
    EXPECT_TRUE(Testing::Near(frame.At(other.x, other.y), Rgb{shaded(own.red), shaded(own.green), shaded(own.blue)}, 8))
        << Testing::ToText(frame.At(other.x, other.y)) << " for " << int(own.red) << "," << int(own.green) << ","
        << int(own.blue);
    // The Tracker shows the camera group's seven columns, with the step key's red stripe.
    EXPECT_EQ(tracker->GetVisibleColumns(), 7);
    Utils::Studio::TrackerCell* stepCell = tracker->GetCell(6, 8);
    const Point stripe = stepCell->GetScreenPosition() + Point(stepCell->GetSize().x - 2, 2);
    EXPECT_TRUE(Testing::Near(frame.At(stripe.x, stripe.y), Rgb{255, 0, 0}, 8))
        << Testing::ToText(frame.At(stripe.x, stripe.y));
}

// The music in sight, in a picture ("studio-waveform.png"): a Sequencer scrolled to the fifth
// of 14 groups, with a loop and the waveform strip of a music with a click on every beat under
// its ruler, and the Tracker beside its rows. The clicks show in the strips' colour on their
// beats, the hum between them does not reach the middle band.
TEST_F(StudioEditorsTest, PictureOfTheSequencerWithFourteenGroupsScrolledALoopAndTheMusic)
{
    namespace Music = Testing::ClickMusic;
    root->SetTempo(Music::Tempo);
    root->Pause();
    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    Managed<Utils::Audio::Stream> music(Music::Open(files.Get()));
    root->SetMusic(music.Get());
    SyncData* sync = root->GetSyncData();
    int opened = -1;
    for (int g = 0; g < 14; ++g) {
        char name[16];
        std::snprintf(name, sizeof name, "wave%02d", g);
        Utils::Studio::TrackGroup* group = sync->GetTrackGroup(BoundGroup(name));
        const int block = sync->CreateBlock(64 * (g % 4), 64 + 32 * (g % 3), group);
        if (g == 5)
            opened = block;
    }
    Utils::Studio::PlaybackMarks marks;
    marks.SetLoop(64, 128);
    root->ChangeMarks(marks);
    root->SetTimeQticks(80.0);
    ASSERT_TRUE(Testing::WaitFor([&] { return root->GetWaveform()->IsReady(); }));

    ChooseFromMenu("Syncing", "Sequencer", FreeSpot);
    sequencer = Find<Sequencer>();
    ASSERT_NE(sequencer, nullptr);
    sequencer->SetPosition(10, 330);
    sequencer->GetZoomBar()->SetValue(90.0f);  // 15 pixels a beat
    sequencer->SetFirstGroup(4);
    Render();
    ChooseFromMenu(nullptr, "Tracker", FreeSpot);
    tracker = dynamic_cast<Tracker*>(root->GetTracker());
    ASSERT_NE(tracker, nullptr);
    tracker->SetPosition(10, 10);
    tracker->EditBlock(sync->GetBlock(opened));
    tracker->SetResolution(4);
    Render();
    const Testing::Frame frame = Render();
    Testing::WritePng(PicturePath("studio-waveform.png"), frame.width, frame.height, frame.rgb);

    ASSERT_EQ(sequencer->GetFirstGroup(), 4);
    Utils::Studio::WaveformStrip* strip = sequencer->GetWaveformStrip();
    ASSERT_TRUE(strip->ShowsWaveform());
    const Point stripAt = strip->GetScreenPosition();
    const int middle = stripAt.y + Sequencer::StripHeight / 2;
    const auto wave = [](const Rgb& pixel) { return pixel[1] > 180 && pixel[0] < 150; };
    for (int beat = 1; beat < Music::Beats; beat += 2) {
        const int x = stripAt.x + static_cast<int>(std::lround(sequencer->ToPixels(16.0 * beat)));
        bool shown = false;
        for (int dx = -1; dx <= 1; ++dx)
            shown = shown || wave(frame.At(x + dx, middle - 6));
        EXPECT_TRUE(shown) << "beat " << beat << ": " << Testing::ToText(frame.At(x, middle - 6));
        EXPECT_FALSE(wave(frame.At(x + 7, middle - 6))) << "between beats " << beat << " and " << beat + 1;
    }
}

// The fresh process: loads the project named by the environment and writes the probe's value
// at the typed row's time into the project folder. Skipped in an ordinary run.
TEST_F(StudioEditorsTest, FreshProcessLoadsTheProjectAndReadsTheProbe)
{
    const char* project = std::getenv(ProjectVariable);
    if (!project)
        GTEST_SKIP() << "run by TypedValueSavedFromTheMenuDrivesTheProbeInAFreshProcess";
    Managed<IO::NativeFileSystem> folder(IO::NativeFileSystem::Create((std::string(project) + "/").c_str()));
    root->SetDataFolder(Utils::Studio::FolderResource(folder.Get()));
    root->Load();
    ASSERT_NE(root->GetTracker(), nullptr) << "the layout brings the Tracker back";
    root->SetTimeQticks(BlockStart + TypedRow * 16 + 8);
    Render();
    Utils::ProbeProxy* probes = Utils::ProbeProxy::GetGlobal();
    std::ofstream out(std::string(project) + "/" + ValueFileName);
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", probes->GetValue(probes->GetProbeIndex("fade")));
    out << text;
    ASSERT_TRUE(out.good());
}

// Runs the test program again with only the fresh-process test and the project folder in the
// environment; its exit status, or -1 when it was still running at the deadline.
int RunFreshProcess(const std::string& project)
{
    const std::string filter = "--gtest_filter=StudioEditorsTest.FreshProcessLoadsTheProjectAndReadsTheProbe";
    const std::string program = "/proc/self/exe";
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable)
        variables.emplace_back(*variable);
    variables.push_back(std::string(ProjectVariable) + "=" + project);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environment.data()) != 0)
        return -2;
    // A child under the sanitizers on two loaded cores starts slowly: the deadline is generous.
    int status = 0;
    if (!Testing::WaitFor([&] { return waitpid(child, &status, WNOHANG) != 0; }, {}, 300.0)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(StudioEditorsTest, TypedValueSavedFromTheMenuDrivesTheProbeInAFreshProcess)
{
    if (std::getenv(ProjectVariable))
        GTEST_SKIP() << "inside the fresh process";
    Testing::TempFolder temp;
    Managed<IO::NativeFileSystem> folder(IO::NativeFileSystem::Create((temp.Path() + "/").c_str()));
    root->SetDataFolder(Utils::Studio::FolderResource(folder.Get()));
    SyncData* sync = root->GetSyncData();
    const int block = sync->CreateBlock(BlockStart, 512, sync->GetTrackGroup(BoundGroup("fade")));
    // Keys around the typed row: only a step key at that very row holds its value half a row on.
    Utils::Studio::Pattern* fade = sync->GetBlock(block)->GetPattern(0);
    fade->SetKey(Utils::Studio::Key{Utils::Studio::InterpolationCosine, 1.0f, 1.0f, 0});
    fade->SetKey(Utils::Studio::Key{Utils::Studio::InterpolationCosine, 5.0f, 5.0f, 8 * 16});
    root->Pause();

    OpenEditors(block);
    Utils::Studio::TrackerCell* cell = tracker->GetCell(0, TypedRow);
    PushClick(cell->GetScreenPosition() + Point(10, cell->GetSize().y / 2));
    Pump();  // a pass hands keys on before the pointer: the click first makes the cell the one typed into
    PushText("-2");
    PushText(".75");
    Pump();
    Render();  // the cell's text box reports its text when it draws
    PushKey(SDLK_F7);
    Pump();
    Utils::Studio::Key typed;
    ASSERT_TRUE(fade->GetKey(TypedRow * 16, typed)) << "the typed value is in the block at the row";
    EXPECT_EQ(typed, (Utils::Studio::Key{Utils::Studio::InterpolationStep, -2.75f, -2.75f, TypedRow * 16}));
    ChooseFromMenu("Project", "Save Project", FreeSpot);
    ASSERT_EQ(root->GetErrorWindow(), nullptr);
    ASSERT_TRUE(temp.Exists("syncdata.bin"));

    ASSERT_EQ(RunFreshProcess(temp.Path()), 0);
    ASSERT_TRUE(temp.Exists(ValueFileName));
    EXPECT_EQ(temp.Read(ValueFileName), "-2.75");
}

// Keys typed into the Tracker, undone and redone with Ctrl+Z and Ctrl+Y, a track deleted from
// the Sequencer's menu and brought back with Ctrl+Z, all as events pushed into SDL's queue: at
// each step the probe and the file saved from the menu are what that step should give. With
// unsaved work Escape shows the dialog, and Cancel keeps everything.
TEST_F(StudioEditorsTest, UndoAndRedoOfTypedKeysAndOfADeletedTrackShowInTheProbeAndTheSavedFile)
{
    if (std::getenv(ProjectVariable))
        GTEST_SKIP() << "inside the fresh process";
    app->SetExitOnEscape(true);
    Testing::TempFolder temp;
    Managed<IO::NativeFileSystem> folder(IO::NativeFileSystem::Create((temp.Path() + "/").c_str()));
    root->SetDataFolder(Utils::Studio::FolderResource(folder.Get()));
    SyncData* sync = root->GetSyncData();
    const int block = sync->CreateBlock(BlockStart, 512, sync->GetTrackGroup(BoundGroup("fade")));
    root->Pause();
    OpenEditors(block);

    const auto withControl = [this](SDL_Keycode key) {
        Testing::PushKey(windowID, SDL_KEYDOWN, SDLK_LCTRL);
        PushKey(key);
        Testing::PushKey(windowID, SDL_KEYUP, SDLK_LCTRL);
        Pump();
        Render();
    };
    // The probe half a row after the typed row, and the bytes of the file saved from the menu.
    const auto probe = [this] {
        root->SetTimeQticks(BlockStart + TypedRow * 16 + 8);
        Render();
        Utils::ProbeProxy* probes = Utils::ProbeProxy::GetGlobal();
        return probes->GetValue(probes->GetProbeIndex("fade"));
    };
    const auto saved = [&] {
        ChooseFromMenu("Project", "Save Project", FreeSpot);
        EXPECT_EQ(root->GetErrorWindow(), nullptr);
        return temp.Read("syncdata.bin");
    };
    const std::string empty = saved();

    const int stepsBefore = root->GetHistory()->GetUndoCount();  // the group made above
    Utils::Studio::TrackerCell* cell = tracker->GetCell(0, TypedRow);
    PushClick(cell->GetScreenPosition() + Point(10, cell->GetSize().y / 2));
    Pump();
    PushText("-2");
    Pump();
    Render();
    PushText(".75");
    Pump();
    Render();
    EXPECT_EQ(probe(), -2.75f);
    EXPECT_EQ(root->GetHistory()->GetUndoCount(), stepsBefore + 1) << "a value typed in two pieces is one step";
    SDL_Window* window = SDL_GetWindowFromID(windowID);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "StudioSDLTest *") << "the caption shows the unsaved work";
    const std::string typed = saved();
    Render();
    EXPECT_STREQ(SDL_GetWindowTitle(window), "StudioSDLTest");
    EXPECT_NE(typed, empty);

    withControl(SDLK_z);
    EXPECT_EQ(probe(), 0.0f);
    EXPECT_EQ(saved(), empty);
    withControl(SDLK_y);
    EXPECT_EQ(probe(), -2.75f);
    EXPECT_EQ(saved(), typed);

    // The group's row in the Sequencer, right-clicked, and its menu's "Delete Track".
    const Utils::GUI::Point row = sequencer->GetTimeArea()->GetScreenPosition() +
                                  Point(300, Sequencer::RowsTop + Sequencer::RowHeight / 2);
    PushRightClick(row.x, row.y);
    Pump();
    Render();
    Utils::GUI::MenuItem* deleteTrack = Testing::FindMenuItem(sequencer->GetBlockMenu(), "Delete Track");
    ASSERT_NE(deleteTrack, nullptr);
    PushClick(deleteTrack->GetScreenPosition() + Point(10, deleteTrack->GetSize().y / 2));
    Pump();
    Render();
    ASSERT_EQ(sync->GetTrackGroupCount(), 0);
    EXPECT_EQ(tracker->GetTrackCount(), 0) << "the Tracker lets the deleted block go";
    EXPECT_EQ(probe(), 0.0f);
    const std::string deleted = saved();
    EXPECT_NE(deleted, typed);
    withControl(SDLK_z);
    ASSERT_EQ(sync->GetTrackGroupCount(), 1);
    EXPECT_EQ(probe(), -2.75f);
    EXPECT_EQ(saved(), typed);

    // Unsaved again (the deletion redone): Escape asks, Cancel keeps it all.
    withControl(SDLK_y);
    ASSERT_TRUE(root->HasUnsavedWork());
    PushKey(SDLK_ESCAPE);
    Pump();
    Render();
    Utils::Studio::Dialog* dialog = root->GetDialog();
    ASSERT_NE(dialog, nullptr);
    const Testing::Frame frame = Render();
    Testing::WritePng(PicturePath("studio-unsaved.png"), frame.width, frame.height, frame.rgb);
    Utils::GUI::Widget* cancel = dialog->GetButton(2);
    PushClick(cancel->GetScreenPosition() + Point(10, cancel->GetSize().y / 2));
    Pump();
    Render();
    EXPECT_EQ(root->GetDialog(), nullptr);
    EXPECT_TRUE(root->HasUnsavedWork());
    EXPECT_EQ(sync->GetTrackGroupCount(), 0);
    EXPECT_EQ(temp.Read("syncdata.bin"), typed) << "nothing was written";
    Pump();  // the loop goes on
}

// Fourteen groups in the Sequencer, scrolled with Shift and the wheel until the last shows; a
// click on its block opens a Tracker, where values are typed (each followed by Enter in the same
// pass), copied over a range chosen with Shift+Down and pasted with Ctrl+C and Ctrl+V, rows
// inserted with Ctrl+Insert and the insertion undone; then the block's end dragged a few bars
// on, and the range looped with Ctrl+L. All of it as events pushed into SDL's queue, with the
// keys and the probe checked at each step. The picture "studio-tracker-range.png" shows the
// scrolled Sequencer with the loop over its ruler, and the range.
TEST_F(StudioEditorsTest, RangeEditsInTheTrackerAndAScrolledSequencerDriveTheProbe)
{
    if (std::getenv(ProjectVariable))
        GTEST_SKIP() << "inside the fresh process";
    SyncData* sync = root->GetSyncData();
    for (int g = 0; g < 14; ++g)
        BoundGroup(("level" + std::to_string(g)).c_str());
    const int block = sync->CreateBlock(BlockStart, 256, sync->GetTrackGroup(13));
    Utils::Studio::Pattern* level = sync->GetBlock(block)->GetPattern(0);
    root->Pause();
    ChooseFromMenu("Syncing", "Sequencer", FreeSpot);
    sequencer = Find<Sequencer>();
    ASSERT_NE(sequencer, nullptr);
    sequencer->SetPosition(10, 330);
    Render();
    ASSERT_EQ(sequencer->GetBlockPanel(block), nullptr) << "the 14th group is below the rows shown";

    const auto withKey = [this](SDL_Keycode held, SDL_Keycode key) {
        Testing::PushKey(windowID, SDL_KEYDOWN, held);
        PushKey(key);
        Testing::PushKey(windowID, SDL_KEYUP, held);
        Pump();
        Render();
    };
    const Point over = sequencer->GetTimeArea()->GetScreenPosition() + Point(300, 60);
    // A pass hands keys on before the pointer: Shift goes down in a pass of its own.
    Testing::PushKey(windowID, SDL_KEYDOWN, SDLK_LSHIFT);
    Pump();
    Testing::PushMouseMotion(windowID, over.x, over.y);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = windowID;
    wheel.wheel.y = -5;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    wheel.wheel.mouseX = over.x;
    wheel.wheel.mouseY = over.y;
    ASSERT_EQ(SDL_PushEvent(&wheel), 1);
    Pump();
    Testing::PushKey(windowID, SDL_KEYUP, SDLK_LSHIFT);
    Pump();
    Render();
    EXPECT_EQ(sequencer->GetFirstGroup(), 5);
    Utils::GUI::Panel* panel = sequencer->GetBlockPanel(block);
    ASSERT_NE(panel, nullptr);

    ASSERT_EQ(root->GetTracker(), nullptr);
    PushClick(panel->GetScreenPosition() + Point(4, panel->GetSize().y / 2));
    Pump();
    Render();
    tracker = dynamic_cast<Tracker*>(root->GetTracker());
    ASSERT_NE(tracker, nullptr) << "the click opened a Tracker";
    ASSERT_EQ(tracker->GetBlock(), sync->GetBlock(block));
    tracker->SetPosition(10, 10);
    Render();

    // "3" in row 1 and "5" in row 2, each typed and followed by Enter in one pass.
    Utils::Studio::TrackerCell* cell = tracker->GetCell(0, 1);
    PushClick(cell->GetScreenPosition() + Point(10, cell->GetSize().y / 2));
    Pump();
    for (const char* value : {"3", "5"}) {
        PushText(value);
        PushKey(SDLK_RETURN);
        Pump();
        Render();
    }
    ASSERT_EQ(level->GetKeyCount(), 2);
    EXPECT_EQ(level->GetKeyAt(0), (Utils::Studio::Key{Utils::Studio::InterpolationCosine, 3.0f, 3.0f, 16}));
    EXPECT_EQ(level->GetKeyAt(1).time, 32);

    // Rows 1 and 2 copied, pasted at row 6, then as many rows inserted there.
    PushKey(SDLK_UP);
    Pump();
    withKey(SDLK_LSHIFT, SDLK_UP);
    withKey(SDLK_LCTRL, SDLK_c);
    Utils::Studio::TrackerCell* target = tracker->GetCell(0, 6);
    PushClick(target->GetScreenPosition() + Point(10, target->GetSize().y / 2));
    Pump();
    withKey(SDLK_LCTRL, SDLK_v);
    EXPECT_EQ(level->GetKeyCount(), 4);
    EXPECT_EQ(level->GetKeyAt(2).time, 96);
    EXPECT_EQ(level->GetKeyAt(3), (Utils::Studio::Key{Utils::Studio::InterpolationCosine, 5.0f, 5.0f, 112}));
    const auto probe = [this](int qticks) {
        root->SetTimeQticks(BlockStart + qticks);
        Render();
        Utils::ProbeProxy* probes = Utils::ProbeProxy::GetGlobal();
        return probes->GetValue(probes->GetProbeIndex("level13"));
    };
    EXPECT_EQ(probe(112), 5.0f);
    withKey(SDLK_LCTRL, SDLK_INSERT);
    EXPECT_EQ(level->GetKeyAt(2).time, 128);
    EXPECT_EQ(level->GetKeyAt(3).time, 144);
    EXPECT_EQ(probe(144), 5.0f);
    withKey(SDLK_LCTRL, SDLK_z);
    EXPECT_EQ(level->GetKeyAt(3).time, 112);
    EXPECT_EQ(probe(112), 5.0f);

    // The block's end, dragged 30 pixels (5 bars at 6 pixels a bar) to the right.
    panel = sequencer->GetBlockPanel(block);
    const Point end = panel->GetScreenPosition() + Point(panel->GetSize().x - 2, panel->GetSize().y / 2);
    Testing::PushMouseMotion(windowID, end.x, end.y);
    Testing::PushMouseButton(windowID, SDL_BUTTON_LEFT, true, end.x, end.y);
    Pump();
    Testing::PushMouseMotion(windowID, end.x + 30, end.y, SDL_BUTTON_LMASK);
    Pump();
    Testing::PushMouseButton(windowID, SDL_BUTTON_LEFT, false, end.x + 30, end.y);
    Pump();
    Render();
    EXPECT_EQ(sync->GetBlock(block)->GetStart(), BlockStart);
    EXPECT_EQ(sync->GetBlock(block)->GetLength(), 256 + 5 * 64);
    EXPECT_EQ(tracker->GetRowCount(), (256 + 5 * 64) / 16) << "the Tracker follows the new length";

    // Ctrl+L on rows 6 and 7 loops playback over them; the Sequencer shows the loop.
    tracker->SelectRange(0, 6, 0, 7);
    withKey(SDLK_LCTRL, SDLK_l);
    ASSERT_TRUE(root->GetMarks().HasLoop());
    EXPECT_EQ(root->GetMarks().GetLoopStart(), BlockStart + 96);
    EXPECT_EQ(root->GetMarks().GetLoopEnd(), BlockStart + 128);
    EXPECT_TRUE(sequencer->GetLoopBand()->IsVisible());
    sequencer->GetZoomBar()->SetValue(40.0f);  // 30 pixels per bar, so the loop shows wide
    root->SetTimeQticks(BlockStart + 140);
    Render();
    const Testing::Frame frame = Render();
    Testing::WritePng(PicturePath("studio-tracker-range.png"), frame.width, frame.height, frame.rgb);
}

}  // namespace studio_editors_sdl_test
