// The demo host: configures and starts the Application, builds the Studio over it, loads the
// content (the folder "data/", or the folder or zip archive --data names), plays the music and
// draws one frame of the presentation per pass, timed by the Studio's clock, which follows the
// music as it is heard; frames are shown on the display's refresh, and the music analyser's
// probes (audio.*) are updated every pass. The content's files are watched while the demo
// plays (not inside an archive): an edited program, texture, scene, font or music file is used
// from the next poll on. Any failure ends the presentation with its message and exit status 1;
// a wrong command line prints the usage and exits with 2.
//
// In capture mode the Studio's clock reads a time the host steps by one frame per pass, so
// frames come at a fixed step as fast as they can be drawn; nothing is heard, and the music of
// the span is written beside the frames.
#include "CommandLine.h"
#include "FrameCapture.h"
#include "LinuxProcessFigures.h"
#include "Presentation.h"
#include "Soak.h"
#include "Soundtrack.h"
#include "StudioProject.h"
#include "VideoFile.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "graphics/Device.h"
#include "graphics/Surface.h"
#include "graphics/gl/GL2CGDeviceFactory.h"
#include "graphics/gl/GLFrameReader.h"
#include "io/FileSystem.h"
#include "io/NativeFileSystem.h"
#include "io/StdStreams.h"
#include "platform/Clock.h"
#include "utils/Application.h"
#include "utils/ProbeValue.h"
#include "utils/Resource.h"
#include "utils/ResourceProxy.h"
#include "utils/ResourceWatch.h"
#include "utils/gui/Widget.h"
#include "utils/loaders/ZipFileSystem.h"
#include "utils/studio/Root.h"
#include "utils/studio/SyncData.h"
#include "utils/typography/FontFace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

using namespace Nimbrel;

// The Studio clock's reading in capture mode: the time of the frame to be drawn next.
double captureSeconds = 0.0;
double CaptureClock()
{
    return captureSeconds;
}

// Starts the Application. A display whose visual has no multisampling at the requested count
// would end the demo before it begins; the host then says so on the console and plays without
// multisampling instead.
void StartApplication(Utils::Application& application, IO::StdOutStream& out)
{
    try {
        application.Start();
    } catch (const Exception& e) {
        out.WriteText(String::Format("Starting with 4 samples per pixel failed (%s); trying "
                                     "without multisampling.\n",
                                     e.GetMessage().CStr()));
        application.SetMultiSamples(0);
        application.Start();
    }
}

// Owns the Studio root until the end of the protected block: it stops listening, is closed
// and collected there, before the Application and its device go.
class StudioHold {
public:
    StudioHold(Utils::Application& application, Utils::Studio::Root* root) : application(application), root(root) {}
    ~StudioHold()
    {
        application.SetInputListener(nullptr);
        try {
            root->Close();
        } catch (const Exception&) {
            // Nothing left to tell: the root goes with the collection below either way.
        }
        Utils::GUI::Widget::Collect();
    }
    StudioHold(const StudioHold&) = delete;
    StudioHold& operator=(const StudioHold&) = delete;
    Utils::Studio::Root* operator->() const { return root; }

private:
    Utils::Application& application;
    Utils::Studio::Root* root;
};

