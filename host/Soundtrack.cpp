/*
 * Builds the music's playback chain, a shared stream, an outlet on the sound device, an analyser
 * reading the outlet and the Studio clock timed by the outlet, tears it down in reverse, and
 * rebuilds it when the watch hands over a different music object.
 */
#include "Soundtrack.h"

#include "Presentation.h"

#include "core/Exception.h"
#include "utils/Application.h"
#include "utils/ResourceProxy.h"
#include "utils/studio/Root.h"

#include <algorithm>

namespace host {

using namespace Nimbrel;

Soundtrack::Soundtrack(Utils::Application& application, Utils::Studio::Root& root, Utils::Audio::Stream* music)
    : application(application), root(root)
{
    Open(music);
}

Soundtrack::~Soundtrack()
{
    Close();
}

void Soundtrack::Open(Utils::Audio::Stream* stream)
{
    music = Share(stream);
    outlet = std::make_unique<Utils::Audio::Outlet>(stream, application.GetSoundDevice(), 4096);
    analyser.Set(new Utils::Audio::Analyser(outlet.get(), application.GetProbeProxy()));
    analyser->SetTempo(root.GetTempo());
    root.SetTimeSource(outlet.get());
    try {
        // A private load that fails, or that yields something other than a stream, leaves the
        // Studio with no music of its own.
        Managed<Object> own(application.GetResourceProxy()->GetPrivate(Utils::ResourceType::AudioStream, Presentation::MusicFile));
        root.SetMusic(dynamic_cast<Utils::Audio::Stream*>(own.Get()));
    } catch (const Exception&) {
        root.SetMusic(nullptr);
    }
}

void Soundtrack::Close()
{
    root.SetTimeSource(nullptr);
    analyser.Set(nullptr);
    outlet.reset();
    music.Set(nullptr);
}

void Soundtrack::Play()
{
    outlet->Play();
}

bool Soundtrack::Follow(Utils::Audio::Stream* stream)
{
    if (stream == music.Get())
        return false;
    // The time is read before Close, which detaches the clock from the outlet it was timed by.
    const double at = root.GetTime();
    Close();
    Open(stream);
    // The new outlet is sought to the clock's time before it plays.
    root.SetTime(at);
    if (!root.IsPaused())
        outlet->Play();
    return true;
}

void Soundtrack::Update(double frameSeconds)
{
    // A negative frame time feeds the analyser 0 s and a very long one at most 10 s.
    analyser->Update(std::clamp(frameSeconds, 0.0, 10.0));
}

}  // namespace host
