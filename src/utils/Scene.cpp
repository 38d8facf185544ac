/*
 * Implements the scene's named tables and the checks that stop a scene from being drawn inside
 * itself. Each table keeps names and values in parallel arrays plus a hash from name to position,
 * so a lookup by name is direct while a lookup by object scans in insertion order. Two flags per
 * scene are raised through Raised: traversing catches self-drawing at draw time, and searching
 * stops TreeReaches from looping through a cycle among other scenes.
 */
#include "utils/Scene.h"

#include "core/Exception.h"
#include "utils/scenegraph/SceneInstance.h"

namespace Nimbrel::Utils {

namespace scene_detail {

// Sets a flag for as long as it lives.
class Raised {
public:
    // The destructor clears the flag also when an exception unwinds, so a throw from the drawn
    // tree leaves the scene drawable again.
    explicit Raised(bool& flag) : flag(flag) { flag = true; }
    ~Raised() { flag = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag;
};

// Tables of counted objects: each entry holds a reference of its own.
template <class Table, class T>
void AddCounted(Table& table, const String& name, T* object, const char* nullMessage)
{
    if (!object)
        throw Exception(nullMessage);
    // If the name is taken, Add throws before storing anything, so the first entry stays as it
    // was.
    table.Add(name, Share(object));
}

template <class Table>
auto* Find(const Table& table, const String& name)
{
    const int index = table.Find(name);
    // Gives the raw pointer with no reference added; an unknown name gives null.
    return index < 0 ? nullptr : table.values[index].Get();
}

template <class Table, class T>
String NameOf(const Table& table, T* object, const char* missingMessage)
{
    // A null object ends the loop at once and reaches the throw.
    for (int i = 0; object && i < table.Count(); ++i)
        if (table.values[i].Get() == object)
            return table.names[i];
    throw Exception(missingMessage);
}

}  // namespace scene_detail

using namespace scene_detail;

template <class V>
void Scene::NamedTable<V>::Add(const String& name, const V& value)
{
    // The name is checked before names and values grow, so a duplicate that throws leaves all
    // three containers the same length.
    if (!positions.try_emplace(name, values.Count()).second)
        throw Exception("Map::Add(): Can't add element. Map allready contains the given key");
    names.Add(name);
    values.Add(value);
}

template <class V>
int Scene::NamedTable<V>::Find(const String& name) const
{
    const auto found = positions.find(name);
    return found == positions.end() ? -1 : found->second;
}

void Scene::Traverse(State& state)
{
    // Catches cycles that SetRoot could not see because the tree was changed after the root was
    // set.
    if (traversing)
        throw Exception("Scene::Traverse(): the scene is drawn inside itself");
    Raised drawing(traversing);
    root->Traverse(state);
}

bool Scene::TreeReaches(SceneGraph::Node* tree, const Scene* target)
{
    if (!tree)
        return false;
    if (auto* instance = dynamic_cast<SceneGraph::SceneInstance*>(tree)) {
        if (!instance->GetScene().IsEmpty()) {
            Scene* scene = instance->GetScene().Get();
            if (scene == target)
                return true;
            // searching marks the scenes on the current search path, so a cycle among scenes that
            // does not include target ends instead of recursing forever.
            if (!scene->searching) {
                Raised searching(scene->searching);
                if (TreeReaches(scene->GetRoot(), target))
                    return true;
            }
        }
    }
    for (int i = 0; i < tree->GetChildCount(); ++i)
        if (TreeReaches(tree->GetChild(i), target))
            return true;
    return false;
}

void Scene::SetRoot(SceneGraph::Node* node)
{
    // Checked before Share, so a refused root leaves the previous root held. Example: if A's new
    // root holds an instance of B, and B's root holds an instance of A, the search finds A through
    // B and throws.
    if (TreeReaches(node, this))
        throw Exception("Scene::SetRoot(): a scene instance in the tree draws this scene inside itself");
    root = Share(node);
}

void Scene::AddGeometry(const String& name, const GeometryResource& geometry)
{
    geometries.Add(name, geometry);
}

Scene::GeometryResource Scene::GetGeometry(const String& name) const
{
    const int index = geometries.Find(name);
    return index < 0 ? GeometryResource() : geometries.values[index];
}

String Scene::GetGeometryId(const GeometryResource& geometry) const
{
    // Compares the objects the handles hold, not the handles, and empty entries never match.
    if (!geometry.IsEmpty())
        for (int i = 0; i < geometries.Count(); ++i)
            if (!geometries.values[i].IsEmpty() && geometries.values[i].Get() == geometry.Get())
                return geometries.names[i];
    throw Exception("Scene::GetGeometryId(): Scene does not contain the given geometry");
}

void Scene::AddController(const String& name, SceneGraph::Controller* controller)
{
    AddCounted(controllers, name, controller, "Scene::AddController(): no controller given");
}

SceneGraph::Controller* Scene::GetController(const String& name) const
{
    return Find(controllers, name);
}

String Scene::GetControllerId(SceneGraph::Controller* controller) const
{
    return NameOf(controllers, controller, "Scene::GetControllerId(): Scene does not contain the given controller");
}

void Scene::AddMaterial(const String& name, SceneGraph::Material* material)
{
    AddCounted(materials, name, material, "Scene::AddMaterial(): no material given");
}

SceneGraph::Material* Scene::GetMaterial(const String& name) const
{
    return Find(materials, name);
}

String Scene::GetMaterialId(SceneGraph::Material* material) const
{
    return NameOf(materials, material, "Scene::GetMaterialId(): Scene does not contain the given material");
}

}  // namespace Nimbrel::Utils
