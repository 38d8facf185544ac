/*
 * Paints a 256x256 RGB picture, running from sky through a horizon to ground, with four soft light
 * panels and a faint horizon line, and encodes it as PNG. Each pixel's colour is summed from
 * smooth terms, clamped, and rounded to a byte. The rows are then handed to the PNG encoder, which
 * fails with an exception.
 */
#include "TextureImage.h"

#include "utils/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace demogen {

namespace texture_image_detail {

constexpr int kSize = 256;

// Values outside [0, 1] clamp, and the +0.5 rounds to nearest, so 0.5 becomes 128.
uint8_t Channel(float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f); }

}  // namespace texture_image_detail

using namespace texture_image_detail;

std::vector<uint8_t> MakeTexturePng()
{
    std::vector<uint8_t> pixels(kSize * kSize * 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;  // v = 0 at the top
            // Sky to horizon to ground.
            const float sky = std::clamp(1 - v * 1.6f, 0.0f, 1.0f), ground = std::clamp((v - 0.62f) * 2.6f, 0.0f, 1.0f);
            float r = 0.95f - 0.6f * sky - 0.65f * ground, g = 0.7f - 0.25f * sky - 0.5f * ground,
                  b = 0.55f + 0.35f * sky - 0.35f * ground;
            // Four soft panels of light above the horizon, repeating across u so the map wraps.
            const float across = 0.5f + 0.5f * std::cos(2 * 3.14159265f * 4 * u);
            const float band = std::exp(-std::pow((v - 0.3f) / 0.12f, 2.0f));
            // The power of 12 narrows each cosine peak into a distinct panel. band confines the
            // panels near v 0.3.
            const float panel = std::pow(across, 12.0f) * band;
            r += 0.9f * panel, g += 0.9f * panel, b += 0.85f * panel;
            // A faint line on the horizon.
            const float horizon = std::exp(-std::pow((v - 0.62f) / 0.012f, 2.0f));
            r += 0.4f * horizon, g += 0.3f * horizon, b += 0.2f * horizon;
            uint8_t* pixel = &pixels[(y * kSize + x) * 3];
            pixel[0] = Channel(r), pixel[1] = Channel(g), pixel[2] = Channel(b);
        }

    Nimbrel::Utils::PngFormat format;
    format.width = kSize;
    format.height = kSize;
    format.compressionLevel = 9;
    std::vector<const uint8_t*> rows;
    for (int y = 0; y < kSize; ++y)
        rows.push_back(&pixels[y * kSize * 3]);
    std::vector<uint8_t> file;
    if (!Nimbrel::Utils::EncodePng(format, rows.data(), &file))
        throw std::runtime_error("libpng could not write the texture");
    return file;
}

}  // namespace demogen
