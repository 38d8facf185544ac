#pragma once
// COLLADA::SceneBuilder: turns a parsed document into a Utils::Scene.
//
// In order: animation samplers become controllers (under the sampler id: linear ones for
// LINEAR keys, keyed ones that step or follow Bezier curves for the others), materials
// become scene-graph materials, meshes become geometry on the proxy's graphics device (under
// the geometry id), and the first visual scene becomes the node tree under a NameNode named
// after it, below a matrix node that turns the file's up axis and unit into the engine's world,
// Z up in metres (none when the file is so already, or when the load's hints hold "Axes=file":
// "ship.dae{Axes=file}" keeps the file's axes). The tree and its animation stay as the file
// has them. A mesh has one submesh per material symbol of its primitive elements; an instance
// draws each submesh under an ApplyMaterialNode of the material its instance_material binds
// to that symbol (a geometry of its own over the mesh's buffers), so the parts of one object
// keep their own materials and nothing of one material leaks into the next part or into the
// node's children. Every constant (a transform, a colour, a light or camera value) is wrapped in a
// controller; one that animation channels target becomes a composite that takes the animated
// components from the samplers' controllers and keeps the others constant. Matrix channels
// address the file's row-major components and land on the engine's column-major ones.
//
// What the engine cannot use is skipped with a line in the parser's log: a sampler whose keys
// hold more values than any target, a channel whose sampler made no controller, that reaches
// past its target's components or whose target the scene does not use, an interpolation the
// engine does not know (run as LINEAR), a texture that does not load, a geometry without
// triangles, and every reference that names nothing (a camera, light, node, geometry,
// material, effect, sampler, surface or image). Skins become skeleton and bone nodes (see
// SkinBuilder); a skin without joints or weights is drawn as the mesh it deforms, in its bind
// shape. A morph of a mesh draws that mesh with the targets' deltas below a morph node whose
// weights are the morph's weights, animated by the channels that target their source; a morph
// whose base is not a mesh (a skin, another morph) is drawn as the mesh it deforms; a skin of a
// morph of a mesh draws the skinned mesh with the morph's deltas below a morph node inside its
// skeleton, so the deltas move the bind pose before the bones move it. A target
// that is not a mesh, or whose vertices are not the base's one for one, is refused. instance_node draws a node's tree again where
// it stands, except inside itself. Cameras take their field of view from any two of xfov,
// yfov and aspect_ratio; materials take the effect's colours and float values, the
// transparency worked out from the transparent colour, the transparency value and the opaque
// mode. What still throws: a document without a visual scene and samplers whose data
// contradicts itself (missing inputs, too few values).

#include "core/Array.h"
#include "core/Managed.h"
#include "core/String.h"
#include "core/StringBytesHash.h"
#include "utils/Scene.h"
#include "utils/loaders/collada/Document.h"
#include "utils/loaders/collada/SkinBuilder.h"
#include "utils/scenegraph/Camera.h"
#include "utils/scenegraph/Controller.h"
#include "utils/scenegraph/Light.h"
#include "utils/scenegraph/MaterialParameters.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Nimbrel::Utils::Loaders::COLLADA {

class Parser;

class SceneBuilder {
public:
    // Nodes nest at most this deep in the built tree (names and transformations included).
    static constexpr int MaxTreeDepth = 1024;
    // Nodes the built tree holds, and document nodes built, at most: instance_node can draw a
    // hierarchy many times over, and a few lines of file could otherwise ask for billions.
    static constexpr int64_t MaxTreeNodes = 1000000;
    // The most values an animated target has (a matrix).
    static constexpr int MaxAnimatedComponents = 16;

    SceneBuilder(Parser& parser, ResourceProxy* proxy, const String& folder);
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    // The new scene, with one reference for the caller.
    Utils::Scene* Build();

private:
    // A new node (one reference for the caller) that turns the file's up axis and unit into
    // the engine's, or null.
    SceneGraph::Node* AxesNode() const;
    void BuildControllers();
    SceneGraph::Controller* BuildSampler(const AnimationSampler& sampler);
    void BuildMaterials();
    void BuildGeometry();
    void BuildNode(const Node& node, SceneGraph::Node* parent, int depth);
    // Throws past MaxTreeNodes nodes built or document nodes visited.
    void CountTreeNode();
    // The mesh's geometry (and its parts) under `id`.
    void AddGeometry(const String& id, Mesh* mesh);
    // Draws the morph's base mesh with its targets below a morph node; false, having drawn
    // nothing, when its base is not a mesh.
    bool DrawMorph(const Batch& batch, const Skin& morph, SceneGraph::Node* parent, int depth);
    // Gives the geometry `id` (and its parts) the targets; false when there is no such geometry.
    // Throws, naming the morph, when the geometry has other vertices than the targets.
    bool GiveMorphTargets(const String& id, const Skin& morph, MorphTargets* targets);
    // A morph node of the morph's weights below `parent`.
    SceneGraph::Node* InsertMorphNode(const Skin& morph, SceneGraph::Node* parent, int& depth);
    // The morph's targets as deltas from its base mesh, one reference for the caller.
    MorphTargets* BuildMorphTargets(const Skin& morph, Mesh& base);
    // Draws the mesh's parts under the materials the instance binds, from the geometry of
    // `geometry` ("": the mesh's own).
    void DrawInstance(const Batch& batch, const String& mesh, SceneGraph::Node* parent, int depth,
                      const String& geometry = String());
    SceneGraph::Node* Insert(SceneGraph::Node* parent, SceneGraph::Node* node, const char* message, int& depth);
    // A new controller for the values (one reference for the caller). `key` finds the channels
    // that animate it; `matrix` says the channels address a row-major matrix.
    SceneGraph::Controller* ControllerFor(const Array<float>& values, const String& key, bool matrix);
    SceneGraph::Camera* BuildCamera(const Camera& camera);
    SceneGraph::Light* BuildLight(const Light& light);
    SceneGraph::Controller* TransparencyOf(const Effect& effect);
    // Empty when the texture was skipped.
    SceneGraph::TextureResource LoadTexture(const Effect& effect, const String& reference);

    Parser& parser;
    const Document& document;
    ResourceProxy* proxy;
    String folder;
    Managed<Utils::Scene> scene;
    // Channel positions by target path.
    std::unordered_map<String, std::vector<int>, StringBytesHash> channels;
    // The parts, one geometry per submesh, of the meshes of several materials, by geometry id.
    std::unordered_map<String, std::vector<Utils::Scene::GeometryResource>, StringBytesHash> parts;
    // The document nodes being built, outermost first: instance_node may not lead back to one.
    std::vector<const Node*> building;
    int64_t treeNodes = 0;
    bool skinnedNoted = false;
    SkinBuilder skins;
    // The skin instances met in the tree, drawn below skeleton nodes after it.
    std::vector<const Batch*> skinned;
    // Interpolations the engine runs as LINEAR, noted once each.
    std::unordered_set<String, StringBytesHash> unknownInterpolations;
    // The channel targets that met a transformation or attribute of the scene.
    std::unordered_set<String, StringBytesHash> animatedKeys;
};

}  // namespace Nimbrel::Utils::Loaders::COLLADA
