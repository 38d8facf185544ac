// The Studio project the demo ships in data/sync/: with the editor it opens the Tracker on the
// floor's glow block and a Probe Monitor; in player mode no window; either way its keys drive
// the probe the host hands to the floor program.
#include "StudioProject.h"

#include "support/SDLApplicationTest.h"
#include "support/SDLVideo.h"
#include "support/TempFolder.h"
#include "utils/ProbeProxy.h"
#include "utils/studio/ProbeMonitor.h"
#include "utils/studio/Root.h"
#include "utils/studio/SyncData.h"
#include "utils/studio/Tracker.h"

#include <gtest/gtest.h>

namespace studio_project_gl_test {

using namespace Nimbrel;
using Utils::Studio::Root;

double StudioProjectClock()
{
    return 0.0;
}

class StudioProjectGLTest : public Testing::SDLApplicationTest {
protected:
    float Glow()
    {
        Utils::ProbeProxy* probes = Utils::ProbeProxy::GetGlobal();
        return probes->GetValue(probes->GetProbeIndex("floor.glow"));
    }
};

TEST_F(StudioProjectGLTest, TheShippedProjectOpensItsWindowsOnlyWithTheEditorAndDrivesTheGlow)
{
    app->SetFileSystemRoot(NIMBREL_DEMO_DATA "/../");
    StartApplication("studio project", 1024, 768);
    if (HasFatalFailure())
        return;
    for (bool editor : {true, false}) {
        auto* root = new Root(app.Get(), nullptr, nullptr, &StudioProjectClock);
        root->SetFont(Utils::GUI::FontResource(face.Get()));
        root->SetDataFolder(Utils::Studio::FolderResource(app->GetResourceProxy(), "data/sync/"));
        host::LoadStudioProject(*root, editor);

        auto* tracker = dynamic_cast<Utils::Studio::Tracker*>(root->GetTracker());
        int monitors = 0;
        for (int i = 0; i < root->GetChildCount(); ++i)
            monitors += dynamic_cast<Utils::Studio::ProbeMonitor*>(root->GetChild(i)) != nullptr;
        EXPECT_EQ(monitors, editor ? 1 : 0) << editor;
        if (editor) {
            ASSERT_NE(tracker, nullptr);
            EXPECT_STREQ(tracker->GetTitle().CStr(), "Tracker - .floor");
            EXPECT_EQ(tracker->GetBlock(), root->GetSyncData()->GetBlock(0));
        } else {
            EXPECT_EQ(tracker, nullptr);
        }

        // A flare starts at bar 5 (qtick 256) and eases out over three beats.
        struct Moment {
            double qticks;
            bool lit;
        };
        for (Moment moment : {Moment{100, false}, Moment{264, true}, Moment{280, true}, Moment{320, false}}) {
            root->SetTimeQticks(moment.qticks);
            root->Frame();
            if (moment.lit)
                EXPECT_GT(Glow(), 0.05f) << moment.qticks << (editor ? " with" : " without") << " the editor";
            else
                EXPECT_EQ(Glow(), 0.0f) << moment.qticks << (editor ? " with" : " without") << " the editor";
        }
        root->Close();
        Utils::GUI::Widget::Collect();
    }
}

// A data folder without a project, or with damaged files, does not keep the demo from
// starting: the Studio starts with what loaded (the layout's windows load apart from the sync
// data) and the host is told what to print.
TEST_F(StudioProjectGLTest, AMissingOrDamagedProjectStartsWithWhatLoadsAndSaysSo)
{
    Testing::TempFolder temp;
    temp.Write("damaged/syncdata.bin", "not sync data");
    temp.Write("damaged/gui_layout.xml", "<studio_root><probe_monitor pos=\"(10, 20)\"/></studio_root>");
    app->SetFileSystemRoot((temp.Path() + "/").c_str());
    StartApplication("studio project", 640, 480);
    if (HasFatalFailure())
        return;
    struct Case {
        const char* folder;
        const char* message;
        int monitors;
    };
    for (Case c : {Case{"missing/", "The data folder holds no Studio project", 0},
                   Case{"damaged/", "The Studio project did not load whole", 1}}) {
        auto* root = new Root(app.Get(), nullptr, nullptr, &StudioProjectClock);
        root->SetFont(Utils::GUI::FontResource(face.Get()));
        root->SetDataFolder(Utils::Studio::FolderResource(app->GetResourceProxy(), c.folder));
        const String message = host::LoadStudioProject(*root, true);
        EXPECT_TRUE(message.StartsWith(c.message)) << c.folder << ": " << message.CStr();
        EXPECT_EQ(root->GetSyncData()->GetTrackGroupCount(), 0) << c.folder;
        EXPECT_FALSE(root->HasUnsavedWork()) << c.folder;
        int monitors = 0;
        for (int i = 0; i < root->GetChildCount(); ++i)
            monitors += dynamic_cast<Utils::Studio::ProbeMonitor*>(root->GetChild(i)) != nullptr;
        EXPECT_EQ(monitors, c.monitors) << c.folder;
        root->Close();
        Utils::GUI::Widget::Collect();
    }
}

}  // namespace studio_project_gl_test
