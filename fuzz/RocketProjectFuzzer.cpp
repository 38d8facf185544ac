// Sync editors' project files (.rocket): parsed, evaluated at every key's row and between keys,
// written and parsed again, which must give the same project.
#include "FuzzProxy.h"

#include "utils/studio/RocketProject.h"

#include <cstdlib>
#include <string>

using namespace Nimbrel;
using namespace Nimbrel::Utils::Studio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::Attempt([&] {
        const RocketProject project = RocketProject::Parse(data, size);
        float sum = 0.0f;
        for (const RocketProject::Track& track : project.tracks)
            for (const Rocket::Key& key : track.keys)
                sum += Rocket::Evaluate(track.keys, key.row) + Rocket::Evaluate(track.keys, key.row + 0.5);
        volatile float kept = sum;  // the evaluations are not optimised away
        (void)kept;
        const std::string text = project.Write();
        const RocketProject again =
            RocketProject::Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (again.Write() != text)
            std::abort();  // a written project reads back as another
    });
    return 0;
}
