// glTF files written here, imported through the default proxy onto the GL device and drawn
// under Xvfb: at two times, a quad textured with an image whose top is red and bottom blue (so
// glTF's downward texture coordinates land the right way up) and a mesh of two primitives in
// two materials whose node an animation moves; a quad whose image a texture transform turns
// (its picture written as gltf-texture-transform.png in the working folder); and a plane lit
// by a spot light, whose cone lands where the light's node puts and turns it. They are drawn
// in the file's axes (the hint Axes=file), so the file's xy plane faces the view.
#include "core/Managed.h"
#include "support/CgGLWindow.h"
#include "support/GltfWriter.h"
#include "support/ImageFixtures.h"
#include "support/MemoryFileSystem.h"
#include "support/PngFile.h"
#include "support/SDLVideo.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Drawable.h"
#include "utils/Effect.h"
#include "utils/Scene.h"
#include "utils/scenegraph/Light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gltf_gl_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using Testing::Rgb;

// The base colour factor times the base colour texture.
const char* const TexturedSource = R"(
float4x4 WorldViewProjection;
float3 Diffuse;
sampler2D DiffuseMap;

void vsMain(float4 position : N_POSITION, float2 uv : N_TEXCOORD0, out float4 clip : POSITION,
            out float2 uvOut : TEXCOORD0)
{
    clip = mul(WorldViewProjection, position);
    uvOut = uv;
}

float4 psMain(float2 uv : TEXCOORD0) : COLOR
{
    return float4(tex2D(DiffuseMap, uv).rgb * Diffuse, 1);
}
)";

// The base colour factor alone.
const char* const FlatSource = R"(
float4x4 WorldViewProjection;
float3 Diffuse;

float4 vsMain(float4 position : N_POSITION) : POSITION
{
    return mul(WorldViewProjection, position);
}

float4 psMain() : COLOR
{
    return float4(Diffuse, 1);
}
)";

class BaseColourEffect : public Effect {
public:
    BaseColourEffect(Graphics::Program* textured, Graphics::Program* flat) : textured(textured), flat(flat) {}

    void RenderDrawable(Target& target, State& state) override
    {
        state.programs.Push(state.diffuseMaps.IsEmpty() ? flat : textured);
        state.Begin();
        static_cast<Drawable&>(target).Draw();
        state.End();
        state.programs.Pop();
    }

private:
    Graphics::Program* textured;
    Graphics::Program* flat;
};

// A square from (x0, y0) to (x1, y1) at z 0 as four corners with texture coordinates from
// the top left, and its two triangles.
struct Square {
    int positions, uvs, indices;
};

Square AddSquare(Testing::GltfWriter& writer, float x0, float y0, float x1, float y1)
{
    return {writer.AddFloats({x0, y1, 0, x1, y1, 0, x1, y0, 0, x0, y0, 0}, "VEC3"),
            writer.AddFloats({0, 0, 1, 0, 1, 1, 0, 1}, "VEC2"), writer.AddIndices({0, 3, 2, 0, 2, 1})};
}

std::string Primitive(const Square& square, int material)
{
    return "{\"attributes\": {\"POSITION\": " + std::to_string(square.positions) + ", \"TEXCOORD_0\": " +
           std::to_string(square.uvs) + "}, \"indices\": " + std::to_string(square.indices) +
           ", \"material\": " + std::to_string(material) + "}";
}

class GltfGLTest : public Testing::CgGLWindow {};

