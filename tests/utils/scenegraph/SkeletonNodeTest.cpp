// Skeleton and bone nodes against the fake device: the palette a skeleton hands its geometry
// through the "Bones" parameter, the checks of its bones, and frames that allocate nothing.
#include "utils/scenegraph/SkeletonNode.h"

#include "support/Expect.h"
#include "utils/ParameterSet.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/LinearController.h"
#include "utils/scenegraph/NameNode.h"
#include "utils/scenegraph/SceneGraphFixtures.h"
#include "utils/scenegraph/TransformNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace skeleton_node_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils::SceneGraph;
using Math::Matrix4;
using Testing::FakeDevice;
using Testing::FakeParameter;
using Testing::FakeProgram;
using Testing::RecordingEffect;
using Testing::TestGeometry;

// Wraps the values in a constant controller with one component per value, so {1, 0, 0} becomes a
// three-component controller that a TranslateNode reads as a move.
Managed<Controller> Values(std::vector<float> values)
{
    return Managed<Controller>(new ConstantController(static_cast<int>(values.size()), values.data()));
}

// Builds a node, hangs it under `parent` and returns the handle, so a chain of nodes can be built
// in one expression.
template <class T, class... Args>
Managed<T> Add(Node* parent, Args&&... args)
{
    Managed<T> node(new T(std::forward<Args>(args)...));
    parent->AddChild(node.Get());
    return node;
}

// The tolerance grows with the expected element: 1e-4 for elements up to 1 in size, and 0.02 for
// an element of 200. Near-zero rotation terms are then held tightly while large translations still
// pass.
void ExpectNear(const float* actual, const Matrix4& expected, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f * std::max(1.0f, std::fabs(expected[i]))) << what << " element " << i;
}

// root: arm (translate 1, 0, 0) -> bone 0 -> turn (animated about z) -> bone 1, then the skin
// under its own move (0, 2, 0), drawing one geometry.
class SkeletonNodeTest : public ::testing::Test {
protected:
    // The skin hangs on a branch of its own under root, so the skeleton's world (0, 2, 0) differs
    // from every bone's world. The palette must then carry the move into the skeleton's space.
    void SetUp() override
    {
        armMove = Add<TranslateNode>(root.Get(), Values({1, 0, 0}).Get());
        bone0 = Add<BoneNode>(armMove.Get());
        // The axis is (0, 0, 1) and the angle runs from 0 to 90 between time 0 and 1, so a frame
        // at time 1 holds a quarter turn.
        Managed<LinearController> turn(new LinearController(4, nullptr));
        const float key0[] = {0, 0, 1, 0}, key1[] = {0, 0, 1, 90};
        turn->AddKey(0, 4, key0);
        turn->AddKey(1, 4, key1);
        auto rotate = Add<RotateNode>(bone0.Get(), turn.Get());
        auto reach = Add<TranslateNode>(rotate.Get(), Values({0, 1, 0}).Get());
        bone1 = Add<BoneNode>(reach.Get());
        auto skinMove = Add<TranslateNode>(root.Get(), Values({0, 2, 0}).Get());
        skeleton = Add<SkeletonNode>(skinMove.Get());
        Add<DrawGeometryNode>(skeleton.Get(), GeometryResource(&geometry));

        // These undo the bones' rest positions: bone 0 at (1, 0, 0) and bone 1 at (1, 1, 0). At
        // time 0 each bone's world times its inverse bind is the identity.
        inverseBinds[0] = Matrix4::Translation(-1, 0, 0);
        inverseBinds[1] = Matrix4::Translation(-1, -1, 0);
        BoneNode* bones[] = {bone0.Get(), bone1.Get()};
        // Palette slot i is bones[i], in the order given here.
        skeleton->SetBones(2, bones, inverseBinds);
        skeleton->SetBindShapeMatrix(Matrix4::Scaling(2, 2, 2));

        // With a program set, RecordingEffect draws inside Begin and End, which is where the
        // palette reaches the "Bones" parameter.
        effect->program = program.Get();
        state->devices.Push(&device);
        state->effects.Push(effect.Get());
    }
    void TearDown() override { state->effects.Pop(); }

    // The time is pushed for exactly one traversal and popped after it, so every stack is back at
    // its depth between frames.
    void Frame(double time)
    {
        state->times.Push(time);
        root->Traverse(*state);
        state->times.Pop();
    }

    FakeDevice device;
    // There is room for four bone matrices, more than the two-bone skin needs.
    Managed<FakeProgram> program{device.MakeProgram("float4x4 World; float4x4 Bones[4]")};
    Managed<RecordingEffect> effect{new RecordingEffect()};
    Managed<Utils::State> state{new Utils::State()};
    TestGeometry geometry{&device, "skin"};
    Managed<NameNode> root{new NameNode("root")};
    Managed<TranslateNode> armMove;
    Managed<BoneNode> bone0, bone1;
    Managed<SkeletonNode> skeleton;
    Matrix4 inverseBinds[2];
};

