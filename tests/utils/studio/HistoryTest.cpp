// Studio::History on a tiny command that edits one integer: steps, scopes, merged edits,
// Revert, the depth, and unsaved work as a state compared with the saved one.

#include "utils/studio/History.h"

#include <gtest/gtest.h>

#include <string>

namespace history_test {

using namespace Nimbrel;
using Utils::Studio::Command;
using Utils::Studio::History;

// Sets *value from `from` to `to` (already done when recorded); merges with a later set of the
// same value; empty when it ends where it began.
class SetValue : public Command {
public:
    SetValue(int* value, int from, int to) : value(value), from(from), to(to) { *value = to; }
    void Redo() override { *value = to; }
    void Undo() override { *value = from; }
    bool Absorb(Command* next) override
    {
        auto* later = dynamic_cast<SetValue*>(next);
        if (!later || later->value != value)
            return false;
        to = later->to;
        return true;
    }
    bool IsEmpty() const override { return from == to; }

private:
    int* value;
    int from;
    int to;
};

class Changes : public History::Listener {
public:
    void OnHistoryChanged(History*) override { ++count; }
    int count = 0;
};

TEST(History, UndoAndRedoWalkTheStepsAndANewStepForgetsTheRedos)
{
    Managed<History> history(new History());
    Changes changes;
    history->SetListener(&changes);
    int a = 0;
    for (int v : {1, 2, 3})
        history->Record(new SetValue(&a, a, v));
    EXPECT_EQ(changes.count, 3);
    EXPECT_FALSE(history->Redo());
    ASSERT_TRUE(history->Undo());
    ASSERT_TRUE(history->Undo());
    EXPECT_EQ(a, 1);
    EXPECT_EQ(history->GetRedoCount(), 2);
    ASSERT_TRUE(history->Redo());
    EXPECT_EQ(a, 2);
    history->Record(new SetValue(&a, a, 7));
    EXPECT_FALSE(history->CanRedo()) << "a new step forgets what could be redone";
    EXPECT_TRUE(history->Undo());
    EXPECT_TRUE(history->Undo());
    EXPECT_TRUE(history->Undo());
    EXPECT_EQ(a, 0);
    EXPECT_FALSE(history->Undo());
    EXPECT_EQ(changes.count, 10);
}

TEST(History, AScopeMakesOneStepUndoneInReverseOrder)
{
    Managed<History> history(new History());
    int a = 0;
    int b = 0;
    {
        History::Step outer(history.Get());
        history->Record(new SetValue(&a, a, 1));
        {
            History::Step inner(history.Get());
            history->Record(new SetValue(&b, b, 2));
            history->Record(new SetValue(&a, a, 5));  // undone before the first set of a
        }
        EXPECT_EQ(history->GetUndoCount(), 0) << "nothing is a step before the outer scope ends";
    }
    EXPECT_EQ(history->GetUndoCount(), 1);
    history->Undo();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    history->Redo();
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 2);
    { History::Step empty(history.Get()); }
    EXPECT_EQ(history->GetUndoCount(), 1) << "an empty scope records nothing";
}

TEST(History, EditsOfOneTokenMergeRevertAndVanishWhenTheyEndWhereTheyBegan)
{
    Managed<History> history(new History());
    int a = 0;
    const uint64_t typing = history->NewMergeToken();
    for (int v : {1, 15, 152})
        history->Record(new SetValue(&a, a, v), typing);
    EXPECT_EQ(history->GetUndoCount(), 1);
    history->Record(new SetValue(&a, a, 9), history->NewMergeToken());
    EXPECT_EQ(history->GetUndoCount(), 2) << "another token is another step";
    history->Undo();
    history->Record(new SetValue(&a, a, 3), typing);
    EXPECT_EQ(history->GetUndoCount(), 2) << "after an Undo nothing merges into the older step";
    history->Undo();
    EXPECT_EQ(a, 152);
    history->Undo();
    EXPECT_EQ(a, 0);

    // A value typed and erased again is no step at all; Revert takes an edit back unrecorded.
    const uint64_t erased = history->NewMergeToken();
    history->Record(new SetValue(&a, a, 4), erased);
    history->Record(new SetValue(&a, a, 0), erased);
    EXPECT_EQ(history->GetUndoCount(), 0);
    const uint64_t cancelled = history->NewMergeToken();
    history->Record(new SetValue(&a, a, 8), cancelled);
    EXPECT_FALSE(history->Revert(erased)) << "only the newest step's token";
    EXPECT_TRUE(history->Revert(cancelled));
    EXPECT_EQ(a, 0);
    EXPECT_FALSE(history->CanUndo());
    EXPECT_FALSE(history->CanRedo());
}

TEST(History, UnsavedWorkIsTheStateAgainstTheSavedOne)
{
    Managed<History> history(new History(3));
    int a = 0;
    EXPECT_FALSE(history->HasUnsavedWork());
    history->Record(new SetValue(&a, a, 1));
    EXPECT_TRUE(history->HasUnsavedWork());
    history->MarkSaved();
    history->Record(new SetValue(&a, a, 2));
    history->Undo();
    EXPECT_FALSE(history->HasUnsavedWork()) << "undone back to what was saved";
    history->Undo();
    EXPECT_TRUE(history->HasUnsavedWork()) << "undone past it";
    history->Redo();
    EXPECT_FALSE(history->HasUnsavedWork());

    // A merge into the saved step changes the state; so does a step that drops the saved one
    // from what can be redone.
    const uint64_t token = history->NewMergeToken();
    history->Record(new SetValue(&a, a, 5), token);
    history->MarkSaved();
    history->Record(new SetValue(&a, a, 6), token);
    EXPECT_TRUE(history->HasUnsavedWork());
    history->Undo();
    EXPECT_TRUE(history->HasUnsavedWork());
    history->Record(new SetValue(&a, a, 1));
    EXPECT_TRUE(history->HasUnsavedWork());

    // The depth forgets the oldest steps; the state they led to stays known.
    for (int v = 10; v < 20; ++v)
        history->Record(new SetValue(&a, a, v));
    EXPECT_EQ(history->GetUndoCount(), 3);
    history->MarkSaved();
    while (history->Undo()) {
    }
    EXPECT_EQ(a, 16);
    EXPECT_TRUE(history->HasUnsavedWork());
    while (history->Redo()) {
    }
    EXPECT_FALSE(history->HasUnsavedWork());

    history->MarkUnsaved();
    EXPECT_TRUE(history->HasUnsavedWork()) << "restored data never saved";
    history->Clear();
    EXPECT_FALSE(history->HasUnsavedWork());
    EXPECT_FALSE(history->CanUndo());
}

}  // namespace history_test
