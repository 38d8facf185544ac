#include "utils/audio/Outlet.h"

#include "core/Exception.h"
#include "platform/Sleep.h"
#include "sound/Buffer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace Nimbrel::Utils::Audio {

// What the main thread and the feeder share. Each request is an atomic written by the main
// thread and taken (read and cleared in one step) by the feeder; the seek target is stored
// before its flag is raised and read after the flag is taken, so the feeder always seeks to
// a target at least as recent as the request it serves.
//
// The heard mirror is the one part behind a lock: the feeder writes the mono copy of each
// chunk and publishes the play cursor; ReadHeard copies from it on the main thread.
struct Outlet::Control {
    enum : uint8_t { RequestNone, RequestPlay, RequestStop };

    Stream* stream;
    Sound::Device* device;
    int chunkFrames;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<uint8_t> playRequest{RequestNone};
    std::atomic<bool> seekRequest{false};
    std::atomic<double> seekTarget{0.0};
    std::mutex errorLock;
    std::string error;

    std::atomic<uint32_t> seeksPosted{0};  // Seek calls made by the main thread
    // The loop in stream frames (end 0: none), posted like a seek.
    std::atomic<int> loopStart{0};
    std::atomic<int> loopEnd{0};
    std::atomic<uint32_t> loopsPosted{0};
    std::atomic<uint32_t> loopsServed{0};

    int ringFrames = 0;
    std::mutex heardLock;
    std::vector<float> heard;  // ringFrames mono frames, laid out as the ring
    std::vector<int> source;   // the stream frame each ring frame holds, -1 for silence
    int heardCursor = 0;       // frame of the play cursor at the last poll
    int heardWrite = 0;        // frame the feeder writes next
    int64_t heardFrames = 0;   // frames the cursor has moved over
    // The stream frame at the play cursor and when it comes out, as of the last poll; valid
    // only while playing, after the seeks served and heard so far.
    bool positionValid = false;
    int positionFrame = 0;
    double positionDue = 0.0;
    uint32_t positionSeeks = 0;
};

namespace outlet_detail {

constexpr int PollMilliseconds = 10;
// A bound on the work of one poll; the queue normally needs one or two chunks.
constexpr int MaxChunksPerPoll = 8;

// The feeder's side of an outlet: the ring's bookkeeping and one poll of the request loop.
class Feeder {
public:
    explicit Feeder(Outlet::Control& control)
        : control(control), stream(*control.stream), channels(stream.GetChannelCount()),
          chunkFrames(control.chunkFrames), chunkBytes(2 * channels * chunkFrames), frameBytes(2 * channels),
          samples(static_cast<size_t>(channels) * chunkFrames),
          pcm(static_cast<size_t>(channels) * chunkFrames), mono(static_cast<size_t>(chunkFrames)),
          chunkSource(static_cast<size_t>(chunkFrames), -1),
          buffer(control.device->CreateBuffer(Outlet::RingBytes, channels, 16, stream.GetSampleRate()))
    {
        if (stream.IsLooping()) {
            try {
                streamLength = std::max(stream.GetSampleCount(), 0);
            } catch (const Exception&) {
                streamLength = 0;
            }
        }
    }

