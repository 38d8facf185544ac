#pragma once
// Utils::Audio::Transport: what a clock that follows music asks of the player. The Outlet is
// one; tests put a recording transport in its place.
//
// GetHeardPosition tells where the music is heard: `seconds` of it come out of the speakers
// at `at` on the process clock, and it runs on in real time from there while it plays. A
// player that cannot tell, or is paused, not started, past its end or has a seek not yet
// heard, returns false and sets nothing.

namespace Nimbrel::Utils::Audio {

class Transport {
public:
    virtual ~Transport() = default;
    virtual void Play() = 0;
    // Pauses; Play resumes where it stopped.
    virtual void Stop() = 0;
    virtual void Seek(double seconds) = 0;
    // Repeats [start, end) seconds whenever playback reaches end from inside it, with no gap
    // and no repeated sample; end <= start ends the loop. True when the player does so; false
    // (the default) leaves the caller to seek back itself.
    virtual bool SetLoop(double startSeconds, double endSeconds)
    {
        (void)startSeconds;
        (void)endSeconds;
        return false;
    }
    virtual bool GetHeardPosition(double& seconds, double& at) const
    {
        (void)seconds;
        (void)at;
        return false;
    }
};

}  // namespace Nimbrel::Utils::Audio
