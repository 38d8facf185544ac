// Unsaved work in the Studio over the fake device: every way out (Escape, "Exit", the window's
// close button) and every way to replace the project ("Load Project", "New Project") asks
// first while there is unsaved work, and Cancel keeps everything; the autosave writes unsaved
// work at most once per interval, outside the drawing, and a later Studio offers to restore it.

#include "input/KeyCodes.h"
#include "support/MemoryFileSystem.h"
#include "utils/ProbeProxy.h"
#include "utils/gui/Button.h"
#include "utils/studio/Autosave.h"
#include "utils/studio/Dialog.h"
#include "utils/studio/ProbeBrowser.h"
#include "utils/studio/SyncData.h"
#include "utils/studio/Tracker.h"

#include "StudioRootFixture.h"

#include <functional>
#include <string>

namespace studio_unsaved_work_test {

using namespace Nimbrel;
using Utils::GUI::Point;
using Utils::Studio::Dialog;

enum Answer { AnswerSave = 0, AnswerDiscard = 1, AnswerCancel = 2 };

class UnsavedWorkTest : public Testing::StudioRootTest {
protected:
    void SetUp() override
    {
        StudioRootTest::SetUp();
        app->SetExitOnEscape(true);
        root->SetDataFolder(Utils::Studio::FolderResource(disk.Get()));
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
        if (!dialog)
            return true;
        const Point at = Middle(dialog->GetButton(answer));
        Mouse(Testing::MouseMove(at.x, at.y));
        Mouse(Testing::MouseDown(at.x, at.y, Input::MouseButtonLeft));
        Mouse(Testing::MouseUp(at.x, at.y, Input::MouseButtonLeft));
        return app->Update();
    }
    bool PressEscape()
    {
        Key(Input::KeyEscape, Input::KeyActionDown);
        Key(Input::KeyEscape, Input::KeyActionUp);
        return app->Update();
    }
    void Frame(double seconds)
    {
        Testing::StudioTestSeconds() = seconds;
        root->Frame();
    }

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
    Testing::FakeDevice& device = *graphics.lastDevice;
    const Way ways[] = {
        {"Escape", [&] { return PressEscape(); }},
        {"Exit", [&] {
             Choose(nullptr, "Exit");  // asserts that the Update went on
             return true;
         }},
        {"close button", [&] {
             device.presentResult = false;
             const bool going = app->Update();
             device.presentResult = true;
             return going;
         }},
    };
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
    ASSERT_NE(root->GetDialog(), nullptr);
    EXPECT_TRUE(PressEscape());
    EXPECT_EQ(root->GetDialog(), nullptr);
    EXPECT_TRUE(app->Update());

    EXPECT_TRUE(PressEscape());
    EXPECT_FALSE(AnswerDialog(AnswerSave)) << "saved, then the loop ends";
    ASSERT_TRUE(disk->Has("syncdata.bin"));
    Managed<Utils::Studio::SyncData> saved(new Utils::Studio::SyncData());
    saved->Load(disk.Get());
    EXPECT_EQ(saved->GetTrackGroupCount(), 1);
    EXPECT_FALSE(root->HasUnsavedWork());
}

TEST_F(UnsavedWorkTest, NewAndLoadAskFirstAndLeaveNoWindowOnAnOrphan)
{
    AddGroup("fade");
    const int block = sync->CreateBlock(0, 64, sync->GetTrackGroup(0));
    root->Save();
    Choose(nullptr, "Tracker");
    auto* tracker = dynamic_cast<Utils::Studio::Tracker*>(root->GetTracker());
    ASSERT_NE(tracker, nullptr);
    tracker->EditBlock(sync->GetBlock(block));
    tracker->SetCellValue(0, 0, 3.0f);

    Choose("Project", "New Project");
    ASSERT_NE(root->GetDialog(), nullptr);
    EXPECT_TRUE(AnswerDialog(AnswerCancel));
    EXPECT_EQ(sync->GetTrackGroupCount(), 1);
    Choose("Project", "Load Project");
    EXPECT_TRUE(AnswerDialog(AnswerDiscard));
    ASSERT_NE(sync->GetBlock(block), nullptr);
    EXPECT_EQ(sync->GetBlock(block)->GetPattern(0)->GetKeyCount(), 0) << "the key given up is not in the file";
    EXPECT_EQ(tracker->GetBlock(), sync->GetBlock(block)) << "the Tracker edits the loaded block in the slot";
    EXPECT_FALSE(root->HasUnsavedWork());
    EXPECT_FALSE(root->GetHistory()->CanUndo()) << "a loaded project starts a new history";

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
    EXPECT_FALSE(disk->Has(file)) << "nothing to keep";
    AddGroup("first");
    Frame(50.5);
    ASSERT_TRUE(disk->Has(file)) << "the first change after a quiet spell goes at once";
    const Testing::MemoryFileSystem::Bytes firstWrite = (*disk)[file];
    AddGroup("second");
    for (double t : {51.0, 60.0, 80.4})
        Frame(t);
    EXPECT_EQ((*disk)[file], firstWrite) << "not again within 30 seconds";
    Frame(80.5);
    EXPECT_NE((*disk)[file], firstWrite);
    EXPECT_FALSE(disk->Has(file + ".tmp"));

    root->Save();
    EXPECT_FALSE(disk->Has(file)) << "a save leaves nothing to restore";
    AddGroup("third");
    Frame(200.0);
    ASSERT_TRUE(disk->Has(file));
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
    for (Case c : {Case{5, false}, Case{20, true}}) {
        disk->writeTimes["syncdata.bin"] = 10;
        disk->writeTimes[file] = c.autosaveTime;
        CloseRoot();
        root = MakeRoot();
        root->SetDataFolder(Utils::Studio::FolderResource(disk.Get()));
        root->Load();
        sync = root->GetSyncData();
        EXPECT_EQ(sync->GetTrackGroupCount(), 2);
        EXPECT_EQ(root->OfferRecovery(), c.offered) << c.autosaveTime;
        if (!c.offered)
            continue;
        ASSERT_NE(root->GetDialog(), nullptr);
        EXPECT_STREQ(root->GetDialog()->GetTitle().CStr(), "Recovery");
        EXPECT_TRUE(AnswerDialog(AnswerSave));  // the first button: Restore
        ASSERT_EQ(sync->GetTrackGroupCount(), 3);
        EXPECT_EQ(sync->GetTrackGroup(2)->GetName(), ".third");
        EXPECT_TRUE(root->HasUnsavedWork()) << "restored work is not saved yet";
    }
}

}  // namespace studio_unsaved_work_test
