// Unsaved work in the Studio over the fake device: every way out (Escape, "Exit", the window's
// close button) and every way to replace the project ("Load Project", "New Project") asks
// first while there is unsaved work, and Cancel keeps everything; the autosave writes unsaved
// work at most once per interval, outside the drawing, and a later Studio offers to restore it.

#include "input/KeyCodes.h"
#include "support/MemoryFileSystem.h"
#include "utils/ProbeProxy.h"
#include "utils/gui/Button.h"
#include "utils/gui/Label.h"
#include "utils/gui/TreeWidget.h"
#include "utils/studio/Autosave.h"
#include "utils/studio/Dialog.h"
#include "utils/studio/PlaybackMarks.h"
#include "utils/studio/ProbeMonitor.h"
#include "utils/studio/ProbeBrowser.h"
#include "utils/studio/SyncData.h"
#include "utils/studio/Tracker.h"

#include "StudioRootFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace studio_unsaved_work_test {

using namespace Nimbrel;
using Utils::GUI::Point;
using Utils::Studio::Dialog;

// Button indices handed to Dialog::GetButton, in the question's order Save, Discard, Cancel. Other
// dialogs use the same indices, so AnswerSave also clicks the first button of the Recovery dialog.
enum Answer { AnswerSave = 0, AnswerDiscard = 1, AnswerCancel = 2 };

// Studio root from StudioRootTest with an in-memory disk as its data folder, so each test can look
// at exactly which files a save or an autosave wrote or removed.
class UnsavedWorkTest : public Testing::StudioRootTest {
protected:
    void SetUp() override
    {
        StudioRootTest::SetUp();
        // With exit on Escape turned on, Escape is a real way out that the unsaved-work question
        // has to catch before the loop ends.
        app->SetExitOnEscape(true);
        // Saves, autosaves and loads all go to the memory disk, which the tests then inspect with
        // Has and the subscript operator.
        root->SetDataFolder(Utils::Studio::FolderResource(disk.Get()));
        // The SyncData pointer is cached per root, so a test that replaces the root with MakeRoot
        // must fetch it again.
        sync = root->GetSyncData();
    }
    // A group named after the probe, made as the probe browser makes it: one step.
    void AddGroup(const char* probe)
    {
        Utils::Studio::ProbeBrowser::CreateTrackGroup(root, Utils::ProbeProxy::GetGlobal()->GetProbe(probe));
    }
    // Clicks the dialog's button; the result of the Update that saw the click.
    bool AnswerDialog(Answer answer)
    {
        Dialog* dialog = root->GetDialog();
        EXPECT_NE(dialog, nullptr);
        // Returning true when no dialog exists lets a caller's loop carry on to its next check
        // after the failed expectation, instead of dereferencing null.
        if (!dialog)
            return true;
        // Move, press and release are all queued before a single Update, so the dialog sees one
        // whole click at its button's middle.
        const Point at = Middle(dialog->GetButton(answer));
        Mouse(Testing::MouseMove(at.x, at.y));
        Mouse(Testing::MouseDown(at.x, at.y, Input::MouseButtonLeft));
        Mouse(Testing::MouseUp(at.x, at.y, Input::MouseButtonLeft));
        // Update returns false once the application loop ends, for example after Save is chosen
        // during an exit.
        return app->Update();
    }
    bool PressEscape()
    {
        Key(Input::KeyEscape, Input::KeyActionDown);
        Key(Input::KeyEscape, Input::KeyActionUp);
        // Both key events go into one Update, whose result tells whether the loop goes on.
        return app->Update();
    }
    void Frame(double seconds)
    {
        // Sets the fake clock the Studio reads before drawing a frame, so the autosave timing sees
        // exactly the given second.
        Testing::StudioTestSeconds() = seconds;
        root->Frame();
    }

    // Lives on the fixture, not the root, so after CloseRoot and MakeRoot a later Studio finds
    // what the earlier one wrote.
    Managed<Testing::MemoryFileSystem> disk{new Testing::MemoryFileSystem()};
    Utils::Studio::SyncData* sync = nullptr;
};

