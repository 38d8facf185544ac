/*
 * Holds one curve's keys, sorted by time. Lookups go through LowerBound's binary search. SetKey
 * inserts a key by appending it and rotating it into place. Evaluate walks a remembered cursor a
 * few keys from where the last call left it, and switches to binary search after longer jumps.
 * SetKeys checks the order of a whole list and resets the cursor.
 */
#include "utils/studio/Pattern.h"

#include "core/Exception.h"

#include <algorithm>
#include <cmath>

namespace Nimbrel::Utils::Studio {

namespace pattern_detail {
// Steps the cursor may walk before a search takes over; playback moves it by at most one or
// two keys per frame.
constexpr int WalkLimit = 8;
constexpr double Pi = 3.141592653589793;
}  // namespace pattern_detail

Pattern* Pattern::Clone() const
{
    Pattern* copy = new Pattern();
    copy->cursor = cursor;
    copy->keys = keys;
    return copy;
}

int Pattern::LowerBound(int64_t time) const
{
    const Key* first = keys.Data();
    const Key* last = first + keys.Count();
    // The search time is 64-bit, so start plus length past the int range cannot overflow.
    return static_cast<int>(std::lower_bound(first, last, time, [](const Key& key, int64_t t) { return key.time < t; }) - first);
}

Key Pattern::SetKey(const Key& key)
{
    int index = LowerBound(key.time);
    if (index < keys.Count() && keys[index].time == key.time) {
        keys[index] = key;
        return key;
    }
    keys.Add(key);
    Key* data = keys.Data();
    // The rotate moves the appended key down to index. Inserting a key at 8 into keys at 0, 16 and
    // 32 gives index 1 and the order 0, 8, 16, 32.
    std::rotate(data + index, data + keys.Count() - 1, data + keys.Count());
    return key;
}

bool Pattern::GetKey(int time, Key& out) const
{
    int index = LowerBound(time);
    if (index < keys.Count() && keys[index].time == time) {
        out = keys[index];
        return true;
    }
    return false;
}

bool Pattern::GetKeyBefore(int time, Key& out) const
{
    int index = LowerBound(time) - 1;
    if (index < 0)
        return false;
    out = keys[index];
    return true;
}

bool Pattern::GetKeyAfter(int time, Key& out) const
{
    // time + 1 is computed in 64 bits, so the first key at or after it is the first strictly after
    // time, even at the int maximum.
    int index = LowerBound(int64_t(time) + 1);
    if (index >= keys.Count())
        return false;
    out = keys[index];
    return true;
}

void Pattern::CollectKeys(int start, int length, Array<Key>& out) const
{
    int64_t end = int64_t(start) + length;
    for (int i = LowerBound(start); i < keys.Count() && keys[i].time < end; ++i)
        out.Add(keys[i]);
}

void Pattern::RemoveKeys(int start, int length)
{
    int from = LowerBound(start);
    // The max keeps the range empty for a negative length.
    int to = std::max(from, LowerBound(int64_t(start) + length));
    if (from == to)
        return;
    Key* data = keys.Data();
    // The keys after the range slide down over it, then the array is shortened by the number
    // removed.
    std::move(data + to, data + keys.Count(), data + from);
    keys.SetSize(keys.Count() - (to - from));
}

float Pattern::Evaluate(double t)
{
    const int count = keys.Count();
    if (count == 0)
        return 0.0f;
    const Key* k = keys.Data();

    // The cursor settles on the last key before t (or the first key when none is before t),
    // whichever way it comes from: stopping the backward walk at a key exactly at t would make
    // the value there depend on the direction of travel.
    int c = std::clamp(cursor, 0, count - 1);
    // steps counts both walks together; once it passes WalkLimit, a binary search decides.
    int steps = 0;
    while (c > 0 && k[c].time >= t && steps <= pattern_detail::WalkLimit) {
        --c;
        ++steps;
    }
    while (c < count - 1 && k[c + 1].time < t && steps <= pattern_detail::WalkLimit) {
        ++c;
        ++steps;
    }
    if (steps > pattern_detail::WalkLimit) {
        // With keys at 0, 16 and 32 and t = 16, after points to index 1, so c is 0. The segment
        // from 0 to 16 then ends with u = 1.
        const Key* after = std::lower_bound(k, k + count, t, [](const Key& key, double time) { return key.time < time; });
        c = std::max(0, static_cast<int>(after - k) - 1);
    }
    cursor = c;

    // t lies before the last key only when that is the single key.
    if (c == count - 1)
        return t < k[c].time ? k[c].leftValue : k[c].rightValue;

    const Key& k0 = k[c];
    const Key& k1 = k[c + 1];
    float a = k0.rightValue;
    float b = k1.leftValue;
    // With k0 at 0, k1 at 16 and t = 4, u is 0.25. Before the first key, u is negative, so the
    // first segment extrapolates.
    float u = static_cast<float>((t - k0.time) / (double(k1.time) - double(k0.time)));
    switch (k0.interpolation) {
    case InterpolationStep:
        return a;
    case InterpolationLinear:
        return a + (b - a) * u;
    case InterpolationCosine:
        // At u = 0.25 the cosine factor is about 0.146, and the smooth factor below it is 0.15625.
        return a + (b - a) * static_cast<float>(0.5 - 0.5 * std::cos(pattern_detail::Pi * u));
    case InterpolationSmooth:
        return a + (b - a) * u * u * (3.0f - 2.0f * u);
    case InterpolationRamp:
        return a + (b - a) * u * u;
    default:
        throw Exception("Invalid InterpolationMode");
    }
}

void Pattern::SetKeys(const Array<Key>& sorted)
{
    // The strict comparison also rejects two keys at the same time. The cursor restarts at the
    // first key.
    for (int i = 1; i < sorted.Count(); ++i)
        if (sorted[i - 1].time >= sorted[i].time)
            throw Exception("Pattern::SetKeys(): The keys are not in time order");
    keys = sorted;
    cursor = 0;
}

}  // namespace Nimbrel::Utils::Studio
