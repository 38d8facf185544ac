// The GL device on a real SDL window under Xvfb with Mesa: the format it asks for, Clear,
// Present's event pump and the close request.
#include "graphics/gl/GL2CGDeviceFactory.h"
#include "graphics/gl/SDLGLDevice.h"

#include "core/Managed.h"
#include "platform/SDLWindow.h"
#include "platform/SDLWindowProcedure.h"
#include "support/Expect.h"
#include "support/SDLVideo.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace sdl_gl_device_test {

using namespace Nimbrel;
using Graphics::Device;
using Graphics::GL2CGDeviceFactory;

// Fixture whose SetUp holds SDL video before each test body; every window and device in a test is
// made through the one factory member below.
class SDLGLDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { Testing::HoldSDLVideo(); }

    Managed<Window> MakeWindow(int width = 64, int height = 48)
    {
        return Managed<Window>(Window::Create(width, height, "SDLGLDeviceTest", true));
    }
    // The format is a plain int cast to DepthStencilFormat, so tests can pass values outside the
    // enum, such as 4 and -1. The defaults are format 1 (at least 24 depth and 8 stencil bits, per
    // ContextHasTheRequestedDepthAndStencil), no multisampling and no flags.
    Managed<Device> MakeDevice(Window* window, int format = 1, int samples = 0, int flags = 0)
    {
        return Managed<Device>(
            factory.CreateDevice(window, static_cast<Graphics::DepthStencilFormat>(format), samples, flags));
    }

    GL2CGDeviceFactory factory;
};

// Formats 2 and 3 are recognised but refused, while 4 and -1 are not recognised at all; each
// refusal must come before the window's native side is made.
TEST_F(SDLGLDeviceTest, UnsupportedDepthFormatsAreRefusedBeforeAnyWindowExists)
{
    Managed<Window> window = MakeWindow();
    EXPECT_THROW_MESSAGE(MakeDevice(window.Get(), 2), "Depth buffer format not supported");
    EXPECT_THROW_MESSAGE(MakeDevice(window.Get(), 3), "Depth buffer format not supported");
    EXPECT_THROW_MESSAGE(MakeDevice(window.Get(), 4), "DepthStencilFromat not recognized");
    EXPECT_THROW_MESSAGE(MakeDevice(window.Get(), -1), "DepthStencilFromat not recognized");
    // A handle of 0 after four refusals shows the native window only appears once a device is
    // accepted, as the nonzero handles after MakeDevice in later tests confirm.
    EXPECT_EQ(window->GetHandle(), 0);
}

TEST_F(SDLGLDeviceTest, VerticalSyncSetsTheSwapIntervalTheFlagAsksFor)
{
    // The flag sets are the vsync flag alone, no flags, and vsync with the extra bit 0x100; in
    // each case the device's reported interval must match SDL's.
    for (int flags : {int(Graphics::DeviceFlagVSync), 0, Graphics::DeviceFlagVSync | 0x100}) {
        SCOPED_TRACE(testing::Message() << "flags " << flags);
        Managed<Window> window = MakeWindow();
        Managed<Device> device = MakeDevice(window.Get(), 1, 0, flags);
        // The swap interval is only reachable on the concrete SDLGLDevice. ASSERT_NE ends the
        // whole test, not just this iteration, if the factory made some other Device.
        auto* gl = dynamic_cast<Graphics::SDLGLDevice*>(device.Get());
        ASSERT_NE(gl, nullptr);
        // Xvfb's GLX has no swap control, so every device here swaps at once.
        EXPECT_EQ(gl->GetSwapInterval(), SDL_GL_GetSwapInterval()) << "what the device says is what SDL has";
        EXPECT_TRUE(device->Present());
    }
}