TEST_F(UnsavedWorkTest, EveryWayOutAsksFirstAndCancelKeepsEverything)
{
    AddGroup("fade");
    ASSERT_TRUE(root->HasUnsavedWork());
    struct Way {
        const char* name;
        std::function<bool()> leave;
    };
    // Kept by reference so the close-button way can make the device's present report failure.
    Testing::FakeDevice& device = *graphics.lastDevice;
    const Way ways[] = {
        {"Escape", [&] { return PressEscape(); }},
        {"Exit", [&] {
             Choose(nullptr, "Exit");  // asserts that the Update went on
             return true;
         }},
        {"close button", [&] {
             // A failed present stands for the window's close button. It is set back to true at
             // once, or every later Update would also read as a close.
             device.presentResult = false;
             const bool going = app->Update();
             device.presentResult = true;
             return going;
         }},
    };
    // For each way, leaving must not end the loop because the question shows first; Cancel then
    // closes it, a further Update goes on, and the one group is still there.
    for (const Way& way : ways) {
        EXPECT_TRUE(way.leave()) << way.name;
        Dialog* dialog = root->GetDialog();
        ASSERT_NE(dialog, nullptr) << way.name;
        EXPECT_STREQ(dialog->GetTitle().CStr(), "Unsaved Work");
        EXPECT_TRUE(AnswerDialog(AnswerCancel)) << way.name;
        EXPECT_EQ(root->GetDialog(), nullptr) << way.name;
        EXPECT_TRUE(app->Update()) << way.name << ": Cancel goes on";
        EXPECT_TRUE(root->HasUnsavedWork());
        ASSERT_EQ(sync->GetTrackGroupCount(), 1) << way.name;
    }
    // Escape with the question open is Cancel.
    EXPECT_TRUE(PressEscape());
    // The first Escape opened the question; the second one answers it as Cancel.
    ASSERT_NE(root->GetDialog(), nullptr);
    EXPECT_TRUE(PressEscape());
    EXPECT_EQ(root->GetDialog(), nullptr);
    EXPECT_TRUE(app->Update());

    EXPECT_TRUE(PressEscape());
    // Save writes the project, and because the question came from Escape, the exit then goes ahead
    // and Update returns false.
    EXPECT_FALSE(AnswerDialog(AnswerSave)) << "saved, then the loop ends";
    ASSERT_TRUE(disk->Has("syncdata.bin"));
    // A fresh SyncData read back from the disk proves the file itself holds the group.
    Managed<Utils::Studio::SyncData> saved(new Utils::Studio::SyncData());
    saved->Load(disk.Get());
    EXPECT_EQ(saved->GetTrackGroupCount(), 1);
    EXPECT_FALSE(root->HasUnsavedWork());
}

