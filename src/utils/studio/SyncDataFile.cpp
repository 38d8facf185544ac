// SyncData::Save and SyncData::Load: the "syncdata.bin" file (layout in SyncData.h).
//
// Both work on the whole file in memory. Save encodes and checks everything before it opens
// a file, so data it refuses never reaches the disk; Load decodes everything into new lists
// before it touches the sync data or registers a probe, so a bad file changes nothing.

#include "utils/studio/SyncData.h"

#include "core/Exception.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "io/FileSystem.h"
#include "io/Stream.h"
#include "io/StreamBytes.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Nimbrel::Utils::Studio {

namespace sync_data_file_detail {

// Given to the ByteReader in LoadFrom along with the bytes; it matches the start of every message
// that the Load code in this file throws itself.
const char* const LoadPrefix = "SyncData::Load(): ";

using Tracks = Array<Managed<Track>>;
using Groups = Array<Managed<TrackGroup>>;
using Blocks = Array<Managed<Block>>;
// A track index and the full names of the probes it drives.
using Bindings = std::vector<std::pair<int, std::vector<String>>>;

// Accepts each value from InterpolationStep to InterpolationRamp, both ends included. Save and
// Load call the same test, so a key value that Load would refuse is never written by Save.
bool IsValidInterpolation(int interpolation)
{
    return interpolation >= InterpolationStep && interpolation <= InterpolationRamp;
}

// ---- Save: encode and check everything, then write.

void EncodeTracks(IO::ByteWriter& out, const Tracks& tracks)
{
    // Tracks are written as a count, then each name in list order. A track's position in this list
    // is the index that the group and binding sections store for it.
    out.I32(tracks.Count());
    for (const Managed<Track>& track : tracks)
        out.Text(track->GetName());
}

// Groups store their tracks by list position, not by pointer. The pointer-to-index map is built
// once, so each lookup is constant time. A group track that is missing from the list throws, and
// because this runs before any file is opened, nothing is written.
void EncodeGroups(IO::ByteWriter& out, const Groups& groups, const Tracks& tracks)
{
    std::unordered_map<const Track*, int> trackIndex;
    for (int i = 0; i < tracks.Count(); ++i)
        trackIndex.emplace(tracks[i].Get(), i);

    out.I32(groups.Count());
    for (const Managed<TrackGroup>& group : groups) {
        out.Text(group->GetName());
        out.I32(group->GetTrackCount());
        for (int j = 0; j < group->GetTrackCount(); ++j) {
            auto found = trackIndex.find(group->GetTrack(j));
            if (found == trackIndex.end())
                throw Exception("SyncData::Save(): The track group " + group->GetName() + " holds a track that is not in the track list");
            out.I32(found->second);
        }
    }
}

// Each key is written as interpolation, left value, right value and time. DecodePatterns reads the
// fields back in this same order.
void EncodePatterns(IO::ByteWriter& out, const Block& block, int blockIndex)
{
    // A group that gained tracks after the block was made gets empty patterns for them, so
    // the file holds one pattern per track.
    const int patternCount = block.GetGroup()->GetTrackCount();
    out.I32(patternCount);
    for (int j = 0; j < patternCount; ++j) {
        const Pattern* pattern = block.GetPattern(j);
        // A missing pattern gets a key count of 0, so the entry still takes its place. Load then
        // reads it as an empty pattern of the block.
        const int keyCount = pattern ? pattern->GetKeyCount() : 0;
        out.I32(keyCount);
        for (int k = 0; k < keyCount; ++k) {
            const Key& key = pattern->GetKeyAt(k);
            // Load rejects these same values, so a file holding one would not load back. Refusing
            // the key here keeps it off the disk.
            if (!IsValidInterpolation(key.interpolation))
                throw Exception(String::Format("SyncData::Save(): Block %d, pattern %d has a key with the invalid interpolation %d",
                                               blockIndex, j, key.interpolation));
            out.I32(key.interpolation);
            out.F32(key.leftValue);
            out.F32(key.rightValue);
            out.I32(key.time);
        }
    }
}

void EncodeBlocks(IO::ByteWriter& out, const Blocks& blocks, const SyncData& data)
{
    out.I32(blocks.Count());
    for (int i = 0; i < blocks.Count(); ++i) {
        const Block* block = blocks[i].Get();
        // An empty slot is written as the single value -1, with no length, group or patterns after
        // it. DecodeBlocks recognises the slot by that first value alone.
        if (!block) {
            out.I32(-1);
            continue;
        }
        if (block->GetStart() == -1)
            throw Exception(String::Format("SyncData::Save(): Block %d starts at -1, which the file keeps for empty slots", i));
        // Blocks refer to their group by its position in the SyncData group list. A negative index
        // means the group is not in that list.
        const int group = data.IndexOfTrackGroup(block->GetGroup());
        if (group < 0)
            throw Exception(String::Format("SyncData::Save(): Block %d belongs to a track group that is not in the group list", i));
        out.I32(block->GetStart());
        out.I32(block->GetLength());
        out.I32(group);
        EncodePatterns(out, *block, i);
    }
}

// In track order, so that equal data always gives equal bytes.
void EncodeBindings(IO::ByteWriter& out, const SyncData& data)
{
    // The first pass counts the bound tracks so that the count can go before the entries. The
    // second pass then writes each bound track's index, followed by its probe names.
    int bindingCount = 0;
    for (int i = 0; i < data.GetTrackCount(); ++i)
        bindingCount += data.GetBinding(i) ? 1 : 0;
    out.I32(bindingCount);
    for (int i = 0; i < data.GetTrackCount(); ++i) {
        const Array<Probe*>* probes = data.GetBinding(i);
        if (!probes)
            continue;
        out.I32(i);
        out.I32(probes->Count());
        for (const Probe* probe : *probes) {
            // Probes are stored as their full path from the proxy root, not as pointers. Load
            // turns each name back into a probe through GetProbe.
            String name = data.GetProbeProxy()->GetRoot()->FindPath(probe);
            if (name.Length() == 0)
                throw Exception(String::Format("SyncData::Save(): A probe bound to track %d is not in the probe proxy", i));
            out.Text(name);
        }
    }
}

// The old file is replaced only by a complete new one; one that could not be written or read
// back whole is removed where the folder allows.
void WriteTemporaryAndReadBack(IO::FileSystem* folder, const IO::ByteWriter& out, const String& temporaryName)
{
    try {
        {
            // The inner braces end the write stream before the same file is opened again to read
            // it back.
            Managed<IO::Stream> stream(folder->OpenFile(temporaryName, IO::FileModeWrite));
            IO::WriteAll(stream.Get(), out);
        }
        Managed<IO::Stream> stream(folder->OpenFile(temporaryName, IO::FileModeRead));
        std::vector<uint8_t> written = IO::ReadToEnd(stream.Get());
        // Both the size and every byte must match the encoded buffer. For example, a short write
        // of 90 bytes out of 100 fails the size test.
        if (written.size() != out.Size() || !std::equal(written.begin(), written.end(), out.Data()))
            throw Exception("SyncData::Save(): The temporary file " + temporaryName + " did not read back as written");
    } catch (const Exception&) {
        // The delete is tried only where the folder says it can delete. A failure during the
        // delete is swallowed, so the rethrow below still reports the original error.
        if (folder->CanDeleteFiles()) {
            try {
                folder->DeleteFile(temporaryName);
            } catch (const Exception&) {
                // The first failure is the one worth reporting.
            }
        }
        throw;
    }
}

// ---- Load: decode everything into new lists, then take them over.

std::vector<uint8_t> ReadWholeFile(IO::FileSystem* folder, const String& name)
{
    // The whole file is read into memory, and the stream is closed when this function returns.
    Managed<IO::Stream> stream(folder->OpenFile(name, IO::FileModeRead));
    return IO::ReadToEnd(stream.Get());
}

Tracks DecodeTracks(IO::ByteReader& in)
{
    Tracks tracks;
    // The count is read through the reader's Count helper, under the label "track count". Each
    // name is then read as text in file order, so track i of the file becomes track i of the new
    // list.
    const int trackCount = in.Count("track count", 4);
    tracks.Reserve(trackCount);
    for (int i = 0; i < trackCount; ++i)
        tracks.Add(Managed<Track>(new Track(in.Text())));
    return tracks;
}

// Groups point into the new track list, not the current one, so they stay consistent with the
// tracks that LoadFrom swaps in together. Each index is checked against that new list's size.
Groups DecodeGroups(IO::ByteReader& in, const Tracks& tracks)
{
    Groups groups;
    const int groupCount = in.Count("track group count", 8);
    groups.Reserve(groupCount);
    for (int i = 0; i < groupCount; ++i) {
        Managed<TrackGroup> group(new TrackGroup());
        group->SetName(in.Text());
        const int n = in.Count("group track count", 4);
        for (int j = 0; j < n; ++j) {
            const int index = in.I32();
            if (index < 0 || index >= tracks.Count())
                throw Exception(String::Format("SyncData::Load(): Track group %d names the track %d of %d", i, index, tracks.Count()));
            group->AddTrack(tracks[index].Get());
        }
        groups.Add(std::move(group));
    }
    return groups;
}

void DecodePatterns(IO::ByteReader& in, Block& block, int blockIndex)
{
    // Patterns are taken from the block that DecodeBlocks has just built, one for each track of
    // its group. DecodeBlocks has already checked that the file's pattern count equals that
    // number.
    for (int j = 0; j < block.GetGroup()->GetTrackCount(); ++j) {
        Pattern* pattern = block.GetPattern(j);
        // 16 is the byte size of the four 32-bit fields read for each key below.
        const int keyCount = in.Count("key count", 16);
        // Starting below any 32-bit time lets the first key pass the order check. Because the test
        // uses <=, equal times are refused as well: times 0, 8, 8 throw on the third key.
        int64_t previous = INT64_MIN;
        for (int k = 0; k < keyCount; ++k) {
            Key key;
            key.interpolation = in.I32();
            key.leftValue = in.F32();
            key.rightValue = in.F32();
            key.time = in.I32();
            if (!IsValidInterpolation(key.interpolation))
                throw Exception(String::Format("SyncData::Load(): Block %d, pattern %d has a key with the invalid interpolation %d",
                                               blockIndex, j, key.interpolation));
            if (key.time <= previous)
                throw Exception(String::Format("SyncData::Load(): Block %d, pattern %d has keys out of time order", blockIndex, j));
            previous = key.time;
            pattern->SetKey(key);
        }
    }
}

Blocks DecodeBlocks(IO::ByteReader& in, const Groups& groups)
{
    Blocks blocks;
    const int blockCount = in.Count("block count", 4);
    blocks.Reserve(blockCount);
    for (int i = 0; i < blockCount; ++i) {
        const int start = in.I32();
        // A start of -1 becomes an empty slot. This keeps every later block at the same index it
        // had when it was saved.
        if (start == -1) {
            blocks.AddEmpty();
            continue;
        }
        const int length = in.I32();
        const int groupIndex = in.I32();
        if (groupIndex < 0 || groupIndex >= groups.Count())
            throw Exception(String::Format("SyncData::Load(): Block %d names the track group %d of %d", i, groupIndex, groups.Count()));
        TrackGroup* group = groups[groupIndex].Get();
        const int patternCount = in.Count("pattern count", 4);
        // Save writes exactly one pattern per group track. A mismatch here means the counts in the
        // file disagree with each other.
        if (patternCount != group->GetTrackCount())
            throw Exception(String::Format("SyncData::Load(): Block %d has %d patterns but its track group has %d tracks", i, patternCount,
                                           group->GetTrackCount()));
        // The block is built before its patterns are read, and DecodePatterns fills the patterns
        // it created.
        Managed<Block> block(new Block(start, length, group));
        DecodePatterns(in, *block, i);
        blocks.Add(std::move(block));
    }
    return blocks;
}

Bindings DecodeBindings(IO::ByteReader& in, int trackCount)
{
    Bindings bindings;
    // Marks each track that already has a binding, so that a second binding for the same track
    // throws. Save writes each track at most once.
    std::vector<bool> boundTracks(static_cast<size_t>(trackCount), false);
    const int bindingCount = in.Count("binding count", 8);
    for (int i = 0; i < bindingCount; ++i) {
        const int index = in.I32();
        if (index < 0 || index >= trackCount)
            throw Exception(String::Format("SyncData::Load(): Binding %d names the track %d of %d", i, index, trackCount));
        if (boundTracks[static_cast<size_t>(index)])
            throw Exception(String::Format("SyncData::Load(): The track %d is bound twice", index));
        boundTracks[static_cast<size_t>(index)] = true;
        std::vector<String> names;
        const int probeCount = in.Count("probe count", 4);
        for (int j = 0; j < probeCount; ++j)
            names.push_back(in.Text());
        bindings.emplace_back(index, std::move(names));
    }
    return bindings;
}

}  // namespace sync_data_file_detail

