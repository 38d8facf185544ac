// Cg as demo makers bring it, written for the Cg compiler rather than for HLSL: struct
// uniforms, samplers in structs and unmarked, varyings and vertex inputs without semantics,
// writable globals, GLSL spellings, C-like initialisers, lenient directives, unreachable
// helpers and non-square matrices. Each source compiles, links and draws; values go in
// through the parameters and come back as pixels.
#include "core/Managed.h"
#include "graphics/Parameter.h"
#include "graphics/gl/CGDrawingTest.h"
#include "graphics/gl/CGNimbrelProgram.h"
#include "graphics/gl/CGParameter.h"
#include "support/SDLVideo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cg_source_compatibility_test {

using namespace Nimbrel;
using namespace Nimbrel::Graphics;
using Testing::Color;
using Testing::ExpectColor;

// Each test links a Cg source with the fixture's Link, sets values on parameters or vertex
// attributes, draws a quad and compares read pixels with expected colours within a tolerance.
// Channels map from 0..1 to bytes, so 0.25 reads 64, 0.5 reads 128 and 0.75 reads 191.
class CGSourceCompatibilityTest : public Testing::CGDrawingTest {
protected:
    // Draws the program over the whole screen and reads the middle pixel.
    Color DrawAndRead(Program* program)
    {
        // Clearing first keeps an earlier draw's pixels from showing where this quad leaves the
        // screen empty, as the squeezed quad does.
        Clear();
        DrawQuad(program);
        return Pixel(Size / 2, Size / 2);
    }
};

// The vertex stage every case shares: it copies the position unchanged, so the full-screen quad
// stays full-screen and the pixel stage alone decides the colour.
const char* const PassThrough = "void vsMain(float4 p : N_POSITION, out float4 o : POSITION) { o = p; }\n";

