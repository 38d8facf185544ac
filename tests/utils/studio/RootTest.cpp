// The Studio root over the fake device: transport by keyboard and joystick, the menu opened
// where the right click was, its actions, errors shown without ending the program, and the
// per-frame probe reset and sync evaluation.
#include "input/KeyCodes.h"
#include "support/AllocationWatch.h"
#include "support/MemoryFileSystem.h"
#include "utils/ProbeProxy.h"
#include "utils/gui/Applet.h"
#include "utils/gui/DefaultSkin.h"
#include "utils/gui/Label.h"
#include "utils/gui/ListBox.h"
#include "utils/studio/ResourceBrowser.h"
#include "utils/studio/PlaybackMarks.h"
#include "utils/studio/SyncData.h"

#include "StudioRootFixture.h"

#include <cmath>
#include <cstdio>

namespace studio_root_test {

using namespace Nimbrel;
using Testing::StudioTestSeconds;
using Utils::GUI::Point;
using Calls = std::vector<std::string>;

// Adds nothing to the shared studio root fixture; it only gives these tests their own suite name.
class RootTest : public Testing::StudioRootTest {};

TEST_F(RootTest, SpaceTogglesPlayAndResumingSeeksThenPlays)
{
    root->SetTime(10.0);
    // A press and a release of Space are queued before a single update, and together they toggle
    // the pause once.
    Key(Input::KeySpace, 0);
    Key(Input::KeySpace, 1);
    ASSERT_TRUE(app->Update());
    EXPECT_TRUE(root->IsPaused());

    // StudioTestSeconds is the fake clock the root reads each Frame; moving it 5 seconds while
    // paused must leave the time at 10.
    StudioTestSeconds() += 5.0;
    root->Frame();
    EXPECT_DOUBLE_EQ(root->GetTime(), 10.0) << "paused time stands still";

    Key(Input::KeySpace, 0);
    ASSERT_TRUE(app->Update());
    EXPECT_FALSE(root->IsPaused());
    // Resuming sends the paused time to the music before Stop and Play, in this order.
    EXPECT_EQ(music.calls, Calls({"Seek 10", "Stop", "Play"})) << "the music resumes where it paused";
    StudioTestSeconds() += 2.0;
    root->Frame();
    EXPECT_DOUBLE_EQ(root->GetTime(), 12.0);
}

TEST_F(RootTest, TimeSetBeforeZeroSeeksZero)
{
    // A negative time is clamped to 0 everywhere: the time, the seek sent to the music and the
    // musical time in qticks.
    root->SetTime(-3.0);
    EXPECT_EQ(root->GetTime(), 0.0);
    EXPECT_EQ(music.calls, Calls({"Seek 0"}));
    EXPECT_EQ(root->GetTimeQticks(), 0.0);
}

TEST_F(RootTest, RightClickOpensTheMenuWhereClicked)
{
    Utils::GUI::Menu* menu = root->GetMenu();
    EXPECT_FALSE(menu->IsVisible());
    // The second point lies near the lower left. The menu must open with its screen position
    // exactly at each click.
    for (Point at : {Point(300, 200), Point(40, 470)}) {
        Click(at, Input::MouseButtonRight);
        EXPECT_TRUE(menu->IsVisible());
        EXPECT_EQ(menu->GetScreenPosition(), at);
    }
    Click({700, 20});
    EXPECT_FALSE(menu->IsVisible()) << "a left click elsewhere hides it";
}

TEST_F(RootTest, MenuHasTheStudioEntriesInOrder)
{
    Utils::GUI::Menu* menu = root->GetMenu();
    // The empty texts belong to the icon item and the separators, which the kind checks below pin
    // to item 0 and items 1, 5 and 7.
    const char* top[] = {"", "", "Monitoring", "Syncing", "Tracker", "", "Project", "", "Exit"};
    ASSERT_EQ(menu->GetItemCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(std::string(menu->GetItem(i)->GetText().CStr()), top[i]) << i;
    EXPECT_EQ(menu->GetItem(0)->GetKind(), Utils::GUI::MenuItem::KindIcon);
    for (int i : {1, 5, 7})
        EXPECT_EQ(menu->GetItem(i)->GetKind(), Utils::GUI::MenuItem::KindSeparator) << i;
    struct Sub {
        int item;
        std::vector<std::string> texts;
    };
    // Only items 2, 3 and 6 are checked for submenus; the empty text in Project's submenu is the
    // entry between Save Project and Undo.
    const Sub subs[] = {{2, {"Probe Monitor", "Probe Browser", "Resource Browser", "Framebuffer Browser"}},
                        {3, {"Sequencer", "Connect to Rocket editor"}},
                        {6, {"New Project", "Load Project", "Save Project", "", "Undo", "Redo"}}};
    for (const Sub& sub : subs) {
        Utils::GUI::Menu* items = menu->GetItem(sub.item)->PeekSubMenu();
        ASSERT_NE(items, nullptr) << sub.item;
        std::vector<std::string> texts;
        for (int i = 0; i < items->GetItemCount(); ++i)
            texts.push_back(items->GetItem(i)->GetText().CStr());
        EXPECT_EQ(texts, sub.texts);
    }
}

// A change of tempo is a step of the history: undone and redone, the musical time follows.
TEST_F(RootTest, AChangeOfTempoIsUndoneAndRedone)
{
    // Paused, so the time cannot drift between calls. Qticks are seconds times bpm over 60 times
    // 16: 1.5 s at 120 bpm gives 1.5 × 2 × 16 = 48, and at the initial 140 bpm it gives 56.
    root->Pause();
    root->SetTime(1.5);
    root->ChangeTempo(120.0);
    EXPECT_DOUBLE_EQ(root->GetTimeQticks(), 48.0);
    EXPECT_TRUE(root->HasUnsavedWork());
    ASSERT_TRUE(root->Undo());
    EXPECT_DOUBLE_EQ(root->GetTempo(), 140.0);
    EXPECT_DOUBLE_EQ(root->GetTimeQticks(), 56.0);
    // Undoing back to the state with no edits also clears the unsaved-work flag.
    EXPECT_FALSE(root->HasUnsavedWork());
    ASSERT_TRUE(root->Redo());
    EXPECT_DOUBLE_EQ(root->GetTempo(), 120.0);
    // Tempo 0 throws, and the history still holds only the one redone change.
    EXPECT_THROW(root->ChangeTempo(0.0), Exception);
    EXPECT_EQ(root->GetHistory()->GetUndoCount(), 1) << "a refused tempo is no step";
}

TEST_F(RootTest, ExitEndsTheMainLoop)
{
    Click({5, 5}, Input::MouseButtonRight);
    // A frame lays the opened menu out, so that Item("Exit") has a real screen position to click.
    root->Frame();
    const Point at = Middle(Item("Exit"));
    Mouse(Testing::MouseDown(at.x, at.y));
    Mouse(Testing::MouseUp(at.x, at.y));
    // Choosing Exit makes Update return false, and it keeps returning false on later calls.
    EXPECT_FALSE(app->Update());
    EXPECT_FALSE(app->Update()) << "and stays ended";
}

TEST_F(RootTest, FailingMenuLoadIsShownAndTheStudioCarriesOn)
{
    ::testing::internal::CaptureStdout();
    Choose("Project", "Load Project");
    // Flushed before the capture is read, so the message printed to stdout is not left in the
    // buffer.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Studio::Root::Load(): No data folder set\n");
    // The failed load opens an error window holding one Label with the same message, and it closes
    // the menu.
    Utils::GUI::Applet* error = root->GetErrorWindow();
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->IsVisible());
    EXPECT_FALSE(root->GetMenu()->IsVisible());
    ASSERT_EQ(error->GetClient()->GetChildCount(), 1);
    auto* label = dynamic_cast<Utils::GUI::Label*>(error->GetClient()->GetChild(0));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->GetText().CStr(), "Studio::Root::Load(): No data folder set");
    // The error does not end the program: Update still returns true and a frame still runs.
    EXPECT_TRUE(app->Update());
    root->Frame();

