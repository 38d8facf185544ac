/*
 * Loads the Studio project from the root's data folder, or starts an empty one when neither
 * project file is listed there. A load failure is caught and turned into the returned console
 * text, keeping what loaded. Only in editor mode is the Tracker then pointed at the first block
 * and recovery offered.
 */
#include "StudioProject.h"

#include "core/Array.h"
#include "core/Exception.h"
#include "io/FileInfo.h"
#include "io/FileSystem.h"
#include "utils/studio/Root.h"
#include "utils/studio/SyncData.h"
#include "utils/studio/Tracker.h"

#include <memory>

namespace host {

using namespace Nimbrel;

namespace studio_project_detail {

// Whether the folder lists either file of a project.
bool HoldsAProject(IO::FileSystem* folder)
{
    Array<IO::FileInfo*> files;
    folder->GetFiles("", files);
    bool found = false;
    for (IO::FileInfo* file : files) {
        // Every listed FileInfo is owned and freed here, which is why the loop keeps going after a
        // match instead of breaking out.
        std::unique_ptr<IO::FileInfo> owned(file);
        const String name = file->GetName();
        found = found || name == Utils::Studio::SyncData::FileName || name == Utils::Studio::Root::LayoutFileName;
    }
    return found;
}

}  // namespace studio_project_detail

using namespace studio_project_detail;

String LoadStudioProject(Utils::Studio::Root& root, bool editor)
{
    IO::FileSystem* folder = root.GetDataFolder().Get();
    Utils::Studio::SyncData* sync = root.GetSyncData();
    if (!HoldsAProject(folder)) {
        root.NewProject();
        return "The data folder holds no Studio project: starting with a new, empty one\n";
    }
    String message;
    try {
        if (editor)
            root.Load();
        else
            sync->Load(folder);
    } catch (const Exception& failure) {
        message = "The Studio project did not load whole; what loaded is kept:\n" + failure.GetMessage() + "\n";
    }
    if (!editor)
        return message;
    auto* tracker = dynamic_cast<Utils::Studio::Tracker*>(root.GetTracker());
    // Blocks may be null; the first non-null one is edited, and none when the tracker is not a
    // Tracker or the sync data has no block.
    for (int i = 0; tracker && i < sync->GetBlockCount(); ++i) {
        if (Utils::Studio::Block* block = sync->GetBlock(i)) {
            tracker->EditBlock(block);
            break;
        }
    }
    root.OfferRecovery();
    return message;
}

}  // namespace host
