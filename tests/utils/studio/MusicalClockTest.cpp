// The Studio's clock: musical conversions at a tempo, and time kept against a clock the test
// sets, with the music following through a recording transport.
#include "utils/studio/MusicalClock.h"

#include "support/Expect.h"
#include "support/StudioClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace musical_clock_test {

using namespace Nimbrel;
using Testing::RecordingTransport;
using Testing::StudioTestClock;
using Testing::StudioTestSeconds;
using Utils::Studio::MusicalClock;
using Calls = std::vector<std::string>;

class MusicalClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StudioTestSeconds() = 100.0;
        clock.SetTransport(&music);
    }
    MusicalClock clock{&StudioTestClock};
    RecordingTransport music;
};

TEST_F(MusicalClockTest, ConversionsAt140BeatsPerMinute)
{
    EXPECT_EQ(clock.GetTempo(), 140.0);
    // 1.5 s at 140 bpm is 3.5 beats.
    EXPECT_DOUBLE_EQ(clock.SecondsToBeats(1.5), 3.5);
    EXPECT_DOUBLE_EQ(clock.SecondsToBars(1.5), 0.875);
    EXPECT_DOUBLE_EQ(clock.SecondsToTicks(1.5), 14.0);
    EXPECT_DOUBLE_EQ(clock.SecondsToQticks(1.5), 56.0);
    EXPECT_NEAR(clock.QticksToSeconds(1.0), 60.0 / (140.0 * 16.0), 1e-15);
    struct Back {
        double (MusicalClock::*to)(double) const;
        double (MusicalClock::*from)(double) const;
    };
    const Back inverses[] = {{&MusicalClock::SecondsToBeats, &MusicalClock::BeatsToSeconds},
                             {&MusicalClock::SecondsToBars, &MusicalClock::BarsToSeconds},
                             {&MusicalClock::SecondsToTicks, &MusicalClock::TicksToSeconds},
                             {&MusicalClock::SecondsToQticks, &MusicalClock::QticksToSeconds}};
    for (const Back& pair : inverses)
        EXPECT_NEAR((clock.*pair.from)((clock.*pair.to)(7.25)), 7.25, 1e-12);
}

TEST_F(MusicalClockTest, TempoChangesTheQtickTimeOfTheSameSeconds)
{
    clock.SetTime(1.5);
    clock.SetTempo(120.0);
    EXPECT_DOUBLE_EQ(clock.GetTimeQticks(), 48.0);
    clock.SetTimeQticks(64.0);
    EXPECT_DOUBLE_EQ(clock.GetTime(), 2.0);
}

TEST_F(MusicalClockTest, TempoThatIsNotAPositiveNumberIsRefused)
{
    for (double bpm : {0.0, -140.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW_MESSAGE(clock.SetTempo(bpm),
                             "Studio::Root::SetTempo(): The tempo must be a positive number of beats per minute");
        EXPECT_EQ(clock.GetTempo(), 140.0);
    }
}

TEST_F(MusicalClockTest, TimeRunsWithTheClockFromWhereItWasSet)
{
    clock.SetTime(4.0);
    StudioTestSeconds() += 2.5;
    clock.Advance();
    EXPECT_DOUBLE_EQ(clock.GetTime(), 6.5);
    EXPECT_EQ(music.calls, Calls({"Seek 4"}));
}

TEST_F(MusicalClockTest, TimeBeforeZeroSeeksZero)
{
    for (double seconds : {-3.0, -0.0001, std::numeric_limits<double>::quiet_NaN()}) {
        music.calls.clear();
        clock.SetTime(seconds);
        EXPECT_EQ(clock.GetTime(), 0.0);
        EXPECT_EQ(music.calls, Calls({"Seek 0"}));
        StudioTestSeconds() += 1.0;
        clock.Advance();
        EXPECT_DOUBLE_EQ(clock.GetTime(), 1.0) << "counting restarts at 0";
    }
}

TEST_F(MusicalClockTest, PauseFreezesTimeAndPlayResumesFromThere)
{
    clock.SetTime(10.0);
    clock.Pause();
    EXPECT_TRUE(clock.IsPaused());
    StudioTestSeconds() += 5.0;
    clock.Advance();
    EXPECT_DOUBLE_EQ(clock.GetTime(), 10.0);

    clock.Play();
    EXPECT_FALSE(clock.IsPaused());
    EXPECT_EQ(music.calls, Calls({"Seek 10", "Stop", "Play"})) << "resume plays on without a seek";
    StudioTestSeconds() += 1.0;
    clock.Advance();
    EXPECT_DOUBLE_EQ(clock.GetTime(), 11.0);
}

TEST_F(MusicalClockTest, WithoutATransportTheClockStillRuns)
{
    clock.SetTransport(nullptr);
    clock.SetTime(2.0);
    clock.Pause();
    clock.Play();
    StudioTestSeconds() += 1.0;
    clock.Advance();
    EXPECT_DOUBLE_EQ(clock.GetTime(), 3.0);
    EXPECT_TRUE(music.calls.empty());
}

// Music heard at `rate` seconds per clock second from `heard` at clock reading `since`, told
// with an error that alternates by `jitter` as a sound device's passes make it.
class HeardMusic : public RecordingTransport {
public:
    bool GetHeardPosition(double& seconds, double& at) const override
    {
        if (!known)
            return false;
        at = StudioTestSeconds() - 0.004;  // as of a pass a little earlier
        seconds = heard + (at - since) * rate + (++asked % 2 ? jitter : -jitter);
        return true;
    }
    bool known = true;
    double heard = 0.0;
    double since = 0.0;
    double rate = 1.0;
    double jitter = 0.0;
    mutable int asked = 0;
};

class MusicalClockFollowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StudioTestSeconds() = 100.0;
        clock.SetTransport(&music);
    }
    // Advances frame by frame at 60 Hz for `seconds`; checks that each step runs forward by
    // the frame time within `share` of it, and returns how far the clock is from the music.
    double Run(double seconds, double share)
    {
        const double frame = 1.0 / 60.0;
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            const double before = clock.GetTime();
            StudioTestSeconds() += frame;
            clock.Advance();
            const double step = clock.GetTime() - before;
            if (std::abs(step - frame) > frame * share + 1e-12) {
                ADD_FAILURE() << "frame " << i << " stepped " << step << " s";
                break;
            }
        }
        return clock.GetTime() - (music.heard + (StudioTestSeconds() - music.since) * music.rate);
    }
    MusicalClock clock{&StudioTestClock};
    HeardMusic music;
};

