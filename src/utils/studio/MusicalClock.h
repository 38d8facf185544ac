#pragma once
// Studio::MusicalClock: the presentation's time in seconds and in musical units at a tempo.
//
// A bar is 4 beats, a beat 4 ticks, a tick 4 qticks (16 qticks a beat); every conversion is in
// 64-bit floating point. While paused the time stays where it was. SetTime jumps, and the
// transport (the music, when one is set) follows through Seek, Play and Stop; Play resumes
// both where they were paused, without a seek.
//
// While playing, the time follows the music whenever the transport tells where it is heard
// (Transport::GetHeardPosition): each Advance runs the time on by the platform clock, then
// pulls it toward the heard position by a share of the difference (the share of
// FollowSeconds that has passed), at most MaxPull of the step either way, so the time never
// runs backwards and a frame's step never differs from the clock's by more than half of it;
// the music running ahead by more than JumpSeconds is jumped to. The heard position jitters
// with the sound device's buffers; the pull averages that out. Without a heard position
// (no music, not started, a seek not yet heard, past the end) the time runs on the platform
// clock from where it is.
//
// A loop (SetLoop) is handed to the transport, which may repeat it by itself, sample-exactly
// (LoopsInTransport); the clock then goes back with MoveTime, which seeks nothing, and reads a
// heard position on the other side of the loop's seam as the same place one loop length on, so
// that neither one running a little ahead of the other at the seam makes the time jump.
//
// The platform clock can be replaced, so a test decides how much time has passed; the
// transport's positions are on the same clock. Main thread only.

#include "utils/audio/Transport.h"

namespace Nimbrel::Utils::Studio {

class MusicalClock {
public:
    using ClockFunction = double (*)();

    static constexpr double FollowSeconds = 0.05;
    static constexpr double MaxPull = 0.5;
    static constexpr double JumpSeconds = 0.25;

    // Reads GetSeconds() unless a clock is given; time 0, playing, 140 beats per minute.
    explicit MusicalClock(ClockFunction clock = nullptr);

    // Throws "Studio::Root::SetTempo(): The tempo must be a positive number of beats per
    // minute" for anything else, which would make every conversion divide by zero or worse.
    void SetTempo(double bpm);
    double GetTempo() const { return tempo; }
    // Borrowed; null for none.
    // The loop set so far is handed to the new transport.
    void SetTransport(Audio::Transport* transport);
    Audio::Transport* GetTransport() const { return transport; }

    double GetTime() const { return time; }
    double GetTimeQticks() const { return SecondsToQticks(time); }
    // Times below 0 (and NaN) become 0. Restarts the count from the clock and seeks the
    // transport.
    void SetTime(double seconds);
    void SetTimeQticks(double qticks) { SetTime(QticksToSeconds(qticks)); }
    // Moves the time without telling the transport, which is there already (a loop it repeats
    // by itself). Below 0 becomes 0.
    void MoveTime(double seconds);
    // The loop in seconds, handed to the transport; end <= start for none.
    void SetLoop(double startSeconds, double endSeconds);
    double GetLoopStart() const { return loopStart; }
    double GetLoopEnd() const { return loopEnd; }
    // Whether the transport repeats the loop by itself.
    bool LoopsInTransport() const { return transport && transportLoops; }
    // Freezes the time and stops the transport.
    void Pause();
    // Continues from the frozen time and plays the transport, which resumes where it paused.
    void Play();
    bool IsPaused() const { return paused; }
    // Takes the time from the clock, or the music, unless paused; once per frame.
    void Advance();
    // Seconds on the clock this one reads.
    double Now() const { return clock(); }

    double SecondsToBeats(double seconds) const { return seconds * tempo / 60.0; }
    double BeatsToSeconds(double beats) const { return beats / (tempo / 60.0); }
    double SecondsToBars(double seconds) const { return SecondsToBeats(seconds) / 4.0; }
    double BarsToSeconds(double bars) const { return BeatsToSeconds(bars * 4.0); }
    double SecondsToTicks(double seconds) const { return SecondsToBeats(seconds) * 4.0; }
    double TicksToSeconds(double ticks) const { return BeatsToSeconds(ticks / 4.0); }
    double SecondsToQticks(double seconds) const { return SecondsToBeats(seconds) * 16.0; }
    double QticksToSeconds(double qticks) const { return BeatsToSeconds(qticks / 16.0); }

private:
    ClockFunction clock;
    Audio::Transport* transport = nullptr;
    double time = 0.0;
    double clockStart;
    double lastAdvance;  // the clock's reading at the last Advance, SetTime or Play
    double tempo = 140.0;
    bool paused = false;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    bool transportLoops = false;
};

}  // namespace Nimbrel::Utils::Studio
