/*
 * Turns a parsed tinygltf model into an engine Utils::Scene. Materials, skins, meshes and
 * animations are built first into tables indexed by their glTF index. The node tree is then walked
 * from the chosen scene's roots, looking those tables up. Several members carry state from one
 * step to the next: coordinates holds each material's texture-coordinate choice for
 * BuildPrimitive, animations maps a node index to the controllers BuildNode consumes,
 * skinnedMeshes defers skinned draws until the tree is complete, and log gathers every message for
 * the scene's import log. A malformed file throws Exception naming the object at fault, while
 * content the engine does not draw is logged and skipped.
 */
#include "utils/loaders/gltf/SceneBuilder.h"

#include "core/Exception.h"
#include "graphics/Device.h"
#include "graphics/VertexSemantics.h"
#include "io/Buffer.h"
#include "utils/BufferStream.h"
#include "utils/Geometry.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/KeyedController.h"
#include "utils/scenegraph/LinearController.h"
#include "utils/scenegraph/MorphNode.h"
#include "utils/scenegraph/NameNode.h"
#include "utils/scenegraph/TargetNodes.h"
#include "utils/scenegraph/TransformNodes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace Nimbrel::Utils::Loaders::Gltf {

namespace gltf_builder_detail {

using namespace SceneGraph;

// An attribute the engine keeps: its vertex semantic and the components it must have (the
// colour takes 3 or 4).
struct AttributeKind {
    int semantic;
    // 0 stands for either 3 or 4 components, as the fit test in BuildPrimitive reads it; every
    // other kind needs exactly this count.
    int components;
};

// Matches the name exactly against the four fixed names, then accepts texture sets by their single
// digit. Any other name, such as COLOR_1 or TEXCOORD_10, returns false and leaves kind untouched,
// so the caller logs it as not read.
bool FindAttributeKind(const std::string& name, AttributeKind& kind)
{
    static const struct {
        const char* name;
        AttributeKind kind;
    } kinds[] = {
        {"POSITION", {Graphics::SemanticPosition, 3}},   {"NORMAL", {Graphics::SemanticNormal, 3}},
        {"TANGENT", {Graphics::SemanticTangent, 4}},     {"COLOR_0", {Graphics::SemanticColor, 0}},
    };
    for (const auto& known : kinds) {
        if (name == known.name) {
            kind = known.kind;
            return true;
        }
    }
    // Exactly ten characters with a digit from 0 to 7 at the end: TEXCOORD_3 gives
    // SemanticTexCoord0 + 3 with 2 components, while TEXCOORD_8 and TEXCOORD_10 fall through.
    if (name.size() == 10 && name.compare(0, 9, "TEXCOORD_") == 0 && name[9] >= '0' && name[9] <= '7') {
        kind = {Graphics::SemanticTexCoord0 + (name[9] - '0'), 2};
        return true;
    }
    return false;
}

// Element i as a float, or fallback when the vector is too short or the element is NaN or
// infinite. An empty baseColorFactor therefore reads as 1, 1, 1, 1, and an empty translation reads
// as 0, 0, 0.
float Factor(const std::vector<double>& values, size_t i, float fallback)
{
    return i < values.size() && std::isfinite(values[i]) ? float(values[i]) : fallback;
}

// The controller's component count is the list's length, so {r, g, b} gives a three-component
// constant.
Controller* Constant(std::initializer_list<float> values)
{
    return new ConstantController(int(values.size()), values.begin());
}

// A parameter of the values over the texture (when it holds one), read from its component.
template <class P, class Texture>
void AddParameter(Material& material, std::initializer_list<float> values, const Texture& texture,
                  TextureComponent component = TextureComponentNone)
{
    // The constant is built in both cases. Without a texture it is the parameter's value; with a
    // texture it is set as the parameter's controller beside the texture and its sampler.
    Managed<Controller> controller(Constant(values));
    Managed<MaterialParameter> parameter;
    if (texture.resource.IsEmpty()) {
        parameter.Set(new P(controller.Get()));
    } else {
        parameter.Set(new P(texture.resource));
        parameter->SetController(controller.Get());
        parameter->SetSampler(texture.sampler);
        // Only parameters that are SceneGraph::Value take a component. This is how Transparency
        // reads alpha, Shininess green and Reflectivity blue from a texture they share with
        // another parameter.
        if (auto* value = dynamic_cast<SceneGraph::Value*>(parameter.Get()))
            value->SetComponent(component);
    }
    material.AddParameter(parameter.Get());
}

// Column-major translation x rotation (unit quaternion x, y, z, w) x scale, glTF's node transform.
void ComposeTransform(const float t[3], const float q[4], const float s[3], float m[16])
{
    // r is the rotation matrix stored column by column: r[0..2] is the first column. For the
    // identity quaternion (0, 0, 0, 1) the diagonal is exactly 1 and every other entry is exactly
    // 0.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float r[9] = {
        1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
        2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
        2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y),
    };
    // Each rotation column is multiplied by the scale along its axis, which is R x S. Column c
    // lands in m[4c .. 4c + 2].
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m[column * 4 + row] = r[column * 3 + row] * s[column];
    // The fourth row of the first three columns is zero and column 3 holds the translation,
    // completing T x R x S.
    m[3] = m[7] = m[11] = 0;
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    m[15] = 1;
}

// Exact comparison; the diagonal is i = 0, 5, 10, 15, the indices with i % 5 == 0. A node with no
// transform members composes to exactly this matrix, so it gets no MatrixNode.
bool IsIdentity(const float m[16])
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return false;
    return true;
}

bool IsDataUri(const std::string& uri)
{
    // Case-sensitive. A string shorter than five characters compares unequal, so an empty uri is
    // not a data URI.
    return uri.compare(0, 5, "data:") == 0;
}

// %XX escapes of a URI replaced by their bytes.
String PercentDecoded(const std::string& uri)
{
    // A % is decoded only when two hex digits follow it. "a%20b" becomes "a b", while a trailing
    // "a%2" is kept as written because i + 2 is not below its size.
    std::string text;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            // Two hex digits in base 16 always parse, giving a byte from 0 to 255.
            text += char(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += uri[i];
        }
    }
    return String(text.c_str());
}

bool EndsWithIgnoringCase(const std::string& text, const char* suffix)
{
    // The suffix must be written in lower case, since only the text is lowered; every caller
    // passes a lower-case extension.
    size_t length = std::strlen(suffix);
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - length + i])) != suffix[i])
            return false;
    return true;
}

bool IsPngOrJpeg(const unsigned char* bytes, size_t size)
{
    static const unsigned char png[] = {0x89, 'P', 'N', 'G'};
    static const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF};
    // Only the leading signature bytes are compared. The size tests keep memcmp within the data,
    // so an image of fewer than three bytes matches neither format.
    return (size >= 4 && std::memcmp(bytes, png, 4) == 0) || (size >= 3 && std::memcmp(bytes, jpeg, 3) == 0);
}

String OneLine(const String& text)
{
    // Trims the message and turns each newline into a space, so a multi-line loader error becomes
    // a single log entry.
    String line = text.Trim();
    for (int i = 0; i < line.Length(); ++i)
        if (line[i] == '\n')
            line.SetChar(i, ' ');
    return line;
}

// A member of KHR_texture_transform: `count` finite numbers (a number alone when `count` is 1),
// or false when it is there but is not so.
bool ReadNumbers(const tinygltf::Value& object, const char* member, int count, float* out)
{
    // An absent member leaves the caller's default in out and counts as read.
    if (!object.Has(member))
        return true;
    const tinygltf::Value& value = object.Get(member);
    // Values larger than 1e30 in magnitude are refused along with non-finite ones, which keeps the
    // cast to float within range.
    auto read = [](const tinygltf::Value& number, float& to) {
        if (!number.IsNumber() || !std::isfinite(number.GetNumberAsDouble()) ||
            std::abs(number.GetNumberAsDouble()) > 1e30)
            return false;
        to = float(number.GetNumberAsDouble());
        return true;
    };
    // rotation and texCoord are single numbers; offset and scale must be arrays of exactly count
    // elements.
    if (count == 1)
        return read(value, out[0]);
    if (!value.IsArray() || value.ArrayLen() != size_t(count))
        return false;
    for (int i = 0; i < count; ++i)
        if (!read(value.Get(i), out[i]))
            return false;
    return true;
}

