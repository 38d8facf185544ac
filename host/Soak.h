#pragma once
// Soak: a long run of the host that shows whether it stays lean while its content is edited.
//
// Every two seconds every file the watch watches is dated anew, so the watch reloads each at
// its next poll. Twice the run pauses the edits for QuietSeconds and measures: after the
// warm-up and at the end. In a quiet spell, once a poll has found nothing to reload, every
// frame in which the watch does not poll is a steady frame, and its heap allocations (operator
// new, every thread, from the end of the frame before) are counted. At the end of each spell
// the run prints resident memory, the heap in use, the open file descriptors, the reloads so
// far and the most any steady frame allocated. The run is flat when resident memory grew by at
// most 5 MB, the descriptors are as many as after the warm-up, and no steady frame of either
// spell allocated; the last line says whether it was.
//
//     soak: 15.0 s: resident 180.5 MB, heap 61.2 MB, 12 descriptors, 88 reloads; 120 steady frames, the most one allocated 0
//     soak: flat

#include "core/String.h"
#include "io/StdStreams.h"
#include "utils/ResourceWatch.h"

#include <cstdint>
#include <string>

namespace host {

class Soak {
public:
    static constexpr double WarmUpSeconds = 10.0;
    static constexpr double QuietSeconds = 5.0;
    static constexpr double TouchSeconds = 2.0;
    static constexpr double AllowedGrowthBytes = 5.0 * 1024 * 1024;

    // `folder`: the content folder, in which the watch's paths are. `seconds` from now, at
    // least WarmUpSeconds + 2 QuietSeconds.
    Soak(double seconds, const Nimbrel::String& folder, Nimbrel::Utils::ResourceWatch& watch,
         Nimbrel::IO::StdOutStream& out);

    // After each frame; false once the run is over.
    bool EndFrame();
    // Prints the last line; 0 when the run was flat, 1 otherwise (and when it ended early).
    int Finish();

private:
    struct Figures {
        double residentBytes = 0.0;
        int descriptors = 0;
        int steadyFrames = 0;
        uint64_t steadyMost = 0;
    };

    void Touch();
    // A frame of the quiet spell that ends `end` seconds into the run: counts it, and reports
    // (returning true) when the spell is over.
    bool Measure(double now, double end, bool polled, uint64_t allocations, Figures& figures);

    double seconds;
    std::string folder;
    Nimbrel::Utils::ResourceWatch& watch;
    Nimbrel::IO::StdOutStream& out;
    double start;
    double lastTouch = 0.0;  // seconds into the run
    int pollsBefore;
    uint64_t allocationsBefore;
    int reloadsBefore;
    bool settled = false;
    bool measuredWarm = false;
    bool over = false;
    Figures afterWarmUp;
    Figures atEnd;
};

}  // namespace host
