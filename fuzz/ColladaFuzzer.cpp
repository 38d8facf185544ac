// COLLADA documents: the Scene request of the default proxy, which tries the COLLADA importer
// first; the geometry goes onto the fake device, and each texture the document names is
// looked for beside it (there is none, so every texture takes the path that skips it). An
// input that starts as a zip archive does ("PK\3\4") is named scene.zae, so the archive's
// manifest and the document inside it are read the same way, and textures the archive holds
// are decoded from it.
#include "FuzzProxy.h"

#include "utils/Scene.h"

#include <cstring>

using namespace Nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* name = size >= 4 && std::memcmp(data, "PK\3\4", 4) == 0 ? "scene.zae" : "scene.dae";
    Fuzzing::FuzzProxy proxy(name, data, size);
    Fuzzing::Attempt([&] { proxy.Get<Utils::Scene>(Utils::ResourceType::Scene, name); });
    return 0;
}
