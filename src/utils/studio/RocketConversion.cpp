/*
 * Converts between a Rocket project (tracks named "group:rest" holding keys on rows) and the
 * Studio's sync data (groups of tracks, blocks and patterns timed in qticks). Import checks the
 * rows per beat, converts every key to a qtick first so that a project that does not fit throws
 * before the sync data is cleared, then builds per group one track group, one track per Rocket
 * track bound to the probe of its name, and one bar-aligned block. Export walks every block and
 * each probe bound to its tracks, merging keys into one editor track per name.
 */
#include "utils/studio/RocketConversion.h"

#include "core/Exception.h"
#include "utils/studio/RocketClient.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace Nimbrel::Utils::Studio {

namespace rocket_conversion_detail {

// Four beats to a bar.
constexpr int QticksPerBeat = 16;
constexpr int QticksPerBar = 64;

int ToStudio(uint8_t interpolation)
{
    switch (interpolation) {
    case Rocket::InterpolationLinear:
        return InterpolationLinear;
    case Rocket::InterpolationSmooth:
        return InterpolationSmooth;
    case Rocket::InterpolationRamp:
        return InterpolationRamp;
    // Any Rocket interpolation not listed reads as a step.
    default:
        return InterpolationStep;
    }
}

uint8_t ToRocket(int interpolation)
{
    switch (interpolation) {
    case InterpolationLinear:
        return Rocket::InterpolationLinear;
    // Cosine and smooth both export as Rocket's smooth, so a cosine key comes back as smooth on
    // import.
    case InterpolationCosine:
    case InterpolationSmooth:
        return Rocket::InterpolationSmooth;
    case InterpolationRamp:
        return Rocket::InterpolationRamp;
    default:
        return Rocket::InterpolationStep;
    }
}

void CheckRowsPerBeat(double rowsPerBeat, const char* what)
{
    // Written as a negated range test so that NaN also throws.
    if (!(rowsPerBeat >= 1.0 && rowsPerBeat <= 16.0))
        throw Exception(String::Format("%s: %g rows a beat is outside 1 to 16", what, rowsPerBeat));
}

// The qtick of every key of every track; throws for a key past the Studio's range.
std::vector<std::vector<int64_t>> KeyTimes(const RocketProject& project, double rowsPerBeat)
{
    // At 8 rows a beat a row is 2 qticks, so row 100 becomes qtick 200; at 3 rows a beat rows fall
    // between qticks and llround takes the nearest.
    const double qticksPerRow = QticksPerBeat / rowsPerBeat;
    std::vector<std::vector<int64_t>> times(project.tracks.size());
    for (size_t t = 0; t < project.tracks.size(); ++t)
        for (const Rocket::Key& key : project.tracks[t].keys) {
            const int64_t qtick = std::llround(key.row * qticksPerRow);
            // Two bars of headroom below the int32 limit keep the block's end, rounded up to the
            // next bar, within an int.
            if (qtick > std::numeric_limits<int32_t>::max() - 2 * QticksPerBar)
                throw Exception(String::Format("Rocket import: The key at row %u of '%s' lies past the Studio's time range",
                                               key.row, project.tracks[t].name.c_str()));
            times[t].push_back(qtick);
        }
    return times;
}

// The tracks of one group: those whose names share the part before the colon.
struct Group {
    std::string name;
    std::vector<size_t> tracks;
};

// The groups in the order they first appear.
std::vector<Group> GroupTracks(const RocketProject& project)
{
    std::map<std::string, size_t> indexOf;
    std::vector<Group> groups;
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        const std::string& name = project.tracks[t].name;
        // A name without a colon is its own group name. Example: "cam:x", "fx:a", "cam:y" make cam
        // with tracks 0 and 2, then fx with track 1.
        auto [at, added] = indexOf.emplace(name.substr(0, name.find(':')), groups.size());
        if (added)
            groups.push_back({at->first, {}});
        groups[at->second].tracks.push_back(t);
    }
    return groups;
}

