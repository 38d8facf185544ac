#pragma once
// Gltf::SceneBuilder: turns a parsed glTF model into a Utils::Scene.
//
// Geometry. Every triangle primitive of every mesh becomes a geometry of its own (named
// "mesh<m>/<p>"), so that each draws with its own material: triangle strips and fans become
// triangle lists, primitives without indices get 0, 1, 2, ... Points and lines are skipped
// with a line in the import log. Attributes, read as floats into vertex streams:
//   POSITION N_POSITION (3)   NORMAL N_NORMAL (3)   TANGENT N_TANGENT (4)
//   TEXCOORD_0..7 N_TEXCOORD0..7 (2; v turned into 1 - v, as the engine's images start at the
//   bottom row)   COLOR_0 N_COLOR (3 or 4)   JOINTS_0 N_BLENDINDICES (4)   WEIGHTS_0
//   N_BLENDWEIGHTS (4).
// Other attributes (COLOR_1, JOINTS_1, application-specific ones) are skipped with a log line.
// JOINTS_n and WEIGHTS_n are reduced to four influences a vertex, N_BLENDINDICES (4) and
// N_BLENDWEIGHTS (4), and skins become skeleton and bone nodes: see SkinBuilder.
//
// Materials ("material<i>", and "default" for primitives without one) map onto the engine's
// material parameters, which the Cg programs read under these names:
//   Diffuse, DiffuseMap            base colour factor (rgb) and base colour texture
//   Transparency, TransparencyMap  base colour factor's alpha (1 opaque); the base colour
//                                  texture, component alpha
//   Shininess, ShininessMap        roughness factor; the metallic-roughness texture, green
//   Reflectivity, ReflectivityMap  metallic factor; the metallic-roughness texture, blue
//   Normal, NormalMap              (normal scale, normal scale, 1); the normal texture
//   Emission, EmissionMap          emissive factor (times KHR_materials_emissive_strength's
//                                  strength); the emissive texture
//   Displacement, DisplacementMap  occlusion strength; the occlusion texture, red
//   Reflection                     (alpha mode: 0 OPAQUE, 1 MASK, 2 BLEND; alpha cutoff;
//                                  double-sided 1 or 0)
// A material without a texture of a kind gives that parameter its factor alone. Textures
// load through the proxy: image files relative to the document's folder (shared by every
// material that uses them), embedded images (data: URIs and buffer views) from their bytes.
// Only PNG and JPEG images are read; a texture that does not load is skipped with a log line
// naming the image. A texture's sampler gives its wrap (MIRRORED_REPEAT as REPEAT, with a log
// line) and filters. The engine's programs read every map at N_TEXCOORD0, so a material's
// texture coordinates are applied at import: when its first texture (in the order above) reads
// a set other than 0 or has a KHR_texture_transform (offset, rotation, scale, texCoord), every
// primitive drawn with it gets that set, transformed, as N_TEXCOORD0 (its TEXCOORD_0 stays
// nowhere then; the other sets stay at their places). A later texture of the material that
// reads other coordinates draws with the first one's (a log line says so); a primitive without
// the set keeps its coordinates (a log line too); a malformed transform throws.
//
// Animation. Every channel on a node's translation, rotation or scale becomes a controller
// ("animation<a>/<c>" in the scene's table) evaluated at the render state's time in seconds:
// LINEAR, STEP and CUBICSPLINE samplers, rotations interpolated on the sphere (see
// KeyedController). A node with animated paths becomes a TranslateNode, a RotateNode (axis and
// angle) and a ScaleNode, each taking its animation or the node's constant value. Every
// animation of the file plays at once, from time 0; when several channels drive one path the
// last in the file wins (with a log line). Animations of nodes given by a matrix are skipped
// with a log line.
//
// Morph targets. A primitive's targets (POSITION, NORMAL and TANGENT deltas, three floats a
// vertex; other attributes skipped with a log line) become its geometry's MorphTargets, and a
// node drawing a mesh with targets draws it below a MorphNode whose weights are the node's
// weights channel (one weight a target, at most 16), else the node's weights, else the mesh's,
// else 0. Every primitive of a mesh must have as many targets, and the mesh's weights, the
// node's and the channel's keys as many weights as there are targets; deltas must be finite
// and as many as the vertices. The engine's programs do not blend the deltas yet: a morphed
// mesh draws in its base pose.
//
// Cameras and lights. A node's camera becomes a CameraNode: perspective cameras give xfov (the
// horizontal field of view in degrees, from yfov and the aspect ratio, 4:3 when the file gives
// none), aspect, znear and zfar (1000 for an infinite one); orthographic cameras give xfov 0,
// their magnification xmag (half the view's width), aspect xmag / ymag (so the view's half
// height is ymag), znear and zfar; a magnification of zero throws. A node's KHR_lights_punctual light becomes a LightNode:
// directional (type 3), point (1) or spot (2); colour times intensity; attenuation constant 1
// for directional lights, quadratic 1 (the inverse square) for the others; range as
// far_attenuation_end; a spot's outer and inner cone angles (from its axis, in degrees) as
// falloff_angle and falloff_exponent. Both look down the node's -z axis, as in the engine.
//
// Nodes. The default scene (scene 0 when none is named; every node without a parent when the
// file has no scene) becomes the tree under a NameNode named after the scene. A node becomes
// a NameNode of its name (when it has one), its transform (a MatrixNode of its matrix or of
// translation x rotation x scale; none for the identity), its camera and light, and below that
// one ApplyMaterialNode holding a DrawGeometryNode per primitive of its mesh, then its
// children. The scene's up axis is "Y_UP", its unit 1 meter, as glTF defines them, and the
// tree arrives Z up as the engine's scenes do: the scene's NameNode holds a MatrixNode that
// turns the file's y into z and its z into -y, above the file's nodes, which keep their
// transforms and animations as the file gives them. The hint "Axes=file"
// ("ship.glb{Axes=file}") leaves the MatrixNode out and keeps the file's axes.
//
// Everything the builder reads is checked first: indices of accessors, buffer views, meshes,
// materials, textures, images and nodes; vertex indices against the vertex count; a node met
// twice (a cycle or a node with two parents) and trees deeper than MaxTreeDepth throw. Binary
// data is read through the AccessorReader. Internal to the glTF loader.

