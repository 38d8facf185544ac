#pragma once
// Studio::History: the Studio's one undo stack. Every edit of the project (keys, blocks,
// groups, tempo) is a Command recorded here after it was made; Undo and Redo walk the steps.
//
// Contract:
// - A step is what one user action did: Record makes one step of one command, a Step scope
//   makes one step of every command recorded while it is open (a pasted selection, a key
//   recorded into every track). An empty scope records nothing.
// - An edit that goes on over several events (a value typed character by character, a camera
//   flown for several frames) passes the same merge token (NewMergeToken) each time: a step
//   with the token of the newest step folds into it, command by command (Command::Absorb), as
//   long as nothing was undone since. A step whose commands all end up changing nothing
//   (Command::IsEmpty) goes away. Revert(token) takes such an edit back as if it never
//   happened, as Escape does while typing.
// - Recording a step forgets what could be redone. The oldest steps are forgotten beyond the
//   depth (DefaultDepth unless given).
// - Every state of the project the history passes through has an identity (GetState):
//   recording, merging, undoing and redoing change it, going back to an earlier state brings
//   its identity back. MarkSaved remembers the current one, so HasUnsavedWork is true exactly
//   while the project differs from what was last saved (or after MarkUnsaved, for data that
//   never was saved: a restored autosave).
// - The listener hears of every change of state, after the change.
//
// Commands act on objects they hold counted references to; they must not throw from Undo or
// Redo for a project that only this history changed. Main thread only.

#include "core/Managed.h"
#include "core/Object.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace Nimbrel::Utils::Studio {

class Command : public Object {
public:
    // Makes the change again, after an Undo.
    virtual void Redo() = 0;
    // Takes the change back.
    virtual void Undo() = 0;
    // Folds a later command of the same edit into this one (this one then ends where next
    // ends); false when next is of another kind or changes something else.
    virtual bool Absorb(Command* next)
    {
        (void)next;
        return false;
    }
    // True when the command, as it stands, changes nothing.
    virtual bool IsEmpty() const { return false; }
};

class History : public Object {
public:
    static constexpr int DefaultDepth = 10000;

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnHistoryChanged(History* history) = 0;
    };

    // Groups what is recorded while it lives into one step, merged by token when nonzero.
    // Scopes nest; the outermost one makes the step.
    class Step {
    public:
        explicit Step(History* history, uint64_t mergeToken = 0);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        History* history;
    };

    explicit History(int depth = DefaultDepth);
    ~History() override;

    // Borrowed; null for none.
    void SetListener(Listener* listener) { this->listener = listener; }

    // Records a command whose change has been made; takes the creator's reference. A nonzero
    // token merges it into the newest step when that step carries the same token.
    void Record(Command* command, uint64_t mergeToken = 0);
    // A token no step carries yet.
    uint64_t NewMergeToken() { return ++lastToken; }

    // False when there is nothing to undo or redo.
    bool Undo();
    bool Redo();
    bool CanUndo() const { return !done.empty(); }
    bool CanRedo() const { return !undone.empty(); }
    int GetUndoCount() const { return static_cast<int>(done.size()); }
    int GetRedoCount() const { return static_cast<int>(undone.size()); }
    // The token of the newest step, 0 for none or a step without one.
    uint64_t GetNewestToken() const { return done.empty() ? 0 : done.back().token; }
    // Undoes and forgets the newest step when it carries the token; false otherwise.
    bool Revert(uint64_t mergeToken);
    // Forgets every step (a project loaded or made new); the state it is in counts as saved.
    void Clear();

    uint64_t GetState() const { return done.empty() ? baseState : done.back().state; }
    void MarkSaved() { savedState = GetState(); }
    void MarkUnsaved() { savedState = UnreachableState; }
    bool HasUnsavedWork() const { return GetState() != savedState; }

private:
    static constexpr uint64_t UnreachableState = UINT64_MAX;

    struct Entry {
        std::vector<Managed<Command>> commands;
        uint64_t token = 0;
        uint64_t state = 0;
    };

    void BeginStep(uint64_t mergeToken);
    void EndStep();
    void Commit(Entry entry);
    static bool IsEmpty(const Entry& entry);
    void Changed();

    int depth;
    std::deque<Entry> done;
    std::deque<Entry> undone;
    // The step being gathered by open Step scopes.
    Entry open;
    int openScopes = 0;
    uint64_t baseState = 0;
    uint64_t lastState = 0;
    uint64_t savedState = 0;
    uint64_t lastToken = 0;
    Listener* listener = nullptr;
};

}  // namespace Nimbrel::Utils::Studio