TEST_F(MusicalClockFollowTest, AClockOffTheMusicCatchesUpWithinAFewFramesWithoutRunningBackwards)
{
    // The music is heard a little later than the seek that set the clock (or earlier).
    for (double late : {0.035, 0.010, -0.020}) {
        SCOPED_TRACE(testing::Message() << "music late by " << late);
        clock.SetTime(20.0);
        music.heard = 20.0 - late;
        music.since = StudioTestSeconds();
        EXPECT_LT(std::abs(Run(0.1, MusicalClock::MaxPull)), 1.0 / 60.0) << "still a frame off after 100 ms";
        EXPECT_LT(std::abs(Run(0.3, MusicalClock::MaxPull)), 0.001);
    }
}

TEST_F(MusicalClockFollowTest, JitterIsSmoothedAndDriftFollowedOverFiveMinutes)
{
    clock.SetTime(0.0);
    music.since = StudioTestSeconds();
    music.rate = 1.0005;  // a sound card's clock 0.05 % fast
    music.jitter = 0.004;
    EXPECT_LT(std::abs(Run(300.0, 0.2)), 0.003);
}

TEST_F(MusicalClockFollowTest, MusicFarAheadIsJumpedToAndWithoutPositionTheClockRunsOn)
{
    clock.SetTime(5.0);
    music.heard = 6.0;
    music.since = StudioTestSeconds();
    StudioTestSeconds() += 0.02;
    clock.Advance();
    EXPECT_NEAR(clock.GetTime(), 6.02, 1e-9);

    music.known = false;
    StudioTestSeconds() += 0.5;
    clock.Advance();
    EXPECT_NEAR(clock.GetTime(), 6.52, 1e-9);

    // Paused, the music's position does not move the clock.
    music.known = true;
    clock.Pause();
    StudioTestSeconds() += 1.0;
    clock.Advance();
    EXPECT_NEAR(clock.GetTime(), 6.52, 1e-9);
}

// Music that repeats a loop by itself, sample-exactly: heard positions past the loop's end are
// back inside it.
class LoopingMusic : public HeardMusic {
public:
    bool SetLoop(double start, double end) override
    {
        loopStart = start;
        loopEnd = end;
        return true;
    }
    bool GetHeardPosition(double& seconds, double& at) const override
    {
        if (!HeardMusic::GetHeardPosition(seconds, at))
            return false;
        if (loopEnd > loopStart && seconds >= loopEnd)
            seconds = loopStart + std::fmod(seconds - loopStart, loopEnd - loopStart);
        return true;
    }
    double loopStart = 0.0;
    double loopEnd = 0.0;
};

// Round a loop of 2 seconds the music repeats: the clock goes back as the Studio root sends it
// (MoveTime when a frame passes the end), seeks nothing, and neither the music nor the clock
// running a little ahead of the other at the seam makes a frame's step jump.
TEST(MusicalClockLoopTest, TheClockGoesRoundALoopTheMusicRepeatsWithoutSeekOrJump)
{
    StudioTestSeconds() = 100.0;
    MusicalClock plain{&StudioTestClock};
    RecordingTransport recording;
    plain.SetTransport(&recording);
    plain.SetLoop(8.0, 10.0);
    EXPECT_FALSE(plain.LoopsInTransport()) << "a transport that cannot loop leaves it to the clock";

    for (double late : {0.03, -0.03}) {
        SCOPED_TRACE(testing::Message() << "music late by " << late);
        MusicalClock clock{&StudioTestClock};
        LoopingMusic music;
        clock.SetTransport(&music);
        clock.SetLoop(8.0, 10.0);
        ASSERT_TRUE(clock.LoopsInTransport());
        EXPECT_EQ(music.loopStart, 8.0);
        EXPECT_EQ(music.loopEnd, 10.0);
        clock.SetTime(9.5);
        music.heard = 9.5 - late;
        music.since = StudioTestSeconds();
        music.calls.clear();
        const double frame = 1.0 / 60.0;
        for (int i = 0; i < 180; ++i) {
            const double before = clock.GetTime();
            StudioTestSeconds() += frame;
            clock.Advance();
            if (clock.GetTime() >= 10.0)
                clock.MoveTime(clock.GetTime() - 2.0);
            double step = clock.GetTime() - before;
            if (step < -1.0)
                step += 2.0;
            ASSERT_NEAR(step, frame, frame * MusicalClock::MaxPull + 1e-9) << "frame " << i;
            ASSERT_GE(clock.GetTime(), 8.0);
        }
        double heard = 0.0;
        double at = 0.0;
        ASSERT_TRUE(music.GetHeardPosition(heard, at));
        const double off = std::remainder(clock.GetTime() - (heard + StudioTestSeconds() - at), 2.0);
        EXPECT_LT(std::abs(off), 0.002);
        EXPECT_TRUE(music.calls.empty()) << music.calls.front();
    }
}

}  // namespace musical_clock_test
