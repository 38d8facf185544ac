#include "Screenshot.h"

#include "core/Exception.h"
#include "graphics/gl/GLFrameReader.h"
#include "utils/PngWriter.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace Nimbrel::Utils {

void SaveScreenshot(Graphics::Device* device, const String& path)
{
    Graphics::GLFrameReader reader(device);
    WritePicture(path, reader.GetWidth(), reader.GetHeight(), reader.Read());
}

void WritePicture(const String& path, int width, int height, const uint8_t* pixels, int compressionLevel)
{
    const auto failed = [&path] { return Exception(String::Format("Writing the picture '%s' failed", path.CStr())); };
    PngFormat format;
    format.width = static_cast<uint32_t>(width);
    format.height = static_cast<uint32_t>(height);
    format.compressionLevel = compressionLevel;
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<const uint8_t*> rows;
    rows.reserve(static_cast<size_t>(height));
    for (int y = height - 1; y >= 0; --y)
        rows.push_back(pixels + stride * static_cast<size_t>(y));
    std::vector<uint8_t> bytes;
    if (!EncodePng(format, rows.data(), &bytes))
        throw failed();

    const std::string target = path.CStr();
    const std::string temporary = target + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file.flush();
    }
    std::error_code error;
    if (!std::filesystem::exists(temporary, error) || std::filesystem::file_size(temporary, error) != bytes.size()) {
        std::filesystem::remove(temporary, error);
        throw failed();
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw failed();
    }
}

}  // namespace Nimbrel::Utils