TEST_F(CGSourceCompatibilityTest, SourcesHlslReadsOtherwiseDrawWhatCgDraws)
{
    struct Case {
        const char* what;
        const char* pixel;  // psMain, after the pass-through vertex stage
        Color expected;
    };
    // First case traced: mod(-0.25, 1.0) = -0.25 - 1 * floor(-0.25) = 0.75, so green reads 191,
    // where a remainder keeping the sign of x would give -0.25 and draw 0. mod(-3.5, 2.0) = -3.5 +
    // 4 = 0.5 gives alpha 128, and fract(1.25) = 0.25 gives blue 64.
    const Case cases[] = {
        {"GLSL spellings: mod is x - y * floor(x / y), a local may be called fract",
         "float4 psMain() : COLOR {\n"
         "    vec3 c = mix(vec3(0, 0, 0), vec3(1, 1, 1), 0.5);\n"
         "    vec2 f = fract(vec2(1.25, 2.5));\n"
         "    { float fract = mod(-0.25, 1.0); c.y = fract; }\n"
         "    return vec4(c.x, c.y, f.x, mod(vec2(-3.5, 5.0), 2.0).x);\n"
         "}\n",
         {128, 191, 64, 128}},
        {"a source defining mix itself keeps its own",
         "float3 mix(float3 a, float3 b, float t) { return b; }\n"
         "float4 psMain() : COLOR { return float4(mix(float3(1, 1, 1), float3(0, 0.5, 1), 0.5), 1); }\n",
         {0, 128, 255, 255}},
        {"library functions GLSL 1.20 lacks (one, a varying never written, keeps them from being folded)",
         "float4 psMain(float4 one : TEXCOORD0) : COLOR {\n"
         "    float whole; float part = modf(1.75 * one.w, whole);\n"
         "    float3 wholes; float3 parts = modf(float3(-2.25, 0.5, 3) * one.w, wholes);\n"
         "    return float4(tanh(0.5 * one.w), part, -parts.x + wholes.z / 12.0, whole * 0.5);\n"
         "}\n",
         {118, 191, 128, 128}},
        {"more library functions GLSL 1.20 lacks, exponents as integers",
         "float4 psMain(float4 one : TEXCOORD0) : COLOR {\n"
         "    float e; float m = frexp(6.0 * one.w, e);\n"
         "    return float4(sinh(0.5 * one.w), cosh(0.5 * one.w) - 1.0,\n"
         "                  trunc(-1.75 * one.w) + 1.5 + ldexp(0.125, 2.0 * one.w) - 0.5, m * e / 4.5);\n"
         "}\n",
         {133, 33, 128, 128}},
        {"a float3 colour is widened with alpha 1",
         "float3 psMain() : COLOR { return float3(0.25, 0.5, 0.75); }\n", {64, 128, 191, 255}},
        {"brace-elided arrays of vectors and array constructors",
         "float4 psMain() : COLOR {\n"
         "    float3 k[2] = {1, 0, 0,\n"
         "                   0, 1, 0};\n"
         "    float w[3] = float[](0.25, 0.5, 0.75);\n"
         "    float2 v[2] = float2[2](float2(0.5, 0), float2(0, 1));\n"
         "    return float4(k[0] * w[0] + k[1] * w[1] + float3(0, 0, w[2]), v[0].x + v[1].x);\n"
         "}\n",
         {64, 128, 191, 128}},
        {"words after the name of #ifdef and #ifndef, and after #else and #endif",
         "#define FIRST\n"
         "#ifdef FIRST the first branch\n"
         "#define RED 1\n"
         "#else FIRST\n"
         "#define RED 0\n"
         "#endif FIRST\n"
         "#ifndef SECOND junk\n"
         "#define GREEN 1\n"
         "#endif /* a comment\n"
         "   that goes on */\n"
         "float4 psMain() : COLOR { return float4(RED, GREEN, 0, 1); }\n",
         {255, 255, 0, 255}},
        {"a helper nothing calls may name what is not declared",
         "float4 unused() { return undeclaredThing; }\n"
         "float4 psMain() : COLOR { return float4(0, 0, 1, 1); }\n",
         {0, 0, 255, 255}},
    };
    // The library cases' expected colours hold with one.w at 1: tanh(0.5) ≈ 0.462 reads 118;
    // modf(1.75) splits into 0.75 and 1; sinh(0.5) ≈ 0.521 reads 133; frexp(6) gives 0.75 with
    // exponent 3, so 0.75 * 3 / 4.5 = 0.5 reads 128.
    for (const Case& c : cases) {
        // Both entry points come from one text: the pass-through vertex stage followed by the
        // case's pixel stage.
        std::string source = std::string(PassThrough) + c.pixel;
        Managed<Program> program;
        // A case that fails to link is reported with its description and the loop goes on, so one
        // refused construct does not hide the results of the others.
        try {
            program = Link(source.c_str());
        } catch (const Exception& error) {
            ADD_FAILURE() << c.what << ": " << error.GetMessage().CStr();
            continue;
        }
        // Tolerance 1 absorbs rounding: cosh(0.5) - 1 ≈ 0.128 is about 32.5 before it becomes a
        // byte, expected as 33.
        ExpectColor(DrawAndRead(program.Get()), c.expected, 1, c.what);
    }
}

