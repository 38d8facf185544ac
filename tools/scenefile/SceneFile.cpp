/*
 * Loads a scene file the way a demo does, and prints a short summary of what it holds. The
 * SceneFile constructor splits the path into a folder and a file name. It then creates the window,
 * device, native file system and resource proxy in that order, and times the proxy's request for a
 * scene. PrintSummary uses CountTree for the node, light and camera counts and CountTriangles for
 * the triangle total. RunReportingErrors wraps a tool's work and turns what it throws into a
 * message and exit status 1.
 */
#include "SceneFile.h"

#include "core/Exception.h"
#include "graphics/gl/GL2CGDeviceFactory.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/scenegraph/Node.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <new>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

namespace SceneTools {

namespace scene_file_detail {

// Counts that a single walk of the tree gathers; 64-bit so that large trees cannot overflow them.
struct TreeCounts {
    int64_t nodes = 0;
    int64_t lights = 0;
    int64_t cameras = 0;
};

// Iterative, so a deep tree cannot exhaust the stack.
TreeCounts CountTree(SceneGraph::Node* root)
{
    TreeCounts counts;
    std::vector<SceneGraph::Node*> pending;
    // A null root leaves every count at zero.
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        SceneGraph::Node* node = pending.back();
        pending.pop_back();
        ++counts.nodes;
        if (node->GetType() == SceneGraph::NodeTypeLight)
            ++counts.lights;
        else if (node->GetType() == SceneGraph::NodeTypeCamera)
            ++counts.cameras;
        // The order in which children are pushed does not matter here, because only counts are
        // gathered.
        for (int i = 0; i < node->GetChildCount(); ++i)
            pending.push_back(node->GetChild(i));
    }
    return counts;
}

// Counts only the triangles of geometries in the scene's table, not those the tree alone reaches.
int64_t CountTriangles(const Scene& scene)
{
    int64_t triangles = 0;
    for (int g = 0; g < scene.GetGeometryCount(); ++g) {
        Scene::GeometryResource geometry = scene.GetGeometry(g);
        if (geometry.IsEmpty())
            continue;
        for (int s = 0; s < geometry->GetSubMeshCount(); ++s) {
            SubMesh range = geometry->GetSubMesh(s);
            // Ranges of any other primitive type add nothing. An index count of 7 adds 2, since
            // the integer division drops the remainder.
            if (range.primitive == Graphics::PrimitiveTriangles)
                triangles += range.indexCount / 3;
        }
    }
    return triangles;
}

}  // namespace scene_file_detail

using namespace scene_file_detail;

SceneFile::SceneFile(const std::string& path, const char* tool)
{
    // For example, "scenes/a.dae" gives folder "scenes" and descriptor "a.dae", "/a.dae" gives
    // folder "/", and a bare "a.dae" gives folder ".".
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const String descriptor = (slash == std::string::npos ? path : path.substr(slash + 1)).c_str();

    window.Set(Window::Create(64, 64, tool, true));
    Graphics::GL2CGDeviceFactory factory;
    device.Set(factory.CreateDevice(window.Get(), Graphics::DepthStencilFormatD24S8, 0, 0));
    files.Set(IO::NativeFileSystem::Create(folder.c_str()));
    // The proxy is given the file system and the device after it is made, before any request is
    // sent through it.
    proxy.Set(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());

    const auto start = std::chrono::steady_clock::now();
    Object* loaded = proxy->Get(ResourceType::Scene, descriptor);
    loadMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A loaded object that is not a Scene is released here, because the scene slot does not take
    // it.
    scene.Set(dynamic_cast<Scene*>(loaded));
    if (!scene && loaded)
        loaded->Release();
    if (!scene)
        throw Exception(String(tool) + ": '" + descriptor + "' did not load as a scene");
}

void PrintSummary(const SceneFile& file, std::FILE* out)
{
    const Scene& scene = file.GetScene();
    const TreeCounts tree = CountTree(scene.GetRoot());
    std::fprintf(out, "nodes %lld\n", static_cast<long long>(tree.nodes));
    std::fprintf(out, "geometries %d\n", scene.GetGeometryCount());
    std::fprintf(out, "triangles %lld\n", static_cast<long long>(CountTriangles(scene)));
    std::fprintf(out, "materials %d\n", scene.GetMaterialCount());
    std::fprintf(out, "controllers %d\n", scene.GetControllerCount());
    std::fprintf(out, "lights %lld\n", static_cast<long long>(tree.lights));
    std::fprintf(out, "cameras %lld\n", static_cast<long long>(tree.cameras));
    for (const String& line : scene.GetImportLog())
        std::fprintf(out, "log: %s\n", line.CStr());
    std::fprintf(out, "ms %.0f\n", file.GetLoadMilliseconds());
}

// An Exception's message is printed as it stands, while other errors get the tool's name as a
// prefix. bad_alloc is caught ahead of std::exception because it derives from it. Any other thrown
// type is not caught.
int RunReportingErrors(const char* tool, int (*work)(int argc, char** argv), int argc, char** argv)
{
    try {
        return work(argc, argv);
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", error.GetMessage().CStr());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", tool);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", tool, error.what());
    }
    return 1;
}

}  // namespace SceneTools
