#pragma once
// RocketProtocol: the sync editors' protocol (a GNU Rocket editor is a TCP server, by default on
// port 1338; the demo connects), its tracks' keys and their interpolation.
//
// The demo greets with "hello, synctracker!" and the editor answers "hello, demo!". The demo
// asks for each track by name (command 2, GET_TRACK: a big-endian 32-bit length, then the
// name's bytes); tracks are numbered in the order asked for. The editor then sends:
//   0 SET_KEY      track u32, row u32, value (the bits of a 32-bit float), interpolation byte
//   1 DELETE_KEY   track u32, row u32
//   3 SET_ROW      row u32: seek there
//   4 PAUSE        one byte: 1 pause, 0 play
//   5 SAVE_TRACKS  write the player's track files
// and the demo sends 3 SET_ROW with its row whenever the row changes while it plays. Every
// integer is big-endian.
//
// CommandReader takes the editor's bytes in whatever pieces they arrive and hands back whole
// commands. It never holds more than one command's bytes: there is no length in the stream
// to trust. A stream that breaks the protocol (an unknown command byte, a track that was never
// asked for, an interpolation past ramp) throws an Exception naming it; the connection is then
// dropped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Nimbrel::Utils::Studio::Rocket {

constexpr int DefaultPort = 1338;
extern const char* const ClientGreeting;  // "hello, synctracker!"
extern const char* const ServerGreeting;  // "hello, demo!"

enum Interpolation : uint8_t {
    InterpolationStep = 0,    // the key's value until the next key
    InterpolationLinear = 1,
    InterpolationSmooth = 2,  // 3t² - 2t³
    InterpolationRamp = 3,    // t²
};

struct Key {
    uint32_t row = 0;
    float value = 0.0f;
    uint8_t interpolation = InterpolationStep;
};

// The value at a (fractional) row of a track whose keys are sorted by row: before the first
// key its value, after the last the last key's value, between two keys the earlier key's
// interpolation from its value to the next one's. 0 for a track without keys.
float Evaluate(const std::vector<Key>& keys, double row);
// Sets a key (replacing one at the same row) or deletes one, keeping the keys sorted.
void SetKey(std::vector<Key>& keys, const Key& key);
void DeleteKey(std::vector<Key>& keys, uint32_t row);

enum CommandType : uint8_t {
    CommandSetKey = 0,
    CommandDeleteKey = 1,
    CommandGetTrack = 2,
    CommandSetRow = 3,
    CommandPause = 4,
    CommandSaveTracks = 5,
};

struct Command {
    CommandType type = CommandSetKey;
    uint32_t track = 0;
    Key key;           // SET_KEY's (and DELETE_KEY's row)
    uint32_t row = 0;  // SET_ROW's
    bool paused = false;
};

class CommandReader {
public:
    // Commands that name a track take one below this count (the tracks asked for so far).
    void SetTrackCount(uint32_t count) { trackCount = count; }
    // Reads from the bytes until a command is whole (true, in `command`) or the bytes are used
    // up (false); `used` says how many were taken. Throws for a stream that breaks the protocol.
    bool Read(const uint8_t* bytes, size_t size, size_t& used, Command& command);

private:
    uint32_t trackCount = 0;
    uint8_t pending[14] = {};
    size_t have = 0;
};

// The demo's messages.
std::vector<uint8_t> GetTrackMessage(const std::string& name);
// Fixed size, so that telling the editor the row while playing allocates nothing.
std::array<uint8_t, 5> SetRowMessage(uint32_t row);

}  // namespace Nimbrel::Utils::Studio::Rocket
