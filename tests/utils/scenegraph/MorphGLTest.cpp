// The morphed quad of tests/support/MorphedQuad.h, from glTF, from COLLADA (both morph
// methods) and from the markup and NSG library the glTF and a COLLADA scene convert to,
// imported onto the GL device and drawn under Xvfb with the engine's morphing include: at
// weights (0, 0), (0.5, 0.25) and (1, 0.5) of its two targets its pixels fill the rectangle
// worked out by hand, with the normals' x component (which only target 1's deltas give)
// rising across it as worked out by hand too, and every file draws the same pixels (the
// pictures morph-quad-0.png ... in the working folder). That steady frames allocate nothing is
// checked on the fake device (MorphNodeTest): llvmpipe itself allocates in every draw.
#include "SceneConversion.h"

#include "core/Managed.h"
#include "io/ByteWriter.h"
#include "support/CgGLWindow.h"
#include "support/MemoryFileSystem.h"
#include "support/MorphedQuad.h"
#include "support/PngFile.h"
#include "support/SDLVideo.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Drawable.h"
#include "utils/Effect.h"
#include "utils/Scene.h"
#include "utils/ScopedPass.h"
#include "utils/ScopedPush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace morph_gl_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
namespace Quad = Testing::MorphedQuad;

// The engine's morphing include over a vertex program of its own: the quad's [0, 2] square
// shown as the clip space's lower left quarter and a half, x -> x / 2 - 1 / 2 (likewise y);
// red 1, green twice the normal's x, blue its z (the normal not normalised, so linear across
// the quad).
std::string MorphedSource()
{
    std::ifstream file(std::string(NIMBREL_DEMO_DATA) + "/morphing.cgh");
    std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return source + R"(
float4x4 WorldViewProjection;
struct Out { float4 position : POSITION; float3 normal : TEXCOORD0; };
Out vsMain(float4 position : N_POSITION, float3 normal : N_NORMAL, int vertex : SV_VertexID)
{
    Out OUT;
    float4 clip = mul(WorldViewProjection, MorphPoint(position, vertex));
    OUT.position = float4(clip.xy * 0.5 - 0.5 * clip.w, clip.zw);
    OUT.normal = MorphDirection(normal, vertex);
    return OUT;
}
float4 psMain(Out IN) : COLOR { return float4(1, 2.0 * IN.normal.x, IN.normal.z, 1); }
)";
}

// Pixels of a square frame showing clip space whole that differ from the quad morphed by
// weights (lift, push): x from 0 to 1 + push and y from 0 to 1 + lift, red and blue full and
// green push x (x / width of the quad); black outside. Pixels within a pixel and a half of an
// edge are not judged. "" when none differ, else a count and the first few.
std::string Mismatches(const Testing::Frame& frame, float lift, float push)
{
    const float pixel = 2.0f / float(frame.width);
    const float left = -0.5f, bottom = -0.5f, right = (1 + push) * 0.5f - 0.5f, top = (1 + lift) * 0.5f - 0.5f;
    int wrong = 0;
    std::string first;
    for (int row = 0; row < frame.height; ++row)
        for (int column = 0; column < frame.width; ++column) {
            const float x = (float(column) + 0.5f) * pixel - 1, y = 1 - (float(row) + 0.5f) * pixel;
            const float inside = std::min(std::min(x - left, right - x), std::min(y - bottom, top - y));
            if (std::abs(inside) < 1.5f * pixel)
                continue;
            const int green = int(std::lround(255 * push * (x - left) / (right - left)));
            const Testing::Rgb expected = inside > 0 ? Testing::Rgb{255, green, 255} : Testing::Rgb{0, 0, 0};
            if (!Testing::Near(frame.At(column, row), expected, 3) && wrong++ < 4)
                first += " (" + std::to_string(column) + ", " + std::to_string(row) + ") is " +
                         Testing::ToText(frame.At(column, row)) + " for " + Testing::ToText(expected);
        }
    return wrong ? std::to_string(wrong) + " pixels, for example" + first : "";
}

// Draws morphing geometry (weights on the state) with the morphing program, refuses the rest.
class MorphEffect : public Effect {
public:
    explicit MorphEffect(Graphics::Program* morphing) : morphing(morphing) {}
    void RenderDrawable(Target& target, State& state) override
    {
        ASSERT_FALSE(state.morphWeights.IsEmpty()) << "a draw outside a morph";
        ScopedPush<Graphics::Program*> program(state.programs, morphing);
        ScopedPass pass(state);
        static_cast<Drawable&>(target).Draw();
        ++draws;
    }
    Graphics::Program* morphing;
    int draws = 0;
};

class MorphGLTest : public Testing::CgGLWindow {};

TEST_F(MorphGLTest, AQuadMorphsAsWorkedOutByHandFromGltfColladaAndTheirConversions)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 64));
    Managed<Graphics::Program> morphing = Link(MorphedSource().c_str());
    Managed<MorphEffect> effect(new MorphEffect(morphing.Get()));
    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    Testing::GltfWriter gltf = Quad::GltfFile();
    Quad::AnimateWeights(gltf, {0, 1}, {0, 0, 1, 0.5f});
    (*files)["quad.glb"] = gltf.Glb();
    for (const std::string method : {"NORMALIZED", "RELATIVE"}) {
        const std::string collada = Quad::ColladaFile(method);
        (*files)["quad-" + method + ".dae"] = std::vector<uint8_t>(collada.begin(), collada.end());
    }
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());

    state->effects.Push(effect.Get());
    Managed<Scene> scene;
    auto draw = [&](double time) {
        state->times.Push(time);
        device->Clear(Graphics::ClearColor | Graphics::ClearDepth, 0, 0, 0, 1, 1, 0);
        scene->Traverse(*state);
        state->times.Pop();
    };
    std::vector<uint8_t> first[3];
    for (const std::string file :
         {"quad.glb", "quad-NORMALIZED.dae", "quad-RELATIVE.dae", "quad-glb.nsgml", "quad-NORMALIZED.nsgml"}) {
        const std::string stem = file.substr(0, file.find('.'));
        const bool converted = file.ends_with(".nsgml");
        scene.Set(static_cast<Scene*>(
            proxy->Get(ResourceType::Scene, (converted ? file : file + "{Axes=file}").c_str())));
        if (file == "quad.glb" || file == "quad-NORMALIZED.dae") {
            // Converted to markup beside an NSG library, drawn after the imports.
            const std::string name = file == "quad.glb" ? "quad-glb" : stem;
            IO::ByteWriter library, markup;
            SceneTools::ConvertScene(*scene, (name + ".nsg").c_str(), library, markup);
            (*files)[name + ".nsg"].assign(library.Data(), library.Data() + library.Size());
            (*files)[name + ".nsgml"].assign(markup.Data(), markup.Data() + markup.Size());
        }
        for (int step : {0, 1, 2}) {
            SCOPED_TRACE(file + " at weight " + std::to_string(step * 0.5));
            draw(step * 0.5);
            const Testing::Frame frame = ReadFrame();
            Testing::WritePng("morph-" + stem + (converted ? "-nsgml-" : "-") + std::to_string(step) + ".png",
                              frame.width, frame.height, frame.rgb);
            EXPECT_EQ(Mismatches(frame, step * 0.5f, step * 0.25f), "");
            if (first[step].empty())
                first[step] = frame.rgb;
            else
                EXPECT_TRUE(frame.rgb == first[step]) << file << " draws other pixels than glTF";
        }
    }
    EXPECT_EQ(effect->draws, 15);
    state->effects.Pop();
}

}  // namespace morph_gl_test
