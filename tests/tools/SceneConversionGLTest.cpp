// A COLLADA scene converted into markup beside an NSG library (the conversion scenetool makes)
// draws the same pixels as the original under Xvfb at three times: a textured cube lit by a
// turned directional light, and a sphere in an emission colour that an animation moves; and a
// glTF bar that a rotation animation turns and a cubic spline moves.
#include "SceneConversion.h"

#include "core/Managed.h"
#include "io/ByteWriter.h"
#include "support/CgGLWindow.h"
#include "support/ColladaLitEffect.h"
#include "support/ColladaWriter.h"
#include "support/GltfWriter.h"
#include "support/ImageFixtures.h"
#include "support/MemoryFileSystem.h"
#include "support/SDLVideo.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Drawable.h"
#include "utils/Effect.h"
#include "utils/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scene_conversion_gl_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;

class SceneConversionGLTest : public Testing::CgGLWindow {
protected:
    std::vector<Testing::Frame> Draw(Scene& scene)
    {
        std::vector<Testing::Frame> frames;
        for (double time : times) {
            state->times.Push(time);
            device->Clear(Graphics::ClearColor | Graphics::ClearDepth, 0, 0, 0, 1, 1, 0);
            scene.Traverse(*state);
            state->times.Pop();
            frames.push_back(ReadFrame());
        }
        return frames;
    }

    // Converts `original` into scene.nsg and scene.nsgml among `files` and draws what the proxy
    // loads from them.
    std::vector<Testing::Frame> ConvertAndDraw(Scene& original, Testing::MemoryFileSystem& files, ResourceProxy& proxy)
    {
        IO::ByteWriter library;
        IO::ByteWriter markup;
        SceneTools::ConvertScene(original, "scene.nsg", library, markup);
        files["scene.nsg"].assign(library.Data(), library.Data() + library.Size());
        files["scene.nsgml"].assign(markup.Data(), markup.Data() + markup.Size());
        Managed<Scene> converted(static_cast<Scene*>(proxy.Get(ResourceType::Scene, "scene.nsgml")));
        EXPECT_NE(converted.Get(), &original);
        return Draw(*converted);
    }

    void ExpectSameBytes(const std::vector<Testing::Frame>& expected, const std::vector<Testing::Frame>& frames)
    {
        for (size_t i = 0; i < times.size(); ++i) {
            SCOPED_TRACE("at " + std::to_string(times[i]));
            ASSERT_EQ(frames[i].width, expected[i].width);
            ASSERT_EQ(frames[i].height, expected[i].height);
            int differing = 0;
            for (size_t b = 0; b < expected[i].rgb.size(); ++b)
                differing += frames[i].rgb[b] != expected[i].rgb[b];
            EXPECT_EQ(differing, 0) << "bytes of the converted scene's frame that differ from the original's";
        }
    }

    // Before, inside and after the animation's keys.
    const std::vector<double> times = {0.0, 0.7, 2.5};
};

TEST_F(SceneConversionGLTest, ConvertedCOLLADASceneDrawsTheSamePixelsAtThreeTimes)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 64));
    Managed<Graphics::Program> litProgram = Link(Testing::ColladaLitSource);
    Managed<Graphics::Program> emissionProgram = Link(Testing::ColladaEmissionSource);
    Managed<Testing::ColladaLitEffect> effect(
        new Testing::ColladaLitEffect(litProgram.Get(), emissionProgram.Get()));

    const std::string text = Testing::CubeAndBallScene("1 1 0 30", {0.2f, 1.8f}, {0.1f, 0.8f});

    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    (*files)["scene.dae"].assign(text.begin(), text.end());
    (*files)["maps/orange.png"] = Testing::EncodePngRgb(1, 1, {255, 128, 0});
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());

    Graphics::DepthStencilStateDescriptor depth;
    depth.depthEnable = true;
    state->depthStencilStates.Push(depth);
    state->effects.Push(effect.Get());

    Managed<Scene> original(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "scene.dae")));
    const std::vector<Testing::Frame> expected = Draw(*original);
    const std::vector<Testing::Frame> frames = ConvertAndDraw(*original, *files, *proxy);

    state->effects.Pop();
    state->depthStencilStates.Pop();

    // The frames show the moving sphere and the lit cube, so equal frames say something.
    const Testing::Rgb green = {0, 255, 0};
    const Testing::Rgb lit = expected[0].At(16, 32);
    EXPECT_TRUE(Testing::Near(expected[0].At(35, 32), green, 2)) << Testing::ToText(expected[0].At(35, 32));
    EXPECT_TRUE(Testing::Near(expected[2].At(57, 32), green, 2)) << Testing::ToText(expected[2].At(57, 32));
    // The cube's face is the orange map (twice as much red as green) dimmed by the light.
    EXPECT_GT(lit[0], 8) << Testing::ToText(lit);
    EXPECT_TRUE(Testing::Near(lit, {lit[0], lit[0] / 2, 0}, 1)) << Testing::ToText(lit);
    EXPECT_NE(expected[0].rgb, expected[1].rgb);
    EXPECT_NE(expected[1].rgb, expected[2].rgb);
    ExpectSameBytes(expected, frames);
}

