// The Tracker's row edits on one pattern: where every key goes, with its values and
// interpolation, for insertions, deletions, moves, pastes and interpolation changes, including
// keys that meet, keys at the span's edges and keys that would leave time 0 behind.
#include "utils/studio/RowEdits.h"

#include "core/Managed.h"
#include "utils/studio/Pattern.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Nimbrel;
using namespace Nimbrel::Utils::Studio;

namespace row_edits_test {

// Keys at 0 (value 1), 16 (value 2, step), 32 (value 3) and 48 (value 4, linear).
Managed<Pattern> FourKeys()
{
    Managed<Pattern> pattern(new Pattern());
    pattern->SetKey(Key{InterpolationCosine, 1, 1, 0});
    pattern->SetKey(Key{InterpolationStep, 2, 2, 16});
    pattern->SetKey(Key{InterpolationCosine, 3, 3, 32});
    pattern->SetKey(Key{InterpolationLinear, 4, 4, 48});
    return pattern;
}

// "time:value/interpolation" for every key, in order.
std::string Describe(const Pattern& pattern)
{
    std::string text;
    for (const Key& key : pattern.GetKeys()) {
        if (!text.empty())
            text += " ";
        text += std::to_string(key.time) + ":" + std::to_string(static_cast<int>(key.rightValue)) + "/" +
                std::to_string(key.interpolation);
    }
    return text;
}

}  // namespace row_edits_test

using row_edits_test::Describe;
using row_edits_test::FourKeys;

TEST(RowEditsTest, MovesKeysWhereEachEditPutsThem)
{
    struct Case {
        const char* what;
        std::function<void(Pattern*)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {"insert a row before the second key", [](Pattern* p) { RowEdits::InsertRows(p, 16, 16); },
         "0:1/2 32:2/0 48:3/2 64:4/1"},
        {"insert between rows moves only the later keys", [](Pattern* p) { RowEdits::InsertRows(p, 17, 4); },
         "0:1/2 16:2/0 36:3/2 52:4/1"},
        {"delete the second row", [](Pattern* p) { RowEdits::DeleteRows(p, 16, 16); }, "0:1/2 16:3/2 32:4/1"},
        {"delete two rows from the first", [](Pattern* p) { RowEdits::DeleteRows(p, 0, 32); }, "0:3/2 16:4/1"},
        {"delete past every key", [](Pattern* p) { RowEdits::DeleteRows(p, 60, 16); }, "0:1/2 16:2/0 32:3/2 48:4/1"},
        {"move two keys down a row onto the next key", [](Pattern* p) { RowEdits::Move(p, 16, 32, 16); },
         "0:1/2 32:2/0 48:3/2"},
        {"move two keys up a row onto the previous key", [](Pattern* p) { RowEdits::Move(p, 16, 32, -16); },
         "0:2/0 16:3/2 48:4/1"},
        {"a key moved before time 0 goes", [](Pattern* p) { RowEdits::Move(p, 0, 32, -16); },
         "0:2/0 32:3/2 48:4/1"},
        {"interpolation of the middle keys", [](Pattern* p) { RowEdits::SetInterpolation(p, 16, 32, 1); },
         "0:1/2 16:2/1 32:3/1 48:4/1"},
        {"clear a span", [](Pattern* p) { RowEdits::Clear(p, 10, 30); }, "0:1/2 48:4/1"},
    };
    for (const Case& c : cases) {
        Managed<Pattern> pattern = FourKeys();
        c.edit(pattern.Get());
        EXPECT_EQ(Describe(*pattern), c.expected) << c.what;
    }
}

TEST(RowEditsTest, CopiedKeysPasteRelativeToWhereTheyGoAndReplaceTheSpan)
{
    Managed<Pattern> source = FourKeys();
    Array<Key> copied;
    RowEdits::Copy(source.Get(), 16, 32, copied);
    ASSERT_EQ(copied.Count(), 2);
    EXPECT_EQ(copied[0], (Key{InterpolationStep, 2, 2, 0}));
    EXPECT_EQ(copied[1], (Key{InterpolationCosine, 3, 3, 16}));

    // Pasted over the last two rows: the key at 48 goes, the copies land at 40 and 56 (the span
    // is cleared even where no copy lands), the key at 0 stays.
    Managed<Pattern> target = FourKeys();
    RowEdits::Paste(target.Get(), 40, 32, copied);
    EXPECT_EQ(Describe(*target), "0:1/2 16:2/0 32:3/2 40:2/0 56:3/2");
    // A shorter span than the copy leaves the copies that do not fit out.
    Managed<Pattern> shorter = FourKeys();
    RowEdits::Paste(shorter.Get(), 0, 16, copied);
    EXPECT_EQ(Describe(*shorter), "0:2/0 16:2/0 32:3/2 48:4/1");
}
