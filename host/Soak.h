#pragma once
// Soak: a long run of the host that shows whether it stays lean while its content is edited.
//
// Every two seconds every file the watch watches is dated anew, so the watch reloads each at
// its next poll. After ten seconds of warm-up and at the end the run prints a line of the
// process's figures: resident memory, open file descriptors, and the heap allocations
// (operator new, every thread) of the frames since the last line: a steady frame is one in
// which the watch did not poll, and a polling frame lists the files (and reloads them). The
// run is flat when resident memory grew by at most 5 MB, the descriptors are as many as after
// the warm-up, and no steady frame after it allocated; the last line says whether it was.
//
//     soak: 10.0 s: resident 180.5 MB, 14 descriptors, 52 reloads; steady frames 540, the most one allocated 0; polling frames 40, at most 2310
//     soak: flat

#include "core/String.h"
#include "io/StdStreams.h"
#include "utils/ResourceWatch.h"

#include <cstdint>

namespace host {

class Soak {
public:
    static constexpr double WarmUpSeconds = 10.0;
    static constexpr double TouchSeconds = 2.0;
    static constexpr double AllowedGrowthBytes = 5.0 * 1024 * 1024;

    // `folder`: the content folder, in which the watch's paths are. `seconds` from now.
    Soak(double seconds, const Nimbrel::String& folder, Nimbrel::Utils::ResourceWatch& watch,
         Nimbrel::IO::StdOutStream& out);

    // After each frame (its work counts from the end of the one before); false once the run is
    // over.
    bool EndFrame();
    // Prints the last line; 0 when the run was flat, 1 otherwise (and when it ended early).
    int Finish();

private:
    struct Window {
        int steadyFrames = 0;
        uint64_t steadyMost = 0;
        int pollingFrames = 0;
        uint64_t pollingMost = 0;
    };
    struct Figures {
        double residentBytes = 0.0;
        int descriptors = 0;
    };

    void Touch();
    Figures Report(double at);

    double seconds;
    std::string folder;
    Nimbrel::Utils::ResourceWatch& watch;
    Nimbrel::IO::StdOutStream& out;
    double start;
    double lastTouch;
    bool warm = false;
    bool over = false;
    int pollsBefore = 0;
    uint64_t allocationsBefore = 0;
    int reloads = 0;
    Window window;
    Figures afterWarmUp;
    Figures atEnd;
    uint64_t steadyAfterWarmUp = 0;
};

}  // namespace host
