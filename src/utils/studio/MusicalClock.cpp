/*
 * Turns platform clock readings into presentation time. While the time runs freely, it is now
 * minus clockStart. SetTime, Play, MoveTime and each pulled Advance move clockStart, so that this
 * stays true. lastAdvance holds the previous reading, so Advance can measure each frame's step.
 * Seeks, Play, Pause and the loop are passed on to the transport when one is set.
 */
#include "utils/studio/MusicalClock.h"

#include "core/Exception.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace Nimbrel::Utils::Studio {

// clock is declared before clockStart, so this->clock() already holds the default function when a
// null one was passed.
MusicalClock::MusicalClock(ClockFunction clock)
    : clock(clock ? clock : &GetSeconds), clockStart(this->clock()), lastAdvance(clockStart)
{
}

void MusicalClock::SetTempo(double bpm)
{
    // Written as !(bpm > 0.0), the test also rejects NaN.
    if (!(bpm > 0.0) || !std::isfinite(bpm))
        throw Exception("Studio::Root::SetTempo(): The tempo must be a positive number of beats per minute");
    tempo = bpm;
}

void MusicalClock::SetTime(double seconds)
{
    // NaN fails the comparison and becomes 0, like negative times.
    if (!(seconds > 0.0))
        seconds = 0.0;
    lastAdvance = clock();
    clockStart = lastAdvance - seconds;
    time = seconds;
    if (transport)
        transport->Seek(seconds);
}

void MusicalClock::SetTransport(Audio::Transport* source)
{
    transport = source;
    // transportLoops is true only when the transport takes the loop and the loop is not empty.
    transportLoops = transport && transport->SetLoop(loopStart, loopEnd) && loopEnd > loopStart;
}

void MusicalClock::MoveTime(double seconds)
{
    if (!(seconds > 0.0))
        seconds = 0.0;
    // The anchor is lastAdvance rather than a new clock reading, so the next Advance still
    // measures its step from the last frame.
    clockStart = lastAdvance - seconds;
    time = seconds;
}

void MusicalClock::SetLoop(double startSeconds, double endSeconds)
{
    // An empty, reversed, negative or NaN loop becomes (0, 0), meaning no loop.
    if (!(endSeconds > startSeconds) || !(startSeconds >= 0.0))
        startSeconds = endSeconds = 0.0;
    loopStart = startSeconds;
    loopEnd = endSeconds;
    transportLoops = transport && transport->SetLoop(loopStart, loopEnd) && loopEnd > loopStart;
}

void MusicalClock::Pause()
{
    paused = true;
    if (transport)
        transport->Stop();
}

void MusicalClock::Play()
{
    paused = false;
    lastAdvance = clock();
    clockStart = lastAdvance - time;
    if (transport)
        transport->Play();
}

void MusicalClock::Advance()
{
    const double now = clock();
    const double step = now - lastAdvance;
    lastAdvance = now;
    if (paused)
        return;
    double heard = 0.0;
    double at = 0.0;
    if (transport && transport->GetHeardPosition(heard, at) && std::isfinite(heard) && std::isfinite(at) &&
        step >= 0.0) {
        const double ran = time + step;
        // behind is the heard position now minus where the time would run to. With time 10, a step
        // of 0.016 and the music heard now at 10.036, behind is 0.02.
        double behind = heard + (now - at) - ran;
        // Both inside a loop the transport repeats: the shorter way round its seam.
        const double length = loopEnd - loopStart;
        const double heardNow = heard + (now - at);
        if (LoopsInTransport() && ran >= loopStart && ran <= loopEnd && heardNow >= loopStart &&
            heardNow <= loopEnd + JumpSeconds) {
            // remainder takes the shorter way round the seam: with a loop length of 8, a behind of
            // -7.98 becomes 0.02.
            behind = std::remainder(behind, length);
        }
        double next;
        if (behind > JumpSeconds) {
            next = ran + behind;
        } else {
            // Continuing the example: 0.02 × (0.016 / 0.05) gives a pull of 0.0064, inside the
            // ±0.008 clamp, so the time becomes 10.0224. The max with time keeps the time from
            // going backwards.
            const double pull = behind * std::min(1.0, step / FollowSeconds);
            next = std::max(time, ran + std::clamp(pull, -MaxPull * step, MaxPull * step));
        }
        time = next;
        clockStart = now - time;
        return;
    }
    time = now - clockStart;
}

}  // namespace Nimbrel::Utils::Studio
