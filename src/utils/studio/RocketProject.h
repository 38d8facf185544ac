#pragma once
// RocketProject: a sync editor's project file (".rocket"), XML of this shape:
//
//     <sync rows="N"><tracks><track name="a:b"><key row="R" value="V" interpolation="I"/>...
//
// with interpolation 0 step, 1 linear, 2 smooth, 3 ramp (RocketProtocol.h). Parse refuses a file
// that is not such a project with "Rocket project: <what is wrong>": not XML, no <sync>, a track
// without a name or named twice, a key whose row is not a whole number from 0 to 2^32 - 1, whose
// value is not a finite number or whose interpolation is not 0 to 3. Elements and attributes the
// shape does not name are skipped. Two keys on one row keep the later one. Write gives back the
// text of the same shape, every value written so that it reads back to the same float.

#include "utils/studio/RocketProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Nimbrel::Utils::Studio {

struct RocketProject {
    struct Track {
        std::string name;
        std::vector<Rocket::Key> keys;  // by row
    };

    uint32_t rows = 0;
    std::vector<Track> tracks;

    static RocketProject Parse(const uint8_t* bytes, size_t size);
    std::string Write() const;
    // The player's track files, one "NAME.track" per track in the folder (which must exist):
    // the key count, then per key its row, value and interpolation byte (32-bit integers and
    // floats in the machine's byte order), each through IO::ReplaceFile. Throws "Rocket: Could
    // not write '<path>': <why>", and before writing anything "Rocket: The track name '<name>'
    // can not be a file name" for a name with a '/'.
    void WriteTrackFiles(const std::string& folder) const;
};

}  // namespace Nimbrel::Utils::Studio