// While the question shows it alone takes input: a click on a window behind it, a right click
// for the menu, Ctrl+Z and Space reach nothing. After Cancel the same click reaches the window.
TEST_F(UnsavedWorkTest, TheQuestionIsModal)
{
    AddGroup("fade");
    Utils::Studio::ProbeMonitor* monitor = root->OpenProbeMonitor();
    monitor->SetPosition(0, 0);
    root->Frame();
    // The monitor sits at the origin, so 20,30 past its top-left lies inside it; the assertion
    // makes sure the dialog does not also cover that spot.
    const Point onMonitor = monitor->GetScreenPosition() + Point(20, 30);
    // Remembered so that Space toggling playback behind the question would show as a change.
    const bool paused = root->IsPaused();
    EXPECT_TRUE(PressEscape());
    Dialog* dialog = root->GetDialog();
    ASSERT_NE(dialog, nullptr);
    root->Frame();
    const Point dialogAt = dialog->GetScreenPosition();
    ASSERT_FALSE(onMonitor.x >= dialogAt.x && onMonitor.y >= dialogAt.y) << "the dialog covers the spot";

    Click(onMonitor);
    // The monitor staying inactive shows the question swallowed the click.
    EXPECT_FALSE(monitor->IsActive()) << "the click went through";
    EXPECT_TRUE(dialog->IsActive());
    Click(onMonitor, Input::MouseButtonRight);
    EXPECT_FALSE(root->GetMenu()->IsVisible());
    // Ctrl+Z and Space are queued together and handled by the single Update below.
    Key(Input::KeyControl, Input::KeyActionDown);
    Key('Z', Input::KeyActionDown);
    Key('Z', Input::KeyActionUp);
    Key(Input::KeyControl, Input::KeyActionUp);
    Key(Input::KeySpace, Input::KeyActionDown);
    Key(Input::KeySpace, Input::KeyActionUp);
    ASSERT_TRUE(app->Update());
    EXPECT_EQ(sync->GetTrackGroupCount(), 1) << "Ctrl+Z undid behind the question";
    EXPECT_EQ(root->IsPaused(), paused) << "Space played or paused behind the question";
    EXPECT_EQ(root->GetDialog(), dialog);

    EXPECT_TRUE(AnswerDialog(AnswerCancel));
    EXPECT_EQ(root->GetDialog(), nullptr);
    // With the question gone, the very same click now activates the monitor.
    Click(onMonitor);
    EXPECT_TRUE(monitor->IsActive());
    EXPECT_EQ(sync->GetTrackGroupCount(), 1);
}

TEST_F(UnsavedWorkTest, UndoAndRedoAreGreyedWhileThereIsNothingToUndoOrRedo)
{
    Utils::GUI::MenuItem* undo = Item("Undo");
    Utils::GUI::MenuItem* redo = Item("Redo");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    // Menu item states are refreshed in a frame, so Frame runs before every disabled check.
    root->Frame();
    EXPECT_TRUE(undo->IsDisabled());
    EXPECT_TRUE(redo->IsDisabled());
    AddGroup("fade");
    root->Frame();
    EXPECT_FALSE(undo->IsDisabled());
    EXPECT_TRUE(redo->IsDisabled());
    // Choosing the greyed Redo must leave the one group in place.
    Choose("Project", "Redo");
    EXPECT_EQ(sync->GetTrackGroupCount(), 1) << "a greyed item does nothing";
    Choose("Project", "Undo");
    EXPECT_EQ(sync->GetTrackGroupCount(), 0);
    root->Frame();
    EXPECT_TRUE(undo->IsDisabled());
    EXPECT_FALSE(redo->IsDisabled());
}

