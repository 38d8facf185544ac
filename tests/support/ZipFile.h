#pragma once
// Zip archives written with minizip's writer, for the tests that read them.

#include <minizip/zip.h>

#include <string>
#include <vector>

namespace Nimbrel::Testing {

struct ZipEntry {
    std::string name;
    std::string data;
    int method;  // 0 stored, Z_DEFLATED
};

// Writes the entries, in order and each with the given time, to a new archive at `path`;
// throws std::runtime_error naming the step minizip refused.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, const tm_zip& time = {});

// Every file below `folder`, deflated and named by its path relative to the folder.
void WriteZipOfFolder(const std::string& path, const std::string& folder);

}  // namespace Nimbrel::Testing
