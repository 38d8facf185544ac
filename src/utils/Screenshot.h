#pragma once
// Screenshots: the window's frame written as a PNG file.
//
// SaveScreenshot reads back what has been drawn into the window's frame so far, so call it
// after the frame's drawing and before Application::Update presents it. It works with the
// OpenGL device only. WritePicture is its writing half, for frames read back elsewhere (the
// host's capture): RGB triples, the bottom row first as OpenGL reads them; a compression level
// of zlib's 0 to 9, or -1 for libpng's default.
//
// Both write through IO::ReplaceFile, so the path holds either what it held before or the whole
// new picture, and a failure to write throws its message ("Could not write '<path>': <why>").

#include "core/String.h"

#include <cstdint>

namespace Nimbrel::Graphics {
class Device;
}

namespace Nimbrel::Utils {

void SaveScreenshot(Graphics::Device* device, const String& path);
void WritePicture(const String& path, int width, int height, const uint8_t* pixels, int compressionLevel = -1);

}  // namespace Nimbrel::Utils