String Quoted(const std::string& name)
{
    // A suffix for log labels: empty when there is no name, otherwise e.g. " ('wood.png')".
    return name.empty() ? String() : String(" ('") + name.c_str() + "')";
}

}  // namespace gltf_builder_detail

using namespace gltf_builder_detail;

// skins is handed the model and reader. budget bounds what reader may allocate, and ReadTargets
// charges it further for morph deltas.
SceneBuilder::SceneBuilder(const tinygltf::Model& model, ResourceProxy* proxy, const String& folder, int64_t budget)
    : model(model), proxy(proxy), folder(folder), reader(model, budget), skins(model, reader)
{
}

Utils::Scene* SceneBuilder::Build(const Array<String>& parserLog)
{
    // The parser's messages come first in the log, and everything the build adds follows them.
    log = parserLog;
    scene.Set(new Utils::Scene());
    BuildMaterials();
    skins.Read();
    BuildMeshes();
    BuildAnimations();

    // A negative defaultScene means the file named none; the first scene is then used. With no
    // scenes at all, sceneIndex stays negative and the parentless nodes become the roots.
    int sceneIndex = model.defaultScene;
    if (sceneIndex < 0 && !model.scenes.empty())
        sceneIndex = 0;
    if (sceneIndex >= 0 && size_t(sceneIndex) >= model.scenes.size())
        throw Exception(String::Format("Scene %d does not exist", sceneIndex));
    // built marks each node as it is placed, so BuildNode refuses a node reached twice, whether
    // through a shared child or a cycle.
    built.assign(model.nodes.size(), false);
    std::vector<int> roots;
    String rootName = "scene";
    if (sceneIndex >= 0) {
        const tinygltf::Scene& chosen = model.scenes[size_t(sceneIndex)];
        rootName = chosen.name.empty() ? String::Format("scene%d", sceneIndex) : String(chosen.name.c_str());
        roots = chosen.nodes;
        for (size_t s = 0; s < model.scenes.size(); ++s)
            if (int(s) != sceneIndex)
                log.Add(String::Format("Scene %zu is not the default scene and is not drawn", s));
    } else {
        // Out-of-range child indices are ignored when finding roots; BuildNode refuses them when
        // the walk reaches them.
        std::vector<bool> child(model.nodes.size(), false);
        for (const tinygltf::Node& node : model.nodes)
            for (int index : node.children)
                if (index >= 0 && size_t(index) < child.size())
                    child[size_t(index)] = true;
        for (size_t n = 0; n < model.nodes.size(); ++n)
            if (!child[n])
                roots.push_back(int(n));
        if (!model.nodes.empty())
            log.Add("The file names no scene: every node without a parent is drawn");
    }
    Managed<SceneGraph::Node> root(new SceneGraph::NameNode(rootName));
    SceneGraph::Node* top = root.Get();
    // When the axes node exists it sits between the root and the file's nodes. The starting depth
    // is therefore 1 under the bare root and 2 under the axes node.
    if (Managed<SceneGraph::Node> axes(AxesNode()); axes) {
        root->AddChild(axes.Get());
        top = axes.Get();
    }
    for (int index : roots)
        BuildNode(index, top, top == root.Get() ? 1 : 2);
    // After the tree, so that every bone is traversed before the skeletons that read it.
    for (const SkinnedMesh& skinned : skinnedMeshes) {
        // The skeleton hangs from top, not from the node that named the skin, and AddMeshDraws
        // starts its depth count at 3 beneath it.
        Managed<SceneGraph::SkeletonNode> skeleton(skins.BuildSkeleton(skinned.node, skinned.skin, skinned.mesh));
        top->AddChild(skeleton.Get());
        AddMeshDraws(skeleton.Get(), skinned.node, skinned.mesh, 3);
    }
    scene->SetRoot(root.Get());
    scene->SetUpAxis("Y_UP");
    scene->SetUnitMeter(1.0f);
    scene->SetImportLog(log);
    return scene.Detach();
}

