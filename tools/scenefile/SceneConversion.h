#pragma once
// A loaded scene converted into the engine's own scene files: markup beside an NSG library.
//
// Before a scene is written as markup beside its NSG library, every animated controller, material
// and geometry that its tree (or a material, light or camera) uses must be in the scene's
// tables, where the markup can name it. Importers may leave some of them to the tree alone;
// CompleteSceneTables adds those under fresh names ("controller1", "material1", "geometry1", …,
// skipping names the tables hold already). Constant controllers stay out: markup writes them in
// place. A composite's sources are added before it.

#include "io/ByteWriter.h"
#include "utils/ResourceProxy.h"
#include "utils/Scene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SceneTools {

void CompleteSceneTables(Nimbrel::Utils::Scene& scene);

// An image that came inside the scene's file: an in-memory stream its importer handed the
// proxy (a descriptor with no file of the proxy's behind it), which a material's texture
// names. `file` is the name it is written under, `stem` + "-image<N>" + ".png" or ".jpg".
struct EmbeddedImage {
    Nimbrel::String descriptor;
    std::string file;
    std::vector<uint8_t> bytes;
};

// The embedded images of the scene's materials (its tables completed first), each once, in
// the order the materials name them; only PNG and JPEG bytes are taken.
std::vector<EmbeddedImage> FindEmbeddedImages(Nimbrel::Utils::Scene& scene,
                                              const Nimbrel::Utils::ResourceProxy& proxy, const std::string& stem);

// The scene (its tables completed first) as an NSG library and as markup importing it under
// `libraryName`, the embedded images' textures naming their files. Throws, before either is
// complete, for what the two formats cannot hold.
void ConvertScene(Nimbrel::Utils::Scene& scene, const Nimbrel::String& libraryName,
                  Nimbrel::IO::ByteWriter& library, Nimbrel::IO::ByteWriter& markup,
                  const std::vector<EmbeddedImage>& images = {});

}  // namespace SceneTools
