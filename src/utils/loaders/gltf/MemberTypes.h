#pragma once
// Gltf::CheckMemberTypes: the JSON types of the members a glTF 2.0 file's objects may hold,
// checked before tinygltf builds its model. tinygltf takes a member of the wrong type for an
// absent one (a texture index of -1, a scale written as a string, a mesh whose primitives are
// not an array), so such a file would load as something its author did not write. Internal to
// the glTF loader.
//
// Checked: the glTF objects the engine reads or could meet in a scene (asset, scenes, nodes,
// meshes and primitives, accessors with sparse storage, buffer views, buffers, materials with
// their texture references, textures, images, samplers, cameras, skins, animations), the
// names of every object, the element types of their arrays, and that every value of an
// object's "extensions" is an object. Indices and counts must be integers of at least 0 (a
// number such as 2.0 counts as the integer it is); numbers may be any JSON number.
// Members glTF does not define, "extras" and the contents of extensions are not checked.
// Text that is not JSON passes: tinygltf's own refusal names where it fails; so does a
// document whose asset.version is not a string starting "2." (the loader refuses it by its
// version). A version written as a number is refused here, as the loader would not see it.
//
// A wrong type throws an Exception naming the member by its path, as in
// "glTF member materials[0].normalTexture.scale is not a number". The JSON's nesting must
// already be bounded (the walk follows the schema, but the parse itself recurses).

#include <cstddef>
#include <cstdint>

namespace Nimbrel::Utils::Loaders::Gltf {

void CheckMemberTypes(const uint8_t* json, size_t length);

}  // namespace Nimbrel::Utils::Loaders::Gltf
