#pragma once
// The host's command line. With no flags the host plays as it always has: full screen, the
// Studio over the presentation, the music heard as it plays.
//
//   --help                    the usage, exit 0
//   --windowed                a 1024 x 768 window instead of full screen
//   --no-studio               player mode: no Studio windows and no editor input; the sync
//                             data still drives the values
//   --capture DIR --fps N     renders frames at a fixed time step, as fast as it can, into DIR
//   [--from S] [--to S]       (frame-000000.png ...) with the music of the span as audio.wav,
//                             then exits; implies player mode. A name ending in .mp4, .mkv or
//                             .webm is one video file with the music instead (VideoFile.h)
//   [--quality Q]             the video's CRF-like quality, 0 (best) to 51, default 20
//   [--size WxH] [--samples N] renders the capture off-screen at that size (even, 16 to 8192
//                             each), independent of the window, with N samples a pixel
//   --rocket HOST[:PORT]      connects to a sync editor speaking the Rocket protocol (port 1338
//                             unless given) whose keys then drive the Studio tracks' probes
//   --startup-time            prints the seconds from the start of the process until the
//                             first frame with all content was presented
//   --data PATH               where the content is: a folder (default "data") or a zip archive
//                             holding what the folder would, at its top
//   --soak S                  plays S seconds (20 or more), reloading every watched file every
//                             2 s, and says whether memory, descriptors and allocations per
//                             frame stayed flat
//
// Parse throws an Exception whose message says what is wrong; the host prints it with the
// usage and exits 2.

#include "core/String.h"

namespace host {

struct CommandLine {
    bool help = false;
    bool windowed = false;
    bool noStudio = false;
    bool startupTime = false;
    // The sync editor to connect to; empty for none.
    Nimbrel::String rocketHost;
    int rocketPort = 1338;
    bool capture = false;
    Nimbrel::String captureFolder;
    Nimbrel::String data{"data"};
    // Seconds of the soak run; 0 for none.
    double soak = 0.0;
    int fps = 0;
    double from = 0.0;
    // Negative: the end of the music.
    double to = -1.0;
    // A video file's quality (0 to 51, lower is better).
    int quality = 20;
    // The capture's off-screen size (0: the window's) and multisample count.
    int width = 0;
    int height = 0;
    int samples = 0;

    static CommandLine Parse(int argc, const char* const* argv);
    static const char* Usage();
};

}  // namespace host
