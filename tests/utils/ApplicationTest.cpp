// The Application with a recording device factory and a fake input context: configuration,
// start-up, the input tables and the main-loop pass, with no window system.
#include "utils/Application.h"

#include "input/KeyCodes.h"
#include "io/NativeFileSystem.h"
#include "sound/Buffer.h"
#include "support/Expect.h"
#include "support/FakeDevice.h"
#include "support/FakeInput.h"
#include "support/RecordingWidget.h"
#include "support/SDLAudio.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace application_test {

using namespace Nimbrel;
using Nimbrel::Testing::FakeInputContext;
using Nimbrel::Testing::FakeInputContextFactory;
using Nimbrel::Testing::FakeJoystick;
using Nimbrel::Testing::FakeDevice;
using Nimbrel::Testing::FakeDeviceFactory;
using Nimbrel::Testing::RecordingWidget;
using Utils::Application;
using Utils::ProbeProxy;
using Utils::ProfileProxy;

// Each test gets a fresh, unstarted Application. The members are destroyed in reverse order of
// declaration, so app goes before the two factories it was given, and they outlive every teardown.
class ApplicationTest : public ::testing::Test {
protected:
    // The driver is chosen before any Start, so the sound device that Start opens uses it. The
    // scoped driver switch in the sound test falls back to it afterwards.
    ApplicationTest() { Testing::UseDummyAudioDriver(); }

    // Each Start asks this factory for one device. It records the request and keeps the device it
    // made last, and a non-empty failWith makes creation throw that message.
    FakeDeviceFactory graphics;
    // It counts the contexts it creates in createCount, and a non-empty failWith makes creation
    // throw. Its context exists before Start, so tests can add joysticks first.
    FakeInputContextFactory input;
    // Managed takes the reference that new gives, so resetting it to null tears the Application
    // down inside the test, where reference counts can be checked afterwards.
    Managed<Application> app{new Application()};

    // It can be used before Start, since the joystick tests add pads to this context before
    // starting.
    FakeInputContext& Input() { return *input.context; }
    // It is only meaningful once a Start has reached the factory. Before that, lastDevice has not
    // been set by any request.
    FakeDevice& Device() { return *graphics.lastDevice; }

    // The backends are set again on every call, so a second Start after a failed one takes the
    // same path.
    void Start()
    {
        app->SetGraphicsBackend(&graphics);
        app->SetInputBackend(&input);
        app->Start();
    }
};

TEST_F(ApplicationTest, FreshApplicationHasItsDefaults)
{
    // Frame time and FPS start as a matching pair: 1 / 0.001 = 1000.
    EXPECT_EQ(app->GetResolution(), Math::Vector2t<int>(800, 600));
    EXPECT_STREQ(app->GetTitle().CStr(), "Nimbrel Application");
    EXPECT_EQ(app->GetTime(), 0.0);
    EXPECT_EQ(app->GetFrameTime(), 0.001);
    EXPECT_EQ(app->GetFPS(), 1000.0);
    EXPECT_EQ(app->GetInputListener(), nullptr);
    EXPECT_EQ(app->GetJoystickCount(), 0);
    EXPECT_FALSE(app->IsKeyDown(Input::KeyEscape));
    EXPECT_FALSE(app->WasMouseButtonPressed(1));
}

TEST_F(ApplicationTest, DefaultConfigurationReachesTheBackend)
{
    Start();
    // One request per successful Start; the fields below are the unconfigured values as the
    // Application passes them on.
    ASSERT_EQ(graphics.requests.size(), 1u);
    const FakeDeviceFactory::Request& request = graphics.requests[0];
    EXPECT_EQ(request.window, app->GetWindow());
    EXPECT_EQ(request.windowWidth, 800);
    EXPECT_EQ(request.windowHeight, 600);
    EXPECT_EQ(request.format, 1);
    EXPECT_EQ(request.samples, 0);
    EXPECT_EQ(request.flags, 0);
    // The input context is made on the same window the device request carried.
    EXPECT_EQ(Input().window, app->GetWindow());
}

