// A child process edits a pattern without end, recording every edit in a history, ticking the
// autosave after each one (its clock counts edits, the interval is Interval edits) and saving
// the project every SaveEvery edits. The parent kills it with SIGKILL at 50 moments chosen by
// a seeded generator: after a number of finished edits, or just as a save or an autosave
// begins. Each time the project and the autosave left on the disk must load, and what the
// Studio would restore (the autosave when it is newer than the project) must hold every edit
// older than the interval. The child tells the parent through a pipe what it finished, so the
// test waits on the child, never on the clock.

#include "io/NativeFileSystem.h"
#include "support/TempFolder.h"
#include "utils/ProbeProxy.h"
#include "utils/studio/Autosave.h"
#include "utils/studio/EditCommands.h"
#include "utils/studio/History.h"
#include "utils/studio/SyncData.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>

namespace autosave_kill_test {

using namespace Nimbrel;
using Utils::Studio::SyncData;

constexpr int Interval = 8;
constexpr int SaveEvery = 37;
constexpr int32_t SaveBegins = -1;  // sent when a write of either file begins

// The project of one group with one track, one block and no keys.
Managed<SyncData> NewProject(Utils::ProbeProxy* probes)
{
    Managed<SyncData> sync(new SyncData(probes));
    Utils::Studio::TrackGroup* group = sync->GetTrackGroup(sync->AddTrackGroup(".edits"));
    group->AddTrack(sync->GetTrack(sync->AddTrack(".edits.value")));
    sync->CreateBlock(0, 1 << 20, group);
    return sync;
}

void Send(int pipe, int32_t message)
{
    if (write(pipe, &message, sizeof message) != static_cast<ssize_t>(sizeof message))
        _exit(3);
}

// The child's life: edit k puts a key at time k with value k, until it is killed.
[[noreturn]] void EditUntilKilled(const std::string& folderPath, int pipe)
{
    try {
        Managed<Utils::ProbeProxy> probes(new Utils::ProbeProxy());
        Managed<IO::NativeFileSystem> folder(IO::NativeFileSystem::Create((folderPath + "/").c_str()));
        Managed<SyncData> sync = NewProject(probes.Get());
        Managed<Utils::Studio::History> history(new Utils::Studio::History());
        Managed<Utils::Studio::Autosave> autosave(new Utils::Studio::Autosave(sync.Get(), history.Get()));
        autosave->SetFolder(folder.Get());
        autosave->SetInterval(Interval);
        sync->Save(folder.Get());
        Utils::Studio::Pattern* pattern = sync->GetBlock(0)->GetPattern(0);
        int32_t lastWrite = -Interval;
        for (int32_t edit = 1;; ++edit) {
            Managed<Utils::Studio::PatternEdit> change(new Utils::Studio::PatternEdit(pattern));
            pattern->SetKey(Utils::Studio::Key{Utils::Studio::InterpolationLinear, float(edit), float(edit), edit});
            change->Finish();
            history->Record(change.Detach());
            if (edit % SaveEvery == 0) {
                Send(pipe, SaveBegins);
                sync->Save(folder.Get());
                history->MarkSaved();
                autosave->Discard();
            } else if (edit - lastWrite >= Interval) {
                // A tick that writes: the parent hears that it begins.
                Send(pipe, SaveBegins);
                if (!autosave->Tick(edit))
                    _exit(4);
                lastWrite = edit;
            } else if (autosave->Tick(edit)) {
                _exit(5);  // written within the interval
            }
            Send(pipe, edit);
        }
    } catch (...) {
        _exit(2);
    }
}

// The newest edit the child reported finished, and whether the kill came after a write had
// begun and before the edit that wrote it was reported.
struct Outcome {
    int32_t lastEdit = 0;
    bool insideWrite = false;
};

bool ReadMessage(int pipe, int32_t& message)
{
    return read(pipe, &message, sizeof message) == static_cast<ssize_t>(sizeof message);
}

// Reads until the kill moment, kills, and drains what the child had sent.
Outcome KillChild(pid_t child, int pipe, int editsBefore, bool atAWrite)
{
    Outcome outcome;
    int32_t message = 0;
    bool killed = false;
    while (!killed && ReadMessage(pipe, message)) {
        if (message == SaveBegins) {
            outcome.insideWrite = true;
            killed = atAWrite && outcome.lastEdit >= editsBefore;
        } else {
            outcome.insideWrite = false;
            outcome.lastEdit = message;
            killed = !atAWrite && outcome.lastEdit >= editsBefore;
        }
        if (killed)
            kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child died of the kill, status " << status;
    while (ReadMessage(pipe, message)) {
        outcome.insideWrite = message == SaveBegins;
        if (message != SaveBegins)
            outcome.lastEdit = message;
    }
    return outcome;
}

TEST(AutosaveKill, AProcessKilledAtAnyMomentLeavesFilesThatLoadAndLosesNoEditOlderThanTheInterval)
{
    std::mt19937 random(45);
    int insideWrites = 0;
    for (int round = 0; round < 50; ++round) {
        Testing::TempFolder temp;
        const int editsBefore = std::uniform_int_distribution<int>(1, 150)(random);
        const bool atAWrite = round % 2 == 1;
        int pipes[2];
        ASSERT_EQ(pipe(pipes), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipes[0]);
            EditUntilKilled(temp.Path(), pipes[1]);
        }
        close(pipes[1]);
        const Outcome outcome = KillChild(child, pipes[0], editsBefore, atAWrite);
        close(pipes[0]);
        insideWrites += outcome.insideWrite ? 1 : 0;
        ASSERT_GE(outcome.lastEdit, 1) << "round " << round;

        Managed<Utils::ProbeProxy> probes(new Utils::ProbeProxy());
        Managed<IO::NativeFileSystem> folder(IO::NativeFileSystem::Create((temp.Path() + "/").c_str()));
        Managed<SyncData> project = NewProject(probes.Get());
        ASSERT_NO_THROW(project->Load(folder.Get())) << "round " << round;
        Managed<SyncData> restored = NewProject(probes.Get());
        Managed<Utils::Studio::History> history(new Utils::Studio::History());
        Managed<Utils::Studio::Autosave> autosave(new Utils::Studio::Autosave(restored.Get(), history.Get()));
        autosave->SetFolder(folder.Get());
        if (autosave->Exists()) {
            Managed<SyncData> kept = NewProject(probes.Get());
            ASSERT_NO_THROW(kept->LoadFrom(folder.Get(), Utils::Studio::Autosave::FileName)) << "round " << round;
        }
        if (autosave->IsNewerThanProject())
            ASSERT_NO_THROW(autosave->Restore()) << "round " << round;
        else
            restored->Load(folder.Get());

        Utils::Studio::Pattern* pattern = restored->GetBlock(0)->GetPattern(0);
        for (int32_t edit = 1; edit <= outcome.lastEdit - Interval; ++edit) {
            Utils::Studio::Key key;
            ASSERT_TRUE(pattern->GetKey(edit, key)) << "round " << round << ": edit " << edit << " of " << outcome.lastEdit
                                                     << " is lost";
            ASSERT_EQ(key.rightValue, float(edit));
        }
    }
    RecordProperty("KillsInsideAWrite", insideWrites);
    EXPECT_GT(insideWrites, 5) << "kills inside a write of the project or the autosave";
}

}  // namespace autosave_kill_test