// One track group, its tracks bound to the probes of their names, and one block from the bar
// of the group's first key to the bar after its last one.
void ImportGroup(const Group& imported, const RocketProject& project, const std::vector<std::vector<int64_t>>& times,
                 SyncData& sync)
{
    TrackGroup* group = sync.GetTrackGroup(sync.AddTrackGroup(("." + imported.name).c_str()));
    int64_t first = std::numeric_limits<int64_t>::max(), last = 0;
    for (size_t t : imported.tracks) {
        // Studio names are the editor's with a leading dot and the first colon back as a dot:
        // "cam:pos.x" becomes track ".cam.pos.x" bound to probe "cam.pos.x".
        std::string probe = project.tracks[t].name;
        const size_t colon = probe.find(':');
        if (colon != std::string::npos)
            probe[colon] = '.';
        const int track = sync.AddTrack(("." + probe).c_str());
        group->AddTrack(sync.GetTrack(track));
        sync.BindProbe(track, sync.GetProbeProxy()->GetProbe(probe.c_str()));
        for (int64_t time : times[t]) {
            first = std::min(first, time);
            last = std::max(last, time);
        }
    }
    // Keys at qticks 70 and 200 give start 64 and end 256; a group with no keys gets one bar from
    // 0.
    const int64_t start = first == std::numeric_limits<int64_t>::max() ? 0 : first / QticksPerBar * QticksPerBar;
    const int64_t end = (std::max(last, start) / QticksPerBar + 1) * QticksPerBar;
    Block* block = sync.GetBlock(sync.CreateBlock(static_cast<int>(start), static_cast<int>(end - start), group));
    for (size_t i = 0; i < imported.tracks.size(); ++i) {
        const size_t t = imported.tracks[i];
        // Pattern i belongs to the group's track i, in the order the tracks were added.
        Pattern* pattern = block->GetPattern(static_cast<int>(i));
        for (size_t k = 0; k < project.tracks[t].keys.size(); ++k) {
            const Rocket::Key& key = project.tracks[t].keys[k];
            // Key times become relative to the block start, with the same value on both sides of
            // the key.
            pattern->SetKey(Key{ToStudio(key.interpolation), key.value, key.value, static_cast<int32_t>(times[t][k] - start)});
        }
    }
}

}  // namespace rocket_conversion_detail

using namespace rocket_conversion_detail;

void ImportRocketProject(const RocketProject& project, double rowsPerBeat, SyncData& sync)
{
    CheckRowsPerBeat(rowsPerBeat, "Rocket import");
    // Every key's time first, so that nothing is added to the sync data for a project that
    // does not fit.
    const std::vector<std::vector<int64_t>> times = KeyTimes(project, rowsPerBeat);
    // The sync data is replaced, not merged.
    sync.Clear();
    for (const Group& group : GroupTracks(project))
        ImportGroup(group, project, times, sync);
}

RocketProject ExportRocketProject(const SyncData& sync, double rowsPerBeat)
{
    CheckRowsPerBeat(rowsPerBeat, "Rocket export");
    const double rowsPerQtick = rowsPerBeat / QticksPerBeat;
    RocketProject project;
    std::map<std::string, size_t> trackOf;  // by editor name
    for (int b = 0; b < sync.GetBlockCount(); ++b) {
        const Block* block = sync.GetBlock(b);
        if (!block)
            continue;
        TrackGroup* group = block->GetGroup();
        // Pattern p pairs with track p; patterns beyond the group's tracks are not exported.
        for (int p = 0; p < block->GetPatternCount() && p < group->GetTrackCount(); ++p) {
            const Array<Probe*>& probes = group->GetTrack(p)->GetProbes();
            for (int n = 0; n < probes.Count(); ++n) {
                // Each probe bound to the track yields an editor track; probes with the same
                // editor name, across blocks and groups, merge into one.
                const std::string name = RocketClient::TrackName(probes[n]->GetFullName());
                auto [at, added] = trackOf.emplace(name, project.tracks.size());
                if (added)
                    project.tracks.push_back({name, {}});
                std::vector<Rocket::Key>& keys = project.tracks[at->second].keys;
                const Array<Key>& studio = block->GetPattern(p)->GetKeys();
                for (int k = 0; k < studio.Count(); ++k) {
                    // At 8 rows a beat a qtick is half a row: block start 192 plus key time 9 is
                    // row 100.5, rounded to 101.
                    const double row = (double(block->GetStart()) + studio[k].time) * rowsPerQtick;
                    if (row < 0.0)
                        continue;  // before the editors' first row
                    // Only the key's right value is exported.
                    Rocket::SetKey(keys, {static_cast<uint32_t>(std::llround(row)), studio[k].rightValue,
                                          ToRocket(studio[k].interpolation)});
                }
            }
        }
    }
    for (const RocketProject::Track& track : project.tracks)
        if (!track.keys.empty())
            project.rows = std::max(project.rows, track.keys.back().row + 1);
    return project;
}

}  // namespace Nimbrel::Utils::Studio
