/*
 * Runs the Rocket client as a per-frame state machine: Update starts a connection when none exists
 * and the retry time has come, drops a closed one, then receives, asks for tracks and reports the
 * row, and finally writes each keyed probe from its track. The per-connection state (greeting
 * progress, tracks asked, command reader, last reported row) is reset by StartConnecting and Drop
 * so each connection starts the protocol over, while the tracks and their keys persist across
 * connections.
 */
#include "utils/studio/RocketClient.h"

#include "core/Exception.h"
#include "utils/studio/RocketProject.h"

#include <array>
#include <cmath>
#include <cstring>

namespace Nimbrel::Utils::Studio {

RocketClient::RocketClient(ProbeProxy* probes, const String& host, int port)
    : probes(Share(probes)), host(host.CStr()), address(TcpConnection::Resolve(host).CStr()), port(port)
{
}

std::string RocketClient::TrackName(const String& probeName)
{
    std::string name = probeName.CStr();
    // A leading dot is dropped and the first remaining dot becomes a colon: ".a.b.c" gives
    // "a:b.c".
    if (!name.empty() && name[0] == '.')
        name.erase(0, 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name[dot] = ':';
    return name;
}

void RocketClient::AddTrack(const String& probeName)
{
    Track track;
    track.name = TrackName(probeName);
    // The probe index is looked up once, when the track is added.
    track.probe = probes->GetProbeIndex(probeName);
    tracks.push_back(std::move(track));
}

void RocketClient::Drop(Requests& requests, const String& why)
{
    // Only a connection that finished the greeting is reported as lost; failed attempts stay
    // silent.
    if (greeted)
        requests.message = String::Format("Rocket: Lost the editor at %s:%d (%s)", host.c_str(), port, why.CStr());
    // With no connection, the next Update starts a new attempt once nextAttempt is reached.
    connection.Set(nullptr);
    greeted = false;
}

void RocketClient::Apply(const Rocket::Command& command, double bpm, Requests& requests)
{
    switch (command.type) {
    case Rocket::CommandSetKey:
        Rocket::SetKey(tracks[command.track].keys, command.key);
        break;
    case Rocket::CommandDeleteKey:
        Rocket::DeleteKey(tracks[command.track].keys, command.key.row);
        break;
    case Rocket::CommandSetRow:
        requests.seek = true;
        // Rows to seconds: row 64 at 8 rows a beat and 120 bpm is 8 beats, 4 seconds.
        requests.seconds = command.row / rowsPerBeat / bpm * 60.0;
        reportedRow = command.row;  // the editor knows where it sent the demo
        break;
    case Rocket::CommandPause:
        requests.pause = command.paused;
        // pause and play are always opposite, so the caller gets exactly one of them.
        requests.play = !command.paused;
        break;
    case Rocket::CommandSaveTracks:
        requests.save = true;
        break;
    default:
        break;
    }
}

RocketClient::Requests RocketClient::Update(double now, double seconds, double bpm, bool playing)
{
    Requests requests;
    // Connecting comes first, so a new connection is polled and read in the same frame.
    if (!connection && now >= nextAttempt)
        StartConnecting(now);
    // Polled before reading, so a connection closed since the last frame is dropped without a
    // receive.
    if (connection && connection->Poll() == TcpConnection::StatusClosed)
        Drop(requests, connection->GetFailure());
    if (connection) {
        try {
            Receive(bpm, requests);
            AskForTracks();
            if (playing)
                ReportRow(seconds, bpm);
            // Polled again after the sends, which may have found the connection broken.
            if (connection->Poll() == TcpConnection::StatusClosed)
                Drop(requests, connection->GetFailure());
        } catch (const Exception& error) {
            // Protocol errors from Receive, such as a wrong greeting, drop the connection just as
            // a close does.
            Drop(requests, error.GetMessage());
        }
    }
    // A track without keys leaves its probe to whatever else drives it (the Studio's tracks).
    const double row = seconds * bpm / 60.0 * rowsPerBeat;
    for (const Track& track : tracks)
        if (!track.keys.empty())
            probes->SetValue(track.probe, Rocket::Evaluate(track.keys, row));
    return requests;
}

void RocketClient::StartConnecting(double now)
{
    connection = Managed<TcpConnection>(TcpConnection::Connect(address.c_str(), port));
    // The retry time counts from the start of this attempt, not from when it fails.
    nextAttempt = now + RetrySeconds;
    // Greeting progress, tracks asked and the reader's partial command belong to one connection
    // and start over here.
    greetingHeard = 0;
    asked = 0;
    reader = Rocket::CommandReader();
    const std::string greeting = Rocket::ClientGreeting;
    // The client greets first, right after starting to connect.
    connection->Send(reinterpret_cast<const uint8_t*>(greeting.data()), static_cast<int>(greeting.size()));
}

// The editor's greeting, then its commands, in whatever pieces they arrive.
void RocketClient::Receive(double bpm, Requests& requests)
{
    const size_t greetingSize = std::strlen(Rocket::ServerGreeting);
    for (int got; (got = connection->Receive(incoming, sizeof incoming)) > 0;) {
        size_t at = 0;
        // The greeting is matched byte by byte across reads, greetingHeard keeping the place;
        // bytes after it in the same read go on to the reader.
        while (!greeted && at < size_t(got)) {
            if (incoming[at++] != uint8_t(Rocket::ServerGreeting[greetingHeard++]))
                throw Exception("Rocket: The server did not greet as an editor does");
            if (greetingHeard == greetingSize) {
                greeted = true;
                requests.message = String::Format("Rocket: Connected to the editor at %s:%d", host.c_str(), port);
                // -1 makes ReportRow send the current row to the new editor.
                reportedRow = -1;
            }
        }
        for (size_t used = 0; at < size_t(got); at += used) {
            Rocket::Command command;
            // Read reports in used how many bytes it took; a command is applied only when Read
            // returns true.
            if (reader.Read(incoming + at, size_t(got) - at, used, command))
                Apply(command, bpm, requests);
        }
    }
}

// The tracks not yet asked for on this connection, in order.
void RocketClient::AskForTracks()
{
    // asked survives across frames, so a track added while connected is asked for on the next
    // Update.
    for (; greeted && asked < tracks.size(); ++asked) {
        const std::vector<uint8_t> message = Rocket::GetTrackMessage(tracks[asked].name);
        connection->Send(message.data(), static_cast<int>(message.size()));
        // The reader's track count grows with each request.
        reader.SetTrackCount(asked + 1);
    }
}

void RocketClient::ReportRow(double seconds, double bpm)
{
    // floor gives the row being played: 4.9 rows is row 4.
    const int64_t row = static_cast<int64_t>(std::floor(seconds * bpm / 60.0 * rowsPerBeat));
    // Sent only when the row changes, and never a negative row, which the unsigned field cannot
    // hold.
    if (greeted && row != reportedRow && row >= 0) {
        const std::array<uint8_t, 5> message = Rocket::SetRowMessage(static_cast<uint32_t>(row));
        connection->Send(message.data(), static_cast<int>(message.size()));
        reportedRow = row;
    }
}

void RocketClient::SaveTracks(const std::string& folder) const
{
    RocketProject project;
    for (const Track& track : tracks)
        project.tracks.push_back({track.name, track.keys});
    project.WriteTrackFiles(folder);
}

}  // namespace Nimbrel::Utils::Studio
