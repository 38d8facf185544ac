/*
 * Checks that everything a scene's tree uses is listed in the scene's tables, finds images that
 * arrived inside the scene's file, and writes the scene out. TableCompletion first records what
 * the tables already hold. It then visits the tables' materials and walks the tree, adding each
 * controller, material or geometry it has not seen under the first free numbered name.
 * FindEmbeddedImages and ConvertScene both complete the tables before they read them. Images are
 * therefore looked up across every material the markup will name. The images FindEmbeddedImages
 * returns are handed to ConvertScene, so the markup's textures name the files they will be written
 * under.
 */
#include "SceneConversion.h"

#include "io/StreamBytes.h"
#include "utils/loaders/Nsg.h"
#include "utils/loaders/NsgmlWriter.h"
#include "utils/scenegraph/Camera.h"
#include "utils/scenegraph/CompositeController.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/Light.h"
#include "utils/scenegraph/Material.h"
#include "utils/scenegraph/MaterialParameters.h"
#include "utils/scenegraph/MorphNode.h"
#include "utils/scenegraph/TargetNodes.h"
#include "utils/scenegraph/TimeNode.h"
#include "utils/scenegraph/TransformNodes.h"

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;

namespace SceneTools {

namespace scene_conversion_detail {

// Single-use helper: it holds a reference to the scene and grows the scene's tables in place as
// Run walks.
class TableCompletion {
public:
    // Seeds the seen-sets from the existing tables, so an item that is already listed is never
    // added a second time under a fresh name.
    explicit TableCompletion(Scene& scene) : scene(scene)
    {
        for (int i = 0; i < scene.GetControllerCount(); ++i)
            controllers.insert(scene.GetController(i));
        for (int i = 0; i < scene.GetMaterialCount(); ++i)
            materials.insert(scene.GetMaterial(i));
        for (int i = 0; i < scene.GetGeometryCount(); ++i)
            if (!scene.GetGeometry(i).IsEmpty())
                geometries.insert(scene.GetGeometry(i).Get());
    }

    // Materials come before the tree, so the tables' own materials' controllers get the low
    // numbers, followed by items in the order the walk meets them.
    void Run()
    {
        // The tables' own materials may use controllers the table lacks.
        for (int i = 0; i < scene.GetMaterialCount(); ++i)
            MaterialControllers(scene.GetMaterial(i));
        // Iterative, so a deep tree cannot exhaust the stack.
        std::vector<Node*> pending;
        // With no root, only the materials' controllers can be added.
        if (scene.GetRoot())
            pending.push_back(scene.GetRoot());
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            Visit(node);
            // Children are pushed last to first so the first child is popped next, which gives a
            // pre-order walk in child order; the fresh names are numbered in that order.
            for (int i = node->GetChildCount() - 1; i >= 0; --i)
                pending.push_back(node->GetChild(i));
        }
    }

private:
    // Each node is matched against the listed types in order, and only the first match is handled;
    // any other node type adds nothing.
    void Visit(Node* node)
    {
        if (auto* time = dynamic_cast<TimeNode*>(node))
            AddController(time->GetController());
        else if (auto* transform = dynamic_cast<ControlledTransformNode*>(node))
            AddController(transform->GetController());
        else if (auto* apply = dynamic_cast<ApplyMaterialNode*>(node))
            AddMaterial(apply->GetMaterial());
        else if (auto* draw = dynamic_cast<DrawGeometryNode*>(node))
            AddGeometry(draw->GetGeometry());
        else if (auto* morph = dynamic_cast<MorphNode*>(node))
            AddController(morph->GetWeights());
        else if (auto* light = dynamic_cast<LightNode*>(node)) {
            // Every value slot of the light is offered; empty and constant ones are dropped by
            // AddController.
            for (int i = 0; i < Light::ValueCount; ++i)
                AddController(light->GetLight()->Get(Light::Value(i)));
        } else if (auto* camera = dynamic_cast<CameraNode*>(node)) {
            Camera* c = camera->GetCamera();
            for (Controller* value : {c->GetXFov(), c->GetAspect(), c->GetZNear(), c->GetZFar(), c->GetUp(), c->GetXMag()})
                AddController(value);
        }
    }

    void MaterialControllers(Material* material)
    {
        for (int p = 0; p < material->GetParameterCount(); ++p)
            AddController(material->GetParameter(p)->GetController());
    }

    // Adds a controller and, for a composite, its sources. Null pointers, controllers already seen
    // and constant controllers are skipped.
    void AddController(Controller* controller)
    {
        if (!controller || controllers.count(controller) || dynamic_cast<ConstantController*>(controller))
            return;
        // Marked as seen before the recursion, so a source shared by two composites is added only
        // once.
        controllers.insert(controller);
        // Composites cannot refer to themselves, so the recursion ends with the sources.
        if (auto* composite = dynamic_cast<CompositeController*>(controller))
            for (int i = 0; i < composite->GetComponentCount(); ++i)
                AddController(composite->GetSource(i));
        // Added after its sources have been added, so a composite's sources always sit earlier in
        // the table than the composite.
        scene.AddController(FreshName("controller", [this](const String& name) { return scene.GetController(name) != nullptr; }),
                            controller);
    }