TEST_F(ApplicationTest, SettersShapeWindowAndDeviceRequest)
{
    app->SetResolution(1024, 768);
    app->SetMultiSamples(4);
    app->SetDepthStencilFormat(0);
    // The calls below change the flags only through their own bits, which the expected value
    // checks.
    app->SetGraphicsFlags(0x104);  // bits the Application does not know pass through
    app->SetFullscreen(true);
    app->SetVSync(true);
    app->SetVSync(false);
    app->SetTitle("Demo");
    app->SetNativeBorder(false);
    Start();

    const FakeDeviceFactory::Request& request = graphics.requests.at(0);
    EXPECT_EQ(request.windowWidth, 1024);
    EXPECT_EQ(request.windowHeight, 768);
    EXPECT_EQ(request.format, 0);
    EXPECT_EQ(request.samples, 4);
    // 0x104 from SetGraphicsFlags plus 0x1 gives 0x105. The bits passed in survive, and vsync set
    // then cleared adds nothing of its own.
    EXPECT_EQ(request.flags, 0x105);
    // The window itself is created at the requested size, not just the device request.
    EXPECT_EQ(app->GetWindow()->GetWidth(), 1024);
    EXPECT_STREQ(app->GetTitle().CStr(), "Demo");
}

// Nothing is running after this failure, so setters still work and the getters still throw their
// not-started messages.
TEST_F(ApplicationTest, StartWithoutBackendThrowsAndStaysConfigurable)
{
    app->SetInputBackend(&input);
    EXPECT_THROW_MESSAGE(app->Start(), "Application::Start(): No graphics backend set");
    // No input context was made, so the backend check comes before input creation.
    EXPECT_EQ(input.createCount, 0);
    app->SetResolution(640, 480);  // still configurable
    EXPECT_THROW_MESSAGE(app->GetWindow(), "Application::GetWindow(): Can not get window before application is started");

    app->SetGraphicsBackend(&graphics);
    app->Start();
    // The resolution set after the failed Start is the one the device is asked for.
    EXPECT_EQ(graphics.requests.at(0).windowWidth, 640);
}

// The factory's message comes through unchanged. Because the input context was never created, the
// device is made before input.
TEST_F(ApplicationTest, FailingDeviceLeavesTheApplicationNotRunning)
{
    graphics.failWith = "no adapter";
    app->SetGraphicsBackend(&graphics);
    app->SetInputBackend(&input);
    EXPECT_THROW_MESSAGE(app->Start(), "no adapter");
    EXPECT_EQ(input.createCount, 0);
    app->SetMultiSamples(0);  // no running check fires
    EXPECT_THROW_MESSAGE(app->GetGraphicsDevice(),
                         "Application::GetGraphicsDevice(): Can not get graphics device before application is started");
    // Stdout is also absent after this failure, so nothing from the partial start stays reachable.
    EXPECT_THROW_MESSAGE(app->GetStdOut(), "Application::GetStdOut(): Can not get stdout before application is started");
}

