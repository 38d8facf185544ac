#pragma once
// The Studio's edits as History commands (History.h): what each window records after it
// changed the sync data, so that Undo and Redo can take it back and make it again.
//
// - PatternEdit: the keys of one pattern before and after an edit (typing, clearing, a
//   changed interpolation, recorded keys, a camera flight). Edits of the same pattern merge.
// - BlockSlots: blocks put into or taken out of slots of the sync data (create, paste,
//   delete). A slot that was appended is removed again on Undo, so the file is as before.
// - BlockMoves: blocks moved along the timeline (one drag, snap included).
// - BlockLengthChange: a block's length (one drag of its end).
// - TrackGroupRemoval: a group and the blocks that went with it.
// - TrackGroupAddition: a group and the tracks (with their bindings) made for it.
// - TempoChange: the Studio clock's tempo.
// - MarksChange: the loop and the bookmarks.
//
// Every command holds counted references to what it changes, so it stays valid whatever
// windows close meanwhile.

#include "core/Array.h"
#include "core/Managed.h"
#include "utils/studio/Block.h"
#include "utils/studio/History.h"
#include "utils/studio/Key.h"
#include "utils/studio/Pattern.h"
#include "utils/studio/PlaybackMarks.h"
#include "utils/studio/TrackGroup.h"

namespace Nimbrel::Utils::Studio {

class MusicalClock;
class SyncData;

class PatternEdit : public Command {
public:
    // Remembers the pattern's keys as they are now; Finish takes them as they are then.
    explicit PatternEdit(Pattern* pattern);
    // True when the keys changed since construction.
    bool Finish();

    void Redo() override;
    void Undo() override;
    bool Absorb(Command* next) override;
    bool IsEmpty() const override;

private:
    Managed<Pattern> pattern;
    Array<Key> before;
    Array<Key> after;
};

class BlockSlots : public Command {
public:
    explicit BlockSlots(SyncData* sync);
    // Slot index held before and holds now (either may be null); appended: the slot did not
    // exist before.
    void Add(int index, Block* before, Block* after, bool appended);
    bool HasChanges() const { return !slots.IsEmpty(); }

    void Redo() override;
    void Undo() override;

private:
    struct Slot {
        int index = 0;
        Managed<Block> before;
        Managed<Block> after;
        bool appended = false;
    };
    Managed<SyncData> sync;
    Array<Slot> slots;
};

class BlockMoves : public Command {
public:
    void Add(Block* block, int beforeStart, int afterStart);
    bool HasChanges() const;

    void Redo() override;
    void Undo() override;

private:
    struct Move {
        Managed<Block> block;
        int before = 0;
        int after = 0;
    };
    Array<Move> moves;
};

class BlockLengthChange : public Command {
public:
    BlockLengthChange(Block* block, int before, int after);

    void Redo() override;
    void Undo() override;
    bool IsEmpty() const override { return before == after; }

private:
    Managed<Block> block;
    int before;
    int after;
};

class TrackGroupRemoval : public Command {
public:
    // Removes the group from the sync data now, with its blocks.
    TrackGroupRemoval(SyncData* sync, TrackGroup* group);

    void Redo() override;
    void Undo() override;

private:
    Managed<SyncData> sync;
    struct Slot {
        int index = 0;
        Managed<Block> block;
    };
    Managed<TrackGroup> group;
    int groupIndex;
    Array<Slot> blocks;
};

class TrackGroupAddition : public Command {
public:
    // The group at groupIndex and the tracks from firstTrack on, as they are now.
    TrackGroupAddition(SyncData* sync, int groupIndex, int firstTrack);

    void Redo() override;
    void Undo() override;

private:
    Managed<SyncData> sync;
    Managed<TrackGroup> group;
    int groupIndex;
    Array<Managed<Track>> tracks;
};

class TempoChange : public Command {
public:
    // The clock is borrowed: it belongs to the root that owns the history.
    TempoChange(MusicalClock* clock, double before, double after);

    void Redo() override;
    void Undo() override;
    bool Absorb(Command* next) override;
    bool IsEmpty() const override { return before == after; }

private:
    MusicalClock* clock;
    double before;
    double after;
};

class MarksChange : public Command {
public:
    // The marks are borrowed: they belong to the root that owns the history.
    MarksChange(PlaybackMarks* marks, const PlaybackMarks& before, const PlaybackMarks& after);

    void Redo() override { *marks = after; }
    void Undo() override { *marks = before; }

private:
    PlaybackMarks* marks;
    PlaybackMarks before;
    PlaybackMarks after;
};

}  // namespace Nimbrel::Utils::Studio
