// A COLLADA scene written here, imported through the default proxy onto the GL device and
// drawn under Xvfb at two times: a textured cube lit by a directional light, and a sphere
// whose translation an animation drives.
#include "core/Managed.h"
#include "support/CgGLWindow.h"
#include "support/ColladaLitEffect.h"
#include "support/ColladaWriter.h"
#include "support/ImageFixtures.h"
#include "support/MemoryFileSystem.h"
#include "support/SDLVideo.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace collada_gl_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using Testing::Rgb;

class ColladaGLTest : public Testing::CgGLWindow {};

TEST_F(ColladaGLTest, ALitTexturedCubeAndAnAnimatedSphereDrawAtTwoTimes)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 64));
    Managed<Graphics::Program> litProgram = Link(Testing::ColladaLitSource);
    Managed<Graphics::Program> emissionProgram = Link(Testing::ColladaEmissionSource);
    Managed<Testing::ColladaLitEffect> effect(new Testing::ColladaLitEffect(litProgram.Get(), emissionProgram.Get()));

    // The light meets the cube's face towards the viewer (normal -z) at 60 degrees: half its
    // colour. The sphere's x goes from 0.2 at time 0 to 1 at time 2.
    const std::string text = Testing::CubeAndBallScene("", {0, 2}, {0.2f, 1.0f});

    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    (*files)["demo/scene.dae"].assign(text.begin(), text.end());
    (*files)["demo/maps/orange.png"] = Testing::EncodePngRgb(1, 1, {255, 128, 0});
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());
    Managed<Scene> scene(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "demo/scene.dae")));
    // Nothing skipped but the asset, whose axes and unit are the engine's already.
    ASSERT_EQ(scene->GetImportLog().Count(), 1);
    EXPECT_STREQ(scene->GetImportLog()[0].CStr(), "Element ignored: COLLADA/asset");

    Graphics::DepthStencilStateDescriptor depth;
    depth.depthEnable = true;
    state->depthStencilStates.Push(depth);
    state->effects.Push(effect.Get());
    for (double time : {0.0, 1.0}) {
        SCOPED_TRACE("at " + std::to_string(time));
        state->times.Push(time);
        device->Clear(Graphics::ClearColor | Graphics::ClearDepth, 0, 0, 0, 1, 1, 0);
        scene->Traverse(*state);
        state->times.Pop();
        const Testing::Frame frame = ReadFrame();

        // Pixel centres in clip space: x = (column + 0.5) / 32 - 1, y = 1 - (row + 0.5) / 32.
        // The sphere's outline is a polygon a little inside its radius, so a thin ring around
        // it is not checked; nor is the one-pixel rim of the cube's face.
        const float ballX = 0.2f + 0.4f * float(time);
        int wrong = 0;
        std::string first;
        for (int row = 0; row < frame.height; ++row)
            for (int column = 0; column < frame.width; ++column) {
                const float x = (float(column) + 0.5f) / 32 - 1;
                const float y = 1 - (float(row) + 0.5f) / 32;
                const float fromBall = std::hypot(x - ballX, y) / 0.2f;
                const float boxEdge = std::max(std::abs(x + 0.5f), std::abs(y));
                Rgb expected;
                if (fromBall < 0.9f)
                    expected = {0, 255, 0};
                else if (boxEdge < 0.25f - 1.0f / 32)
                    expected = {128, 64, 0};
                else if (fromBall > 1.1f && boxEdge > 0.25f + 1.0f / 32)
                    expected = {0, 0, 0};
                else
                    continue;
                if (!Testing::Near(frame.At(column, row), expected, 2) && wrong++ < 4)
                    first += " (" + std::to_string(column) + ", " + std::to_string(row) + ") is " +
                             Testing::ToText(frame.At(column, row)) + " not " + Testing::ToText(expected);
            }
        EXPECT_EQ(wrong, 0) << "pixels off the cube and the sphere, for example" << first;
    }
    state->effects.Pop();
    state->depthStencilStates.Pop();
}

