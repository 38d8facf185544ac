// The software mixer and its buffers without any audio output: the tests render by hand.
#include "sound/Mixer.h"
#include "sound/SDLSoundBuffer.h"
#include "sound/SampleFormat.h"

#include "support/Expect.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Sound;

namespace mixer_test {

// Output is interleaved stereo, two floats per frame; the size is computed in size_t so a large
// frame count cannot overflow int.
std::vector<float> Render(Mixer& mixer, int frames)
{
    std::vector<float> output(2 * static_cast<size_t>(frames));
    mixer.Render(output.data(), frames);
    return output;
}

// The expected values show the conventions: 8-bit samples are unsigned with 128 as zero and divide
// by 128, 16-bit samples are signed little-endian and divide by 32768, and 32-bit samples are
// floats taken bit for bit.
TEST(SampleFormat, DecodesTheEdgeValuesOfEachWidth)
{
    struct Case {
        int bits;
        std::vector<uint8_t> bytes;  // little-endian
        float value;
    };
    const Case cases[] = {
        {8, {0}, -1.0f},
        {8, {127}, -1 / 128.0f},
        {8, {128}, 0.0f},
        {8, {255}, 127 / 128.0f},
        {16, {0x00, 0x80}, -1.0f},
        {16, {0xFF, 0x7F}, 32767 / 32768.0f},
        {16, {0x00, 0x00}, 0.0f},
        {16, {0xFF, 0xFF}, -1 / 32768.0f},
        {16, {0x01, 0x00}, 1 / 32768.0f},
        {16, {0x00, 0x01}, 256 / 32768.0f},
        {32, {0x00, 0x00, 0x80, 0x3F}, 1.0f},
        {32, {0x00, 0x00, 0x80, 0xBF}, -1.0f},
        {32, {0x00, 0x00, 0x00, 0x80}, -0.0f},
        {32, {0x01, 0x00, 0x00, 0x00}, std::numeric_limits<float>::denorm_min()},
        {32, {0x00, 0x00, 0xC0, 0x7F}, std::numeric_limits<float>::quiet_NaN()},
        {32, {0xDB, 0x0F, 0x49, 0x40}, 3.14159274f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, first byte " << int(c.bytes[0]));
        // At an odd address, as samples of odd-sized frames lie.
        uint8_t buffer[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        // Only the sample's width is copied; the 0xAA bytes around it would change the result if
        // the decoder read outside its sample.
        std::memcpy(buffer + 1, c.bytes.data(), c.bytes.size());
        // Compared bit for bit, so -0 and NaN count too.
        EXPECT_EQ(std::bit_cast<uint32_t>(DecodeSample(buffer + 1, c.bits)), std::bit_cast<uint32_t>(c.value));
    }
}

// A ring of `frames` frames whose samples are all different, with the floats the mixer should
// turn them into.
struct Ring {
    // Number of interleaved channels in bytes; 1 or 2 in these tests.
    int channels;
    int bits;
    // Raw little-endian sample data, channels × bits/8 bytes per frame.
    std::vector<uint8_t> bytes;
    std::vector<float> expected;  // per frame: left, right
};

// Each sample gets its own index n = i × channels + c, and its value is derived from n so that
// neighbouring samples differ.
Ring MakeRing(int channels, int bits, int frames)
{
    Ring ring{channels, bits, {}, {}};
    for (int i = 0; i < frames; ++i) {
        // For mono only frame[0] is written; it is copied to both output channels below.
        float frame[2];
        for (int c = 0; c < channels; ++c) {
            const int n = i * channels + c;
            if (bits == 8) {
                // The product wraps modulo 256: n = 0 gives 3, which the mixer should read as (3 −
                // 128)/128 = −0.9765625.
                uint8_t value = static_cast<uint8_t>(n * 7 + 3);
                ring.bytes.push_back(value);
                frame[c] = (value - 128) / 128.0f;
            } else if (bits == 16) {
                // Out-of-range products wrap modulo 65536 under C++20 conversion rules: n = 200
                // gives 57800, stored as −7736.
                int16_t value = static_cast<int16_t>(n * 389 - 20000);
                ring.bytes.push_back(static_cast<uint8_t>(value & 0xFF));
                ring.bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
                frame[c] = value / 32768.0f;
            } else {
                // Scaled by 0.9 so every float sample stays inside [−0.9, 0.9].
                float value = std::sin(n * 0.1f) * 0.9f;
                uint8_t raw[4];
                // Copies the float's object representation, as the decoder takes 32-bit samples
                // bit for bit.
                std::memcpy(raw, &value, 4);
                ring.bytes.insert(ring.bytes.end(), raw, raw + 4);
                frame[c] = value;
            }
        }
        ring.expected.push_back(frame[0]);
        ring.expected.push_back(channels == 2 ? frame[1] : frame[0]);
    }
    return ring;
}

// Builds frames × channels copies of one sample, low byte first, for 2 × frames × channels bytes.
std::vector<uint8_t> Constant16(int frames, int channels, int16_t value)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < frames * channels; ++i) {
        bytes.push_back(static_cast<uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    }
    return bytes;
}

TEST(Mixer, LoopingBufferMixedForTwiceItsSizeYieldsItsDataTwice)
{
    struct Case {
        int channels;
        int bits;
    };
    for (Case c : {Case{1, 8}, Case{2, 8}, Case{1, 16}, Case{2, 16}, Case{1, 32}, Case{2, 32}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
        const int frames = 300;
        Ring ring = MakeRing(c.channels, c.bits, frames);
        MixerVoice voice;
        voice.ring = ring.bytes;
        voice.channels = c.channels;
        voice.bitsPerSample = c.bits;
        // Bytes per frame: two 16-bit channels give 4.
        voice.blockAlign = c.channels * c.bits / 8;
        voice.frameCount = frames;
        voice.playing = true;
        voice.looping = true;
        MixerVoice* voices[] = {&voice};

        // Filled with 9.0 so any frame the mixer leaves unwritten fails the comparison; the vector
        // holds exactly the 2 × frames frames mixed.
        std::vector<float> output(2 * 2 * frames, 9.0f);
        EXPECT_EQ(MixVoices(voices, 1, output.data(), 2 * frames, 44100), 0);
        for (int i = 0; i < 2 * frames; ++i) {
            // i % frames wraps into the ring, so output frame 300 is compared with ring frame 0.
            ASSERT_EQ(output[2 * i], ring.expected[2 * (i % frames)]) << "frame " << i;
            ASSERT_EQ(output[2 * i + 1], ring.expected[2 * (i % frames) + 1]) << "frame " << i;
        }
        // Exactly two whole passes bring the cursor back to 0, and a looping voice keeps playing.
        EXPECT_EQ(voice.GetPlayCursor(), 0);
        EXPECT_TRUE(voice.playing);
    }
}

TEST(Mixer, PlayOnceStartsAtThePlayCursorAndEndsInSilenceWithTheCursorAtZero)
{
    auto mixer = std::make_shared<Mixer>(44100);
    Ring ring = MakeRing(2, 16, 100);
    SDLSoundBuffer buffer(mixer, 400, 2, 16, 44100);
    buffer.Write(ring.bytes.data(), 0, 400);
    // 4 bytes per frame here, so 163 falls in frame 40.
    buffer.SetPlayPosition(40 * 4 + 3);  // inside frame 40: the frame's start counts
    // Rounded down to the frame's start: 40 × 4 = 160.
    EXPECT_EQ(buffer.GetPlayPosition(), 160);
    buffer.Play(0);

    std::vector<float> output = Render(*mixer, 100);
    // The 60 frames from 40 to 99 are all that is left before the end; only the left channel is
    // compared.
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(output[2 * i], ring.expected[2 * (40 + i)]) << "frame " << i;
    // Floats 120 to 199 are the 40 stereo frames rendered after the data ran out.
    for (int i = 120; i < 200; ++i)
        ASSERT_EQ(output[i], 0.0f) << "sample " << i;
    EXPECT_EQ(buffer.GetPlayPosition(), 0);

    // Stopped at the end: nothing more is heard until it is played again.
    for (float sample : Render(*mixer, 50))
        ASSERT_EQ(sample, 0.0f);
    // Played again after stopping by itself, it starts at cursor 0, so the first left sample is
    // ring frame 0.
    buffer.Play(0);
    EXPECT_EQ(Render(*mixer, 1)[0], ring.expected[0]);
}

TEST(Mixer, StopFreezesThePlayCursorAndPlayResumesFromIt)
{
    auto mixer = std::make_shared<Mixer>(44100);
    Ring ring = MakeRing(1, 16, 200);
    SDLSoundBuffer buffer(mixer, 400, 1, 16, 44100);
    buffer.Write(ring.bytes.data(), 0, 400);
    buffer.PlayLooping(0);
    Render(*mixer, 30);
    buffer.Stop();
    for (float sample : Render(*mixer, 100))
        ASSERT_EQ(sample, 0.0f);
    // 30 mono 16-bit frames are 30 × 2 = 60 bytes; the silent pass after Stop left the cursor
    // there.
    EXPECT_EQ(buffer.GetPlayPosition(), 60);
    EXPECT_EQ(buffer.GetWritePosition(), 60);

    buffer.PlayLooping(0);
    std::vector<float> output = Render(*mixer, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(output[2 * i], ring.expected[2 * (30 + i)]);
}

TEST(Mixer, APassStampsTheCursorOfEachVoiceItMixedWithWhenItsFrameComesDue)
{
    auto mixer = std::make_shared<Mixer>(44100);
    SDLSoundBuffer buffer(mixer, 4000, 1, 16, 44100);
    SDLSoundBuffer half(mixer, 4000, 1, 16, 22050);
    std::vector<float> output(2 * 1000);
    int cursor = -1;
    double due = -1.0;
    // Resetting both values to −1 before each call keeps a stale result from an earlier call from
    // passing.
    auto timing = [&](SDLSoundBuffer& b) {
        cursor = -1;
        due = -1.0;
        return b.GetPlayTiming(cursor, due);
    };
    // The third argument is the pass's start time; every due time below is that time plus the
    // pass's frames over 44100.
    mixer->Render(output.data(), 100, 7.0);
    EXPECT_FALSE(timing(buffer)) << "a stopped buffer has no timing";

    buffer.PlayLooping(0);
    half.PlayLooping(0);
    EXPECT_FALSE(timing(buffer)) << "a started buffer has none before the first pass";
    mixer->Render(output.data(), 441, 10.0);
    ASSERT_TRUE(timing(buffer));
    // 441 frames of 2 bytes give 882, due at 10.0 + 441/44100 = 10.01.
    EXPECT_EQ(cursor, 882);
    EXPECT_DOUBLE_EQ(due, 10.01);
    ASSERT_TRUE(timing(half)) << "the output's frames set the time, whatever the voice's rate";
    // 441 output frames at half the rate are 220.5 voice frames, floored to frame 220, so 440
    // bytes.
    EXPECT_EQ(cursor, 440);  // 220.5 frames on: frame 220
    EXPECT_DOUBLE_EQ(due, 10.01);
    buffer.PlayLooping(0);
    EXPECT_TRUE(timing(buffer)) << "a Play while playing keeps the timing";

    // Whatever moves a cursor or stops the voice forgets it until the next pass.
    const std::function<void()> forgetters[] = {[&] { buffer.SetWriteCursor(100); },
                                                 [&] { buffer.SetPlayPosition(200); },
                                                 [&] { buffer.Stop(); }};
    for (const auto& forget : forgetters) {
        forget();
        EXPECT_FALSE(timing(buffer));
        buffer.PlayLooping(0);
        mixer->Render(output.data(), 10, 11.0);
        ASSERT_TRUE(timing(buffer));
        EXPECT_DOUBLE_EQ(due, 11.0 + 10 / 44100.0);
    }
    // A buffer played once to its end during a pass is not due anywhere.
    buffer.Play(0);
    mixer->Render(output.data(), 1000, 12.0);
    mixer->Render(output.data(), 1000, 12.1);
    EXPECT_FALSE(timing(buffer));
}

TEST(Mixer, VolumeAndPanAreLevelsInHundredthsOfADecibel)
{
    struct Level {
        float value;
        int volume;
        int pan;
    };
    for (Level l : {Level{0.0f, -10000, 0}, Level{0.5f, -5000, 5000}, Level{1.0f, 0, 10000},
                    Level{0.25f, -7500, 2500}, Level{-1.0f, -20000, -10000}, Level{-0.5f, -15000, -5000}}) {
        // The expected pairs show volume mapping linearly from [0, 1] to [−10000, 0] and pan from
        // [−1, 1] to [−10000, 10000].
        EXPECT_EQ(VolumeToLevel(l.value), l.volume) << l.value;
        EXPECT_EQ(PanToLevel(l.value), l.pan) << l.value;
    }
    EXPECT_EQ(LevelToGain(0), 1.0f);
    // The bottom level gives exactly zero, not 10^−5.
    EXPECT_EQ(LevelToGain(-10000), 0.0f);
    // −2000 hundredths of a decibel are 20 dB down, a gain of 0.1.
    EXPECT_NEAR(LevelToGain(-2000), 0.1f, 1e-7);

    auto mixer = std::make_shared<Mixer>(44100);
    SDLSoundBuffer buffer(mixer, 400, 2, 16, 44100);
    std::vector<uint8_t> bytes = Constant16(100, 2, 16384);
    buffer.Write(bytes.data(), 0, 400);
    buffer.PlayLooping(0);
    // 16384 / 32768 = 0.5 at unit gain.
    const float full = 0.5f;
    // Volume 0.5 is level −5000, so the gain is 10^(−5000/2000) = 10^−2.5.
    const float quiet = full * std::pow(10.0f, -2.5f);  // 50 dB down

    struct Case {
        float volume;
        float pan;
        float left;
        float right;
    };
    // A positive pan lowers the left side by its level and a negative pan the right side; pan ±1
    // silences one side entirely.
    for (Case c : {Case{1.0f, 0.0f, full, full}, Case{0.5f, 0.0f, quiet, quiet}, Case{0.0f, 0.0f, 0.0f, 0.0f},
                   Case{1.0f, 0.5f, quiet, full}, Case{1.0f, -0.5f, full, quiet}, Case{1.0f, 1.0f, 0.0f, full},
                   Case{1.0f, -1.0f, full, 0.0f}}) {
        buffer.SetVolume(c.volume);
        buffer.SetPan(c.pan);
        EXPECT_EQ(buffer.GetVolume(), c.volume);
        EXPECT_EQ(buffer.GetPan(), c.pan);
        std::vector<float> output = Render(*mixer, 4);
        // Floats 6 and 7 are the left and right samples of the fourth rendered frame.
        EXPECT_NEAR(output[6], c.left, 1e-6) << "volume " << c.volume << ", pan " << c.pan;
        EXPECT_NEAR(output[7], c.right, 1e-6) << "volume " << c.volume << ", pan " << c.pan;
    }

    // Out of range changes nothing.
    buffer.SetVolume(0.5f);
    buffer.SetPan(0.25f);
    // NaN is refused as well as values just outside the range.
    for (float bad : {1.5f, -0.01f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_THROW_MESSAGE(buffer.SetVolume(bad), "Unable to set sound buffer volume");
    for (float bad : {1.01f, -2.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_THROW_MESSAGE(buffer.SetPan(bad), "Unable to set sound buffer pan");
    EXPECT_EQ(buffer.GetVolume(), 0.5f);
    EXPECT_EQ(buffer.GetPan(), 0.25f);
}

TEST(Mixer, VoicesAddUpAndTheSumIsClamped)
{
    auto mixer = std::make_shared<Mixer>(44100);
    // 24576 / 32768 = 0.75.
    std::vector<uint8_t> loud = Constant16(10, 1, 24576);  // 0.75
    SDLSoundBuffer first(mixer, 20, 1, 16, 44100);
    SDLSoundBuffer second(mixer, 20, 1, 16, 44100);
    first.Write(loud.data(), 0, 20);
    second.Write(loud.data(), 0, 20);
    first.PlayLooping(0);
    EXPECT_EQ(Render(*mixer, 1)[0], 0.75f);
    second.PlayLooping(0);
    // Two voices sum to 1.5, clamped to 1.0.
    EXPECT_EQ(Render(*mixer, 1)[0], 1.0f);
    second.SetPan(1.0f);  // left silenced
    std::vector<float> output = Render(*mixer, 1);
    // With the second voice's left silenced, the left is one voice's 0.75 while the right still
    // clamps from 1.5 to 1.0.
    EXPECT_EQ(output[0], 0.75f);
    EXPECT_EQ(output[1], 1.0f);
}

TEST(Mixer, FrequencyIsThePlaybackRate)
{
    auto mixer = std::make_shared<Mixer>(44100);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100; ++i) {
        // Frame i holds i × 256, at most 25344, so it fits in int16 and the unmasked shift below
        // is harmless.
        int16_t value = static_cast<int16_t>(i * 256);
        bytes.push_back(static_cast<uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    SDLSoundBuffer buffer(mixer, 200, 1, 16, 22050);
    EXPECT_EQ(buffer.GetFrequency(), 22050);
    buffer.Write(bytes.data(), 0, 200);
    buffer.PlayLooping(0);

    // Half the output rate: every frame lasts two output frames, interpolated in between.
    std::vector<float> output = Render(*mixer, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ(output[2 * i], i * 128 / 32768.0f) << i;
    // 20 output frames at half rate consume 10 source frames, 20 bytes.
    EXPECT_EQ(buffer.GetPlayPosition(), 20);

    buffer.SetFrequency(88200);
    EXPECT_EQ(buffer.GetFrequency(), 88200);
    output = Render(*mixer, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(output[2 * i], (10 + 2 * i) * 256 / 32768.0f) << i;

    // Zero restores the rate the buffer was created with.
    buffer.SetFrequency(0);
    EXPECT_EQ(buffer.GetFrequency(), 22050);
    for (int bad : {99, 200001, -44100})
        EXPECT_THROW_MESSAGE(buffer.SetFrequency(bad), "Unable to set sound buffer frequency");
    EXPECT_EQ(buffer.GetFrequency(), 22050);
}

TEST(SoundBuffer, AppendWrapsTheWriteCursorAndFreeSpaceRunsToThePlayCursor)
{
    auto mixer = std::make_shared<Mixer>(44100);
    SDLSoundBuffer buffer(mixer, 44100, 2, 16, 44100);
    std::vector<uint8_t> chunks[3];
    for (int k = 0; k < 3; ++k)
        chunks[k] = Constant16(4096, 2, static_cast<int16_t>((k + 1) * 1000));

    buffer.Append(chunks[0].data(), 16384);
    // 44100 − 16384 = 27716.
    EXPECT_EQ(buffer.GetFreeSpace(), 27716);
    buffer.Append(chunks[1].data(), 16384);
    buffer.Append(chunks[2].data(), 16384);  // wraps: 11332 bytes at the end, 5052 at the start
    // Free space runs from the write cursor at 5052 round to the play cursor at 0: 0 − 5052 +
    // 44100.
    EXPECT_EQ(buffer.GetFreeSpace(), 44100 - 5052);

    buffer.PlayLooping(0);
    std::vector<float> output = Render(*mixer, 11025);
    // Maps a byte offset to its frame's left sample and back to 1000 × (k+1), so 1, 2 or 3 names
    // the chunk heard there.
    auto chunkAt = [&](int byte) { return std::lround(output[2 * (byte / 4)] * 32768.0f) / 1000; };
    EXPECT_EQ(chunkAt(0), 3);
    EXPECT_EQ(chunkAt(5048), 3);
    // Bytes before 5052 hold the wrapped part of chunk 3; chunk 1 starts right after it.
    EXPECT_EQ(chunkAt(5052), 1);
    EXPECT_EQ(chunkAt(16380), 1);
    EXPECT_EQ(chunkAt(16384), 2);
    EXPECT_EQ(chunkAt(32764), 2);
    EXPECT_EQ(chunkAt(32768), 3);
    EXPECT_EQ(chunkAt(44096), 3);

    // Equal cursors leave no free space.
    buffer.Stop();
    buffer.SetPlayPosition(5052);
    // The write cursor is also at 5052, so no space is free.
    EXPECT_EQ(buffer.GetFreeSpace(), 0);
    // −4 wraps to 44096, leaving 5052 − 44096 + 44100 = 5056 bytes free.
    buffer.SetWriteCursor(-4);
    EXPECT_EQ(buffer.GetFreeSpace(), 5056);
    // 44108 wraps to 8, leaving 5052 − 8 = 5044 bytes free.
    buffer.SetWriteCursor(44100 + 8);
    EXPECT_EQ(buffer.GetFreeSpace(), 5044);
}

TEST(SoundBuffer, WriteWrapsAndRejectsWhatDoesNotFit)
{
    auto mixer = std::make_shared<Mixer>(44100);
    SDLSoundBuffer buffer(mixer, 40, 1, 16, 44100);
    std::vector<uint8_t> bytes = Constant16(4, 1, 8192);
    // Ring bytes 36 to 39 are frames 18 and 19, and the other 4 bytes go to frames 0 and 1.
    buffer.Write(bytes.data(), 36, 8);  // two frames at the end, two at the start
    buffer.PlayLooping(0);
    std::vector<float> output = Render(*mixer, 20);
    for (int frame : {0, 1, 18, 19})
        EXPECT_EQ(output[2 * frame], 0.25f) << frame;
    for (int frame : {2, 17})
        EXPECT_EQ(output[2 * frame], 0.0f) << frame;

    uint8_t big[48] = {};
    struct Case {
        int offset;
        int size;
    };
    // Offset 40 equals the size and is refused like −1; a size of 41 exceeds the ring and −2 is
    // negative.
    for (Case c : {Case{40, 4}, Case{-1, 4}, Case{0, 41}, Case{0, -2}})
        EXPECT_THROW_MESSAGE(buffer.Write(big, c.offset, c.size), "Unable to lock sound buffer");
    for (int size : {41, -2})
        EXPECT_THROW_MESSAGE(buffer.Append(big, size), "Unable to lock sound buffer");
    // Nothing to copy, nothing checked.
    buffer.Write(nullptr, 1000, 0);
    buffer.Append(nullptr, 0);
    EXPECT_EQ(buffer.GetFreeSpace(), buffer.GetPlayPosition());

    // Unlike SetWriteCursor, SetPlayPosition does not wrap: 40, −1 and 100000 are all refused.
    for (int bad : {40, -1, 100000})
        EXPECT_THROW_MESSAGE(buffer.SetPlayPosition(bad), "Unable to set sound buffer position");
}

TEST(SoundBuffer, CreationRejectsFormatsAndSizesTheMixerCannotPlay)
{
    auto mixer = std::make_shared<Mixer>(44100);
    struct Case {
        int size;
        int channels;
        int bits;
        int rate;
        const char* message;
    };
    // Channels other than 1 or 2, a 24-bit width and rates of 99 or 200001 Hz are bad formats; a
    // size not a whole number of frames (44102 with 4-byte frames) or 0x10000000 is an invalid
    // parameter.
    for (Case c : {Case{44100, 3, 16, 44100, "Unable to create sound buffer (Bad format)"},
                   Case{44100, 0, 16, 44100, "Unable to create sound buffer (Bad format)"},
                   Case{44100, 2, 24, 44100, "Unable to create sound buffer (Bad format)"},
                   Case{44100, 2, 16, 99, "Unable to create sound buffer (Bad format)"},
                   Case{44100, 2, 16, 200001, "Unable to create sound buffer (Bad format)"},
                   Case{2, 1, 8, 44100, "Unable to create sound buffer (Buffer too small)"},
                   Case{-4, 1, 8, 44100, "Unable to create sound buffer (Buffer too small)"},
                   Case{4, 2, 32, 44100, "Unable to create sound buffer (Buffer too small)"},
                   Case{44102, 2, 16, 44100, "Unable to create sound buffer (Invalid parameter)"},
                   Case{0x10000000, 1, 8, 44100, "Unable to create sound buffer (Invalid parameter)"}}) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.channels << " channels, " << c.bits << " bits, "
                                        << c.rate << " Hz");
        EXPECT_THROW_MESSAGE(SDLSoundBuffer(mixer, c.size, c.channels, c.bits, c.rate), c.message);
    }

    // One 8-byte frame of 2 × 32 bits at 100 Hz is accepted.
    SDLSoundBuffer buffer(mixer, 8, 2, 32, 100);
    EXPECT_EQ(buffer.GetChannelCount(), 2);
    EXPECT_EQ(buffer.GetBitsPerSample(), 32);
    EXPECT_EQ(buffer.GetFrequency(), 100);
    EXPECT_EQ(buffer.GetPan(), 0.0f);
    EXPECT_EQ(buffer.GetVolume(), 1.0f);
    // A new ring is silence, also for unsigned 8-bit data.
    SDLSoundBuffer unsigned8(mixer, 16, 1, 8, 44100);
    unsigned8.PlayLooping(0);
    for (float sample : Render(*mixer, 32))
        EXPECT_EQ(sample, 0.0f);
}

TEST(Mixer, CountsUnderrunsOfRingsFedByAppend)
{
    auto mixer = std::make_shared<Mixer>(44100);
    SDLSoundBuffer stream(mixer, 4000, 1, 16, 44100);
    std::vector<uint8_t> chunk = Constant16(500, 1, 100);
    // 1000 bytes are 500 mono 16-bit frames; the ring holds 2000.
    stream.Append(chunk.data(), 1000);
    stream.PlayLooping(0);
    Render(*mixer, 400);
    EXPECT_EQ(mixer->GetUnderrunCount(), 0);
    stream.Append(chunk.data(), 1000);
    Render(*mixer, 600);
    // 400 + 600 frames end exactly at the 1000 appended frames, so nothing has run short yet.
    EXPECT_EQ(mixer->GetUnderrunCount(), 0);
    Render(*mixer, 401);  // one frame past the appended data
    EXPECT_EQ(mixer->GetUnderrunCount(), 1);
    // The mixer's count and the buffer's own count agree.
    EXPECT_EQ(stream.GetUnderrunCount(), 1);

    // Restarting the queue at the play cursor counts from there.
    stream.SetWriteCursor(stream.GetPlayPosition());
    stream.Append(chunk.data(), 1000);
    Render(*mixer, 500);
    EXPECT_EQ(mixer->GetUnderrunCount(), 1);

    // A ring written as a whole and looped is not a stream.
    SDLSoundBuffer loop(mixer, 1000, 1, 16, 44100);
    loop.Write(chunk.data(), 0, 1000);
    loop.PlayLooping(0);
    stream.Stop();
    // The 500-frame loop plays ten times over without being counted, and the stopped stream is not
    // mixed.
    Render(*mixer, 5000);
    EXPECT_EQ(mixer->GetUnderrunCount(), 1);
}

TEST(Mixer, ABufferLeavesTheMixerWhenDestroyed)
{
    auto mixer = std::make_shared<Mixer>(44100);
    {
        SDLSoundBuffer buffer(mixer, 400, 2, 16, 44100);
        std::vector<uint8_t> bytes = Constant16(100, 2, 1000);
        buffer.Write(bytes.data(), 0, 400);
        buffer.PlayLooping(0);
        Render(*mixer, 10);
    }
    // The destroyed buffer is no longer mixed, so only silence comes out.
    for (float sample : Render(*mixer, 10))
        EXPECT_EQ(sample, 0.0f);

    // A buffer may also outlive the mixer's other owners.
    auto* orphan = new SDLSoundBuffer(mixer, 400, 2, 16, 44100);
    // Here the buffer is left as the mixer's only owner.
    mixer.reset();
    orphan->PlayLooping(0);
    // Nothing has rendered since the play started, so the cursor is still 0.
    EXPECT_EQ(orphan->GetPlayPosition(), 0);
    // The heap-made buffer is handed back with Release.
    orphan->Release();
}

}  // namespace mixer_test