// Capture mode: per pass the Studio's clock stepped to the next frame's time, the finished
// frame read back and written with the progress line. Into a folder, the music of the span is
// written first, as a WAV file; into a video file, each frame goes with its span of the music.
// With a size or samples the frames are drawn into off-screen surfaces of their own. Frames are
// read back one behind the drawing (GLFrameReader::ReadBehind), so the last comes at the end.
class CaptureRun {
public:
    CaptureRun(const CommandLine& line, Utils::Audio::Stream* music, Utils::Application& application,
               IO::StdOutStream& out)
        : line(line), music(music), application(application), started(GetSeconds())
    {
        const double to = line.to >= 0.0 ? line.to : music->GetDuration();
        frameCount = FrameCapture::FrameCount(line.from, to, line.fps);
        if (frameCount == 0)
            throw Exception(String::Format("Capture: The music ends at %.3f s, before --from", to));
        Graphics::Device* device = application.GetGraphicsDevice();
        if (line.width > 0 || line.samples > 0) {
            const Math::Vector2t<int> window = application.GetResolution();
            const int width = line.width > 0 ? line.width : window.x;
            const int height = line.width > 0 ? line.height : window.y;
            color = Managed<Graphics::Surface>(device->CreateSurface(width, height, Graphics::PixelFormatR8G8B8A8, line.samples));
            depth = Managed<Graphics::Surface>(
                device->CreateSurface(width, height, Graphics::PixelFormatDepth24Stencil8, line.samples));
        }
        reader.emplace(device, color.Get());
        const double rate = music->GetSampleRate();
        firstSample = std::llround(line.from * rate);
        endSample = std::llround(to * rate);
        if (!VideoFile::IsVideoName(line.captureFolder.CStr())) {
            files.emplace(line.captureFolder);
            files->RemoveFramesFrom(frameCount);
            files->WriteAudio(music, firstSample, endSample);
            return;
        }
        VideoFile::Settings settings;
        settings.path = line.captureFolder.CStr();
        settings.width = reader->GetWidth();
        settings.height = reader->GetHeight();
        settings.fps = line.fps;
        settings.quality = line.quality;
        settings.sampleRate = music->GetSampleRate();
        settings.channels = music->GetChannelCount();
        video.emplace(settings);
        out.WriteText(String::Format("Capture: %s\n", video->Describe().c_str()));
        music->SeekSample(static_cast<int>(firstSample));
        readSample = firstSample;
    }

    // Before the frame is drawn: its target, off-screen or the window.
    void BeginFrame()
    {
        if (!color)
            return;
        Graphics::Surface* colors[1] = {color.Get()};
        application.GetGraphicsDevice()->SetFramebuffer(1, colors, depth.Get());
        application.GetState()->resolutions.Push({color->GetWidth(), color->GetHeight()});
    }
    // Before the Studio's Frame, which advances its clock for the next frame.
    void StepClock() { captureSeconds = FrameCapture::FrameTime(line.from, line.fps, drawn + 1); }
    // After the Studio's Frame; true once the last frame is written.
    bool WriteFrame(IO::StdOutStream& out)
    {
        const uint8_t* behind = reader->ReadBehind();
        if (color) {
            application.GetState()->resolutions.Pop();
            application.GetGraphicsDevice()->SetFramebuffer(0, nullptr, nullptr);
        }
        ++drawn;
        if (behind)
            Write(behind);
        if (drawn == frameCount)
            Write(reader->Finish());
        const std::string progress = FrameCapture::Progress(drawn, frameCount, GetSeconds() - started);
        out.WriteText(String::Format("\r%s   ", progress.c_str()));
        if (drawn < frameCount)
            return false;
        out.WriteText("\n");
        if (video) {
            video->Finish();
            out.WriteText(String::Format("Capture: The drawing waited for the encoder at %d of %d frames\n",
                                         video->GetWaits(), frameCount));
        }
        return true;
    }
    // The window closed or Escape ended the loop early.
    void ThrowUnlessComplete() const
    {
        if (written < frameCount)
            throw Exception(String::Format("Capture: Ended after %d of %d frames", written, frameCount));
    }

private:
    void Write(const uint8_t* pixels)
    {
        if (video)
            AddToVideo(pixels);
        else
            files->WriteFrame(written, reader->GetWidth(), reader->GetHeight(), pixels);
        ++written;
    }

    // The frame with the music from its time to the next frame's (the last one to the span's end).
    void AddToVideo(const uint8_t* pixels)
    {
        const double perFrame = static_cast<double>(music->GetSampleRate()) / line.fps;
        const int64_t end = written + 1 == frameCount ? endSample
                                                      : firstSample + std::llround((written + 1) * perFrame);
        const int count = static_cast<int>(std::max<int64_t>(0, end - readSample));
        const int channels = music->GetChannelCount();
        sound.resize(static_cast<size_t>(count) * static_cast<size_t>(channels));
        for (int got = 0; got < count;) {
            const int read = music->ReadSamples(sound.data() + static_cast<size_t>(got) * static_cast<size_t>(channels),
                                                count - got);
            if (read <= 0)
                throw Exception(String::Format("Capture: The music ended at frame %lld before the span did",
                                               static_cast<long long>(readSample + got)));
            got += read;
        }
        readSample += count;
        video->Add(pixels, sound.data(), count);
    }

