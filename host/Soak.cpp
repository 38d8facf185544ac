/*
 * Drives a soak run frame by frame: EndFrame keeps re-dating the watched files, twice stops for a
 * quiet spell in which Measure counts steady frames and prints the process figures, and Finish
 * compares the two spells. Allocations and polls of a frame are differences from the values taken
 * at the end of the frame before.
 */
#include "Soak.h"

#include "AllocationCount.h"
#include "LinuxProcessFigures.h"

#include "platform/Clock.h"

#include <algorithm>
#include <filesystem>

namespace host {

using namespace Nimbrel;

namespace soak_detail {

constexpr double MB = 1024.0 * 1024.0;

}  // namespace soak_detail

// The run is stretched so both spells fit: asking for 5 s gives 20 s, with the first spell from 10
// to 15 s and the last from 15 to 20 s.
Soak::Soak(double seconds, const String& folder, Utils::ResourceWatch& watch, IO::StdOutStream& out)
    : seconds(std::max(seconds, WarmUpSeconds + 2 * QuietSeconds)),
      folder(folder.CStr()),
      watch(watch),
      out(out),
      start(GetSeconds()),
      pollsBefore(watch.GetPollCount()),
      allocationsBefore(AllocationCount()),
      reloadsBefore(watch.GetReloadCount())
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

bool Soak::Measure(double now, double end, bool polled, uint64_t allocations, Figures& figures)
{
    const int reloads = watch.GetReloadCount();
    // The frame that settles is not counted, since settling takes a poll and a polled frame is
    // never steady.
    if (settled && !polled) {
        ++figures.steadyFrames;
        figures.steadyMost = std::max(figures.steadyMost, allocations);
    }
    // A poll that reloads nothing: what the edits before the spell started is done.
    settled = settled || (polled && reloads == reloadsBefore);
    // reloadsBefore moves only while a spell runs, so the first poll of the second spell compares
    // against the count at the end of the first and settles only when the edits in between
    // reloaded nothing.
    reloadsBefore = reloads;
    if (now < end)
        return false;
    figures.residentBytes = ResidentBytes();
    figures.descriptors = OpenDescriptors();
    out.WriteText(String::Format("soak: %.1f s: resident %.1f MB, heap %.1f MB, %d descriptors, %d reloads; %d steady "
                                 "frames, the most one allocated %llu\n",
                                 now, figures.residentBytes / soak_detail::MB,
                                 HeapBytesInUse() / soak_detail::MB, figures.descriptors, reloads,
                                 figures.steadyFrames, static_cast<unsigned long long>(figures.steadyMost)));
    settled = false;
    return true;
}

bool Soak::EndFrame()
{
    const uint64_t allocations = AllocationCount() - allocationsBefore;
    const int polls = watch.GetPollCount();
    const bool polled = polls != pollsBefore;
    const double now = GetSeconds() - start;
    // Files are touched while warming up and, after the first spell, until QuietSeconds before the
    // end; every other frame belongs to a spell.
    if (now < WarmUpSeconds || (measuredWarm && now < seconds - QuietSeconds)) {
        if (now - lastTouch >= TouchSeconds) {
            lastTouch = now;
            Touch();
        }
    } else if (!measuredWarm) {
        // The first spell ends at WarmUpSeconds + QuietSeconds, 15 s; once measuredWarm is set,
        // frames go back to touching.
        measuredWarm = Measure(now, WarmUpSeconds + QuietSeconds, polled, allocations, afterWarmUp);
    } else if (Measure(now, seconds, polled, allocations, atEnd)) {
        over = true;
        return false;
    }
    // The figures' own work is not the next frame's.
    pollsBefore = polls;
    // Read again after Measure, so the printing's own allocations are not charged to the next
    // frame.
    allocationsBefore = AllocationCount();
    return true;
}

int Soak::Finish()
{
    if (!over) {
        out.WriteText(String::Format("soak: ended after %.1f s, before the end of the run\n", GetSeconds() - start));
        return 1;
    }
    String why;
    // Growth is measured from the first spell, not from the start: 180.5 MB after the warm-up and
    // 186.0 MB at the end exceed the 5 MB allowed.
    if (atEnd.residentBytes - afterWarmUp.residentBytes > AllowedGrowthBytes)
        why += String::Format(" resident memory grew by %.1f MB;",
                              (atEnd.residentBytes - afterWarmUp.residentBytes) / soak_detail::MB);
    if (atEnd.descriptors != afterWarmUp.descriptors)
        why += String::Format(" descriptors went from %d to %d;", afterWarmUp.descriptors, atEnd.descriptors);
    // Each spell fails on its own if it never settled or if any of its steady frames allocated.
    for (const Figures* figures : {&afterWarmUp, &atEnd}) {
        if (figures->steadyFrames == 0)
            why += " a quiet spell had no steady frame;";
        else if (figures->steadyMost > 0)
            why += String::Format(" a steady frame allocated %llu times;",
                                  static_cast<unsigned long long>(figures->steadyMost));
    }
    if (why.Length() == 0) {
        out.WriteText("soak: flat\n");
        return 0;
    }
    // Every reason ends in a semicolon and the last one is cut: " descriptors went from 12 to 13;"
    // prints as "soak: not flat: descriptors went from 12 to 13".
    out.WriteText("soak: not flat:" + why.SubString(0, why.Length() - 1) + "\n");
    return 1;
}

}  // namespace host
