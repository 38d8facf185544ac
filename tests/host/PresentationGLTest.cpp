// The presentation on the OpenGL device, over a copy of the demo's content: a floor program
// edited while frames are drawn is drawn with from the watcher's next poll on, the floor
// flashes on the beat, and the scenes' animations play on the presentation's clock.
#include "GLFrameReader.h"
#include "Presentation.h"

#include "utils/ProbeValue.h"

#include "support/ColladaWriter.h"
#include "support/SDLApplicationTest.h"
#include "support/SDLVideo.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>

namespace presentation_gl_test {

using namespace Nimbrel;

class PresentationGLTest : public Testing::SDLApplicationTest {};

TEST_F(PresentationGLTest, AFloorProgramEditedWhilePlayingIsDrawnFromTheNextPollOn)
{
    Testing::TempFolder temp;
    std::filesystem::copy(NIMBREL_DEMO_DATA, temp / "data", std::filesystem::copy_options::recursive);
    app->SetFileSystemRoot((temp.Path() + "/").c_str());
    StartApplication("presentation", 320, 240);
    if (HasFatalFailure())
        return;
    host::Presentation presentation(*app);
    host::GLFrameReader reader(app->GetGraphicsDevice());
    // Before 16 s the floor fills the middle of the picture.
    auto centre = [&] {
        presentation.Draw(1.0f);
        const uint8_t* pixel = reader.Read() + (static_cast<size_t>(120) * 320 + 160) * 3;
        return uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
    };
    ASSERT_NE(centre(), 0x00FF00u);

    std::string source = temp.Read("data/floor.cg");
    const std::string last = "return float4(lerp(colour, background, fade * fade), 1.0);";
    ASSERT_NE(source.find(last), std::string::npos);
    source.replace(source.find(last), last.size(), "return float4(0.0, 1.0, 0.0, 1.0);");
    temp.Write("data/floor.cg", source);
    const std::filesystem::path file = temp / "data/floor.cg";
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));

    EXPECT_TRUE(Testing::WaitFor([&] { return centre() == 0x00FF00u; })) << std::hex << centre();
}

TEST_F(PresentationGLTest, TheFloorFlashesOnTheBeatHeard)
{
    app->SetFileSystemRoot(NIMBREL_DEMO_DATA "/../");
    StartApplication("presentation", 320, 240);
    if (HasFatalFailure())
        return;
    host::Presentation presentation(*app);
    host::GLFrameReader reader(app->GetGraphicsDevice());
    Utils::ProbeValue<float> beat("audio.beat");
    auto brightness = [&](float value) {
        beat = value;
        presentation.Draw(1.0f);
        const uint8_t* pixels = reader.Read();
        uint64_t sum = 0;
        for (size_t i = 0; i < static_cast<size_t>(320) * 240 * 3; ++i)
            sum += pixels[i];
        return sum;
    };
    const uint64_t still = brightness(0.0f);
    EXPECT_GT(brightness(1.0f), still + still / 20) << "the beat does not light the floor";
    EXPECT_EQ(brightness(0.0f), still) << "without a beat the floor is drawn as before";
}

// In a copy of the content whose first scene is a box of ours, the box's diffuse colour is
// animated from red to green between 20.5 s and 21 s: drawn at 20 s the middle of the picture
// is red, at 21.5 s green. Without the clock on the render state's time stack the animation
// stays at its first key.
TEST_F(PresentationGLTest, TheScenesAnimationsPlayOnThePresentationsClock)
{
    Testing::TempFolder temp;
    std::filesystem::copy(NIMBREL_DEMO_DATA, temp / "data", std::filesystem::copy_options::recursive);
    Testing::ColladaWriter writer;
    writer.AddColorEffect("paint", "lambert", "diffuse", {1, 0, 0});
    writer.AddMaterial("paint-m", "paint");
    writer.AddMesh(Testing::CubeMesh("box", 60.0f));
    writer.AddLinearAnimation("turn", "paint/common/diffuse", {0, 20.5f, 21}, {1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1}, 4);
    writer.AddNode("<node id=\"box\">" + Testing::ColladaWriter::Instance("box", "paint-m") + "</node>");
    temp.Write("data/scene00.dae", writer.Text());
    app->SetFileSystemRoot((temp.Path() + "/").c_str());
    StartApplication("presentation", 320, 240);
    if (HasFatalFailure())
        return;
    host::Presentation presentation(*app);
    host::GLFrameReader reader(app->GetGraphicsDevice());
    auto centre = [&](float t) {
        presentation.Draw(t);
        const uint8_t* pixel = reader.Read() + (static_cast<size_t>(120) * 320 + 160) * 3;
        return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
    };
    // The wipe starts growing the scene's parts in when it is first drawn.
    presentation.Draw(16.0f);
    const std::array<int, 3> before = centre(20.0f);
    const std::array<int, 3> after = centre(21.5f);
    EXPECT_GT(before[0], before[1] + 40) << before[0] << " " << before[1] << " " << before[2];
    EXPECT_GT(after[1], after[0] + 40) << after[0] << " " << after[1] << " " << after[2];
}

}  // namespace presentation_gl_test
