#pragma once
// The glTF parser the engine uses: tinygltf from Debian, configured the same way in every file
// that includes it (its declarations depend on these switches, so include it only through
// this header).
//
// tinygltf parses the JSON (through nlohmann's json) and the GLB container and reads buffers;
// it decodes no image and opens no file itself. Its own file access and its image decoder are
// compiled out: files come through the callbacks the glTF loader installs (the resource proxy
// relative to the document's folder), and images stay encoded for the engine's own image
// services. Internal to the glTF loader.

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE

#include <tiny_gltf.h>