    void AddMaterial(Material* material)
    {
        // insert reports false for a material already seen, which ends the call without adding a
        // duplicate.
        if (!material || !materials.insert(material).second)
            return;
        // A material reached only through the tree may use controllers of its own that need table
        // entries too.
        MaterialControllers(material);
        scene.AddMaterial(FreshName("material", [this](const String& name) { return scene.GetMaterial(name) != nullptr; }),
                          material);
    }

    void AddGeometry(const Scene::GeometryResource& geometry)
    {
        // Geometries are told apart by the object Get returns, so two resource handles to the same
        // geometry count as one.
        if (geometry.IsEmpty() || !geometries.insert(geometry.Get()).second)
            return;
        scene.AddGeometry(FreshName("geometry", [this](const String& name) { return !scene.GetGeometry(name).IsEmpty(); }),
                          geometry);
    }

    // Returns the stem followed by the smallest number from 1 whose name `taken` rejects. For
    // example, if "material1" and "material2" exist, it returns "material3".
    template <class Taken>
    String FreshName(const char* stem, Taken taken)
    {
        for (int number = 1;; ++number) {
            const String name = (std::string(stem) + std::to_string(number)).c_str();
            if (!taken(name))
                return name;
        }
    }

    Scene& scene;
    std::unordered_set<Controller*> controllers;
    std::unordered_set<Material*> materials;
    // Holds the pointers Get returns for the geometries seen, keyed without regard to their type.
    std::unordered_set<const void*> geometries;
};

}  // namespace scene_conversion_detail

using namespace scene_conversion_detail;

void CompleteSceneTables(Scene& scene)
{
    TableCompletion(scene).Run();
}

std::vector<EmbeddedImage> FindEmbeddedImages(Scene& scene, const ResourceProxy& proxy, const std::string& stem)
{
    // The tables are completed first, so materials that only the tree referred to are searched as
    // well.
    CompleteSceneTables(scene);
    std::vector<EmbeddedImage> images;
    std::set<std::string> seen;
    for (int m = 0; m < scene.GetMaterialCount(); ++m) {
        Material& material = *scene.GetMaterial(m);
        for (int p = 0; p < material.GetParameterCount(); ++p) {
            const String& descriptor = material.GetParameter(p)->GetTexture().GetDescriptor();
            // Empty descriptors are skipped, and each descriptor is handled only for the first
            // material parameter that names it.
            if (descriptor.Length() == 0 || !seen.insert(descriptor.CStr()).second)
                continue;
            Array<String> files;
            proxy.GetFiles(ResourceType::InputStream, descriptor, files);
            // The record search runs only when the proxy reports no file for the descriptor. It
            // ends at the first record that passes the checks, whatever its bytes turn out to be.
            for (int r = 0; r < proxy.GetRecordCount() && files.IsEmpty(); ++r) {
                const ResourceProxy::AssetRecord& record = proxy.GetRecord(r);
                auto* stream = dynamic_cast<IO::Stream*>(record.object);
                if (record.type != ResourceType::InputStream || !(record.descriptor == descriptor) || !stream ||
                    !stream->IsSeekable())
                    continue;
                // Seeks to offset 0 so the whole stream is read, even if the importer already read
                // from it.
                stream->Seek(0, 0);
                EmbeddedImage image{descriptor, "", IO::ReadToEnd(stream)};
                const std::vector<uint8_t>& b = image.bytes;
                // Only the leading signature bytes of PNG or JPEG are checked; bytes that match
                // neither are dropped, and the search still stops at this record.
                const bool png = b.size() >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
                const bool jpeg = b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
                if (png || jpeg) {
                    // Numbering follows the count of images kept so far, so with stem "out" the
                    // second image found becomes "out-image2.png".
                    image.file = stem + "-image" + std::to_string(images.size() + 1) + (png ? ".png" : ".jpg");
                    images.push_back(std::move(image));
                }
                break;
            }
        }
    }
    return images;
}

void ConvertScene(Scene& scene, const String& libraryName, IO::ByteWriter& library, IO::ByteWriter& markup,
                  const std::vector<EmbeddedImage>& images)
{
    // The tables are completed again here, so ConvertScene also works on a scene that
    // FindEmbeddedImages never saw.
    CompleteSceneTables(scene);
    // Maps each embedded image's descriptor to its file name, so the markup names those files in
    // place of the in-memory descriptors.
    Loaders::NsgmlWriter::TextureNames renamed;
    for (const EmbeddedImage& image : images)
        renamed[image.descriptor.CStr()] = image.file;
    Loaders::Nsg::Write(library, scene);
    Loaders::NsgmlWriter::Write(markup, scene, libraryName, renamed);
}

}  // namespace SceneTools