// Draws every drawable with one program.
class FlatEffect : public Effect {
public:
    explicit FlatEffect(Graphics::Program* program) : program(program) {}

    void RenderDrawable(Target& target, State& state) override
    {
        state.programs.Push(program);
        state.Begin();
        static_cast<Drawable&>(target).Draw();
        state.End();
        state.programs.Pop();
    }

private:
    Graphics::Program* program;
};

TEST_F(SceneConversionGLTest, ConvertedGltfSceneWithRotationAndCubicAnimationsDrawsTheSamePixels)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 64));
    Managed<Graphics::Program> program = Link(Testing::FlatSource);
    Managed<FlatEffect> effect(new FlatEffect(program.Get()));

    // A bar in the file's xz plane, which faces the view once the scene is turned Z up; its
    // node turns by 120 degrees about the file's up axis (spherical interpolation) and moves
    // along a cubic spline.
    Testing::GltfWriter writer;
    const int bar = writer.AddFloats({-0.3f, 0, -0.1f, 0.3f, 0, -0.1f, 0.3f, 0, 0.1f, -0.3f, 0, 0.1f}, "VEC3");
    const int corners = writer.AddIndices({0, 1, 2, 0, 2, 3});
    writer.Add("meshes", "{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(bar) +
                             "}, \"indices\": " + std::to_string(corners) + ", \"material\": 0}]}");
    writer.Add("materials", R"({"pbrMetallicRoughness": {"baseColorFactor": [0, 1, 0, 1]}})");
    const int keyTimes = writer.AddFloats({0, 2}, "SCALAR");
    const int turns = writer.AddFloats({0, 0, 0, 1, 0, 0.8660254f, 0, 0.5f}, "VEC4");
    const int moves = writer.AddFloats({0, 0, 0, -0.4f, 0, 0, 0.6f, 0, 0, 0, 0, 0, 0.4f, 0, 0, 0, 0, 0}, "VEC3");
    writer.Add("animations", "{\"samplers\": [{\"input\": " + std::to_string(keyTimes) + ", \"output\": " +
                                 std::to_string(turns) + "}, {\"input\": " + std::to_string(keyTimes) +
                                 ", \"output\": " + std::to_string(moves) +
                                 ", \"interpolation\": \"CUBICSPLINE\"}], \"channels\": ["
                                 "{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"rotation\"}}, "
                                 "{\"sampler\": 1, \"target\": {\"node\": 0, \"path\": \"translation\"}}]}");
    writer.Add("nodes", R"({"mesh": 0})");
    writer.Add("scenes", R"({"nodes": [0]})");

    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    (*files)["scene.glb"] = writer.Glb();
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());
    state->effects.Push(effect.Get());

    Managed<Scene> original(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "scene.glb")));
    const std::vector<Testing::Frame> expected = Draw(*original);
    const std::vector<Testing::Frame> frames = ConvertAndDraw(*original, *files, *proxy);
    state->effects.Pop();

    // The bar lies across x = -0.4 at first, then turns and moves, so equal frames say
    // something.
    EXPECT_TRUE(Testing::Near(expected[0].At(19, 32), {0, 255, 0}, 2)) << Testing::ToText(expected[0].At(19, 32));
    EXPECT_TRUE(Testing::Near(expected[0].At(19, 20), {0, 0, 0}, 2)) << Testing::ToText(expected[0].At(19, 20));
    EXPECT_NE(expected[0].rgb, expected[1].rgb);
    EXPECT_NE(expected[1].rgb, expected[2].rgb);
    ExpectSameBytes(expected, frames);
}

}  // namespace scene_conversion_gl_test
