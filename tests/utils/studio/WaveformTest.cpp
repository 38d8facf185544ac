// The music in sight: a track with loud clicks on known beats, encoded by our Vorbis writer and
// decoded privately as the host does, has its waveform's peaks on those beats; the strips of the
// Sequencer and the Tracker show them on their time axes with the beat grid; a frame never waits
// for the decoding; a steady frame with the strips shown allocates nothing.
#include "utils/studio/Waveform.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "utils/audio/Stream.h"
#include "utils/gui/Slider.h"
#include "utils/studio/Sequencer.h"
#include "utils/studio/SyncData.h"
#include "utils/studio/Tracker.h"
#include "utils/studio/WaveformStrip.h"

#include "support/AllocationWatch.h"
#include "support/MemoryFileSystem.h"
#include "support/WaitFor.h"

#include "ClickMusic.h"
#include "StudioRootFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace studio_waveform_test {

using namespace Nimbrel;
using Utils::Studio::Waveform;
using Utils::Studio::WaveformStrip;

using Testing::ClickMusic::Beats;
using Testing::ClickMusic::BeatSeconds;
using Testing::ClickMusic::Rate;
using Testing::ClickMusic::Tempo;
constexpr double MusicSeconds = Testing::ClickMusic::Seconds;

// Holds its first read until released, then ends: decoding that takes as long as the test says.
class GatedStream : public Utils::Audio::Stream {
public:
    bool IsReadable() const override { return true; }
    int ReadSamples(float*, int) override
    {
        std::unique_lock<std::mutex> guard(lock);
        opened.wait(guard, [this] { return released; });
        return 0;
    }
    void LetGo()
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        opened.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable opened;
    bool released = false;
};

TEST(WaveformTest, ThePeaksOfAMusicWithClicksFallOnItsBeats)
{
    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    Managed<Utils::Audio::Stream> music(Testing::ClickMusic::Open(files.Get()));
    Managed<Waveform> waveform(new Waveform(music.Get()));
    ASSERT_TRUE(Testing::WaitFor([&] { return waveform->GetStatus() != Waveform::StatusDecoding; }));
    ASSERT_EQ(waveform->GetStatus(), Waveform::StatusReady) << waveform->GetError().CStr();
    EXPECT_EQ(waveform->GetSampleRate(), Rate);
    EXPECT_NEAR(waveform->GetDuration(), MusicSeconds, 1.0 / Rate);
    EXPECT_EQ(waveform->GetBinCount(), static_cast<int>(std::ceil(MusicSeconds * Rate / Waveform::BinFrames)));
    for (int beat = 0; beat < Beats; ++beat) {
        const double at = beat * BeatSeconds;
        EXPECT_GT(waveform->GetPeak(at, at + 0.012), 0.5f) << "beat " << beat;
        EXPECT_LT(waveform->GetPeak(at + 0.06, at + BeatSeconds - 0.06), 0.15f) << "after beat " << beat;
    }
    EXPECT_EQ(waveform->GetPeak(MusicSeconds + 1.0, MusicSeconds + 2.0), 0.0f) << "past the end";
    EXPECT_EQ(waveform->GetPeak(-2.0, -1.0), 0.0f) << "before the start";
}

TEST(WaveformTest, AStreamThatFailsEndsInItsMessageAndTheDestructorStopsADecodingInProgress)
{
    Managed<Utils::Audio::Stream> unreadable(new Utils::Audio::Stream());
    Managed<Waveform> failed(new Waveform(unreadable.Get()));
    ASSERT_TRUE(Testing::WaitFor([&] { return failed->GetStatus() != Waveform::StatusDecoding; }));
    EXPECT_EQ(failed->GetStatus(), Waveform::StatusFailed);
    EXPECT_STREQ(failed->GetError().CStr(), "Audio::Stream is not readable");
    EXPECT_EQ(failed->GetBins(), nullptr);
    EXPECT_EQ(failed->GetPeak(0.0, 1.0), 0.0f);

    Managed<GatedStream> gated(new GatedStream());
    Managed<Waveform> waiting(new Waveform(gated.Get()));
    EXPECT_EQ(waiting->GetStatus(), Waveform::StatusDecoding);
    EXPECT_EQ(waiting->GetBinCount(), 0);
    gated->LetGo();
    waiting.Set(nullptr);  // joins the worker
}

class WaveformStudioTest : public Testing::StudioRootTest {
protected:
    void Frame()
    {
        Testing::GuiTestTime() += 0.05;
        root->Frame();
    }
    Managed<Testing::MemoryFileSystem> files{new Testing::MemoryFileSystem()};
};

