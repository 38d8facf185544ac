// glTF skins imported onto the fake device: the skeleton and bone nodes they become, the
// influences reduced to four renormalised ones, and the files that lie about their skins.
#include "support/SkinnedStrip.h"
#include "utils/loaders/gltf/GltfFixture.h"

#include "graphics/VertexSemantics.h"
#include "utils/Effect.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/SkeletonNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace gltf_skin_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;
using Testing::GltfWriter;
namespace Strip = Testing::SkinnedStrip;
using Testing::Find;

// The fixture body is empty: Load, Put and Failure come from Testing::GltfFiles.
class GltfSkinTest : public ::testing::Test, public Testing::GltfFiles {};

TEST_F(GltfSkinTest, JointsBecomeBonesAndTheSkinnedMeshDrawsBelowASkeletonAfterTheTree)
{
    Managed<Scene> scene = Load(Strip::GltfFile());
    // The dynamic_cast checks the real type, so a node tagged NodeTypeSkeleton of another class
    // would turn up as null here.
    auto* skeleton = dynamic_cast<SkeletonNode*>(Find(scene->GetRoot(), NodeTypeSkeleton));
    ASSERT_NE(skeleton, nullptr);
    // The node that holds the file's nodes holds the skeleton last, after the strip's own node
    // (which keeps its name and move but draws nothing) and the joints.
    Node* top = skeleton->GetParent();
    // Three children, in order: the strip's own node, the root joint's node, then the skeleton.
    ASSERT_EQ(top->GetChildCount(), 3);
    EXPECT_EQ(top->GetChild(2), skeleton);
    EXPECT_EQ(top->GetChild(0)->GetChildCount(), 1);
    EXPECT_EQ(Find(top->GetChild(0), NodeTypeDrawGeometry), nullptr);
    ASSERT_EQ(skeleton->GetBoneCount(), 2);
    EXPECT_NE(Find(skeleton, NodeTypeDrawGeometry), nullptr);
    // Bone i is joint i, below that joint's transform: bone 1 below bone 0.
    EXPECT_TRUE(top->GetChild(1)->Contains(skeleton->GetBone(0)));
    EXPECT_TRUE(skeleton->GetBone(0)->Contains(skeleton->GetBone(1)));
    EXPECT_EQ(skeleton->GetInverseBindMatrix(0), Math::Matrix4::Translation(0, 0.8f, 0));
    EXPECT_EQ(skeleton->GetInverseBindMatrix(1), Math::Matrix4::Identity());
    EXPECT_EQ(skeleton->GetBindShapeMatrix(), Math::Matrix4::Identity());

    // The middle row's weights 2 and 2 arrive as a half each.
    Geometry& geometry = *static_cast<DrawGeometryNode*>(Find(skeleton, NodeTypeDrawGeometry))->GetGeometry();
    // Both attributes hold four components per vertex, so the strip's six vertices give 24 values
    // each.
    const std::vector<float> weights = Testing::AttributeOf(geometry, Graphics::SemanticBlendWeights, 4);
    const std::vector<float> joints = Testing::AttributeOf(geometry, Graphics::SemanticBlendIndices, 4);
    // In vertex order: vertices 0 and 1 follow bone 0 wholly, vertices 2 and 3 half and half, and
    // vertices 4 and 5 bone 1 wholly. That is why the joints list puts index 1 in the first slot
    // of the last two vertices.
    EXPECT_EQ(weights, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0,
                                           1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(joints, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));

    // Drawn at time 1 the palette leaves bone 0 and turns bone 1 a quarter about the origin,
    // whatever stands above the file's nodes cancelling out between the bones and the skeleton.
    class PaletteEffect : public Effect {
    public:
        // Runs once per drawable. It keeps only the palette on top of the stack at that moment, so
        // with one skinned draw it holds that skeleton's matrices.
        void RenderDrawable(Target&, State& state) override
        {
            const BonePalette& palette = state.bonePalettes.Top();
            seen.assign(palette.matrices, palette.matrices + palette.count);
        }
        std::vector<Math::Matrix4> seen;
    };
    Managed<PaletteEffect> effect(new PaletteEffect());
    // A bare state with the effect and time 1.0 pushed is enough for Traverse to evaluate the
    // animation and draw.
    State state;
    state.effects.Push(effect.Get());
    state.times.Push(1.0);
    scene->Traverse(state);
    ASSERT_EQ(effect->seen.size(), 2u);
    const Math::Matrix4 expected[2] = {Math::Matrix4::Identity(), Math::Matrix4::Rotation(90, 0, 0, 1)};
    // Elements are compared with a tolerance because a computed quarter turn leaves tiny nonzero
    // values where the exact matrix has zeros.
    for (int b = 0; b < 2; ++b)
        for (int e = 0; e < 16; ++e)
            EXPECT_NEAR(effect->seen[size_t(b)][e], expected[b][e], 1e-5f) << "bone " << b << " element " << e;
}