    const CommandLine& line;
    Utils::Audio::Stream* music;
    Utils::Application& application;
    Managed<Graphics::Surface> color;
    Managed<Graphics::Surface> depth;
    std::optional<Graphics::GLFrameReader> reader;
    std::optional<FrameCapture> files;
    std::optional<VideoFile> video;
    std::vector<float> sound;
    double started;
    int64_t firstSample = 0;
    int64_t endSample = 0;
    int64_t readSample = 0;
    int frameCount = 0;
    int drawn = 0;
    int written = 0;
};

// The Application's file system: the folder, or the zip archive, that --data names; true for
// an archive.
bool OpenContent(Utils::Application& application, const String& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path.CStr(), error)) {
        application.SetFileSystemRoot(path);
        return false;
    }
    if (!std::filesystem::is_regular_file(path.CStr(), error))
        throw Exception(String::Format("No content at '%s': --data takes a folder or a zip archive", path.CStr()));
    try {
        Managed<IO::FileSystem> files(IO::NativeFileSystem::Create(""));
        Managed<IO::Stream> archive(files->OpenFile(path, IO::FileModeRead));
        Managed<IO::FileSystem> zip(new Utils::Loaders::ZipFileSystem(archive.Get()));
        application.SetFileSystem(zip.Get());
    } catch (const Exception& e) {
        throw Exception(String::Format("%s: %s", path.CStr(), e.GetMessage().CStr()));
    }
    return true;
}

void Configure(Utils::Application& application, Graphics::Device::Factory* backend, const CommandLine& line)
{
    application.SetGraphicsBackend(backend);
    application.SetMultiSamples(4);
    application.SetResolution(1024, 768);
    application.SetFullscreen(!line.windowed && !line.capture);
    // Frames shown on the display's refresh, at an even pace against the music; a capture
    // draws as fast as it can.
    application.SetVSync(!line.capture);
    application.SetExitOnEscape(true);
    application.SetInputProcessing(true);
    application.SetNativeBorder(line.windowed || line.capture);
    application.SetTitle("Nimbrel 2");
}

// The Studio's project in the content's "sync/" folder, and the sync editor when one is named.
void OpenStudioProject(Utils::Studio::Root& root, const CommandLine& line, bool archive, IO::StdOutStream& out)
{
    // The folder is made when it is missing, so that the first save has somewhere to go; the
    // engine's native file system makes no folders, and an archive takes none.
    if (!archive) {
        std::error_code noFolder;
        std::filesystem::create_directories(std::filesystem::path(line.data.CStr()) / "sync", noFolder);
    }
    root.SetDataFolder(Utils::Studio::FolderResource(root.GetApplication()->GetResourceProxy(), "sync/"));
    // A missing or damaged project does not keep the demo from starting.
    const String projectMessage = LoadStudioProject(root, !line.noStudio);
    if (projectMessage.Length() > 0)
        out.WriteText(projectMessage);
    // The sync editor's save writes the player's track files beside the Studio's project.
    if (line.rocketHost.Length() > 0)
        root.ConnectRocket(line.rocketHost, line.rocketPort, std::string(line.data.CStr()) + "/sync/rocket");
}

// What the frame loop drives, made by Play.
struct Running {
    Utils::Application& application;
    Utils::Studio::Root& root;
    Utils::ResourceWatch& watch;
    int fontEntry;
    bool watching;  // content files are reloaded when edited
    Presentation& presentation;
    std::optional<Soundtrack>& soundtrack;
    std::optional<CaptureRun>& capture;
    std::optional<Soak>& soak;
};

// Edited content files in use from this frame on.
void FollowEdits(const Running& run)
{
    if (!run.watching || run.watch.Update() == 0)
        return;
    // A new font lays the whole Studio out again: only when the font was reloaded.
    Utils::Typography::FontFace* font = run.watch.Get<Utils::Typography::FontFace>(run.fontEntry);
    if (font != run.root.GetFontFacePointer())
        run.root.SetFont(Utils::GUI::FontResource(font));
    run.soundtrack->Follow(run.presentation.GetMusic());
    ReturnFreeHeapMemory();
}