TEST_F(ApplicationTest, WithoutASoundOutputItStartsOnASilentDeviceAndSaysSoOnce)
{
    app->SetGraphicsBackend(&graphics);
    app->SetInputBackend(&input);
    {
        // This scope selects a driver that cannot open. After the scope, the fixture's dummy
        // driver is current again, as the check below shows.
        Testing::AudioDriver missing("no-such-driver");
        ::testing::internal::CaptureStdout();
        app->Start();
        std::fflush(stdout);
        // The notice is printed during Start, and Start still succeeds with a sound device.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "No sound output could be opened: the sound plays silently\n");
    }
    EXPECT_EQ(Testing::CurrentAudioDriver(), "dummy");
    Managed<Sound::Buffer> buffer(app->GetSoundDevice()->CreateBuffer(44100, 2, 16, 44100));
    buffer->PlayLooping(0);
    // WaitFor polls the condition until it holds or gives up. A moving play position shows that
    // the silent device really consumes the looping buffer.
    EXPECT_TRUE(Testing::WaitFor([&] { return buffer->GetPlayPosition() != 0; }))
        << "the silent device consumes its buffers";

    ::testing::internal::CaptureStdout();
    // Three ordinary passes print nothing, so the notice is given only once, at start-up.
    for (int pass = 0; pass < 3; ++pass)
        app->Update();
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(ApplicationTest, StartAfterAFailedStartReplacesWhatTheFirstOneMade)
{
    // The device is created before input fails. lastDevice still points at it after the throw, so
    // the test can reach the device the failed Start left behind.
    input.failWith = "no input";
    RecordingWidget listener;
    app->SetInputListener(&listener);
    EXPECT_THROW_MESSAGE(Start(), "no input");
    FakeDevice* first = graphics.lastDevice;
    first->AddRef();  // kept by the test to watch the Application let go of it

    input.failWith.clear();
    Start();
    // Only the test's reference remains, so the second Start released the device the first one
    // made and did not keep it.
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_NE(app->GetGraphicsDevice(), first);
    EXPECT_EQ(app->GetInputListener(), &listener);  // configuration survives
    // Dropping the test's own reference frees the first device.
    first->Release();
}

TEST_F(ApplicationTest, GettersThrowBeforeStartAndAnswerAfter)
{
    EXPECT_THROW_MESSAGE(app->GetInputContext(),
                         "Application::GetInputContext(): Can not get input context before application is started");
    EXPECT_THROW_MESSAGE(app->GetWindow(), "Application::GetWindow(): Can not get window before application is started");
    EXPECT_THROW_MESSAGE(app->GetStdOut(), "Application::GetStdOut(): Can not get stdout before application is started");
    EXPECT_THROW_MESSAGE(app->GetStdIn(), "Application::GetStdIn(): Can not get stdin before application is started");
    EXPECT_THROW_MESSAGE(app->GetGraphicsDevice(),
                         "Application::GetGraphicsDevice(): Can not get graphics device before application is started");
    EXPECT_THROW_MESSAGE(app->GetSoundDevice(),
                         "Application::GetSoundDevice(): Can not get sound device before application is started");

    EXPECT_THROW_MESSAGE(app->GetResourceProxy(),
                         "Application::GetResourceProxy(): Can not get proxy before application is started");
    EXPECT_THROW_MESSAGE(app->GetFramebufferProxy(),
                         "Application::GetFramebufferProxy(): Can not get proxy before application is started");
    EXPECT_THROW_MESSAGE(app->GetProbeProxy(),
                         "Application::GetProbeProxy(): Can not get probe proxy before application is started");
    EXPECT_THROW_MESSAGE(app->GetProfileProxy(),
                         "Application::GetProfileProxy(): Can not get profile proxy before application is started");
    EXPECT_THROW_MESSAGE(app->GetState(), "Application::GetState(): Can not get state before application is started");
    // This message differs from the others: it reports no file system set, not "not started". The
    // file system exists only once one is set or Start makes the default.
    EXPECT_THROW_MESSAGE(app->GetFileSystem(), "Application::GetFileSystem(): No file system is set");

    Start();
    EXPECT_EQ(app->GetInputContext(), input.context);
    EXPECT_EQ(app->GetGraphicsDevice(), graphics.lastDevice);
    EXPECT_NE(app->GetWindow(), nullptr);
    EXPECT_NE(app->GetStdOut(), nullptr);
    EXPECT_NE(app->GetStdIn(), nullptr);
    EXPECT_NE(app->GetFileSystem(), nullptr);  // a native one rooted at "."
    // The proxies become the process-wide ones, and the resource proxy gets the device and
    // the file system.
    EXPECT_EQ(ProbeProxy::GetGlobal(), app->GetProbeProxy());
    EXPECT_EQ(ProfileProxy::GetGlobal(), app->GetProfileProxy());
    // The resource proxy shares one device and one file system with the Application rather than
    // getting its own.
    EXPECT_EQ(app->GetResourceProxy()->GetGraphicsDevice(), graphics.lastDevice);
    ASSERT_NE(app->GetSoundDevice(), nullptr);
    EXPECT_EQ(app->GetResourceProxy()->GetSoundDevice(), app->GetSoundDevice());
    EXPECT_EQ(app->GetResourceProxy()->GetFileSystem(), app->GetFileSystem());
    EXPECT_EQ(Utils::FramebufferProxy::GetGlobal(), app->GetFramebufferProxy());
    // The framebuffer proxy becomes the process-wide one too, bound to the same device.
    EXPECT_EQ(app->GetFramebufferProxy()->GetDevice(), graphics.lastDevice);
}

TEST_F(ApplicationTest, RenderStateStartsWithTheResolutionAndTheDevicePushed)
{
    app->SetResolution(640, 360);
    Start();
    Utils::State* state = app->GetState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->resolutions.Count(), 2);  // over the State's own initial entry
    EXPECT_EQ(state->resolutions.Top(), Math::Vector2t<int>(640, 360));
    ASSERT_EQ(state->devices.Count(), 1);
    EXPECT_EQ(state->devices.Top(), app->GetGraphicsDevice());
    // Start pushes entries but leaves no Begin open, so drawing code can begin its own.
    EXPECT_FALSE(state->IsInBegin());

    // The Application holds one reference and gives it up on teardown.
    Managed<Utils::State> kept(state);
    // Managed wrapped the pointer without adding a reference, so this AddRef makes kept's own. The
    // count is 2 before teardown and 1 after.
    state->AddRef();
    app.Set(nullptr);
    EXPECT_EQ(kept->GetRefCount(), 1);
}

