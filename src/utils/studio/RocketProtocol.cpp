/*
 * Implements the editor protocol's byte handling and the key tracks it edits. The big-endian
 * helpers read and write the 32-bit integers of the stream. BodySize sets how many bytes each
 * editor command takes, and CommandReader uses it to collect a command one byte at a time into its
 * fixed buffer, decoding once the command is whole. Evaluate, SetKey and DeleteKey share one rule:
 * keys are sorted by row with at most one key per row, which the binary searches need.
 * GetTrackMessage and SetRowMessage build the demo's outgoing bytes.
 */
#include "utils/studio/RocketProtocol.h"

#include "core/Exception.h"
#include "core/String.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Nimbrel::Utils::Studio::Rocket {

const char* const ClientGreeting = "hello, synctracker!";
const char* const ServerGreeting = "hello, demo!";

namespace rocket_protocol_detail {

// Needs four readable bytes: {0, 0, 1, 2} gives 258.
uint32_t BigEndian(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The bytes of each command after its type byte.
size_t BodySize(uint8_t type)
{
    switch (type) {
    case CommandSetKey:
        return 13;
    case CommandDeleteKey:
        return 8;
    case CommandSetRow:
        return 4;
    case CommandPause:
        return 1;
    case CommandSaveTracks:
        return 0;
    default:
        throw Exception(String::Format("Rocket: Unknown command %u from the editor", unsigned(type)));
    }
}

}  // namespace rocket_protocol_detail

using namespace rocket_protocol_detail;

float Evaluate(const std::vector<Key>& keys, double row)
{
    if (keys.empty())
        return 0.0f;
    // The first key after the row.
    auto next = std::upper_bound(keys.begin(), keys.end(), row, [](double r, const Key& key) { return r < key.row; });
    // Rows before the first key, negative ones included, hold the first key's value.
    if (next == keys.begin())
        return keys.front().value;
    const Key& from = *(next - 1);
    if (next == keys.end() || from.interpolation == InterpolationStep)
        return from.value;
    // Keys have distinct sorted rows, so the span is never zero. Example: a linear key at row 0
    // with value 0 and a key at row 4 with value 8 give 2 at row 1 (t = 0.25). Smooth at row 2
    // gives t = 0.5 and so 4. Ramp at row 2 gives t = 0.25 and so 2.
    double t = (row - from.row) / double(next->row - from.row);
    if (from.interpolation == InterpolationSmooth)
        t = t * t * (3.0 - 2.0 * t);
    else if (from.interpolation == InterpolationRamp)
        t = t * t;
    return static_cast<float>(from.value + (next->value - from.value) * t);
}

void SetKey(std::vector<Key>& keys, const Key& key)
{
    // lower_bound finds the first key at or after the row, which is either the key to replace or
    // the place to insert that keeps the order.
    auto at = std::lower_bound(keys.begin(), keys.end(), key.row, [](const Key& k, uint32_t row) { return k.row < row; });
    if (at != keys.end() && at->row == key.row)
        *at = key;
    else
        keys.insert(at, key);
}

void DeleteKey(std::vector<Key>& keys, uint32_t row)
{
    auto at = std::lower_bound(keys.begin(), keys.end(), row, [](const Key& k, uint32_t r) { return k.row < r; });
    if (at != keys.end() && at->row == row)
        keys.erase(at);
}

// Takes one byte at a time, so a command split across calls is finished on a later call. It stops
// as soon as one command is whole. The caller must call again with the bytes after `used` to get
// the next command.
bool CommandReader::Read(const uint8_t* bytes, size_t size, size_t& used, Command& command)
{
    used = 0;
    while (used < size) {
        pending[have++] = bytes[used++];
        // The size is looked up again for each byte from the type byte. An unknown type therefore
        // throws as soon as it arrives, before any body byte is taken.
        const size_t whole = 1 + BodySize(pending[0]);
        if (have < whole)
            continue;
        // The buffer is reset before decoding, so a throw below leaves the reader at the start of
        // the next command.
        have = 0;
        command = Command();
        command.type = static_cast<CommandType>(pending[0]);
        const uint8_t* body = pending + 1;
        switch (command.type) {
        case CommandSetKey: {
            command.track = BigEndian(body);
            command.key.row = BigEndian(body + 4);
            const uint32_t bits = BigEndian(body + 8);
            // The bits are copied, not converted, so the editor's float arrives bit for bit.
            std::memcpy(&command.key.value, &bits, sizeof bits);
            command.key.interpolation = body[12];
            if (command.key.interpolation > InterpolationRamp)
                throw Exception(String::Format("Rocket: Unknown interpolation %u from the editor",
                                               unsigned(command.key.interpolation)));
            break;
        }
        case CommandDeleteKey:
            command.track = BigEndian(body);
            command.key.row = BigEndian(body + 4);
            break;
        case CommandSetRow:
            command.row = BigEndian(body);
            break;
        case CommandPause:
            command.paused = body[0] != 0;
            break;
        default:
            break;
        }
        // Commands for a track the demo never asked for are refused. With a track count of 3,
        // track 3 throws.
        if ((command.type == CommandSetKey || command.type == CommandDeleteKey) && command.track >= trackCount)
            throw Exception(String::Format("Rocket: The editor named track %u of %u", command.track, trackCount));
        return true;
    }
    return false;
}

std::vector<uint8_t> GetTrackMessage(const std::string& name)
{
    // "ab" gives {2, 0, 0, 0, 2, 'a', 'b'}.
    std::vector<uint8_t> message{CommandGetTrack};
    AppendBigEndian(message, static_cast<uint32_t>(name.size()));
    message.insert(message.end(), name.begin(), name.end());
    return message;
}

// Row 258 gives {3, 0, 0, 1, 2}.
std::array<uint8_t, 5> SetRowMessage(uint32_t row)
{
    return {CommandSetRow, static_cast<uint8_t>(row >> 24), static_cast<uint8_t>(row >> 16),
            static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(row)};
}

}  // namespace Nimbrel::Utils::Studio::Rocket
