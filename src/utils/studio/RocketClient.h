#pragma once
// RocketClient: the demo's side of a connection to a sync editor that speaks the Rocket
// protocol (RocketProtocol.h), driving probes with the editor's keys.
//
// Each probe added is one track, named as the editors group names: "a.b.c" is asked for as
// "a:b.c". Once a frame, Update advances the connection without ever waiting for it: it
// connects in the background, greets, asks for every track, applies what the editor sent, writes
// each probe whose track has keys the value at the clock's row (a track without keys leaves its
// probe to the Studio's sync data) and, while the clock plays, tells the
// editor the row whenever it changes. A refused, broken or lost connection is tried again every
// RetrySeconds; the keys received so far keep driving the probes meanwhile. Update returns what
// the editor asked of the clock (a row to seek, pause or play, saving the tracks) and a line for
// the console when the connection is made or lost.
//
// Rows are a fixed number per beat: row = seconds × bpm / 60 × rows per beat.

#include "core/Managed.h"
#include "core/Object.h"
#include "core/String.h"
#include "platform/TcpConnection.h"
#include "utils/ProbeProxy.h"
#include "utils/studio/RocketProtocol.h"

#include <string>
#include <vector>

namespace Nimbrel::Utils::Studio {

class RocketClient : public Object {
public:
    static constexpr double RetrySeconds = 3.0;

    struct Requests {
        bool seek = false;
        double seconds = 0.0;  // where to seek
        bool pause = false;
        bool play = false;
        bool save = false;
        String message;        // for the console, empty when there is nothing to say
    };

    // The probes are counted; host:port is where the editor listens. A host name is resolved
    // here, once (the one wait, when connecting is asked for), so the retries never wait for
    // the name service.
    RocketClient(ProbeProxy* probes, const String& host, int port = Rocket::DefaultPort);

    // A probe driven by the track of its name; asked for at once when connected.
    void AddTrack(const String& probeName);
    void SetRowsPerBeat(double rows) { rowsPerBeat = rows; }
    // `now` is the process clock (for the retries), `seconds` the Studio clock's time.
    Requests Update(double now, double seconds, double bpm, bool playing);
    // The player's track files of the keys received (RocketProject::WriteTrackFiles).
    void SaveTracks(const std::string& folder) const;

    bool IsConnected() const { return greeted; }
    int GetTrackCount() const { return static_cast<int>(tracks.size()); }
    const std::vector<Rocket::Key>& GetKeys(int track) const { return tracks[static_cast<size_t>(track)].keys; }
    // "a.b.c" as the editor names it, "a:b.c".
    static std::string TrackName(const String& probeName);

private:
    struct Track {
        std::string name;
        int probe = 0;
        std::vector<Rocket::Key> keys;
    };

    // The steps of Update.
    void StartConnecting(double now);
    void Receive(double bpm, Requests& requests);
    void AskForTracks();
    void ReportRow(double seconds, double bpm);
    void Drop(Requests& requests, const String& why);
    void Apply(const Rocket::Command& command, double bpm, Requests& requests);

    Managed<ProbeProxy> probes;
    std::string host;
    std::string address;  // the host's numeric address, or the host when it did not resolve
    int port;
    double rowsPerBeat = 8.0;
    std::vector<Track> tracks;
    Managed<TcpConnection> connection;
    double nextAttempt = 0.0;
    bool greeted = false;
    size_t greetingHeard = 0;
    uint32_t asked = 0;  // tracks asked for on this connection
    Rocket::CommandReader reader;
    int64_t reportedRow = -1;
    uint8_t incoming[4096] = {};
};

}  // namespace Nimbrel::Utils::Studio
