/*
 * Implements a sound buffer as a MixerVoice registered with a shared Mixer. The constructor checks
 * the format and registers the ring, and every method that changes or reads voice state takes the
 * mixer's lock around that part. Write copies at any offset and stops underrun tracking for good.
 * Append copies at the buffer's own write cursor and counts the queued frames, which RecountQueued
 * rebuilds from the cursors after SetPlayPosition or SetWriteCursor. The mixer never reads the
 * write cursor or the float copies of pan and volume.
 */
#include "sound/SDLSoundBuffer.h"

#include "core/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Nimbrel::Sound {

namespace sdl_sound_buffer_detail {

constexpr int MinimumSize = 4;
constexpr int MaximumSize = 0x0FFFFFFF;
constexpr int MinimumFrequency = 100;
constexpr int MaximumFrequency = 200000;

}  // namespace sdl_sound_buffer_detail

SDLSoundBuffer::SDLSoundBuffer(std::shared_ptr<Mixer> mixer, int size, int channels, int bitsPerSample, int sampleRate)
    : mixer(std::move(mixer)), frequency(sampleRate), channels(channels), bitsPerSample(bitsPerSample), size(size),
      sampleRate(sampleRate)
{
    using namespace sdl_sound_buffer_detail;
    // The member is tested, not the moved-from parameter. The checks run in this order, so a size
    // that is both too small and not whole frames reports too small.
    if (!this->mixer)
        throw Exception("Unable to create sound buffer (Uninitialized)");
    const bool knownBits = bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 32;
    if ((channels != 1 && channels != 2) || !knownBits || sampleRate < MinimumFrequency || sampleRate > MaximumFrequency)
        throw Exception("Unable to create sound buffer (Bad format)");
    // For example, 2 channels of 16 bits make 4-byte frames, so a size of 6 is rejected as not
    // whole frames, while 4096 holds 1024 frames.
    const int blockAlign = channels * bitsPerSample / 8;
    if (size < MinimumSize || size < blockAlign)
        throw Exception("Unable to create sound buffer (Buffer too small)");
    if (size > MaximumSize || size % blockAlign != 0)
        throw Exception("Unable to create sound buffer (Invalid parameter)");
    try {
        // 8-bit samples are unsigned, so 0x80 is their silent middle. 16-bit and 32-bit samples
        // are silent at 0.
        voice.ring.assign(static_cast<size_t>(size), bitsPerSample == 8 ? 0x80 : 0x00);
    } catch (const std::bad_alloc&) {
        throw Exception("Unable to create sound buffer (Out of memory)");
    }
    voice.channels = channels;
    voice.bitsPerSample = bitsPerSample;
    voice.blockAlign = blockAlign;
    voice.frameCount = size / blockAlign;
    voice.frequency = sampleRate;
    // Registered last, once every field is set, because from this point on the audio thread may
    // mix the voice.
    this->mixer->AddVoice(&voice);
}

SDLSoundBuffer::~SDLSoundBuffer()
{
    // This runs under the lock, so once it returns no pass is reading the voice whose storage goes
    // with this object.
    mixer->RemoveVoice(&voice);
}

void SDLSoundBuffer::Play(int)
{
    std::lock_guard<std::mutex> guard(mixer->GetLock());
    // Starting a stopped voice forgets its timing. Calling Play on a voice that is already playing
    // keeps its timing and only turns looping off. The priority argument is unused.
    if (!voice.playing)
        voice.cursorDue = MixerVoice::NotDue();
    voice.playing = true;
    voice.looping = false;
}

void SDLSoundBuffer::PlayLooping(int)
{
    std::lock_guard<std::mutex> guard(mixer->GetLock());
    if (!voice.playing)
        voice.cursorDue = MixerVoice::NotDue();
    voice.playing = true;
    voice.looping = true;
}

void SDLSoundBuffer::Stop()
{
    std::lock_guard<std::mutex> guard(mixer->GetLock());
    voice.playing = false;
    // The cursor stays where it stopped, so a later Play resumes from there.
    voice.cursorDue = MixerVoice::NotDue();
}

// Copies `count` bytes into the ring at `offset`, wrapping once at its end. The caller holds
// the lock and has checked the range.
void SDLSoundBuffer::CopyIn(const void* data, int offset, int count)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // For example, with size 1000, offset 900 and count 300, this copies 100 bytes at 900 and 200
    // bytes at 0.
    const int first = std::min(count, size - offset);
    std::memcpy(voice.ring.data() + offset, bytes, static_cast<size_t>(first));
    if (count > first)
        std::memcpy(voice.ring.data(), bytes + first, static_cast<size_t>(count - first));
}

void SDLSoundBuffer::Write(const void* data, int offset, int count)
{
    // An empty write returns before any check, even when data is null.
    if (count == 0)
        return;
    if (!data || count < 0 || count > size || offset < 0 || offset >= size)
        throw Exception("Unable to lock sound buffer");
    std::lock_guard<std::mutex> guard(mixer->GetLock());
    CopyIn(data, offset, count);
    // Any Write ends underrun tracking for the life of the buffer.
    voice.framesQueued = MixerVoice::Untracked;
}

