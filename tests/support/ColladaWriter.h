#pragma once
// The COLLADA meshes and scenes the tests, the benchmarks and the fuzz seeds write through the
// one COLLADA writer (tools/writers).
//
//     ColladaWriter writer;
//     writer.AddMesh(CubeMesh("box", 0.5f));
//     writer.AddColorEffect("red", "lambert", "diffuse", {1, 0, 0});
//     writer.AddMaterial("red-m", "red");
//     writer.AddNode("<node id=\"n\">" + ColladaWriter::Instance("box", "red-m") + "</node>");
//     std::string text = writer.Text();

#include "writers/ColladaWriter.h"

#include <array>
#include <string>

namespace Nimbrel::Testing {

using Writers::ColladaMesh;
using Writers::ColladaWriter;

// A cube centred on the origin; six faces of two triangles, each face with its own normal and
// the four corners of the texture.
ColladaMesh CubeMesh(const std::string& id, float half);
// A sphere of `rings` bands by `segments` around the z axis, with normals and texture
// coordinates; 2 * segments * (rings - 1) triangles.
ColladaMesh SphereMesh(const std::string& id, float radius, int rings, int segments);

// The drawing tests' scene: a cube "box" of half size 0.25 at x = -0.5, turned by the rotate
// element's text `boxRotation` ("" for none), textured with "maps/orange.png" and lit by a white
// directional light turned 120 degrees about y from shining down -z; and a sphere "ball" of
// radius 0.2 in a green emission colour, whose x a linear animation moves from `keyXs[0]` at
// `keyTimes[0]` to `keyXs[1]` at `keyTimes[1]`.
std::string CubeAndBallScene(const std::string& boxRotation, const std::array<float, 2>& keyTimes,
                             const std::array<float, 2>& keyXs);

// The benchmarks' scene: a grey sphere of 2 * segments * (rings - 1) triangles (100,000 and
// about 10 MB by default) turned by an animation, a cube beside it and a directional light.
std::string PlanetScene(int rings = 201, int segments = 250);

}  // namespace Nimbrel::Testing