TEST_F(GltfGLTest, ATexturedQuadAndATwoMaterialMeshMovedByAnAnimationDrawAtTwoTimes)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 64));
    Managed<Graphics::Program> textured = Link(TexturedSource);
    Managed<Graphics::Program> flat = Link(FlatSource);
    Managed<BaseColourEffect> effect(new BaseColourEffect(textured.Get(), flat.Get()));

    Testing::GltfWriter writer;
    const Square quad = AddSquare(writer, -0.9f, -0.4f, -0.1f, 0.4f);
    const Square upper = AddSquare(writer, 0.1f, 0.1f, 0.5f, 0.5f);
    const Square lower = AddSquare(writer, 0.1f, -0.5f, 0.5f, -0.1f);
    writer.Add("meshes", "{\"primitives\": [" + Primitive(quad, 0) + "]}");
    writer.Add("meshes", "{\"primitives\": [" + Primitive(upper, 1) + ", " + Primitive(lower, 2) + "]}");
    writer.Add("materials", R"({"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}})");
    writer.Add("materials", R"({"pbrMetallicRoughness": {"baseColorFactor": [0, 1, 0, 1]}})");
    writer.Add("materials", R"({"pbrMetallicRoughness": {"baseColorFactor": [1, 1, 0, 1]}})");
    writer.Add("textures", R"({"source": 0})");
    writer.Add("images", R"({"uri": "maps/halves.png"})");
    // The second mesh moves right by 0.8 over two seconds.
    const int times = writer.AddFloats({0, 2}, "SCALAR");
    const int moves = writer.AddFloats({0, 0, 0, 0.8f, 0, 0}, "VEC3");
    writer.Add("animations", "{\"samplers\": [{\"input\": " + std::to_string(times) + ", \"output\": " +
                                 std::to_string(moves) +
                                 "}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 1, \"path\": "
                                 "\"translation\"}}]}");
    writer.Add("nodes", R"({"mesh": 0})");
    writer.Add("nodes", R"({"name": "mover", "mesh": 1})");
    writer.Add("scenes", R"({"nodes": [0, 1]})");

    // A 4 x 4 image, its top two rows red and its bottom two blue.
    Testing::ImageBytes halves;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            halves.insert(halves.end(), {uint8_t(row < 2 ? 255 : 0), 0, uint8_t(row < 2 ? 0 : 255)});
    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    const std::vector<uint8_t> glb = writer.Glb();
    (*files)["demo/scene.glb"] = glb;
    (*files)["demo/maps/halves.png"] = Testing::EncodePngRgb(4, 4, halves);
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());
    Managed<Scene> scene(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "demo/scene.glb{Axes=file}")));
    EXPECT_EQ(scene->GetImportLog().Count(), 0);

    state->effects.Push(effect.Get());
    for (double time : {0.0, 1.0}) {
        SCOPED_TRACE("at " + std::to_string(time));
        state->times.Push(time);
        device->Clear(Graphics::ClearColor | Graphics::ClearDepth, 0, 0, 0, 1, 1, 0);
        scene->Traverse(*state);
        state->times.Pop();
        const Testing::Frame frame = ReadFrame();

        // Pixel centres in clip space: x = (column + 0.5) / 32 - 1, y = 1 - (row + 0.5) / 32.
        // A pixel's width around every edge, and the rows of the quad where the texture's
        // filter mixes red and blue, are not checked.
        const float shift = 0.4f * float(time);
        const float margin = 1.0f / 32;
        auto inside = [&](float x, float y, float x0, float y0, float x1, float y1) {
            return x > x0 + margin && x < x1 - margin && y > y0 + margin && y < y1 - margin;
        };
        auto near = [&](float x, float y, float x0, float y0, float x1, float y1) {
            return x > x0 - margin && x < x1 + margin && y > y0 - margin && y < y1 + margin;
        };
        int wrong = 0;
        std::string first;
        for (int row = 0; row < frame.height; ++row)
            for (int column = 0; column < frame.width; ++column) {
                const float x = (float(column) + 0.5f) / 32 - 1;
                const float y = 1 - (float(row) + 0.5f) / 32;
                const float v = (0.4f - y) / 0.8f;  // down the quad, as glTF counts it
                Rgb expected;
                if (inside(x, y, -0.9f, -0.4f, -0.1f, 0.4f) && std::abs(v - 0.25f) < 0.1f)
                    expected = {255, 0, 0};
                else if (inside(x, y, -0.9f, -0.4f, -0.1f, 0.4f) && std::abs(v - 0.75f) < 0.1f)
                    expected = {0, 0, 255};
                else if (inside(x, y, 0.1f + shift, 0.1f, 0.5f + shift, 0.5f))
                    expected = {0, 255, 0};
                else if (inside(x, y, 0.1f + shift, -0.5f, 0.5f + shift, -0.1f))
                    expected = {255, 255, 0};
                else if (!near(x, y, -0.9f, -0.4f, -0.1f, 0.4f) && !near(x, y, 0.1f + shift, -0.5f, 0.5f + shift, 0.5f))
                    expected = {0, 0, 0};
                else
                    continue;
                if (!Testing::Near(frame.At(column, row), expected, 2) && wrong++ < 4)
                    first += " (" + std::to_string(column) + ", " + std::to_string(row) + ") is " +
                             Testing::ToText(frame.At(column, row)) + " not " + Testing::ToText(expected);
            }
        EXPECT_EQ(wrong, 0) << "pixels off the quad and the mesh, for example" << first;
    }
    state->effects.Pop();
}

