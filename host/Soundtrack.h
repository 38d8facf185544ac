#pragma once
// Soundtrack: the music as the host plays it: the outlet that plays it on the Application's
// sound device, the analyser that listens to what is heard (the audio.* probes) and the
// Studio clock that follows it.
//
// Play starts the music at the Studio clock's time; the host sets that time first, so the
// first thing heard is it. When the music file is reloaded, Follow plays the new music from
// where the clock is (paused if the clock is), with a new outlet and analyser. The soundtrack
// holds a reference to the music it plays: the outlet reads it on a thread of its own, and a
// reload would otherwise free it under that thread. The Studio's waveform strips read a
// decoder of the music file of their own (the presentation's music file, loaded privately);
// when that fails they show the beat grid alone.

#include "core/Managed.h"
#include "utils/audio/Analyser.h"
#include "utils/audio/Outlet.h"
#include "utils/audio/Stream.h"

#include <memory>

namespace Nimbrel::Utils {
class Application;
namespace Studio {
class Root;
}
}  // namespace Nimbrel::Utils

namespace host {

class Soundtrack {
public:
    // The Application and the root must outlive the soundtrack.
    Soundtrack(Nimbrel::Utils::Application& application, Nimbrel::Utils::Studio::Root& root,
               Nimbrel::Utils::Audio::Stream* music);
    // The clock lets go of the outlet first; the analyser goes before the outlet it reads.
    ~Soundtrack();
    Soundtrack(const Soundtrack&) = delete;
    Soundtrack& operator=(const Soundtrack&) = delete;

    void Play();
    // Plays `music` from the clock's time unless it is the music playing; false when it was.
    bool Follow(Nimbrel::Utils::Audio::Stream* music);
    // Once a frame, after the Studio's frame: the analyser's probes for the next one.
    void Update(double frameSeconds);

    Nimbrel::Utils::Audio::Stream* GetMusic() const { return music.Get(); }
    Nimbrel::Utils::Audio::Outlet* GetOutlet() const { return outlet.get(); }

private:
    void Open(Nimbrel::Utils::Audio::Stream* music);
    void Close();

    Nimbrel::Utils::Application& application;
    Nimbrel::Utils::Studio::Root& root;
    Nimbrel::Managed<Nimbrel::Utils::Audio::Stream> music;
    std::unique_ptr<Nimbrel::Utils::Audio::Outlet> outlet;
    Nimbrel::Managed<Nimbrel::Utils::Audio::Analyser> analyser;
};

}  // namespace host
