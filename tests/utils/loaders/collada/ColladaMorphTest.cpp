// COLLADA morphs built onto the fake device: the morph node and deltas the morphed quad of
// tests/support/MorphedQuad.h becomes in both methods, its weights animated through either
// form of channel, and the documents that lie about their morphs.
#include "support/MorphedQuad.h"
#include "support/SceneTreeQueries.h"
#include "utils/loaders/collada/ColladaFixture.h"

#include "utils/MorphTargets.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/MorphNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace collada_morph_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;
using Floats = std::vector<float>;
using Testing::ColladaFiles;
using Testing::Find;
namespace Quad = Testing::MorphedQuad;

TEST(ColladaMorph, BothMethodsGiveTheTargetsDeltasBelowAMorphOfTheAnimatedWeights)
{
    for (const std::string method : {"NORMALIZED", "RELATIVE"}) {
        SCOPED_TRACE(method);
        ColladaFiles files;
        Managed<Scene> scene = files.Build(Quad::ColladaFile(method));
        // The static_cast relies on Find returning a node of the type asked for, or null, which
        // the next assertion catches.
        auto* morph = static_cast<MorphNode*>(Find(scene->GetRoot(), NodeTypeMorph));
        ASSERT_NE(morph, nullptr);
        ASSERT_EQ(morph->GetTargetCount(), 2);
        EXPECT_EQ(Testing::ValuesAt(morph->GetWeights(), 0), (Floats{0, 0}));
        // The animated weights at half time: the first is halfway from 0 to 1, the second halfway
        // from 0 to 0.5. Both methods must give the same values.
        EXPECT_EQ(Testing::ValuesAt(morph->GetWeights(), 0.5), (Floats{0.5f, 0.25f}));
        auto* draw = static_cast<DrawGeometryNode*>(Find(morph, NodeTypeDrawGeometry));
        ASSERT_NE(draw, nullptr);
        MorphTargets* targets = draw->GetGeometry()->GetMorphTargets();
        ASSERT_NE(targets, nullptr);
        ASSERT_EQ(targets->GetVertexCount(), 4);
        // Copies twelve floats, four vertices of three components each. A null delta pointer gives
        // an empty vector, so a missing set fails the comparison rather than being read.
        auto deltas = [&](int target, MorphTargets::Kind kind) {
            const float* values = targets->GetDeltas(target, kind);
            return values ? Floats(values, values + 12) : Floats();
        };
        EXPECT_EQ(deltas(0, MorphTargets::KindPosition), Quad::LiftTop);
        // The first target has normal deltas all zero; they are expected as twelve zeros, not as
        // an absent set.
        EXPECT_EQ(deltas(0, MorphTargets::KindNormal), Floats(12, 0.0f));
        EXPECT_EQ(deltas(1, MorphTargets::KindPosition), Quad::PushRight);
        EXPECT_EQ(deltas(1, MorphTargets::KindNormal), Quad::TiltRight);
        // The base mesh drawn on its own stays unmorphed.
        EXPECT_EQ(scene->GetGeometry("quad-mesh")->GetMorphTargets(), nullptr);
    }
}

// Twenty targets (the quad's two over and over), weight 17 animated by a channel of its own.
TEST(ColladaMorph, ChannelsReachWeightsPastTheSixteenthTarget)
{
    // Even targets repeat lift-mesh and odd ones push-mesh. The static weights are 0 to 19, so
    // each weight that no channel drives keeps its own index as its value.
    std::string targets, weights;
    for (int t = 0; t < 20; ++t) {
        targets += t % 2 ? "push-mesh " : "lift-mesh ";
        weights += std::to_string(t) + " ";
    }
    std::string text = Quad::ColladaFile("RELATIVE", "", targets, weights);
    const std::string second = "quad-morph-weights(1)";
    // Points the second channel at weight 17 instead of weight 1, so a channel must address a
    // weight past the sixteenth.
    text.replace(text.find(second), second.size(), "quad-morph-weights(17)");
    ColladaFiles files;
    Managed<Scene> scene = files.Build(text);
    auto* morph = static_cast<MorphNode*>(Find(scene->GetRoot(), NodeTypeMorph));
    ASSERT_NE(morph, nullptr);
    ASSERT_EQ(morph->GetTargetCount(), 20);
    Floats expected;
    for (int t = 0; t < 20; ++t)
        expected.push_back(float(t));
    expected[0] = 0.5f;    // the first channel, halfway from 0 to 1
    expected[17] = 0.25f;  // the second, halfway from 0 to 0.5
    EXPECT_EQ(Testing::ValuesAt(morph->GetWeights(), 0.5), expected);
}

// Each case alters one thing in an otherwise valid morphed quad. The build must fail, and its
// message must contain the given phrase.
TEST(ColladaMorph, DocumentsThatLieAboutTheirMorphsEndInARefusalNamingIt)
{
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // Replaces only the first occurrence. The EXPECT fails when the text is absent, so a case
    // cannot pass while still testing the unaltered document.
    auto with = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
    const std::string quad = Quad::ColladaFile("NORMALIZED");
    // Further cases: the weights list "0.5" gives one weight for two targets; a target list naming
    // the morph itself gives a target that is no geometry; swapping the last two indices of
    // push-mesh's second triangle gives other vertices; and "nan" replaces push-mesh's first
    // position value.
    const Case cases[] = {
        {"an unknown method", Quad::ColladaFile("AVERAGE"), "morph method 'AVERAGE' is neither NORMALIZED nor RELATIVE"},
        {"no base", with(quad, "<morph source=\"#quad-mesh\"", "<morph"), "morph missing required attribute 'source'"},
        {"no weights", with(quad, "<input semantic=\"MORPH_WEIGHT\"", "<input semantic=\"OTHER\""),
         "morph has no MORPH_WEIGHT input"},
        {"no targets", with(quad, "semantic=\"MORPH_TARGET\"", "semantic=\"OTHER\""), "morph has no MORPH_TARGET input"},
        {"fewer weights than targets", Quad::ColladaFile("NORMALIZED", "", "", "0.5"), "morph has 1 weights for 2 targets"},
        {"a target that is no geometry", Quad::ColladaFile("NORMALIZED", "", "lift-mesh quad-morph"),
         "COLLADA morph 'quad-morph': target 'quad-morph' is not a geometry"},
        {"a target of other vertices",
         with(quad, "push-mesh-v\" offset=\"0\"/><p>0 1 2 0 2 3</p>", "push-mesh-v\" offset=\"0\"/><p>0 1 2 0 3 2</p>"),
         "COLLADA morph 'quad-morph': target 'push-mesh' does not have the vertices of its base 'quad-mesh'"},
        {"a target with a delta that is not finite", with(quad, "push-mesh-p-a\" count=\"12\">0.000000", "push-mesh-p-a\" count=\"12\">nan"),
         "COLLADA morph 'quad-morph': MorphTargets: target 1's position delta of vertex 0 is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColladaFiles files;
        // The message may carry log lines before the error, so a substring is searched for rather
        // than an exact match.
        const std::string failure = files.Failure(c.text);
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
    }
}

}  // namespace collada_morph_test