// glTF's Y up turned into the engine's Z up (both in metres): the file's x stays, its y becomes
// z and its z becomes -y. Null when the load's hints hold "Axes=file".
SceneGraph::Node* SceneBuilder::AxesNode() const
{
    // With no proxy there are no hints to read, so the axes node is always made.
    if (proxy)
        for (int i = 0; i < proxy->GetHints().Count(); ++i)
            if (proxy->GetHints()[i] == "Axes=file")
                return nullptr;
    // Column-major: the second column, the file's y, is (0, 0, 1) and the third, the file's z, is
    // (0, -1, 0).
    const float matrix[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    Managed<SceneGraph::Controller> constant(new SceneGraph::ConstantController(16, matrix));
    return new SceneGraph::MatrixNode(constant.Get());
}

// ---- materials -------------------------------------------------------------------------------

void SceneBuilder::BuildMaterials()
{
    // One entry per material is made before any is built, because BuildMaterial writes its own
    // slot by index.
    coordinates.assign(model.materials.size(), TextureCoordinates());
    for (size_t m = 0; m < model.materials.size(); ++m) {
        Managed<SceneGraph::Material> material(BuildMaterial(model.materials[m], int(m)));
        // Materials are registered as material0, material1 and so on in file order, and materials
        // keeps them by index for AddMeshDraws.
        scene->AddMaterial(String::Format("material%zu", m), material.Get());
        materials.push_back(material);
    }
}

// Maps glTF's metallic-roughness material onto engine parameters: base colour to Diffuse with its
// alpha to Transparency, roughness to Shininess, metallic to Reflectivity, normal to Normal,
// strengthened emission to Emission and occlusion to Displacement. Alpha mode, cutoff and
// double-sidedness are packed into Reflection. An index of -1 builds the default material and
// records no coordinates.
SceneGraph::Material* SceneBuilder::BuildMaterial(const tinygltf::Material& source, int index)
{
    using namespace SceneGraph;
    const tinygltf::PbrMetallicRoughness& pbr = source.pbrMetallicRoughness;
    // The first texture's coordinates are the material's; a later texture that reads others
    // draws with them too (a log line says so).
    TextureCoordinates chosen;
    const char* chosenBy = nullptr;
    auto texture = [&](const auto& info, const char* use) {
        // A texture with a negative index is absent. It returns an empty Texture and takes no part
        // in choosing coordinates.
        if (info.index < 0)
            return Texture();
        // The coordinates are read before the image loads, so a malformed transform throws even on
        // a texture whose image is later skipped.
        const TextureCoordinates coordinates = CoordinatesOf(info.texCoord, info.extensions, use, index);
        if (!chosenBy) {
            chosen = coordinates;
            chosenBy = use;
        } else if (!(coordinates == chosen)) {
            log.Add(String::Format("Material %d: its %s texture reads other texture coordinates than its %s "
                                   "texture; it is drawn with those",
                                   index, use, chosenBy));
        }
        return LoadTexture(info.index, use, index);
    };
    // The alpha mode travels as a float: 0 for OPAQUE, 1 for MASK, 2 for BLEND. Any other string
    // throws.
    float alphaMode = 0;
    if (source.alphaMode == "MASK")
        alphaMode = 1;
    else if (source.alphaMode == "BLEND")
        alphaMode = 2;
    else if (source.alphaMode != "OPAQUE")
        throw Exception(String::Format("Material %d: unknown alpha mode '%s'", index, source.alphaMode.c_str()));

    Managed<Material> material(new Material());
    const std::vector<double>& base = pbr.baseColorFactor;
    // baseTexture serves two parameters: Diffuse reads its colour and Transparency its alpha, each
    // with its own factor from baseColorFactor.
    const Texture baseTexture = texture(pbr.baseColorTexture, "base colour");
    AddParameter<Diffuse>(*material, {Factor(base, 0, 1), Factor(base, 1, 1), Factor(base, 2, 1)}, baseTexture);
    AddParameter<Transparency>(*material, {Factor(base, 3, 1)}, baseTexture, TextureComponentAlpha);
    const Texture metallicRoughness = texture(pbr.metallicRoughnessTexture, "metallic-roughness");
    // Roughness and metallic share one texture, read from its green and blue channels
    // respectively.
    AddParameter<Shininess>(*material, {float(pbr.roughnessFactor)}, metallicRoughness, TextureComponentGreen);
    AddParameter<Reflectivity>(*material, {float(pbr.metallicFactor)}, metallicRoughness, TextureComponentBlue);
    // The normal scale applies to x and y only; z keeps 1.
    const float normalScale = float(source.normalTexture.scale);
    AddParameter<Normal>(*material, {normalScale, normalScale, 1}, texture(source.normalTexture, "normal"));
    const std::vector<double>& emissive = source.emissiveFactor;
    float strength = 1;
    // The strength applies only when the extension is an object holding a numeric
    // emissiveStrength. It multiplies each factor: emissive (1, 0.5, 0) at strength 4 becomes (4,
    // 2, 0).
    auto extension = source.extensions.find("KHR_materials_emissive_strength");
    if (extension != source.extensions.end() && extension->second.IsObject() &&
        extension->second.Get("emissiveStrength").IsNumber())
        strength = float(extension->second.Get("emissiveStrength").GetNumberAsDouble());
    AddParameter<Emission>(*material,
                           {Factor(emissive, 0, 0) * strength, Factor(emissive, 1, 0) * strength,
                            Factor(emissive, 2, 0) * strength},
                           texture(source.emissiveTexture, "emissive"));
    // Occlusion is carried in Displacement, with its strength as the value and the texture's red
    // channel.
    AddParameter<Displacement>(*material, {float(source.occlusionTexture.strength)},
                               texture(source.occlusionTexture, "occlusion"), TextureComponentRed);
    // Reflection carries three settings and no texture: the alpha mode code, the cutoff, and 1 for
    // double-sided. MASK with cutoff 0.5, single-sided, gives (1, 0.5, 0).
    AddParameter<Reflection>(*material, {alphaMode, float(source.alphaCutoff), source.doubleSided ? 1.0f : 0.0f},
                             Texture());
    // The default material, index -1, has no slot; primitives without a material use plain
    // coordinates in BuildPrimitive instead.
    if (index >= 0)
        coordinates[size_t(index)] = chosen;
    return material.Detach();
}

bool SceneBuilder::TextureCoordinates::operator==(const TextureCoordinates& other) const
{
    // Exact float comparison of the set and the six matrix entries, so two transforms that differ
    // only by rounding count as different and produce a log line.
    return set == other.set && std::equal(matrix, matrix + 6, other.matrix);
}

// KHR_texture_transform: the coordinates scaled, turned counter-clockwise by the rotation in
// radians (u' = u cos r + v sin r, v' = v cos r - u sin r, as u runs right and v down the
// image) and moved by the offset; its texCoord, when there, replaces the texture's.
SceneBuilder::TextureCoordinates SceneBuilder::CoordinatesOf(int texCoord, const tinygltf::ExtensionMap& extensions,
                                                             const char* use, int material)
{
    TextureCoordinates coordinates;
    coordinates.set = texCoord;
    auto found = extensions.find("KHR_texture_transform");
    if (found != extensions.end()) {
        const tinygltf::Value& transform = found->second;
        // The extension's members default to no offset, no rotation, unit scale, and the texture's
        // own set.
        float offset[2] = {0, 0}, rotation = 0, scale[2] = {1, 1}, set = float(texCoord);
        // Any member that is present with the wrong shape throws. texCoord must be a whole number
        // from 0 to 1e6, so 1.5 or -1 is refused.
        if (!transform.IsObject() || !ReadNumbers(transform, "offset", 2, offset) ||
            !ReadNumbers(transform, "rotation", 1, &rotation) || !ReadNumbers(transform, "scale", 2, scale) ||
            !ReadNumbers(transform, "texCoord", 1, &set) || set != std::floor(set) || set < 0 || set > 1e6f)
            throw Exception(
                String::Format("Material %d: the texture transform of its %s texture is malformed", material, use));
        const float c = std::cos(rotation), s = std::sin(rotation);
        // u' is (m0, m2, m4)·(u, v, 1) and v' is (m1, m3, m5)·(u, v, 1), the layout BuildPrimitive
        // applies. Rotation 0, scale (2, 2) and offset (0.5, 0) give m = {2, 0, 0, 2, 0.5, 0},
        // mapping (u, v) to (2u + 0.5, 2v).
        const float matrix[6] = {c * scale[0], -s * scale[0], s * scale[1], c * scale[1], offset[0], offset[1]};
        std::copy(matrix, matrix + 6, coordinates.matrix);
        coordinates.set = int(set);
    }
    return coordinates;
}

// Resolves a texture index to its image and its sampler settings. Images are loaded once per image
// index and cached in images, so textures sharing an image share one resource, while each texture
// gets its own sampler descriptor.
SceneBuilder::Texture SceneBuilder::LoadTexture(int texture, const char* use, int material)
{
    // The size_t cast turns a negative index into a huge one, so a single test covers both ends of
    // the range.
    if (size_t(texture) >= model.textures.size())
        throw Exception(String::Format("Material %d: its %s texture %d does not exist", material, use, texture));
    const tinygltf::Texture& source = model.textures[size_t(texture)];
    if (source.source < 0) {
        log.Add(String::Format("Texture %d names no image the engine reads; material %d's %s texture skipped", texture,
                               material, use));
        return Texture();
    }
    if (size_t(source.source) >= model.images.size())
        throw Exception(String::Format("Texture %d: image %d does not exist", texture, source.source));
    auto found = images.find(source.source);
    if (found == images.end())
        found = images.emplace(source.source, LoadImage(source.source)).first;
    // Without a sampler, the descriptor keeps its defaults.
    Graphics::SamplerStateDescriptor descriptor;
    if (source.sampler >= 0) {
        if (size_t(source.sampler) >= model.samplers.size())
            throw Exception(String::Format("Texture %d: sampler %d does not exist", texture, source.sampler));
        const tinygltf::Sampler& sampler = model.samplers[size_t(source.sampler)];
        // Only CLAMP_TO_EDGE clamps; REPEAT and MIRRORED_REPEAT both wrap. The mirrored case logs
        // once for each axis that uses it.
        auto address = [&](int wrap) {
            if (wrap == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT)
                log.Add(String::Format("Sampler %d: mirrored repeat is drawn as repeat", source.sampler));
            return wrap == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE ? Graphics::AddressClamp : Graphics::AddressWrap;
        };
        descriptor.addressU = address(sampler.wrapS);
        descriptor.addressV = address(sampler.wrapT);
        // Only NEAREST changes the magnifying filter; any other value leaves the descriptor's
        // default.
        if (sampler.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST)
            descriptor.magFilter = Graphics::FilterPoint;
        // glTF's minifying filters: the filter within a level and the one between levels.
        static const struct {
            int code;
            Graphics::Filter min, mip;
        } minifying[] = {
            {TINYGLTF_TEXTURE_FILTER_NEAREST, Graphics::FilterPoint, Graphics::FilterNone},
            {TINYGLTF_TEXTURE_FILTER_LINEAR, Graphics::FilterLinear, Graphics::FilterNone},
            {TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST, Graphics::FilterPoint, Graphics::FilterPoint},
            {TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST, Graphics::FilterLinear, Graphics::FilterPoint},
            {TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR, Graphics::FilterPoint, Graphics::FilterLinear},
            {TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR, Graphics::FilterLinear, Graphics::FilterLinear},
        };
        // A minFilter code that is not in the table leaves both the min and mip filters at their
        // defaults.
        for (const auto& filter : minifying) {
            if (sampler.minFilter == filter.code) {
                descriptor.minFilter = filter.min;
                descriptor.mipFilter = filter.mip;
            }
        }
    }
    // Copied, not assigned: the handle keeps its descriptor only through a copy.
    return Texture{found->second, descriptor};
}

// An image with a non-data URI is treated as a file under folder and must end in .png, .jpg or
// .jpeg or declare a PNG or JPEG mime type. Otherwise the bytes tinygltf holds, or those of its
// buffer view, are checked by signature and registered with proxy as a stream. Either way the
// image is loaded through proxy, and any refusal or load failure is logged and returns an empty
// resource instead of throwing.
SceneGraph::TextureResource SceneBuilder::LoadImage(int index)
{
    const tinygltf::Image& image = model.images[size_t(index)];
    // The image is named by its name, or by its uri when it has none, e.g. "Image 2 ('wood.png')".
    const String label = String::Format("Image %d", index) + Quoted(image.name.empty() ? image.uri : image.name);
    String descriptor;
    if (!image.uri.empty() && !IsDataUri(image.uri)) {
        if (!EndsWithIgnoringCase(image.uri, ".png") && !EndsWithIgnoringCase(image.uri, ".jpg") &&
            !EndsWithIgnoringCase(image.uri, ".jpeg") && image.mimeType != "image/png" &&
            image.mimeType != "image/jpeg") {
            log.Add(label + " skipped: only PNG and JPEG images are read");
            return SceneGraph::TextureResource();
        }
        // Percent-decoded so that "my%20wood.png" is looked up as "my wood.png"; folder is
        // prefixed exactly as given.
        descriptor = folder + PercentDecoded(image.uri);
    } else {
        const unsigned char* bytes = image.image.data();
        size_t size = image.image.size();
        // When the image names a buffer view, reader supplies that view's bytes and size in place
        // of image.image.
        if (image.bufferView >= 0)
            bytes = reader.BufferViewBytes(image.bufferView, size);
        if (!IsPngOrJpeg(bytes, size)) {
            log.Add(label + " skipped: only PNG and JPEG images are read");
            return SceneGraph::TextureResource();
        }
        // The image services read streams the proxy hands out; the embedded bytes become one
        // under a descriptor of their own.
        Managed<IO::Buffer> buffer(new IO::Buffer(int64_t(size)));
        std::memcpy(buffer->Data(), bytes, size);
        Managed<BufferStream> stream(new BufferStream(buffer.Get()));
        // The descriptor returned by proxy->Add is the one the TextureResource below loads the
        // stream by.
        descriptor = proxy->Add(ResourceType::InputStream, stream.Get());
    }
    try {
        // The material keeps the texture and its descriptor but not the proxy: the proxy
        // caches the scene, and a handle holding the proxy would close a cycle.
        SceneGraph::TextureResource loaded(proxy, descriptor);
        return SceneGraph::TextureResource::WithoutProxy(loaded.Get(), descriptor);
    } catch (const Exception& error) {
        // Any Exception raised while loading becomes a single log line after the label.
        log.Add(label + " skipped: " + OneLine(error.GetMessage()));
        return SceneGraph::TextureResource();
    }
}

// ---- geometry --------------------------------------------------------------------------------

void SceneBuilder::BuildMeshes()
{
    // Both tables are indexed by mesh. geometries[m] gets one handle per primitive, empty for a
    // skipped primitive, so AddMeshDraws can index it by primitive number.
    geometries.resize(model.meshes.size());
    meshTargets.assign(model.meshes.size(), 0);
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        const tinygltf::Mesh& mesh = model.meshes[m];
        // Every primitive must have as many morph targets as primitive 0, because AddMeshDraws
        // puts a single MorphNode with one set of weights over all of a mesh's draws.
        for (size_t p = 0; p < mesh.primitives.size(); ++p)
            if (mesh.primitives[p].targets.size() != mesh.primitives[0].targets.size())
                throw Exception(String::Format("Mesh %zu: primitive %zu has %zu morph targets, primitive 0 %zu", m,
                                               p, mesh.primitives[p].targets.size(),
                                               mesh.primitives[0].targets.size()));
        const size_t targets = mesh.primitives.empty() ? 0 : mesh.primitives[0].targets.size();
        if (targets > size_t(MorphTargets::MaxTargets))
            throw Exception(String::Format("Mesh %zu: %zu morph targets, more than the %d a morph takes", m, targets,
                                           MorphTargets::MaxTargets));
        // Mesh-level weights, when given, must number exactly one per target.
        if (!mesh.weights.empty() && mesh.weights.size() != targets)
            throw Exception(
                String::Format("Mesh %zu: %zu weights for %zu morph targets", m, mesh.weights.size(), targets));
        meshTargets[m] = int(targets);
        for (size_t p = 0; p < model.meshes[m].primitives.size(); ++p) {
            // BuildPrimitive returns null for a primitive it skips; that primitive's slot then
            // keeps an empty handle.
            Managed<Geometry> geometry(BuildPrimitive(int(m), int(p)));
            Utils::Scene::GeometryResource handle;
            if (geometry) {
                handle = Utils::Scene::GeometryResource(geometry.Get());
                scene->AddGeometry(String::Format("mesh%zu/%zu", m, p), handle);
            }
            geometries[m].push_back(handle);
        }
    }
}