TEST_F(SkeletonNodeTest, PaletteTakesTheBindPoseIntoTheSkeletonsSpaceAtEachTime)
{
    FakeParameter& bones = *program->Find("Bones");
    FakeParameter& world = *program->Find("World");
    const Matrix4 skeletonWorld = Matrix4::Translation(0, 2, 0);
    const Matrix4 bindShape = Matrix4::Scaling(2, 2, 2);
    struct Moment {
        double time;
        Matrix4 bone0, bone1;  // the bones' world matrices worked out by hand
    };
    const Moment moments[] = {
        {0.0, Matrix4::Translation(1, 0, 0), Matrix4::Translation(1, 1, 0)},
        // A quarter turn about z at bone 0: bone 1's offset (0, 1) becomes (-1, 0).
        {1.0, Matrix4::Translation(1, 0, 0), Matrix4::Translation(0, 0, 0) * Matrix4::Rotation(90, 0, 0, 1)},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE("at " + std::to_string(moment.time));
        // Taking the depths before the frame and comparing them after shows that every push made
        // by the traversal was popped.
        const std::vector<int> depths = Testing::StackDepths(*state);
        Frame(moment.time);
        EXPECT_EQ(Testing::StackDepths(*state), depths);
        // Only two of the four slots are written, so 2 matrices of 16 floats each give 32 values.
        ASSERT_EQ(bones.lastCount, 2);
        ASSERT_EQ(bones.AllValues().size(), 32u);
        Matrix4 toSkeleton = skeletonWorld;
        toSkeleton.Invert();
        // Each palette entry is the inverse skeleton world times the bone world times its inverse
        // bind times the bind shape. At time 0 the bone and its inverse bind cancel, leaving a
        // move by (0, -2, 0) after a scale of 2.
        ExpectNear(bones.AllValues().data(), toSkeleton * moment.bone0 * inverseBinds[0] * bindShape, "bone 0");
        ExpectNear(bones.AllValues().data() + 16, toSkeleton * moment.bone1 * inverseBinds[1] * bindShape, "bone 1");
        // World holds the skeleton's own placement, not any bone's.
        ExpectNear(world.Values().data(), skeletonWorld, "World");
    }
    // In the bind pose a vertex bound to bone 1 lands where the bind shape puts it, whatever
    // the skeleton's own move: (0.5, 0.5, 0) scaled to (1, 1, 0) in the world.
    Frame(0.0);
    // Reads the second matrix of the palette, bone 1's, left from the frame at time 0.
    Matrix4 palette1;
    for (int i = 0; i < 16; ++i)
        palette1[i] = bones.AllValues()[static_cast<size_t>(16 + i)];
    // (0.5, 0.5, 0) is scaled to (1, 1, 0), moved by the palette's (0, -2, 0) to (1, -1, 0), and
    // the skeleton's world returns it to (1, 1, 0).
    const Math::Vector3t<float> placed = skeletonWorld * (palette1 * Math::Vector3t<float>(0.5f, 0.5f, 0));
    EXPECT_NEAR(placed.x, 1.0f, 1e-5f);
    EXPECT_NEAR(placed.y, 1.0f, 1e-5f);
    // Three draws: the two moments and the bind-pose frame.
    EXPECT_EQ(geometry.draws, 3);
}

TEST_F(SkeletonNodeTest, SteadyFramesAllocateNothing)
{
    if (!Testing::AllocationWatch::Available())
        GTEST_SKIP() << "needs the sanitizer runtime's allocation hooks";
    Testing::ExpectSteadyFramesAllocateNothing(device, *effect, [&](double time) { Frame(time); });
}

TEST_F(SkeletonNodeTest, BadSkinsEndInAnExceptionNamingThem)
{
    // One more than MaxBones, which the expected message puts at 64.
    const Matrix4 identities[SkeletonNode::MaxBones + 1];
    std::vector<BoneNode*> many(SkeletonNode::MaxBones + 1, bone0.Get());
    Matrix4 infinite;
    infinite[13] = std::numeric_limits<float>::infinity();
    const Matrix4 withInfinity[] = {Matrix4(), infinite};
    BoneNode* withNull[] = {bone0.Get(), nullptr};
    Managed<SkeletonNode> free(new SkeletonNode());
    BoneNode* holding[] = {bone1.Get()};
    // A skeleton under bone1, so bone 1 would be an ancestor of the skeleton it drives.
    Managed<SkeletonNode> below = Add<SkeletonNode>(bone1.Get());
    BoneNode* fine[] = {bone0.Get(), bone1.Get()};

    EXPECT_THROW_MESSAGE(free->SetBones(SkeletonNode::MaxBones + 1, many.data(), identities),
                         "SkeletonNode: a skin of 65 bones is more than the 64 the skinned programs take");
    EXPECT_THROW_MESSAGE(free->SetBones(2, withNull, identities), "SkeletonNode: bone 1 is null");
    EXPECT_THROW_MESSAGE(free->SetBones(2, fine, withInfinity), "SkeletonNode: inverse bind matrix 1 is not finite");
    EXPECT_THROW_MESSAGE(below->SetBones(1, holding, identities), "SkeletonNode: bone 0 holds its own skeleton");
    // None of the rejected calls left bones behind on the free skeleton.
    EXPECT_EQ(free->GetBoneCount(), 0);
    // Detaches the skeleton so the fixture's graph no longer holds a skeleton below its own bone.
    bone1->RemoveChild(below.Get());

    // A skeleton traversed before its bones ever were.
    Managed<BoneNode> lone(new BoneNode());
    // Under the fresh state bone0 is traversed but lone never is, so the check fails at index 1.
    BoneNode* loneBones[] = {bone0.Get(), lone.Get()};
    free->SetBones(2, loneBones, identities);
    Managed<Utils::State> fresh(new Utils::State());
    bone0->Traverse(*fresh);
    EXPECT_THROW_MESSAGE(free->Traverse(*fresh), "SkeletonNode: bone 1 was not traversed before its skeleton");

    // A program with room for fewer bones than the skin has.
    Managed<FakeProgram> small(device.MakeProgram("float4x4 Bones[1]"));
    // This program has room for one bone matrix, so Begin refuses the two-bone palette.
    effect->program = small.Get();
    EXPECT_THROW_MESSAGE(Frame(0.0), "State::Begin(): a skin of 2 bones does not fit the 1 bone matrices of the program");
    // RecordingEffect calls End when the draw throws, so the state is not left inside a pass.
    EXPECT_FALSE(state->IsInBegin());
}

}  // namespace skeleton_node_test