void SDLSoundBuffer::Append(const void* data, int count)
{
    if (count == 0)
        return;
    if (!data || count < 0 || count > size)
        throw Exception("Unable to lock sound buffer");
    {
        std::lock_guard<std::mutex> guard(mixer->GetLock());
        CopyIn(data, writeCursor, count);
        if (voice.framesQueued == MixerVoice::NotTracked)
            voice.framesQueued = 0;
        if (voice.framesQueued >= 0)
            voice.framesQueued = std::min<int64_t>(voice.frameCount, voice.framesQueued + count / voice.blockAlign);
    }
    // The write cursor is changed outside the lock because the mixer never reads it.
    writeCursor = static_cast<int>((static_cast<int64_t>(writeCursor) + count) % size);
}

void SDLSoundBuffer::SetPlayPosition(int offset)
{
    if (offset < 0 || offset >= size)
        throw Exception("Unable to set sound buffer position");
    std::lock_guard<std::mutex> guard(mixer->GetLock());
    // The offset is rounded down to the start of a frame and the fraction is cleared. With 4-byte
    // frames, offset 10 puts the cursor at byte 8.
    voice.position = static_cast<uint64_t>(offset / voice.blockAlign) << 32;
    voice.cursorDue = MixerVoice::NotDue();
    RecountQueued();
}

void SDLSoundBuffer::SetWriteCursor(int offset)
{
    // Unlike SetPlayPosition, any offset is accepted and wrapped into the ring. Size 1000 with
    // offset -100 gives 900.
    writeCursor = static_cast<int>(((static_cast<int64_t>(offset) % size) + size) % size);
    std::lock_guard<std::mutex> guard(mixer->GetLock());
    // What the cursor's time belonged to may be about to be replaced.
    voice.cursorDue = MixerVoice::NotDue();
    RecountQueued();
}

// A ring fed by Append counts as queued what lies between the play and the write cursor once
// either is moved by hand. The caller holds the lock.
void SDLSoundBuffer::RecountQueued()
{
    if (voice.framesQueued >= 0)
        voice.framesQueued = ((writeCursor - voice.GetPlayCursor() + size) % size) / voice.blockAlign;
}

void SDLSoundBuffer::SetFrequency(int value)
{
    using namespace sdl_sound_buffer_detail;
    // 0 restores the rate the buffer was created with.
    if (value == 0)
        value = sampleRate;
    if (value < MinimumFrequency || value > MaximumFrequency)
        throw Exception("Unable to set sound buffer frequency");
    frequency = value;
    std::lock_guard<std::mutex> guard(mixer->GetLock());
    voice.frequency = value;
}

void SDLSoundBuffer::SetPan(float value)
{
    // The range test is negated so that NaN is rejected too.
    if (!(value >= -1.0f && value <= 1.0f))
        throw Exception("Unable to set sound buffer pan");
    pan = value;
    std::lock_guard<std::mutex> guard(mixer->GetLock());
    voice.panLevel = PanToLevel(value);
}

void SDLSoundBuffer::SetVolume(float value)
{
    if (!(value >= 0.0f && value <= 1.0f))
        throw Exception("Unable to set sound buffer volume");
    volume = value;
    std::lock_guard<std::mutex> guard(mixer->GetLock());
    voice.volumeLevel = VolumeToLevel(value);
}

int SDLSoundBuffer::GetPlayPosition()
{
    std::lock_guard<std::mutex> guard(mixer->GetLock());
    return voice.GetPlayCursor();
}

bool SDLSoundBuffer::GetPlayTiming(int& cursor, double& dueSeconds)
{
    std::lock_guard<std::mutex> guard(mixer->GetLock());
    // Returns false while the voice is stopped, or until a pass mixes it after a start, stop or
    // move. The out arguments are left untouched in that case.
    if (!voice.playing || std::isnan(voice.cursorDue))
        return false;
    cursor = voice.GetPlayCursor();
    dueSeconds = voice.cursorDue;
    return true;
}

int SDLSoundBuffer::GetWritePosition()
{
    // The mixer reads a frame only while it mixes, so everything from the play cursor on is
    // still to be read: the play cursor is the earliest safe byte.
    return GetPlayPosition();
}

int SDLSoundBuffer::GetFreeSpace()
{
    const int play = GetPlayPosition();
    // For example, size 1000 with the write cursor at 900 and the play cursor at 100 gives 200.
    // Equal cursors give 0.
    return play >= writeCursor ? play - writeCursor : size + play - writeCursor;
}

int64_t SDLSoundBuffer::GetUnderrunCount()
{
    std::lock_guard<std::mutex> guard(mixer->GetLock());
    return voice.underruns;
}

}  // namespace Nimbrel::Sound