TEST_F(CGSourceCompatibilityTest, StructUniformsAreParametersMemberByMemberInEitherStage)
{
    // IN is declared uniform in both entry points, so IN.video_size is one parameter with a handle
    // in each stage. The vertex stage scales the quad's y by video_size.y = 0.5, and the pixel
    // stage reads the same value for blue: 0.5 * 0.5 = 0.25, so 64.
    Managed<Program> program = Link(R"(
struct input { float2 video_size; float2 texture_size; };
struct Light { float4 color; float scale; };
struct Scene { Light key; float4 ambient; };
uniform Light lights[2];
uniform Scene scene;
void vsMain(float4 p : N_POSITION, uniform input IN, out float4 o : POSITION, out float4 c : COLOR0)
{
    o = float4(p.xy * IN.video_size, p.zw);
    c = float4(IN.texture_size, 0, 0);
}
float4 psMain(float4 c : COLOR0, uniform input IN) : COLOR
{
    return c + float4(0, 0, IN.video_size.y * 0.5, 1) + lights[1].color * lights[1].scale + scene.key.color + scene.ambient;
}
)");
    struct Case {
        const char* name;
        ParameterType type;
        std::vector<float> value;
    };
    const Case cases[] = {
        {"IN.video_size", ParameterTypeFloat2, {1, 0.5f}},  // the quad keeps the middle, blue 0.25
        {"IN.texture_size", ParameterTypeFloat2, {0.25f, 0}},
        {"lights[1].color", ParameterTypeFloat4, {0, 0.5f, 0, 0}},
        {"lights[1].scale", ParameterTypeFloat, {0.5f}},
        {"lights[0].color", ParameterTypeFloat4, {1, 1, 1, 1}},  // not read
        {"scene.key.color", ParameterTypeFloat4, {0.25f, 0, 0, 0}},
        {"scene.ambient", ParameterTypeFloat4, {0, 0.25f, 0, 0}},
    };
    for (const Case& c : cases) {
        Parameter* parameter = program->GetParameter(c.name);
        ASSERT_TRUE(parameter->IsValid()) << c.name;
        EXPECT_EQ(parameter->GetParameterType(), c.type) << c.name;
        // The value's length picks the setter: one float goes through SetFloat, two through
        // SetFloat2, four through SetFloat4, each for a single element.
        switch (c.value.size()) {
        case 1:
            parameter->SetFloat(1, c.value.data());
            break;
        case 2:
            parameter->SetFloat2(1, c.value.data());
            break;
        default:
            parameter->SetFloat4(1, c.value.data());
            break;
        }
    }
    // Traced: red 0.25 + 0.25 = 0.5, green 0.5 * 0.5 + 0.25 = 0.5 and blue 0.25 give 128, 128 and
    // 64; alpha is the 1 the pixel stage adds.
    auto* videoSize = dynamic_cast<CGParameter*>(program->GetParameter("IN.video_size"));
    ASSERT_NE(videoSize, nullptr);
    EXPECT_TRUE(videoSize->GetHandle(CGParameter::StageVertex).present);
    EXPECT_TRUE(videoSize->GetHandle(CGParameter::StagePixel).present);
    // Neither a struct nor an array of structs is a parameter of its own; only their members are.
    EXPECT_FALSE(program->GetParameter("IN")->IsValid());
    EXPECT_FALSE(program->GetParameter("lights")->IsValid());
    // red: texture_size.x + key colour; green: light 1 at half scale + ambient; blue: video_size.y / 2.
    ExpectColor(DrawAndRead(program.Get()), {128, 128, 64, 255}, 1, "struct members");
    // A quad squeezed to half height by video_size leaves the top quarter black.
    ExpectColor(Pixel(Size / 2, Size - 4), {0, 0, 0, 0}, 0, "outside the squeezed quad");
}

