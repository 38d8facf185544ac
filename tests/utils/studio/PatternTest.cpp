/*
 * Tests for Pattern, a list of keys kept sorted and unique by time that Evaluate turns into a
 * curve. A segment runs from a key's right value to the next key's left value, shaped by the
 * earlier key's interpolation number; from the cases, 0 holds, 1 is linear, 2 is cosine, 3 is
 * smoothstep and 4 is a square ramp. Evaluate keeps a cursor, a key index, between calls. The
 * tests check that its results never depend on that cursor, and that lookups, half-open ranges,
 * removals, clones and bad interpolation numbers behave.
 */
#include "utils/studio/Pattern.h"

#include "core/Managed.h"
#include "support/Expect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils::Studio;

namespace pattern_test {

// Adds the keys in the given order through SetKey, so a later key at the same time replaces an
// earlier one.
Managed<Pattern> MakePattern(std::initializer_list<Key> keys)
{
    Managed<Pattern> pattern(new Pattern());
    for (const Key& key : keys)
        pattern->SetKey(key);
    return pattern;
}

// Lists key times in index order, which the sorting tests compare against.
std::vector<int> Times(const Pattern& pattern)
{
    std::vector<int> times;
    for (int i = 0; i < pattern.GetKeyCount(); ++i)
        times.push_back(pattern.GetKeyAt(i).time);
    return times;
}

}  // namespace pattern_test

using pattern_test::MakePattern;

TEST(PatternTest, EvaluatesCurvesAroundTheirKeys)
{
    struct Case {
        const char* what;
        Managed<Pattern> pattern;
        double t;
        float expected;
    };
    auto single = [] { return MakePattern({Key{1, 1.0f, 2.0f, 10}}); };
    // Key fields here are interpolation, left value, right value and time. At t = 8 the linear
    // case gives 1 + (3 − 1) · 8/16 = 2, and at −8 the same line gives 0.
    auto linear = [] { return MakePattern({Key{1, 0.0f, 1.0f, 0}, Key{1, 3.0f, 5.0f, 16}}); };
    auto cosine = [] { return MakePattern({Key{2, 0.0f, 0.0f, 0}, Key{2, 1.0f, 1.0f, 16}}); };
    // Mode 0 holds the first key's right value 4 up to and including t = 16, and before the first
    // key as well. Just past 16, the second key's segment starts at its right value 8.
    auto step = [] { return MakePattern({Key{0, 9.0f, 4.0f, 0}, Key{1, 7.0f, 8.0f, 16}, Key{1, 8.0f, 8.0f, 32}}); };
    // At t = 4, u = 0.25 and 3u² − 2u³ = 0.1875 − 0.03125 = 0.15625, so the value is 2 + 4 ·
    // 0.15625.
    auto smooth = [] { return MakePattern({Key{3, 0.0f, 2.0f, 0}, Key{1, 6.0f, 6.0f, 16}}); };
    auto ramp = [] { return MakePattern({Key{4, 0.0f, 2.0f, 0}, Key{1, 6.0f, 6.0f, 16}}); };
    Case cases[] = {
        {"no keys", MakePattern({}), 5.0, 0.0f},
        {"one key, before", single(), 0.0, 1.0f},
        {"one key, at", single(), 10.0, 2.0f},
        {"one key, after", single(), 99.0, 2.0f},
        {"linear, middle", linear(), 8.0, 2.0f},
        {"linear, at the first key", linear(), 0.0, 1.0f},
        {"linear, at the second key", linear(), 16.0, 3.0f},
        {"linear, after the last key", linear(), 16.5, 5.0f},
        {"linear, extrapolated backwards", linear(), -8.0, 0.0f},
        {"cosine, start", cosine(), 0.0, 0.0f},
        {"cosine, middle", cosine(), 8.0, 0.5f},
        {"cosine, end", cosine(), 16.0, 1.0f},
        {"step, holds", step(), 15.9, 4.0f},
        {"step, arriving at the next key", step(), 16.0, 4.0f},
        {"step, the next key takes over", step(), 16.0001, 8.0f},
        {"step, before the first key", step(), -3.0, 4.0f},
        {"smooth, a quarter: 3u^2 - 2u^3", smooth(), 4.0, 2.0f + 4.0f * 0.15625f},
        {"smooth, middle", smooth(), 8.0, 4.0f},
        {"ramp, a quarter: u^2", ramp(), 4.0, 2.0f + 4.0f * 0.0625f},
        {"ramp, three quarters", ramp(), 12.0, 2.0f + 4.0f * 0.5625f},
    };
    for (Case& c : cases)
        EXPECT_FLOAT_EQ(c.pattern->Evaluate(c.t), c.expected) << c.what;
}

