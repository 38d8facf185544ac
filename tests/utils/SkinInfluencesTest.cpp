// Reducing a vertex's bone influences to four renormalised ones, and the influences refused.
#include "utils/SkinInfluences.h"

#include "support/Expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace skin_influences_test {

using namespace Nimbrel;
using Utils::SkinInfluences;

// Reduce(vertex, count, bones, weights, outBones, outWeights) writes four bone slots as floats and
// four weights. Slots it does not fill get bone 0 and weight 0.
TEST(SkinInfluences, KeepsTheFourLargestRenormalisedAndFillsTheRestWithBoneZero)
{
    struct Case {
        const char* what;
        std::vector<int> bones;
        std::vector<float> weights;
        std::vector<float> outBones, outWeights;
    };
    // In "more than four", 0.3 plus three weights of 0.2 are kept and sum to 0.9. Each is divided
    // by 0.9, e.g. 0.3 / 0.9 ≈ 0.333, so the four kept weights sum to 1 again.
    const Case cases[] = {
        {"two that sum to 1", {3, 5}, {0.25f, 0.75f}, {3, 5, 0, 0}, {0.25f, 0.75f, 0, 0}},
        {"scaled to sum to 1", {1, 2}, {1, 3}, {1, 2, 0, 0}, {0.25f, 0.75f, 0, 0}},
        {"zero weights left out", {7, 1, 2}, {0, 0.5f, 0.5f}, {1, 2, 0, 0}, {0.5f, 0.5f, 0, 0}},
        // Six influences: the two smallest (bones 4 and 6) go, the rest share what is left.
        {"more than four", {1, 4, 2, 3, 6, 5}, {0.3f, 0.05f, 0.2f, 0.2f, 0.05f, 0.2f}, {1, 5, 2, 3},
         {0.3f / 0.9f, 0.2f / 0.9f, 0.2f / 0.9f, 0.2f / 0.9f}},
        {"no weight: the first bone named", {6, 2}, {0, 0}, {6, 0, 0, 0}, {1, 0, 0, 0}},
        {"no influence at all", {}, {}, {0, 0, 0, 0}, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A skin of 8 bones, so bones 0 to 7 are valid. The first argument is the vertex index,
        // used only in messages.
        SkinInfluences influences(8);
        float bones[4], weights[4];
        influences.Reduce(0, int(c.bones.size()), c.bones.data(), c.weights.data(), bones, weights);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(bones[k], c.outBones[size_t(k)]) << c.what << ", slot " << k;
            EXPECT_NEAR(weights[k], c.outWeights[size_t(k)], 1e-6f) << c.what << ", slot " << k;
        }
    }
}

TEST(SkinInfluences, CountsWhatItChangedAndSaysSoInTheLog)
{
    SkinInfluences influences(8);
    float bones[4], weights[4];
    const int five[] = {0, 1, 2, 3, 4};
    const float fiveWeights[] = {1, 1, 1, 1, 1};
    const float none[] = {0, 0, 0, 0, 0};
    // Vertices 0 and 1 have five weighted influences and are reduced. Vertex 2 has five zero
    // weights and counts as unweighted only, since the reduced count stays 2. Vertex 3 has two
    // influences and counts as neither.
    influences.Reduce(0, 5, five, fiveWeights, bones, weights);
    influences.Reduce(1, 5, five, fiveWeights, bones, weights);
    influences.Reduce(2, 5, five, none, bones, weights);
    influences.Reduce(3, 2, five, fiveWeights, bones, weights);
    EXPECT_EQ(influences.GetReducedCount(), 2);
    EXPECT_EQ(influences.GetUnweightedCount(), 1);
    Array<String> log;
    // Log appends one line for each count that is not zero, prefixed with the name it is given.
    influences.Log("Mesh 0", log);
    ASSERT_EQ(log.Count(), 2);
    EXPECT_STREQ(log[0].CStr(), "Mesh 0: 2 vertices have more than 4 bone influences; the smallest were dropped");
    EXPECT_STREQ(log[1].CStr(), "Mesh 0: 1 vertices have no bone weight and follow one bone");

    Array<String> quiet;
    // With both counts at zero, nothing is appended.
    SkinInfluences(8).Log("Mesh 1", quiet);
    EXPECT_EQ(quiet.Count(), 0);
}

TEST(SkinInfluences, RefusesBadWeightsAndBonesPastThePalette)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        int bone;
        float weight;
        const char* message;
    };
    // Each message names the vertex index passed (7), the weight or bone at fault, and the palette
    // size. Bone 8 equals the palette size and is already out of range.
    const Case cases[] = {
        {1, nan, "Skin: vertex 7 has the weight nan for bone 1"},
        {1, -0.5f, "Skin: vertex 7 has the weight -0.5 for bone 1"},
        {1, infinity, "Skin: vertex 7 has the weight inf for bone 1"},
        {8, 0.5f, "Skin: vertex 7 names bone 8 of a skin of 8 bones"},
        {-1, 0.5f, "Skin: vertex 7 names bone -1 of a skin of 8 bones"},
        // A bone past the palette is refused even with no weight: the file contradicts itself.
        {9, 0.0f, "Skin: vertex 7 names bone 9 of a skin of 8 bones"},
    };
    for (const Case& c : cases) {
        SkinInfluences influences(8);
        float bones[4], weights[4];
        // The first pair is valid, so any refusal comes from the pair under test.
        const int pairBones[] = {0, c.bone};
        const float pairWeights[] = {0.5f, c.weight};
        EXPECT_THROW_MESSAGE(influences.Reduce(7, 2, pairBones, pairWeights, bones, weights), c.message);
    }
}

}  // namespace skin_influences_test
