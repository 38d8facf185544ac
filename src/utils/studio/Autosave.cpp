#include "utils/studio/Autosave.h"

#include "core/Array.h"
#include "core/Exception.h"
#include "io/FileInfo.h"
#include "io/Stream.h"
#include "io/StreamBytes.h"
#include "utils/studio/History.h"
#include "utils/studio/SyncData.h"

#include <memory>

namespace Nimbrel::Utils::Studio {

namespace autosave_detail {

// The last write times of the autosave and of the project's sync data file; 0 for a file the
// folder does not list.
struct WriteTimes {
    uint64_t autosave = 0;
    uint64_t project = 0;
    bool layout = false;
};

WriteTimes ListWriteTimes(IO::FileSystem* folder)
{
    WriteTimes times;
    Array<IO::FileInfo*> files;
    folder->GetFiles("", files);
    for (IO::FileInfo* file : files) {
        std::unique_ptr<IO::FileInfo> owned(file);
        if (file->IsDirectory())
            continue;
        const String name = file->GetName();
        // A file listed with no time still counts as there.
        const uint64_t time = file->GetLastWriteTime() > 0 ? file->GetLastWriteTime() : 1;
        if (name == Autosave::FileName)
            times.autosave = time;
        else if (name == Autosave::LayoutFileName)
            times.layout = true;
        else if (name == SyncData::FileName)
            times.project = time;
    }
    return times;
}

// Written under a temporary name, flushed, read back and only then renamed over the old file.
void WriteSafely(IO::FileSystem* folder, const char* name, const std::vector<uint8_t>& bytes)
{
    const String temporary = String(name) + ".tmp";
    try {
        {
            Managed<IO::Stream> stream(folder->OpenFile(temporary, IO::FileModeWrite));
            IO::WriteAll(stream.Get(), bytes.data(), bytes.size());
        }
        Managed<IO::Stream> stream(folder->OpenFile(temporary, IO::FileModeRead));
        if (IO::ReadToEnd(stream.Get()) != bytes)
            throw Exception("Studio::Autosave: The temporary file " + temporary + " did not read back as written");
    } catch (const Exception&) {
        if (folder->CanDeleteFiles()) {
            try {
                folder->DeleteFile(temporary);
            } catch (const Exception&) {
                // The failure that led here is the one worth reporting.
            }
        }
        throw;
    }
    folder->MoveFile(temporary, name);
}

}  // namespace autosave_detail

Autosave::Autosave(SyncData* sync, History* history)
    : sync(Share(sync)), history(Share(history)), writtenState(history->GetState())
{
}

Autosave::~Autosave() = default;

void Autosave::SetInterval(double seconds)
{
    if (!(seconds >= 0.0))
        throw Exception("Studio::Autosave::SetInterval(): The interval must be zero or more seconds");
    interval = seconds;
}

void Autosave::SetFolder(IO::FileSystem* newFolder)
{
    folder = Share(newFolder);
}

bool Autosave::Tick(double now)
{
    const uint64_t state = history->GetState();
    if (state == writtenState || !folder)
        return false;
    if (!history->HasUnsavedWork()) {
        // Undone back to the saved project: what an older autosave holds was given up.
        writtenState = state;
        Discard();
        return false;
    }
    if (now - lastWrite < interval)
        return false;
    // A failed write is tried again an interval later, not every frame.
    lastWrite = now;
    if (layoutWriter)
        autosave_detail::WriteSafely(folder.Get(), LayoutFileName, layoutWriter());
    sync->SaveAs(folder.Get(), FileName);
    writtenState = state;
    return true;
}

void Autosave::Discard()
{
    writtenState = history->GetState();
    if (!folder || !folder->CanDeleteFiles())
        return;
    const autosave_detail::WriteTimes times = autosave_detail::ListWriteTimes(folder.Get());
    try {
        // The sync data first: without it, a layout left behind is never offered.
        if (times.autosave != 0)
            folder->DeleteFile(FileName);
        if (times.layout)
            folder->DeleteFile(LayoutFileName);
    } catch (const Exception&) {
        // A stale autosave is offered at the next start, which is all it can do.
    }
}

void Autosave::Forget()
{
    writtenState = history->GetState();
}

bool Autosave::Exists() const
{
    return folder && autosave_detail::ListWriteTimes(folder.Get()).autosave != 0;
}

bool Autosave::IsNewerThanProject() const
{
    if (!folder)
        return false;
    const autosave_detail::WriteTimes times = autosave_detail::ListWriteTimes(folder.Get());
    return times.autosave != 0 && times.autosave >= times.project;
}

bool Autosave::HasLayout() const
{
    return folder && autosave_detail::ListWriteTimes(folder.Get()).layout;
}

void Autosave::Restore()
{
    if (!folder)
        throw Exception("Studio::Autosave::Restore(): No folder set");
    sync->LoadFrom(folder.Get(), FileName);
}

}  // namespace Nimbrel::Utils::Studio