// The layout is part of the project: a window dragged by its title is one step that Ctrl+Z puts
// back and Ctrl+Y moves again, and a monitor the Probe Browser makes for a probe goes with
// Ctrl+Z and comes back, watch and all, with Ctrl+Y; the saved layout follows.
TEST_F(UnsavedWorkTest, WindowMovesAndAWatchedProbesMonitorAreStepsOfTheHistory)
{
    // Holds Control around the key and then draws a frame, so positions and windows are up to date
    // before the checks.
    const auto withControl = [this](int key) {
        Key(Input::KeyControl, Input::KeyActionDown);
        Key(key, Input::KeyActionDown);
        Key(key, Input::KeyActionUp);
        Key(Input::KeyControl, Input::KeyActionUp);
        ASSERT_TRUE(app->Update());
        root->Frame();
    };
    const auto monitors = [this] {
        std::vector<Utils::Studio::ProbeMonitor*> found;
        for (int i = 0; i < root->GetChildCount(); ++i)
            if (auto* monitor = dynamic_cast<Utils::Studio::ProbeMonitor*>(root->GetChild(i)))
                found.push_back(monitor);
        return found;
    };
    // Saves and returns gui_layout.xml from the memory disk as text, so the checks see what a save
    // would write.
    const auto savedLayout = [this] {
        root->Save();
        return std::string((*disk)["gui_layout.xml"].begin(), (*disk)["gui_layout.xml"].end());
    };
    Utils::Studio::ProbeMonitor* moved = root->OpenProbeMonitor();
    root->Frame();
    const Point from = moved->GetPosition();
    // 40,8 from the window's top-left lands on its title bar, where a drag moves the window.
    const Point title = moved->GetScreenPosition() + Point(40, 8);
    Mouse(Testing::MouseMove(title.x, title.y));
    Mouse(Testing::MouseDown(title.x, title.y, Input::MouseButtonLeft));
    ASSERT_TRUE(app->Update());
    // Three moves of 20,10 with the left button held, then release at 60,30: from + (60,30) is the
    // position to expect.
    for (int step = 1; step <= 3; ++step) {
        Mouse(Testing::MouseMove(title.x + 20 * step, title.y + 10 * step, Input::MouseButtonLeft));
        ASSERT_TRUE(app->Update());
    }
    Mouse(Testing::MouseUp(title.x + 60, title.y + 30, Input::MouseButtonLeft));
    ASSERT_TRUE(app->Update());
    ASSERT_EQ(moved->GetPosition(), from + Point(60, 30));
    EXPECT_TRUE(root->HasUnsavedWork());
    withControl('Z');
    // One Ctrl+Z undoes the whole drag, and since the saved project had no move, nothing is
    // unsaved afterwards.
    EXPECT_EQ(moved->GetPosition(), from) << "one step for the whole drag";
    EXPECT_FALSE(root->HasUnsavedWork());
    withControl('Y');
    EXPECT_EQ(moved->GetPosition(), from + Point(60, 30));

    Utils::ProbeProxy* probes = Utils::ProbeProxy::GetGlobal();
    // Requests watched.a, so that a node for watched is there to be found in the browser below.
    probes->GetProbe("watched.a");
    Choose("Monitoring", "Probe Browser");
    Utils::Studio::ProbeBrowser* browser = nullptr;
    for (int i = 0; i < root->GetChildCount(); ++i)
        if (auto* found = dynamic_cast<Utils::Studio::ProbeBrowser*>(root->GetChild(i)))
            browser = found;
    ASSERT_NE(browser, nullptr);
    Utils::GUI::TreeWidget* node = browser->FindNode(probes->GetProbe("watched"));
    ASSERT_NE(node, nullptr);
    browser->GetTree()->SetExpanded(true);
    root->Frame();
    Click(Middle(node->GetLabelWidget()), Input::MouseButtonRight);
    root->Frame();
    Click(Middle(browser->GetContextMenu()->GetItem(1)));  // "Create monitor"
    root->Frame();
    ASSERT_EQ(monitors().size(), 2u);
    // The new monitor comes after the one moved earlier among the root's children.
    Utils::Studio::ProbeMonitor* watching = monitors()[1];
    ASSERT_EQ(watching->GetWatches().Count(), 1);
    // The saved layout names the watched probe by its path .watched.
    EXPECT_NE(savedLayout().find("<watch probe=\".watched\""), std::string::npos);

    // Undo removes the created monitor and its watch from the layout; Redo brings back the same
    // monitor object with its watch.
    withControl('Z');
    ASSERT_EQ(monitors().size(), 1u);
    EXPECT_EQ(monitors()[0], moved);
    EXPECT_EQ(savedLayout().find("<watch"), std::string::npos);
    withControl('Y');
    ASSERT_EQ(monitors().size(), 2u);
    EXPECT_EQ(monitors()[1], watching);
    EXPECT_EQ(watching->GetWatches()[0], probes->GetProbe("watched"));
    EXPECT_NE(savedLayout().find("<watch probe=\".watched\""), std::string::npos);
}

