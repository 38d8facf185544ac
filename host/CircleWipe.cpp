/*
 * Draws each drawable with its world scaled by a factor that grows with the wipe's time and with
 * how many drawables came before it since ResetCount, using a program picked from the state's skin
 * and morph data.
 */
#include "CircleWipe.h"

#include "core/String.h"
#include "graphics/Parameter.h"
#include "graphics/Program.h"
#include "math/Matrix4.h"
#include "utils/Drawable.h"
#include "utils/ScopedPass.h"
#include "utils/ScopedPush.h"
#include "utils/State.h"

#include <algorithm>

namespace host {

using namespace Nimbrel;

void CircleWipe::Init(float newStart, float newSpeed, float divisor)
{
    start = newStart;
    speed = newSpeed;
    // With divisor 4, entry 2 is -0.5, so the third drawable reaches the same scale half a second
    // later than the first.
    for (int i = 0; i < kOffsetCount; ++i)
        offsets[i] = -static_cast<float>(i) / divisor;
}

void CircleWipe::SetPrograms(Graphics::Program* skinned, Graphics::Program* morphed,
                             Graphics::Program* skinnedMorphed)
{
    variants[1] = skinned;
    variants[2] = morphed;
    variants[3] = skinnedMorphed;
}

Graphics::Program* CircleWipe::ProgramFor(const Utils::State& state) const
{
    // Bone palettes add 1 and morph weights add 2, so both together give variant 3; an unset
    // variant falls back to the top program.
    const int variant = (state.bonePalettes.IsEmpty() ? 0 : 1) + (state.morphWeights.IsEmpty() ? 0 : 2);
    return variants[variant] ? variants[variant] : state.programs.Top();
}

void CircleWipe::RenderDrawable(Utils::Target& target, Utils::State& state)
{
    const float elapsed = time - start;
    float a = std::clamp(elapsed * speed + offsets[std::min(counter, kOffsetCount - 1)], 0.0f, 1.0f);
    // At 7.5 seconds the factor is 0.5, which halves the scale.
    if (elapsed >= 7.0f)
        a = (1.0f - (elapsed - 7.0f) / 1.0f) * a;

    Math::Matrix4 world = state.worlds.Top();
    world.Scale(a, a, 1.0f);
    {
        Utils::ScopedPush<Math::Matrix4> scaled(state.worlds, world);
        Utils::ScopedPush<Graphics::Program*> program(state.programs, ProgramFor(state));
        Utils::ScopedPass pass(state);
        state.programs.Top()->GetParameter(timeName)->SetFloat(1, &time);
        static_cast<Utils::Drawable&>(target).Draw();
    }
    if (counter < kOffsetCount)
        ++counter;
}

}  // namespace host
