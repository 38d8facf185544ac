// The host's command line: what each accepted line turns into, and the message of each line
// that is refused (the host prints it with the usage and exits 2).
#include "CommandLine.h"

#include "core/Exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace command_line_test {

using host::CommandLine;

// Runs the parser as the host's main would, on the given options alone: the vector is taken by
// value, so the program name can be put in front without touching the caller's list, and an empty
// list is a bare invocation.
CommandLine ParseLine(std::vector<const char*> arguments)
{
    // argv[0] is the program's name by the argc/argv convention, so the options under test start
    // at index 1, as they do on a real command line.
    arguments.insert(arguments.begin(), "host");
    return CommandLine::Parse(static_cast<int>(arguments.size()), arguments.data());
}

// Flattens every scalar option into one line, so each case is one string comparison and a mismatch
// shows the whole parse. The studio is printed as !noStudio, so the default reads 1. The rocket
// address, size and samples are not in the line; they are checked one by one further down.
std::string Describe(const CommandLine& line)
{
    // 256 bytes holds the longest expected line; snprintf cuts a longer one short and does not
    // write past the buffer.
    char text[256];
    // The bools are promoted to int and print as 0 or 1; %g prints 12.5 as "12.5" and -1 or 600
    // with no decimals, as the expected lines spell them.
    std::snprintf(text, sizeof text,
                  "help %d windowed %d studio %d startup %d capture %d '%s' fps %d from %g to %g data '%s' soak %g quality %d",
                  line.help, line.windowed, !line.noStudio, line.startupTime, line.capture, line.captureFolder.CStr(),
                  line.fps, line.from, line.to, line.data.CStr(), line.soak, line.quality);
    return text;
}

