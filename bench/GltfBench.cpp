// Benchmark: importing a generated binary glTF file of 500,000 triangles (a sphere with
// normals and texture coordinates, 32-bit indices, about 14 MB) from a file on disk, by the
// engine's glTF service and by assimp's ReadFile, the importer a demo maker might pick instead.
//
// "Gltf/GltfLoader" is the whole import through a default proxy over the file's folder: the
// file read, tinygltf's parse, the accessors checked and read, the geometry handed to a fake
// device (nothing recorded) and the nodes built; the proxy's cache is collected after every
// load, so each reads the file anew. "Gltf/assimp" is Assimp::Importer::ReadFile of the same
// file with no post-processing steps. scripts/bench.sh prints the engine's time over assimp's.
#include "core/Managed.h"
#include "io/NativeFileSystem.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Scene.h"

#include "support/ColladaWriter.h"
#include "support/FakeDevice.h"
#include "support/GltfWriter.h"
#include "support/TempFolder.h"

#include "LinuxAllocator.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

namespace gltf_bench {

// 500 segments around, 501 rings: a cap triangle per segment at each pole and two between.
constexpr int Segments = 500;
constexpr int Rings = 501;

class SphereFile {
public:
    SphereFile()
    {
        const Testing::ColladaMesh sphere = Testing::SphereMesh("sphere", 1.0f, Rings, Segments);
        std::vector<uint32_t> indices;
        for (const auto& corner : sphere.corners)
            indices.push_back(uint32_t(corner[0]));
        Testing::GltfWriter writer;
        const int positions = writer.AddFloats(sphere.positions, "VEC3");
        const int normals = writer.AddFloats(sphere.normals, "VEC3");
        const int uvs = writer.AddFloats(sphere.uvs, "VEC2");
        const int triangles = writer.AddIndices(indices, 4);
        writer.Add("meshes", "{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) +
                                 ", \"NORMAL\": " + std::to_string(normals) + ", \"TEXCOORD_0\": " +
                                 std::to_string(uvs) + "}, \"indices\": " + std::to_string(triangles) + "}]}");
        writer.Add("nodes", R"({"name": "sphere", "mesh": 0})");
        writer.Add("scenes", R"({"nodes": [0]})");
        const std::vector<uint8_t> bytes = writer.Glb();
        size = int64_t(bytes.size());
        folder.Write("sphere.glb", bytes);
    }

    Testing::TempFolder folder;
    int64_t size = 0;
};

const SphereFile& File()
{
    static const SphereFile file;
    return file;
}

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * File().size);
}

void ImportWithEngine(benchmark::State& state)
{
    Bench::KeepFreedMemory();
    Managed<IO::NativeFileSystem> files(IO::NativeFileSystem::Create(File().folder.Path().c_str()));
    Managed<Testing::FakeDevice> device(new Testing::FakeDevice());
    device->recording = false;
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());
    for (auto _ : state) {
        Managed<Scene> scene(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "sphere.glb")));
        if (scene->GetGeometry(0)->GetIndexCount() != 3 * Segments * (2 * Rings - 2))
            state.SkipWithError("the sphere lost triangles");
        scene.Set(nullptr);
        proxy->Collect();
    }
    SetBytes(state);
}

void ImportWithAssimp(benchmark::State& state)
{
    Bench::KeepFreedMemory();
    const std::string path = File().folder / "sphere.glb";
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene || scene->mNumMeshes != 1 || scene->mMeshes[0]->mNumFaces != unsigned(Segments * (2 * Rings - 2)))
            state.SkipWithError("assimp did not read the sphere");
        benchmark::DoNotOptimize(scene);
    }
    SetBytes(state);
}

BENCHMARK(ImportWithEngine)->Name("Gltf/GltfLoader")->Unit(benchmark::kMillisecond);
BENCHMARK(ImportWithAssimp)->Name("Gltf/assimp")->Unit(benchmark::kMillisecond);

}  // namespace gltf_bench
