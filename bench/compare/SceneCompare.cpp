// scene_compare: the triangles of scene files (COLLADA, glTF 2.0 or anything else the default
// resource proxy loads as a scene) as the engine imports them beside those assimp reads from
// them, for checking the importers on files nobody here wrote.
//
//     scene_compare [--moves T0 T1] FILE...
//
// For each file one line: "same N", "differ engine N assimp M", "engine fails: message"
// (assimp read it) or "both fail" / "assimp fails, engine N"; with --moves, a file the engine
// loads adds ", moves D of N draws from T0 to T1 (S skinned, M morphed)": its tree traversed at
// the two times (seconds), D of its N draws had another world matrix, bone palette or morph
// weights at T1 than at T0, S of them below a skeleton, M below a morph. The engine's count is the
// triangles of the geometries its scene tree draws, each once, loaded through the resource
// proxy with a device that records nothing, so no display is needed; assimp's is the
// triangle faces of its meshes after its triangulation step, its only step.
// The last line counts the files of each outcome. Exits 1 when a file assimp reads fails in
// the engine or differs, 0 otherwise, 2 on a wrong command line.
#include "core/Exception.h"
#include "core/Managed.h"
#include "io/NativeFileSystem.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Effect.h"
#include "utils/Geometry.h"
#include "utils/Scene.h"
#include "utils/ScopedPush.h"
#include "utils/State.h"
#include "utils/scenegraph/DrawGeometryNode.h"

#include "support/FakeDevice.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

namespace scene_compare {

// What each draw of a traversal was drawn with: its world, its palette and its morph weights.
class PoseRecorder : public Effect {
public:
    struct Draw {
        std::vector<float> pose;
        bool skinned = false, morphed = false;
    };
    void RenderDrawable(Target&, State& state) override
    {
        Draw draw;
        const float* world = state.worlds.Top().Data();
        draw.pose.assign(world, world + 16);
        if (!state.bonePalettes.IsEmpty()) {
            const BonePalette& palette = state.bonePalettes.Top();
            draw.skinned = true;
            for (int b = 0; b < palette.count; ++b)
                draw.pose.insert(draw.pose.end(), palette.matrices[b].Data(), palette.matrices[b].Data() + 16);
        }
        if (!state.morphWeights.IsEmpty()) {
            const MorphWeights& morph = state.morphWeights.Top();
            draw.morphed = true;
            draw.pose.insert(draw.pose.end(), morph.weights, morph.weights + MorphWeights::MaxActive);
            draw.pose.insert(draw.pose.end(), morph.targets, morph.targets + MorphWeights::MaxActive);
        }
        draws.push_back(draw);
    }
    std::vector<Draw> draws;
};

// The --moves figures of a scene: the poses of its draws at t0 and t1 compared.
std::string Moves(Scene& scene, Graphics::Device& device, double t0, double t1)
{
    Managed<State> state(new State());
    Managed<PoseRecorder> recorder[2] = {Managed<PoseRecorder>(new PoseRecorder()),
                                         Managed<PoseRecorder>(new PoseRecorder())};
    ScopedPush<Graphics::Device*> pushedDevice(state->devices, &device);
    const double times[2] = {t0, t1};
    for (int i = 0; i < 2; ++i) {
        ScopedPush<Effect*> effect(state->effects, recorder[i].Get());
        ScopedPush<double> time(state->times, times[i]);
        scene.Traverse(*state);
    }
    const std::vector<PoseRecorder::Draw>& before = recorder[0]->draws;
    const std::vector<PoseRecorder::Draw>& after = recorder[1]->draws;
    if (before.size() != after.size())
        return ", moves: " + std::to_string(before.size()) + " draws at the first time, " +
               std::to_string(after.size()) + " at the second";
    size_t moved = 0, skinned = 0, morphed = 0;
    for (size_t d = 0; d < before.size(); ++d) {
        moved += before[d].pose != after[d].pose;
        skinned += before[d].skinned;
        morphed += before[d].morphed;
    }
    char text[160];
    std::snprintf(text, sizeof text, ", moves %zu of %zu draws from %g to %g (%zu skinned, %zu morphed)", moved,
                  before.size(), t0, t1, skinned, morphed);
    return text;
}

// The engine's triangles, or -1 with the proxy's report in `message`. With `moves`, the --moves
// figures are added to `motion` (from t0 to t1).
int64_t EngineTriangles(const std::string& path, std::string& message, bool moves = false, double t0 = 0,
                        double t1 = 0, std::string* motion = nullptr)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const String descriptor = (slash == std::string::npos ? path : path.substr(slash + 1)).c_str();
    try {
        Managed<IO::FileSystem> files(IO::NativeFileSystem::Create(folder.c_str()));
        Managed<Testing::FakeDevice> device(new Testing::FakeDevice());
        device->recording = false;
        Managed<ResourceProxy> proxy(new DefaultResourceProxy());
        proxy->SetFileSystem(files.Get());
        proxy->SetGraphicsDevice(device.Get());
        Object* loaded = proxy->Get(ResourceType::Scene, descriptor);
        Managed<Scene> scene(dynamic_cast<Scene*>(loaded));
        if (!scene) {
            if (loaded)
                loaded->Release();
            message = "not a scene";
            return -1;
        }
        // The geometries the tree draws, each once: a skinned mesh is a geometry of its own
        // beside the mesh it deforms, and only the skinned one is drawn.
        std::set<Geometry*> drawn;
        std::vector<SceneGraph::Node*> pending{scene->GetRoot()};
        while (!pending.empty()) {
            SceneGraph::Node* node = pending.back();
            pending.pop_back();
            if (!node)
                continue;
            if (node->GetType() == SceneGraph::NodeTypeDrawGeometry) {
                const auto& geometry = static_cast<SceneGraph::DrawGeometryNode*>(node)->GetGeometry();
                if (!geometry.IsEmpty())
                    drawn.insert(geometry.Get());
            }
            for (int i = 0; i < node->GetChildCount(); ++i)
                pending.push_back(node->GetChild(i));
        }
        int64_t triangles = 0;
        for (Geometry* geometry : drawn)
            for (int s = 0; s < geometry->GetSubMeshCount(); ++s)
                if (geometry->GetSubMesh(s).primitive == Graphics::PrimitiveTriangles)
                    triangles += geometry->GetSubMesh(s).indexCount / 3;
        if (moves && motion) {
            try {
                *motion = Moves(*scene.Get(), *device.Get(), t0, t1);
            } catch (const Exception& error) {
                *motion = std::string(", moves: ") + error.GetMessage().CStr();
            }
        }
        return triangles;
    } catch (const Exception& error) {
        message = error.GetMessage().CStr();
        // One line for a table: the proxy's report names the descriptor on its first line and
        // leads with the failure of the service whose format the file is on its second.
        const size_t end = message.find('\n');
        if (end != std::string::npos && message.compare(0, 11, "Descriptor ") == 0) {
            const size_t next = message.find('\n', end + 1);
            message = message.substr(end + 1, next == std::string::npos ? next : next - end - 1);
        } else {
            message = message.substr(0, end);
        }
        return -1;
    }
}

