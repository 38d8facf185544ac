/*
 * Writes zip archives through minizip. WriteZip creates a new archive, adds each entry with an
 * open, write and close sequence, stamping every entry with the same time, and closes the archive;
 * a refused step closes the archive and throws. WriteZipOfFolder gathers a folder's regular files
 * into deflated entries and passes them to WriteZip sorted by name, so the archive's order does
 * not depend on directory iteration order.
 */
#include "writers/ZipWriter.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Nimbrel::Writers {

void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, const ZipOptions& options)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("minizip cannot create " + path);
    // Closes the archive before throwing, so whatever was written up to that step stays in the
    // file.
    auto check = [&](int result, const std::string& step) {
        if (result != ZIP_OK) {
            zipClose(zip, nullptr);
            throw std::runtime_error("minizip: " + step + " failed for " + path);
        }
    };
    zip_fileinfo info{};
    // The fields follow minizip's tm_zip order: second, minute, hour, day, month, year.
    info.tmz_date = {options.time.second, options.time.minute, options.time.hour,
                     options.time.day,    options.time.month,  options.time.year};
    for (const ZipEntry& entry : entries) {
        // Deflated entries use zlib's highest level; method 0 stores the data as is, with level 0,
        // and the last argument asks for Zip64 fields on each entry.
        check(zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    entry.deflated ? Z_DEFLATED : 0, entry.deflated ? Z_BEST_COMPRESSION : 0,
                                    options.zip64 ? 1 : 0),
              "opening " + entry.name);
        check(zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())),
              "writing " + entry.name);
        check(zipCloseFileInZip(zip), "closing " + entry.name);
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        throw std::runtime_error("minizip: closing " + path + " failed");
}

void WriteZipOfFolder(const std::string& path, const std::string& folder)
{
    std::vector<ZipEntry> entries;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file())
            continue;
        std::ifstream file(item.path(), std::ios::binary);
        // generic_string gives forward slashes on every platform, e.g. "sub/a.txt".
        entries.push_back({std::filesystem::relative(item.path(), folder).generic_string(),
                           std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
                           true});
    }
    std::sort(entries.begin(), entries.end(), [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
    // Default options: every time field zero and no Zip64 fields.
    WriteZip(path, entries);
}

}  // namespace Nimbrel::Writers