// Builds one primitive into a device Geometry. It reads each kept attribute as float streams,
// appends skin influences, writes the material's transformed texture coordinates to TEXCOORD_0 and
// flips v in every set. Strips and fans are unrolled into a triangle list. It then creates one
// vertex buffer per stream, a 16- or 32-bit index buffer and a single triangle sub-mesh. It
// returns null, after a log line, when the primitive draws nothing.
Geometry* SceneBuilder::BuildPrimitive(int meshIndex, int primitiveIndex)
{
    const tinygltf::Primitive& primitive = model.meshes[size_t(meshIndex)].primitives[size_t(primitiveIndex)];
    const String where = String::Format("Mesh %d primitive %d", meshIndex, primitiveIndex);
    // Points and lines are logged and skipped, the three triangle modes continue, and any other
    // mode throws.
    switch (primitive.mode) {
    case TINYGLTF_MODE_POINTS: log.Add(where + ": points are not drawn, skipped"); return nullptr;
    case TINYGLTF_MODE_LINE:
    case TINYGLTF_MODE_LINE_LOOP:
    case TINYGLTF_MODE_LINE_STRIP: log.Add(where + ": lines are not drawn, skipped"); return nullptr;
    case TINYGLTF_MODE_TRIANGLES:
    case TINYGLTF_MODE_TRIANGLE_STRIP:
    case TINYGLTF_MODE_TRIANGLE_FAN: break;
    default: throw Exception(where + String::Format(": unknown mode %d", primitive.mode));
    }
    if (primitive.material >= 0 && size_t(primitive.material) >= model.materials.size())
        throw Exception(where + String::Format(": material %d does not exist", primitive.material));
    auto position = primitive.attributes.find("POSITION");
    if (position == primitive.attributes.end()) {
        log.Add(where + ": no POSITION attribute, skipped");
        return nullptr;
    }
    // POSITION's element count is the geometry's vertex count, and every other attribute must
    // match it.
    const size_t vertexCount = reader.GetAccessor(position->second).count;
    // Sixteen floats a vertex must fit a device buffer's signed byte count.
    if (vertexCount > size_t(INT32_MAX / 64))
        throw Exception(where + String::Format(": %zu vertices are too many", vertexCount));

    struct Stream {
        int semantic;
        int components;
        std::vector<float> values;
    };
    std::vector<Stream> streams;
    for (const auto& [name, accessor] : primitive.attributes) {
        AttributeKind kind;
        // Joint and weight attributes are skipped here; skins.ReadInfluences reads them together
        // below.
        if (SkinBuilder::IsInfluence(name))
            continue;
        if (!FindAttributeKind(name, kind)) {
            log.Add(where + ": attribute " + name.c_str() + " is not read");
            continue;
        }
        const int components = reader.ComponentCount(accessor);
        // COLOR_0 accepts 3 or 4 components; every other kind needs its exact count, so a
        // two-component NORMAL throws.
        const bool fits = kind.components == 0 ? (components == 3 || components == 4) : components == kind.components;
        if (!fits)
            throw Exception(String::Format("Accessor %d: %d components do not fit attribute %s of ", accessor,
                                           components, name.c_str()) +
                            where);
        if (reader.GetAccessor(accessor).count != vertexCount)
            throw Exception(String::Format("Accessor %d: attribute %s holds %zu elements, POSITION %zu, in ", accessor,
                                           name.c_str(), reader.GetAccessor(accessor).count, vertexCount) +
                            where);
        Stream stream{kind.semantic, components, {}};
        reader.ReadFloats(accessor, stream.values);
        streams.push_back(std::move(stream));
    }
    if (std::vector<float> joints, weights;
        skins.ReadInfluences(meshIndex, primitive, where, vertexCount, joints, weights, log)) {
        streams.push_back(Stream{Graphics::SemanticBlendIndices, 4, std::move(joints)});
        streams.push_back(Stream{Graphics::SemanticBlendWeights, 4, std::move(weights)});
    }
    // The material's textures read N_TEXCOORD0: their set, transformed, goes there.
    const TextureCoordinates plain;
    // A primitive without a material compares against default coordinates, so it needs no rewrite.
    const TextureCoordinates& textures = primitive.material >= 0 ? coordinates[size_t(primitive.material)] : plain;
    if (!(textures == plain)) {
        auto streamOf = [&](int set) {
            for (Stream& stream : streams)
                if (stream.semantic == Graphics::SemanticTexCoord0 + set)
                    return &stream;
            return static_cast<Stream*>(nullptr);
        };
        // Sets 8 and above have no stream, because only TEXCOORD_0 to TEXCOORD_7 are read.
        const Stream* read = textures.set < 8 ? streamOf(textures.set) : nullptr;
        if (!read) {
            log.Add(where + String::Format(": its material's textures read TEXCOORD_%d, which it does not have",
                                           textures.set));
        } else {
            const float* m = textures.matrix;
            std::vector<float> moved(read->values.size());
            // Each (u, v) pair goes through the material's matrix. With set 1 and offset (0.5, 0),
            // a TEXCOORD_1 value (0.2, 0.3) lands in TEXCOORD_0 as (0.7, 0.3).
            for (size_t i = 0; i + 1 < moved.size(); i += 2) {
                const float u = read->values[i], v = read->values[i + 1];
                moved[i] = m[0] * u + m[2] * v + m[4];
                moved[i + 1] = m[1] * u + m[3] * v + m[5];
            }
            // The result replaces TEXCOORD_0, or becomes it when the primitive had none; the
            // source set stays as it was.
            Stream* first = streamOf(0);
            if (!first) {
                streams.push_back(Stream{Graphics::SemanticTexCoord0, 2, {}});
                first = &streams.back();
            }
            first->values = std::move(moved);
        }
    }
    // Every texture set, the rewritten TEXCOORD_0 included, gets v replaced by 1 - v after the
    // transform, so (0.7, 0.3) is stored as (0.7, 0.7).
    for (Stream& stream : streams)
        if (stream.semantic >= Graphics::SemanticTexCoord0 && stream.semantic < Graphics::SemanticTexCoord0 + 8)
            for (size_t i = 1; i < stream.values.size(); i += 2)
                stream.values[i] = 1.0f - stream.values[i];

    std::vector<uint32_t> corners;
    // Each index must be below the vertex count. Without indices, the vertices are taken in order
    // 0, 1, 2 and so on.
    if (primitive.indices >= 0) {
        reader.ReadIndices(primitive.indices, corners);
        for (uint32_t index : corners)
            if (index >= vertexCount)
                throw Exception(String::Format("Accessor %d: index %u is not below the vertex count %zu of ",
                                               primitive.indices, index, vertexCount) +
                                where);
    } else {
        corners.resize(vertexCount);
        for (size_t i = 0; i < vertexCount; ++i)
            corners[i] = uint32_t(i);
    }
    std::vector<uint32_t> triangles;
    // TRIANGLES needs a multiple of three corners. A strip or fan of n corners, with n at least 3,
    // gives n - 2 triangles.
    if (primitive.mode == TINYGLTF_MODE_TRIANGLES) {
        if (corners.size() % 3 != 0)
            throw Exception(where + String::Format(": %zu corners do not make whole triangles", corners.size()));
        triangles = std::move(corners);
    } else if (corners.size() >= 3) {
        triangles.reserve((corners.size() - 2) * 3);
        // The strip 0 1 2 3 gives (0 1 2) and (1 3 2); the fan 0 1 2 3 gives (1 2 0) and (2 3 0).
        for (size_t i = 0; i + 2 < corners.size(); ++i) {
            if (primitive.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
                // Every second triangle of a strip is turned to keep the winding.
                triangles.insert(triangles.end(), {corners[i], corners[i + 1 + i % 2], corners[i + 2 - i % 2]});
            } else {
                triangles.insert(triangles.end(), {corners[i + 1], corners[i + 2], corners[0]});
            }
        }
    }
    // A strip or fan of fewer than three corners, or an empty triangle list, reaches here with
    // nothing to draw.
    if (triangles.empty()) {
        log.Add(where + ": no triangle, skipped");
        return nullptr;
    }
    // At four bytes an index, the index buffer's byte count must fit a signed 32-bit int.
    if (triangles.size() > size_t(INT32_MAX / 4))
        throw Exception(where + String::Format(": %zu corners are too many", triangles.size()));

    Graphics::Device* device = proxy->GetGraphicsDevice();
    Managed<Geometry> geometry(new Geometry(device));
    geometry->SetVertexCount(int(vertexCount));
    Graphics::InputElement elements[Graphics::SemanticSlotCount];
    // Each stream gets its own vertex buffer and input element, and element s reads stream s. The
    // stride is components x 4 bytes, e.g. 12 for POSITION.
    for (size_t s = 0; s < streams.size(); ++s) {
        Graphics::InputElement& element = elements[s];
        element.semantic = streams[s].semantic;
        element.stream = int(s);
        element.components = streams[s].components;
        element.type = Graphics::DataTypeFloat;
        const int size = int(streams[s].values.size() * sizeof(float));
        Managed<Graphics::VertexBuffer> buffer(
            device->CreateVertexBuffer(Graphics::BufferModeStatic, size, streams[s].components * 4));
        if (size > 0)
            buffer->SetData(streams[s].values.data(), 0, size);
        geometry->AddVertexBuffer(buffer.Get());
    }
    Managed<Graphics::InputLayout> layout(device->CreateInputLayout(elements, int(streams.size())));
    geometry->SetInputLayout(layout.Get());

    const int indexCount = int(triangles.size());
    geometry->SetIndexCount(indexCount);
    Managed<Graphics::IndexBuffer> indices;
    // With at most 65536 vertices every index is at most 65535, so 16 bits suffice and the index
    // buffer halves; beyond that the 32-bit indices are kept.
    if (vertexCount <= 65536) {
        std::vector<uint16_t> shorts(triangles.begin(), triangles.end());
        indices.Set(device->CreateIndexBuffer(Graphics::BufferModeStatic, indexCount * 2, 2));
        indices->SetData(shorts.data(), 0, indexCount * 2);
    } else {
        indices.Set(device->CreateIndexBuffer(Graphics::BufferModeStatic, indexCount * 4, 4));
        indices->SetData(triangles.data(), 0, indexCount * 4);
    }
    geometry->SetIndexBuffer(indices.Get());
    // A single sub-mesh spans every index and the whole vertex range.
    SubMesh subMesh;
    subMesh.firstIndex = 0;
    subMesh.indexCount = indexCount;
    subMesh.minVertex = 0;
    subMesh.maxVertex = int(vertexCount) - 1;
    subMesh.primitive = Graphics::PrimitiveTriangles;
    geometry->AddSubMesh(subMesh);
    if (!primitive.targets.empty()) {
        Managed<MorphTargets> targets(ReadTargets(primitive, where, vertexCount));
        geometry->SetMorphTargets(targets.Get());
    }
    return geometry.Detach();
}