// What a driver accepts, and what it was asked, in order.
std::vector<int> swapAccepted;
// Together with swapAccepted, this is reset per case by the table test; both are globals because
// ChooseSwapInterval takes a plain function pointer.
std::vector<int> swapAsked;
// Follows SDL_GL_SetSwapInterval's convention, returning 0 on success and -1 on refusal, and logs
// every request in order.
int FakeSetSwapInterval(int interval)
{
    swapAsked.push_back(interval);
    // With swapAccepted {0, 1}, asking -1 returns -1 and asking 1 returns 0.
    return std::find(swapAccepted.begin(), swapAccepted.end(), interval) != swapAccepted.end() ? 0 : -1;
}

// With vsync, ChooseSwapInterval tries -1, then 1, then 0, and stops at the first accepted;
// without vsync it asks only 0. In row two, {0, 1} refuses -1 and takes 1, so had is 1 and asked
// is {-1, 1}.
TEST(SDLGLDeviceSwapInterval, AdaptiveSyncWhereTheDriverHasItElseEachRefreshElseNone)
{
    struct Case {
        bool vsync;
        std::vector<int> accepted;
        int had;
        std::vector<int> asked;
    };
    const Case cases[] = {
        {true, {-1, 0, 1}, -1, {-1}},
        {true, {0, 1}, 1, {-1, 1}},
        {true, {0}, 0, {-1, 1, 0}},
        {false, {-1, 0, 1}, 0, {0}},
    };
    for (const Case& c : cases) {
        swapAccepted = c.accepted;
        swapAsked.clear();
        EXPECT_EQ(Graphics::SDLGLDevice::ChooseSwapInterval(c.vsync, &FakeSetSwapInterval), c.had);
        EXPECT_EQ(swapAsked, c.asked);
    }
}

// The checks are lower bounds: format 0 needs at least 16 depth bits and no stencil, format 1 at
// least 24 and 8, and a driver may give more.
TEST_F(SDLGLDeviceTest, ContextHasTheRequestedDepthAndStencil)
{
    struct Case {
        int format;
        int depth;
        int stencil;
    };
    for (const Case& c : {Case{0, 16, 0}, Case{1, 24, 8}}) {
        Managed<Window> window = MakeWindow();
        Managed<Device> device = MakeDevice(window.Get(), c.format);
        ASSERT_NE(window->GetHandle(), 0);
        int depth = 0, stencil = -1, doubleBuffer = 0;
        // SDL_GL_GetAttribute reports the current context, which here is the one the device just
        // made.
        SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
        SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
        SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
        EXPECT_GE(depth, c.depth) << "format " << c.format;
        EXPECT_GE(stencil, c.stencil) << "format " << c.format;
        EXPECT_EQ(doubleBuffer, 1);
        EXPECT_TRUE(device->UsesGLDepthRange());
        EXPECT_TRUE(device->IsScreenSpaceConformant());
        EXPECT_EQ(device->GetMaxSlots(), 16);
    }
}