    // Close alone frees nothing; the widget count drops only after the next Frame collects the
    // closed window.
    const int widgets = Utils::GUI::Widget::GetWidgetCount();
    error->Close();
    EXPECT_EQ(root->GetErrorWindow(), nullptr);
    root->Frame();
    EXPECT_LT(Utils::GUI::Widget::GetWidgetCount(), widgets) << "the frame collects the closed window";
}

TEST_F(RootTest, ControlSSavesFromAnywhereWithoutReachingTheWindows)
{
    Managed<Testing::MemoryFileSystem> folder(new Testing::MemoryFileSystem());
    // An in-memory folder becomes the data folder, so the save can be checked by file name and by
    // the recorded operations.
    root->SetDataFolder(Utils::Studio::FolderResource(folder.Get()));
    auto* window = new Utils::GUI::Applet(root->GetSkin());
    root->AddChild(window);
    window->Activate();
    // Control stays held while S goes down and up, and an applet window is active, so the shortcut
    // must work whatever window has focus.
    Key(Input::KeyControl, 0);
    Key('S', 0);
    Key('S', 1);
    Key(Input::KeyControl, 1);
    ASSERT_TRUE(app->Update());
    EXPECT_TRUE(folder->Has("gui_layout.xml"));
    EXPECT_TRUE(folder->Has("syncdata.bin"));
    EXPECT_EQ(root->GetErrorWindow(), nullptr);

    // A second S, this time without Control: the folder's operation count must stay what the
    // Ctrl+S save left.
    Key('S', 0);
    ASSERT_TRUE(app->Update());
    EXPECT_EQ(folder->operations.size(), 6u) << "S alone does not save";
}

