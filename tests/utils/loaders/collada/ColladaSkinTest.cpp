// COLLADA skins built onto the fake device: the skeleton and bone nodes an instance_controller
// becomes, its vertex weights reduced to four renormalised influences a vertex, and the
// documents that lie about their skins.
#include "support/SceneTreeQueries.h"
#include "support/SkinnedStrip.h"
#include "utils/loaders/collada/ColladaFixture.h"

#include "graphics/VertexSemantics.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/SkeletonNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace collada_skin_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;
using Testing::ColladaFiles;
namespace Strip = Testing::SkinnedStrip;
using Testing::AttributeOf;
using Testing::Find;

// The strip with one piece of its markup replaced.
std::string StripWith(const std::string& from, const std::string& to)
{
    // Strip::ColladaFile() returns the whole strip document, and only the first occurrence of
    // `from` is replaced.
    std::string text = Strip::ColladaFile();
    const size_t at = text.find(from);
    // Missing markup fails the test here, naming the text it looked for, and the unchanged strip
    // is still returned so the caller goes on.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(ColladaSkin, JointsBecomeBonesAndTheSkinDrawsBelowASkeletonAfterTheTree)
{
    ColladaFiles files;
    Managed<Scene> scene = files.Build(Strip::ColladaFile());
    Node* top = scene->GetRoot()->GetChild(0);  // the turn from Y up
    // Below the turn sit three children: a first child with no geometry beneath it, the node
    // holding the first bone, and the skeleton last.
    ASSERT_EQ(top->GetChildCount(), 3);
    EXPECT_EQ(Find(top->GetChild(0), NodeTypeDrawGeometry), nullptr);
    auto* skeleton = dynamic_cast<SkeletonNode*>(top->GetChild(2));
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->GetBoneCount(), 2);
    // Bones stay in the node tree: bone 0 lies under child 1, and bone 1 lies under bone 0.
    EXPECT_TRUE(top->GetChild(1)->Contains(skeleton->GetBone(0)));
    EXPECT_TRUE(skeleton->GetBone(0)->Contains(skeleton->GetBone(1)));
    // The file's row-major inverse bind arrives column-major.
    EXPECT_EQ(skeleton->GetInverseBindMatrix(0), Math::Matrix4::Translation(0, 0.8f, 0));
    // The second joint's bind is the identity, so its inverse arrives unchanged.
    EXPECT_EQ(skeleton->GetInverseBindMatrix(1), Math::Matrix4::Identity());

    // The skinned geometry hangs below the skeleton, not in the node tree it follows.
    Geometry& geometry = *static_cast<DrawGeometryNode*>(Find(skeleton, NodeTypeDrawGeometry))->GetGeometry();
    EXPECT_EQ(scene->GetGeometryId(static_cast<DrawGeometryNode*>(Find(skeleton, NodeTypeDrawGeometry))->GetGeometry()),
              String("strip-skin"));
    // Blend indices and weights each take four floats a vertex, and positions take three.
    const std::vector<float> joints = AttributeOf(geometry, Graphics::SemanticBlendIndices, 4);
    const std::vector<float> weights = AttributeOf(geometry, Graphics::SemanticBlendWeights, 4);
    const std::vector<float> positions = AttributeOf(geometry, Graphics::SemanticPosition, 3);
    // 18 floats are 6 vertices of 3 components each.
    ASSERT_EQ(positions.size(), 18u);
    // Each vertex keeps the influences of its position, wherever the conversion put it.
    for (size_t v = 0; v < 6; ++v) {
        size_t corner = 0;
        // A vertex is matched to its corner by x and y alone, since the conversion may reorder
        // vertices.
        while (corner < 6 && !(Strip::Positions[corner * 3] == positions[v * 3] &&
                               Strip::Positions[corner * 3 + 1] == positions[v * 3 + 1]))
            ++corner;
        // Every converted vertex has to land on one of the six corners.
        ASSERT_LT(corner, 6u);
        // Corners 2 and 3 are shared by both joints, each with half the weight; corners 0 and 1
        // belong wholly to joint 0, and corners 4 and 5 to joint 1. For corner 4, both lists are
        // {1, 0, 0, 0}, with unused slots zero.
        const float middle = corner == 2 || corner == 3;
        const std::vector<float> expectedJoints =
            middle ? std::vector<float>{0, 1, 0, 0} : std::vector<float>{corner < 2 ? 0.0f : 1.0f, 0, 0, 0};
        const std::vector<float> expectedWeights =
            middle ? std::vector<float>{0.5f, 0.5f, 0, 0} : std::vector<float>{1, 0, 0, 0};
        // The four floats at v * 4 are this vertex's slice.
        EXPECT_EQ(std::vector<float>(joints.begin() + long(v * 4), joints.begin() + long(v * 4 + 4)), expectedJoints)
            << "corner " << corner;
        EXPECT_EQ(std::vector<float>(weights.begin() + long(v * 4), weights.begin() + long(v * 4 + 4)), expectedWeights)
            << "corner " << corner;
    }
}

TEST(ColladaSkin, DocumentsThatLieAboutTheirSkinsEndInARefusalNamingIt)
{
    struct Case {
        const char* what;
        std::string from, to;
        const char* message;
    };
    // Each case edits one piece of the strip. For example, the binds case cuts the first 16
    // numbers and sets count 32 to 16, leaving one matrix for two joints. The short v list case
    // raises the last vcount from 1 to 9, which runs past the end of the list.
    const Case cases[] = {
        {"a joint past the skin's joints", "<v>0 0 0 0 0 1", "<v>0 0 0 0 2 1",
         "Skin 'strip-skin': Skin: vertex 2 names bone 2 of a skin of 2 bones"},
        {"a negative weight", "\"weights-a\" count=\"2\">1 2", "\"weights-a\" count=\"2\">1 -2",
         "Skin 'strip-skin': Skin: vertex 2 has the weight -2 for bone 0"},
        {"a NaN weight", "\"weights-a\" count=\"2\">1 2", "\"weights-a\" count=\"2\">1 nan",
         "Skin 'strip-skin': Skin: vertex 2 has the weight nan for bone 0"},
        {"a weight index past the weights", "<v>0 0 0 0 0 1", "<v>0 0 0 0 0 7",
         "Skin 'strip-skin': vertex 2 names weight 7 of 2"},
        {"inverse binds that do not match the joints", "\"binds-a\" count=\"32\">1 0 0 0 0 1 0 0.8 0 0 1 0 0 0 0 1 ",
         "\"binds-a\" count=\"16\">", "Skin 'strip-skin': 1 inverse bind matrices for 2 joints"},
        {"weights for other vertices", "<vcount>1 1 2 2 1 1</vcount>", "<vcount>1 1 2 2 1</vcount>",
         "Skin 'strip-skin': vertex weights for 5 vertices, its mesh has 6"},
        {"a v list too short", "<vcount>1 1 2 2 1 1</vcount>", "<vcount>1 1 2 2 1 9</vcount>",
         "Skin 'strip-skin': the v list ends before vertex 5's 9 influences"},
        {"a joint that names no node", ">hip knee</Name_array>", ">hip ankle</Name_array>",
         "Skin 'strip-skin': joint 'ankle' names no node"},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the case that produced them.
        SCOPED_TRACE(c.what);
        // A fresh set of files for each case keeps one refusal from carrying into the next.
        ColladaFiles files;
        const std::string failure = files.Failure(StripWith(c.from, c.to));
        // The expected text only has to appear somewhere within the failure message, so any
        // wording around it is allowed.
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
    }
}

}  // namespace collada_skin_test