TEST(CommandLineTest, AcceptedLines)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* expected;
    };
    // The defaults are from 0, to -1, data 'data' and quality 20. Every line with --capture reads
    // studio 0, even without --no-studio, and --to, --fps, --from and --capture are accepted in
    // any order.
    const Case cases[] = {
        {{}, "help 0 windowed 0 studio 1 startup 0 capture 0 '' fps 0 from 0 to -1 data 'data' soak 0 quality 20"},
        {{"--help"}, "help 1 windowed 0 studio 1 startup 0 capture 0 '' fps 0 from 0 to -1 data 'data' soak 0 quality 20"},
        {{"--windowed", "--no-studio", "--startup-time"},
         "help 0 windowed 1 studio 0 startup 1 capture 0 '' fps 0 from 0 to -1 data 'data' soak 0 quality 20"},
        {{"--capture", "out", "--fps", "10"}, "help 0 windowed 0 studio 0 startup 0 capture 1 'out' fps 10 from 0 to -1 data 'data' soak 0 quality 20"},
        {{"--to", "30", "--fps", "25", "--from", "12.5", "--capture", "/tmp/a b"},
         "help 0 windowed 0 studio 0 startup 0 capture 1 '/tmp/a b' fps 25 from 12.5 to 30 data 'data' soak 0 quality 20"},
        {{"--data", "demo.zip", "--windowed"},
         "help 0 windowed 1 studio 1 startup 0 capture 0 '' fps 0 from 0 to -1 data 'demo.zip' soak 0 quality 20"},
        {{"--soak", "600", "--windowed"},
         "help 0 windowed 1 studio 1 startup 0 capture 0 '' fps 0 from 0 to -1 data 'data' soak 600 quality 20"},
        {{"--capture", "demo.MP4", "--fps", "60", "--quality", "0"},
         "help 0 windowed 0 studio 0 startup 0 capture 1 'demo.MP4' fps 60 from 0 to -1 data 'data' soak 0 quality 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(ParseLine(c.arguments)), c.expected) << Describe(ParseLine(c.arguments));
    // HOST:PORT is split at the colon into the host name and the port number.
    const CommandLine editor = ParseLine({"--rocket", "studio.local:1339"});
    EXPECT_STREQ(editor.rocketHost.CStr(), "studio.local");
    EXPECT_EQ(editor.rocketPort, 1339);
    // "::1" holds more than one colon, so it is not split: the whole text is the host and the port
    // stays 1338.
    EXPECT_EQ(ParseLine({"--rocket", "::1"}).rocketPort, 1338) << "an IPv6 address takes the default port";
    EXPECT_STREQ(ParseLine({"--rocket", "::1"}).rocketHost.CStr(), "::1");
    // WxH splits at the 'x' into width 1920 and height 1080; the off-screen options are accepted
    // here because --capture is given.
    const CommandLine offScreen = ParseLine({"--capture", "a.mp4", "--fps", "10", "--size", "1920x1080", "--samples", "4"});
    EXPECT_EQ(offScreen.width, 1920);
    EXPECT_EQ(offScreen.height, 1080);
    EXPECT_EQ(offScreen.samples, 4);
}

TEST(CommandLineTest, RefusedLinesSayWhy)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* message;
    };
    // Some lines here are refused before their values are looked at. A value that starts with "--"
    // counts as missing, 1e999 overflows to infinity and is refused like nan, and --to equal to
    // --from is refused, so the span must be longer than zero. Most of the other messages state
    // the accepted range together with the text that was given.
    const Case cases[] = {
        {{"--fullscreen"}, "Unknown argument '--fullscreen'"},
        {{"data"}, "Unknown argument 'data'"},
        {{"--capture"}, "--capture needs a value"},
        {{"--data", "--windowed"}, "--data needs a value"},
        {{"--soak", "19"}, "--soak takes at least 20 seconds: the first 10 are the warm-up"},
        {{"--soak", "60", "--capture", "out", "--fps", "10"}, "--soak plays in real time and does not go with --capture"},
        {{"--capture", "--fps", "10"}, "--capture needs a value"},
        {{"--capture", "out"}, "--capture needs --fps"},
        {{"--fps", "10"}, "--fps, --from and --to go with --capture"},
        {{"--capture", "out", "--fps", "0"}, "--fps takes a whole number of frames a second from 1 to 1000, not '0'"},
        {{"--capture", "out", "--fps", "12.5"}, "--fps takes a whole number of frames a second from 1 to 1000, not '12.5'"},
        {{"--capture", "out", "--fps", "1001"}, "--fps takes a whole number of frames a second from 1 to 1000, not '1001'"},
        {{"--capture", "out", "--fps", "10", "--from", "-1"}, "--from takes a number of seconds from 0 on, not '-1'"},
        {{"--capture", "out", "--fps", "10", "--to", "nan"}, "--to takes a number of seconds from 0 on, not 'nan'"},
        {{"--capture", "out", "--fps", "10", "--to", "5s"}, "--to takes a number of seconds from 0 on, not '5s'"},
        {{"--capture", "out", "--fps", "10", "--from", "1e999"}, "--from takes a number of seconds from 0 on, not '1e999'"},
        {{"--capture", "out", "--fps", "10", "--from", "20", "--to", "20"}, "--to must come after --from"},
        {{"--capture", "out", "--fps", "10", "--quality", "20"},
         "--quality goes with --capture to a video file (.mp4, .mkv or .webm)"},
        {{"--capture", "a.webm", "--fps", "10", "--quality", "52"}, "--quality takes a whole number from 0 (best) to 51, not '52'"},
        {{"--capture", "a.mkv", "--fps", "10", "--quality", "1.5"}, "--quality takes a whole number from 0 (best) to 51, not '1.5'"},
        {{"--size", "640x360"}, "--size and --samples go with --capture"},
        {{"--rocket", "localhost:0"}, "--rocket takes HOST or HOST:PORT with a port from 1 to 65535, not 'localhost:0'"},
        {{"--rocket", ":1338"}, "--rocket takes HOST or HOST:PORT, not ':1338'"},
        {{"--rocket", "localhost", "--capture", "out", "--fps", "10"}, "--rocket edits live and does not go with --capture"},
        {{"--capture", "out", "--fps", "10", "--size", "641x360"},
         "--size takes an even width and height from 16 to 8192 as WxH, not '641x360'"},
        {{"--capture", "out", "--fps", "10", "--size", "640*360"},
         "--size takes an even width and height from 16 to 8192 as WxH, not '640*360'"},
        {{"--capture", "out", "--fps", "10", "--size", "640x360x2"},
         "--size takes an even width and height from 16 to 8192 as WxH, not '640x360x2'"},
        {{"--capture", "out", "--fps", "10", "--samples", "17"},
         "--samples takes a whole number of samples a pixel from 0 to 16, not '17'"},
    };
    // A case that parses without throwing is recorded as a failure and the loop goes on to the
    // next case. An exception of any other type than Nimbrel::Exception escapes the loop and fails
    // the whole test.
    for (const Case& c : cases) {
        try {
            ParseLine(c.arguments);
            ADD_FAILURE() << "accepted, expected: " << c.message;
        } catch (const Nimbrel::Exception& e) {
            EXPECT_STREQ(e.GetMessage().CStr(), c.message);
        }
    }
}

}  // namespace command_line_test
