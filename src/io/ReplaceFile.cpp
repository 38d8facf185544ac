/*
 * Carries out the write-then-rename scheme, keeping the first reason for failure in one string.
 * Every failing path then ends in the same cleanup and a single Exception.
 */
#include "io/ReplaceFile.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "io/NativeFileSystem.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Nimbrel::IO {

void ReplaceFile(const String& path, const void* bytes, size_t size)
{
    const String temporary = path + ".part";
    std::string failure;
    {
        std::ofstream file(temporary.CStr(), std::ios::binary | std::ios::trunc);
        if (!file)
            failure = std::strerror(errno);
        // The write and flush still run after a failed open. On a failed stream they do nothing,
        // and failure keeps the open's error text.
        file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        file.flush();
        if (!file && failure.empty())
            failure = "the write failed";
    }
    if (failure.empty()) {
        try {
            // An empty root leaves the paths as they are.
            Managed<NativeFileSystem> native(NativeFileSystem::Create(""));
            native->MoveFile(temporary, path);
            return;
        } catch (const Exception& error) {
            failure = error.GetMessage().CStr();
        }
    }
    std::error_code ignored;
    std::filesystem::remove(temporary.CStr(), ignored);
    throw Exception(String::Format("Could not write '%s': %s", path.CStr(), failure.c_str()));
}

}  // namespace Nimbrel::IO