// One vertex of five influences over two sets: the smallest goes, with a line in the log.
TEST_F(GltfSkinTest, ASecondSetOfInfluencesIsReadAndTheSmallestDropped)
{
    GltfWriter writer;
    // A single triangle. Only vertex 0 carries five nonzero influences; vertices 1 and 2 have one
    // each.
    const int positions = writer.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // Vertex 0 has joints 0 to 3 at weights 0.1, 0.3, 0.2 and 0.2, plus joint 4 at 0.2 from the
    // second set: five weights summing to 1.0.
    const int joints0 = writer.AddFloats({0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4");
    const int weights0 = writer.AddFloats({0.1f, 0.3f, 0.2f, 0.2f, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    const int joints1 = writer.AddFloats({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4");
    const int weights1 = writer.AddFloats({0.2f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4");
    writer.Add("meshes", "{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) +
                             ", \"JOINTS_0\": " + std::to_string(joints0) + ", \"WEIGHTS_0\": " +
                             std::to_string(weights0) + ", \"JOINTS_1\": " + std::to_string(joints1) +
                             ", \"WEIGHTS_1\": " + std::to_string(weights1) + "}}]}");
    // Nodes 0 to 4 are the five empty joints and node 5 draws the mesh. The scene lists all six
    // because joints must be in the drawn tree.
    writer.Add("skins", R"({"joints": [0, 1, 2, 3, 4]})");
    for (int i = 0; i < 5; ++i)
        writer.Add("nodes", "{}");
    writer.Add("nodes", R"({"mesh": 0, "skin": 0})");
    writer.Add("scenes", R"({"nodes": [0, 1, 2, 3, 4, 5]})");
    Managed<Scene> scene = Load(writer);
    Geometry& geometry = *static_cast<DrawGeometryNode*>(Find(scene->GetRoot(), NodeTypeDrawGeometry))->GetGeometry();
    const std::vector<float> joints = Testing::AttributeOf(geometry, Graphics::SemanticBlendIndices, 4);
    const std::vector<float> weights = Testing::AttributeOf(geometry, Graphics::SemanticBlendWeights, 4);
    // The smallest weight, 0.1 on joint 0, is dropped and joint 4 takes its slot; the other three
    // stay where they were.
    EXPECT_EQ(std::vector<float>(joints.begin(), joints.begin() + 4), (std::vector<float>{4, 1, 2, 3}));
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(weights[size_t(k)], (std::vector<float>{0.2f, 0.3f, 0.2f, 0.2f})[size_t(k)] / 0.9f, 1e-6f);
    bool logged = false;
    for (const String& line : scene->GetImportLog())
        logged |= line == "Mesh 0 primitive 0: 1 vertices have more than 4 bone influences; the smallest were dropped";
    EXPECT_TRUE(logged);
}

// A skin on a mesh without joints and weights has nothing to move: the mesh draws as it is.
TEST_F(GltfSkinTest, ASkinnedNodeWhoseMeshHasNoWeightsDrawsItRigidWithALogLine)
{
    // QuadWriter's mesh has no JOINTS or WEIGHTS attributes. Set replaces the scene list so that
    // both the joint node and the skinned node are drawn.
    GltfWriter writer = Testing::QuadWriter();
    writer.Add("skins", R"({"joints": [0]})");
    writer.Add("nodes", R"({"mesh": 0, "skin": 0})");
    writer.Set("scenes", R"([{"nodes": [0, 1]}])");
    Managed<Scene> scene = Load(writer);
    // No skeleton node is made, and the mesh stays in the scene, drawn without its skin.
    EXPECT_EQ(Find(scene->GetRoot(), NodeTypeSkeleton), nullptr);
    bool logged = false;
    for (const String& line : scene->GetImportLog())
        logged |= line == "Node 1: mesh 0 has no joints and weights, drawn without its skin";
    EXPECT_TRUE(logged);
}

TEST_F(GltfSkinTest, FilesThatLieAboutTheirSkinsEndInARefusalNamingIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        // Changes the strip's file: its weights, its skin, its nodes.
        std::vector<float> weights;
        std::string skin, nodes, scene;
        const char* message;
    };
    // With four weights per vertex, index 8 is vertex 2, slot 0 (bone 0) and index 9 is vertex 2,
    // slot 1 (bone 1). Those are the vertex and bones the two messages name.
    std::vector<float> nanWeights = Strip::Weights, negative = Strip::Weights;
    nanWeights[8] = nan;
    negative[9] = -1;
    // Nodes separated by '|': node 0 moves down by 0.8 and holds node 1, which moves back up.
    const std::string bones = R"({"translation": [0, -0.8, 0], "children": [1]}|{"translation": [0, 0.8, 0]})";
    // Empty strings keep the defaults built in the loop, and an empty weights list keeps
    // Strip::Weights.
    const Case cases[] = {
        {"a NaN weight", nanWeights, "", "", "",
         "Mesh 0 primitive 0: Skin: vertex 2 has the weight nan for bone 0"},
        {"a negative weight", negative, "", "", "",
         "Mesh 0 primitive 0: Skin: vertex 2 has the weight -1 for bone 1"},
        {"a joint past the skin's joints", {}, R"({"joints": [0]})", "", "",
         "Node 2: mesh 0 names joint 1, past the 1 joints of skin 0"},
        {"inverse binds that do not match the joints", {}, R"({"joints": [0, 1], "inverseBindMatrices": 99})", "", "",
         "Skin 0: 1 inverse bind matrices for 2 joints"},
        {"inverse binds that are not matrices", {}, R"({"joints": [0, 1], "inverseBindMatrices": 0})", "", "",
         "Skin 0: inverse bind matrices (accessor 0) are not MAT4 floats"},
        {"a joint that does not exist", {}, R"({"joints": [0, 7]})", "", "", "Skin 0: joint node 7 does not exist"},
        {"a joint outside the drawn tree", {}, "", "", R"({"nodes": [2]})",
         "Skin 0: joint node 0 is not in the drawn scene"},
        {"bones in a cycle", {}, "", R"({"children": [1]}|{"children": [0]})", "",
         "Node 0 appears more than once in the scene's tree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GltfWriter writer;
        // Accessors are added in a fixed order: positions 0, joints 1, weights 2, the single
        // matrix 3. So inverseBindMatrices 0 points at the positions, which are not MAT4.
        const int positions = writer.AddFloats(Strip::Positions, "VEC3");
        const int joints = writer.AddFloats(std::vector<float>(Strip::Joints.begin(), Strip::Joints.end()), "VEC4");
        const int weights = writer.AddFloats(c.weights.empty() ? Strip::Weights : c.weights, "VEC4");
        const int oneMatrix = writer.AddFloats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "MAT4");
        std::string skin = c.skin.empty() ? R"({"joints": [0, 1]})" : c.skin;
        // The text 99 in a case's skin is swapped for the index of the one-matrix accessor. That
        // case then has one inverse bind matrix for two joints.
        if (const size_t at = skin.find("99"); at != std::string::npos)
            skin.replace(at, 2, std::to_string(oneMatrix));
        writer.Add("meshes", "{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) +
                                 ", \"JOINTS_0\": " + std::to_string(joints) + ", \"WEIGHTS_0\": " +
                                 std::to_string(weights) + "}}]}");
        writer.Add("skins", skin);
        std::string nodes = c.nodes.empty() ? bones : c.nodes;
        // Adds each '|'-separated piece as a node. The default gives nodes 0 and 1, so the skinned
        // node added next is node 2, the one the default scene {0, 2} lists.
        for (size_t start = 0, bar;; start = bar + 1) {
            bar = nodes.find('|', start);
            writer.Add("nodes", nodes.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos)
                break;
        }
        writer.Add("nodes", R"({"mesh": 0, "skin": 0})");
        writer.Add("scenes", c.scene.empty() ? R"({"nodes": [0, 2]})" : c.scene);
        const std::string name = std::string("lie-") + c.what + ".gltf";
        Put(name, writer.Json(GltfWriter::Embedded));
        const std::string failure = Failure(name);
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
    }

    // More joints than a skin may have.
    GltfWriter many = Strip::GltfFile();
    std::string joints;
    // The loop runs MaxBones + 1 times, once past the limit, naming joints 0 and 1 in turn. The
    // expected message gives 65 joints against a limit of 64.
    for (int i = 0; i <= SkeletonNode::MaxBones; ++i)
        joints += (i ? ", " : "") + std::to_string(i % 2);
    many.Add("skins", "{\"joints\": [" + joints + "]}");
    Put("many.gltf", many.Json(GltfWriter::Embedded));
    EXPECT_NE(Failure("many.gltf").find("Skin 1: 65 joints are more than the 64 a skin may have"), std::string::npos)
        << Failure("many.gltf");
}

}  // namespace gltf_skin_test
