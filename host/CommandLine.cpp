/*
 * Turns the host's arguments into a CommandLine in one pass over argv. Each flag sets its field,
 * and each flag that has a value takes the next argument through TakeValue. Values are checked as
 * they are read, and the combinations of flags are checked after the loop, so an error about a
 * pair of flags is raised only once all arguments are known. Every problem is an Exception whose
 * message names the flag and the offending text.
 */
#include "CommandLine.h"

#include "VideoFile.h"

#include "core/Exception.h"

#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host {

using namespace Nimbrel;

namespace command_line_detail {

// The flag's value: the next argument, which must exist and must not be another flag.
const char* TakeValue(int argc, const char* const* argv, int& i)
{
    const char* flag = argv[i];
    // A next argument starting with "--" counts as a missing value, so "--data --windowed" reports
    // that --data needs a value instead of reading a folder named "--windowed".
    if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)
        throw Exception(String::Format("%s needs a value", flag));
    // The pre-increment moves i onto the value, so the caller's loop goes on with the argument
    // after it.
    return argv[++i];
}

double ParseSeconds(const char* flag, const char* text)
{
    char* end = nullptr;
    // errno is cleared first so that a range error from strtod is told apart from a value left
    // over by earlier calls.
    errno = 0;
    const double value = std::strtod(text, &end);
    // This rejects empty text (end equals text), trailing characters such as "5s", overflow,
    // infinities, NaN and negatives.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value < 0.0)
        throw Exception(String::Format("%s takes a number of seconds from 0 on, not '%s'", flag, text));
    return value;
}

// The text as a whole number from lowest to highest; otherwise throws "<what>, not '<shown>'"
// (shown: the text, unless given).
int ParseWhole(const char* text, long lowest, long highest, const char* what, const char* shown = nullptr)
{
    char* end = nullptr;
    errno = 0;
    // Only base 10 is read, so "0x10" stops at the x and fails the trailing check; values past
    // long's range set errno and also fail.
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < lowest || value > highest)
        throw Exception(String::Format("%s, not '%s'", what, shown ? shown : text));
    return static_cast<int>(value);
}

}  // namespace command_line_detail

CommandLine CommandLine::Parse(int argc, const char* const* argv)
{
    using namespace command_line_detail;
    CommandLine line;
    // These record which flags appeared at all, since a field holding its default cannot tell the
    // combination checks below whether the flag was given.
    bool fpsGiven = false, fromGiven = false, toGiven = false, qualityGiven = false, targetGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* flag = argv[i];
        // --help only sets its field; the remaining arguments are still parsed, so an error among
        // them is raised even when help was asked for.
        if (std::strcmp(flag, "--help") == 0) {
            line.help = true;
        } else if (std::strcmp(flag, "--windowed") == 0) {
            line.windowed = true;
        } else if (std::strcmp(flag, "--no-studio") == 0) {
            line.noStudio = true;
        } else if (std::strcmp(flag, "--rocket") == 0) {
            const std::string value = TakeValue(argc, argv, i);
            // One colon ends the host; an IPv6 address without a port has several.
            const size_t colon = value.find(':') == value.rfind(':') ? value.rfind(':') : std::string::npos;
            line.rocketHost = value.substr(0, colon).c_str();
            if (colon != std::string::npos) {
                line.rocketPort = ParseWhole(value.substr(colon + 1).c_str(), 1, 65535,
                                             "--rocket takes HOST or HOST:PORT with a port from 1 to 65535", value.c_str());
            }
            // ":80" parses its port and then fails here, since its host is empty.
            if (line.rocketHost.Length() == 0)
                throw Exception(String::Format("--rocket takes HOST or HOST:PORT, not '%s'", value.c_str()));
        } else if (std::strcmp(flag, "--startup-time") == 0) {
            line.startupTime = true;
        } else if (std::strcmp(flag, "--soak") == 0) {
            line.soak = ParseSeconds(flag, TakeValue(argc, argv, i));
            // The limit is checked on the parsed value, so "19.5" passes ParseSeconds and then
            // fails here.
            if (line.soak < 20.0)
                throw Exception("--soak takes at least 20 seconds: the first 10 are the warm-up");
        } else if (std::strcmp(flag, "--data") == 0) {
            line.data = TakeValue(argc, argv, i);
        } else if (std::strcmp(flag, "--capture") == 0) {
            line.capture = true;
            line.captureFolder = TakeValue(argc, argv, i);
        } else if (std::strcmp(flag, "--fps") == 0) {
            line.fps = ParseWhole(TakeValue(argc, argv, i), 1, 1000, "--fps takes a whole number of frames a second from 1 to 1000");
            fpsGiven = true;
        } else if (std::strcmp(flag, "--from") == 0) {
            line.from = ParseSeconds(flag, TakeValue(argc, argv, i));
            fromGiven = true;
        } else if (std::strcmp(flag, "--quality") == 0) {
            line.quality = ParseWhole(TakeValue(argc, argv, i), 0, 51, "--quality takes a whole number from 0 (best) to 51");
            qualityGiven = true;
        } else if (std::strcmp(flag, "--size") == 0) {
            const char* text = TakeValue(argc, argv, i);
            int width = 0, height = 0, read = 0;
            // %5d reads at most five digits for each side and %n records where parsing stopped.
            // "1920x1080" sets read to 9 and passes, while "1920x1080p" fails on its trailing
            // character. Odd sides such as 1921 fail the % 2 tests.
            if (std::sscanf(text, "%5dx%5d%n", &width, &height, &read) != 2 || text[read] != '\0' || width < 16 ||
                height < 16 || width > 8192 || height > 8192 || width % 2 || height % 2)
                throw Exception(String::Format("--size takes an even width and height from 16 to 8192 as WxH, not '%s'", text));
            line.width = width;
            line.height = height;
            // --size and --samples only matter for a capture, so they share one flag for the check
            // below.
            targetGiven = true;
        } else if (std::strcmp(flag, "--samples") == 0) {
            line.samples = ParseWhole(TakeValue(argc, argv, i), 0, 16,
                                      "--samples takes a whole number of samples a pixel from 0 to 16");
            targetGiven = true;
        } else if (std::strcmp(flag, "--to") == 0) {
            line.to = ParseSeconds(flag, TakeValue(argc, argv, i));
            toGiven = true;
        } else {
            throw Exception(String::Format("Unknown argument '%s'", flag));
        }
    }
    // The combination checks run in this order, so when several fail, the first one listed here is
    // the one reported.
    if (!line.capture && (fpsGiven || fromGiven || toGiven))
        throw Exception("--fps, --from and --to go with --capture");
    // Quality needs the capture target to be a video name, so "--capture out --quality 10" fails
    // while "--capture out.mp4 --quality 10" passes.
    if (qualityGiven && !(line.capture && VideoFile::IsVideoName(line.captureFolder.CStr())))
        throw Exception("--quality goes with --capture to a video file (.mp4, .mkv or .webm)");
    if (line.capture && line.rocketHost.Length() > 0)
        throw Exception("--rocket edits live and does not go with --capture");
    if (targetGiven && !line.capture)
        throw Exception("--size and --samples go with --capture");
    if (line.capture && !fpsGiven)
        throw Exception("--capture needs --fps");
    // With --from left at 0, "--to 0" fails; "--from 5 --to 3" also fails.
    if (toGiven && line.to <= line.from)
        throw Exception("--to must come after --from");
    if (line.capture && line.soak > 0.0)
        throw Exception("--soak plays in real time and does not go with --capture");
    if (line.capture)
        line.noStudio = true;
    return line;
}