TEST_F(ApplicationTest, FileSystemSetBeforeStartIsKeptAndCounted)
{
    Managed<IO::FileSystem> folder(IO::NativeFileSystem::Create("."));
    app->SetFileSystem(folder.Get());
    // SetFileSystem takes a reference of its own: the test's plus the Application's.
    EXPECT_EQ(folder->GetRefCount(), 2);
    Start();
    EXPECT_EQ(app->GetFileSystem(), folder.Get());
    EXPECT_THROW_MESSAGE(app->SetFileSystem(folder.Get()),
                         "Application::SetFileSystem(): Can not change file system while application is running");
    EXPECT_THROW_MESSAGE(app->SetFileSystemRoot("."),
                         "Application::SetFileSystemRoot(): Can not change file system root while application is running");
    // Teardown releases the file system that was set before Start, returning the count to the
    // test's alone.
    app.Set(nullptr);
    EXPECT_EQ(folder->GetRefCount(), 1);
}

TEST_F(ApplicationTest, SettingNoFileSystemDropsTheOldOneAndThrows)
{
    app->SetFileSystemRoot(".");
    // The throw comes after the old file system from SetFileSystemRoot is dropped. That is why the
    // getter below reports none set instead of returning the old one.
    EXPECT_THROW_MESSAGE(app->SetFileSystem(nullptr), "Managed nullpointer access attempt");
    EXPECT_THROW_MESSAGE(app->GetFileSystem(), "Application::GetFileSystem(): No file system is set");
}

TEST_F(ApplicationTest, EverySetterThrowsWhileRunningAndChangesNothing)
{
    Start();
    FakeDeviceFactory other;
    EXPECT_THROW_MESSAGE(app->SetNativeBorder(false),
                         "Application::SetNativeBorder(): Can not change border while application is running");
    EXPECT_THROW_MESSAGE(app->SetGraphicsFlags(1),
                         "Application::SetGraphicsFlags(): Can not change graphics flags while application is running");
    EXPECT_THROW_MESSAGE(app->SetFullscreen(true),
                         "Application::SetFullscreen(): Can not change graphics flags while application is running");
    EXPECT_THROW_MESSAGE(app->SetVSync(true),
                         "Application::SetVSync(): Can not change graphics flags while application is running");
    EXPECT_THROW_MESSAGE(app->SetGraphicsBackend(&other),
                         "Application::SetGraphicsBackend(): Can not change graphics backend while application is running");
    EXPECT_THROW_MESSAGE(app->SetMultiSamples(2),
                         "Application::SetMultiSamples(): Can not change multi sample level while application is running");
    EXPECT_THROW_MESSAGE(app->SetResolution(1, 1),
                         "Application::SetResolution(): Can not change resolution while application is running");
    EXPECT_THROW_MESSAGE(app->SetDepthStencilFormat(0),
                         "Application::SetDepthStencilFormat(): Can not change depth/stencil format while application is running");
    EXPECT_THROW_MESSAGE(app->SetTitle("Other"),
                         "Application::SetTitle(): Can not change title while application is running");
    EXPECT_THROW_MESSAGE(app->Start(), "Application::Start(): Application is already running");
    // Every rejected setter left its value as it was, and the second Start asked for no device.
    EXPECT_EQ(app->GetResolution(), Math::Vector2t<int>(800, 600));
    EXPECT_STREQ(app->GetTitle().CStr(), "Nimbrel Application");
    EXPECT_EQ(graphics.requests.size(), 1u);

    RecordingWidget listener;
    // Only the listener, input processing and exit-on-escape may still change while running; none
    // of these throw.
    app->SetInputListener(&listener);
    EXPECT_EQ(app->GetInputListener(), &listener);
    app->SetInputProcessing(false);
    app->SetExitOnEscape(true);
}

