/*
 * Keeps an ordered list of shared track references. AddTrack refuses null, and ReverseTracks flips
 * the order in place.
 */
#include "utils/studio/TrackGroup.h"

#include "core/Exception.h"

#include <algorithm>

namespace Nimbrel::Utils::Studio {

void TrackGroup::AddTrack(Track* track)
{
    if (!track)
        throw Exception("TrackGroup::AddTrack(): No track given");
    tracks.Add(Share(track));
}

void TrackGroup::ReverseTracks()
{
    std::reverse(tracks.begin(), tracks.end());
}

}  // namespace Nimbrel::Utils::Studio