TEST_F(CGSourceCompatibilityTest, SamplersInStructsAndUnmarkedSamplersAreUniforms)
{
    // One source serves two programs linked with different pixel entry points; LUTMAP and the
    // typedef Map reach the sampler type through a macro and a typedef.
    const char* source = R"(
#define LUTMAP sampler2D
typedef sampler2D Map;
struct Lut { LUTMAP tex; float2 size; };
struct Maps { Map first; sampler2D second; };
void vsMain(float4 p : N_POSITION, out float4 o : POSITION) { o = p; }
float4 psLut(uniform Lut lut,
             float2 unused : TEXCOORD0) : COLOR
{
    return tex2D(lut.tex, lut.size);
}
float4 psUnmarked(in sampler2D s : TEXUNIT0, Maps m) : COLOR
{
    return tex2D(s, float2(0.5, 0.5)) + tex2D(m.first, float2(0.5, 0.5)) * 0.5 + tex2D(m.second, float2(0.5, 0.5)) * 0.25;
}
)";
    // Left texel red, right texel green: lut.size picks one.
    Managed<Texture2D> redGreen = MakeTexture(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
    Managed<Texture2D> blue = MakeTexture(1, 1, {0, 0, 255, 255});
    Managed<Texture2D> white = MakeTexture(1, 1, {255, 255, 255, 255});
    // Point filtering returns one texel's colour as it is; x = 0.75 lies in the right half of the
    // two-texel row, which is green.
    Managed<SamplerState> point = MakeSampler(FilterPoint);

    // Link is given a source per stage and the two entry point names.
    Managed<Program> lut = Link(source, source, "vsMain", "psLut");
    EXPECT_EQ(lut->GetParameter("lut.tex")->GetParameterType(), ParameterTypeSampler2D);
    EXPECT_EQ(lut->GetParameter("lut.size")->GetParameterType(), ParameterTypeFloat2);
    lut->GetParameter("lut.tex")->SetSampler(redGreen.Get(), point.Get());
    const float right[2] = {0.75f, 0.5f};
    lut->GetParameter("lut.size")->SetFloat2(1, right);
    ExpectColor(DrawAndRead(lut.Get()), {0, 255, 0, 255}, 1, "sampler member of a uniform struct");

    Managed<Program> unmarked = Link(source, source, "vsMain", "psUnmarked");
    // s carries TEXUNIT0 but no uniform, and m is a plain struct parameter; all three still come
    // out as sampler parameters.
    for (const char* name : {"s", "m.first", "m.second"})
        EXPECT_EQ(unmarked->GetParameter(name)->GetParameterType(), ParameterTypeSampler2D) << name;
    // Blue plus half of white plus a quarter of white sums 0.75 in red and green and 1.75 in blue
    // and alpha; the latter two clamp to 255, giving 191, 191, 255 and 255.
    unmarked->GetParameter("s")->SetSampler(blue.Get());
    unmarked->GetParameter("m.first")->SetSampler(white.Get());
    unmarked->GetParameter("m.second")->SetSampler(white.Get());
    ExpectColor(DrawAndRead(unmarked.Get()), {191, 191, 255, 255}, 1, "unmarked samplers");
}

TEST_F(CGSourceCompatibilityTest, VaryingsAndVertexInputsWithoutSemanticsMeetByName)
{
    // weight, extra, phase, uv and tint carry no semantics, and the pixel stage lists its inputs
    // in another order than the vertex stage writes them, so they can only meet by name.
    Managed<Program> program = Link(R"(
struct appin { float4 position : N_POSITION; float4 weight; float2 extra; };
struct v2f { float4 hpos : POSITION; float phase; float2 uv; };
v2f vsMain(appin IN, out float tint)
{
    v2f OUT;
    OUT.hpos = IN.position;
    OUT.phase = IN.weight.y;
    OUT.uv = IN.extra;
    tint = 0.5;
    return OUT;
}
float4 psMain(float2 uv, float tint, float phase) : COLOR { return float4(phase, uv.y, tint, uv.x); }
)");
    // Attribute indices are a CGNimbrelProgram query, so the program is cast and the test stops if
    // it is another kind.
    auto* cg = dynamic_cast<CGNimbrelProgram*>(program.Get());
    ASSERT_NE(cg, nullptr);
    // The position's semantic holds attribute 0; the others take the next free ones in order.
    EXPECT_EQ(cg->GetAttributeIndex("IN.position"), 0);
    int weight = cg->GetAttributeIndex("IN.weight");
    int extra = cg->GetAttributeIndex("IN.extra");
    EXPECT_EQ(weight, 1);
    EXPECT_EQ(extra, 2);
    EXPECT_EQ(cg->GetAttributeIndex("IN.nothing"), -1);
    // Traced: phase = weight.y = 0.25 reads 64; uv = (1, 0.75), so uv.y reads 191 and uv.x makes
    // alpha 1; tint 0.5 reads 128.
    const float weightValue[4] = {0, 0.25f, 0, 0}, extraValue[4] = {1, 0.75f, 0, 1};
    // These set each attribute's current value, which a draw uses for every vertex when no array
    // feeds that attribute.
    glDevice->GetGL().VertexAttrib4fv(GLuint(weight), weightValue);
    glDevice->GetGL().VertexAttrib4fv(GLuint(extra), extraValue);
    ExpectColor(DrawAndRead(program.Get()), {64, 191, 128, 255}, 1, "inputs and varyings by name");
}

