// The presentation on the OpenGL device, over a copy of the demo's content: a floor program or
// scene edited while frames are drawn is drawn with from the watcher's next poll on, the floor
// flashes on the beat, and the scenes' animations play on the presentation's clock.
#include "graphics/gl/GLFrameReader.h"
#include "Presentation.h"

#include "platform/Clock.h"
#include "utils/ProbeValue.h"
#include "utils/ResourceWatch.h"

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

class PresentationGLTest : public Testing::SDLApplicationTest {
protected:
    // Starts on a copy of the demo's content in `temp`.
    void StartOnACopy(const Testing::TempFolder& temp)
    {
        std::filesystem::copy(NIMBREL_DEMO_DATA, temp / "data", std::filesystem::copy_options::recursive);
        app->SetFileSystemRoot((temp / "data/").c_str());
        StartApplication("presentation", 320, 240);
    }

    // Writes the file of the copy, dated later than it was so that the change shows.
    static void Edit(Testing::TempFolder& temp, const std::string& file, const std::string& text)
    {
        temp.Write("data/" + file, text);
        const std::filesystem::path path = temp / ("data/" + file);
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    }

    // The picture's centre at 1 s (only the floor is shown), with the watch polled first.
    uint32_t Centre(Utils::ResourceWatch& watch, host::Presentation& presentation, Graphics::GLFrameReader& reader)
    {
        watch.Update();
        presentation.Draw(1.0f);
        const uint8_t* pixel = reader.Read() + (static_cast<size_t>(120) * 320 + 160) * 3;
        return uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
    }
};

TEST_F(PresentationGLTest, AProgramOrSceneEditedWhilePlayingIsDrawnFromTheNextPollOn)
{
    Testing::TempFolder temp;
    StartOnACopy(temp);
    if (HasFatalFailure())
        return;
    Managed<Utils::ResourceWatch> watch(new Utils::ResourceWatch(app->GetResourceProxy(), &GetSeconds));
    host::Presentation presentation(*app, *watch);
    Graphics::GLFrameReader reader(app->GetGraphicsDevice());
    auto replace = [&](const std::string& file, const std::string& from, const std::string& to) {
        std::string text = temp.Read("data/" + file);
        ASSERT_NE(text.find(from), std::string::npos) << file;
        text.replace(text.find(from), from.size(), to);
        Edit(temp, file, text);
    };
    // Before 16 s the floor fills the middle of the picture.
    ASSERT_NE(Centre(*watch, presentation, reader), 0x00FF00u);

    replace("floor.cg", "return float4(lerp(colour, background, fade * fade), 1.0);",
            "return float4(0.0, 1.0, 0.0, 1.0);");
    EXPECT_TRUE(Testing::WaitFor([&] { return Centre(*watch, presentation, reader) == 0x00FF00u; }))
        << std::hex << Centre(*watch, presentation, reader);

    // The floor's part moved far below the camera's view: the background is left.
    replace("floor.dae", "<node id=\"part0\" name=\"part0\"><translate sid=\"translate\">0 0 0</translate>",
            "<node id=\"part0\" name=\"part0\"><translate sid=\"translate\">0 0 -100000</translate>");
    EXPECT_TRUE(Testing::WaitFor([&] { return Centre(*watch, presentation, reader) != 0x00FF00u; }))
        << std::hex << Centre(*watch, presentation, reader);
}

TEST_F(PresentationGLTest, TheFloorFlashesOnTheBeatHeard)
{
    app->SetFileSystemRoot(NIMBREL_DEMO_DATA "/");
    StartApplication("presentation", 320, 240);
    if (HasFatalFailure())
        return;
    Managed<Utils::ResourceWatch> watch(new Utils::ResourceWatch(app->GetResourceProxy(), &GetSeconds));
    host::Presentation presentation(*app, *watch);
    Graphics::GLFrameReader reader(app->GetGraphicsDevice());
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
    app->SetFileSystemRoot((temp / "data/").c_str());
    StartApplication("presentation", 320, 240);
    if (HasFatalFailure())
        return;
    Managed<Utils::ResourceWatch> watch(new Utils::ResourceWatch(app->GetResourceProxy(), &GetSeconds));
    host::Presentation presentation(*app, *watch);
    Graphics::GLFrameReader reader(app->GetGraphicsDevice());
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
