#pragma once
// Studio::ProjectView: a Studio window that shows part of the project and must hear when the
// project changes under it, so it never shows or edits an orphan (a block deleted by another
// window or by Undo, a group removed, sync data replaced by a Load or a new project).
//
// The root tells every child window that is a ProjectView after each change, outside any
// drawing: after an edit recorded in the history, an Undo or a Redo (Edited), and after the
// project was loaded, restored or made new (Replaced). Main thread only.

namespace Nimbrel::Utils::Studio {

class ProjectView {
public:
    enum Change { ChangeEdited, ChangeReplaced };

    virtual ~ProjectView() = default;
    virtual void OnProjectChanged(Change change) = 0;
};

}  // namespace Nimbrel::Utils::Studio