// One object of two materials: its left square in the material bound to the symbol "left",
// its right square in the one bound to "right". The materials are listed in the other order,
// and each part is drawn in its own colour, not the last material's.
TEST_F(ColladaGLTest, EachPartOfAnObjectDrawsInTheMaterialBoundToItsSymbol)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 64));
    Managed<Graphics::Program> litProgram = Link(Testing::ColladaLitSource);
    Managed<Graphics::Program> emissionProgram = Link(Testing::ColladaEmissionSource);
    Managed<Testing::ColladaLitEffect> effect(new Testing::ColladaLitEffect(litProgram.Get(), emissionProgram.Get()));

    auto constant = [](const std::string& id, const std::string& rgb) {
        return "<effect id=\"" + id + "\"><profile_COMMON><technique sid=\"t\"><constant><emission><color>" + rgb +
               " 1</color></emission></constant></technique></profile_COMMON></effect>";
    };
    const std::string vertex = "<input semantic=\"VERTEX\" source=\"#pair-v\" offset=\"0\"/>";
    const std::string text =
        "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
        "<library_effects>" + constant("red", "1 0 0") + constant("blue", "0 0 1") + "</library_effects>"
        "<library_materials><material id=\"red-m\"><instance_effect url=\"#red\"/></material>"
        "<material id=\"blue-m\"><instance_effect url=\"#blue\"/></material></library_materials>"
        "<library_geometries><geometry id=\"pair\"><mesh><source id=\"pair-p\"><float_array id=\"pair-pa\" count=\"18\">"
        "-0.5 -0.5 0  0 -0.5 0  0 0.5 0  -0.5 0.5 0  0.5 -0.5 0  0.5 0.5 0</float_array><technique_common>"
        "<accessor source=\"#pair-pa\" count=\"6\" stride=\"3\"/></technique_common></source>"
        "<vertices id=\"pair-v\"><input semantic=\"POSITION\" source=\"#pair-p\"/></vertices>"
        "<triangles count=\"2\" material=\"left\">" + vertex + "<p>0 1 2 0 2 3</p></triangles>"
        "<triangles count=\"2\" material=\"right\">" + vertex + "<p>1 4 5 1 5 2</p></triangles>"
        "</mesh></geometry></library_geometries>"
        "<library_visual_scenes><visual_scene id=\"main\"><node id=\"n\"><instance_geometry url=\"#pair\">"
        "<bind_material><technique_common><instance_material symbol=\"left\" target=\"#blue-m\"/>"
        "<instance_material symbol=\"right\" target=\"#red-m\"/></technique_common></bind_material>"
        "</instance_geometry></node></visual_scene></library_visual_scenes></COLLADA>";

    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    (*files)["pair.dae"].assign(text.begin(), text.end());
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());
    Managed<Scene> scene(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "pair.dae")));
    // The table keeps the object whole.
    ASSERT_EQ(scene->GetGeometryCount(), 1);
    EXPECT_EQ(scene->GetGeometry(0)->GetSubMeshCount(), 2);

    state->effects.Push(effect.Get());
    device->Clear(Graphics::ClearColor | Graphics::ClearDepth, 0, 0, 0, 1, 1, 0);
    scene->Traverse(*state);
    state->effects.Pop();
    const Testing::Frame frame = ReadFrame();
    int wrong = 0;
    std::string first;
    for (int row = 0; row < frame.height; ++row)
        for (int column = 0; column < frame.width; ++column) {
            const float x = (float(column) + 0.5f) / 32 - 1;
            const float y = 1 - (float(row) + 0.5f) / 32;
            // The one-pixel rims of the squares are not checked.
            const float rim = 1.0f / 32;
            Rgb expected;
            if (std::abs(y) < 0.5f - rim && x > -0.5f + rim && x < -rim)
                expected = {0, 0, 255};
            else if (std::abs(y) < 0.5f - rim && x > rim && x < 0.5f - rim)
                expected = {255, 0, 0};
            else if (std::abs(y) > 0.5f + rim || std::abs(x) > 0.5f + rim)
                expected = {0, 0, 0};
            else
                continue;
            if (!Testing::Near(frame.At(column, row), expected, 2) && wrong++ < 4)
                first += " (" + std::to_string(column) + ", " + std::to_string(row) + ") is " +
                         Testing::ToText(frame.At(column, row)) + " not " + Testing::ToText(expected);
        }
    EXPECT_EQ(wrong, 0) << "pixels off the two parts, for example" << first;
}

}  // namespace collada_gl_test
