// glTF files: the Scene request of the default proxy, through the COLLADA importer's refusal to
// the glTF importer, with the document's external buffer and image beside it (GltfFiles.h);
// the geometry goes onto the fake device and the image through the engine's image services.
#include "FuzzProxy.h"
#include "GltfFiles.h"

#include "utils/Scene.h"

using namespace Nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::vector<uint8_t>> parts = Fuzzing::SplitGltfFiles(data, size);
    Fuzzing::FuzzProxy proxy(Fuzzing::GltfFileNames[0], parts[0].data(), parts[0].size());
    for (size_t p = 1; p < parts.size(); ++p)
        proxy.Files()[Fuzzing::GltfFileNames[p]] = parts[p];
    Fuzzing::Attempt([&] { proxy.Get<Utils::Scene>(Utils::ResourceType::Scene, Fuzzing::GltfFileNames[0]); });
    return 0;
}