// If SaveTemporary throws, MoveFile is never reached and the file under FileName is left as it
// was.
void SyncData::Save(IO::FileSystem* folder) const
{
    SaveTemporary(folder);
    folder->MoveFile(TemporaryFileName, FileName);
}

void SyncData::SaveTemporary(IO::FileSystem* folder) const
{
    SaveTemporaryAs(folder, TemporaryFileName);
}

void SyncData::SaveAs(IO::FileSystem* folder, const String& name) const
{
    // For example, the name "take.bin" is first written as "take.bin.tmp" and then moved over
    // "take.bin".
    const String temporaryName = name + ".tmp";
    SaveTemporaryAs(folder, temporaryName);
    folder->MoveFile(temporaryName, name);
}

void SyncData::SaveTemporaryAs(IO::FileSystem* folder, const String& temporaryName) const
{
    using namespace sync_data_file_detail;
    if (!folder)
        throw Exception("SyncData::Save(): No folder given");
    // Encoding follows the same order that LoadFrom decodes in: tracks, groups, blocks, bindings.
    // Each section refers only to the sections written before it.
    IO::ByteWriter out;
    EncodeTracks(out, tracks);
    EncodeGroups(out, groups, tracks);
    EncodeBlocks(out, blocks, *this);
    EncodeBindings(out, *this);
    // Only now is a file touched.
    WriteTemporaryAndReadBack(folder, out, temporaryName);
}

