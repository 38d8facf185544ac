// glTF morph targets imported onto the fake device: the deltas a geometry keeps, the morph
// node its mesh draws below with the weights the file gives or animates, and the files that
// lie about their targets.
#include "support/MorphedQuad.h"
#include "utils/loaders/gltf/GltfFixture.h"

#include "utils/MorphTargets.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/MorphNode.h"
#include "utils/scenegraph/NameNode.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace gltf_morph_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;
using Floats = std::vector<float>;
using Testing::Find;
using Testing::GltfWriter;
namespace Quad = Testing::MorphedQuad;

class GltfMorphTest : public ::testing::Test, public Testing::GltfFiles {
protected:
    MorphNode* MorphOf(Scene& scene)
    {
        // Find looks below the root for a node tagged NodeTypeMorph, and the static_cast trusts
        // that tag. A missing node stays null and is reported by the EXPECT without ending the
        // test, so callers still ASSERT before they use it.
        auto* morph = static_cast<MorphNode*>(Find(scene.GetRoot(), NodeTypeMorph));
        EXPECT_NE(morph, nullptr);
        return morph;
    }
    // The file with one piece of its text replaced.
    std::string With(const GltfWriter& writer, const std::string& from, const std::string& to)
    {
        // Only the first occurrence of from is replaced, in the JSON with embedded buffers. If the
        // piece is absent, the test fails with the piece printed and the text comes back
        // unchanged, so that case then loads the plain file.
        std::string text = writer.Json(GltfWriter::Embedded);
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }
};

// Checks three layers at once: the morph node's place in the tree, the target count it reports,
// and the deltas stored on the drawn geometry.
TEST_F(GltfMorphTest, TargetsBecomeTheGeometrysDeltasDrawnBelowAMorphOfTheNodesWeights)
{
    Managed<Scene> scene = Load(Quad::GltfFile());
    MorphNode* morph = MorphOf(*scene);
    ASSERT_NE(morph, nullptr);
    EXPECT_EQ(morph->GetTargetCount(), 2);
    // The node's name stands right above its morph, the draw below it.
    ASSERT_EQ(morph->GetParent()->GetType(), NodeTypeName);
    EXPECT_EQ(static_cast<NameNode*>(morph->GetParent())->GetName(), String("quad"));
    auto* draw = static_cast<DrawGeometryNode*>(Find(morph, NodeTypeDrawGeometry));
    ASSERT_NE(draw, nullptr);
    // The deltas live on the geometry's MorphTargets, not on the morph node. The morph node only
    // carries the target count and the weights.
    MorphTargets* targets = draw->GetGeometry()->GetMorphTargets();
    ASSERT_NE(targets, nullptr);
    ASSERT_EQ(targets->GetTargetCount(), 2);
    ASSERT_EQ(targets->GetVertexCount(), 4);
    // Copies the 12 floats of one target and one kind: 4 vertices times 3 components. A null
    // pointer becomes an empty vector, so an absent kind fails the comparison instead of reading
    // past the end.
    auto deltas = [&](int target, MorphTargets::Kind kind) {
        const float* values = targets->GetDeltas(target, kind);
        return values ? Floats(values, values + 12) : Floats();
    };
    EXPECT_EQ(deltas(0, MorphTargets::KindPosition), Quad::LiftTop);
    EXPECT_EQ(deltas(1, MorphTargets::KindPosition), Quad::PushRight);
    EXPECT_EQ(deltas(1, MorphTargets::KindNormal), Quad::TiltRight);
    // Target 0 gives no normals: its normal deltas are 0. No target gives tangents.
    EXPECT_EQ(deltas(0, MorphTargets::KindNormal), Floats(12, 0.0f));
    EXPECT_FALSE(targets->Has(MorphTargets::KindTangent));
}

// Each case builds and loads a fresh file, so no weights carry over from one case to the next.
TEST_F(GltfMorphTest, WeightsComeFromTheChannelElseTheNodeElseTheMeshElseZero)
{
    struct Case {
        const char* what;
        std::string meshExtra, nodeExtra;
        bool animated;
        Floats atHalf;  // the weights at time 0.5
    };
    const Case cases[] = {
        {"none given", "", "", false, {0, 0}},
        {"the mesh's", ", \"weights\": [0.5, 0]", "", false, {0.5f, 0}},
        {"the node's over the mesh's", ", \"weights\": [0.5, 0]", ", \"weights\": [0, 1]", false, {0, 1}},
        // Keys (0, 0) at 0 and (1, 0.5) at 1: halfway at 0.5.
        {"the channel's over both", ", \"weights\": [0.5, 0]", ", \"weights\": [0, 1]", true, {0.5f, 0.25f}},
    };
    for (const Case& c : cases) {
        GltfWriter writer = Quad::GltfFile(c.meshExtra, c.nodeExtra);
        if (c.animated)
            Quad::AnimateWeights(writer, {0, 1}, {0, 0, 1, 0.5f});
        Managed<Scene> scene = Load(writer);
        MorphNode* morph = MorphOf(*scene);
        ASSERT_NE(morph, nullptr) << c.what;
        // ValuesOf is asked for the weights at time 0.5. Weights that are not animated are the
        // same at every time, so this one time serves all four cases.
        EXPECT_EQ(Testing::ValuesOf(morph->GetWeights(), 0.5), c.atHalf) << c.what;
    }
}

