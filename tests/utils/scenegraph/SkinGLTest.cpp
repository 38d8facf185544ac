// A skinned strip of two bones, written as glTF and as COLLADA, imported onto the GL device and
// drawn under Xvfb with the engine's skinning include: at two times its pixels lie where the
// corners were worked out by hand to land, and both files, and the COLLADA scene converted to
// markup beside an NSG library, draw the same pixels (the pictures skin-gltf-0.png ...
// skin-nsgml-1.png in the working folder). The strip with a morph target, drawn by the vertex
// stage of the scenes' skinned and morphed program, is morphed before its bones move it, from
// glTF, from COLLADA (a skin of a morph) and from the COLLADA scene's conversion
// (skinmorph-*.png); and a skinned scene reloaded through a resource watch as a skinned and
// morphed one draws as the new file says.
#include "SceneConversion.h"

#include "core/Managed.h"
#include "io/ByteWriter.h"
#include "support/CgGLWindow.h"
#include "support/MemoryFileSystem.h"
#include "support/PngFile.h"
#include "support/SDLVideo.h"
#include "support/SkinnedStrip.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Drawable.h"
#include "utils/Effect.h"
#include "utils/Scene.h"
#include "utils/ScopedPass.h"
#include "utils/ResourceWatch.h"
#include "utils/ScopedPush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace skin_gl_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
namespace Strip = Testing::SkinnedStrip;

std::string DemoFile(const std::string& name)
{
    std::ifstream file(std::string(NIMBREL_DEMO_DATA) + "/" + name);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Flat white through the skin: the engine's skinning include over a vertex program of its own.
std::string SkinnedWhiteSource()
{
    return DemoFile("skinning.cgh") + R"(
float4x4 WorldViewProjection;
float4 vsMain(float4 position : N_POSITION, float4 indices : N_BLENDINDICES, float4 weights : N_BLENDWEIGHTS) : POSITION
{
    return mul(WorldViewProjection, float4(SkinPoint(position, indices, weights), 1.0));
}
float4 psMain() : COLOR { return float4(1, 1, 1, 1); }
)";
}

// The scenes' skinned and morphed program with its includes written in place, its pixels flat
// white: what it draws is where its vertex stage puts the corners.
std::string SkinnedMorphedWhiteSource()
{
    std::string source = DemoFile("scene_skinned_morphed.cg");
    auto place = [&](const std::string& line, const std::string& text) {
        const size_t at = source.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        if (at != std::string::npos)
            source.replace(at, line.size(), text);
    };
    place("#include \"scene_pixels.cgh\"", R"(
struct SceneVertex {
    float4 position : POSITION;
    float3 normal   : TEXCOORD0;
    float3 world    : TEXCOORD1;
};
float4 psMain(SceneVertex IN) : COLOR { return float4(1, 1, 1, 1); }
)");
    place("#include \"skinning.cgh\"", DemoFile("skinning.cgh"));
    place("#include \"morphing.cgh\"", DemoFile("morphing.cgh"));
    return source;
}

// The signed distance of p from the edge a -> b, positive on its left.
float EdgeDistance(const float* a, const float* b, float x, float y)
{
    const float ex = b[0] - a[0], ey = b[1] - a[1];
    return (ex * (y - a[1]) - ey * (x - a[0])) / std::sqrt(ex * ex + ey * ey);
}

// How far inside the triangle (x, y) lies: negative outside, whatever the triangle's winding.
float Inside(const float* a, const float* b, const float* c, float x, float y)
{
    float d[3] = {EdgeDistance(a, b, x, y), EdgeDistance(b, c, x, y), EdgeDistance(c, a, x, y)};
    if (EdgeDistance(a, b, c[0], c[1]) < 0)
        for (float& v : d)
            v = -v;
    return std::min(d[0], std::min(d[1], d[2]));
}

