#pragma once
// ReplaceFile: writes a whole file of the operating system's so that the path holds either
// what it held before or all of the new bytes, whatever happens on the way: the bytes go to
// "PATH.part", which then takes the path's name by a durable rename (NativeFileSystem's
// MoveFile: flushed to the disk before and after). On failure the temporary file is removed and
// an Exception names the path and why ("Could not write 'shot.png': No such file or directory").

#include "core/String.h"

#include <cstddef>

namespace Nimbrel::IO {

void ReplaceFile(const String& path, const void* bytes, size_t size);

}  // namespace Nimbrel::IO