TEST_F(CGSourceCompatibilityTest, AssignedGlobalsAreParametersWhoseWritesStayPrivate)
{
    // tint has an initialiser and gain none; brighten writes both, yet both remain parameters, and
    // map, a global sampler without uniform, is a sampler parameter too.
    Managed<Program> program = Link(R"(
float4 tint = float4(0.25, 0, 0, 1);
float gain;
sampler2D map;
void brighten() { tint.g = 0.5; gain *= 2; }
void vsMain(float4 p : N_POSITION, out float4 o : POSITION) { o = p; }
float4 psMain() : COLOR { brighten(); return tint * gain + tex2D(map, float2(0.5, 0.5)); }
)");
    Parameter* tint = program->GetParameter("tint");
    Parameter* gain = program->GetParameter("gain");
    ASSERT_TRUE(tint->IsValid());
    ASSERT_TRUE(gain->IsValid());
    EXPECT_EQ(tint->GetParameterType(), ParameterTypeFloat4);
    EXPECT_EQ(program->GetParameter("map")->GetParameterType(), ParameterTypeSampler2D);
    // The texel holds only blue 64 with alpha 0, so the texture adds to blue alone.
    Managed<Texture2D> blue = MakeTexture(1, 1, {0, 0, 64, 0});
    program->GetParameter("map")->SetSampler(blue.Get());
    const float half = 0.5f;
    // gain 0.5 doubled by brighten is 1, so the colour is the declared tint with green 0.5, plus
    // the texel: 0.25, 0.5, 0.25 and 1.
    gain->SetFloat(1, &half);
    // The declared tint, with green written by the function, at twice the gain set.
    ExpectColor(DrawAndRead(program.Get()), {64, 128, 64, 255}, 1, "declared value");
    // The writes never reach the parameter: a second draw gives the same.
    ExpectColor(DrawAndRead(program.Get()), {64, 128, 64, 255}, 1, "second draw");
    // A set tint replaces the declared one, and brighten still writes green: 0.5 red, 0.5 green,
    // the texel's 0.25 blue and 0.5 alpha at gain 1 read 128, 128, 64 and 128.
    const float red[4] = {0.5f, 0, 0, 0.5f};
    tint->SetFloat4(1, red);
    ExpectColor(DrawAndRead(program.Get()), {128, 128, 64, 128}, 1, "value set");
}

TEST_F(CGSourceCompatibilityTest, GlobalSamplersAssignedAnotherSamplerStandForIt)
{
    // As multipass shaders write them: globals that the entry point points at its samplers,
    // read by a helper above it; one through a chain, one assigned only on some paths.
    Managed<Program> program = Link(R"(
sampler2D current;
sampler2D chained;
sampler2D previous;
uniform sampler2D orig;
float4 fetch(float2 uv) { return tex2D(current, uv) + tex2D(chained, uv) * 0.5 + tex2D(previous, uv) * 0.25; }
void vsMain(float4 p : N_POSITION, out float4 o : POSITION) { o = p; }
float4 psMain(float4 unused : TEXCOORD0, uniform sampler2D decal : TEXUNIT0) : COLOR
{
    current = decal;
    chained = current;
    if (unused.x > 2.0)
        previous = orig;
    return fetch(float2(0.5, 0.5));
}
)");
    // current, chained and previous are assigned samplers inside psMain, so none of them is a
    // parameter; reads through them go to decal and orig, the samplers they stand for.
    for (const char* name : {"current", "chained", "previous"})
        EXPECT_FALSE(program->GetParameter(name)->IsValid()) << name;
    // 128 / 255 * 1.5 ≈ 0.753 is about 192, within the tolerance of the 191 expected; previous
    // stands for orig even though only a branch assigns it.
    Managed<Texture2D> red = MakeTexture(1, 1, {128, 0, 0, 255});
    Managed<Texture2D> blue = MakeTexture(1, 1, {0, 0, 255, 255});
    program->GetParameter("decal")->SetSampler(red.Get());
    program->GetParameter("orig")->SetSampler(blue.Get());
    // Red once for current and half again for chained; a quarter of orig's blue for previous.
    ExpectColor(DrawAndRead(program.Get()), {191, 0, 64, 255}, 1, "samplers through the globals");
}

