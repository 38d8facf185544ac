/*
 * Keeps a project's loop range and a sorted, duplicate-free list of bookmark times, moves playback
 * back into the loop, and writes and reads both as child elements of a layout element.
 * ToggleBookmark keeps the list ordered by inserting at its lower_bound position, so NextBookmark
 * and PreviousBookmark can scan from either end and return the first match. Load parses into a
 * fresh object through ReadTime and the same setters, and assigns it only after every child has
 * been read.
 */
#include "utils/studio/PlaybackMarks.h"

#include "core/Exception.h"
#include "core/String.h"
#include "utils/xml/Element.h"
#include "utils/xml/RWElement.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Nimbrel::Utils::Studio {

namespace playback_marks_detail {

// A whole attribute as a non-negative decimal integer.
int ReadTime(Xml::Element* element, const char* name)
{
    const String elementName = element->GetName();
    if (!element->HasAttribute(name))
        throw Exception("Studio layout: <" + elementName + "> has no " + name + " attribute");
    const String text = element->GetAttribute(name);
    const char* first = text.CStr();
    const char* last = first + text.Length();
    int value = 0;
    const auto result = std::from_chars(first, last, value);
    // from_chars accepts no leading space or '+', so " 5" and "+5" fail; ptr != last rejects
    // trailing text ("12a" stops at 'a'), and a value too large for int sets ec.
    if (result.ec != std::errc() || result.ptr != last || first == last)
        throw Exception("Studio layout: <" + elementName + "> " + name + "=\"" + text + "\" is not a whole number");
    // from_chars does parse a leading minus, so a negative value passes the check above and is
    // refused here.
    if (value < 0)
        throw Exception("Studio layout: <" + elementName + "> " + name + " is negative");
    return value;
}

}  // namespace playback_marks_detail

void PlaybackMarks::SetLoop(int start, int end)
{
    // A loop exists only while end > start, so clearing both to 0 is what makes HasLoop false.
    if (start < 0 || end <= start) {
        ClearLoop();
        return;
    }
    loopStart = start;
    loopEnd = end;
}

bool PlaybackMarks::ToggleBookmark(int time)
{
    const int* first = bookmarks.Data();
    // lower_bound gives the first position not below time: the match if there is one, otherwise
    // where time belongs. Example: [10, 30] and 20 give index 1.
    const int index = static_cast<int>(std::lower_bound(first, first + bookmarks.Count(), time) - first);
    if (index < bookmarks.Count() && bookmarks[index] == time) {
        bookmarks.RemoveAt(index);
        return true;
    }
    // The limit applies only to adding; removing an existing bookmark always succeeds.
    if (bookmarks.Count() >= MaxBookmarks)
        return false;
    bookmarks.Add(time);
    int* data = bookmarks.Data();
    // Add appends at the end; rotate moves that last element to index and shifts the rest right,
    // so [10, 30, 20] becomes [10, 20, 30].
    std::rotate(data + index, data + bookmarks.Count() - 1, data + bookmarks.Count());
    return true;
}

int PlaybackMarks::NextBookmark(double time) const
{
    // The 1.0e-6 margin skips a bookmark at the current time even with rounding in the double, so
    // repeated jumps move on instead of staying put.
    for (int mark : bookmarks)
        if (mark > time + 1.0e-6)
            return mark;
    return -1;
}

int PlaybackMarks::PreviousBookmark(double time) const
{
    // Scanning from the end makes the first hit the latest bookmark before the time.
    for (int i = bookmarks.Count() - 1; i >= 0; --i)
        if (bookmarks[i] < time - 1.0e-6)
            return bookmarks[i];
    return -1;
}

double PlaybackMarks::Wrap(double before, double now) const
{
    // Only a move that started inside [loopStart, loopEnd) and reached or passed loopEnd is
    // wrapped; a seek from outside the loop, or a move still inside it, passes through.
    if (!HasLoop() || before < loopStart || before >= loopEnd || now < loopEnd)
        return now;
    const double length = loopEnd - loopStart;
    // fmod keeps the overshoot under one loop length even after a long frame: loop 256..512,
    // before 500, now 530 gives 274, and now 800 gives 288.
    return loopStart + std::fmod(now - loopEnd, length);
}

void PlaybackMarks::Save(Xml::RWElement* studioRoot) const
{
    // The loop is written before the bookmarks, and the bookmarks in their sorted order.
    if (HasLoop()) {
        Xml::RWElement* loop = Xml::CreateElement();
        loop->SetName("loop");
        loop->SetAttribute("start", String::Format("%d", loopStart));
        loop->SetAttribute("end", String::Format("%d", loopEnd));
        studioRoot->AppendChild(loop);
    }
    for (int mark : bookmarks) {
        Xml::RWElement* bookmark = Xml::CreateElement();
        bookmark->SetName("bookmark");
        bookmark->SetAttribute("time", String::Format("%d", mark));
        studioRoot->AppendChild(bookmark);
    }
}

void PlaybackMarks::Load(Xml::Element* studioRoot)
{
    // Reading into a separate object and assigning at the end means an exception leaves *this
    // unchanged.
    PlaybackMarks read;
    bool loopSeen = false;
    for (Xml::Element* child = studioRoot->GetFirstChild(); child; child = child->GetNextSibling()) {
        const String name = child->GetName();
        if (name == "loop") {
            if (loopSeen)
                throw Exception("Studio layout: more than one <loop>");
            loopSeen = true;
            const int start = playback_marks_detail::ReadTime(child, "start");
            const int end = playback_marks_detail::ReadTime(child, "end");
            // Rejected here instead of being passed to SetLoop, which would quietly clear the
            // loop.
            if (end <= start)
                throw Exception("Studio layout: <loop> ends before it starts");
            read.SetLoop(start, end);
        } else if (name == "bookmark") {
            const int time = playback_marks_detail::ReadTime(child, "time");
            if (read.bookmarks.Count() >= MaxBookmarks)
                throw Exception(String::Format("Studio layout: more than %d bookmarks", MaxBookmarks));
            // A repeated time is skipped, since ToggleBookmark would remove the bookmark it added
            // before.
            if (!read.bookmarks.Contains(time))
                read.ToggleBookmark(time);
        }
    }
    *this = read;
}

bool PlaybackMarks::operator==(const PlaybackMarks& other) const
{
    // Both lists are kept sorted, so comparing them element by element compares the sets of times.
    if (loopStart != other.loopStart || loopEnd != other.loopEnd || bookmarks.Count() != other.bookmarks.Count())
        return false;
    for (int i = 0; i < bookmarks.Count(); ++i)
        if (bookmarks[i] != other.bookmarks[i])
            return false;
    return true;
}

}  // namespace Nimbrel::Utils::Studio
