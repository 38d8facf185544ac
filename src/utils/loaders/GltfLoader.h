#pragma once
// Utils::Loaders::GltfLoader: the service that imports glTF 2.0 files, JSON (.gltf) and binary
// (.glb), as a Scene or as a single node tree (the scene's root, as the NSGML service offers).
//
// The file is the Buffer of the descriptor, requested through the proxy. Anything that neither
// starts with the GLB magic "glTF" nor is a JSON object is refused at once with "Not a glTF
// file", so the next Scene service gets its turn. tinygltf parses the file; every file it
// needs (external .bin buffers) and every image comes through the same proxy, relative to the
// descriptor's folder; data: URIs and the GLB's binary chunk are read in place. Images are
// decoded by the engine's own image services, never by tinygltf. See gltf/SceneBuilder.h for
// what the scene holds (geometry, the material parameter names, the node tree) and
// gltf/AccessorReader.h for how binary data is checked.
//
// A file with an error ends in an Exception that says what was wrong (the accessor, buffer
// view, mesh or node by index); tinygltf's warnings and what the engine skips become the
// scene's import log. Files needing an extension the engine does not read
// ("extensionsRequired"), versions other than 2.x (and GLB containers other than version 2),
// JSON nested deeper than Gltf::SceneBuilder::MaxJsonDepth levels (which tinygltf would copy
// recursively), members of the wrong JSON type (gltf/MemberTypes.h) and attribute sets
// numbered with a gap (TEXCOORD_1 without TEXCOORD_0) are refused.

#include "utils/ResourceProxy.h"

namespace Nimbrel::Utils::Loaders {

class GltfLoader : public ResourceProxy::Service {
public:
    Object* Load(ResourceType type, const String& descriptor, ResourceProxy* proxy) override;
    void GetTypes(Array<ResourceType>& types) override;
    String GetName() override { return "GltfLoader"; }
    bool Owns(const String& descriptor) override { return HasExtension(descriptor, {".gltf", ".glb"}); }
};

}  // namespace Nimbrel::Utils::Loaders