// A quad filling the view reads its image through texture coordinates set 1 turned a quarter
// counter-clockwise and moved by KHR_texture_transform (set 0, all zeros, would draw it red):
// the image of four coloured quarters lands turned a quarter clockwise.
TEST_F(GltfGLTest, ATextureTransformAndItsSetTurnTheImageOnTheQuad)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 64));
    Managed<Graphics::Program> textured = Link(TexturedSource);
    Managed<BaseColourEffect> effect(new BaseColourEffect(textured.Get(), textured.Get()));

    Testing::GltfWriter writer;
    const Square quad = AddSquare(writer, -1, -1, 1, 1);
    const int zeros = writer.AddFloats({0, 0, 0, 0, 0, 0, 0, 0}, "VEC2");
    writer.Add("meshes", "{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(quad.positions) +
                             ", \"TEXCOORD_0\": " + std::to_string(zeros) + ", \"TEXCOORD_1\": " +
                             std::to_string(quad.uvs) + "}, \"indices\": " + std::to_string(quad.indices) +
                             ", \"material\": 0}]}");
    // u' = v, v' = 1 - u: the quad's top left reads the image's bottom left.
    writer.Add("materials", R"({"pbrMetallicRoughness": {"baseColorTexture": {"index": 0, "extensions":
        {"KHR_texture_transform": {"rotation": 1.5707963, "offset": [0, 1], "texCoord": 1}}}}})");
    writer.Add("textures", R"({"source": 0, "sampler": 0})");
    writer.Add("samplers", R"({"magFilter": 9728, "minFilter": 9728, "wrapS": 33071, "wrapT": 33071})");
    writer.Add("images", R"({"uri": "quarters.png"})");
    writer.Add("nodes", R"({"mesh": 0})");
    writer.Add("scenes", R"({"nodes": [0]})");
    writer.Set("extensionsUsed", R"(["KHR_texture_transform"])");
    writer.Set("extensionsRequired", R"(["KHR_texture_transform"])");

    // Top row red and green, bottom row blue and white.
    const Testing::ImageBytes quarters = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    const std::string json = writer.Json(Testing::GltfWriter::Embedded);
    (*files)["turned.gltf"].assign(json.begin(), json.end());
    (*files)["quarters.png"] = Testing::EncodePngRgb(2, 2, quarters);
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());
    Managed<Scene> scene(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "turned.gltf{Axes=file}")));
    EXPECT_EQ(scene->GetImportLog().Count(), 0);

    state->effects.Push(effect.Get());
    device->Clear(Graphics::ClearColor | Graphics::ClearDepth, 0, 0, 0, 1, 1, 0);
    scene->Traverse(*state);
    state->effects.Pop();
    const Testing::Frame frame = ReadFrame();
    // Blue, red over white, green; the rows and columns by the middle are not checked.
    const Rgb seen[2][2] = {{{0, 0, 255}, {255, 0, 0}}, {{255, 255, 255}, {0, 255, 0}}};
    int wrong = 0, checked = 0;
    std::string first;
    for (int row = 0; row < frame.height; ++row)
        for (int column = 0; column < frame.width; ++column) {
            if (std::abs(row - 32) < 2 || std::abs(column - 32) < 2)
                continue;
            const Rgb& expected = seen[row < 32 ? 0 : 1][column < 32 ? 0 : 1];
            ++checked;
            if (!Testing::Near(frame.At(column, row), expected, 2) && wrong++ < 4)
                first += " (" + std::to_string(column) + ", " + std::to_string(row) + ") is " +
                         Testing::ToText(frame.At(column, row)) + " not " + Testing::ToText(expected);
        }
    EXPECT_GT(checked, 3000);
    EXPECT_EQ(wrong, 0) << "pixels of the turned image, for example" << first;
    Testing::WritePng("gltf-texture-transform.png", frame.width, frame.height, frame.rgb);
}

// The light's colour where a point lies inside its cone, black elsewhere.
const char* const SpotSource = R"(
float4x4 World;
float4x4 WorldViewProjection;
float3 LightPosition;
float3 LightDirection;
float3 LightColor;
float CosCone;

void vsMain(float4 position : N_POSITION, out float4 clip : POSITION, out float3 world : TEXCOORD0)
{
    clip = mul(WorldViewProjection, position);
    world = mul(World, position).xyz;
}

float4 psMain(float3 world : TEXCOORD0) : COLOR
{
    float inside = dot(normalize(world - LightPosition), LightDirection) > CosCone ? 1.0 : 0.0;
    return float4(LightColor * inside, 1);
}
)";

// Takes the spot light it meets (its node's origin and -z axis, its colour and cone) and draws
// what follows lit by it.
class SpotEffect : public Effect {
public:
    explicit SpotEffect(Graphics::Program* program) : program(program) {}

