#pragma once
// Sound::SDLSoundDevice: the sound device on SDL audio.
//
// The device opens SDL's default audio output as 32-bit float stereo (44100 Hz unless the
// output insists on another rate) and mixes all playing buffers in SDL's audio callback (see
// Mixer.h). SDL needs no window for sound; the window argument is accepted for the engine's
// "device for the window" contract. SDL picks the output driver itself and honours its own
// SDL_AUDIODRIVER variable, which is how tests run it on the dummy or disk driver.
//
// The silent device runs the same mixer on SDL's dummy driver, which consumes the mix in real
// time and discards it, whatever SDL_AUDIODRIVER says.
//
// CreateBuffer touches neither SDL nor the device's reference count, so it may be called from
// another thread (the audio outlet's feeder does).

#include "sound/Device.h"
#include "sound/Mixer.h"

#include <cstdint>
#include <memory>

namespace Nimbrel::Sound {

class SDLSoundDevice : public Device {
public:
    enum class Output { Default, Silent };

    // Throws "Unable to create sound device" when SDL audio cannot start or open an output.
    explicit SDLSoundDevice(Window* window, Output output = Output::Default);
    ~SDLSoundDevice() override;
    SDLSoundDevice(const SDLSoundDevice&) = delete;
    SDLSoundDevice& operator=(const SDLSoundDevice&) = delete;

    // A new SDLSoundBuffer of this device's mixer.
    Buffer* CreateBuffer(int size, int channels, int bitsPerSample, int sampleRate) override;

    int GetOutputRate() const { return outputRate; }
    // Called on SDL's audio thread after each pass with the stereo frames the output takes,
    // for tools that measure what is played; it must not block or allocate. Null for none.
    using Tap = void (*)(void* context, const float* stereo, int frames);
    void SetTap(Tap tap, void* context);
    // One callback's buffer on an output that plays sound: SDL hands the mix on while the
    // buffer before it is still playing. None on SDL's disk and dummy drivers, which take
    // each buffer the moment it is mixed.
    double GetOutputLatency() const override { return outputLatency; }
    // Mixing passes, over all buffers so far, in which a looping ring fed by Append played
    // past the data appended to it: the stream's writer did not keep up.
    int64_t GetUnderrunCount() { return mixer->GetUnderrunCount(); }

private:
    static void MixCallback(void* device, uint8_t* stream, int length);

    std::shared_ptr<Mixer> mixer;
    uint32_t device = 0;
    int outputRate = 0;
    double outputLatency = 0.0;
    Tap tap = nullptr;
    void* tapContext = nullptr;
};

}  // namespace Nimbrel::Sound