TEST(PatternTest, TheValueAtATimeDoesNotDependOnWhatWasEvaluatedBefore)
{
    Managed<Pattern> pattern = MakePattern({Key{1, 0.0f, 1.0f, 0}, Key{1, 3.0f, 5.0f, 16}});
    EXPECT_EQ(pattern->Evaluate(20.0), 5.0f);
    EXPECT_EQ(pattern->Evaluate(16.0), 3.0f);  // coming back from after the key

    // Many keys with jumps in values; every evaluation, in any order and from any cursor,
    // must equal the one from a fresh pattern.
    std::mt19937 random(7);
    // Times are i·4 + i%3. Because the offset stays below the step of 4, each time is distinct and
    // 200 keys remain.
    Managed<Pattern> curve(new Pattern());
    for (int i = 0; i < 200; ++i)
        curve->SetKey(Key{i % 3, float(i % 7), float(i % 5) - 2.0f, i * 4 + (i % 3)});
    std::vector<double> times;
    for (int i = -10; i < 900; ++i)
        times.push_back(i * 0.5);
    // Evaluates reversed, shuffled and then forward, so the cursor arrives from behind, ahead and
    // far away.
    std::vector<double> order = times;
    std::reverse(order.begin(), order.end());
    std::vector<double> shuffled = times;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    order.insert(order.end(), shuffled.begin(), shuffled.end());
    order.insert(order.end(), times.begin(), times.end());
    for (double t : order) {
        // A fresh copy has an untouched cursor and is the reference each result must equal
        // exactly.
        Managed<Pattern> reference(new Pattern());
        for (int i = 0; i < curve->GetKeyCount(); ++i)
            reference->SetKey(curve->GetKeyAt(i));
        ASSERT_EQ(curve->Evaluate(t), reference->Evaluate(t)) << "at " << t;
    }
}

TEST(PatternTest, KeysStayUniqueAndSortedByTime)
{
    Managed<Pattern> pattern(new Pattern());
    for (int time : {32, 0, 16, -8, 48, 8})
        pattern->SetKey(Key{1, float(time), float(time), time});
    EXPECT_EQ(pattern_test::Times(*pattern), (std::vector<int>{-8, 0, 8, 16, 32, 48}));

    // SetKey on an existing time replaces that key and returns what it stored, leaving the count
    // at 6.
    Key stored = pattern->SetKey(Key{2, 7.0f, 9.0f, 16});
    EXPECT_EQ(stored, (Key{2, 7.0f, 9.0f, 16}));
    EXPECT_EQ(pattern->GetKeyCount(), 6);
    Key found;
    ASSERT_TRUE(pattern->GetKey(16, found));
    EXPECT_EQ(found, (Key{2, 7.0f, 9.0f, 16}));
}

TEST(PatternTest, FindsKeysAtBeforeAndAfterATime)
{
    Managed<Pattern> pattern = MakePattern({Key{1, 0, 0, 0}, Key{1, 0, 0, 16}, Key{1, 0, 0, 32}});
    struct Case {
        int time;
        int at, before, after;  // expected key times, or -1 for none
    };
    const Case cases[] = {
        {-1, -1, -1, 0}, {0, 0, -1, 16}, {1, -1, 0, 16}, {16, 16, 0, 32},
        {31, -1, 16, 32}, {32, 32, 16, -1}, {INT_MAX, -1, 32, -1}, {INT_MIN, -1, -1, 0},
    };
    for (const Case& c : cases) {
        Key key;
        bool found = pattern->GetKey(c.time, key);
        EXPECT_EQ(found ? key.time : -1, c.at) << c.time;
        found = pattern->GetKeyBefore(c.time, key);
        EXPECT_EQ(found ? key.time : -1, c.before) << c.time;
        found = pattern->GetKeyAfter(c.time, key);
        EXPECT_EQ(found ? key.time : -1, c.after) << c.time;
    }
}