TEST_F(ApplicationTest, ExitOnEscapeSwitchesInputProcessingOnButNotOff)
{
    Start();
    // Turning exit-on-escape on also turns input processing on. Turning it off leaves processing
    // as it is, which the key table below shows.
    app->SetExitOnEscape(true);
    app->SetExitOnEscape(false);
    Input().KeyEvent('A', Input::KeyActionDown);
    EXPECT_TRUE(app->Update());
    EXPECT_TRUE(app->IsKeyDown('A'));  // input processing stayed on
}

TEST_F(ApplicationTest, WithInputProcessingOffNothingIsTakenOrPolled)
{
    // Input processing is never switched on here, and no exit-on-escape is set, so it stays off
    // after Start.
    Start();
    FakeJoystick* pad = Input().AddJoystick(2, 1);  // added after Start: never polled anyway
    RecordingWidget listener;
    app->SetInputListener(&listener);
    Input().KeyEvent('A', Input::KeyActionDown);
    Input().MouseEvent(1, 5, 5, 0, 0, 0, Input::MouseActionButtonDown);

    EXPECT_TRUE(app->Update());
    EXPECT_TRUE(listener.keys.empty());
    EXPECT_TRUE(listener.mice.empty());
    // The events stay in the fake queues, neither taken nor dropped. A later pass with processing
    // on would still find them.
    EXPECT_EQ(Input().fakeKeyboard->queue.size(), 1u);
    EXPECT_EQ(Input().fakeMouse->queue.size(), 1u);
    EXPECT_FALSE(app->IsKeyDown('A'));
    EXPECT_FALSE(app->IsMouseButtonDown(1));
    EXPECT_EQ(pad->updateCount, 0);
}

TEST_F(ApplicationTest, ListenerReceivesEveryEventBeforeTheTables)
{
    Start();
    app->SetInputProcessing(true);
    RecordingWidget listener;
    app->SetInputListener(&listener);
    Input().KeyEvent('A', Input::KeyActionDown);
    Input().KeyEvent('a', Input::KeyActionCharacter);
    Input().KeyEvent('A', Input::KeyActionUp);
    Input().MouseEvent(0, 10, 20, 0, 0, 0, Input::MouseActionMove);
    Input().MouseEvent(0, 11, 21, 0, 0, -240, Input::MouseActionWheel);

    EXPECT_TRUE(app->Update());
    ASSERT_EQ(listener.keys.size(), 3u);
    // The recorded action values 0, 2 and 1 follow the down, character and up events in the order
    // they were queued.
    EXPECT_EQ(listener.keys[0], (Input::KeyEvent{'A', 0}));
    EXPECT_EQ(listener.keys[1], (Input::KeyEvent{'a', 2}));
    EXPECT_EQ(listener.keys[2], (Input::KeyEvent{'A', 1}));
    ASSERT_EQ(listener.mice.size(), 2u);
    EXPECT_EQ(listener.mice[0].position, Math::Vector2t<int>(10, 20));
    EXPECT_EQ(listener.mice[1].position, Math::Vector2t<int>(11, 21));
    // The wheel delta of -240 reaches the listener unchanged, along with its action value.
    EXPECT_EQ(listener.mice[1].event, (Input::MouseEvent{0, 11, 21, 0, 0, -240, 4}));
    // A character changes no table.
    EXPECT_FALSE(app->WasKeyPressed('a'));
    EXPECT_TRUE(app->WasKeyPressed('A'));
}