TEST_F(CGSourceCompatibilityTest, NonSquareMatrixArraysTakeDeclaredValuesRowsAndColumnMajorMatrices)
{
    // Declared bone 1 has rows (1, 0, 0, -0.5), (0, 1, 0, -0.25) and (0, 0, 1, 0), so for p.w = 1
    // mul(bones[1], p) moves x by -0.5 and y by -0.25, and bones[1][2] is (0, 0, 1, 0).
    Managed<Program> program = Link(R"(
float3x4 bones[2] = { 1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,
                      1, 0, 0, -0.5, 0, 1, 0, -0.25, 0, 0, 1, 0 };
void vsMain(float4 p : N_POSITION, out float4 o : POSITION, out float4 c : COLOR0)
{
    o = float4(mul(bones[1], p), 1);
    c = bones[1][2];   // the third row
}
float4 psMain(float4 c : COLOR0) : COLOR { return c; }
)");
    auto* bones = dynamic_cast<CGParameter*>(program->GetParameter("bones"));
    ASSERT_NE(bones, nullptr);
    // Type name and array length are CGParameter queries; the array of two float3x4 is a single
    // parameter.
    EXPECT_EQ(bones->GetTypeName(), "float3x4");
    EXPECT_EQ(bones->GetArraySize(), 2);
    // The declared bone 1 moves the quad to the lower left; its third row reads blue.
    Clear();
    // A quad 0.2 across around the middle, small enough that the moved copy leaves the centre
    // pixel empty.
    DrawQuad(program.Get(), -0.1f, -0.1f, 0.1f, 0.1f);
    ExpectColor(Pixel(16, 24), {0, 0, 255, 0}, 1, "declared rows");
    // Bone 1 moves x by 0.5 and y by 0.25; its third row also reads as a colour.
    const float rows[24] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,  // bone 0
                            1, 0, 0, 0.5f, 0, 1, 0, 0.25f, 0, 0, 0.5f, 0.25f};
    // Six float4 rows, three per bone: the first 12 floats fill bone 0 and the rest bone 1, whose
    // third row (0, 0, 0.5, 0.25) reads blue 128 and alpha 64.
    bones->SetFloat4(6, rows);
    Clear();
    DrawQuad(program.Get(), -0.1f, -0.1f, 0.1f, 0.1f);
    ExpectColor(Pixel(48, 40), {0, 0, 128, 64}, 1, "rows");
    ExpectColor(Pixel(32, 32), {0, 0, 0, 0}, 0, "where the quad was");

    // The same bone from column-major 4x4 matrices: moves x by -0.5 instead.
    const float matrices[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, -0.5f, 0.25f, 0.25f, 1};
    // One 4x4 per bone, column-major: the second matrix's last four floats are its translation
    // column (-0.5, 0.25, 0.25, 1), and its third row, the floats at 2, 6, 10 and 14, is again (0,
    // 0, 0.5, 0.25); a float3x4 has no place for the fourth row.
    bones->SetMatrix4(2, matrices);
    Clear();
    DrawQuad(program.Get(), -0.1f, -0.1f, 0.1f, 0.1f);
    ExpectColor(Pixel(16, 40), {0, 0, 128, 64}, 1, "column-major matrices");
}

