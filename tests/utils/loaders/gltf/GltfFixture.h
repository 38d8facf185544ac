#pragma once
// What the glTF tests share: a default proxy over files in memory and the fake device, files
// written by the test support's GltfWriter, loads through the proxy as a demo asks for them,
// and the data of a loaded geometry read back.

#include "support/FakeDevice.h"
#include "support/GltfWriter.h"
#include "support/ImageFixtures.h"
#include "support/MemoryFileSystem.h"
#include "support/SceneTreeQueries.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Geometry.h"
#include "utils/Resource.h"
#include "utils/Scene.h"
#include "utils/State.h"
#include "utils/scenegraph/Controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Nimbrel::Testing {

class GltfFiles {
public:
    GltfFiles()
    {
        proxy->SetFileSystem(files.Get());
        proxy->SetGraphicsDevice(device.Get());
    }

    void Put(const std::string& path, const std::string& text) { (*files)[path] = ImageBytes(text.begin(), text.end()); }
    void PutBytes(const std::string& path, const std::vector<uint8_t>& bytes) { (*files)[path] = bytes; }

    Managed<Utils::Scene> Load(const std::string& path)
    {
        return Managed<Utils::Scene>(static_cast<Utils::Scene*>(proxy->Get(Utils::ResourceType::Scene, path.c_str())));
    }
    // The document written with its buffer embedded, loaded.
    Managed<Utils::Scene> Load(const GltfWriter& writer)
    {
        Put("doc" + std::to_string(++written) + ".gltf", writer.Json(GltfWriter::Embedded));
        return Load("doc" + std::to_string(written) + ".gltf");
    }
    // The message loading fails with, "(loaded)" when it does not.
    std::string Failure(const std::string& path)
    {
        try {
            Load(path);
        } catch (const Exception& error) {
            return error.GetMessage().CStr();
        }
        return "(loaded)";
    }

    Managed<MemoryFileSystem> files{new MemoryFileSystem()};
    Managed<FakeDevice> device{new FakeDevice()};
    Managed<Utils::ResourceProxy> proxy{new Utils::DefaultResourceProxy()};
    int written = 0;
};

// Index i of the geometry, for every i.
inline std::vector<int> IndicesOf(Utils::Geometry& geometry)
{
    std::vector<int> indices;
    for (int i = 0; i < geometry.GetIndexCount(); ++i)
        indices.push_back(geometry.GetIndex(i));
    return indices;
}

inline std::vector<float> ValuesOf(Utils::SceneGraph::Controller* controller, double time = 0)
{
    Utils::State state;
    state.times.Push(time);
    std::vector<float> out(size_t(controller->GetComponentCount()));
    controller->Evaluate(state, controller->GetComponentCount(), out.data());
    return out;
}

}  // namespace Nimbrel::Testing
