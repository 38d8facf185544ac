/*
 * Copies the test's arguments into the writer's VorbisSettings and returns what
 * Writers::EncodeVorbis produces, so the test fixtures come from the same encoder the writer uses.
 */
#include "support/VorbisEncoder.h"

#include "writers/VorbisWriter.h"

namespace Nimbrel::Testing {

std::vector<uint8_t> EncodeVorbis(const std::vector<float>& interleaved, int channels, int rate, float quality,
                                  int pageBytes)
{
    Writers::VorbisSettings settings;
    settings.channels = channels;
    settings.rate = rate;
    settings.quality = quality;
    settings.pageBytes = pageBytes;
    return Writers::EncodeVorbis(interleaved, settings);
}

}  // namespace Nimbrel::Testing