#include "core/Array.h"
#include "core/Managed.h"
#include "core/String.h"
#include "utils/MorphTargets.h"
#include "utils/ResourceProxy.h"
#include "utils/Scene.h"
#include "utils/loaders/gltf/AccessorReader.h"
#include "utils/loaders/gltf/SkinBuilder.h"
#include "utils/loaders/gltf/TinyGltf.h"
#include "utils/scenegraph/Camera.h"
#include "utils/scenegraph/Light.h"
#include "utils/scenegraph/Material.h"
#include "utils/scenegraph/MaterialParameters.h"

#include <map>
#include <vector>

namespace Nimbrel::Utils::Loaders::Gltf {

class SceneBuilder {
public:
    static constexpr int MaxTreeDepth = 1024;
    // The deepest nesting of arrays and objects the loader lets tinygltf parse.
    static constexpr int MaxJsonDepth = 256;

    // `folder` is "" or ends in "/"; `budget` limits the values the file's accessors produce.
    SceneBuilder(const tinygltf::Model& model, ResourceProxy* proxy, const String& folder, int64_t budget);
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    // The new scene with one reference for the caller; `log` lines become its import log.
    Utils::Scene* Build(const Array<String>& log);

private:
    // The turn of the file's axes into the engine's (one reference for the caller), or null.
    SceneGraph::Node* AxesNode() const;
    void BuildMaterials();
    // `index` is the material's position in the file (-1 for the default material).
    SceneGraph::Material* BuildMaterial(const tinygltf::Material& material, int index);
    // A texture and how it is sampled.
    struct Texture {
        SceneGraph::TextureResource resource;  // empty when skipped (with a log line)
        Graphics::SamplerStateDescriptor sampler;
    };
    Texture LoadTexture(int texture, const char* use, int material);
    // The texture coordinates a material's textures read: a set and a 2 x 3 matrix (columns)
    // that transforms them in glTF's terms, u right and v down the image.
    struct TextureCoordinates {
        int set = 0;
        float matrix[6] = {1, 0, 0, 1, 0, 0};
        bool operator==(const TextureCoordinates& other) const;
    };
    TextureCoordinates CoordinatesOf(int texCoord, const tinygltf::ExtensionMap& extensions, const char* use,
                                     int material);
    SceneGraph::TextureResource LoadImage(int image);
    void BuildMeshes();
    // Null when the primitive draws nothing (with a log line).
    Geometry* BuildPrimitive(int mesh, int primitive);
    void BuildAnimations();
    // Three-component vectors (translation, scale), rotations, or morph weights (1 to 256).
    enum ChannelKind { ChannelVector, ChannelRotation, ChannelWeights };
    // The channel's keys as a controller (one reference for the caller): vectors and weights
    // with LINEAR or STEP keys as a LinearController (a step is two keys at one time), every
    // other as a KeyedController.
    SceneGraph::Controller* BuildChannel(int animation, int channel, ChannelKind kind);
    SceneGraph::Camera* BuildCamera(int index);
    SceneGraph::Light* BuildLight(int index);
    void BuildNode(int index, SceneGraph::Node* parent, int depth);
    // An ApplyMaterialNode holding a DrawGeometryNode for each drawn primitive of the mesh,
    // below a MorphNode of the node's weights when the mesh has morph targets.
    void AddMeshDraws(SceneGraph::Node* parent, int node, int mesh, int depth);
    // The morph node of the node's weights for its mesh (one reference for the caller).
    SceneGraph::Node* MorphWeightsOf(int node, int mesh);
    // The primitive's morph targets (one reference for the caller).
    MorphTargets* ReadTargets(const tinygltf::Primitive& primitive, const String& where, size_t vertexCount);
    SceneGraph::Node* Insert(SceneGraph::Node* parent, SceneGraph::Node* node, int& depth);

    const tinygltf::Model& model;
    ResourceProxy* proxy;
    String folder;
    AccessorReader reader;
    SkinBuilder skins;
    // Nodes that draw a mesh with a skin: drawn below skeleton nodes after the tree.
    struct SkinnedMesh {
        int node, skin, mesh;
    };
    std::vector<SkinnedMesh> skinnedMeshes;
    Managed<Utils::Scene> scene;
    Array<String> log;
    // Per mesh, per primitive: its geometry (empty when skipped) and material.
    std::vector<std::vector<Utils::Scene::GeometryResource>> geometries;
    std::vector<Managed<SceneGraph::Material>> materials;
    // Per material, what its textures read.
    std::vector<TextureCoordinates> coordinates;
    Managed<SceneGraph::Material> defaultMaterial;
    std::map<int, SceneGraph::TextureResource> images;
    std::vector<bool> built;
    // Per mesh, the number of morph targets of each of its primitives.
    std::vector<int> meshTargets;
    // The animated paths of a node: translation, rotation, scale, and its morph weights.
    struct NodeAnimation {
        Managed<SceneGraph::Controller> paths[3];
        Managed<SceneGraph::Controller> weights;
    };
    std::map<int, NodeAnimation> animations;
};

}  // namespace Nimbrel::Utils::Loaders::Gltf