TEST_F(RootTest, ResourceBrowserListsTheRecordsAndRefreshesTwiceASecond)
{
    Utils::ResourceProxy* proxy = app->GetResourceProxy();
    Managed<Testing::MemoryFileSystem> held(new Testing::MemoryFileSystem());
    // Add registers the held file system and returns its record name, which appears in the
    // browser's last line with two spaces between type, name and reference count.
    const String first = proxy->Add(Utils::ResourceType::FileSystem, held.Get());
    Choose("Monitoring", "Resource Browser");
    Utils::Studio::ResourceBrowser* browser = nullptr;
    for (int i = 0; i < root->GetChildCount() && !browser; ++i)
        browser = dynamic_cast<Utils::Studio::ResourceBrowser*>(root->GetChild(i));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->IsVisible());
    Utils::GUI::ListBox* list = browser->GetList();
    // The list has one line per resource record when the browser first opens.
    ASSERT_EQ(list->GetItemCount(), proxy->GetRecordCount());
    const auto line = [&](int i) {
        return std::string(static_cast<Utils::GUI::Label*>(list->GetItem(i))->GetText().CStr());
    };
    EXPECT_EQ(line(proxy->GetRecordCount() - 1), std::string("FileSystem  ") + first.CStr() + "  (2 refs)");

    // A record added after opening appears only at the next refresh. It has not appeared 0.4 s
    // later and has appeared 0.6 s later, so the refresh interval lies between the two.
    proxy->Add(Utils::ResourceType::FileSystem, held.Get());
    Testing::GuiTestTime() += 0.4;
    root->Frame();
    EXPECT_EQ(list->GetItemCount(), proxy->GetRecordCount() - 1) << "not yet";
    Testing::GuiTestTime() += 0.2;
    root->Frame();
    EXPECT_EQ(list->GetItemCount(), proxy->GetRecordCount());
    EXPECT_EQ(line(0).substr(0, 12), "FileSystem  ");
}