const char* CommandLine::Usage()
{
    return "Usage: host [--data PATH] [--windowed] [--no-studio] [--startup-time] [--rocket HOST[:PORT]]\n"
           "       host [--data PATH] --capture DIR --fps N [--from S] [--to S]\n"
           "       host [--data PATH] --capture FILE.mp4 --fps N [--from S] [--to S] [--quality Q]\n"
           "            [--size WxH] [--samples N]\n"
           "       host [--data FOLDER] [--windowed] --soak S\n"
           "       host --help\n"
           "\n"
           "Plays the presentation in data/ with the Studio over it; Escape ends it.\n"
           "  --data PATH      the content: a folder (default data) or a zip archive holding\n"
           "                   what the folder would; files in an archive are not watched\n"
           "  --windowed       a 1024 x 768 window instead of full screen\n"
           "  --no-studio      no Studio windows and no editor input; the sync data still plays\n"
           "  --capture DIR    writes frame-000000.png ... and audio.wav of the span into DIR at a\n"
           "                   fixed time step, without waiting for real time, then exits; a name\n"
           "                   ending in .mp4, .mkv or .webm is one video file with the music\n"
           "  --quality Q      the video's quality, 0 (best) to 51 (default 20)\n"
           "  --size WxH       renders the capture off-screen at that size, whatever the window's\n"
           "  --samples N      samples a pixel of the off-screen capture (default 0, none)\n"
           "  --fps N          frames a second of the capture (1 to 1000)\n"
           "  --from S         first second of the capture (default 0)\n"
           "  --to S           second the capture ends at (default the end of the music)\n"
           "  --rocket HOST[:PORT]  connects to a sync editor speaking the Rocket protocol (port\n"
           "                   1338 unless given), whose keys drive the Studio tracks' probes\n"
           "  --startup-time   prints the seconds from start until the first frame with all\n"
           "                   content was shown\n"
           "  --soak S         plays S seconds, dating every watched file anew every 2 s so that\n"
           "                   it reloads; pauses the edits for 5 s after 10 s and at the end to\n"
           "                   print resident memory, the heap, open descriptors and allocations\n"
           "                   per frame, and exits 1 unless they stayed flat; it touches the\n"
           "                   files: run it on a copy\n"
           "  --help           this text\n";
}

}  // namespace host