int64_t AssimpTriangles(const std::string& path)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (!scene)
        return -1;
    // A file without geometry (only cameras or lights) comes back marked incomplete, holding
    // a placeholder mesh of assimp's own: none of its triangles are the file's.
    if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)
        return 0;
    int64_t triangles = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        for (unsigned f = 0; f < scene->mMeshes[m]->mNumFaces; ++f)
            triangles += scene->mMeshes[m]->mFaces[f].mNumIndices == 3;
    return triangles;
}

}  // namespace scene_compare

int main(int argc, char** argv)
{
    int first = 1;
    bool moves = false;
    double t0 = 0, t1 = 0;
    if (argc > 1 && std::string(argv[1]) == "--moves") {
        char* end0 = nullptr;
        char* end1 = nullptr;
        if (argc < 5 || (t0 = std::strtod(argv[2], &end0), *end0) || (t1 = std::strtod(argv[3], &end1), *end1)) {
            std::fprintf(stderr, "usage: scene_compare [--moves T0 T1] FILE...\n");
            return 2;
        }
        moves = true;
        first = 4;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: scene_compare [--moves T0 T1] FILE...\n");
        return 2;
    }
    int same = 0, differ = 0, engineFails = 0, assimpFails = 0, bothFail = 0;
    for (int i = first; i < argc; ++i) {
        std::string message, motion;
        const int64_t engine = scene_compare::EngineTriangles(argv[i], message, moves, t0, t1, &motion);
        const int64_t assimp = scene_compare::AssimpTriangles(argv[i]);
        std::printf("%s: ", argv[i]);
        if (engine >= 0 && assimp >= 0 && engine == assimp) {
            ++same;
            std::printf("same %lld%s\n", static_cast<long long>(engine), motion.c_str());
        } else if (engine >= 0 && assimp >= 0) {
            ++differ;
            std::printf("differ engine %lld assimp %lld%s\n", static_cast<long long>(engine),
                        static_cast<long long>(assimp), motion.c_str());
        } else if (assimp >= 0) {
            ++engineFails;
            std::printf("engine fails: %s\n", message.c_str());
        } else if (engine >= 0) {
            ++assimpFails;
            std::printf("assimp fails, engine %lld%s\n", static_cast<long long>(engine), motion.c_str());
        } else {
            ++bothFail;
            std::printf("both fail\n");
        }
    }
    std::printf("same %d, differ %d, engine fails %d, assimp fails %d, both fail %d\n", same, differ, engineFails,
                assimpFails, bothFail);
    return differ + engineFails > 0 ? 1 : 0;
}
