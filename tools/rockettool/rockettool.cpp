// rockettool: moves sync between a sync editor's project (.rocket) and the Studio's sync data.
//
//     rockettool import demo.rocket --rpb 8 data/sync/
//     rockettool export data/sync/ demo.rocket --rpb 8 [--tracks FOLDER]
//
// import reads the project into the Studio's sync data and saves it as the folder's
// "syncdata.bin", making the folder when it is missing (its layout file stays as it is); export reads the folder's sync data
// and writes the project, and with --tracks the player's track files into FOLDER as well. Rows
// convert at --rpb rows a beat (RocketConversion.h). Every file is written under a temporary
// name and renamed. A wrong command line exits with 2, a failure with 1 and its message.

#include "core/Exception.h"
#include "core/Managed.h"
#include "io/NativeFileSystem.h"
#include "io/ReplaceFile.h"
#include "utils/ProbeProxy.h"
#include "utils/studio/RocketConversion.h"
#include "utils/studio/RocketProject.h"
#include "utils/studio/SyncData.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

namespace rockettool_detail {

const char* const Usage = "usage: rockettool import PROJECT.rocket --rpb N SYNC_FOLDER\n"
                          "       rockettool export SYNC_FOLDER PROJECT.rocket --rpb N [--tracks FOLDER]\n";

struct Line {
    std::string command, from, to, tracks;
    double rowsPerBeat = 0.0;
};

bool Parse(int argc, char** argv, Line& line)
{
    std::vector<std::string> words;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if ((word == "--rpb" || word == "--tracks") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (word == "--tracks") {
                line.tracks = value;
                continue;
            }
            char* end = nullptr;
            errno = 0;
            line.rowsPerBeat = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || errno != 0)
                return false;
        } else {
            words.push_back(word);
        }
    }
    if (argc < 2 || words.size() != 2 || line.rowsPerBeat <= 0.0)
        return false;
    line.command = argv[1];
    line.from = words[0];
    line.to = words[1];
    return (line.command == "import" && line.tracks.empty()) || line.command == "export";
}

std::string WithSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

void Import(const Line& line)
{
    std::ifstream file(line.from, std::ios::binary);
    if (!file)
        throw Exception(String::Format("Can not read '%s'", line.from.c_str()));
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const Studio::RocketProject project = Studio::RocketProject::Parse(bytes.data(), bytes.size());
    Managed<ProbeProxy> probes(new ProbeProxy());
    Managed<Studio::SyncData> sync(new Studio::SyncData(probes.Get()));
    Studio::ImportRocketProject(project, line.rowsPerBeat, *sync);
    std::error_code missing;
    std::filesystem::create_directories(line.to, missing);
    Managed<IO::NativeFileSystem> folder(IO::NativeFileSystem::Create(WithSlash(line.to).c_str()));
    sync->Save(folder.Get());
    std::printf("%zu tracks into %s%s\n", project.tracks.size(), WithSlash(line.to).c_str(), Studio::SyncData::FileName);
}

void Export(const Line& line)
{
    Managed<ProbeProxy> probes(new ProbeProxy());
    Managed<Studio::SyncData> sync(new Studio::SyncData(probes.Get()));
    Managed<IO::NativeFileSystem> folder(IO::NativeFileSystem::Create(WithSlash(line.from).c_str()));
    sync->Load(folder.Get());
    const Studio::RocketProject project = Studio::ExportRocketProject(*sync, line.rowsPerBeat);
    const std::string text = project.Write();
    IO::ReplaceFile(line.to.c_str(), text.data(), text.size());
    if (!line.tracks.empty())
        project.WriteTrackFiles(line.tracks);
    std::printf("%zu tracks into %s\n", project.tracks.size(), line.to.c_str());
}

}  // namespace rockettool_detail

using namespace rockettool_detail;

int main(int argc, char** argv)
{
    Line line;
    if (!Parse(argc, argv, line)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    try {
        if (line.command == "import")
            Import(line);
        else
            Export(line);
    } catch (const Exception& error) {
        std::fprintf(stderr, "rockettool: %s\n", error.GetMessage().CStr());
        return 1;
    }
    return 0;
}
