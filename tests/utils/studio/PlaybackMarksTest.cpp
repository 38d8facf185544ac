// The loop and the bookmarks as the layout file holds them: written and read back, every
// malformed element refused with its message and nothing changed, and where a frame that
// passes the loop's end goes.
#include "utils/studio/PlaybackMarks.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "utils/loaders/XmlLoader.h"
#include "utils/xml/Document.h"
#include "utils/xml/Element.h"
#include "utils/xml/RWElement.h"

#include <gtest/gtest.h>

#include <string>

using namespace Nimbrel;
using Utils::Studio::PlaybackMarks;

namespace playback_marks_test {

// Hands the string's bytes to the XML loader as unsigned bytes with their length, and wraps the
// parsed document in Managed so the caller's handle owns it.
Managed<Utils::Xml::Document> Parse(const std::string& text)
{
    return Managed<Utils::Xml::Document>(
        Utils::Loaders::XmlLoader::Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace playback_marks_test

TEST(PlaybackMarksTest, WhatIsSavedLoadsBackTheSame)
{
    PlaybackMarks marks;
    marks.SetLoop(256, 512);
    // The bookmarks go in out of order (1024, 0, 77), so finding 77 at index 1 after loading shows
    // they are stored sorted as 0, 77, 1024.
    for (int time : {1024, 0, 77})
        ASSERT_TRUE(marks.ToggleBookmark(time));
    // The root is named studio_root, like the parsed documents below, and Save writes the marks
    // into it.
    Managed<Utils::Xml::RWElement> root(Utils::Xml::CreateElement());
    root->SetName("studio_root");
    marks.Save(root.Get());
    PlaybackMarks loaded;
    loaded.Load(root.Get());
    EXPECT_TRUE(loaded == marks);
    EXPECT_EQ(loaded.GetLoopStart(), 256);
    ASSERT_EQ(loaded.GetBookmarks().Count(), 3);
    EXPECT_EQ(loaded.GetBookmarks()[1], 77) << "kept sorted";

    // Toggling removes; an empty document's marks are none.
    ASSERT_TRUE(marks.ToggleBookmark(77));
    // After 77 is removed the bookmarks are {0, 1024}. From 0.0 the next one is 1024, not the
    // bookmark at 0 itself, and with nothing before 0 the previous one is reported as -1.
    EXPECT_EQ(marks.GetBookmarks().Count(), 2);
    EXPECT_EQ(marks.NextBookmark(0.0), 1024);
    EXPECT_EQ(marks.PreviousBookmark(0.0), -1);
    auto document = playback_marks_test::Parse("<studio_root><tracker pos=\"1,2\"/></studio_root>");
    // loaded still holds the loop and three bookmarks here, and a document with only an unrelated
    // element empties it, so Load replaces the marks instead of merging into them.
    loaded.Load(document->GetRoot());
    EXPECT_TRUE(loaded == PlaybackMarks());
}

TEST(PlaybackMarksTest, MalformedElementsAreRefusedAndChangeNothing)
{
    // Each body is one malformed case. 99999999999 does not fit an int, so it gets the same
    // message as text that is not a number, equal start and end count as ending before starting,
    // and two loops are refused even though each is valid.
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"<loop end=\"5\"/>", "Studio layout: <loop> has no start attribute"},
        {"<loop start=\"1\" end=\"x5\"/>", "Studio layout: <loop> end=\"x5\" is not a whole number"},
        {"<loop start=\"1\" end=\"99999999999\"/>", "Studio layout: <loop> end=\"99999999999\" is not a whole number"},
        {"<loop start=\"8\" end=\"8\"/>", "Studio layout: <loop> ends before it starts"},
        {"<loop start=\"0\" end=\"8\"/><loop start=\"0\" end=\"9\"/>", "Studio layout: more than one <loop>"},
        {"<bookmark time=\"-4\"/>", "Studio layout: <bookmark> time is negative"},
        {"<bookmark time=\"\"/>", "Studio layout: <bookmark> time=\"\" is not a whole number"},
    };
    for (const Case& c : cases) {
        PlaybackMarks marks;
        // Each case starts from a loop of 1 to 2, so an end still at 2 afterwards shows that a
        // failed Load changed nothing.
        marks.SetLoop(1, 2);
        auto document = playback_marks_test::Parse(std::string("<studio_root>") + c.body + "</studio_root>");
        try {
            marks.Load(document->GetRoot());
            // This is reached only if Load returned without throwing.
            ADD_FAILURE() << c.body << " loaded";
        } catch (const Exception& failure) {
            EXPECT_STREQ(failure.GetMessage().CStr(), c.message) << c.body;
        }
        EXPECT_EQ(marks.GetLoopEnd(), 2) << c.body << " changed the marks";
    }
    std::string many = "<studio_root>";
    // The `<=` writes MaxBookmarks + 1 distinct times (0 up to MaxBookmarks), one over the limit,
    // and none of them collapse as duplicates.
    for (int i = 0; i <= PlaybackMarks::MaxBookmarks; ++i)
        many += "<bookmark time=\"" + std::to_string(i) + "\"/>";
    many += "</studio_root>";
    PlaybackMarks marks;
    EXPECT_THROW(marks.Load(playback_marks_test::Parse(many)->GetRoot()), Exception);
    EXPECT_TRUE(marks.GetBookmarks().IsEmpty());
}

TEST(PlaybackMarksTest, AFramePassingTheLoopsEndGoesBackByAsMuchAsItPassed)
{
    PlaybackMarks marks;
    // The loop is 64 to 128, 64 long. From 120 to 130 the frame overshoots by 2 and lands on 66.
    // From 127 to 200 it overshoots by 72, and 72 mod 64 is 8, so it lands on 72.
    marks.SetLoop(64, 128);
    struct Case {
        double before, now, expected;
    } cases[] = {
        {100, 110, 110},  // inside
        {120, 130, 66},   // passed the end by 2
        {127, 200, 72},   // by more than the loop's length: wrapped inside it
        {10, 130, 130},   // came from before the loop: not caught
        {130, 140, 140},  // after it
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(marks.Wrap(c.before, c.now), c.expected) << c.before << " to " << c.now;
    // An end before the start leaves no loop, so Wrap hands back the new time unchanged.
    marks.SetLoop(50, 40);
    EXPECT_FALSE(marks.HasLoop());
    EXPECT_DOUBLE_EQ(marks.Wrap(45, 60), 60);
}
