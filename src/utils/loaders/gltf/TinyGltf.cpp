// tinygltf's implementation, compiled once with the switches of TinyGltf.h.
// Without its own file access tinygltf still compiles writers that name std::ofstream.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#include "utils/loaders/gltf/TinyGltf.h"