TEST_F(UnsavedWorkTest, NewAndLoadAskFirstAndLeaveNoWindowOnAnOrphan)
{
    AddGroup("fade");
    // The block is saved with the project, so the cell edit made after Save is the only unsaved
    // work.
    const int block = sync->CreateBlock(0, 64, sync->GetTrackGroup(0));
    root->Save();
    Choose(nullptr, "Tracker");
    auto* tracker = dynamic_cast<Utils::Studio::Tracker*>(root->GetTracker());
    ASSERT_NE(tracker, nullptr);
    tracker->EditBlock(sync->GetBlock(block));
    // Puts a key into pattern 0 that the saved file does not have.
    tracker->SetCellValue(0, 0, 3.0f);

    Choose("Project", "New Project");
    ASSERT_NE(root->GetDialog(), nullptr);
    EXPECT_TRUE(AnswerDialog(AnswerCancel));
    EXPECT_EQ(sync->GetTrackGroupCount(), 1);
    Choose("Project", "Load Project");
    // Discard loads the file, so the block is back without the key.
    EXPECT_TRUE(AnswerDialog(AnswerDiscard));
    ASSERT_NE(sync->GetBlock(block), nullptr);
    EXPECT_EQ(sync->GetBlock(block)->GetPattern(0)->GetKeyCount(), 0) << "the key given up is not in the file";
    EXPECT_EQ(tracker->GetBlock(), sync->GetBlock(block)) << "the Tracker edits the loaded block in the slot";
    EXPECT_FALSE(root->HasUnsavedWork());
    EXPECT_FALSE(root->GetHistory()->CanUndo()) << "a loaded project starts a new history";

    // Straight after a load there is nothing unsaved, so New clears everything without a dialog.
    Choose("Project", "New Project");
    EXPECT_EQ(root->GetDialog(), nullptr) << "nothing unsaved: no question";
    EXPECT_EQ(sync->GetTrackGroupCount(), 0);
    EXPECT_EQ(sync->GetBlockCount(), 0);
    EXPECT_EQ(sync->GetTrackCount(), 0);
    EXPECT_EQ(tracker->GetTrackCount(), 0) << "the Tracker shows nothing";
    EXPECT_STREQ(tracker->GetTitle().CStr(), "Tracker");
}

TEST_F(UnsavedWorkTest, TheAutosaveWritesAtMostOncePerIntervalAndALaterStudioRestoresIt)
{
    const std::string file = Utils::Studio::Autosave::FileName;
    Frame(50.0);
    // At 50.0 s nothing has changed, so nothing is written.
    EXPECT_FALSE(disk->Has(file)) << "nothing to keep";
    AddGroup("first");
    Frame(50.5);
    // Written at 50.5 s. The second change is then held back at 51, 60 and 80.4 s (29.9 s later),
    // and is written at 80.5 s, exactly 30 s after the first write.
    ASSERT_TRUE(disk->Has(file)) << "the first change after a quiet spell goes at once";
    const Testing::MemoryFileSystem::Bytes firstWrite = (*disk)[file];
    AddGroup("second");
    for (double t : {51.0, 60.0, 80.4})
        Frame(t);
    EXPECT_EQ((*disk)[file], firstWrite) << "not again within 30 seconds";
    Frame(80.5);
    EXPECT_NE((*disk)[file], firstWrite);
    // No temporary file is left after the write.
    EXPECT_FALSE(disk->Has(file + ".tmp"));

    root->Save();
    // A save removes the autosave file.
    EXPECT_FALSE(disk->Has(file)) << "a save leaves nothing to restore";
    AddGroup("third");
    Frame(200.0);
    ASSERT_TRUE(disk->Has(file));
    // Undo back to the saved state removes the autosave at the next frame, and Redo makes the work
    // unsaved again, so it is written at 400 s.
    root->Undo();
    Frame(300.0);
    EXPECT_FALSE(disk->Has(file)) << "undone back to the saved project";
    root->Redo();
    Frame(400.0);
    ASSERT_TRUE(disk->Has(file));

    // A later Studio: the project as saved, and the offer to restore the newer autosave.
    struct Case {
        uint64_t autosaveTime;
        bool offered;
    };
    // The project's write time is 10. An autosave at 5 is older, so no offer; one at 20 is newer,
    // so it is offered.
    for (Case c : {Case{5, false}, Case{20, true}}) {
        disk->writeTimes["syncdata.bin"] = 10;
        disk->writeTimes[file] = c.autosaveTime;
        CloseRoot();
        root = MakeRoot();
        root->SetDataFolder(Utils::Studio::FolderResource(disk.Get()));
        root->Load();
        sync = root->GetSyncData();
        // The saved project holds first and second; only the autosave has third.
        EXPECT_EQ(sync->GetTrackGroupCount(), 2);
        EXPECT_EQ(root->OfferRecovery(), c.offered) << c.autosaveTime;
        if (!c.offered)
            continue;
        ASSERT_NE(root->GetDialog(), nullptr);
        EXPECT_STREQ(root->GetDialog()->GetTitle().CStr(), "Recovery");
        EXPECT_TRUE(AnswerDialog(AnswerSave));  // the first button: Restore
        // Restore brings in the autosave's third group at index 2 and leaves it unsaved.
        ASSERT_EQ(sync->GetTrackGroupCount(), 3);
        EXPECT_EQ(sync->GetTrackGroup(2)->GetName(), ".third");
        EXPECT_TRUE(root->HasUnsavedWork()) << "restored work is not saved yet";
    }
}

