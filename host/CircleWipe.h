#pragma once
// CircleWipe: the effect that grows a scene's drawables in one after another and shrinks them
// away in the eighth second of the scene.
//
// Each drawable drawn between two ResetCount calls takes the next entry of an offset table, so
// the k-th one starts k / divisor seconds of growth later than the first. Its world is scaled by
// a in x and y for the draw, with a = (time - start) * speed + offset[k] clamped to 0 … 1, then
// faded by 1 - (time - start - 7) once seven seconds have passed (not clamped: after eight
// seconds the factor turns negative). Drawables past the table's 256 entries take its last
// entry. "Time" of the program drawn with is set to the wipe's time for every draw.
//
// Which program draws: the top of the state's programs (the scenes' program) for rigid
// geometry; for geometry below a skeleton node (a bone palette on the state) the skinned
// program, below a morph node (morph weights on the state) the morphed one, below both the
// skinned and morphed one, each as SetPrograms gave it (null: the top program draws it).
#include "core/String.h"
#include "utils/Effect.h"

namespace Nimbrel::Graphics {
class Program;
}

namespace host {

class CircleWipe : public Nimbrel::Utils::Effect {
public:
    static constexpr int kOffsetCount = 256;

    void SetTime(float newTime) { time = newTime; }
    void Init(float newStart, float newSpeed, float divisor);
    void ResetCount() { counter = 0; }
    // The variants of the scenes' program (see above); they are not held, so whoever sets them
    // keeps them alive while the wipe draws.
    void SetPrograms(Nimbrel::Graphics::Program* skinned, Nimbrel::Graphics::Program* morphed,
                     Nimbrel::Graphics::Program* skinnedMorphed);
    // The program the state's geometry is drawn with now.
    Nimbrel::Graphics::Program* ProgramFor(const Nimbrel::Utils::State& state) const;
    void RenderDrawable(Nimbrel::Utils::Target& target, Nimbrel::Utils::State& state) override;

private:
    float time = 0;
    float start = 0;
    float speed = 0;
    float offsets[kOffsetCount] = {};
    int counter = 0;
    // Indexed by skinned + 2 x morphed; entry 0 stays null (the top program).
    Nimbrel::Graphics::Program* variants[4] = {};
    const Nimbrel::String timeName{"Time"};
};

}  // namespace host
