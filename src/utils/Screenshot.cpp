/*
 * Reads the frame back through the OpenGL reader, encodes it as an RGB PNG, and writes the encoded
 * bytes with a single replacement of the file.
 */
#include "Screenshot.h"

#include "core/Exception.h"
#include "graphics/gl/GLFrameReader.h"
#include "io/ReplaceFile.h"
#include "utils/PngWriter.h"

#include <vector>

namespace Nimbrel::Utils {

void SaveScreenshot(Graphics::Device* device, const String& path)
{
    Graphics::GLFrameReader reader(device);
    WritePicture(path, reader.GetWidth(), reader.GetHeight(), reader.Read());
}

void WritePicture(const String& path, int width, int height, const uint8_t* pixels, int compressionLevel)
{
    PngFormat format;
    format.width = static_cast<uint32_t>(width);
    format.height = static_cast<uint32_t>(height);
    format.compressionLevel = compressionLevel;
    // Three bytes per pixel with no row padding. For example, a 640-wide frame has 1920-byte rows,
    // and row y starts at pixels + 1920 * y.
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<const uint8_t*> rows;
    rows.reserve(static_cast<size_t>(height));
    // Hands rows to the encoder from the last stored row to the first, undoing OpenGL's
    // bottom-first order.
    for (int y = height - 1; y >= 0; --y)
        rows.push_back(pixels + stride * static_cast<size_t>(y));
    std::vector<uint8_t> bytes;
    if (!EncodePng(format, rows.data(), &bytes))
        throw Exception(String::Format("Encoding the picture '%s' failed", path.CStr()));
    IO::ReplaceFile(path, bytes.data(), bytes.size());
}

}  // namespace Nimbrel::Utils
