// Morph weights: which targets a morph node makes active (at most eight, the largest
// magnitudes winning), how the render state hands them to the program drawing below it, the
// nodes it refuses, and frames that allocate nothing.
#include "utils/scenegraph/MorphNode.h"

#include "support/Expect.h"
#include "utils/MorphTargets.h"
#include "utils/MorphWeights.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/LinearController.h"
#include "utils/scenegraph/NameNode.h"
#include "utils/scenegraph/ProbeController.h"
#include "utils/scenegraph/SceneGraphFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace morph_node_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;
using Floats = std::vector<float>;
using Testing::FakeDevice;
using Testing::FakeProgram;
using Testing::RecordingEffect;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

TEST(MorphWeights, TheEightLargestMagnitudesWinAndStayInTargetOrder)
{
    struct Case {
        const char* what;
        Floats weights;
        Floats activeTargets, activeWeights;
    };
    const Case cases[] = {
        {"no targets", {}, {}, {}},
        {"zero weights are inactive", {0.5f, 0, 0.25f}, {0, 2}, {0.5f, 0.25f}},
        {"weights that are not finite are inactive", {NaN, 1, Infinity, -Infinity}, {1}, {1}},
        {"eight of ten: the two smallest leave", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f},
         {2, 3, 4, 5, 6, 7, 8, 9}, {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f}},
        {"a late large weight displaces the smallest from the middle",
         {0.9f, 0.8f, 0.1f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.95f},
         {0, 1, 3, 4, 5, 6, 7, 8}, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.95f}},
        {"a negative weight counts by its magnitude", {-0.9f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f},
         {0, 1, 2, 3, 4, 5, 6, 8}, {-0.9f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f}},
        {"on a tie the lower targets stay", Floats(12, 0.5f), {0, 1, 2, 3, 4, 5, 6, 7}, Floats(8, 0.5f)},
    };
    for (const Case& c : cases) {
        const MorphWeights active = MorphWeights::Select(int(c.weights.size()), c.weights.data());
        ASSERT_EQ(active.count, int(c.activeTargets.size())) << c.what;
        EXPECT_EQ(Floats(active.targets, active.targets + active.count), c.activeTargets) << c.what;
        EXPECT_EQ(Floats(active.weights, active.weights + active.count), c.activeWeights) << c.what;
        // The slots past the active ones stay 0, so a program may blend all eight.
        EXPECT_EQ(Floats(active.weights + active.count, active.weights + MorphWeights::MaxActive),
                  Floats(size_t(MorphWeights::MaxActive - active.count), 0.0f))
            << c.what;
    }
}

// A geometry that keeps the morph parameters the program held when it was drawn, after the
// engine's own Draw has handed the program its deltas (it has no vertices to draw).
class MorphGeometry : public Testing::TestGeometry {
public:
    MorphGeometry(FakeDevice* device, FakeProgram* program) : TestGeometry(device), program(program) {}
    void Draw() override
    {
        TestGeometry::Draw();
        Geometry::Draw();
        weights = program->Find("MorphWeights")->AllValues();
        targets = program->Find("MorphTargets")->AllValues();
        layout = program->Find("MorphLayout")->AllValues();
        deltas = program->Find("MorphDeltas")->texture;
    }
    FakeProgram* program;
    Floats weights, targets, layout;
    Graphics::Texture* deltas = nullptr;
};