// The strips map time as their windows do: the Sequencer's pixel of a qtick is ToPixels, the
// Tracker's row r lies r x 12 pixels down. Every beat shows its click and its grid line; the
// strip shows the grid alone while the music is still decoding, and the frame does not wait.
TEST_F(WaveformStudioTest, TheSequencerAndTheTrackerShowTheClicksOnTheirBeats)
{
    root->SetTempo(Tempo);
    root->Pause();
    Managed<GatedStream> gated(new GatedStream());
    root->SetMusic(gated.Get());
    Utils::Studio::Sequencer* sequencer = root->OpenSequencer();
    sequencer->GetZoomBar()->SetValue(90.0f);  // 15 pixels a beat
    Frame();
    Frame();
    WaveformStrip* strip = sequencer->GetWaveformStrip();
    EXPECT_FALSE(strip->ShowsWaveform()) << "nothing to show while decoding";
    EXPECT_GT(strip->GetGridLineCount(), 20) << "the grid shows at once";
    gated->LetGo();

    Managed<Utils::Audio::Stream> music(Testing::ClickMusic::Open(files.Get()));
    root->SetMusic(music.Get());
    ASSERT_TRUE(Testing::WaitFor([&] { return root->GetWaveform()->IsReady(); }));
    Frame();
    ASSERT_TRUE(strip->ShowsWaveform());
    const auto loudest = [](WaveformStrip* shown, double pixel) {
        float peak = 0.0f;
        for (int p = static_cast<int>(std::floor(pixel)) - 1; p <= static_cast<int>(std::ceil(pixel)) + 1; ++p)
            peak = std::max(peak, shown->GetShownPeak(p));
        return peak;
    };
    for (int beat = 0; beat < Beats; ++beat) {
        const double x = sequencer->ToPixels(16.0 * beat);
        EXPECT_GT(loudest(strip, x), 0.5f) << "beat " << beat << " at pixel " << x;
        EXPECT_LT(loudest(strip, x + 7.0), 0.15f) << "between beats " << beat << " and " << beat + 1;
        ASSERT_GT(strip->GetGridLineCount(), beat);
        EXPECT_EQ(strip->GetGridLinePixel(beat), std::lround(x)) << "grid line of beat " << beat;
    }
    EXPECT_EQ(loudest(strip, sequencer->ToPixels(16.0 * (Beats + 2))), 0.0f) << "past the music's end";

    // The Tracker on a block starting at beat 2, a beat a row: beat k on row k - 2.
    Utils::Studio::SyncData* sync = root->GetSyncData();
    Utils::Studio::TrackGroup* group = sync->GetTrackGroup(sync->AddTrackGroup(".g"));
    group->AddTrack(sync->GetTrack(sync->AddTrack(".g.x")));
    Utils::Studio::Block* block = sync->GetBlock(sync->CreateBlock(32, 16 * 16, group));
    root->OpenTracker();
    auto* tracker = static_cast<Utils::Studio::Tracker*>(root->GetTracker());
    tracker->EditBlock(block);
    tracker->SetResolution(16);
    Frame();
    Frame();
    WaveformStrip* rows = tracker->GetWaveformStrip();
    ASSERT_TRUE(rows->ShowsWaveform());
    ASSERT_EQ(tracker->GetFirstRow(), 0);
    for (int beat = 2; beat < Beats; ++beat) {
        const double y = (beat - 2) * Utils::Studio::Tracker::CellHeight;
        EXPECT_GT(loudest(rows, y), 0.5f) << "beat " << beat;
        EXPECT_LT(loudest(rows, y + 6.0), 0.15f) << "after beat " << beat;
    }
}

TEST_F(WaveformStudioTest, ASteadyFrameWithBothStripsShownAllocatesNothing)
{
    if (!Testing::AllocationWatch::Available())
        GTEST_SKIP() << "no allocation hooks without AddressSanitizer";
    auto* studio = MakeDeviceRoot(20000);
    studio->SetTempo(Tempo);
    Managed<Utils::Audio::Stream> music(Testing::ClickMusic::Open(files.Get()));
    studio->SetMusic(music.Get());
    Utils::Studio::Sequencer* sequencer = studio->OpenSequencer();
    studio->OpenTracker();
    ASSERT_TRUE(Testing::WaitFor([&] { return studio->GetWaveform()->IsReady(); }));
    for (int warm = 0; warm < 3; ++warm) {
        Testing::StudioTestSeconds() += 0.02;
        studio->Frame();
    }
    WaveformStrip* strips[] = {sequencer->GetWaveformStrip(), static_cast<Utils::Studio::Tracker*>(studio->GetTracker())->GetWaveformStrip()};
    for (WaveformStrip* strip : strips)
        ASSERT_TRUE(strip->ShowsWaveform());
    {
        // Playing, and with every other frame's strips told of another view first, so that
        // the frame rebuilds them.
        Testing::AllocationWatch allocations;
        for (int i = 0; i < 20; ++i) {
            if (i % 2)
                for (WaveformStrip* strip : strips)
                    strip->SetView(studio->GetWaveform(), 1.0 + i, 0.01, Tempo);
            Testing::StudioTestSeconds() += 0.02;
            Testing::GuiTestTime() += 0.05;
            studio->Frame();
        }
        EXPECT_EQ(allocations.AllocationCount(), 0u);
    }
    studio->Close();
    Utils::GUI::Widget::Collect();
}

}  // namespace studio_waveform_test
