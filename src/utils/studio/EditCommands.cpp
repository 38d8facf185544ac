/*
 * Undo commands for Studio edits. Each holds counted references to what it changes, along with
 * before and after values: Redo applies the after state and Undo the before state. PatternEdit and
 * TempoChange can absorb a following command on the same target, so a run of small edits undoes as
 * one step. The track-group commands restore both the group and the blocks or tracks tied to it,
 * in an order that mirrors the forward step.
 */
#include "utils/studio/EditCommands.h"

#include "core/Exception.h"
#include "utils/studio/MusicalClock.h"
#include "utils/studio/SyncData.h"

namespace Nimbrel::Utils::Studio {

namespace edit_commands_detail {

template <class T>
Managed<T> Hold(T* object)
{
    return Share(object);
}

bool SameKeys(const Array<Key>& a, const Array<Key>& b)
{
    // Equal counts and equal keys position by position; the same keys in another order count as a
    // change.
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

}  // namespace edit_commands_detail

// ---- PatternEdit ----------------------------------------------------------------------------

PatternEdit::PatternEdit(Pattern* edited) : pattern(edit_commands_detail::Hold(edited)), before(edited->GetKeys()) {}

bool PatternEdit::Finish()
{
    // The keys are read now, so Finish has to come after the pattern has been edited; it returns
    // false when they ended as they began.
    after = pattern->GetKeys();
    return !IsEmpty();
}

void PatternEdit::Redo()
{
    pattern->SetKeys(after);
}

void PatternEdit::Undo()
{
    pattern->SetKeys(before);
}

bool PatternEdit::Absorb(Command* next)
{
    auto* edit = dynamic_cast<PatternEdit*>(next);
    // Only a later edit of the same pattern merges. This command keeps its own `before` and takes
    // the later `after`, so undoing the merged edit restores the keys from before the first edit.
    if (!edit || edit->pattern.Get() != pattern.Get())
        return false;
    after = edit->after;
    return true;
}

bool PatternEdit::IsEmpty() const
{
    return edit_commands_detail::SameKeys(before, after);
}

// ---- BlockSlots -----------------------------------------------------------------------------

BlockSlots::BlockSlots(SyncData* sync) : sync(edit_commands_detail::Hold(sync)) {}

void BlockSlots::Add(int index, Block* before, Block* after, bool appended)
{
    slots.Add(Slot{index, edit_commands_detail::Hold(before), edit_commands_detail::Hold(after), appended});
}

void BlockSlots::Redo()
{
    for (const Slot& slot : slots)
        sync->SetBlockSlot(slot.index, slot.after.Get());
}

void BlockSlots::Undo()
{
    // Slots are undone in reverse, so if several slots touch one index the earliest `before` ends
    // up there, and appended slots come off last-first.
    for (int i = slots.Count() - 1; i >= 0; --i) {
        const Slot& slot = slots[i];
        // An appended slot that is still the last one is removed, shrinking the block list back
        // rather than leaving an old block at that index.
        if (slot.appended && slot.index == sync->GetBlockCount() - 1)
            sync->RemoveLastBlockSlot();
        else
            sync->SetBlockSlot(slot.index, slot.before.Get());
    }
}

// ---- BlockMoves -----------------------------------------------------------------------------

void BlockMoves::Add(Block* block, int beforeStart, int afterStart)
{
    moves.Add(Move{edit_commands_detail::Hold(block), beforeStart, afterStart});
}

bool BlockMoves::HasChanges() const
{
    // Moves whose start is the same before and after do not count as a change.
    for (const Move& move : moves)
        if (move.before != move.after)
            return true;
    return false;
}

void BlockMoves::Redo()
{
    for (const Move& move : moves)
        move.block->SetStart(move.after);
}

void BlockMoves::Undo()
{
    for (const Move& move : moves)
        move.block->SetStart(move.before);
}

// ---- BlockLengthChange ----------------------------------------------------------------------

BlockLengthChange::BlockLengthChange(Block* block, int before, int after)
    : block(Managed<Block>::Share(block)), before(before), after(after)
{
}

void BlockLengthChange::Redo()
{
    block->SetLength(after);
}

void BlockLengthChange::Undo()
{
    block->SetLength(before);
}

// ---- Track groups ---------------------------------------------------------------------------

TrackGroupRemoval::TrackGroupRemoval(SyncData* sync, TrackGroup* group)
    : sync(edit_commands_detail::Hold(sync)), group(edit_commands_detail::Hold(group)), groupIndex(sync->IndexOfTrackGroup(group))
{
    // The group's blocks are recorded with their slot indices before the group is removed, so Undo
    // can put them back. The constructor performs the removal itself, and Redo only repeats it.
    for (int i = 0; i < sync->GetBlockCount(); ++i)
        if (Block* block = sync->GetBlock(i); block && block->GetGroup() == group)
            blocks.Add(Slot{i, edit_commands_detail::Hold(block)});
    sync->RemoveTrackGroup(group);
}

void TrackGroupRemoval::Redo()
{
    sync->RemoveTrackGroup(group.Get());
}

void TrackGroupRemoval::Undo()
{
    // The group goes back first, at the index it had, and then its blocks return to their old
    // slots.
    sync->InsertTrackGroup(groupIndex, group.Get());
    for (const Slot& slot : blocks)
        sync->SetBlockSlot(slot.index, slot.block.Get());
}

TrackGroupAddition::TrackGroupAddition(SyncData* sync, int groupIndex, int firstTrack)
    : sync(edit_commands_detail::Hold(sync)), group(edit_commands_detail::Hold(sync->GetTrackGroup(groupIndex))), groupIndex(groupIndex)
{
    // Every track from firstTrack to the end is taken as the group's, so the command has to be
    // made right after those tracks were appended.
    for (int i = firstTrack; i < sync->GetTrackCount(); ++i)
        tracks.Add(edit_commands_detail::Hold(sync->GetTrack(i)));
}

void TrackGroupAddition::Redo()
{
    for (const Managed<Track>& track : tracks)
        sync->AddTrack(track.Get());
    // Tracks are appended before the group is inserted; Undo reverses this, removing the group
    // first and then dropping the same number of tracks from the end.
    sync->InsertTrackGroup(groupIndex, group.Get());
}

void TrackGroupAddition::Undo()
{
    sync->RemoveTrackGroup(group.Get());
    sync->RemoveLastTracks(tracks.Count());
}

// ---- Tempo ----------------------------------------------------------------------------------

TempoChange::TempoChange(MusicalClock* clock, double before, double after) : clock(clock), before(before), after(after) {}

void TempoChange::Redo()
{
    clock->SetTempo(after);
}

void TempoChange::Undo()
{
    clock->SetTempo(before);
}

bool TempoChange::Absorb(Command* next)
{
    auto* change = dynamic_cast<TempoChange*>(next);
    // The clocks are compared by pointer. Consecutive tempo changes on one clock merge, keeping
    // the first `before` and the latest `after`.
    if (!change || change->clock != clock)
        return false;
    after = change->after;
    return true;
}

// ---- MarksChange ----------------------------------------------------------------------------

MarksChange::MarksChange(PlaybackMarks* marks, const PlaybackMarks& before, const PlaybackMarks& after)
    : marks(marks), before(before), after(after)
{
}

}  // namespace Nimbrel::Utils::Studio
