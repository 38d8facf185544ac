// The Rocket client against the editor's side played by the test: a small TCP server on the
// loopback, written from the protocol's facts (RocketProtocol.h). And the protocol's pieces
// alone: the interpolations, and a command stream arriving in pieces or breaking the rules.
#include "core/Exception.h"
#include "core/Managed.h"
#include "platform/Clock.h"
#include "platform/TcpConnection.h"
#include "support/TempFolder.h"
#include "utils/ProbeProxy.h"
#include "utils/studio/RocketClient.h"
#include "utils/studio/RocketProtocol.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace rocket_client_posix_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::Studio;

// The editor: listens on a free loopback port, takes one connection, and reads and writes
// whole messages with a generous deadline.
class Editor {
public:
    Editor()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, 1);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Editor()
    {
        Close();
        if (listener >= 0)
            close(listener);
    }
    void Close()
    {
        if (client >= 0)
            close(client);
        client = -1;
    }
    void StopListening()
    {
        close(listener);
        listener = -1;
    }
    // Accepts while `step` runs the demo's frames.
    bool Accept(const std::function<void()>& step)
    {
        return Until(step, [&] {
            pollfd ready{listener, POLLIN, 0};
            if (poll(&ready, 1, 0) > 0)
                client = accept(listener, nullptr, nullptr);
            return client >= 0;
        });
    }
    // Reads exactly `count` bytes while `step` runs the demo's frames.
    std::string Read(size_t count, const std::function<void()>& step)
    {
        std::string bytes;
        Until(step, [&] {
            char buffer[256];
            pollfd ready{client, POLLIN, 0};
            if (poll(&ready, 1, 0) > 0) {
                const ssize_t got = recv(client, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
                if (got > 0)
                    bytes.append(buffer, static_cast<size_t>(got));
            }
            return bytes.size() == count;
        });
        return bytes;
    }
    void Send(const std::vector<uint8_t>& bytes) { send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void Send(const std::string& bytes) { send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    int port = 0;

private:
    static bool Until(const std::function<void()>& step, const std::function<bool()>& done)
    {
        const double deadline = GetSeconds() + 10.0;
        while (GetSeconds() < deadline) {
            step();
            if (done())
                return true;
        }
        return false;
    }
    int listener = -1;
    int client = -1;
};

std::vector<uint8_t> BigEndian(uint32_t value)
{
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

std::vector<uint8_t> SetKey(uint32_t track, uint32_t row, float value, uint8_t interpolation)
{
    std::vector<uint8_t> message{0};
    for (uint32_t word : {track, row}) {
        const std::vector<uint8_t> bytes = BigEndian(word);
        message.insert(message.end(), bytes.begin(), bytes.end());
    }
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const std::vector<uint8_t> valueBytes = BigEndian(bits);
    message.insert(message.end(), valueBytes.begin(), valueBytes.end());
    message.push_back(interpolation);
    return message;
}

std::string GetTrack(const std::string& name)
{
    const std::vector<uint8_t> length = BigEndian(static_cast<uint32_t>(name.size()));
    return std::string(1, '\2') + std::string(length.begin(), length.end()) + name;
}

constexpr double Bpm = 120.0;  // 8 rows a beat: 16 rows a second

TEST(RocketClientTest, TheEditorsKeysRowsAndPausesDriveTheDemo)
{
    Editor editor;
    Managed<ProbeProxy> probes(new ProbeProxy());
    Managed<RocketClient> client(new RocketClient(probes.Get(), "127.0.0.1", editor.port));
    client->AddTrack("camera.pos.x");
    client->AddTrack("floor.glow");
    double seconds = 0.0;
    bool playing = false;
    // What the frames' requests asked for since it was last cleared.
    RocketClient::Requests last;
    auto frame = [&] {
        const RocketClient::Requests requests = client->Update(GetSeconds(), seconds, Bpm, playing);
        if (requests.seek) {
            last.seek = true;
            last.seconds = requests.seconds;
        }
        last.pause |= requests.pause;
        last.play |= requests.play;
        if (requests.message.Length() > 0)
            last.message = requests.message;
    };

    ASSERT_TRUE(editor.Accept(frame));
    EXPECT_EQ(editor.Read(19, frame), "hello, synctracker!");
    editor.Send(std::string("hello, demo!"));
    // The tracks, asked for in order, named for the editors' grouping.
    EXPECT_EQ(editor.Read(GetTrack("camera:pos.x").size() + GetTrack("floor:glow").size(), frame),
              GetTrack("camera:pos.x") + GetTrack("floor:glow"));
    EXPECT_TRUE(client->IsConnected());
    EXPECT_STREQ(last.message.CStr(), String::Format("Rocket: Connected to the editor at 127.0.0.1:%d", editor.port).CStr());

    // Keys on track 1: linear from 0.5 at row 8 to 1.5 at row 16. Row 12 is 0.75 s in.
    editor.Send(SetKey(1, 8, 0.5f, Rocket::InterpolationLinear));
    editor.Send(SetKey(1, 16, 1.5f, Rocket::InterpolationStep));
    seconds = 0.75;
    const int glow = probes->GetProbeIndex("floor.glow");
    const double deadline = GetSeconds() + 10.0;
    while (client->GetKeys(1).size() < 2 && GetSeconds() < deadline)
        frame();
    frame();
    EXPECT_FLOAT_EQ(probes->GetValue(glow), 1.0f);
    // The player's track file: the key count, then row, value and interpolation per key.
    Testing::TempFolder temp;
    client->SaveTracks(temp / "");
    const std::string track = temp.Read("floor:glow.track");
    ASSERT_EQ(track.size(), 4u + 2 * 9u);
    uint32_t count = 0, row = 0;
    float value = 0;
    std::memcpy(&count, track.data(), 4);
    std::memcpy(&row, track.data() + 13, 4);
    std::memcpy(&value, track.data() + 17, 4);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(row, 16u);
    EXPECT_FLOAT_EQ(value, 1.5f);
    EXPECT_EQ(track[12], char(Rocket::InterpolationLinear));
    EXPECT_EQ(temp.Read("camera:pos.x.track"), std::string(4, '\0'));

    const int x = probes->GetProbeIndex("camera.pos.x");
    probes->SetValue(x, 7.0f);
    frame();
    EXPECT_FLOAT_EQ(probes->GetValue(x), 7.0f) << "a track without keys leaves its probe alone";

    // The editor seeks to row 40 (2.5 s) and pauses.
    editor.Send(std::vector<uint8_t>{3, 0, 0, 0, 40});
    editor.Send(std::vector<uint8_t>{4, 1});
    last = {};
    while (!last.pause && GetSeconds() < deadline + 10.0)
        frame();
    EXPECT_TRUE(last.seek);
    EXPECT_DOUBLE_EQ(last.seconds, 2.5);
    EXPECT_TRUE(last.pause);

    // Playing, the demo tells the editor its row when it changes: row 48 at 3 s.
    playing = true;
    seconds = 3.0;
    EXPECT_EQ(editor.Read(5, frame), std::string("\3\0\0\0\x30", 5));

    // A key on a track never asked for breaks the protocol: the connection is dropped, the keys
    // received stay, and frames go on without waiting for the editor that is gone.
    editor.Send(SetKey(5, 0, 1.0f, Rocket::InterpolationStep));
    last = {};
    while (client->IsConnected() && GetSeconds() < deadline + 20.0)
        frame();
    EXPECT_FALSE(client->IsConnected());
    EXPECT_NE(std::string(last.message.CStr()).find("Rocket: Lost the editor"), std::string::npos) << last.message.CStr();
    EXPECT_NE(std::string(last.message.CStr()).find("track 5 of 2"), std::string::npos) << last.message.CStr();
    editor.Close();
    editor.StopListening();
    double slowest = 0.0;
    for (int i = 0; i < 50; ++i) {
        const double start = GetSeconds();
        // Each frame a retry is due: the clock given runs 3 s a frame.
        client->Update(start + i * RocketClient::RetrySeconds, seconds, Bpm, playing);
        slowest = std::max(slowest, GetSeconds() - start);
    }
    EXPECT_LT(slowest, 0.002) << "a frame waited for the network";
    seconds = 0.75;
    client->Update(GetSeconds(), seconds, Bpm, playing);
    EXPECT_FLOAT_EQ(probes->GetValue(glow), 1.0f) << "the keys received keep driving the probe";
}

// A name is resolved once into the numeric address the retries connect to; a numeric address
// stays as it is.
TEST(RocketClientTest, NamesResolveToTheAddressTheRetriesUse)
{
    EXPECT_STREQ(TcpConnection::Resolve("127.0.0.1").CStr(), "127.0.0.1");
    const std::string local = TcpConnection::Resolve("localhost").CStr();
    EXPECT_TRUE(local == "127.0.0.1" || local == "::1") << local;
}

TEST(RocketProtocolTest, InterpolationsFollowTheEditorsFormulas)
{
    struct Case {
        uint8_t interpolation;
        double row;
        float expected;  // from 2 at row 10 to 6 at row 20
    };
    const Case cases[] = {
        {Rocket::InterpolationStep, 15, 2.0f},   {Rocket::InterpolationLinear, 15, 4.0f},
        {Rocket::InterpolationLinear, 12.5, 3.0f}, {Rocket::InterpolationSmooth, 12.5, 2.0f + 4.0f * 0.15625f},
        {Rocket::InterpolationSmooth, 15, 4.0f}, {Rocket::InterpolationRamp, 15, 3.0f},
        {Rocket::InterpolationRamp, 17.5, 2.0f + 4.0f * 0.5625f},
        {Rocket::InterpolationLinear, 5, 2.0f},  // before the first key: its value
        {Rocket::InterpolationLinear, 25, 6.0f},  // after the last
    };
    for (const Case& c : cases) {
        std::vector<Rocket::Key> keys;
        Rocket::SetKey(keys, {20, 6.0f, Rocket::InterpolationStep});
        Rocket::SetKey(keys, {10, 2.0f, c.interpolation});
        EXPECT_FLOAT_EQ(Rocket::Evaluate(keys, c.row), c.expected) << int(c.interpolation) << " at " << c.row;
    }
    std::vector<Rocket::Key> keys;
    Rocket::SetKey(keys, {4, 1.0f, Rocket::InterpolationStep});
    Rocket::SetKey(keys, {4, 3.0f, Rocket::InterpolationStep});
    Rocket::DeleteKey(keys, 9);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_FLOAT_EQ(Rocket::Evaluate(keys, 0), 3.0f);
    Rocket::DeleteKey(keys, 4);
    EXPECT_FLOAT_EQ(Rocket::Evaluate(keys, 0), 0.0f);
}

TEST(RocketProtocolTest, CommandsArriveInAnyPiecesAndBrokenStreamsAreRefused)
{
    std::vector<uint8_t> stream = SetKey(0, 3, 0.25f, Rocket::InterpolationRamp);
    for (uint8_t byte : {1, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 1, 0, 4, 0, 5})
        stream.push_back(byte);
    Rocket::CommandReader reader;
    reader.SetTrackCount(1);
    std::vector<Rocket::Command> commands;
    // One byte at a time.
    for (uint8_t byte : stream) {
        size_t used = 0;
        Rocket::Command command;
        if (reader.Read(&byte, 1, used, command))
            commands.push_back(command);
        EXPECT_EQ(used, 1u);
    }
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0].type, Rocket::CommandSetKey);
    EXPECT_EQ(commands[0].key.row, 3u);
    EXPECT_FLOAT_EQ(commands[0].key.value, 0.25f);
    EXPECT_EQ(commands[0].key.interpolation, Rocket::InterpolationRamp);
    EXPECT_EQ(commands[1].type, Rocket::CommandDeleteKey);
    EXPECT_EQ(commands[2].row, 256u);
    EXPECT_FALSE(commands[3].paused);
    EXPECT_EQ(commands[4].type, Rocket::CommandSaveTracks);

    struct Broken {
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Broken broken[] = {
        {{9}, "Rocket: Unknown command 9 from the editor"},
        {{2, 0xff, 0xff, 0xff, 0xff}, "Rocket: Unknown command 2 from the editor"},
        {SetKey(1, 0, 1.0f, 0), "Rocket: The editor named track 1 of 1"},
        {SetKey(0, 0, 1.0f, 4), "Rocket: Unknown interpolation 4 from the editor"},
    };
    for (const Broken& b : broken) {
        Rocket::CommandReader fresh;
        fresh.SetTrackCount(1);
        size_t used = 0;
        Rocket::Command command;
        try {
            fresh.Read(b.bytes.data(), b.bytes.size(), used, command);
            ADD_FAILURE() << b.message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.GetMessage().CStr(), b.message);
        }
    }
}

}  // namespace rocket_client_posix_test