void SyncData::Load(IO::FileSystem* folder)
{
    LoadFrom(folder, FileName);
}

void SyncData::LoadFrom(IO::FileSystem* folder, const String& name)
{
    using namespace sync_data_file_detail;
    if (!folder)
        throw Exception("SyncData::Load(): No folder given");
    const std::vector<uint8_t> bytes = ReadWholeFile(folder, name);
    IO::ByteReader in(bytes.data(), bytes.size(), LoadPrefix);
    Tracks newTracks = DecodeTracks(in);
    Groups newGroups = DecodeGroups(in, newTracks);
    Blocks newBlocks = DecodeBlocks(in, newGroups);
    const Bindings bindings = DecodeBindings(in, newTracks.Count());
    // Every section has been read by this point, so any byte left over means the file does not
    // match the layout.
    if (in.Remaining() != 0)
        throw Exception(String::Format("SyncData::Load(): The file goes on past the end of the sync data, at byte %zu", in.Position()));

    // The whole file is valid: register its probes and take the new lists over.
    for (const auto& [index, names] : bindings) {
        Track* track = newTracks[index].Get();
        track->bound = true;
        for (const String& name : names)
            track->probes.Add(probes->GetProbe(name));
    }
    // After the swaps, the old lists sit in the locals newTracks, newGroups and newBlocks.
    tracks.Swap(newTracks);
    groups.Swap(newGroups);
    blocks.Swap(newBlocks);
}

}  // namespace Nimbrel::Utils::Studio