// root: a morph of ten targets whose weights run from 0 at time 0 to (t + 1) / 10 for target t
// at time 1, with target 0 negative, drawing one geometry; then a geometry outside the morph.
class MorphNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Managed<LinearController> weights(new LinearController(Targets, nullptr));
        Floats last;
        for (int t = 0; t < Targets; ++t)
            last.push_back((t == 0 ? -1.0f : 1.0f) * float(t + 1) / 10);
        const Floats first(Targets, 0.0f);
        weights->AddKey(0, Targets, first.data());
        weights->AddKey(1, Targets, last.data());
        morph = Managed<MorphNode>(new MorphNode(Targets, weights.Get()));
        Managed<MorphTargets> deltas(new MorphTargets(Targets, 3));
        morphed.SetMorphTargets(deltas.Get());
        root->AddChild(morph.Get());
        Managed<DrawGeometryNode> drawMorphed(new DrawGeometryNode(GeometryResource(&morphed)));
        morph->AddChild(drawMorphed.Get());
        Managed<DrawGeometryNode> drawPlain(new DrawGeometryNode(GeometryResource(&plain)));
        root->AddChild(drawPlain.Get());
        effect->program = program.Get();
        state->devices.Push(&device);
        state->effects.Push(effect.Get());
    }
    void TearDown() override { state->effects.Pop(); }

    void Frame(double time)
    {
        state->times.Push(time);
        root->Traverse(*state);
        state->times.Pop();
    }

    static constexpr int Targets = 10;
    FakeDevice device;
    Managed<FakeProgram> program{device.MakeProgram("float4 MorphWeights[2]; float4 MorphTargets[2]; sampler2D MorphDeltas; float4 MorphLayout")};
    Managed<RecordingEffect> effect{new RecordingEffect()};
    Managed<State> state{new State()};
    MorphGeometry morphed{&device, program.Get()};
    MorphGeometry plain{&device, program.Get()};
    Managed<NameNode> root{new NameNode("root")};
    Managed<MorphNode> morph;
};

