#pragma once
// Studio::Autosave: keeps a copy of unsaved sync data beside the project, so that a program
// killed at any moment loses at most the edits of the last interval.
//
// Tick (called once per frame, outside the frame's drawing) writes "syncdata.autosave.bin" in
// the folder when the history's state differs from the one written last and from the saved
// one, and at least the interval (30 seconds unless set) has passed since the last write; the
// first change after a quiet spell is written at once. An edit made at time t is therefore on
// the disk by t + interval. The file is the project's sync data file under another name,
// written as Save writes it: a temporary file, read back, flushed and renamed over the old
// one, so a kill leaves either the previous autosave or the new one, never a part.
//
// With a layout writer (the root sets one), each write first puts what the layout file would
// hold now (the windows, the watched probes, the loop and the bookmarks) beside it as
// "gui_layout.autosave.xml", the same safe way, then the sync data: the sync data's file is the
// one whose time says whether the autosave is newer than the project. Only edits recorded in
// the history make a write due; what they leave of the layout is written with them.
//
// A steady frame (no change since the last write) touches no file and allocates nothing.
// Tick throws what writing throws; the next attempt comes an interval later. Main thread only.

#include "core/Managed.h"
#include "core/Object.h"
#include "io/FileSystem.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Nimbrel::Utils::Studio {

class History;
class SyncData;

class Autosave : public Object {
public:
    static constexpr const char* FileName = "syncdata.autosave.bin";
    static constexpr const char* LayoutFileName = "gui_layout.autosave.xml";
    // The bytes of the layout file as it would be saved now; throws what making them throws.
    using LayoutWriter = std::function<std::vector<uint8_t>()>;
    static constexpr double DefaultInterval = 30.0;

    // Both are counted.
    Autosave(SyncData* sync, History* history);
    ~Autosave() override;

    void SetInterval(double seconds);
    double GetInterval() const { return interval; }
    // Counted; null writes nothing.
    void SetFolder(IO::FileSystem* folder);
    void SetLayoutWriter(LayoutWriter writer) { layoutWriter = std::move(writer); }

    // True when it wrote the file.
    bool Tick(double now);
    // The project was saved, loaded or made new: the autosave file goes (where the folder can
    // delete files) and nothing is written until the next change.
    void Discard();
    // Nothing to write until the next change; the file stays.
    void Forget();
    // Whether the folder holds an autosave, and whether it was written after the project's
    // sync data file (or there is none).
    bool Exists() const;
    bool IsNewerThanProject() const;
    // Loads the autosave into the sync data (throws, changing nothing, for a damaged file).
    void Restore();
    // Whether the folder holds a layout autosave.
    bool HasLayout() const;

private:
    Managed<SyncData> sync;
    Managed<History> history;
    Managed<IO::FileSystem> folder;
    LayoutWriter layoutWriter;
    double interval = DefaultInterval;
    double lastWrite = -1.0e300;
    uint64_t writtenState;
};

}  // namespace Nimbrel::Utils::Studio