TEST_F(SDLGLDeviceTest, ClearFillsTheBackBuffer)
{
    // At 40 by 30, (39, 29) is the far corner from (0, 0) in GL's bottom-left origin, so the two
    // reads below sample opposite corners.
    Managed<Window> window = MakeWindow(40, 30);
    Managed<Device> device = MakeDevice(window.Get());
    // The arguments are the flags, red, green, blue, alpha, depth and stencil. Green 0.5 maps to
    // 127.5, which may round to 127 or 128, hence the tolerance of 1.
    device->Clear(Graphics::ClearColor | Graphics::ClearDepth | Graphics::ClearStencil, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f, 0);
    unsigned char pixel[4] = {};
    glReadPixels(39, 29, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);

    // Only the named buffers are cleared.
    device->Clear(Graphics::ClearDepth, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_TRUE(device->Present());
}

TEST_F(SDLGLDeviceTest, TwoDevicesEachDrawInTheirOwnWindow)
{
    Managed<Window> firstWindow = MakeWindow(16, 16);
    Managed<Window> secondWindow = MakeWindow(16, 16);  // same title: both are created
    Managed<Device> first = MakeDevice(firstWindow.Get());
    Managed<Device> second = MakeDevice(secondWindow.Get());
    // Both windows share MakeWindow's title, yet each gets its own native window.
    EXPECT_NE(firstWindow->GetHandle(), secondWindow->GetHandle());

    first->Clear(Graphics::ClearColor, 1, 0, 0, 1, 1, 0);   // switches to the first context
    second->Clear(Graphics::ClearColor, 0, 1, 0, 1, 1, 0);  // and back to the second
    unsigned char pixel[4] = {};
    // The second device's context is current after its Clear, so this read sees green.
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    first->Flush();  // any GL call makes its device's context current again
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
}

TEST_F(SDLGLDeviceTest, PresentReportsACloseRequestOnceAndKeepsTheWindow)
{
    Managed<Window> window = MakeWindow();
    Managed<Device> device = MakeDevice(window.Get());
    EXPECT_TRUE(device->Present());

    // The event is built by hand and sent to the SDL window id that GetHandle returns.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = static_cast<Uint32>(window->GetHandle());
    SDL_PushEvent(&close);
    // Present pumps the queue and reports the close for its own window as false.
    EXPECT_FALSE(device->Present());
    EXPECT_NE(window->GetHandle(), 0);  // the window is still there
    // The close is reported only through Present's result and is not recorded as the last closed
    // window.
    EXPECT_EQ(GetLastClosedWindow(), 0);
    // The request was consumed, so the next Present is true again.
    EXPECT_TRUE(device->Present());

    // A close request for another window is not this device's business.
    close.window.windowID = static_cast<Uint32>(window->GetHandle()) + 100;
    SDL_PushEvent(&close);
    EXPECT_TRUE(device->Present());
    // Leaves the shared last-closed record cleared for later tests.
    ResetLastClosedWindow();
}

TEST_F(SDLGLDeviceTest, QuitRequestEndsPresentAtOnce)
{
    Managed<Window> window = MakeWindow();
    Managed<Device> device = MakeDevice(window.Get());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_Event later{};
    later.type = SDL_USEREVENT;
    // A user event is queued behind the quit, so the test can show where the pump stops.
    SDL_PushEvent(&later);
    EXPECT_FALSE(device->Present());
    // The pump stopped at the quit request: what came after it is still queued.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);
    // Drops the leftover event so it cannot reach later tests.
    SDL_FlushEvent(SDL_USEREVENT);
}

TEST_F(SDLGLDeviceTest, MultisampledContextWhenTheDisplayOffersIt)
{
    Managed<Window> window = MakeWindow();
    Managed<Device> device;
    try {
        device = MakeDevice(window.Get(), 1, 4);
    } catch (const Exception& e) {
        // Without a multisampled visual the device must refuse with SDL's reason and leave the
        // window free for another attempt.
        EXPECT_NE(std::string(e.GetMessage().CStr()).find("Unable to create"), std::string::npos) << e.GetMessage().CStr();
        // After the refusal, handle 0 shows the failed attempt left no native window behind, and
        // the retry without samples must succeed on the same window.
        EXPECT_EQ(window->GetHandle(), 0);
        device = MakeDevice(window.Get(), 1, 0);
        return;
    }
    int buffers = 0, samples = 0;
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    EXPECT_EQ(buffers, 1);
    // At least 4 samples are required, since the display may give more than asked.
    EXPECT_GE(samples, 4);
}

TEST_F(SDLGLDeviceTest, WindowThatIsNotAnSDLWindowIsRefused)
{
    // Implements Window completely but is not an SDL window, so the factory must refuse it by
    // type.
    struct OtherWindow : Window {
        void SetPosition(int, int) override {}
        void SetTitle(const char*) override {}
        intptr_t GetHandle() override { return 0; }
        int GetWidth() override { return 1; }
        int GetHeight() override { return 1; }
    } other;
    EXPECT_THROW_MESSAGE(MakeDevice(&other), "SDLGLDevice: The window is not an SDL window");
}

}  // namespace sdl_gl_device_test