    // Feeds until the stop flag is raised (false) or the stream has been played out (true).
    // Feeds until the stop flag is raised. Once the stream has been played out the ring stops
    // and waits for a seek back, which restarts it unless the outlet was paused.
    void Run()
    {
        nextFrame = TellStream();
        QueueStreamChunk();
        Publish();
        while (!control.stop.load()) {
            // A stop is served before a seek of the same poll and a play after it, so that
            // neither the ring's stale frames nor the target's are heard out of turn: Seek then
            // Play (a paused outlet sought and resumed) starts with the target.
            const uint8_t request = control.playRequest.exchange(Outlet::Control::RequestNone);
            if (request == Outlet::Control::RequestStop) {
                buffer->Stop();
                playing = false;
            }
            // The count is read before the request is taken: a seek posted after it is served
            // at the next poll, and its position is not published before.
            const uint32_t seeks = control.seeksPosted.load();
            if (control.seekRequest.exchange(false)) {
                stream.SeekTime(control.seekTarget.load());
                nextFrame = TellStream();
                ended = false;
                Restart();
                // A played-out ring starts again, and the outlet says it is no longer finished,
                // only once audio from the target is queued: the output must not take the
                // ring's stale frames (and skip as many of the target's) in between.
                TopUp();
                if (playedOut && playing)
                    buffer->PlayLooping(0);
                playedOut = false;
                control.finished.store(false);
            }
            if (request == Outlet::Control::RequestPlay) {
                // Played out, the ring waits stopped for a seek back.
                if (!playedOut)
                    buffer->PlayLooping(0);
                playing = true;
            }
            seeksServed = seeks;
            const uint32_t loops = control.loopsPosted.load();
            if (loops != control.loopsServed.load()) {
                loopStart = control.loopStart.load();
                loopEnd = control.loopEnd.load();
                QueueAgainFromCursor();
                control.loopsServed.store(loops);
            }
            // The ring stops at the end, so that nothing stale is heard if the output ever
            // takes more than is queued.
            if (ended && !playedOut && PlayedOut()) {
                buffer->Stop();
                playedOut = true;
                control.finished.store(true);
            }
            TopUp();
            Publish();
            Sleep(PollMilliseconds);
        }
        buffer->Stop();
        playing = false;
        Publish();
    }

private:
    // Bytes between the play cursor and the write cursor.
    int Queued() { return Outlet::RingBytes - buffer->GetFreeSpace(); }

    // The stream's frame, for a stream that can tell; 0 for one that cannot seek either.
    int TellStream()
    {
        try {
            return stream.GetSamplePosition();
        } catch (const Exception&) {
            return 0;
        }
    }

    // Drops what is queued: the ring restarts at the play cursor, so the next frame the output
    // takes is the first one queued after this. Moving the write cursor makes the buffer
    // forget the cursor's time until the output takes frames again.
    void Restart()
    {
        writeCursor = buffer->GetPlayPosition();
        buffer->SetWriteCursor(writeCursor);
    }

    // Queues chunks (silence once the stream has ended) until at least one chunk is queued.
    // Topping up only below one chunk keeps less than two queued, so more than that means
    // the play cursor has overtaken the write cursor (the feeder was held up for longer than
    // the queue lasts): the queue then restarts at the play cursor instead of leaving the
    // ring to loop over stale audio for a whole turn.
    void TopUp()
    {
        int queued = Queued();
        for (int i = 0; i < MaxChunksPerPoll && (queued < chunkBytes || queued >= 2 * chunkBytes); ++i) {
            if (queued >= 2 * chunkBytes) {
                writeCursor = buffer->GetPlayPosition();
                buffer->SetWriteCursor(writeCursor);
            }
            if (ended)
                QueueChunk(0);
            else
                QueueStreamChunk();
            queued = Queued();
        }
    }

    // Reads a chunk, going back to the loop's start each time the loop's end is reached from
    // inside it; fewer frames only at the end of the stream.
    void QueueStreamChunk()
    {
        int frames = 0;
        while (frames < chunkFrames) {
            // Before the loop's end: the read stops there and goes on from the loop's start.
            const bool inLoop = loopEnd > loopStart && nextFrame < loopEnd;
            const int wanted = inLoop ? std::min(chunkFrames - frames, loopEnd - nextFrame) : chunkFrames - frames;
            const int got = std::clamp(stream.ReadSamples(samples.data() + static_cast<size_t>(frames) * channels, wanted), 0, wanted);
            for (int i = 0; i < got; ++i)
                chunkSource[static_cast<size_t>(frames + i)] = nextFrame + i;
            frames += got;
            nextFrame += got;
            if (streamLength > 0)
                nextFrame %= streamLength;
            if (got < wanted)
                break;
            if (inLoop && nextFrame == loopEnd) {
                try {
                    stream.SeekSample(loopStart);
                    nextFrame = loopStart;
                } catch (const Exception&) {
                    // A stream that cannot seek plays on: the loop is dropped.
                    loopStart = loopEnd = 0;
                }
            }
        }
        QueueChunk(frames);
        if (frames < chunkFrames) {
            ended = true;
            endOfAudio = (writeCursor - chunkBytes + 2 * channels * frames + Outlet::RingBytes) % Outlet::RingBytes;
            leftToPlay = Remaining();
        }
    }

