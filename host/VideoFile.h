#pragma once
// VideoFile: one video file of captured frames with the span's music, written through FFmpeg's
// libraries (libavformat, libavcodec, libswscale, libswresample).
//
// The container follows the file name's extension: .mp4, .mkv or .webm. The encoders are chosen
// when the file is opened, among those the installed libavcodec has: H.264 (libx264) and AAC
// for MP4 and Matroska, VP9 (libvpx) and Opus for WebM; without them, the library's own MPEG-4
// part 2 video and AAC (Matroska, MP4) or Vorbis audio. Describe() names what was chosen.
//
// Frames are RGB triples, the bottom row first as OpenGL reads them, of the size given; each
// comes with the music of its span (interleaved floats of the given channels and rate). A worker
// thread converts and encodes them, so Add returns once it has copied the frame, waiting only
// when the worker is QueueLength frames behind. The picture becomes 4:2:0 YUV, the music is
// resampled only when the audio encoder needs another rate. Quality is a CRF-like number (lower
// is better; 0 to 51, 20 unless set), the x264 and VP9 encoders' constant rate factor.
//
// The file is written under a temporary name beside the final one ("NAME.part") and renamed by
// Finish. Destroyed without Finish (a failure, an early end), the temporary file is removed and
// whatever had the final name stays. Failures throw "Capture: ..." naming the cause, from the
// constructor, from Add (for the worker's failure on an earlier frame) or from Finish.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

class VideoFile {
public:
    static constexpr int QueueLength = 3;
    static constexpr int DefaultQuality = 20;

    struct Settings {
        std::string path;
        int width = 0;
        int height = 0;
        int fps = 30;
        int quality = DefaultQuality;
        int sampleRate = 44100;
        int channels = 2;
    };

    // True for a name that ends in one of the extensions above (case-insensitively).
    static bool IsVideoName(const std::string& path);

    explicit VideoFile(const Settings& settings);
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // "H.264 (libx264) and AAC (aac) in MP4", for the console.
    std::string Describe() const;
    // Copies width * height RGB triples and `frames` interleaved sample frames of music.
    void Add(const uint8_t* pixels, const float* music, int frames);
    // Encodes what is queued, ends the streams and gives the file its final name.
    void Finish();
    // The frames for which Add waited because the worker was QueueLength frames behind.
    int GetWaits() const { return waits; }

private:
    struct Job {
        std::vector<uint8_t> pixels;
        std::vector<float> music;
    };
    struct Encoder;

    void Work();
    void ThrowIfFailed();

    Settings settings;
    std::string temporary;
    std::unique_ptr<Encoder> encoder;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> queue;
    std::vector<Job> spare;
    bool ending = false;
    std::string failure;
    int waits = 0;
    std::thread worker;
};

}  // namespace host
