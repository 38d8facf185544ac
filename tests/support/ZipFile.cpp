/*
 * Writes zip archives through minizip. WriteZip creates the archive, then opens, writes and closes
 * one file in it per entry before closing the archive. WriteZipOfFolder reads every regular file
 * under a folder into memory and passes them to WriteZip sorted by name. When minizip rejects a
 * step, the archive is closed and a std::runtime_error is thrown.
 */
#include "support/ZipFile.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Nimbrel::Testing {

void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, const tm_zip& time)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("minizip cannot create " + path);
    // Closes the archive before throwing so the failed write leaves no open handle; the step text
    // names the entry and call that failed.
    auto check = [&](int result, const std::string& step) {
        if (result != ZIP_OK) {
            zipClose(zip, nullptr);
            throw std::runtime_error("minizip: " + step + " failed for " + path);
        }
    };
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        info.tmz_date = time;
        // Deflated entries get the best compression level; stored entries (method 0) pass level 0.
        check(zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, entry.method,
                                  entry.method ? Z_BEST_COMPRESSION : 0),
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
        entries.push_back({std::filesystem::relative(item.path(), folder).generic_string(),
                           std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
                           Z_DEFLATED});
    }
    // Sorting by name keeps the archive's entry order independent of the directory iteration
    // order.
    std::sort(entries.begin(), entries.end(), [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
    WriteZip(path, entries);
}

}  // namespace Nimbrel::Testing
