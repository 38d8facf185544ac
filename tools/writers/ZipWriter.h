#pragma once
// ZipWriter: the one place that writes zip archives, through minizip's writer. The tests write
// the archives the zip file system reads (a demo packaged as one file too), and the fuzz seeds
// theirs, Zip64 fields included.

#include <string>
#include <vector>

namespace Nimbrel::Writers {

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflated = false;  // false: stored
};

// A time of day as archives keep it (month 0-11, full year), the same for every entry.
struct ZipTime {
    unsigned second = 0;
    unsigned minute = 0;
    unsigned hour = 0;
    unsigned day = 0;
    unsigned month = 0;
    unsigned year = 0;
};

struct ZipOptions {
    ZipTime time;
    bool zip64 = false;  // every entry carries Zip64 fields
};

// Writes the entries, in order, to a new archive at `path`; throws std::runtime_error naming
// the step minizip refused.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, const ZipOptions& options = {});

// Every file below `folder`, deflated, named by its path relative to the folder, sorted by name.
void WriteZipOfFolder(const std::string& path, const std::string& folder);

}  // namespace Nimbrel::Writers
