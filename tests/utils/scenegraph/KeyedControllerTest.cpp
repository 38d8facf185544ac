// Keyed controllers: step, linear and cubic keys of vectors, and rotations interpolated on the
// sphere and given as axis and angle.
#include "utils/scenegraph/KeyedController.h"

#include "core/Managed.h"
#include "utils/State.h"

#include <gtest/gtest.h>

#include <vector>

namespace keyed_controller_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;
using Floats = std::vector<float>;

Floats At(KeyedController& controller, double time)
{
    State state;
    state.times.Push(time);
    Floats out(size_t(controller.GetComponentCount()));
    EXPECT_EQ(controller.Evaluate(state, controller.GetComponentCount(), out.data()), controller.GetComponentCount());
    return out;
}

void ExpectNear(const Floats& actual, const Floats& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << "component " << i;
}

// A morph's weights: up to 256 components, the last one interpolated like the first.
TEST(KeyedController, TakesAsManyComponentsAsAMorphHasWeights)
{
    Managed<KeyedController> weights(new KeyedController(256, KeyedController::InterpolationCubicSpline, false));
    Floats first(256 * 3, 0.0f), second(256 * 3, 0.0f);
    first[256] = 1;            // component 0 from 1 to 0
    second[256 + 255] = 1;     // component 255 from 0 to 1
    weights->AddKey(0, first.data());
    weights->AddKey(1, second.data());
    const Floats half = At(*weights, 0.5);
    EXPECT_NEAR(half[0], 0.5f, 1e-6);
    EXPECT_NEAR(half[255], 0.5f, 1e-6);
    EXPECT_EQ(half[128], 0.0f);
    EXPECT_THROW(KeyedController(257, KeyedController::InterpolationLinear, false), Exception);
}

TEST(KeyedController, VectorsStepLerpAndFollowCubicTangentsScaledByTheSegment)
{
    Managed<KeyedController> linear(new KeyedController(3, KeyedController::InterpolationLinear, false));
    linear->AddKey(0, Floats{0, 0, 0}.data());
    linear->AddKey(2, Floats{10, 20, 30}.data());
    ExpectNear(At(*linear, 1), {5, 10, 15});
    ExpectNear(At(*linear, -1), {0, 0, 0});
    ExpectNear(At(*linear, 3), {10, 20, 30});

    Managed<KeyedController> step(new KeyedController(3, KeyedController::InterpolationStep, false));
    step->AddKey(0, Floats{1, 1, 1}.data());
    step->AddKey(1, Floats{2, 2, 2}.data());
    ExpectNear(At(*step, 0.99), {1, 1, 1});
    ExpectNear(At(*step, 1), {2, 2, 2});

    // In-tangent, value, out-tangent per key; a rising out-tangent of 1 per second over a
    // two-second segment lifts the middle by 2 * 0.125.
    Managed<KeyedController> cubic(new KeyedController(3, KeyedController::InterpolationCubicSpline, false));
    cubic->AddKey(0, Floats{0, 0, 0, 0, 0, 0, 1, 0, 0}.data());
    cubic->AddKey(2, Floats{0, 0, 0, 0, 0, 6, 0, 0, 0}.data());
    ExpectNear(At(*cubic, 1), {0.25f, 0, 3});
    ExpectNear(At(*cubic, 2), {0, 0, 6});

    Managed<KeyedController> empty(new KeyedController(3, KeyedController::InterpolationLinear, false));
    ExpectNear(At(*empty, 1), {0, 0, 0});
    EXPECT_THROW(linear->AddKey(1, Floats{0, 0, 0}.data()), Exception);
}

TEST(KeyedController, RotationsTurnAlongTheShorterArcAtAnEvenRate)
{
    const float s = 0.70710678f;
    struct Case {
        Floats from, to;  // quaternions x, y, z, w
        double time;      // between keys at 0 and 1
        Floats axisAngle;
    };
    const Case cases[] = {
        // A quarter of a half turn is 45 degrees; mixing the components would give 36.87.
        {{0, 0, 0, 1}, {0, 0, 1, 0}, 0.25, {0, 0, 1, 45}},
        // From a quarter turn to a half turn written with the opposite sign: the short way.
        {{0, 0, s, s}, {0, 0, -1, 0}, 0.5, {0, 0, 1, 135}},
        {{0, 0, 0, 1}, {0, 0, 0, -1}, 0.5, {1, 0, 0, 0}},
        {{s, 0, 0, s}, {s, 0, 0, s}, 0.5, {1, 0, 0, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Managed<KeyedController> rotation(new KeyedController(4, KeyedController::InterpolationLinear, true));
        rotation->AddKey(0, c.from.data());
        rotation->AddKey(1, c.to.data());
        ExpectNear(At(*rotation, c.time), c.axisAngle);
    }
    float identity[4];
    KeyedController::AxisAngle(Floats{0, 0, 0, 0}.data(), identity);
    ExpectNear(Floats(identity, identity + 4), {1, 0, 0, 0});
}

}  // namespace keyed_controller_test
