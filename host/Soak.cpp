#include "Soak.h"

#include "AllocationCount.h"

#include "platform/Clock.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace host {

using namespace Nimbrel;

namespace soak_detail {

double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0.0, resident = 0.0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

int OpenDescriptors()
{
    std::error_code error;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count - 1;  // the listing's own
}

}  // namespace soak_detail

Soak::Soak(double seconds, const String& folder, Utils::ResourceWatch& watch, IO::StdOutStream& out)
    : seconds(seconds),
      folder(folder.CStr()),
      watch(watch),
      out(out),
      start(GetSeconds()),
      lastTouch(start),
      pollsBefore(watch.GetPollCount()),
      allocationsBefore(AllocationCount())
{
}

void Soak::Touch()
{
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int entry = 0; entry < watch.GetEntryCount(); ++entry) {
        for (const String& path : watch.GetFiles(entry)) {
            std::error_code error;
            std::filesystem::last_write_time(std::filesystem::path(folder) / path.CStr(), now, error);
        }
    }
}

bool Soak::EndFrame()
{
    const uint64_t allocations = AllocationCount() - allocationsBefore;
    const int polls = watch.GetPollCount();
    if (polls != pollsBefore) {
        ++window.pollingFrames;
        window.pollingMost = std::max(window.pollingMost, allocations);
    } else {
        ++window.steadyFrames;
        window.steadyMost = std::max(window.steadyMost, allocations);
    }
    reloads = watch.GetReloadCount();
    const double now = GetSeconds();
    if (!warm && now - start >= WarmUpSeconds) {
        warm = true;
        afterWarmUp = Report(now - start);
    }
    if (now - start >= seconds) {
        steadyAfterWarmUp = window.steadyMost;
        atEnd = Report(now - start);
        over = true;
        return false;
    }
    if (now - lastTouch >= TouchSeconds) {
        lastTouch = now;
        Touch();
    }
    // The figures' own work is not the next frame's.
    pollsBefore = polls;
    allocationsBefore = AllocationCount();
    return true;
}

Soak::Figures Soak::Report(double at)
{
    const Figures figures{soak_detail::ResidentBytes(), soak_detail::OpenDescriptors()};
    out.WriteText(String::Format("soak: %.1f s: resident %.1f MB, %d descriptors, %d reloads; steady frames %d, the "
                                 "most one allocated %llu; polling frames %d, at most %llu\n",
                                 at, figures.residentBytes / (1024.0 * 1024.0), figures.descriptors, reloads,
                                 window.steadyFrames, static_cast<unsigned long long>(window.steadyMost),
                                 window.pollingFrames, static_cast<unsigned long long>(window.pollingMost)));
    window = Window();
    return figures;
}

int Soak::Finish()
{
    if (!over) {
        out.WriteText(String::Format("soak: ended after %.1f s, before the end of the run\n", GetSeconds() - start));
        return 1;
    }
    String why;
    if (atEnd.residentBytes - afterWarmUp.residentBytes > AllowedGrowthBytes)
        why += String::Format(" resident memory grew by %.1f MB;",
                              (atEnd.residentBytes - afterWarmUp.residentBytes) / (1024.0 * 1024.0));
    if (atEnd.descriptors != afterWarmUp.descriptors)
        why += String::Format(" descriptors went from %d to %d;", afterWarmUp.descriptors, atEnd.descriptors);
    if (steadyAfterWarmUp > 0)
        why += String::Format(" a steady frame allocated %llu times;", static_cast<unsigned long long>(steadyAfterWarmUp));
    if (why.Length() == 0) {
        out.WriteText("soak: flat\n");
        return 0;
    }
    out.WriteText("soak: not flat:" + why.SubString(0, why.Length() - 1) + "\n");
    return 1;
}

}  // namespace host