// Draws frames until the window closes, Escape is pressed, the capture has its last frame or the
// soak its time.
void RunFrames(const Running& run, const CommandLine& line, IO::StdOutStream& out, double processStart)
{
    int passes = 0;
    Utils::ProbeValue<float> framesPerSecond("FPS");
    while (run.application.Update()) {
        // The frame drawn in the first pass is the one the second pass presented.
        if (++passes == 2 && line.startupTime)
            out.WriteText(String::Format("first frame presented after %.3f s\n", GetSeconds() - processStart));
        framesPerSecond = static_cast<float>(run.application.GetFPS());
        FollowEdits(run);
        if (run.capture)
            run.capture->BeginFrame();
        run.presentation.Draw(static_cast<float>(run.root.GetTime()));
        if (run.capture)
            run.capture->StepClock();
        run.root.Frame();
        // After the Studio's Frame, which resets every probe: read by the next frame.
        if (run.soundtrack)
            run.soundtrack->Update(run.application.GetFrameTime());
        if (run.capture && run.capture->WriteFrame(out))
            break;
        if (run.soak && !run.soak->EndFrame())
            break;
    }
}

int Play(const CommandLine& line, IO::StdOutStream& out, double processStart)
{
    Graphics::GL2CGDeviceFactory backend;
    Managed<Utils::Application> application(new Utils::Application());
    int status = 0;
    try {
        Configure(*application, &backend, line);
        const bool archive = OpenContent(*application, line.data);
        StartApplication(*application, out);

        captureSeconds = line.from;
        StudioHold root(*application, new Utils::Studio::Root(application.Get(), nullptr, nullptr,
                                                              line.capture ? &CaptureClock : nullptr));
        // Player mode: the hidden root neither draws nor polls the joystick, and hears no input.
        if (line.noStudio)
            root->Hide();
        else
            application->SetInputListener(root.operator->());

        // Frames drawn for a capture are of the content as it was at the start.
        const bool watching = !archive && !line.capture;
        Utils::ResourceProxy* proxy = application->GetResourceProxy();
        Managed<Utils::ResourceWatch> watch(new Utils::ResourceWatch(proxy, &GetSeconds));
        const int fontEntry = watch->Watch(Utils::ResourceType::FontFace, "DejaVuSans.ttf:12");
        root->SetFont(Utils::GUI::FontResource(watch->Get<Utils::Typography::FontFace>(fontEntry)));
        Presentation presentation(*application, *watch);

        // Capture reads the music itself and plays nothing: the outlet's feeder would own it.
        std::optional<Soundtrack> soundtrack;
        root->SetTempo(140.0);
        if (!line.capture)
            soundtrack.emplace(*application, *root.operator->(), presentation.GetMusic());

        OpenStudioProject(*root.operator->(), line, archive, out);
        proxy->Collect();

        std::optional<CaptureRun> capture;
        if (line.capture)
            capture.emplace(line, presentation.GetMusic(), *application, out);
        std::optional<Soak> soak;
        if (line.soak > 0.0) {
            if (archive)
                throw Exception("--soak needs a content folder: files in an archive are not watched");
            soak.emplace(line.soak, line.data, *watch, out);
        }

        Utils::ProbeValue<int> sceneNumber("scene_no");
        sceneNumber = -2;
        // The start time is sought before the music starts, so the first thing heard is it.
        root->SetTime(line.from);
        if (soundtrack)
            soundtrack->Play();
        // The first frame reads the values of its own time too.
        root->GetSyncData()->Evaluate(root->GetTimeQticks());

        RunFrames(Running{*application, *root.operator->(), *watch, fontEntry, watching, presentation, soundtrack,
                          capture, soak},
                  line, out, processStart);
        if (capture)
            capture->ThrowUnlessComplete();
        // The music goes first, waiting for the outlet's feeder; then the content, then the
        // Studio.
        soundtrack.reset();
        if (soak)
            status = soak->Finish();
    } catch (const Exception& e) {
        // Once, on a line of its own: the Application's report would repeat it on the same line.
        out.WriteText(e.GetMessage() + "\n");
        status = 1;  // so scripts that play the demo see that it failed
    }
    application.Set(nullptr);
    return status;
}

}  // namespace host

int main(int argc, char** argv)
{
    using namespace Nimbrel;
    const double processStart = GetSeconds();
    host::CommandLine line;
    try {
        line = host::CommandLine::Parse(argc, argv);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n\n%s", e.GetMessage().CStr(), host::CommandLine::Usage());
        return 2;
    }
    if (line.help) {
        std::fputs(host::CommandLine::Usage(), stdout);
        return 0;
    }
    Managed<IO::StdOutStream> out(IO::CreateStdOutStream());
    const int status = host::Play(line, *out, processStart);
    out.Set(nullptr);
    return status;
}