TEST_F(ApplicationTest, KeyPressedOnceAfterReleaseAndHeldKeyIsDownOnly)
{
    Start();
    app->SetInputProcessing(true);

    Input().KeyEvent('B', Input::KeyActionDown);
    app->Update();
    EXPECT_TRUE(app->IsKeyDown('B'));
    // A key counts as pressed on release, not on the down event.
    EXPECT_FALSE(app->WasKeyPressed('B'));
    app->Update();  // still held
    EXPECT_TRUE(app->IsKeyDown('B'));
    EXPECT_FALSE(app->WasKeyPressed('B'));

    Input().KeyEvent('B', Input::KeyActionUp);
    app->Update();
    EXPECT_FALSE(app->IsKeyDown('B'));
    EXPECT_TRUE(app->WasKeyPressed('B'));
    // Reading the pressed entry clears it, so a second query in the same pass is false.
    EXPECT_FALSE(app->WasKeyPressed('B'));
    app->Update();
    EXPECT_FALSE(app->WasKeyPressed('B'));
}

TEST_F(ApplicationTest, MouseButtonPressedOnceOnPressAndDownUntilRelease)
{
    Start();
    app->SetInputProcessing(true);

    Input().MouseEvent(2, 1, 1, 0, 0, 0, Input::MouseActionButtonDown);
    app->Update();
    EXPECT_TRUE(app->IsMouseButtonDown(2));
    // Unlike keys, a mouse button counts as pressed on the down event, and reading clears it.
    EXPECT_TRUE(app->WasMouseButtonPressed(2));
    EXPECT_FALSE(app->WasMouseButtonPressed(2));
    EXPECT_FALSE(app->IsMouseButtonDown(1));

    // Moves, double clicks and wheel turns change no table.
    Input().MouseEvent(3, 1, 1, 0, 0, 0, Input::MouseActionMove);
    Input().MouseEvent(2, 1, 1, 0, 0, 0, Input::MouseActionDoubleClick);
    Input().MouseEvent(0, 1, 1, 0, 0, 120, Input::MouseActionWheel);
    app->Update();
    EXPECT_TRUE(app->IsMouseButtonDown(2));
    EXPECT_FALSE(app->WasMouseButtonPressed(2));
    EXPECT_FALSE(app->IsMouseButtonDown(3));

    Input().MouseEvent(2, 1, 1, 0, 0, 0, Input::MouseActionButtonUp);
    app->Update();
    EXPECT_FALSE(app->IsMouseButtonDown(2));
    EXPECT_FALSE(app->WasMouseButtonPressed(2));
}

TEST_F(ApplicationTest, JoystickButtonPressedInTheFirstPassOnlyAndAxesFollow)
{
    // Joysticks added before Start are the ones the Application counts and polls.
    FakeJoystick* first = Input().AddJoystick(3, 2);
    FakeJoystick* second = Input().AddJoystick(1, 5);
    Start();
    app->SetInputProcessing(true);
    ASSERT_EQ(app->GetJoystickCount(), 2);

    first->buttons[1] = true;
    first->axes[1] = -0.5f;
    second->axes[4] = 0.25f;
    app->Update();
    // Each Update polls each joystick exactly once.
    EXPECT_EQ(first->updateCount, 1);
    EXPECT_EQ(second->updateCount, 1);
    EXPECT_TRUE(app->IsJoystickButtonDown(0, 1));
    EXPECT_TRUE(app->WasJoystickButtonPressed(0, 1));
    EXPECT_TRUE(app->WasJoystickButtonPressed(0, 1));  // reading does not clear
    EXPECT_FALSE(app->IsJoystickButtonDown(1, 1));
    EXPECT_DOUBLE_EQ(app->GetJoystickAxis(0, 1), -0.5);
    EXPECT_DOUBLE_EQ(app->GetJoystickAxis(1, 4), 0.25);

    app->Update();  // held
    EXPECT_TRUE(app->IsJoystickButtonDown(0, 1));
    // Here the next Update clears the pressed state rather than a read: it is set only on the pass
    // where the button goes from up to down.
    EXPECT_FALSE(app->WasJoystickButtonPressed(0, 1));

    first->buttons[1] = false;
    app->Update();
    EXPECT_FALSE(app->IsJoystickButtonDown(0, 1));
    EXPECT_FALSE(app->WasJoystickButtonPressed(0, 1));

    first->buttons[1] = true;  // pressed again
    app->Update();
    // A new up-to-down change sets it again.
    EXPECT_TRUE(app->WasJoystickButtonPressed(0, 1));
}

