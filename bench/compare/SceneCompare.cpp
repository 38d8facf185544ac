// scene_compare: the triangles of scene files (COLLADA, glTF 2.0 or anything else the default
// resource proxy loads as a scene) as the engine imports them beside those assimp reads from
// them, for checking the importers on files nobody here wrote.
//
//     scene_compare FILE...
//
// For each file one line: "same N", "differ engine N assimp M", "engine fails: message"
// (assimp read it) or "both fail" / "assimp fails, engine N". The engine's count is the
// triangles of the geometries its scene tree draws, each once, loaded through the resource
// proxy with a device that records nothing, so no display is needed; assimp's is the
// triangle faces of its meshes after its triangulation step, its only step.
// The last line counts the files of each outcome. Exits 1 when a file assimp reads fails in
// the engine or differs, 0 otherwise, 2 on a wrong command line.
#include "core/Exception.h"
#include "core/Managed.h"
#include "io/NativeFileSystem.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Geometry.h"
#include "utils/Scene.h"
#include "utils/scenegraph/DrawGeometryNode.h"

#include "support/FakeDevice.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

namespace scene_compare {

// The engine's triangles, or -1 with the proxy's report in `message`.
int64_t EngineTriangles(const std::string& path, std::string& message)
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: scene_compare FILE...\n");
        return 2;
    }
    int same = 0, differ = 0, engineFails = 0, assimpFails = 0, bothFail = 0;
    for (int i = 1; i < argc; ++i) {
        std::string message;
        const int64_t engine = scene_compare::EngineTriangles(argv[i], message);
        const int64_t assimp = scene_compare::AssimpTriangles(argv[i]);
        std::printf("%s: ", argv[i]);
        if (engine >= 0 && assimp >= 0 && engine == assimp) {
            ++same;
            std::printf("same %lld\n", static_cast<long long>(engine));
        } else if (engine >= 0 && assimp >= 0) {
            ++differ;
            std::printf("differ engine %lld assimp %lld\n", static_cast<long long>(engine), static_cast<long long>(assimp));
        } else if (assimp >= 0) {
            ++engineFails;
            std::printf("engine fails: %s\n", message.c_str());
        } else if (engine >= 0) {
            ++assimpFails;
            std::printf("assimp fails, engine %lld\n", static_cast<long long>(engine));
        } else {
            ++bothFail;
            std::printf("both fail\n");
        }
    }
    std::printf("same %d, differ %d, engine fails %d, assimp fails %d, both fail %d\n", same, differ, engineFails,
                assimpFails, bothFail);
    return differ + engineFails > 0 ? 1 : 0;
}
