#pragma once
// Studio::PlaybackMarks: the loop and the bookmarks of a project, in qticks of the timeline.
// They are saved in the layout file, as children of its "studio_root" element:
//
//   <loop start="256" end="512"/>        at most one; 0 <= start < end
//   <bookmark time="1024"/>              any number up to MaxBookmarks; time >= 0
//
// Times are decimal integers. Load throws an Exception naming the element for a missing or
// malformed attribute, a loop whose end is not after its start, a negative time or more than
// MaxBookmarks bookmarks; it changes nothing then. Bookmarks are kept sorted and unique.

#include "core/Array.h"

namespace Nimbrel::Utils::Xml {
class Element;
class RWElement;
}  // namespace Nimbrel::Utils::Xml

namespace Nimbrel::Utils::Studio {

class PlaybackMarks {
public:
    static constexpr int MaxBookmarks = 4096;

    bool HasLoop() const { return loopEnd > loopStart; }
    int GetLoopStart() const { return loopStart; }
    int GetLoopEnd() const { return loopEnd; }
    // start < end; anything else turns the loop off.
    void SetLoop(int start, int end);
    void ClearLoop() { loopStart = loopEnd = 0; }

    const Array<int>& GetBookmarks() const { return bookmarks; }
    // Adds a bookmark at the time, or removes the one there; false when the list is full.
    bool ToggleBookmark(int time);
    // The first bookmark after, and the last one before, a time; -1 for none.
    int NextBookmark(double time) const;
    int PreviousBookmark(double time) const;

    // Where playback goes after a frame that moved the time from `before` to `now`: back into
    // the loop by as much as it passed the loop's end, when it was inside the loop before.
    double Wrap(double before, double now) const;

    // Appends the elements to a studio_root element.
    void Save(Xml::RWElement* studioRoot) const;
    // Reads the elements of a studio_root element (others are left to their readers).
    void Load(Xml::Element* studioRoot);

    bool operator==(const PlaybackMarks& other) const;

private:
    int loopStart = 0;
    int loopEnd = 0;
    Array<int> bookmarks;
};

}  // namespace Nimbrel::Utils::Studio