    // Converts the first `frames` frames of the work area (the stream frames chunkSource
    // names), pads the chunk with silence and appends it whole.
    void QueueChunk(int frames)
    {
        const size_t used = static_cast<size_t>(frames) * channels;
        ConvertToPCM16(samples.data(), pcm.data(), static_cast<int>(used));
        std::fill(pcm.begin() + static_cast<std::ptrdiff_t>(used), pcm.end(), int16_t(0));
        Mirror(frames);
        buffer->Append(pcm.data(), chunkBytes);
        writeCursor = (writeCursor + chunkBytes) % Outlet::RingBytes;
    }

    // Copies the chunk about to be appended at the write cursor, mixed down to mono from the
    // 16-bit samples the device gets, into the heard mirror, and notes which stream frame each
    // of its `frames` frames is (a looping stream's frames wrap at its length).
    void Mirror(int frames)
    {
        const float scale = 1.0f / (32767.0f * static_cast<float>(channels));
        for (int frame = 0; frame < chunkFrames; ++frame) {
            int sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += pcm[static_cast<size_t>(frame) * channels + c];
            mono[frame] = static_cast<float>(sum) * scale;
        }
        const int ringFrames = control.ringFrames;
        int at = (writeCursor / frameBytes) % ringFrames;
        std::lock_guard<std::mutex> guard(control.heardLock);
        for (int done = 0; done < chunkFrames;) {
            const int run = std::min(chunkFrames - done, ringFrames - at);
            std::copy_n(mono.begin() + done, run, control.heard.begin() + at);
            for (int i = 0; i < run; ++i) {
                const int frame = done + i;
                int streamFrame = frame < frames ? chunkSource[static_cast<size_t>(frame)] : -1;
                if (streamFrame >= 0 && streamLength > 0)
                    streamFrame %= streamLength;
                control.source[static_cast<size_t>(at + i)] = streamFrame;
            }
            done += run;
            at = (at + run) % ringFrames;
        }
        control.heardWrite = at;
    }

    // Publishes where the play cursor is now and, while the output takes frames queued since
    // the last restart, which stream frame is at the cursor and when it comes out.
    void Publish()
    {
        const int ringFrames = control.ringFrames;
        int cursorBytes = 0;
        double due = 0.0;
        const bool timed = playing && buffer->GetPlayTiming(cursorBytes, due);
        if (!timed)
            cursorBytes = buffer->GetPlayPosition();
        const int cursor = (cursorBytes / frameBytes) % ringFrames;
        std::lock_guard<std::mutex> guard(control.heardLock);
        control.heardFrames += (cursor - control.heardCursor + ringFrames) % ringFrames;
        control.heardCursor = cursor;
        // The frame before the cursor was taken by the output; the one at it may not be queued.
        const int before = control.source[static_cast<size_t>((cursor - 1 + ringFrames) % ringFrames)];
        control.positionValid = timed && before >= 0;
        control.positionFrame = before + 1;
        control.positionDue = due;
        control.positionSeeks = seeksServed;
    }

