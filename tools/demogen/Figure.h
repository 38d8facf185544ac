#pragma once
// The demo's skinned figure: a dancer of twelve bones (pelvis, spine, chest, head, two upper
// arms, two forearms, two thighs, two shins) whose one mesh (a torso, arms and legs as tubes
// and a ball of a head) follows them with up to two influences a vertex, blended across each
// joint. Every bone swings about an axis of its own, sin-shaped, two seconds a beat, keyed
// every eighth of a second over the eight seconds the presentation shows it (FigureStart to
// FigureStart + 8; before them it stands in its first pose, after them in its last). It stands
// on the origin, Z up, about 110 units tall, so the circling camera frames it.
//
// Written twice through the shared writers: as COLLADA (a skin controller instanced below the
// figure's node, joints by sid below the pelvis, turns as rotate ANGLE channels) and as binary
// glTF (a skin of the twelve joint nodes, turns as rotation channels; the figure is written in
// glTF's Y up). Both give the same figure and the same bytes every run.

#include <cstdint>
#include <string>
#include <vector>

namespace demogen {

// The second at which the figure's eight seconds start: its slot in the host's scene table.
constexpr float FigureStart = 136.0f;

// `texture` is the image the material reflects, as the COLLADA scenes name it.
std::string WriteFigureCollada(const std::string& texture);
std::vector<uint8_t> WriteFigureGlb();

}  // namespace demogen
