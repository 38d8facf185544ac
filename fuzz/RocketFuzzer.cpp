// The Rocket editor's command stream as the demo reads it: the first byte says how many tracks
// the demo asked for (0 to 255), the next how many bytes each piece of the stream holds (the
// network splits it anywhere); every whole command is applied to the tracks' keys, which are
// evaluated at their rows and between them. A broken stream ends with an Exception, as the
// connection would be dropped.
#include "FuzzProxy.h"

#include "utils/studio/RocketProtocol.h"

#include <algorithm>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils::Studio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint32_t trackCount = data[0];
    const size_t piece = std::max<size_t>(1, data[1]);
    data += 2;
    size -= 2;
    std::vector<std::vector<Rocket::Key>> tracks(trackCount);
    Rocket::CommandReader reader;
    reader.SetTrackCount(trackCount);
    Fuzzing::Attempt([&] {
        for (size_t at = 0; at < size;) {
            const size_t length = std::min(piece, size - at);
            for (size_t used = 0, offset = 0; offset < length; offset += used) {
                Rocket::Command command;
                if (!reader.Read(data + at + offset, length - offset, used, command))
                    break;
                if (command.type == Rocket::CommandSetKey)
                    Rocket::SetKey(tracks[command.track], command.key);
                else if (command.type == Rocket::CommandDeleteKey)
                    Rocket::DeleteKey(tracks[command.track], command.key.row);
            }
            at += length;
        }
    });
    float sum = 0.0f;
    for (const std::vector<Rocket::Key>& keys : tracks)
        for (const Rocket::Key& key : keys)
            for (double row : {double(key.row) - 0.5, double(key.row), double(key.row) + 0.5})
                sum += Rocket::Evaluate(keys, row);
    volatile float kept = sum;  // the evaluations are not optimised away
    (void)kept;
    return 0;
}