    // A new loop: what is queued beyond the play cursor is read again, from the frame that
    // follows the last one the output took, under the new loop. A stream that cannot seek
    // keeps what is queued; the loop then holds from the next chunk on.
    void QueueAgainFromCursor()
    {
        if (ended)
            return;
        const int ringFrames = control.ringFrames;
        const int cursor = (buffer->GetPlayPosition() / frameBytes) % ringFrames;
        const int before = control.source[static_cast<size_t>((cursor - 1 + ringFrames) % ringFrames)];
        int next = before >= 0 ? before + 1 : control.source[static_cast<size_t>(cursor)];
        if (next < 0)
            return;
        if (loopEnd > loopStart && next == loopEnd)
            next = loopStart;
        try {
            stream.SeekSample(next);
        } catch (const Exception&) {
            return;
        }
        nextFrame = next;
        Restart();
        TopUp();
    }

    // Bytes from the play cursor forward to the end of the decoded audio.
    int Remaining()
    {
        return (endOfAudio - buffer->GetPlayPosition() + Outlet::RingBytes) % Outlet::RingBytes;
    }

    // True once the play cursor has reached or passed the end of the decoded audio: the
    // distance to it shrinks while audio is left and jumps up to nearly a whole ring after.
    bool PlayedOut()
    {
        const int remaining = Remaining();
        if (remaining == 0 || remaining > leftToPlay)
            return true;
        leftToPlay = remaining;
        return false;
    }

    Outlet::Control& control;
    Stream& stream;
    const int channels;
    const int chunkFrames;
    const int chunkBytes;
    const int frameBytes;
    std::vector<float> samples;
    std::vector<int16_t> pcm;
    std::vector<float> mono;
    std::vector<int> chunkSource;  // the stream frame of each frame of the work area
    Managed<Sound::Buffer> buffer;
    int writeCursor = 0;
    bool ended = false;
    bool playedOut = false;
    bool playing = false;
    int endOfAudio = 0;
    int leftToPlay = 0;
    int nextFrame = 0;          // the stream frame ReadSamples gives next
    int streamLength = 0;       // frames of a looping stream, 0 for any other
    int loopStart = 0;
    int loopEnd = 0;            // 0: no loop
    uint32_t seeksServed = 0;
};

void Fail(Outlet::Control& control, const char* message)
{
    {
        std::lock_guard<std::mutex> guard(control.errorLock);
        control.error = message;
    }
    control.finished.store(true);
    std::fprintf(stderr, "Audio outlet stopped: %s\n", message);
}

void FeederProcedure(void* argument)
{
    auto& control = *static_cast<Outlet::Control*>(argument);
    try {
        Feeder feeder(control);
        feeder.Run();
    } catch (const Exception& error) {
        Fail(control, error.GetMessage().CStr());
    } catch (const std::exception& error) {
        Fail(control, error.what());
    } catch (...) {
        Fail(control, "Unknown error");
    }
}

}  // namespace outlet_detail

void ConvertToPCM16(const float* samples, int16_t* pcm, int count)
{
    for (int i = 0; i < count; ++i) {
        const float value = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -1.0f, 1.0f);
        pcm[i] = static_cast<int16_t>(value * 32767.0f);
    }
}

Outlet::Outlet(Stream* stream, Sound::Device* device, int chunkFrames)
{
    if (!stream || !device)
        throw Exception("Audio::Outlet: A stream and a sound device are needed");
    const int64_t chunkBytes = static_cast<int64_t>(chunkFrames) * stream->GetChannelCount() * 2;
    if (chunkFrames <= 0 || chunkBytes <= 0 || 2 * chunkBytes > RingBytes)
        throw Exception(String::Format("Audio::Outlet: A chunk of %d frames does not fit the sound buffer", chunkFrames));
    try {
        duration = stream->GetDuration();
        hasDuration = true;
    } catch (const Exception& error) {
        durationError = error.GetMessage();
    }

    sampleRate = stream->GetSampleRate();

    control = std::make_unique<Control>();
    control->ringFrames = static_cast<int>(RingBytes / (2 * stream->GetChannelCount()));
    control->heard.assign(static_cast<size_t>(control->ringFrames), 0.0f);
    control->source.assign(static_cast<size_t>(control->ringFrames), -1);
    outputLatency = device->GetOutputLatency();
    control->stream = stream;
    control->device = device;
    control->chunkFrames = chunkFrames;
    feeder.Set(Thread::Create(&outlet_detail::FeederProcedure, control.get()));
    if (!feeder->Start())
        throw Exception("Unable to start audio outlet");
}

