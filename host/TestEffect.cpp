/*
 * Draws a target in a scoped pass after writing the effect's time into the time parameter of the
 * program on top of the state's program stack.
 */
#include "TestEffect.h"

#include "core/String.h"
#include "graphics/Parameter.h"
#include "graphics/Program.h"
#include "utils/Drawable.h"
#include "utils/ScopedPass.h"
#include "utils/State.h"

namespace host {

using namespace Nimbrel;

void TestEffect::RenderDrawable(Utils::Target& target, Utils::State& state)
{
    Utils::ScopedPass pass(state);
    state.programs.Top()->GetParameter(timeName)->SetFloat(1, &time);
    static_cast<Utils::Drawable&>(target).Draw();
}

}  // namespace host