// Gathers the POSITION, NORMAL and TANGENT deltas of every target into one MorphTargets sized
// targets x vertices. Other names are logged and skipped. Each delta accessor must hold three
// floats per vertex with POSITION's count.
MorphTargets* SceneBuilder::ReadTargets(const tinygltf::Primitive& primitive, const String& where, size_t vertexCount)
{
    static const char* const kinds[MorphTargets::KindCount] = {"POSITION", "NORMAL", "TANGENT"};
    // A kind one target gives takes room for every target: charged against the file's budget
    // first, so targets sharing one accessor cannot make the engine allocate more than the
    // file justifies.
    for (int kind = 0; kind < MorphTargets::KindCount; ++kind)
        for (const auto& target : primitive.targets) {
            auto given = target.find(kinds[kind]);
            if (given != target.end()) {
                // Charged once per kind, on the first target that gives it: 4 targets of 1000
                // vertices cost 4 x 1000 x 3 = 12000 for each kind present.
                reader.Spend(given->second, primitive.targets.size() * vertexCount * 3);
                break;
            }
        }
    Managed<MorphTargets> targets(new MorphTargets(int(primitive.targets.size()), int(vertexCount)));
    // One scratch vector serves every accessor this primitive's targets read.
    std::vector<float> deltas;
    for (size_t t = 0; t < primitive.targets.size(); ++t) {
        for (const auto& [name, accessor] : primitive.targets[t]) {
            int kind = 0;
            while (kind < MorphTargets::KindCount && name != kinds[kind])
                ++kind;
            if (kind == MorphTargets::KindCount) {
                log.Add(where + String::Format(": morph target %zu's %s is not read", t, name.c_str()));
                continue;
            }
            // Tangent deltas have no handedness: three components, as positions and normals.
            if (reader.ComponentCount(accessor) != 3 ||
                reader.GetAccessor(accessor).componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
                throw Exception(String::Format("Accessor %d: morph target %zu's %s is not three floats a vertex, in ",
                                               accessor, t, name.c_str()) +
                                where);
            if (reader.GetAccessor(accessor).count != vertexCount)
                throw Exception(String::Format("Accessor %d: morph target %zu's %s holds %zu elements, POSITION %zu, "
                                               "in ",
                                               accessor, t, name.c_str(), reader.GetAccessor(accessor).count,
                                               vertexCount) +
                                where);
            reader.ReadFloats(accessor, deltas);
            // A refusal from SetDeltas is rethrown with the primitive's location in front.
            try {
                targets->SetDeltas(int(t), MorphTargets::Kind(kind), deltas.data());
            } catch (const Exception& error) {
                throw Exception(where + ": " + error.GetMessage());
            }
        }
    }
    return targets.Detach();
}

// ---- animation -------------------------------------------------------------------------------

void SceneBuilder::BuildAnimations()
{
    // A channel's path is identified by its position in this list: 0 translation, 1 rotation, 2
    // scale, 3 weights. Indices 0 to 2 index a node's paths array.
    static const char* const paths[] = {"translation", "rotation", "scale", "weights"};
    for (size_t a = 0; a < model.animations.size(); ++a) {
        const tinygltf::Animation& animation = model.animations[a];
        for (size_t c = 0; c < animation.channels.size(); ++c) {
            const tinygltf::AnimationChannel& channel = animation.channels[c];
            const String where = String::Format("Animation %zu channel %zu", a, c);
            if (channel.target_node < 0) {
                log.Add(where + " targets no node, skipped");
                continue;
            }
            if (size_t(channel.target_node) >= model.nodes.size())
                throw Exception(where + String::Format(": node %d does not exist", channel.target_node));
            int path = 0;
            while (path < 4 && channel.target_path != paths[path])
                ++path;
            if (path == 4) {
                log.Add(where + ": " + channel.target_path.c_str() + " is not animated, skipped");
                continue;
            }
            // Weights controllers are kept per node and matched to a mesh in MorphWeightsOf. A
            // later channel on the same node replaces an earlier one.
            if (path == 3) {
                Managed<SceneGraph::Controller> weights(BuildChannel(int(a), int(c), ChannelWeights));
                scene->AddController(String::Format("animation%zu/%zu", a, c), weights.Get());
                Managed<SceneGraph::Controller>& slot = animations[channel.target_node].weights;
                if (slot)
                    log.Add(where + String::Format(": node %d's weights were animated before; this channel drives them",
                                                   channel.target_node));
                slot = weights;
                continue;
            }
            // A node given by a matrix has no translation, rotation or scale for the channel to
            // drive, so the channel is skipped.
            if (!model.nodes[size_t(channel.target_node)].matrix.empty()) {
                log.Add(where + String::Format(": node %d is given by a matrix, skipped", channel.target_node));
                continue;
            }
            Managed<SceneGraph::Controller> controller(
                BuildChannel(int(a), int(c), path == 1 ? ChannelRotation : ChannelVector));
            // Every built controller is added to the scene as animation<a>/<c>, even one that a
            // later channel displaces from the node's slot.
            scene->AddController(String::Format("animation%zu/%zu", a, c), controller.Get());
            Managed<SceneGraph::Controller>& slot = animations[channel.target_node].paths[path];
            if (slot)
                log.Add(where + String::Format(": node %d's %s was animated before; this channel drives it",
                                               channel.target_node, paths[path]));
            slot = controller;
        }
    }
}

// Turns one channel's sampler into a controller. Key times must be finite, non-decreasing scalars,
// and key values have 1, 4 or 3 components for weights, rotation, or translation and scale.
// CUBICSPLINE holds three values per key. Non-rotation channels with linear or step interpolation
// become LinearControllers; rotations and cubic splines become KeyedControllers.
SceneGraph::Controller* SceneBuilder::BuildChannel(int animationIndex, int channelIndex, ChannelKind kind)
{
    const bool rotation = kind == ChannelRotation;
    const tinygltf::Animation& animation = model.animations[size_t(animationIndex)];
    const tinygltf::AnimationChannel& channel = animation.channels[size_t(channelIndex)];
    const String where = String::Format("Animation %d sampler %d", animationIndex, channel.sampler);
    if (channel.sampler < 0 || size_t(channel.sampler) >= animation.samplers.size())
        throw Exception(String::Format("Animation %d channel %d: sampler %d does not exist", animationIndex,
                                       channelIndex, channel.sampler));
    const tinygltf::AnimationSampler& sampler = animation.samplers[size_t(channel.sampler)];
    SceneGraph::KeyedController::Interpolation interpolation;
    if (sampler.interpolation == "LINEAR")
        interpolation = SceneGraph::KeyedController::InterpolationLinear;
    else if (sampler.interpolation == "STEP")
        interpolation = SceneGraph::KeyedController::InterpolationStep;
    else if (sampler.interpolation == "CUBICSPLINE")
        interpolation = SceneGraph::KeyedController::InterpolationCubicSpline;
    else
        throw Exception(where + ": unknown interpolation '" + sampler.interpolation.c_str() + "'");
    const bool cubic = interpolation == SceneGraph::KeyedController::InterpolationCubicSpline;
    if (reader.ComponentCount(sampler.input) != 1)
        throw Exception(String::Format("Accessor %d: key times must be scalars, in ", sampler.input) + where);
    // A weights accessor must be scalar; the number of weights per key is derived below.
    const int expected = kind == ChannelWeights ? 1 : rotation ? 4 : 3;
    if (reader.ComponentCount(sampler.output) != expected)
        throw Exception(String::Format("Accessor %d: key values must have %d components, in ", sampler.output,
                                       expected) +
                        where);
    std::vector<float> times, values;
    reader.ReadFloats(sampler.input, times);
    reader.ReadFloats(sampler.output, values);
    // Morph weights come as one scalar per target, key after key.
    const size_t vectors = times.size() * (cubic ? 3 : 1);
    // Weights per key come from the value count: 5 linear keys with 15 scalars give 3; 5 cubic
    // keys with 45 scalars give 45 / 15 = 3.
    const int components = kind == ChannelWeights && vectors > 0 ? int(values.size() / vectors) : expected;
    if (kind == ChannelWeights && (components < 1 || components > MorphTargets::MaxTargets))
        throw Exception(where + String::Format(": %zu weights for %zu keys are not 1 to %d per key", values.size(),
                                               times.size(), MorphTargets::MaxTargets));
    // A cubic rotation key holds 4 x 3 = 12 values. A total other than times x perKey throws, as
    // does an empty key list; this catches a weights count that did not divide evenly.
    const size_t perKey = size_t(components) * (cubic ? 3 : 1);
    if (times.empty() || values.size() != times.size() * perKey)
        throw Exception(where + String::Format(": %zu key times and %zu key values do not match", times.size(),
                                               values.size() / size_t(components)));
    // Equal consecutive times pass; only a decrease or a non-finite time throws.
    for (size_t k = 0; k < times.size(); ++k)
        if (!std::isfinite(times[k]) || (k > 0 && times[k] < times[k - 1]))
            throw Exception(where + ": key times are not ascending");

    if (!rotation && !cubic) {
        // A LinearController: two keys at one time make a step.
        const bool step = interpolation == SceneGraph::KeyedController::InterpolationStep;
        // Step keys: every key after the first is preceded by the previous value at the new time.
        // Keys (0, a) and (1, b) become (0, a), (1, a), (1, b), so a holds until time 1 and then
        // jumps to b.
        Managed<SceneGraph::LinearController> linear(new SceneGraph::LinearController(components, nullptr));
        linear->Reserve(int(times.size() * (step ? 2 : 1)));
        for (size_t k = 0; k < times.size(); ++k) {
            if (step && k > 0)
                linear->AddKey(times[k], components, &values[(k - 1) * perKey]);
            linear->AddKey(times[k], components, &values[k * perKey]);
        }
        return linear.Detach();
    }
    Managed<SceneGraph::KeyedController> keyed(new SceneGraph::KeyedController(components, interpolation, rotation));
    // Each key passes the values starting at k x perKey, so cubic keys carry all three of their
    // values.
    for (size_t k = 0; k < times.size(); ++k)
        keyed->AddKey(times[k], &values[k * perKey]);
    return keyed.Detach();
}

// ---- cameras and lights ----------------------------------------------------------------------

SceneGraph::Camera* SceneBuilder::BuildCamera(int index)
{
    // The camera index comes from a node and is checked here, not in BuildNode.
    if (index < 0 || size_t(index) >= model.cameras.size())
        throw Exception(String::Format("Camera %d does not exist", index));
    const tinygltf::Camera& camera = model.cameras[size_t(index)];
    Managed<SceneGraph::Camera> built(new SceneGraph::Camera());
    // Each setting becomes a one-value constant controller handed to the given Camera setter.
    auto set = [&](void (SceneGraph::Camera::*setter)(SceneGraph::Controller*), double value) {
        Managed<SceneGraph::Controller> controller(Constant({float(value)}));
        ((*built).*setter)(controller.Get());
    };
    if (camera.type == "perspective") {
        const tinygltf::PerspectiveCamera& perspective = camera.perspective;
        // Without an aspect ratio, 4:3 is used to derive the horizontal field of view, but no
        // aspect is set on the camera.
        const double aspect = perspective.aspectRatio > 0 ? perspective.aspectRatio : 4.0 / 3.0;
        // glTF's vertical field of view is in radians; the horizontal one, in degrees, is 2
        // atan(tan(yfov / 2) x aspect). yfov 0.8 at aspect 1.5 gives about 64.7 degrees.
        const double xfov = 2 * std::atan(std::tan(perspective.yfov / 2) * aspect) * 180 / 3.14159265358979;
        set(&SceneGraph::Camera::SetXFov, xfov);
        if (perspective.aspectRatio > 0)
            set(&SceneGraph::Camera::SetAspect, perspective.aspectRatio);
        set(&SceneGraph::Camera::SetZNear, perspective.znear);
        // A zfar that is not above 0 sets no far plane.
        if (perspective.zfar > 0)
            set(&SceneGraph::Camera::SetZFar, perspective.zfar);
    } else if (camera.type == "orthographic") {
        const tinygltf::OrthographicCamera& orthographic = camera.orthographic;
        // Non-finite or zero magnifications throw. Signs are dropped: xmag -2 with ymag 1 gives
        // XMag 2 and aspect 2, with the horizontal field set to 0.
        if (!std::isfinite(orthographic.xmag) || !std::isfinite(orthographic.ymag) || orthographic.xmag == 0 ||
            orthographic.ymag == 0)
            throw Exception(String::Format("Camera %d: orthographic magnifications must not be zero", index));
        set(&SceneGraph::Camera::SetXFov, 0);
        set(&SceneGraph::Camera::SetXMag, std::abs(orthographic.xmag));
        set(&SceneGraph::Camera::SetAspect, std::abs(orthographic.xmag / orthographic.ymag));
        set(&SceneGraph::Camera::SetZNear, orthographic.znear);
        set(&SceneGraph::Camera::SetZFar, orthographic.zfar);
    } else {
        throw Exception(String::Format("Camera %d: unknown type '%s'", index, camera.type.c_str()));
    }
    return built.Detach();
}

// Builds a KHR_lights_punctual light with its colour scaled by intensity. A directional light
// stops there; point and spot lights add attenuation, an optional range, and for spots the cone
// angles.
SceneGraph::Light* SceneBuilder::BuildLight(int index)
{
    if (index < 0 || size_t(index) >= model.lights.size())
        throw Exception(String::Format("Light %d does not exist", index));
    const tinygltf::Light& light = model.lights[size_t(index)];
    Managed<SceneGraph::Light> built(new SceneGraph::Light());
    auto set = [&](SceneGraph::Light::Value member, std::initializer_list<float> values) {
        Managed<SceneGraph::Controller> controller(Constant(values));
        built->Set(member, controller.Get());
    };
    // A non-finite intensity counts as 1. Colour (1, 0.5, 0) at intensity 2 becomes (2, 1, 0).
    const float intensity = std::isfinite(light.intensity) ? float(light.intensity) : 1.0f;
    set(SceneGraph::Light::Color, {Factor(light.color, 0, 1) * intensity, Factor(light.color, 1, 1) * intensity,
                                   Factor(light.color, 2, 1) * intensity});
    // A directional light returns early with only a constant attenuation of 1: no range and no
    // cone.
    if (light.type == "directional") {
        built->SetLightType(3);
        set(SceneGraph::Light::ConstantAttenuation, {1});
        return built.Detach();
    }
    if (light.type == "point") {
        built->SetLightType(1);
    } else if (light.type == "spot") {
        built->SetLightType(2);
        set(SceneGraph::Light::FalloffAngle, {float(light.spot.outerConeAngle * 180 / 3.14159265358979)});
        set(SceneGraph::Light::FalloffExponent, {float(light.spot.innerConeAngle * 180 / 3.14159265358979)});
    } else {
        throw Exception(String::Format("Light %d: unknown type '%s'", index, light.type.c_str()));
    }
    set(SceneGraph::Light::ConstantAttenuation, {0});
    set(SceneGraph::Light::LinearAttenuation, {0});
    set(SceneGraph::Light::QuadraticAttenuation, {1});
    if (light.range > 0)
        set(SceneGraph::Light::FarAttenuationEnd, {float(light.range)});
    return built.Detach();
}

// ---- nodes -----------------------------------------------------------------------------------

SceneGraph::Node* SceneBuilder::Insert(SceneGraph::Node* parent, SceneGraph::Node* node, int& depth)
{
    // depth is the caller's own variable, so each Insert makes the following ones one level
    // deeper. Callers adding a leaf pass a copy named leaf to leave their own count alone.
    Managed<SceneGraph::Node> owned(node);
    if (++depth > MaxTreeDepth)
        throw Exception("Scene tree nests too deep");
    parent->AddChild(node);
    return node;
}

// Places node index under parent. In order it adds an optional NameNode, then its transform:
// either Translate, Rotate and Scale nodes when animated, or one MatrixNode unless that matrix is
// the identity. Next come the bone when the node is a joint, then camera, light and mesh draws
// under the innermost of these, and finally its children, recursively. Every added level is
// counted against MaxTreeDepth, so an overly deep file throws.
void SceneBuilder::BuildNode(int index, SceneGraph::Node* parent, int depth)
{
    if (index < 0 || size_t(index) >= model.nodes.size())
        throw Exception(String::Format("Node %d does not exist", index));
    if (built[size_t(index)])
        throw Exception(String::Format("Node %d appears more than once in the scene's tree", index));
    built[size_t(index)] = true;
    if (++depth > MaxTreeDepth)
        throw Exception("Scene tree nests too deep");
    const tinygltf::Node& node = model.nodes[size_t(index)];
    SceneGraph::Node* current = parent;
    if (!node.name.empty())
        current = Insert(current, new SceneGraph::NameNode(node.name.c_str()), depth);

    // Each vector must be either empty or of its exact length; a partial vector throws rather than
    // having its missing elements filled by Factor's defaults.
    if ((!node.matrix.empty() && node.matrix.size() != 16) ||
        (!node.translation.empty() && node.translation.size() != 3) ||
        (!node.rotation.empty() && node.rotation.size() != 4) || (!node.scale.empty() && node.scale.size() != 3))
        throw Exception(String::Format("Node %d: matrix, translation, rotation or scale of the wrong size", index));
    // Absent members give glTF's defaults: translation 0, rotation (0, 0, 0, 1), scale 1.
    const float t[3] = {Factor(node.translation, 0, 0), Factor(node.translation, 1, 0), Factor(node.translation, 2, 0)};
    const float q[4] = {Factor(node.rotation, 0, 0), Factor(node.rotation, 1, 0), Factor(node.rotation, 2, 0),
                        Factor(node.rotation, 3, 1)};
    const float s[3] = {Factor(node.scale, 0, 1), Factor(node.scale, 1, 1), Factor(node.scale, 2, 1)};
    auto animation = animations.find(index);
    // Only translation, rotation or scale channels make the node move; a weights channel alone
    // keeps the constant matrix path.
    const bool moves = animation != animations.end() &&
                       (animation->second.paths[0] || animation->second.paths[1] || animation->second.paths[2]);
    if (animation != animations.end() && animation->second.weights &&
        (node.mesh < 0 || size_t(node.mesh) >= model.meshes.size() || meshTargets[size_t(node.mesh)] == 0))
        log.Add(String::Format("Node %d: its weights are animated but it draws no morph targets, skipped", index));
    if (moves) {
        // Translation, rotation and scale apply in the reverse order of their nesting.
        const Managed<SceneGraph::Controller>* paths = animation->second.paths;
        auto driven = [&](int path, std::initializer_list<float> constant) {
            // A path with no channel gets the node's static value as a constant, so an animated
            // rotation keeps the file's translation and scale.
            return paths[path] ? paths[path] : Managed<SceneGraph::Controller>(Constant(constant));
        };
        float axisAngle[4];
        // The static quaternion is converted to axis-angle form for the RotateNode's constant.
        SceneGraph::KeyedController::AxisAngle(q, axisAngle);
        Managed<SceneGraph::Controller> translation = driven(0, {t[0], t[1], t[2]});
        Managed<SceneGraph::Controller> rotation = driven(1, {axisAngle[0], axisAngle[1], axisAngle[2], axisAngle[3]});
        Managed<SceneGraph::Controller> scale = driven(2, {s[0], s[1], s[2]});
        current = Insert(current, new SceneGraph::TranslateNode(translation.Get()), depth);
        current = Insert(current, new SceneGraph::RotateNode(rotation.Get()), depth);
        current = Insert(current, new SceneGraph::ScaleNode(scale.Get()), depth);
    } else {
        float matrix[16];
        // A glTF matrix is column-major, like ComposeTransform's output, so it is copied as it
        // stands.
        if (!node.matrix.empty()) {
            for (int i = 0; i < 16; ++i)
                matrix[i] = float(node.matrix[size_t(i)]);
        } else {
            ComposeTransform(t, q, s, matrix);
        }
        if (!IsIdentity(matrix)) {
            Managed<SceneGraph::Controller> controller(new SceneGraph::ConstantController(16, matrix));
            current = Insert(current, new SceneGraph::MatrixNode(controller.Get()), depth);
        }
    }
    // The joint's bone sits below the node's transform and above its camera, light, mesh and
    // children.
    if (skins.IsJoint(index))
        current = Insert(current, skins.TakeBone(index), depth);

    if (node.camera >= 0) {
        Managed<SceneGraph::Camera> camera(BuildCamera(node.camera));
        // A copy of depth: the camera adds one level to the check without deepening the node's
        // later content.
        int leaf = depth;
        Insert(current, new SceneGraph::CameraNode(camera.Get()), leaf);
    }
    auto lights = node.extensions.find("KHR_lights_punctual");
    // Only a light extension holding a "light" member counts, and that member must be an integer
    // index.
    if (lights != node.extensions.end() && lights->second.IsObject() && lights->second.Has("light")) {
        const tinygltf::Value& light = lights->second.Get("light");
        if (!light.IsInt())
            throw Exception(String::Format("Node %d: its light is not an index", index));
        Managed<SceneGraph::Light> built(BuildLight(light.GetNumberAsInt()));
        int leaf = depth;
        Insert(current, new SceneGraph::LightNode(built.Get()), leaf);
    }

    if (node.mesh >= 0) {
        if (size_t(node.mesh) >= model.meshes.size())
            throw Exception(String::Format("Node %d: mesh %d does not exist", index, node.mesh));
        // A skinned mesh is only recorded here and drawn by Build under a skeleton. A skin on a
        // mesh without influences falls back to plain draws.
        if (node.skin >= 0 && skins.HasInfluences(node.mesh)) {
            skinnedMeshes.push_back({index, node.skin, node.mesh});
        } else {
            if (node.skin >= 0)
                log.Add(String::Format("Node %d: mesh %d has no joints and weights, drawn without its skin", index,
                                       node.mesh));
            AddMeshDraws(current, index, node.mesh, depth);
        }
    }
    for (int child : node.children)
        BuildNode(child, current, depth);
}

// Chooses the weights that drive a mesh's morph: the node's weights channel when there is one,
// whose component count must equal the target count, otherwise constant weights. Returns a new
// MorphNode for Insert to take.
SceneGraph::Node* SceneBuilder::MorphWeightsOf(int nodeIndex, int meshIndex)
{
    const tinygltf::Node& node = model.nodes[size_t(nodeIndex)];
    const tinygltf::Mesh& mesh = model.meshes[size_t(meshIndex)];
    const int targets = meshTargets[size_t(meshIndex)];
    if (!node.weights.empty() && node.weights.size() != size_t(targets))
        throw Exception(String::Format("Node %d: %zu weights for the %d morph targets of mesh %d", nodeIndex,
                                       node.weights.size(), targets, meshIndex));
    auto animation = animations.find(nodeIndex);
    Managed<SceneGraph::Controller> weights;
    if (animation != animations.end() && animation->second.weights) {
        weights = animation->second.weights;
        if (weights->GetComponentCount() != targets)
            throw Exception(String::Format("Node %d: its weights animation gives %d weights, mesh %d has %d morph "
                                           "targets",
                                           nodeIndex, weights->GetComponentCount(), meshIndex, targets));
    } else {
        // The node's weights, else the mesh's, else 0: glTF's defaults.
        const std::vector<double>& given = !node.weights.empty() ? node.weights : mesh.weights;
        std::vector<float> values(size_t(targets), 0.0f);
        // Missing weights stay 0: a mesh with 3 targets and no weights gets (0, 0, 0). given has
        // either no entries or exactly targets entries, by the check above and the one in
        // BuildMeshes.
        for (size_t t = 0; t < given.size(); ++t)
            values[t] = float(given[t]);
        weights.Set(new SceneGraph::ConstantController(targets, values.data()));
    }
    return new SceneGraph::MorphNode(targets, weights.Get());
}

// For each primitive that built a geometry, adds an ApplyMaterialNode with a DrawGeometryNode
// beneath it under parent, going through a MorphNode first when the mesh has targets.
void SceneBuilder::AddMeshDraws(SceneGraph::Node* parent, int nodeIndex, int meshIndex, int depth)
{
    const tinygltf::Mesh& mesh = model.meshes[size_t(meshIndex)];
    if (meshTargets[size_t(meshIndex)] > 0)
        parent = Insert(parent, MorphWeightsOf(nodeIndex, meshIndex), depth);
    for (size_t p = 0; p < mesh.primitives.size(); ++p) {
        const Utils::Scene::GeometryResource& geometry = geometries[size_t(meshIndex)][p];
        // A skipped primitive left an empty handle in geometries.
        if (geometry.IsEmpty())
            continue;
        const int materialIndex = mesh.primitives[p].material;
        SceneGraph::Material* material = nullptr;
        if (materialIndex >= 0) {
            // The material index has already been range-checked: BuildPrimitive builds a geometry
            // only after checking it.
            material = materials[size_t(materialIndex)].Get();
        } else {
            // The default material is built lazily, once, and registered only when some drawn
            // primitive has no material.
            if (!defaultMaterial) {
                defaultMaterial.Set(BuildMaterial(tinygltf::Material(), -1));
                scene->AddMaterial("default", defaultMaterial.Get());
            }
            material = defaultMaterial.Get();
        }
        // A fresh copy of depth for each primitive keeps its ApplyMaterialNode at the same depth
        // as its siblings.
        int leaf = depth;
        SceneGraph::Node* apply = Insert(parent, new SceneGraph::ApplyMaterialNode(material), leaf);
        Insert(apply, new SceneGraph::DrawGeometryNode(geometry), leaf);
    }
}

}  // namespace Nimbrel::Utils::Loaders::Gltf