    void RenderLight(Target& target, State& state) override
    {
        auto& light = static_cast<SceneGraph::Light&>(target);
        light.GetColor()->Evaluate(state, 3, color);
        float degrees = 0;
        light.GetFalloffAngle()->Evaluate(state, 1, &degrees);
        cosCone = std::cos(degrees * 3.14159265f / 180);
        const Math::Matrix4& world = state.worlds.Top();
        const float length = std::sqrt(world[8] * world[8] + world[9] * world[9] + world[10] * world[10]);
        for (int i = 0; i < 3; ++i) {
            position[i] = world[12 + i];
            direction[i] = -world[8 + i] / length;
        }
    }

    void RenderDrawable(Target& target, State& state) override
    {
        state.programs.Push(program);
        state.Begin();
        program->GetParameter("LightPosition")->SetFloat3(1, position);
        program->GetParameter("LightDirection")->SetFloat3(1, direction);
        program->GetParameter("LightColor")->SetFloat3(1, color);
        program->GetParameter("CosCone")->SetFloat(1, &cosCone);
        static_cast<Drawable&>(target).Draw();
        state.End();
        state.programs.Pop();
    }

private:
    Graphics::Program* program;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, -1};
    float color[3] = {0, 0, 0};
    float cosCone = 1;
};

TEST_F(GltfGLTest, ASpotLightsConeLandsWhereItsNodePutsAndTurnsIt)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 64));
    Managed<Graphics::Program> program = Link(SpotSource);
    Managed<SpotEffect> effect(new SpotEffect(program.Get()));

    // A spot of 15 degrees from its axis shining down -z onto the plane z = 0 that fills the
    // view, from (0.5, 0, 2): under a node moved 0.5 along x, a node moved 2 along z and turned
    // a quarter about x, and its own node turned back, so its circle of radius 2 tan 15 degrees
    // is centred on (0.5, 0) only when each node turns after it moves and the turns compose.
    Testing::GltfWriter writer;
    const Square plane = AddSquare(writer, -1, -1, 1, 1);
    writer.Add("meshes", "{\"primitives\": [" + Primitive(plane, 0) + "]}");
    writer.Add("materials", R"({"pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1]}})");
    writer.Set("extensions", R"({"KHR_lights_punctual": {"lights": [{"type": "spot", "color": [1, 0.5, 0],
        "spot": {"innerConeAngle": 0.2, "outerConeAngle": 0.2617994}}]}})");
    writer.Add("nodes", R"({"translation": [0.5, 0, 0], "children": [1]})");
    writer.Add("nodes", R"({"translation": [0, 0, 2], "rotation": [-0.70710678, 0, 0, 0.70710678],
        "children": [2]})");
    writer.Add("nodes", R"({"rotation": [0.70710678, 0, 0, 0.70710678],
        "extensions": {"KHR_lights_punctual": {"light": 0}}})");
    writer.Add("nodes", R"({"mesh": 0})");
    writer.Add("scenes", R"({"nodes": [0, 3]})");

    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    const std::string json = writer.Json(Testing::GltfWriter::Embedded);
    (*files)["spot.gltf"].assign(json.begin(), json.end());
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());
    Managed<Scene> scene(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "spot.gltf{Axes=file}")));

    state->effects.Push(effect.Get());
    device->Clear(Graphics::ClearColor | Graphics::ClearDepth, 0, 0, 0, 1, 1, 0);
    scene->Traverse(*state);
    state->effects.Pop();
    const Testing::Frame frame = ReadFrame();
    const float radius = 2 * std::tan(0.2617994f);
    int wrong = 0, lit = 0;
    std::string first;
    for (int row = 0; row < frame.height; ++row)
        for (int column = 0; column < frame.width; ++column) {
            const float x = (float(column) + 0.5f) / 32 - 1;
            const float y = 1 - (float(row) + 0.5f) / 32;
            const float distance = std::hypot(x - 0.5f, y);
            Rgb expected;
            if (distance < radius - 1.5f / 32)
                expected = {255, 128, 0};
            else if (distance > radius + 1.5f / 32)
                expected = {0, 0, 0};
            else
                continue;
            lit += expected[0] == 255;
            if (!Testing::Near(frame.At(column, row), expected, 2) && wrong++ < 4)
                first += " (" + std::to_string(column) + ", " + std::to_string(row) + ") is " +
                         Testing::ToText(frame.At(column, row)) + " not " + Testing::ToText(expected);
        }
    EXPECT_GT(lit, 500);
    EXPECT_EQ(wrong, 0) << "pixels off the spot's circle, for example" << first;
}

}  // namespace gltf_gl_test
