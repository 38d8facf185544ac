// The host's wipe: the scale each drawable of a frame gets while a scene grows in and shrinks
// away, the program's "Time", and drawables past the offset table.
#include "CircleWipe.h"
#include "TestEffect.h"

#include "core/Exception.h"
#include "math/Matrix4.h"
#include "support/Expect.h"
#include "support/FakeDevice.h"
#include "utils/Drawable.h"
#include "utils/State.h"

#include <gtest/gtest.h>

#include <vector>

namespace circle_wipe_test {

using namespace Nimbrel;
using Testing::FakeDevice;
using Testing::FakeProgram;

// Draws one triangle and records the x and y scale of the world it was drawn with.
class ScaleRecorder : public Utils::Drawable {
public:
    // Holds only references. WipeRig declares state and program before the recorder, so both
    // outlive it.
    ScaleRecorder(Utils::State& state, FakeProgram& program) : state(state), program(program) {}
    void Draw() override
    {
        // The draw goes through the device on top of the state's stack, so the fake device logs
        // "Draw". It then reads the World matrix the effect set just before calling Draw.
        state.devices.Top()->Draw(0, 3);
        const std::vector<float> world = program.Find("World")->Values();
        // Entries 0, 5 and 10 are the diagonal of the 16-float matrix, which are its x, y and z
        // scales.
        xScales.push_back(world.at(0));
        yScales.push_back(world.at(5));
        zScales.push_back(world.at(10));
    }
    Utils::State& state;
    FakeProgram& program;
    std::vector<float> xScales, yScales, zScales;
};

// Members are built in declared order, so the device exists before MakeProgram. The constructor
// pushes device and program so effects find them as the stack tops.
struct WipeRig {
    FakeDevice device;
    Managed<Utils::State> state{new Utils::State()};
    Managed<FakeProgram> program{device.MakeProgram("float Time; float4x4 World")};
    Managed<ScaleRecorder> drawable{new ScaleRecorder(*state, *program)};
    WipeRig()
    {
        state->devices.Push(&device);
        state->programs.Push(program.Get());
    }
    // Draws `count` drawables in one frame at `time` of a wipe started at 16 s.
    std::vector<float> Frame(host::CircleWipe& wipe, float time, int count)
    {
        wipe.SetTime(time);
        // ResetCount restarts the per-frame drawable index that picks each drawable's offset, so
        // every frame begins again at drawable 0.
        wipe.ResetCount();
        drawable->xScales.clear();
        drawable->yScales.clear();
        drawable->zScales.clear();
        for (int i = 0; i < count; ++i)
            wipe.Render(*drawable, *state);
        // Only the x scales are returned; callers compare the y and z records themselves.
        return drawable->xScales;
    }
};

TEST(CircleWipeTest, DrawablesGrowInOneAfterAnotherAndShrinkInTheEighthSecond)
{
    struct Row {
        float time;
        std::vector<float> scales;  // of the first four drawables
    };
    // With Init(16, 1.5, 3.0), drawable k gets 1.5 times (t − 16) minus k/3, kept within 0 and 1.
    // At 16.5 s that gives 0.75, about 0.417, about 0.083, and −0.25 kept at 0. At 16.7 s the
    // first is 1.05 kept at 1, and the fourth is 0.05. At 23.5 s and 24.5 s every drawable gets 24
    // − t.
    const Row rows[] = {
        {16.0f, {0, 0, 0, 0}},
        {16.5f, {0.75f, 0.75f - 1 / 3.0f, 0.75f - 2 / 3.0f, 0}},
        {16.7f, {1, 1.05f - 1 / 3.0f, 1.05f - 2 / 3.0f, 0.05f}},
        {20.0f, {1, 1, 1, 1}},
        {23.5f, {0.5f, 0.5f, 0.5f, 0.5f}},
        {24.5f, {-0.5f, -0.5f, -0.5f, -0.5f}},  // past eight seconds the factor turns negative
        {15.0f, {0, 0, 0, 0}},
    };
    WipeRig rig;
    Managed<host::CircleWipe> wipe(new host::CircleWipe());
    wipe->Init(16.0f, 1.5f, 3.0f);
    for (const Row& row : rows) {
        const std::vector<float> scales = rig.Frame(*wipe, row.time, 4);
        ASSERT_EQ(scales.size(), 4u);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(scales[k], row.scales[k], 1e-5f) << "t " << row.time << ", drawable " << k;
        EXPECT_EQ(rig.drawable->yScales, scales) << "t " << row.time;
        EXPECT_EQ(rig.drawable->zScales, std::vector<float>(4, 1.0f)) << "t " << row.time;
    }
    // Time holds the last frame's value, 15.
    EXPECT_EQ(rig.program->Find("Time")->Values(), std::vector<float>{15.0f});
    // Render restores the world stack to one entry and closes any begin it opened.
    EXPECT_EQ(rig.state->worlds.Count(), 1);
    EXPECT_FALSE(rig.state->IsInBegin());
}

TEST(CircleWipeTest, DrawablesPastTheTableTakeItsLastEntry)
{
    WipeRig rig;
    Managed<host::CircleWipe> wipe(new host::CircleWipe());
    // With these values, drawable k gets 3 − k/100 at 3 s. Drawable 0 is kept at 1, and drawable
    // 255 gets 0.45.
    wipe->Init(0.0f, 1.0f, 100.0f);
    const std::vector<float> scales = rig.Frame(*wipe, 3.0f, 300);
    ASSERT_EQ(scales.size(), 300u);
    EXPECT_NEAR(scales[255], 3.0f - 2.55f, 1e-5f);
    for (size_t k = 256; k < scales.size(); ++k)
        ASSERT_EQ(scales[k], scales[255]) << "drawable " << k;
    // The next frame starts from the first entry again.
    EXPECT_EQ(rig.Frame(*wipe, 3.0f, 1), std::vector<float>{1.0f});
}

TEST(CircleWipeTest, TestEffectDrawsWithItsTimeAndTheWorldUnchanged)
{
    WipeRig rig;
    Managed<host::TestEffect> effect(new host::TestEffect());
    effect->SetTime(42.5f);
    effect->Render(*rig.drawable, *rig.state);
    EXPECT_EQ(rig.drawable->xScales, std::vector<float>{1.0f});
    EXPECT_EQ(rig.program->Find("Time")->Values(), std::vector<float>{42.5f});
    EXPECT_EQ(rig.device.log.back(), "Draw");
    EXPECT_FALSE(rig.state->IsInBegin());
}

TEST(CircleWipeTest, ADrawThatThrowsLeavesTheStateAsItWasAndTheNextFrameDraws)
{
    struct Failing : Utils::Drawable {
        void Draw() override { throw Exception("the drawable failed"); }
    };
    Managed<host::CircleWipe> wipe(new host::CircleWipe());
    wipe->Init(0.0f, 1.0f, 100.0f);
    Managed<host::TestEffect> test(new host::TestEffect());
    // Both are cast to Effect* so they fit in one initializer list.
    for (Utils::Effect* effect : {static_cast<Utils::Effect*>(wipe.Get()), static_cast<Utils::Effect*>(test.Get())}) {
        // Each effect gets a fresh rig, so the first effect's failure cannot affect the second's
        // checks.
        WipeRig rig;
        Managed<Failing> failing(new Failing());
        EXPECT_THROW_MESSAGE(effect->Render(*failing, *rig.state), "the drawable failed");
        EXPECT_FALSE(rig.state->IsInBegin());
        EXPECT_EQ(rig.state->worlds.Count(), 1);
        effect->Render(*rig.drawable, *rig.state);
        EXPECT_EQ(rig.device.log.back(), "Draw");
    }
}

// The scenes' program draws rigid geometry; geometry below a skeleton node, a morph node or both
// is drawn with the variant set for it, or with the scenes' program where none is set.
TEST(CircleWipeTest, SkinnedAndMorphedGeometryIsDrawnWithTheVariantSetForIt)
{
    struct Plain : Utils::Drawable {
        explicit Plain(Utils::State& state) : state(state) {}
        void Draw() override { state.devices.Top()->Draw(0, 3); }
        Utils::State& state;
    };
    WipeRig rig;
    Managed<FakeProgram> skinned(rig.device.MakeProgram("float Time"));
    Managed<FakeProgram> morphed(rig.device.MakeProgram("float Time"));
    Managed<FakeProgram> both(rig.device.MakeProgram("float Time"));
    FakeProgram* const programs[4] = {rig.program.Get(), skinned.Get(), morphed.Get(), both.Get()};
    Managed<Plain> drawable(new Plain(*rig.state));
    // A default Matrix4 serves as the single bone of the palette pushed with count 1.
    const Math::Matrix4 bone;
    Utils::MorphWeights weights;
    weights.count = 1;
    weights.weights[0] = 1;
    struct Row {
        bool palette, morph, variantsSet;
        int drawnBy;  // index into `programs`
    };
    // The first four rows set variants and pick by palette and morph; the last three set none, so
    // the scenes' program draws.
    const Row rows[] = {
        {false, false, true, 0}, {true, false, true, 1}, {false, true, true, 2}, {true, true, true, 3},
        {true, false, false, 0}, {false, true, false, 0}, {true, true, false, 0},
    };
    // Time rises each row, so a program whose Time equals the current value is the one this row
    // drew with; older values never match.
    float time = 1;
    for (const Row& row : rows) {
        // A new wipe each row, so SetPrograms from an earlier row cannot carry over.
        Managed<host::CircleWipe> wipe(new host::CircleWipe());
        wipe->Init(0.0f, 1.0f, 100.0f);
        if (row.variantsSet)
            wipe->SetPrograms(skinned.Get(), morphed.Get(), both.Get());
        if (row.palette)
            rig.state->bonePalettes.Push({&bone, 1});
        if (row.morph)
            rig.state->morphWeights.Push(weights);
        time += 1;
        wipe->SetTime(time);
        wipe->Render(*drawable, *rig.state);
        // Popping here leaves both stacks empty for the next row.
        if (row.palette)
            rig.state->bonePalettes.Pop();
        if (row.morph)
            rig.state->morphWeights.Pop();
        for (int p = 0; p < 4; ++p) {
            const std::vector<float> values = programs[p]->Find("Time")->Values();
            EXPECT_EQ(!values.empty() && values[0] == time, p == row.drawnBy)
                << "palette " << row.palette << ", morph " << row.morph << ", variants " << row.variantsSet
                << ": program " << p;
        }
        // After Render, the top of the program stack is the rig's program again, whichever variant
        // drew.
        EXPECT_EQ(rig.state->programs.Top(), rig.program.Get());
        EXPECT_EQ(rig.device.log.back(), "Draw");
    }
}

}  // namespace circle_wipe_test