// The pixels of a square frame showing clip space whole that are not white inside the strip
// landed as `corners` or not black outside it, a pixel and a half from every edge; "" when
// none, else a count and the first few.
std::string Mismatches(const Testing::Frame& frame, const float (*corners)[2])
{
    const float pixel = 2.0f / float(frame.width);
    int wrong = 0;
    std::string first;
    for (int row = 0; row < frame.height; ++row)
        for (int column = 0; column < frame.width; ++column) {
            const float x = (float(column) + 0.5f) * pixel - 1, y = 1 - (float(row) + 0.5f) * pixel;
            float inside = -1e9f;
            for (size_t t = 0; t < Strip::Triangles.size(); t += 3)
                inside = std::max(inside, Inside(corners[Strip::Triangles[t]], corners[Strip::Triangles[t + 1]],
                                                 corners[Strip::Triangles[t + 2]], x, y));
            if (std::abs(inside) < 1.5f * pixel)
                continue;
            const Testing::Rgb expected = inside > 0 ? Testing::Rgb{255, 255, 255} : Testing::Rgb{0, 0, 0};
            if (!Testing::Near(frame.At(column, row), expected, 2) && wrong++ < 4)
                first += " (" + std::to_string(column) + ", " + std::to_string(row) + ") is " +
                         Testing::ToText(frame.At(column, row));
        }
    return wrong ? std::to_string(wrong) + " pixels, for example" + first : "";
}

// Draws skinned geometry (a palette on the state) with the skinned program, refuses the rest.
class SkinEffect : public Effect {
public:
    explicit SkinEffect(Graphics::Program* skinned) : skinned(skinned) {}
    void RenderDrawable(Target& target, State& state) override
    {
        ASSERT_FALSE(state.bonePalettes.IsEmpty()) << "a rigid draw";
        ScopedPush<Graphics::Program*> program(state.programs, skinned);
        ScopedPass pass(state);
        static_cast<Drawable&>(target).Draw();
        ++draws;
    }
    Graphics::Program* skinned;
    int draws = 0;
};

// Draws geometry below both a skeleton and a morph node with the given program.
class SkinMorphEffect : public Effect {
public:
    explicit SkinMorphEffect(Graphics::Program* program) : program(program) {}
    void RenderDrawable(Target& target, State& state) override
    {
        ASSERT_FALSE(state.bonePalettes.IsEmpty()) << "a rigid draw";
        ASSERT_FALSE(state.morphWeights.IsEmpty()) << "an unmorphed draw";
        ScopedPush<Graphics::Program*> pushed(state.programs, program);
        ScopedPass pass(state);
        static_cast<Drawable&>(target).Draw();
        ++draws;
    }
    Graphics::Program* program;
    int draws = 0;
};

class SkinGLTest : public Testing::CgGLWindow {
protected:
    // The scene as it draws at `moment` with the effect on top.
    Testing::Frame DrawAt(Scene& scene, int moment)
    {
        state->times.Push(double(moment));
        device->Clear(Graphics::ClearColor | Graphics::ClearDepth, 0, 0, 0, 1, 1, 0);
        scene.Traverse(*state);
        state->times.Pop();
        return ReadFrame();
    }

    // The strip from glTF, from COLLADA and from the NSGML conversion of the COLLADA scene,
    // drawn with `effect` on top at 0 and 1 s: each lands as `landed` says, and the other two
    // draw glTF's pixels. The frames are written as `name`-FORMAT-MOMENT.png.
    void ExpectEveryFormatLands(Effect& effect, const std::string& name, std::vector<uint8_t> glb,
                                const std::string& collada, const float (&landed)[2][6][2])
    {
        Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
        (*files)["strip.glb"] = std::move(glb);
        (*files)["strip.dae"] = std::vector<uint8_t>(collada.begin(), collada.end());
        Managed<ResourceProxy> proxy(new DefaultResourceProxy());
        proxy->SetFileSystem(files.Get());
        proxy->SetGraphicsDevice(device.Get());

        std::vector<uint8_t> first[2];
        state->effects.Push(&effect);
        for (const std::string format : {"gltf", "collada", "nsgml"}) {
            const std::string file = format == "gltf"      ? "strip.glb{Axes=file}"
                                     : format == "collada" ? "strip.dae{Axes=file}"
                                                           : "strip.nsgml";
            Managed<Scene> scene(static_cast<Scene*>(proxy->Get(ResourceType::Scene, file.c_str())));
            if (format == "collada") {
                IO::ByteWriter library, markup;
                SceneTools::ConvertScene(*scene, "strip.nsg", library, markup);
                (*files)["strip.nsg"].assign(library.Data(), library.Data() + library.Size());
                (*files)["strip.nsgml"].assign(markup.Data(), markup.Data() + markup.Size());
            }
            for (int moment : {0, 1}) {
                SCOPED_TRACE(format + " at " + std::to_string(moment));
                const Testing::Frame frame = DrawAt(*scene, moment);
                Testing::WritePng(name + "-" + format + "-" + std::to_string(moment) + ".png", frame.width,
                                  frame.height, frame.rgb);
                EXPECT_EQ(Mismatches(frame, landed[moment]), "");
                if (first[moment].empty())
                    first[moment] = frame.rgb;
                else
                    EXPECT_TRUE(frame.rgb == first[moment]) << format << " draws other pixels than glTF";
            }
        }
        state->effects.Pop();
    }
};

