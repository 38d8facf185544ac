/*
 * Keeps the undo stack as two deques of steps: done for what can be undone and undone for what can
 * be redone. Record and Step scopes gather commands into an Entry. Commit either folds that entry
 * into the newest step or pushes it as a new step. Undo and Redo move entries between the two
 * deques. Each committed or merged step takes a fresh number from lastState. GetState reads that
 * number, or baseState when no step is left, and it is compared with savedState. The listener
 * hears of every change after it is made.
 */
#include "utils/studio/History.h"

#include "core/Exception.h"

#include <utility>

namespace Nimbrel::Utils::Studio {

History::Step::Step(History* history, uint64_t mergeToken) : history(history)
{
    history->BeginStep(mergeToken);
}

History::Step::~Step()
{
    history->EndStep();
}

History::History(int depth) : depth(depth)
{
    if (depth < 1)
        throw Exception("Studio::History: The depth must be at least one step");
}

History::~History() = default;

void History::BeginStep(uint64_t mergeToken)
{
    // Only the outermost scope clears the open entry and sets its token, so a nested scope's token
    // is ignored: with an outer token 5 and an inner token 7, the step carries 5.
    if (openScopes++ == 0) {
        open.commands.clear();
        open.token = mergeToken;
    }
}

void History::EndStep()
{
    if (--openScopes > 0)
        return;
    // The open entry is moved out and replaced with a fresh one before Commit, so the next scope
    // starts from an empty entry.
    Entry entry = std::move(open);
    open = Entry();
    Commit(std::move(entry));
}

void History::Record(Command* command, uint64_t mergeToken)
{
    Managed<Command> held(command);
    if (!command)
        throw Exception("Studio::History::Record(): No command given");
    // Inside a scope the command joins the open entry, and the scope's token applies instead of
    // mergeToken.
    if (openScopes > 0) {
        open.commands.push_back(std::move(held));
        return;
    }
    Entry entry;
    entry.token = mergeToken;
    entry.commands.push_back(std::move(held));
    Commit(std::move(entry));
}

bool History::IsEmpty(const Entry& entry)
{
    for (const Managed<Command>& command : entry.commands)
        if (!command->IsEmpty())
            return false;
    return true;
}

void History::Commit(Entry entry)
{
    if (entry.commands.empty())
        return;
    // Merging needs a nonzero token, nothing waiting to be redone, and a newest step with the same
    // token. Each incoming command is offered to the earlier commands in order; the first one that
    // absorbs it wins, otherwise it is appended.
    const bool merges = entry.token != 0 && undone.empty() && !done.empty() && done.back().token == entry.token;
    if (merges) {
        Entry& newest = done.back();
        for (Managed<Command>& command : entry.commands) {
            bool absorbed = false;
            for (Managed<Command>& earlier : newest.commands)
                if ((absorbed = earlier->Absorb(command.Get())))
                    break;
            if (!absorbed)
                newest.commands.push_back(std::move(command));
        }
        // A merged step gets a new state, so a save made before the merge reads as unsaved
        // afterwards.
        newest.state = ++lastState;
        // An edit taken back to where it started (a value typed and then erased) is no step.
        if (IsEmpty(newest))
            done.pop_back();
        Changed();
        return;
    }
    // A new step that changes nothing is dropped before undone is cleared, so what could be redone
    // survives.
    if (IsEmpty(entry))
        return;
    undone.clear();
    entry.state = ++lastState;
    done.push_back(std::move(entry));
    // baseState takes the state of the dropped step. With depth 2 and steps in states 1, 2 and 3,
    // step 1 is dropped and baseState becomes 1. Undoing both remaining steps then reports state
    // 1, which is the state the project is back in.
    while (static_cast<int>(done.size()) > depth) {
        baseState = done.front().state;
        done.pop_front();
    }
    Changed();
}

bool History::Undo()
{
    if (done.empty())
        return false;
    Entry entry = std::move(done.back());
    done.pop_back();
    // Commands are undone newest first, the reverse of the order in which they were made.
    for (auto command = entry.commands.rbegin(); command != entry.commands.rend(); ++command)
        (*command)->Undo();
    undone.push_back(std::move(entry));
    Changed();
    return true;
}

bool History::Redo()
{
    if (undone.empty())
        return false;
    Entry entry = std::move(undone.back());
    undone.pop_back();
    for (Managed<Command>& command : entry.commands)
        command->Redo();
    done.push_back(std::move(entry));
    Changed();
    return true;
}

bool History::Revert(uint64_t mergeToken)
{
    // Token 0 never matches. The reverted step goes neither to undone nor back to done, so it
    // cannot be redone, and undone is left as it was.
    if (mergeToken == 0 || done.empty() || done.back().token != mergeToken)
        return false;
    Entry entry = std::move(done.back());
    done.pop_back();
    for (auto command = entry.commands.rbegin(); command != entry.commands.rend(); ++command)
        (*command)->Undo();
    Changed();
    return true;
}

void History::Clear()
{
    done.clear();
    undone.clear();
    // The fresh number matches no state reached before, so no later Undo or Redo can look saved by
    // accident.
    baseState = ++lastState;
    savedState = baseState;
    Changed();
}

void History::Changed()
{
    if (listener)
        listener->OnHistoryChanged(this);
}

}  // namespace Nimbrel::Utils::Studio
