/*
 * Serves input and output streams, sub-file-systems and whole-file buffers from the proxy's file
 * system. An input is sought under each "Path" hint from the last to the first, then at the plain
 * descriptor. Failing that, it is sought inside a ".zae" archive folder named in the descriptor,
 * or beside that archive. Files opened directly are noted on the proxy.
 */
#include "utils/FileOpener.h"

#include "core/Exception.h"
#include "utils/Resource.h"
#include "utils/SubFileSystem.h"

#include <string>
#include <vector>

namespace Nimbrel::Utils {

namespace file_opener_detail {

// The length of the descriptor's part up to the first folder named "*.zae", or -1.
int ArchiveLength(const String& descriptor)
{
    const String lower = descriptor.ToLower();
    for (int slash = lower.IndexOf('/'); slash >= 0; slash = lower.IndexOf('/', slash + 1))
        if (slash > 4 && lower.SubString(slash - 4, 4) == ".zae" && lower[slash - 5] != '/')
            return slash;
    return -1;
}

// "a/./b/../c" as "a/c"; a ".." above the top stays.
String WithoutDots(const String& path)
{
    std::vector<std::string> parts;
    std::string part;
    // The added slash closes the last part so the loop handles it too. Empty parts are dropped, so
    // doubled and leading slashes vanish.
    const std::string text = std::string(path.CStr()) + "/";
    for (char c : text) {
        if (c != '/') {
            part += c;
            continue;
        }
        // "../a/../b" keeps the first ".." because there is nothing to pop; the second ".." pops
        // "a", giving "../b".
        if (part == ".." && !parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
    }
    std::string joined;
    for (const std::string& each : parts)
        joined += (joined.empty() ? "" : "/") + each;
    return String(joined.c_str(), int(joined.size()));
}

}  // namespace file_opener_detail

using namespace file_opener_detail;

void FileOpener::GetTypes(Array<ResourceType>& types)
{
    types.Add(ResourceType::InputStream);
    types.Add(ResourceType::OutputStream);
    types.Add(ResourceType::FileSystem);
    types.Add(ResourceType::Buffer);
}

Object* FileOpener::Load(ResourceType type, const String& descriptor, ResourceProxy* proxy)
{
    switch (type) {
    case ResourceType::InputStream:
        return OpenInput(descriptor, proxy);
    case ResourceType::OutputStream:
        // Output streams skip hints and archives and are not noted.
        return proxy->GetFileSystem()->OpenFile(descriptor, IO::FileModeWrite);
    case ResourceType::FileSystem:
        return new SubFileSystem(
            descriptor, Resource<IO::FileSystem, ResourceType::FileSystem>(proxy->GetFileSystem()));
    case ResourceType::Buffer: {
        // The stream is requested from the proxy as an InputStream resource, so whichever service
        // the proxy picks for that type supplies it.
        Resource<IO::Stream, ResourceType::InputStream> stream(proxy, descriptor);
        return ReadWhole(stream.Get(), descriptor);
    }
    default:
        throw Exception("FileOpener can not load the given type");
    }
}

IO::Stream* FileOpener::OpenInput(const String& descriptor, ResourceProxy* proxy)
{
    const Stack<String>& hints = proxy->GetHints();
    for (int i = hints.Count() - 1; i >= 0; --i) {
        const String& hint = hints[i];
        // "Path" and one separator, then the folder; a hint with no folder is skipped (the
        // plain descriptor is tried last anyway).
        if (!hint.StartsWith("Path") || hint.Length() <= 5)
            continue;
        String folder = hint.SubString(5, hint.Length() - 5);
        if (!folder.EndsWith("/"))
            folder += "/";
        try {
            IO::Stream* stream = proxy->GetFileSystem()->OpenFile(folder + descriptor, IO::FileModeRead);
            proxy->NoteFile(folder + descriptor);
            return stream;
        } catch (const Exception&) {
            // The next hint, or the plain descriptor, may still find the file.
        }
    }
    int archiveLength = -1;
    try {
        IO::Stream* stream = proxy->GetFileSystem()->OpenFile(descriptor, IO::FileModeRead);
        proxy->NoteFile(descriptor);
        return stream;
    } catch (const Exception&) {
        // A descriptor with no ".zae" folder rethrows the plain attempt's failure.
        archiveLength = ArchiveLength(descriptor);
        if (archiveLength < 0)
            throw;
    }
    return OpenInArchive(descriptor, archiveLength, proxy);
}

IO::Stream* FileOpener::OpenInArchive(const String& descriptor, int archiveLength, ResourceProxy* proxy)
{
    const String archivePath = descriptor.SubString(0, archiveLength);
    const String inner = WithoutDots(descriptor.SubString(archiveLength + 1, descriptor.Length() - archiveLength - 1));
    int folderLength = archiveLength;
    // Walks back to the slash before the archive's name: "m/x.zae/t.png" gives beside "m/" and
    // inner "t.png".
    while (folderLength > 0 && archivePath[folderLength - 1] != '/')
        --folderLength;
    const String beside = archivePath.SubString(0, folderLength);
    auto openBeside = [&] {
        IO::Stream* stream = proxy->GetFileSystem()->OpenFile(beside + inner, IO::FileModeRead);
        proxy->NoteFile(beside + inner);
        return stream;
    };
    // An inner path that climbs out, as in "m/x.zae/../t.png", is sought beside the archive only.
    if (inner.StartsWith("../") || inner == "..")
        return openBeside();
    Resource<IO::FileSystem, ResourceType::FileSystem> archive(proxy, archivePath);
    try {
        return archive->OpenFile(inner, IO::FileModeRead);
    } catch (const Exception& inArchive) {
        try {
            return openBeside();
        } catch (const Exception&) {
            // The archive's reason (a missing entry, a checksum that fails) tells more.
            throw inArchive;
        }
    }
}

IO::Buffer* FileOpener::ReadWhole(IO::Stream* stream, const String& descriptor)
{
    // A stream that cannot seek is read from where it stands, while the buffer is still sized by
    // GetLength.
    if (stream->IsSeekable())
        stream->Seek(0, 0);
    Managed<IO::Buffer> buffer(new IO::Buffer(stream->GetLength()));
    int size = buffer->GetSize();
    int total = 0;
    while (total < size) {
        int moved = stream->Read(buffer->Data() + total, 1, size - total);
        // A zero, negative or oversized result ends the loop, and the short total then throws: a
        // length of 100 read as 60 and then 0 fails.
        if (moved <= 0 || moved > size - total)
            break;
        total += moved;
    }
    if (total != size)
        throw Exception("Could not read the whole file: " + descriptor);
    return buffer.Detach();
}

}  // namespace Nimbrel::Utils
