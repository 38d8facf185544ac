/*
 * Builds the writer's header for this format, then appends the data bytes; without withData the
 * header is given a data size of zero.
 */
#include "support/WavFile.h"

namespace Nimbrel::Testing {

std::vector<uint8_t> Wav::Build() const
{
    std::vector<uint8_t> file = Writers::WavHeader(*this, withData ? data.size() : 0);
    if (withData)
        file.insert(file.end(), data.begin(), data.end());
    return file;
}

}  // namespace Nimbrel::Testing
