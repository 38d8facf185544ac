#include "utils/studio/RocketConversion.h"

#include "core/Exception.h"
#include "utils/studio/RocketClient.h"

#include <cmath>
#include <limits>
#include <map>

namespace Nimbrel::Utils::Studio {

namespace rocket_conversion_detail {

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
    default:
        return InterpolationStep;
    }
}

uint8_t ToRocket(int interpolation)
{
    switch (interpolation) {
    case InterpolationLinear:
        return Rocket::InterpolationLinear;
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
    if (!(rowsPerBeat >= 1.0 && rowsPerBeat <= 16.0))
        throw Exception(String::Format("%s: %g rows a beat is outside 1 to 16", what, rowsPerBeat));
}

}  // namespace rocket_conversion_detail

using namespace rocket_conversion_detail;

void ImportRocketProject(const RocketProject& project, double rowsPerBeat, SyncData& sync)
{
    CheckRowsPerBeat(rowsPerBeat, "Rocket import");
    const double qticksPerRow = QticksPerBeat / rowsPerBeat;
    // The qtick of every key first, so that nothing is added to the sync data for a project
    // that does not fit.
    std::vector<std::vector<int64_t>> times(project.tracks.size());
    for (size_t t = 0; t < project.tracks.size(); ++t)
        for (const Rocket::Key& key : project.tracks[t].keys) {
            const int64_t qtick = std::llround(key.row * qticksPerRow);
            if (qtick > std::numeric_limits<int32_t>::max() - 2 * QticksPerBar)
                throw Exception(String::Format("Rocket import: The key at row %u of '%s' lies past the Studio's time range",
                                               key.row, project.tracks[t].name.c_str()));
            times[t].push_back(qtick);
        }

    sync.Clear();
    // Tracks by group, in the order the groups first appear.
    std::map<std::string, int> groupIndex;
    std::vector<std::vector<size_t>> groupTracks;
    std::vector<std::string> groupNames;
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        const std::string& name = project.tracks[t].name;
        const size_t colon = name.find(':');
        const std::string group = name.substr(0, colon);
        auto [at, added] = groupIndex.emplace(group, static_cast<int>(groupNames.size()));
        if (added) {
            groupNames.push_back(group);
            groupTracks.emplace_back();
        }
        groupTracks[static_cast<size_t>(at->second)].push_back(t);
    }
    for (size_t g = 0; g < groupNames.size(); ++g) {
        TrackGroup* group = sync.GetTrackGroup(sync.AddTrackGroup(("." + groupNames[g]).c_str()));
        int64_t first = std::numeric_limits<int64_t>::max(), last = 0;
        for (size_t t : groupTracks[g]) {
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
        // From the bar of the first key to the bar after the last one.
        const int64_t start = first == std::numeric_limits<int64_t>::max() ? 0 : first / QticksPerBar * QticksPerBar;
        const int64_t end = (std::max(last, start) / QticksPerBar + 1) * QticksPerBar;
        Block* block = sync.GetBlock(sync.CreateBlock(static_cast<int>(start), static_cast<int>(end - start), group));
        for (size_t i = 0; i < groupTracks[g].size(); ++i) {
            const size_t t = groupTracks[g][i];
            Pattern* pattern = block->GetPattern(static_cast<int>(i));
            for (size_t k = 0; k < project.tracks[t].keys.size(); ++k) {
                const Rocket::Key& key = project.tracks[t].keys[k];
                pattern->SetKey(Key{ToStudio(key.interpolation), key.value, key.value,
                                    static_cast<int32_t>(times[t][k] - start)});
            }
        }
    }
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
        for (int p = 0; p < block->GetPatternCount() && p < group->GetTrackCount(); ++p) {
            const Array<Probe*>& probes = group->GetTrack(p)->GetProbes();
            for (int n = 0; n < probes.Count(); ++n) {
                const std::string name = RocketClient::TrackName(probes[n]->GetFullName());
                auto [at, added] = trackOf.emplace(name, project.tracks.size());
                if (added)
                    project.tracks.push_back({name, {}});
                std::vector<Rocket::Key>& keys = project.tracks[at->second].keys;
                const Array<Key>& studio = block->GetPattern(p)->GetKeys();
                for (int k = 0; k < studio.Count(); ++k) {
                    const double row = (double(block->GetStart()) + studio[k].time) * rowsPerQtick;
                    if (row < 0.0)
                        continue;  // before the editors' first row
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
