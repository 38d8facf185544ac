/*
 * A block spans `length` steps from `start` and holds one pattern per track of its group, so
 * patterns and the group's tracks match by index.
 */
#include "utils/studio/Block.h"

#include "core/Exception.h"

namespace Nimbrel::Utils::Studio {

Block::Block(int start, int length, TrackGroup* group) : start(start), length(length)
{
    if (!group)
        throw Exception("Block::Block(): No track group given");
    this->group = Share(group);
    patterns.Reserve(group->GetTrackCount());
    for (int i = 0; i < group->GetTrackCount(); ++i)
        patterns.Add(Managed<Pattern>(new Pattern()));
}

Block* Block::Clone() const
{
    Managed<Block> copy(new Block(start, length, group.Get()));
    // The constructor already made empty patterns; they are dropped here so the copy holds clones
    // of this block's patterns in the same order.
    copy->patterns.Clear();
    for (const Managed<Pattern>& pattern : patterns)
        copy->patterns.Add(Managed<Pattern>(pattern->Clone()));
    // Detach hands the one reference to the caller.
    return copy.Detach();
}

}  // namespace Nimbrel::Utils::Studio