TEST_F(ApplicationTest, JoystickQueriesPastTheCountReadAsNothing)
{
    Start();
    app->SetInputProcessing(true);
    app->Update();
    EXPECT_EQ(app->GetJoystickCount(), 0);
    EXPECT_FALSE(app->IsJoystickButtonDown(0, 0));
    EXPECT_FALSE(app->WasJoystickButtonPressed(0, 0));
    // Any index past the count, or below zero, reads as false or 0.0, never as an error.
    EXPECT_EQ(app->GetJoystickAxis(0, 2), 0.0);
    EXPECT_EQ(app->GetJoystickAxis(-1, 0), 0.0);
}

TEST_F(ApplicationTest, EscapeReleasedEndsTheLoopWithoutSamplingOrPresenting)
{
    Start();
    app->SetExitOnEscape(true);
    Input().KeyEvent(Input::KeyEscape, Input::KeyActionDown);
    EXPECT_TRUE(app->Update());  // pressed only
    // The down event alone does not end the loop, and that pass presents as usual.
    EXPECT_EQ(Device().presentCount, 1);
    const double time = app->GetTime();
    const double frameTime = app->GetFrameTime();

    Input().KeyEvent(Input::KeyEscape, Input::KeyActionUp);
    // On release, Update returns false before the clock is sampled and before Present, so time,
    // frame time and the present count stay as they were.
    EXPECT_FALSE(app->Update());
    EXPECT_EQ(Device().presentCount, 1);
    EXPECT_EQ(app->GetTime(), time);
    EXPECT_EQ(app->GetFrameTime(), frameTime);
    EXPECT_FALSE(app->Update());  // the test does not clear the entry
    // The exit check leaves Escape's pressed entry in place, which is why every further Update
    // keeps returning false.
    EXPECT_TRUE(app->WasKeyPressed(Input::KeyEscape));
}

TEST_F(ApplicationTest, EscapeWithoutExitOnEscapeIsAnOrdinaryKey)
{
    Start();
    app->SetInputProcessing(true);
    Input().KeyEvent(Input::KeyEscape, Input::KeyActionDown);
    Input().KeyEvent(Input::KeyEscape, Input::KeyActionUp);
    EXPECT_TRUE(app->Update());
    // Without exit-on-escape, the same events go through a full pass that presents.
    EXPECT_EQ(Device().presentCount, 1);
    EXPECT_TRUE(app->WasKeyPressed(Input::KeyEscape));
}

TEST_F(ApplicationTest, UpdateSamplesTheClockThenReturnsWhatPresentSays)
{
    Start();
    EXPECT_TRUE(app->Update());
    EXPECT_GE(app->GetTime(), 0.0);
    EXPECT_LT(app->GetTime(), 1.0);
    EXPECT_GE(app->GetFrameTime(), app->GetTime());  // the first delta runs from the timer's start
    EXPECT_EQ(app->GetFPS(), 0.0);                   // no full second has passed
    // With no events, one Update calls Present and nothing else on the device.
    EXPECT_EQ(Device().log, std::vector<std::string>{"Present"});

    // Events that the present's pump delivers are taken by the next pass.
    RecordingWidget listener;
    app->SetInputListener(&listener);
    app->SetInputProcessing(true);
    // Input for this pass was taken before Present, so the key posted during Present waits for the
    // next pass.
    Device().onPresent = [this] { Input().KeyEvent('Q', Input::KeyActionDown); };
    Device().presentResult = false;  // the window was closed
    EXPECT_FALSE(app->Update());
    // A false from Present still counts as a present; Update simply passes the result on.
    EXPECT_EQ(Device().presentCount, 2);
    EXPECT_TRUE(listener.keys.empty());
    app->Update();
    ASSERT_EQ(listener.keys.size(), 1u);
    EXPECT_EQ(listener.keys[0].key, 'Q');
}