TEST_F(RootTest, FrameDrawsTheWindowsAndCompositesThemOverTheFrame)
{
    auto* window = new Utils::GUI::Applet(root->GetSkin());
    root->AddChild(window);
    // Giving the fake overlay the blitter's texture lets its recorded call end in "blitter
    // texture" when the frame composites with that texture.
    overlay->blitterTexture = blitter->GetTexture();
    root->Frame();
    EXPECT_FALSE(blitter->DrawnQuads().empty()) << "the window was drawn into the blitter";
    using namespace Graphics;
    // The one expected overlay call blends One/InvSrcAlpha for colour and again for alpha, and
    // samples with Linear, Linear and None filters.
    const std::string expected = "blend " + std::to_string(BlendOne) + "/" + std::to_string(BlendInvSrcAlpha) + " " +
                                 std::to_string(BlendOne) + "/" + std::to_string(BlendInvSrcAlpha) + ", sampler " +
                                 std::to_string(FilterLinear) + "/" + std::to_string(FilterLinear) + "/" +
                                 std::to_string(FilterNone) + ", blitter texture";
    EXPECT_EQ(overlay->calls, Calls({expected}));
    ASSERT_EQ(overlay->targets.size(), 1u);
    EXPECT_EQ(overlay->targets[0], static_cast<Utils::Target*>(blitter.Get()));
    Utils::State& state = *app->GetState();
    // Blending is off at the top of the blend-state stack after the frame, so every state the
    // composite pushed was popped.
    EXPECT_FALSE(state.blendStates.Top().blendEnable) << "the states pushed are popped";
}

TEST_F(RootTest, FrameResetsEveryProbeThenEvaluatesTheSyncData)
{
    Utils::ProbeProxy* probes = Utils::ProbeProxy::GetGlobal();
    Utils::Studio::SyncData* sync = root->GetSyncData();
    // A track ".fade" in a group of the same name is bound to the global probe "fade", and a block
    // from 0 to 1000 holds one linear key with value 0.5 at time 0.
    const int track = sync->AddTrack(".fade");
    Utils::Studio::TrackGroup* group = sync->GetTrackGroup(sync->AddTrackGroup(".fade"));
    group->AddTrack(sync->GetTrack(track));
    sync->BindProbe(track, probes->GetProbe("fade"));
    Utils::Studio::Block* block = sync->GetBlock(sync->CreateBlock(0, 1000, group));
    block->GetPattern(0)->SetKey(Utils::Studio::Key{Utils::Studio::InterpolationLinear, 0.5f, 0.5f, 0});
    const int fade = probes->GetProbeIndex("fade");
    const int loose = probes->GetProbeIndex("loose");
    // "loose" has no track. The value 3 it gets here must be reset by the frame.
    probes->SetValue(loose, 3.0f);

    root->SetTime(1.5);  // 56 qticks at 140 bpm: inside the block
    root->Frame();
    EXPECT_EQ(probes->GetValue(loose), 0.0f);
    EXPECT_EQ(probes->GetValue(fade), 0.5f);
}

