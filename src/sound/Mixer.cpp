/*
 * Implements the level conversions, the voice mixing loop and the locked Mixer around it.
 * MixVoices reads each voice's ring through ReadFrame, blends neighbouring frames, scales them by
 * gains from LevelToGain and moves each 32.32 play cursor. Render runs MixVoices under the mixer's
 * lock and then stamps every voice still playing with the moment its cursor comes due. AddVoice,
 * RemoveVoice and SetOutputRate take the same lock, so the voice list and the rate never change
 * during a pass. The buffers change the voice fields a pass reads under that lock too.
 */
#include "sound/Mixer.h"

#include "platform/Clock.h"
#include "sound/SampleFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Nimbrel::Sound {

namespace mixer_detail {

// The left and right samples of one frame; a mono frame feeds both.
inline void ReadFrame(const MixerVoice& voice, uint32_t frame, float& left, float& right)
{
    const uint8_t* bytes = voice.ring.data() + static_cast<size_t>(frame) * voice.blockAlign;
    left = DecodeSample(bytes, voice.bitsPerSample);
    // The right sample follows the left by one sample's width, for example 2 bytes at 16 bits. A
    // mono voice has no second sample, so it copies the left one.
    right = voice.channels == 2 ? DecodeSample(bytes + voice.bitsPerSample / 8, voice.bitsPerSample) : left;
}

}  // namespace mixer_detail

double MixerVoice::NotDue()
{
    // NaN compares false with every value, including itself, so callers test for it with
    // std::isnan rather than with ==.
    return std::numeric_limits<double>::quiet_NaN();
}

int VolumeToLevel(float volume)
{
    // For example, volume 1 gives 0, volume 0.5 gives -5000, and volume 0 gives -10000, which is
    // silent.
    return static_cast<int>(static_cast<double>(volume) * 10000.0 - 10000.0);
}

int PanToLevel(float pan)
{
    // For example, pan 0 gives 0, pan 1 gives 10000 (left silent), and pan -0.5 gives -5000 (right
    // attenuated).
    return static_cast<int>((static_cast<double>(pan) + 1.0) * 20000.0 * 0.5 - 10000.0);
}

float LevelToGain(int level)
{
    if (level <= MixerSilentLevel)
        return 0.0f;
    if (level >= 0)
        return 1.0f;
    // For example, -2000 gives 0.1 and -5000 gives about 0.0032.
    return static_cast<float>(std::pow(10.0, level / 2000.0));
}

