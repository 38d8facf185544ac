#pragma once
// The demo's generated scenes as binary glTF 2.0 files, beside their COLLADA form: the same
// meshes (positions, normals, texture coordinates; one primitive each), one metallic-roughness
// material per palette colour, the sun and the lamp as KHR_lights_punctual lights, and a node
// per part with its translation, rotation and scale, spun and bobbed by animations as in the
// COLLADA file. The parts are written Z up as the scene describes them, under one node that
// turns Z up into glTF's Y up. glTF has no reflective map: the materials name no texture.
// Written through the one glTF writer (tools/writers), so the same scene gives the same bytes.

#include "ColladaScene.h"

#include <cstdint>
#include <vector>

namespace demogen {

std::vector<uint8_t> WriteGlb(const SceneDescription& scene);

}  // namespace demogen