TEST_F(RootTest, ASteadyFrameWithTheMenuOpenAndAProbeDrivenAllocatesNothing)
{
    // Allocation counting needs the sanitizer's hooks, so without them the test is skipped rather
    // than passed.
    if (!Testing::AllocationWatch::Available())
        GTEST_SKIP() << "no allocation hooks without AddressSanitizer";
    Testing::FakeDevice& device = *graphics.lastDevice;
    auto* studio = MakeDeviceRoot(4000);
    Utils::Studio::SyncData* sync = studio->GetSyncData();
    const int track = sync->AddTrack(".pulse");
    Utils::Studio::TrackGroup* group = sync->GetTrackGroup(sync->AddTrackGroup(".pulse"));
    group->AddTrack(sync->GetTrack(track));
    sync->BindProbe(track, Utils::ProbeProxy::GetGlobal()->GetProbe("pulse"));
    // Keys 0 at time 0 and 1 at time 100000 give a linear ramp, so the probe value changes every
    // measured frame.
    Utils::Studio::Block* block = sync->GetBlock(sync->CreateBlock(0, 100000, group));
    block->GetPattern(0)->SetKey(Utils::Studio::Key{Utils::Studio::InterpolationLinear, 0.0f, 0.0f, 0});
    block->GetPattern(0)->SetKey(Utils::Studio::Key{Utils::Studio::InterpolationLinear, 1.0f, 1.0f, 100000});
    // A right click opens the root menu, so the measured frames also draw it.
    studio->HandleMouse(Point(100, 100), Testing::MouseDown(100, 100, Input::MouseButtonRight));
    studio->HandleMouse(Point(100, 100), Testing::MouseUp(100, 100, Input::MouseButtonRight));
    ASSERT_TRUE(studio->GetMenu()->IsVisible());
    // With a history of edits and the autosave running: the warm-up writes the autosave once.
    Managed<Testing::MemoryFileSystem> disk(new Testing::MemoryFileSystem());
    studio->SetDataFolder(Utils::Studio::FolderResource(disk.Get()));
    // Two tempo changes and an undo leave a history with a redo step and unsaved work, which the
    // autosave acts on.
    studio->ChangeTempo(150.0);
    studio->ChangeTempo(140.0);
    studio->Undo();
    // Recording is switched off on the fake device before the frames are measured.
    device.recording = false;
    // Three warm-up frames let one-time work, including the autosave write, happen before the
    // allocation watch starts.
    for (int warm = 0; warm < 3; ++warm) {
        StudioTestSeconds() += 0.02;
        studio->Frame();
    }
    ASSERT_TRUE(disk->Has("syncdata.autosave.bin"));
    const int pulse = Utils::ProbeProxy::GetGlobal()->GetProbeIndex("pulse");
    const float before = Utils::ProbeProxy::GetGlobal()->GetValue(pulse);
    {
        // The watch counts allocations only inside this block, covering the 20 measured frames.
        Testing::AllocationWatch allocations;
        for (int i = 0; i < 20; ++i) {
            StudioTestSeconds() += 0.02;
            studio->Frame();
        }
        EXPECT_EQ(allocations.AllocationCount(), 0u);
    }
    // The probe must have risen, so the measured frames did evaluate the sync data.
    EXPECT_GT(Utils::ProbeProxy::GetGlobal()->GetValue(pulse), before) << "the frames did move the probe";
    studio->Close();
    Utils::GUI::Widget::Collect();
}

// Music that repeats a loop by itself: "Loop <start> <end>" in seconds joins the calls.
class LoopingTransport : public Testing::RecordingTransport {
public:
    // Records the loop in seconds and returns true: the music repeats the loop itself.
    bool SetLoop(double start, double end) override
    {
        calls.push_back("Loop " + Format(start) + " " + Format(end));
        return true;
    }
};

