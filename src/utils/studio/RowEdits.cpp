/*
 * Implements the row edits by rebuilding the pattern's whole key list. Each edit except Clear
 * gathers the keys into a vector and shifts, drops or retimes them. It then passes the list to
 * Store, which sorts it by time, keeps only the key listed last at each time and writes the result
 * with a single SetKeys. Paste and Move append the arriving keys after the ones already there, so
 * an arriving key replaces any key it lands on. Copy only reads the pattern, and Clear hands the
 * span to the pattern's RemoveKeys.
 */
#include "utils/studio/RowEdits.h"

#include "utils/studio/Pattern.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Nimbrel::Utils::Studio {

namespace row_edits_detail {

bool Inside(int64_t time, int64_t start, int64_t length)
{
    // The callers pass int64_t arguments, so start + length cannot overflow int. The span is
    // half-open: with start 8 and length 2, time 9 is inside and time 10 is not.
    return time >= start && time < start + length;
}

// Sorts by time; of keys on one time the one listed last wins, so callers list the keys that
// land after the keys they replace.
void Store(Pattern* pattern, std::vector<Key>& keys)
{
    // A stable sort keeps the input order among keys with equal times, and that order is what lets
    // the last-listed key win.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    Array<Key> sorted;
    sorted.Reserve(static_cast<int>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        // A key is skipped when the next key has the same time. For times 4, 4 and 6, the second 4
        // and the 6 are stored.
        if (i + 1 < keys.size() && keys[i + 1].time == keys[i].time)
            continue;
        sorted.Add(keys[i]);
    }
    pattern->SetKeys(sorted);
}

}  // namespace row_edits_detail

using row_edits_detail::Inside;
using row_edits_detail::Store;

void RowEdits::Copy(const Pattern* pattern, int start, int length, Array<Key>& out)
{
    for (const Key& key : pattern->GetKeys()) {
        if (!Inside(key.time, start, length))
            continue;
        Key copy = key;
        // Times become relative to the span's start. A key at 70 copied from start 64 gets time 6,
        // ready for Paste to add a new origin.
        copy.time = key.time - start;
        out.Add(copy);
    }
}

void RowEdits::Paste(Pattern* pattern, int at, int length, const Array<Key>& copied)
{
    std::vector<Key> keys;
    for (const Key& key : pattern->GetKeys())
        if (!Inside(key.time, at, length))
            keys.push_back(key);
    for (const Key& key : copied) {
        // Copied keys outside [0, length) are left out, so a paste never writes beyond the span it
        // has just cleared.
        if (key.time < 0 || key.time >= length)
            continue;
        Key placed = key;
        placed.time = key.time + at;
        keys.push_back(placed);
    }
    // The pasted keys were pushed after the keys that remain, so Store lets them win any ties.
    Store(pattern, keys);
}

void RowEdits::InsertRows(Pattern* pattern, int at, int amount)
{
    std::vector<Key> keys;
    for (Key key : pattern->GetKeys()) {
        if (key.time >= at)
            key.time = static_cast<int32_t>(std::min<int64_t>(int64_t(key.time) + amount, INT32_MAX));
        keys.push_back(key);
    }
    Store(pattern, keys);
}

void RowEdits::DeleteRows(Pattern* pattern, int at, int amount)
{
    std::vector<Key> keys;
    for (Key key : pattern->GetKeys()) {
        if (Inside(key.time, at, amount))
            continue;
        // Keys past the deleted span close the gap. For at 4 and amount 2, a key at 9 moves to 7.
        if (key.time >= int64_t(at) + amount)
            key.time -= amount;
        keys.push_back(key);
    }
    Store(pattern, keys);
}

void RowEdits::Move(Pattern* pattern, int start, int length, int by)
{
    std::vector<Key> staying;
    std::vector<Key> moving;
    for (Key key : pattern->GetKeys()) {
        if (!Inside(key.time, start, length)) {
            staying.push_back(key);
            continue;
        }
        const int64_t time = int64_t(key.time) + by;
        // Keys that would move before 0 or past INT32_MAX are dropped rather than clamped.
        if (time < 0 || time > INT32_MAX)
            continue;
        key.time = static_cast<int32_t>(time);
        moving.push_back(key);
    }
    // The moved keys go after the staying ones, so each moved key replaces a key at its landing
    // time.
    staying.insert(staying.end(), moving.begin(), moving.end());
    Store(pattern, staying);
}

void RowEdits::SetInterpolation(Pattern* pattern, int start, int length, int interpolation)
{
    std::vector<Key> keys(pattern->GetKeys().begin(), pattern->GetKeys().end());
    for (Key& key : keys)
        if (Inside(key.time, start, length))
            key.interpolation = interpolation;
    Store(pattern, keys);
}

void RowEdits::Clear(Pattern* pattern, int start, int length)
{
    pattern->RemoveKeys(start, length);
}

}  // namespace Nimbrel::Utils::Studio
