#pragma once
// The Studio's project in the data folder the root was given: with the editor, the layout's
// windows and the sync data, and the Tracker (when the layout opens one) editing the first
// block, so keys typed into it act at once; then the offer to restore an autosave newer than
// the project. In player mode the sync data alone.
//
// The demo starts whatever the folder holds: a folder without a project gives a new, empty
// one (the host makes a missing folder, so that a save has somewhere to go); a damaged file
// leaves what did load (the layout and the sync data load independently, and damaged sync
// data leaves the empty project). Either way the returned text says so for the console; it is
// empty when the project loaded whole.

#include "core/String.h"

namespace Nimbrel::Utils::Studio {
class Root;
}

namespace host {

Nimbrel::String LoadStudioProject(Nimbrel::Utils::Studio::Root& root, bool editor);

}  // namespace host
