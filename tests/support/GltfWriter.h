#pragma once
// The tests, the benchmarks and the fuzz seeds write glTF files with the one glTF writer
// (tools/writers), and start many from the same quad.

#include "writers/GltfWriter.h"

#include <string>

namespace Nimbrel::Testing {

using Writers::GltfWriter;

// A unit quad in the xy plane (two triangles, corners 0 1 2 and 0 2 3) with normals and
// texture coordinates, as mesh 0 of node 0 of scene 0; `material` is the primitive's material
// member ("" for none).
GltfWriter QuadWriter(const std::string& material = "");

}  // namespace Nimbrel::Testing