// The autosave keeps what the layout file would lose: the loop, the bookmarks and the windows
// open when it was written. A later Studio restores them with the sync data, in place of the
// windows its Load made; a save takes both autosave files away.
TEST_F(UnsavedWorkTest, TheAutosaveKeepsTheLoopBookmarksAndWindowsAndALaterStudioRestoresThem)
{
    const std::string file = Utils::Studio::Autosave::FileName;
    const std::string layout = Utils::Studio::Autosave::LayoutFileName;
    AddGroup("kept");
    root->Save();
    // Opened after Save, so only the autosave's layout records this monitor.
    root->OpenProbeMonitor();
    Utils::Studio::PlaybackMarks marks;
    marks.SetLoop(64, 128);
    marks.ToggleBookmark(256);
    // The marks take effect, then Frame(50.0) writes both the sync data and the layout autosave.
    root->ChangeMarks(marks);
    Frame(50.0);
    ASSERT_TRUE(disk->Has(file));
    ASSERT_TRUE(disk->Has(layout)) << "the layout goes with the sync data";
    EXPECT_FALSE(disk->Has(layout + ".tmp"));
    const std::string text((*disk)[layout].begin(), (*disk)[layout].end());
    // The attributes are looked for in the order end, then start, as they appear in the text.
    EXPECT_NE(text.find("<loop end=\"128\" start=\"64\""), std::string::npos) << text;
    EXPECT_NE(text.find("<bookmark time=\"256\""), std::string::npos) << text;
    EXPECT_NE(text.find("<probe_monitor"), std::string::npos) << text;

    const auto monitors = [this] {
        int count = 0;
        for (int i = 0; i < root->GetChildCount(); ++i)
            count += dynamic_cast<Utils::Studio::ProbeMonitor*>(root->GetChild(i)) != nullptr;
        return count;
    };
    // The autosave is newer than the project, so a recovery offer is expected.
    disk->writeTimes["syncdata.bin"] = 10;
    disk->writeTimes[file] = 20;
    CloseRoot();
    root = MakeRoot();
    root->SetDataFolder(Utils::Studio::FolderResource(disk.Get()));
    root->Load();
    // Load alone gives the saved project: no loop and none of the autosaved windows.
    EXPECT_FALSE(root->GetMarks().HasLoop()) << "the saved project has no loop";
    EXPECT_EQ(monitors(), 0);
    ASSERT_TRUE(root->OfferRecovery());
    EXPECT_TRUE(AnswerDialog(AnswerSave));  // Restore
    // Restore puts back the marks and the one monitor in place of what Load made.
    EXPECT_TRUE(root->GetMarks() == marks);
    EXPECT_EQ(monitors(), 1);
    EXPECT_EQ(root->GetSyncData()->GetTrackGroupCount(), 1);
    EXPECT_TRUE(root->HasUnsavedWork());

    // One save removes both autosave files.
    root->Save();
    EXPECT_FALSE(disk->Has(file));
    EXPECT_FALSE(disk->Has(layout));
}

}  // namespace studio_unsaved_work_test
