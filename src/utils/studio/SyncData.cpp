/*
 * Keeps the sync data's tracks, track groups and block slots as counted references, and each frame
 * writes the curves of the active blocks into the probes bound to their tracks through the probe
 * proxy. Tracks and groups are appended, while a block's deletion or its group's removal only
 * empties its slot, so the indices of all other blocks stay put. CreateBlock, AddBlock and
 * SetBlockSlot check a block's group against the group list, which keeps every block tied to a
 * listed group. Evaluate walks the slots in order, so a later active block overwrites what an
 * earlier one wrote into the same probe.
 */
#include "utils/studio/SyncData.h"

#include "core/Exception.h"

#include <cstdint>
#include <utility>

namespace Nimbrel::Utils::Studio {

SyncData::SyncData() : SyncData(ProbeProxy::GetGlobal()) {}

SyncData::SyncData(ProbeProxy* probes)
{
    if (!probes)
        throw Exception("SyncData::SyncData(): No ProbeProxy given");
    this->probes = Share(probes);
}

int SyncData::AddTrack(const String& name)
{
    return tracks.Add(Managed<Track>(new Track(name)));
}

int SyncData::AddTrack(Track* track)
{
    if (!track)
        throw Exception("SyncData::AddTrack(): No track given");
    return tracks.Add(Share(track));
}

void SyncData::RemoveLastTracks(int count)
{
    if (count < 0 || count > tracks.Count())
        throw Exception(String::Format("SyncData::RemoveLastTracks(): Can not remove %d of %d tracks", count, tracks.Count()));
    // Shrinking drops the references of the last count tracks: with 5 tracks and count 2 the size
    // becomes 3; count equal to the track count empties the list.
    tracks.SetSize(tracks.Count() - count);
}

int SyncData::IndexOfTrack(const Track* track) const
{
    for (int i = 0; i < tracks.Count(); ++i)
        if (tracks[i].Get() == track)
            return i;
    return -1;
}

int SyncData::AddTrackGroup(const String& name)
{
    Managed<TrackGroup> group(new TrackGroup());
    group->SetName(name);
    return groups.Add(std::move(group));
}

int SyncData::IndexOfTrackGroup(const TrackGroup* group) const
{
    for (int i = 0; i < groups.Count(); ++i)
        if (groups[i].Get() == group)
            return i;
    return -1;
}

void SyncData::RemoveTrackGroup(TrackGroup* group)
{
    int index = IndexOfTrackGroup(group);
    if (index < 0)
        throw Exception("The Array doesn't contain the given value");
    // The blocks hold the group, so it lives until the last of them goes.
    Managed<TrackGroup> removed = groups.RemoveAt(index);
    // Matching is by pointer, and matching slots are emptied rather than removed so the other
    // blocks keep their indices.
    for (Managed<Block>& block : blocks)
        if (block && block->GetGroup() == group)
            block.Set(nullptr);
}

void SyncData::InsertTrackGroup(int index, TrackGroup* group)
{
    if (!group)
        throw Exception("SyncData::InsertTrackGroup(): No track group given");
    if (index < 0 || index > groups.Count())
        throw Exception(String::Format("SyncData::InsertTrackGroup(): The index %d is outside 0 ... %d", index, groups.Count()));
    // The group is appended and then swapped down to index: with A B C and index 1, appending D
    // gives A B C D, then A B D C, then A D B C; index equal to the count needs no swap.
    groups.Add(Share(group));
    for (int i = groups.Count() - 1; i > index; --i)
        std::swap(groups[i], groups[i - 1]);
}

void SyncData::BindProbe(int trackIndex, Probe* probe)
{
    if (!probe)
        throw Exception("SyncData::BindProbe(): No probe given");
    Track* track = tracks[trackIndex].Get();
    // Setting bound makes GetBinding return the list from the first probe on; binding the same
    // probe twice adds it twice.
    track->bound = true;
    track->probes.Add(probe);
}

const Array<Probe*>* SyncData::GetBinding(int trackIndex) const
{
    const Track* track = tracks[trackIndex].Get();
    return track->bound ? &track->probes : nullptr;
}

int SyncData::CreateBlock(int start, int length, TrackGroup* group)
{
    if (IndexOfTrackGroup(group) < 0)
        throw Exception("SyncData::CreateBlock(): The track group is not part of this sync data");
    return blocks.Add(Managed<Block>(new Block(start, length, group)));
}

int SyncData::AddBlock(Block* block)
{
    if (!block)
        throw Exception("SyncData::AddBlock(): No block given");
    if (IndexOfTrackGroup(block->GetGroup()) < 0)
        throw Exception("SyncData::AddBlock(): The block's track group is not part of this sync data");
    return blocks.Add(Share(block));
}

void SyncData::MoveBlock(int index, int delta)
{
    Block* block = blocks[index].Get();
    if (!block)
        return;
    // Widening to 64 bits lets the sum be checked: a start of INT32_MAX with delta 1 gives
    // 2147483648, which throws instead of wrapping.
    int64_t start = int64_t(block->GetStart()) + delta;
    if (start < INT32_MIN || start > INT32_MAX)
        throw Exception("SyncData::MoveBlock(): The block would start outside the timeline");
    block->SetStart(static_cast<int>(start));
}

void SyncData::DeleteBlock(int index)
{
    blocks[index].Set(nullptr);
}

void SyncData::SetBlockSlot(int index, Block* block)
{
    // Index equal to the count is allowed and appends; a null block skips the group check and
    // leaves an empty slot.
    if (index < 0 || index > blocks.Count())
        throw Exception(String::Format("SyncData::SetBlockSlot(): The slot %d is outside 0 ... %d", index, blocks.Count()));
    if (block && IndexOfTrackGroup(block->GetGroup()) < 0)
        throw Exception("SyncData::SetBlockSlot(): The block's track group is not part of this sync data");
    Managed<Block> held = Share(block);
    if (index == blocks.Count())
        blocks.Add(std::move(held));
    else
        blocks[index] = std::move(held);
}

void SyncData::RemoveLastBlockSlot()
{
    if (blocks.IsEmpty())
        throw Exception("SyncData::RemoveLastBlockSlot(): There is no slot");
    blocks.RemoveAt(blocks.Count() - 1);
}

void SyncData::Clear()
{
    // Bindings live in each Track, so they go with the tracks; the probe proxy is kept.
    blocks.Clear();
    groups.Clear();
    tracks.Clear();
}

void SyncData::Evaluate(double t)
{
    ProbeProxy* proxy = probes.Get();
    const Managed<Block>* slots = blocks.Data();
    for (int i = 0, count = blocks.Count(); i < count; ++i) {
        Block* block = slots[i].Get();
        if (!block)
            continue;
        double start = block->GetStart();
        // The interval is open at both ends: a block at 32 of length 16 is active for 32 < t < 48,
        // but not at 32 or 48.
        if (!(start < t && t < start + block->GetLength()))
            continue;
        const TrackGroup* group = block->GetGroup();
        // Pattern j belongs to the group's track j; a track without a pattern or without probes
        // writes nothing.
        for (int j = 0, tracks = group->GetTrackCount(); j < tracks; ++j) {
            const Track* track = group->GetTrack(j);
            Pattern* pattern = block->GetPattern(j);
            if (!pattern || track->probes.IsEmpty())
                continue;
            // The curve runs in time relative to the block's start: t = 40 for a block at 32
            // evaluates the pattern at 8.
            float value = pattern->Evaluate(t - start);
            for (const Probe* probe : track->probes)
                proxy->SetValue(probe->GetIndex(), value);
        }
    }
}

}  // namespace Nimbrel::Utils::Studio