int MixVoices(MixerVoice* const* voices, int count, float* output, int frames, int outputRate)
{
    using namespace mixer_detail;
    // A negative frame count clears nothing instead of passing a negative length to std::fill.
    std::fill(output, output + 2 * static_cast<size_t>(std::max(frames, 0)), 0.0f);
    int underruns = 0;
    for (int v = 0; v < count; ++v) {
        MixerVoice& voice = *voices[v];
        // A zero output rate is skipped here because the step below divides by it.
        if (!voice.playing || voice.frameCount <= 0 || outputRate <= 0 || frames <= 0)
            continue;
        const float gain = LevelToGain(voice.volumeLevel);
        // A positive pan attenuates only the left channel, by its own level. A negative pan
        // attenuates only the right channel.
        const float leftGain = gain * (voice.panLevel > 0 ? LevelToGain(-voice.panLevel) : 1.0f);
        const float rightGain = gain * (voice.panLevel < 0 ? LevelToGain(voice.panLevel) : 1.0f);
        // The step is the number of voice frames per output frame, in 32.32. At 22050 Hz into
        // 44100 Hz the step is 2^31, which is half a frame, so every other output frame is
        // interpolated at t = 0.5.
        const uint64_t step = (static_cast<uint64_t>(voice.frequency) << 32) / static_cast<uint64_t>(outputRate);
        const uint64_t end = static_cast<uint64_t>(voice.frameCount) << 32;
        // Kept so that the whole frames crossed in this pass can be counted, including the
        // fraction carried in from the last pass.
        const uint64_t startFraction = voice.position & 0xFFFFFFFFu;
        uint64_t travelled = 0;

        for (int i = 0; i < frames; ++i) {
            const uint32_t frame = static_cast<uint32_t>(voice.position >> 32);
            const uint32_t fraction = static_cast<uint32_t>(voice.position);
            float left, right;
            ReadFrame(voice, frame, left, right);
            if (fraction != 0) {
                uint32_t next = frame + 1;
                // Past the last frame, a looping voice blends toward frame 0, and a voice playing
                // once holds its last frame.
                if (next >= static_cast<uint32_t>(voice.frameCount))
                    next = voice.looping ? 0 : frame;
                float nextLeft, nextRight;
                ReadFrame(voice, next, nextLeft, nextRight);
                const float t = static_cast<float>(fraction * (1.0 / 4294967296.0));
                left += (nextLeft - left) * t;
                right += (nextRight - right) * t;
            }
            output[2 * i] += left * leftGain;
            output[2 * i + 1] += right * rightGain;

            voice.position += step;
            travelled += step;
            if (voice.position >= end) {
                if (voice.looping) {
                    // The fraction past the end is kept. With 1000 frames, a cursor at 1000.25
                    // frames wraps to 0.25.
                    voice.position %= end;
                } else {
                    voice.playing = false;
                    voice.position = 0;
                    // The rest of this output gets nothing from the stopped voice.
                    break;
                }
            }
        }

        // Only looping rings fed by Append count underruns, because NotTracked and Untracked are
        // both negative. For example, 100 frames queued and 1024 consumed counts one underrun and
        // leaves 0 queued.
        if (voice.looping && voice.framesQueued >= 0) {
            const int64_t consumed = static_cast<int64_t>((startFraction + travelled) >> 32);
            if (consumed > voice.framesQueued) {
                ++voice.underruns;
                ++underruns;
                voice.framesQueued = 0;
            } else {
                voice.framesQueued -= consumed;
            }
        }
    }
    // Float rings may hold anything; the output only ever gets finite samples in range.
    for (int i = 0; i < 2 * frames; ++i)
        output[i] = std::isnan(output[i]) ? 0.0f : std::clamp(output[i], -1.0f, 1.0f);
    return underruns;
}

void Mixer::AddVoice(MixerVoice* voice)
{
    std::lock_guard<std::mutex> guard(lock);
    voices.push_back(voice);
}

void Mixer::RemoveVoice(MixerVoice* voice)
{
    std::lock_guard<std::mutex> guard(lock);
    voices.erase(std::remove(voices.begin(), voices.end(), voice), voices.end());
}

void Mixer::SetOutputRate(int rate)
{
    std::lock_guard<std::mutex> guard(lock);
    outputRate = rate;
}

void Mixer::Render(float* output, int frames)
{
    Render(output, frames, GetSeconds());
}

void Mixer::Render(float* output, int frames, double takenAt)
{
    // The lock keeps AddVoice, RemoveVoice and the buffers' setters out for the whole pass.
    std::lock_guard<std::mutex> guard(lock);
    // A voice that stops during this pass (played once to its end) is not due anywhere.
    for (MixerVoice* voice : voices)
        voice->cursorDue = voice->playing ? 0.0 : MixerVoice::NotDue();
    underruns += MixVoices(voices.data(), static_cast<int>(voices.size()), output, frames, outputRate);
    // For example, a mix taken at 10.0 s with 1024 frames at 44100 Hz is due at about 10.0232 s.
    // Voices marked 0 above that are still playing get this time. Voices that stopped during the
    // pass get NaN.
    const double due = outputRate > 0 && frames > 0 ? takenAt + static_cast<double>(frames) / outputRate
                                                    : MixerVoice::NotDue();
    for (MixerVoice* voice : voices)
        voice->cursorDue = voice->playing && voice->cursorDue == 0.0 ? due : MixerVoice::NotDue();
}

int64_t Mixer::GetUnderrunCount()
{
    std::lock_guard<std::mutex> guard(lock);
    return underruns;
}

}  // namespace Nimbrel::Sound