// Each case is a whole file text that must fail to load. Only a substring of the error is matched,
// so the loader may add context around it.
TEST_F(GltfMorphTest, FilesThatLieAboutTheirTargetsEndInARefusalNamingThem)
{
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    GltfWriter plain = Quad::GltfFile();
    GltfWriter animated = Quad::GltfFile();
    // Key times {0, 1} with six values give three weights per key. That is one more than the
    // quad's two targets, which is the count the message reports.
    Quad::AnimateWeights(animated, {0, 1}, {0, 0, 0, 1, 0.5f, 0});
    GltfWriter shortDeltas = Quad::GltfFile();
    // Nine floats as VEC3 make three elements where the quad has four vertices. With later points
    // target 0's POSITION at this accessor.
    const int three = shortDeltas.AddFloats({0, 0, 0, 0, 0, 0, 0, 1, 0}, "VEC3");
    GltfWriter flatDeltas = Quad::GltfFile();
    // Eight floats as VEC2 make four elements, the right count of vertices, but only two
    // components each.
    const int flat = flatDeltas.AddFloats({0, 0, 0, 0, 0, 1, 0, 1}, "VEC2");
    GltfWriter nanDeltas = Quad::GltfFile();
    // The NaN is float 7. With three floats per vertex that is vertex 2 (7 / 3 = 2), component y,
    // which is the vertex the expected message names.
    const int nan = nanDeltas.AddFloats({0, 0, 0, 0, 0, 0, 0, std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0},
                                        "VEC3");
    // 256 targets sharing one accessor of a million positions the file does not hold: deltas
    // for every target would be 768 million floats from a file of a few kilobytes.
    GltfWriter shared;
    // 1,000,000 VEC3 elements make 3 million floats per target, and 256 targets times 3 million
    // give the 768000000 in the message. No buffer backs the accessor, so the count alone must be
    // refused.
    const int many = shared.Add("accessors", R"({"componentType": 5126, "count": 1000000, "type": "VEC3"})");
    shared.AddIndices({0, 1, 2});
    // Joins 256 target objects that all name the same accessor; the first entry gets no leading
    // comma.
    std::string targets;
    for (int t = 0; t < 256; ++t)
        targets += (t ? ", " : "") + std::string("{\"POSITION\": ") + std::to_string(many) + "}";
    // The indices accessor was added second, so its index is 1.
    shared.Add("meshes", "{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(many) +
                             "}, \"indices\": 1, \"targets\": [" + targets + "]}]}");
    shared.Add("nodes", R"({"mesh": 0})");
    shared.Add("scenes", R"({"nodes": [0]})");
    // The expected messages name the offending object and its index; the primitive and target
    // counts follow the quad's two targets.
    const Case cases[] = {
        {"targets sharing one accessor past the file's budget", shared.Json(GltfWriter::Embedded),
         "Accessor 0: its 768000000 values are more than the file's size can justify"},
        {"a second primitive with fewer targets",
         With(plain, R"(, "NORMAL": 5}]}])", R"(, "NORMAL": 5}]}, {"attributes": {"POSITION": 0}, "indices": 2, )"
                                             R"("targets": [{"POSITION": 3}]}])"),
         "Mesh 0: primitive 1 has 1 morph targets, primitive 0 2"},
        {"mesh weights for three targets", With(plain, R"("NORMAL": 5}]}])", R"("NORMAL": 5}]}], "weights": [1, 0, 0])"),
         "Mesh 0: 3 weights for 2 morph targets"},
        {"node weights for one target", With(plain, R"("mesh": 0)", R"("mesh": 0, "weights": [1])"),
         "Node 0: 1 weights for the 2 morph targets of mesh 0"},
        {"an animation of three weights", animated.Json(GltfWriter::Embedded),
         "Node 0: its weights animation gives 3 weights, mesh 0 has 2 morph targets"},
        {"deltas for three of four vertices",
         With(shortDeltas, R"({"POSITION": 3})", "{\"POSITION\": " + std::to_string(three) + "}"),
         "Accessor 6: morph target 0's POSITION holds 3 elements, POSITION 4, in Mesh 0 primitive 0"},
        {"deltas of two components", With(flatDeltas, R"({"POSITION": 3})", "{\"POSITION\": " + std::to_string(flat) + "}"),
         "Accessor 6: morph target 0's POSITION is not three floats a vertex, in Mesh 0 primitive 0"},
        {"a delta that is not a number",
         With(nanDeltas, R"({"POSITION": 3})", "{\"POSITION\": " + std::to_string(nan) + "}"),
         "Mesh 0 primitive 0: MorphTargets: target 0's position delta of vertex 2 is not finite"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("lie-") + c.what + ".gltf";
        Put(name, c.text);
        // Put stores the text under a name of its own, so the cases do not overwrite one another.
        // Failure returns the error text from loading that name.
        const std::string failure = Failure(name);
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.what << ": " << failure;
    }
}

}  // namespace gltf_morph_test