TEST_F(SkinGLTest, ATwoBoneStripBendsWhereItsCornersWereWorkedOutToLandFromGltfAndCollada)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 64));
    Managed<Graphics::Program> skinned = Link(SkinnedWhiteSource().c_str());
    Managed<SkinEffect> effect(new SkinEffect(skinned.Get()));
    ExpectEveryFormatLands(*effect, "skin", Strip::GltfFile().Glb(), Strip::ColladaFile(), Strip::Landed);
    EXPECT_EQ(effect->draws, 6);
}

TEST_F(SkinGLTest, AStripBothSkinnedAndMorphedIsMorphedBeforeItsBonesMoveIt)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 64));
    const std::string source = SkinnedMorphedWhiteSource();
    Managed<Graphics::Program> program = Link(source.c_str());
    Managed<SkinMorphEffect> effect(new SkinMorphEffect(program.Get()));
    ExpectEveryFormatLands(*effect, "skinmorph", Strip::GltfFile(true).Glb(), Strip::ColladaFile(true),
                           Strip::LandedLifted);
    EXPECT_EQ(effect->draws, 6);
}

// The strip's file replaced, while a watch holds the scene, by the lifted strip: after the poll
// the new scene draws skinned and morphed, where the first drew skinned only.
TEST_F(SkinGLTest, AReloadedSkinnedSceneDrawsSkinnedAndMorphedAsItsNewFileSays)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 64));
    Managed<Graphics::Program> skinned = Link(SkinnedWhiteSource().c_str());
    const std::string source = SkinnedMorphedWhiteSource();
    Managed<Graphics::Program> skinnedMorphed = Link(source.c_str());
    Managed<SkinEffect> skinEffect(new SkinEffect(skinned.Get()));
    Managed<SkinMorphEffect> morphEffect(new SkinMorphEffect(skinnedMorphed.Get()));
    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    (*files)["strip.glb"] = Strip::GltfFile().Glb();
    files->writeTimes["strip.glb"] = 1;
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());
    double now = 0;
    Managed<ResourceWatch> watch(new ResourceWatch(proxy.Get(), [&] { return now; }));
    const int entry = watch->Watch(ResourceType::Scene, "strip.glb{Axes=file}");

    // Held, so that the reloaded scene cannot take its place in memory.
    Managed<Scene> first = Share(watch->Get<Scene>(entry));
    state->effects.Push(skinEffect.Get());
    EXPECT_EQ(Mismatches(DrawAt(*first, 1), Strip::Landed[1]), "");
    state->effects.Pop();

    (*files)["strip.glb"] = Strip::GltfFile(true).Glb();
    files->writeTimes["strip.glb"] = 2;
    now = 1;
    ASSERT_EQ(watch->Update(), 1);
    Scene* reloaded = watch->Get<Scene>(entry);
    ASSERT_NE(reloaded, first.Get());
    state->effects.Push(morphEffect.Get());
    for (int moment : {0, 1}) {
        SCOPED_TRACE("reloaded, at " + std::to_string(moment));
        EXPECT_EQ(Mismatches(DrawAt(*reloaded, moment), Strip::LandedLifted[moment]), "");
    }
    state->effects.Pop();
    EXPECT_EQ(skinEffect->draws, 1);
    EXPECT_EQ(morphEffect->draws, 2);
}

}  // namespace skin_gl_test
