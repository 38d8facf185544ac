#pragma once
// Studio::RowEdits: the Tracker's edits of a span of rows in one pattern, in qticks from the
// block start: copying and pasting keys, inserting and deleting rows (the keys below follow),
// moving keys by whole rows and setting their interpolation.
//
// Contract: a span is [start, start + length); times and lengths are qticks, never negative.
// Keys keep their values and interpolation wherever they go. A key that lands on the time of
// another key replaces it. Keys pushed past the block's end by an insertion stay in the
// pattern (undo or a later deletion brings them back into view); a move or a deletion never
// pushes a key before time 0: keys that would go there are dropped, as the rows they were on
// are gone. The functions change the pattern in one SetKeys, so a PatternEdit around a call
// records it as one change.

#include "core/Array.h"
#include "utils/studio/Key.h"

namespace Nimbrel::Utils::Studio {

class Pattern;

class RowEdits {
public:
    // Appends the keys of the span with their times made relative to its start.
    static void Copy(const Pattern* pattern, int start, int length, Array<Key>& out);
    // Clears [at, at + length) and puts the copied keys there (times relative to at); copied
    // keys at or past length are left out.
    static void Paste(Pattern* pattern, int at, int length, const Array<Key>& copied);
    // Keys at or after `at` move later by amount.
    static void InsertRows(Pattern* pattern, int at, int amount);
    // Keys in [at, at + amount) go; the keys after them move earlier by amount.
    static void DeleteRows(Pattern* pattern, int at, int amount);
    // The keys of the span move by `by` (either sign), replacing keys where they land.
    static void Move(Pattern* pattern, int start, int length, int by);
    // Every key of the span takes the interpolation.
    static void SetInterpolation(Pattern* pattern, int start, int length, int interpolation);
    // Clears the span.
    static void Clear(Pattern* pattern, int start, int length);
};

}  // namespace Nimbrel::Utils::Studio