// The loop reaches the music in seconds at the tempo at the next frame, and again after a
// change of tempo or an undo; a frame passing the end of a loop the music repeats by itself
// goes back without seeking it, which would cut what it already plays.
TEST_F(RootTest, TheLoopGoesToMusicThatRepeatsItAndAFramePastItsEndSeeksNothing)
{
    LoopingTransport looping;
    root->SetTimeSource(&looping);
    // Qticks to seconds at the root's current tempo, at 16 qticks a beat: 64 qticks at 140 bpm is
    // 60 × 64 / 2240 ≈ 1.714 s.
    const auto seconds = [this](double qticks) { return 60.0 * qticks / (root->GetTempo() * 16.0); };
    const auto loopCall = [&](double start, double end) {
        return "Loop " + Testing::RecordingTransport::Format(seconds(start)) + " " +
               Testing::RecordingTransport::Format(seconds(end));
    };
    // Setting the time source alone sends the clock's current loop, which is empty, before any
    // marks are set.
    EXPECT_EQ(looping.calls, Calls{"Loop 0 0"}) << "the clock hands its loop (none) to a new transport";
    Utils::Studio::PlaybackMarks marks;
    marks.SetLoop(64, 128);
    // The new marks reach the transport only at the next Frame, converted to seconds.
    root->ChangeMarks(marks);
    root->Frame();
    ASSERT_FALSE(looping.calls.empty());
    EXPECT_EQ(looping.calls.back(), loopCall(64, 128));

    // Playing from 120 and passing 10 qticks reaches 130, beyond the loop end 128, so the time
    // wraps to 64 + 2 = 66.
    root->SetTimeQticks(120);
    root->Play();
    root->Frame();
    // The calls are cleared so the next check sees only what the wrapping frame sends.
    looping.calls.clear();
    StudioTestSeconds() += seconds(10);
    root->Frame();
    EXPECT_NEAR(root->GetTimeQticks(), 66.0, 1e-6);
    EXPECT_EQ(looping.calls, Calls{}) << "no seek, and the same loop is not handed again";

    // loopCall reads the tempo when called, so after the change it expects the same qticks
    // converted at 120 bpm.
    root->ChangeTempo(120.0);
    root->Frame();
    EXPECT_EQ(looping.calls.back(), loopCall(64, 128)) << "at the new tempo";
    // The history is undone in reverse: first the tempo, then the marks, which leaves no loop.
    root->Undo();  // the tempo
    root->Undo();  // the loop
    root->Frame();
    EXPECT_EQ(looping.calls.back(), "Loop 0 0");
    // The fixture's music becomes the time source again, so the root is not left with the local
    // transport, which goes out of scope here.
    root->SetTimeSource(&music);
}

class RootJoystickTest : public Testing::StudioRootTest {
protected:
    // The fake joystick is added while the input is prepared; the tests below use its button 7 and
    // axis 2.
    void PrepareInput() override { pad = input.context->AddJoystick(8, 3); }
    Testing::FakeJoystick* pad = nullptr;
};

TEST_F(RootJoystickTest, AxisTwoScrubsAtTheCubedRateBeyondTheDeadZone)
{
    root->Pause();  // only the axis moves the time
    struct Case {
        float axis;
        double secondsPerSecond;
    };
    // (|v| - 0.25)^3 x -60: the positive side winds back.
    const Case cases[] = {{0.2f, 0.0}, {-0.25f, 0.0}, {0.75f, -7.5}, {-1.0f, 25.3125}, {1.0f, -25.3125}};
    // The rate is -60 × sign(v) × (|v| - 0.25)³ beyond the dead zone: 0.75 gives 0.5³ × -60 =
    // -7.5, and -1 gives 0.75³ × 60 = 25.3125. 0.2 and -0.25 are inside the dead zone and give 0.
    for (const Case& c : cases) {
        root->SetTime(100.0);
        pad->axes[2] = c.axis;
        ASSERT_TRUE(app->Update());
        // The expected time uses the frame time measured by this update, so the check does not
        // depend on how long the frame took.
        const double frameTime = app->GetFrameTime();
        ASSERT_GT(frameTime, 0.0);
        root->Frame();
        EXPECT_NEAR(root->GetTime(), 100.0 + frameTime * c.secondsPerSecond, 1e-9) << c.axis;
    }
}

TEST_F(RootJoystickTest, ButtonSevenTogglesPlayOncePerPress)
{
    // The root starts playing, so the first press pauses it.
    pad->buttons[7] = true;
    ASSERT_TRUE(app->Update());
    root->Frame();
    EXPECT_TRUE(root->IsPaused());
    // Only a press edge toggles: an update with the button still down changes nothing.
    ASSERT_TRUE(app->Update());  // still held
    root->Frame();
    EXPECT_TRUE(root->IsPaused());
    // Releasing and then pressing again makes a new edge, which resumes play.
    pad->buttons[7] = false;
    ASSERT_TRUE(app->Update());
    pad->buttons[7] = true;
    ASSERT_TRUE(app->Update());
    root->Frame();
    EXPECT_FALSE(root->IsPaused());
}

}  // namespace studio_root_test
