/*
 * Loads an NSGML document through the proxy and builds from its root either a whole scene or a
 * lone node tree. The building stack lists the documents whose loads are in progress. Load refuses
 * a document already on the stack and a stack already MaxDocuments deep. NsgmlBuilding pushes the
 * document for the duration of the build.
 */
#include "utils/loaders/Nsgml.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "utils/Resource.h"
#include "utils/Scene.h"
#include "utils/loaders/NsgmlBuilder.h"

namespace Nimbrel::Utils::Loaders {

namespace nsgml_detail {

// Keeps a document on the stack of those being built for as long as it lives.
class NsgmlBuilding {
public:
    NsgmlBuilding(Array<Xml::Document*>& stack, Xml::Document* document) : stack(stack) { stack.Add(document); }
    // Pops the last entry, which is this guard's document because guards are stack objects
    // destroyed in reverse order, including during unwinding from a throw.
    ~NsgmlBuilding() { stack.RemoveAt(stack.Count() - 1); }
    NsgmlBuilding(const NsgmlBuilding&) = delete;
    NsgmlBuilding& operator=(const NsgmlBuilding&) = delete;

private:
    Array<Xml::Document*>& stack;
};

}  // namespace nsgml_detail

using namespace nsgml_detail;

void Nsgml::GetTypes(Array<ResourceType>& types)
{
    types.Add(ResourceType::Scene);
    types.Add(ResourceType::SceneNode);
}

Object* Nsgml::Load(ResourceType type, const String& descriptor, ResourceProxy* proxy)
{
    if (type != ResourceType::Scene && type != ResourceType::SceneNode)
        return nullptr;
    Resource<Xml::Document, ResourceType::XmlDocument> document(proxy, descriptor);
    // The same document pointer returned again while it is being built means the markup draws
    // itself, directly or through other documents.
    if (building.Contains(document.Get()))
        throw Exception("Nsgml: '" + descriptor + "' is drawn inside itself");
    if (building.Count() >= MaxDocuments)
        throw Exception(String::Format("Nsgml: scenes drawn inside each other through more than %d documents",
                                       MaxDocuments));
    Xml::Element* root = document->GetRoot();
    if (!root)
        throw Exception("Nsgml: the document has no root element");
    // Declared after the checks, so a refused load never pushes; the guard pops when Load returns
    // or throws.
    const NsgmlBuilding guard(building, document.Get());

    Managed<Scene> scene(new Scene());
    NsgmlBuilder builder(*scene, *proxy);
    if (type == ResourceType::Scene) {
        builder.BuildScene(*root);
        // The scene is detached and handed to the caller for a Scene request.
        return scene.Detach();
    }
    // A node tree alone: the scene only answers look-ups, and has nothing to answer with.
    return builder.BuildNode(*root).Detach();
}

}  // namespace Nimbrel::Utils::Loaders