TEST_F(MorphNodeTest, TheProgramBelowReceivesTheActiveTargetsAndOneOutsideReceivesNone)
{
    const std::vector<int> depths = Testing::StackDepths(*state);
    // At time 0.5 the weights are (t + 1) / 20: targets 2 to 9 win, target 0 (-0.05) and 1 leave.
    Frame(0.5);
    EXPECT_EQ(Testing::StackDepths(*state), depths);
    EXPECT_EQ(morphed.targets, (Floats{2, 3, 4, 5, 6, 7, 8, 9}));
    const Floats expected{0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f};
    ASSERT_EQ(morphed.weights.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(morphed.weights[k], expected[k], 1e-6f) << "slot " << k;
    EXPECT_EQ(program->Find("MorphWeights")->lastCount, 2);
    EXPECT_EQ(plain.weights, Floats(8, 0.0f));
    EXPECT_EQ(plain.targets, Floats(8, 0.0f));
    // The morphed geometry's deltas: 3 texels wide, a row for each target's positions and one
    // for its normals; the plain geometry gets no layout.
    ASSERT_NE(morphed.deltas, nullptr);
    EXPECT_EQ(static_cast<Graphics::Texture2D*>(morphed.deltas)->GetWidth(), 3);
    EXPECT_EQ(static_cast<Graphics::Texture2D*>(morphed.deltas)->GetHeight(), 2 * Targets);
    EXPECT_EQ(morphed.layout, (Floats{3, 1, 1.0f / 3, 1.0f / (2 * Targets)}));
    EXPECT_EQ(plain.layout, Floats(4, 0.0f));

    // At time 0 every weight is 0: no target is active.
    Frame(0.0);
    EXPECT_EQ(morphed.weights, Floats(8, 0.0f));
    EXPECT_EQ(morph->GetTargetCount(), Targets);
}

// The Studio drives a morph through probes: weights written to "face.0" ... "face.9" are the
// ones the program receives, whatever the time.
TEST_F(MorphNodeTest, ProbesDriveTheWeightsInPlaceOfTheAnimation)
{
    Managed<ProbeProxy> probes(new ProbeProxy());
    Managed<ProbeController> weights(new ProbeController(probes.Get(), "face", Targets));
    morph->SetWeights(weights.Get());
    probes->SetValue(probes->GetProbeIndex("face.3"), 0.75f);
    probes->SetValue(probes->GetProbeIndex("face.9"), -0.5f);
    Frame(0.5);
    EXPECT_EQ(morphed.targets, (Floats{3, 9, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(morphed.weights, (Floats{0.75f, -0.5f, 0, 0, 0, 0, 0, 0}));
    EXPECT_THROW_MESSAGE(ProbeController(nullptr, "face", 2), "ProbeController: no probe proxy");
    EXPECT_THROW_MESSAGE(ProbeController(probes.Get(), "face", 0), "ProbeController: 0 components");
    EXPECT_THROW_MESSAGE(morph->SetWeights(nullptr), "MorphNode: a morph of 10 targets has no weights");
}

TEST_F(MorphNodeTest, SteadyFramesAllocateNothing)
{
    if (!Testing::AllocationWatch::Available())
        GTEST_SKIP() << "needs the sanitizer runtime's allocation hooks";
    Testing::ExpectSteadyFramesAllocateNothing(device, *effect, [&](double time) { Frame(time); });
}

TEST(MorphNode, RefusesTargetCountsItCannotWeighOrHold)
{
    Managed<LinearController> weights(new LinearController(1, nullptr));
    EXPECT_THROW_MESSAGE(MorphNode(257, weights.Get()), "MorphNode: 257 targets, more than the 256 a morph takes");
    EXPECT_THROW_MESSAGE(MorphNode(-1, weights.Get()), "MorphNode: a morph cannot have -1 targets");
    EXPECT_THROW_MESSAGE(MorphNode(3, nullptr), "MorphNode: a morph of 3 targets has no weights");
    // A geometry's targets: as many as a morph takes, deltas that fit an array, known targets.
    EXPECT_THROW_MESSAGE(MorphTargets(257, 4), "MorphTargets: 257 targets, more than the 256 a morph takes");
    EXPECT_THROW_MESSAGE(MorphTargets(256, 3000000), "MorphTargets: 256 targets of 3000000 vertices are too many");
    MorphTargets two(2, 1);
    const float delta[] = {1, 2, 3};
    EXPECT_THROW_MESSAGE(two.SetDeltas(2, MorphTargets::KindNormal, delta), "MorphTargets: no target 2");
    EXPECT_EQ(two.GetDeltas(0, MorphTargets::KindNormal), nullptr);
    two.SetDeltas(1, MorphTargets::KindNormal, delta);
    EXPECT_EQ(Floats(two.GetDeltas(1, MorphTargets::KindNormal), two.GetDeltas(1, MorphTargets::KindNormal) + 3),
              (Floats{1, 2, 3}));
    EXPECT_EQ(Floats(two.GetDeltas(0, MorphTargets::KindNormal), two.GetDeltas(0, MorphTargets::KindNormal) + 3),
              (Floats{0, 0, 0}));
    // The delta texture: 256 targets of 2 x 17 rows of 8192 texels are more than 8192 rows,
    // refused before any delta is held; 16 rows a block fit exactly, as do 8 targets of 512.
    Testing::FakeDevice device;
    EXPECT_THROW_MESSAGE(MorphTargets(256, 16 * 8192 + 1), "MorphTargets: 256 targets of 131073 vertices need a "
                                                           "delta texture of 8192 x 8704 texels, more than 8192 a side");
    EXPECT_THROW_MESSAGE(MorphTargets(9, 512 * 8192), "MorphTargets: 9 targets of 4194304 vertices need a delta "
                                                      "texture of 8192 x 9216 texels, more than 8192 a side");
    EXPECT_NO_THROW(MorphTargets(256, 16 * 8192));
    EXPECT_NO_THROW(MorphTargets(8, 512 * 8192));
    MorphTargets none(0, 4);
    EXPECT_EQ(none.GetDeltaTexture(device).texture, nullptr);
    EXPECT_EQ(none.GetDeltaTexture(device).layout[0], 0.0f);
}

}  // namespace morph_node_test