TEST_F(ApplicationTest, ReportExceptionWritesToStdOutOnlyOnceStarted)
{
    ::testing::internal::CaptureStdout();
    app->ReportException(Exception("before start"));
    // Before Start there is no stdout to write to, so the report is dropped.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    Start();
    ::testing::internal::CaptureStdout();
    app->ReportException(Exception("Unable to load scene"));
    std::fflush(stdout);
    // Once started, the message is written as it is, with no newline added.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unable to load scene");
}

TEST_F(ApplicationTest, TeardownReleasesWhatStartCreated)
{
    Input().AddJoystick(4, 4);
    Start();
    RecordingWidget listener;
    const int listenerReferences = listener.GetRefCount();  // its own and the widget list's
    app->SetInputListener(&listener);
    // The factory keeps its own reference, so after teardown the context survives with that one.
    EXPECT_EQ(input.context->GetRefCount(), 2);  // the factory's and the Application's
    Managed<Sound::Device> sound(app->GetSoundDevice());
    sound->AddRef();
    EXPECT_EQ(sound->GetRefCount(), 3);  // the test's, the Application's and the resource proxy's
    app.Set(nullptr);
    // The Application let go of its context reference; the factory's remains.
    EXPECT_EQ(input.context->GetRefCount(), 1);
    EXPECT_EQ(sound->GetRefCount(), 1);
    EXPECT_EQ(listener.GetRefCount(), listenerReferences);  // a borrowed listener is not released
    // Teardown also clears the process-wide probe and profile proxies, so asking for them throws.
    EXPECT_THROW(ProbeProxy::GetGlobal(), Exception);
    EXPECT_THROW(ProfileProxy::GetGlobal(), Exception);
}

TEST_F(ApplicationTest, TeardownFreesCachedObjectsThatHoldTheProxy)
{
    // As a cached scene holds its textures' handles, and every handle the proxy.
    struct HoldsTheProxy : Object {
        // Holding the proxy while the proxy holds it forms a cycle that only teardown can break.
        Managed<Utils::ResourceProxy> proxy;
        bool* freed = nullptr;
        // The flag shows that the cycle was broken and the object actually freed.
        ~HoldsTheProxy() override { *freed = true; }
    };
    Start();
    bool freed = false;
    Utils::ResourceProxy* proxy = app->GetResourceProxy();
    Managed<HoldsTheProxy> holder(new HoldsTheProxy());
    holder->freed = &freed;
    holder->proxy = Share(proxy);
    // After the test's reference is dropped, only the proxy's record keeps the holder alive, so
    // freeing it depends on the teardown.
    proxy->Add(Utils::ResourceType::Unknown, holder.Get());
    holder.Set(nullptr);
    Managed<Sound::Device> sound(app->GetSoundDevice());
    sound->AddRef();
    app.Set(nullptr);
    EXPECT_TRUE(freed);
    // The sound device count dropping to the test's alone shows that the proxy itself was
    // destroyed, not merely emptied.
    EXPECT_EQ(sound->GetRefCount(), 1);  // the proxy went, and its reference with it
}

TEST_F(ApplicationTest, AFailedCollectAtTeardownIsToldOnTheConsoleAndTheTeardownGoesOn)
{
    Start();
    Managed<Utils::ResourceProxy> proxy(app->GetResourceProxy());
    // The test keeps its own reference, so the proxy survives the teardown and still holds the
    // sound device, as the count below shows.
    proxy->AddRef();
    auto* miscounted = new Object();
    proxy->Add(Utils::ResourceType::Custom, miscounted);
    proxy->Add(Utils::ResourceType::Custom, miscounted);
    miscounted->Release();
    miscounted->Release();  // one reference too few for its two records
    Managed<Sound::Device> sound(app->GetSoundDevice());
    sound->AddRef();

    ::testing::internal::CaptureStdout();
    // The failed collect is reported on stdout, and the teardown continues instead of stopping or
    // throwing.
    app.Set(nullptr);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ResourceProxy is messed up. Somebody doesn't keep track of their object reference counts properly\n");
    // The proxy's reference stays because the test still holds the proxy; the Application released
    // its own all the same.
    EXPECT_EQ(sound->GetRefCount(), 2);  // the test's and the proxy's: the Application let go of it
    miscounted->AddRef();                // so that the proxy can go
}

}  // namespace application_test