TEST(PatternTest, CollectsAndRemovesKeysInHalfOpenRanges)
{
    struct Case {
        int start, length;
        std::vector<int> inside;
    };
    const Case cases[] = {
        {0, 16, {0, 4}},
        {4, 12, {4}},
        {5, 11, {}},
        {-100, 0, {}},
        {16, -5, {}},
        {0, INT_MAX, {0, 4, 16, 20}},        // start + length must not wrap
        {INT_MIN, INT_MAX, {-4}},
        {INT_MAX, INT_MAX, {}},
    };
    for (const Case& c : cases) {
        Managed<Pattern> pattern = MakePattern({Key{1, 0, 0, -4}, Key{1, 0, 0, 0}, Key{1, 0, 0, 4},
                                                Key{1, 0, 0, 16}, Key{1, 0, 0, 20}});
        Array<Key> collected;
        // The seed key at index 0 must survive, which is why only entries from index 1 are
        // compared.
        collected.Add(Key{0, 0, 0, 999});  // kept: CollectKeys appends
        pattern->CollectKeys(c.start, c.length, collected);
        std::vector<int> times;
        for (int i = 1; i < collected.Count(); ++i)
            times.push_back(collected[i].time);
        EXPECT_EQ(times, c.inside) << c.start << " + " << c.length;

        pattern->RemoveKeys(c.start, c.length);
        std::vector<int> left;
        for (int time : {-4, 0, 4, 16, 20})
            if (std::find(c.inside.begin(), c.inside.end(), time) == c.inside.end())
                left.push_back(time);
        EXPECT_EQ(pattern_test::Times(*pattern), left) << c.start << " + " << c.length;
    }
}

TEST(PatternTest, EvaluatesAfterKeysUnderTheCursorWereRemoved)
{
    Managed<Pattern> pattern = MakePattern({Key{1, 0, 0, 0}, Key{1, 1, 1, 16}, Key{1, 2, 2, 32}, Key{1, 3, 3, 48}});
    EXPECT_EQ(pattern->Evaluate(60.0), 3.0f);
    // After evaluating past the last key, the cursor is 3, the index of that key, which the
    // removals below leave out of range.
    EXPECT_EQ(pattern->GetCursor(), 3);
    pattern->RemoveKeys(16, 100);
    // Only the key at 0 remains, so its right value 0 holds. Removing [0, 1) then leaves no keys,
    // which evaluate to 0.
    EXPECT_EQ(pattern->Evaluate(60.0), 0.0f);
    pattern->RemoveKeys(0, 1);
    EXPECT_EQ(pattern->Evaluate(60.0), 0.0f);
}

TEST(PatternTest, AnInvalidInterpolationThrowsWhenItsSegmentIsEvaluated)
{
    // Only the segment from t = 16 to 32 uses mode 5 and throws. At 40, linear from 2 to 5 at u =
    // 0.5 gives 3.5, and the −1 on the last key is never used.
    Managed<Pattern> pattern = MakePattern({Key{1, 0, 0, 0}, Key{5, 1, 1, 16}, Key{1, 2, 2, 32}, Key{-1, 5, 6, 48}});
    EXPECT_EQ(pattern->Evaluate(8.0), 0.5f);
    EXPECT_THROW_MESSAGE(pattern->Evaluate(20.0), "Invalid InterpolationMode");
    EXPECT_EQ(pattern->Evaluate(40.0), 3.5f);
    EXPECT_EQ(pattern->Evaluate(50.0), 6.0f);  // after the last key nothing is interpolated
}

TEST(PatternTest, ClonesAreIndependent)
{
    Managed<Pattern> pattern = MakePattern({Key{1, 0, 0, 0}, Key{1, 1, 1, 16}});
    pattern->Evaluate(20.0);
    // The clone copies the cursor left at index 1 by Evaluate(20). The edits that follow change
    // only the copy.
    Managed<Pattern> copy(pattern->Clone());
    EXPECT_EQ(copy->GetCursor(), pattern->GetCursor());
    copy->SetKey(Key{1, 5, 5, 8});
    copy->RemoveKeys(0, 1);
    EXPECT_EQ(pattern_test::Times(*pattern), (std::vector<int>{0, 16}));
    EXPECT_EQ(pattern_test::Times(*copy), (std::vector<int>{8, 16}));
}
