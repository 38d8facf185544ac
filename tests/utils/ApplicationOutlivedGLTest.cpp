// What a demo still holds when its Application goes: handles of the resource proxy and objects
// made directly on the graphics device are released afterwards without touching freed memory
// (AddressSanitizer would end the test): the device holds its window, and what it made holds
// the device.
#include "graphics/Program.h"
#include "graphics/Texture.h"
#include "utils/Resource.h"
#include "utils/Scene.h"

#include "support/SDLApplicationTest.h"
#include "support/SDLVideo.h"

#include <gtest/gtest.h>

namespace application_outlived_gl_test {

using namespace Nimbrel;

class ApplicationOutlivedGLTest : public Testing::SDLApplicationTest {};

TEST_F(ApplicationOutlivedGLTest, HandlesAndDeviceObjectsOutlivingTheApplicationAreReleasedSafely)
{
    app->SetFileSystemRoot(NIMBREL_DEMO_DATA "/../");
    StartApplication("outlived", 64, 64);
    if (HasFatalFailure())
        return;
    Utils::ResourceProxy* proxy = app->GetResourceProxy();
    Utils::Resource<Graphics::Texture2D, Utils::ResourceType::Texture2D> texture(proxy, "data/texture.png");
    Utils::Resource<Graphics::Program, Utils::ResourceType::Program> program(proxy, "data/floor.cg");
    Utils::Resource<Utils::Scene, Utils::ResourceType::Scene> scene(proxy, "data/scene00.dae");
    Managed<Graphics::Texture2D> direct(
        app->GetGraphicsDevice()->CreateTexture2D(16, 16, Graphics::PixelFormatR8G8B8A8, false));

    // The proxy (with the device it holds) goes with the last handle; the texture made on the
    // device goes last, when nothing else holds the device or its window.
    app.Set(nullptr);
    scene = {};
    program = {};
    texture = {};
    ASSERT_EQ(direct->GetWidth(), 16);
    direct.Set(nullptr);
}

}  // namespace application_outlived_gl_test