Outlet::~Outlet()
{
    control->stop.store(true);
    // Waiting without limit can only fail for a thread that never started, which the
    // constructor rules out; releasing the thread joins it in any case, so the control
    // record is never freed under a running feeder.
    feeder->Wait(-1);
    feeder.Set(nullptr);
}

void Outlet::Play()
{
    control->playRequest.store(Control::RequestPlay);
}

void Outlet::Stop()
{
    control->playRequest.store(Control::RequestStop);
}

void Outlet::Seek(double seconds)
{
    // The request before the count: a feeder that has read the count has a request to take
    // for every seek counted.
    control->seekTarget.store(seconds);
    control->seekRequest.store(true);
    control->seeksPosted.fetch_add(1);
}

bool Outlet::SetLoop(double startSeconds, double endSeconds)
{
    const double rate = sampleRate;
    const double start = std::round(startSeconds * rate);
    const double end = std::round(endSeconds * rate);
    const bool valid = start >= 0.0 && end > start && end <= double(INT32_MAX);
    // The values before the count, as a seek posts its target.
    control->loopStart.store(valid ? static_cast<int>(start) : 0);
    control->loopEnd.store(valid ? static_cast<int>(end) : 0);
    control->loopsPosted.fetch_add(1);
    return true;
}

bool Outlet::HasServedLoop() const
{
    return control->loopsServed.load() == control->loopsPosted.load();
}

bool Outlet::GetHeardPosition(double& seconds, double& at) const
{
    const uint32_t posted = control->seeksPosted.load();
    std::lock_guard<std::mutex> guard(control->heardLock);
    if (!control->positionValid || control->positionSeeks != posted || sampleRate <= 0)
        return false;
    seconds = static_cast<double>(control->positionFrame) / sampleRate;
    at = control->positionDue + outputLatency;
    return true;
}

bool Outlet::HasServedSeeks() const
{
    const uint32_t posted = control->seeksPosted.load();
    std::lock_guard<std::mutex> guard(control->heardLock);
    return control->positionSeeks == posted;
}

bool Outlet::IsFinished() const
{
    return control->finished.load();
}

double Outlet::GetDuration() const
{
    if (!hasDuration)
        throw Exception(durationError);
    return duration;
}

int64_t Outlet::GetHeardFrames() const
{
    std::lock_guard<std::mutex> guard(control->heardLock);
    return control->heardFrames;
}

void Outlet::ReadHeard(float* mono, int frames) const
{
    if (frames < 0 || (frames > 0 && !mono))
        throw Exception(String::Format("Audio::Outlet::ReadHeard: %d frames can not be read", frames));
    const int ringFrames = control->ringFrames;
    std::lock_guard<std::mutex> guard(control->heardLock);
    // What lies behind the cursor and has not been overwritten by audio queued ahead of it.
    const int ahead = (control->heardWrite - control->heardCursor + ringFrames) % ringFrames;
    const int64_t kept = std::min<int64_t>(control->heardFrames, ringFrames - ahead);
    const int silent = static_cast<int>(std::max<int64_t>(0, frames - kept));
    std::fill_n(mono, silent, 0.0f);
    int at = ((control->heardCursor - (frames - silent)) % ringFrames + ringFrames) % ringFrames;
    for (int done = silent; done < frames;) {
        const int run = std::min(frames - done, ringFrames - at);
        std::copy_n(control->heard.begin() + at, run, mono + done);
        done += run;
        at = (at + run) % ringFrames;
    }
}

String Outlet::GetError() const
{
    std::lock_guard<std::mutex> guard(control->errorLock);
    return String(control->error.c_str());
}

}  // namespace Nimbrel::Utils::Audio