TEST_F(CGSourceCompatibilityTest, OpenGLStateMatricesInCodeAndSemanticsAreTheAutomaticParameters)
{
    // The glstate names in the code come out as the automatic parameters: mvp as
    // WorldViewProjection, the transposed modelview as WorldView and the inverse projection as
    // ProjectionInverse.
    Managed<Program> program = Link(R"(
void vsMain(float4 p : N_POSITION, out float4 o : POSITION, out float4 c : COLOR0)
{
    o = mul(glstate.matrix.mvp, p);
    // Row 0, column 1 of the transposed modelview is its row 1, column 0.
    c = float4(mul(glstate.matrix.transpose.modelview[0], float4(0, 1, 0, 0)).x,
               glstate.matrix.inverse.projection[1].y, 0, 1);
}
float4 psMain(float4 c : COLOR0) : COLOR { return c; }
)");
    for (const char* name : {"WorldViewProjection", "WorldView", "ProjectionInverse"})
        EXPECT_EQ(program->GetParameter(name)->GetParameterType(), ParameterTypeFloat4x4) << name;
    // moved holds the translation (0.5, 0.25) in its last four floats, the same move as the rows
    // case, so the quad again covers the pixel read below.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1};
    const float sheared[16] = {1, 0.25f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row 1, column 0
    // halved puts 0.5 at row 1, column 1, read as green 128; sheared gives the red 0.25, read as
    // 64.
    const float halved[16] = {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    program->GetParameter("WorldViewProjection")->SetMatrix4(1, moved);
    program->GetParameter("WorldView")->SetMatrix4(1, sheared);
    program->GetParameter("ProjectionInverse")->SetMatrix4(1, halved);
    Clear();
    DrawQuad(program.Get(), -0.1f, -0.1f, 0.1f, 0.1f);
    ExpectColor(Pixel(48, 40), {64, 128, 0, 255}, 1, "moved by the mvp matrix");
    ExpectColor(Pixel(32, 32), {0, 0, 0, 0}, 0, "where the quad was");

    // The same matrices bound by semantic, to an entry parameter and to a global.
    Managed<Program> bound = Link(R"(
uniform float4x4 projectionInverse : state.matrix.projection.inverse;
void vsMain(float4 p : N_POSITION, uniform float4x4 mvp : state.matrix.mvp,
            uniform float4x4 modelView : state.matrix.modelview.transpose,
            out float4 o : POSITION, out float4 c : COLOR0)
{
    o = mul(mvp, p);
    c = float4(mul(modelView, float4(0, 1, 0, 0)).x, projectionInverse[1].y, 0, 1);
}
float4 psMain(float4 c : COLOR0) : COLOR { return c; }
)");
    // Bound by semantic, the three matrices are the program's only parameters and are reached
    // under the same automatic names as the glstate ones.
    EXPECT_EQ(bound->GetParameterCount(), 3);
    bound->GetParameter("WorldViewProjection")->SetMatrix4(1, moved);
    bound->GetParameter("WorldView")->SetMatrix4(1, sheared);
    bound->GetParameter("ProjectionInverse")->SetMatrix4(1, halved);
    Clear();
    DrawQuad(bound.Get(), -0.1f, -0.1f, 0.1f, 0.1f);
    ExpectColor(Pixel(48, 40), {64, 128, 0, 255}, 1, "bound by semantic");

    std::string refusal;
    try {
        Compile(ShaderTypeVertex, "vsMain",
                "void vsMain(float4 p : N_POSITION, out float4 o : POSITION)\n"
                "{ o = mul(glstate.matrix.texture[0], p); }\n");
    } catch (const Exception& error) {
        refusal = error.GetMessage().CStr();
    }
    EXPECT_NE(refusal.find("line 2: glstate.matrix.texture is not supported"), std::string::npos) << refusal;
}

}  // namespace cg_source_compatibility_test
