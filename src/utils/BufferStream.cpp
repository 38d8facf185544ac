/*
 * Reads a shared IO::Buffer as a stream. Read copies bytes from a position that Seek moves, and
 * both keep that position between 0 and the buffer's size.
 */
#include "utils/BufferStream.h"

#include <algorithm>
#include <cstring>

namespace Nimbrel::Utils {

BufferStream::BufferStream(IO::Buffer* buffer)
{
    if (!buffer)
        throw Exception("BufferStream: No buffer given");
    this->buffer = Share(buffer);
}

int BufferStream::Read(void* data, int size, int count)
{
    // The product is taken in 64 bits so a large size times count cannot overflow. It is clamped
    // to the bytes left and returned as bytes, not items: 10 bytes at position 8 and a 4-byte
    // request give 2, and a negative request reads nothing.
    int64_t wanted = static_cast<int64_t>(size) * count;
    int64_t left = static_cast<int64_t>(buffer->GetSize()) - position;
    int bytes = static_cast<int>(std::clamp<int64_t>(wanted, 0, left));
    if (bytes == 0)
        return 0;
    std::memcpy(data, buffer->Data() + position, static_cast<size_t>(bytes));
    position += bytes;
    return bytes;
}

int BufferStream::Seek(int origin, int offset)
{
    int64_t target = position;
    // Origin 0 counts from the start, 1 from the position and 2 from the end; any other origin
    // keeps the position. The target is clamped, so -5 from the start lands on 0.
    if (origin == 0)
        target = offset;
    else if (origin == 1)
        target = static_cast<int64_t>(position) + offset;
    else if (origin == 2)
        target = static_cast<int64_t>(buffer->GetSize()) + offset;
    position = static_cast<int32_t>(std::clamp<int64_t>(target, 0, buffer->GetSize()));
    return position;
}

}  // namespace Nimbrel::Utils
