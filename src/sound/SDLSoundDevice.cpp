#include "sound/SDLSoundDevice.h"

#include "core/Exception.h"
#include "sound/SDLSoundBuffer.h"

#include <SDL.h>

namespace Nimbrel::Sound {

namespace sdl_sound_device_detail {

constexpr int PreferredRate = 44100;
// Frames per callback: about 23 ms at 44100 Hz, small against the outlet's queue.
constexpr int CallbackFrames = 1024;

}  // namespace sdl_sound_device_detail

Device* Device::Create(Window* window)
{
    return new SDLSoundDevice(window);
}

Device* Device::CreateSilent(Window* window)
{
    return new SDLSoundDevice(window, SDLSoundDevice::Output::Silent);
}

SDLSoundDevice::SDLSoundDevice(Window*, Output output)
    : mixer(std::make_shared<Mixer>(sdl_sound_device_detail::PreferredRate))
{
    using namespace sdl_sound_device_detail;
    // The hint outranks SDL_AUDIODRIVER only while the subsystem starts.
    if (output == Output::Silent)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (output == Output::Silent)
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (started != 0)
        throw Exception("Unable to create sound device");

    SDL_AudioSpec wanted{};
    wanted.freq = PreferredRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = CallbackFrames;
    wanted.callback = &SDLSoundDevice::MixCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw Exception("Unable to create sound device");
    }
    // The device opens paused: the rate is settled before the first callback.
    outputRate = obtained.freq;
    mixer->SetOutputRate(outputRate);
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool takenAtOnce = driver && (SDL_strcmp(driver, "disk") == 0 || SDL_strcmp(driver, "dummy") == 0);
    outputLatency = takenAtOnce || outputRate <= 0 ? 0.0 : static_cast<double>(obtained.samples) / outputRate;
    SDL_PauseAudioDevice(device, 0);
}

SDLSoundDevice::~SDLSoundDevice()
{
    // Closing waits for a callback in progress; afterwards nothing mixes any more, and the
    // buffers still alive keep the mixer through their own shared pointers.
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Buffer* SDLSoundDevice::CreateBuffer(int size, int channels, int bitsPerSample, int sampleRate)
{
    return new SDLSoundBuffer(mixer, size, channels, bitsPerSample, sampleRate);
}

void SDLSoundDevice::SetTap(Tap newTap, void* context)
{
    SDL_LockAudioDevice(device);
    tap = newTap;
    tapContext = context;
    SDL_UnlockAudioDevice(device);
}

void SDLSoundDevice::MixCallback(void* userdata, uint8_t* stream, int length)
{
    auto* self = static_cast<SDLSoundDevice*>(userdata);
    const int frames = length / static_cast<int>(2 * sizeof(float));
    auto* output = reinterpret_cast<float*>(stream);
    self->mixer->Render(output, frames);
    if (self->tap)
        self->tap(self->tapContext, output, frames);
}

}  // namespace Nimbrel::Sound
