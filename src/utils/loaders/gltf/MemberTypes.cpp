/*
 * Checks that each member a glTF 2.x JSON document is known to have holds the JSON type the schema
 * tables expect. Otherwise it throws an Exception naming the member's path, such as
 * "meshes[0].primitives[1].indices". The tables are static Member arrays (name, Type and, for
 * objects, a nested Schema) linked by pointer down from `root`. CheckObject walks a schema's
 * members and CheckMember switches on each one's Type, recursing through CheckObject for nested
 * objects and arrays of them. A listed member that is absent passes, an unlisted member is not
 * checked, and only types are tested, never values or array lengths.
 */
#include "utils/loaders/gltf/MemberTypes.h"

#include "core/Exception.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace Nimbrel::Utils::Loaders::Gltf {

namespace member_types_detail {

using Json = nlohmann::json;

// The kinds of JSON value a member may hold. Index also accepts a float with no fraction, such as
// 3.0.
enum class Type {
    String,
    Number,
    Index,  // an integer of at least 0: indices, counts, offsets, enumerations
    Boolean,
    Object,  // checked by the member's schema
    Objects,  // an array of objects checked by the member's schema
    Numbers,
    Indices,
    Strings,
    IndexMap,  // an object whose every value is an index (a primitive's attributes)
    IndexMaps,  // an array of such objects (a primitive's morph targets)
};

// Declared ahead because Schema points at Members and Member points at a Schema.
struct Member;

// A view of one static Member array: its first entry and its length.
struct Schema {
    const Member* members;
    size_t count;
};

// `schema` must be set for Object and Objects, because CheckMember dereferences it for those
// types. It stays null for all other types.
struct Member {
    const char* name;
    Type type;
    const Schema* schema = nullptr;
};

// Takes the length from the array's type, so a Schema's count always matches its table.
template <size_t N>
constexpr Schema SchemaOf(const Member (&members)[N])
{
    return Schema{members, N};
}

// Each schema is defined above every table that points to it, so its name is in scope where its
// address is taken.
const Member textureInfoMembers[] = {{"index", Type::Index}, {"texCoord", Type::Index}};
const Schema textureInfo = SchemaOf(textureInfoMembers);
const Member normalTextureMembers[] = {{"index", Type::Index}, {"texCoord", Type::Index}, {"scale", Type::Number}};
const Schema normalTexture = SchemaOf(normalTextureMembers);
const Member occlusionTextureMembers[] = {
    {"index", Type::Index}, {"texCoord", Type::Index}, {"strength", Type::Number}};
const Schema occlusionTexture = SchemaOf(occlusionTextureMembers);
// Factors are checked as arrays of numbers. How many numbers they hold is not checked here.
const Member pbrMembers[] = {{"baseColorFactor", Type::Numbers},
                             {"baseColorTexture", Type::Object, &textureInfo},
                             {"metallicFactor", Type::Number},
                             {"roughnessFactor", Type::Number},
                             {"metallicRoughnessTexture", Type::Object, &textureInfo}};
const Schema pbr = SchemaOf(pbrMembers);
const Member materialMembers[] = {{"pbrMetallicRoughness", Type::Object, &pbr},
                                  {"normalTexture", Type::Object, &normalTexture},
                                  {"occlusionTexture", Type::Object, &occlusionTexture},
                                  {"emissiveTexture", Type::Object, &textureInfo},
                                  {"emissiveFactor", Type::Numbers},
                                  {"alphaMode", Type::String},
                                  {"alphaCutoff", Type::Number},
                                  {"doubleSided", Type::Boolean}};
const Schema material = SchemaOf(materialMembers);

// `attributes` may have any keys, but every value must be an index. `targets` is an array of such
// maps.
const Member primitiveMembers[] = {{"attributes", Type::IndexMap},
                                   {"indices", Type::Index},
                                   {"material", Type::Index},
                                   {"mode", Type::Index},
                                   {"targets", Type::IndexMaps}};
const Schema primitive = SchemaOf(primitiveMembers);
const Member meshMembers[] = {{"primitives", Type::Objects, &primitive}, {"weights", Type::Numbers}};
const Schema mesh = SchemaOf(meshMembers);

const Member sparseIndicesMembers[] = {
    {"bufferView", Type::Index}, {"byteOffset", Type::Index}, {"componentType", Type::Index}};
const Schema sparseIndices = SchemaOf(sparseIndicesMembers);
const Member sparseValuesMembers[] = {{"bufferView", Type::Index}, {"byteOffset", Type::Index}};
const Schema sparseValues = SchemaOf(sparseValuesMembers);
const Member sparseMembers[] = {{"count", Type::Index},
                                {"indices", Type::Object, &sparseIndices},
                                {"values", Type::Object, &sparseValues}};
const Schema sparse = SchemaOf(sparseMembers);
// `type` is only checked to be a string here. Whether it names a known type is not tested in this
// file.
const Member accessorMembers[] = {{"bufferView", Type::Index},   {"byteOffset", Type::Index},
                                  {"componentType", Type::Index}, {"normalized", Type::Boolean},
                                  {"count", Type::Index},         {"type", Type::String},
                                  {"max", Type::Numbers},         {"min", Type::Numbers},
                                  {"sparse", Type::Object, &sparse}};
const Schema accessor = SchemaOf(accessorMembers);
const Member bufferViewMembers[] = {{"buffer", Type::Index},
                                    {"byteOffset", Type::Index},
                                    {"byteLength", Type::Index},
                                    {"byteStride", Type::Index},
                                    {"target", Type::Index}};
const Schema bufferView = SchemaOf(bufferViewMembers);
const Member bufferMembers[] = {{"uri", Type::String}, {"byteLength", Type::Index}};
const Schema buffer = SchemaOf(bufferMembers);

const Member textureMembers[] = {{"sampler", Type::Index}, {"source", Type::Index}};
const Schema texture = SchemaOf(textureMembers);
const Member imageMembers[] = {{"uri", Type::String}, {"mimeType", Type::String}, {"bufferView", Type::Index}};
const Schema image = SchemaOf(imageMembers);
const Member samplerMembers[] = {
    {"magFilter", Type::Index}, {"minFilter", Type::Index}, {"wrapS", Type::Index}, {"wrapT", Type::Index}};
const Schema sampler = SchemaOf(samplerMembers);

const Member orthographicMembers[] = {
    {"xmag", Type::Number}, {"ymag", Type::Number}, {"znear", Type::Number}, {"zfar", Type::Number}};
const Schema orthographic = SchemaOf(orthographicMembers);
const Member perspectiveMembers[] = {
    {"aspectRatio", Type::Number}, {"yfov", Type::Number}, {"znear", Type::Number}, {"zfar", Type::Number}};
const Schema perspective = SchemaOf(perspectiveMembers);
const Member cameraMembers[] = {{"type", Type::String},
                                {"orthographic", Type::Object, &orthographic},
                                {"perspective", Type::Object, &perspective}};
const Schema camera = SchemaOf(cameraMembers);

// The transform members are only checked to be arrays of numbers, whatever their lengths.
const Member nodeMembers[] = {{"camera", Type::Index},      {"children", Type::Indices}, {"skin", Type::Index},
                              {"mesh", Type::Index},        {"matrix", Type::Numbers},   {"rotation", Type::Numbers},
                              {"translation", Type::Numbers}, {"scale", Type::Numbers},  {"weights", Type::Numbers}};
const Schema node = SchemaOf(nodeMembers);
const Member sceneMembers[] = {{"nodes", Type::Indices}};
const Schema scene = SchemaOf(sceneMembers);
const Member skinMembers[] = {
    {"inverseBindMatrices", Type::Index}, {"skeleton", Type::Index}, {"joints", Type::Indices}};
const Schema skin = SchemaOf(skinMembers);

const Member targetMembers[] = {{"node", Type::Index}, {"path", Type::String}};
const Schema target = SchemaOf(targetMembers);
const Member channelMembers[] = {{"sampler", Type::Index}, {"target", Type::Object, &target}};
const Schema channel = SchemaOf(channelMembers);
const Member animationSamplerMembers[] = {
    {"input", Type::Index}, {"interpolation", Type::String}, {"output", Type::Index}};
const Schema animationSampler = SchemaOf(animationSamplerMembers);
const Member animationMembers[] = {{"channels", Type::Objects, &channel},
                                   {"samplers", Type::Objects, &animationSampler}};
const Schema animation = SchemaOf(animationMembers);

const Member assetMembers[] = {{"version", Type::String},
                               {"minVersion", Type::String},
                               {"generator", Type::String},
                               {"copyright", Type::String}};
const Schema asset = SchemaOf(assetMembers);

// The top of the tree CheckMemberTypes walks. Each collection is an array whose elements are
// checked against their own schema.
const Member rootMembers[] = {{"asset", Type::Object, &asset},
                              {"scene", Type::Index},
                              {"scenes", Type::Objects, &scene},
                              {"nodes", Type::Objects, &node},
                              {"meshes", Type::Objects, &mesh},
                              {"accessors", Type::Objects, &accessor},
                              {"bufferViews", Type::Objects, &bufferView},
                              {"buffers", Type::Objects, &buffer},
                              {"materials", Type::Objects, &material},
                              {"textures", Type::Objects, &texture},
                              {"images", Type::Objects, &image},
                              {"samplers", Type::Objects, &sampler},
                              {"cameras", Type::Objects, &camera},
                              {"skins", Type::Objects, &skin},
                              {"animations", Type::Objects, &animation},
                              {"extensionsUsed", Type::Strings},
                              {"extensionsRequired", Type::Strings}};
const Schema root = SchemaOf(rootMembers);

// Builds messages such as "glTF member nodes[2].mesh is not an integer of at least 0". It never
// returns, so the switch cases in CheckMember need nothing after a call.
[[noreturn]] void Refuse(const std::string& path, const char* what)
{
    throw Exception(String("glTF member ") + path.c_str() + " is not " + what);
}

// Accepts any unsigned integer, and a signed one only when it is 0 or more. A float must be
// finite, non-negative and whole: 2.0 passes, while 2.5, -1.0 and NaN fail. No upper bound is
// applied.
bool IsIndex(const Json& value)
{
    if (value.is_number_unsigned())
        return true;
    if (value.is_number_integer())
        return value.get<int64_t>() >= 0;
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::isfinite(number) && number >= 0 && std::floor(number) == number;
    }
    return false;
}

void CheckObject(const Json& object, const Schema& schema, const std::string& path);

// Checks each element with `fits` and names the first failure with its index, such as
// "nodes[0].children[3]". The captureless lambdas in CheckMember convert to this function pointer.
void CheckElements(const Json& array, const std::string& path, bool (*fits)(const Json&), const char* what)
{
    for (size_t i = 0; i < array.size(); ++i)
        if (!fits(array[i]))
            Refuse(path + "[" + std::to_string(i) + "]", what);
}

// Keys are not checked. A failing value is named by its key, such as
// "meshes[0].primitives[0].attributes.POSITION".
void CheckIndexMap(const Json& object, const std::string& path)
{
    if (!object.is_object())
        Refuse(path, "an object");
    for (auto item = object.begin(); item != object.end(); ++item)
        if (!IsIndex(item.value()))
            Refuse(path + "." + item.key(), "an integer of at least 0");
}

void CheckMember(const Json& value, const Member& member, const std::string& path)
{
    switch (member.type) {
    case Type::String:
        if (!value.is_string())
            Refuse(path, "a string");
        break;
    case Type::Number:
        if (!value.is_number())
            Refuse(path, "a number");
        break;
    case Type::Index:
        if (!IsIndex(value))
            Refuse(path, "an integer of at least 0");
        break;
    case Type::Boolean:
        if (!value.is_boolean())
            Refuse(path, "true or false");
        break;
    // CheckObject refuses a value that is not an object, so no type test is needed here.
    case Type::Object:
        CheckObject(value, *member.schema, path);
        break;
    case Type::Objects:
        if (!value.is_array())
            Refuse(path, "an array");
        for (size_t i = 0; i < value.size(); ++i)
            CheckObject(value[i], *member.schema, path + "[" + std::to_string(i) + "]");
        break;
    case Type::Numbers:
        if (!value.is_array())
            Refuse(path, "an array");
        CheckElements(value, path, [](const Json& element) { return element.is_number(); }, "a number");
        break;
    case Type::Indices:
        if (!value.is_array())
            Refuse(path, "an array");
        CheckElements(value, path, &IsIndex, "an integer of at least 0");
        break;
    case Type::Strings:
        if (!value.is_array())
            Refuse(path, "an array");
        CheckElements(value, path, [](const Json& element) { return element.is_string(); }, "a string");
        break;
    case Type::IndexMap:
        CheckIndexMap(value, path);
        break;
    case Type::IndexMaps:
        if (!value.is_array())
            Refuse(path, "an array");
        for (size_t i = 0; i < value.size(); ++i)
            CheckIndexMap(value[i], path + "[" + std::to_string(i) + "]");
        break;
    }
}

// Every glTF object may have a name and extensions, each extension an object of its own.
void CheckObject(const Json& object, const Schema& schema, const std::string& path)
{
    if (!object.is_object())
        Refuse(path, "an object");
    // Looks up only the schema's own members. A top-level member's path is its bare name
    // ("meshes"), and a nested one is joined with a dot.
    for (size_t i = 0; i < schema.count; ++i) {
        const Member& member = schema.members[i];
        const auto found = object.find(member.name);
        if (found != object.end())
            CheckMember(*found, member, path.empty() ? member.name : path + "." + member.name);
    }
    // Gives the same bare-or-dotted form for "name" and "extensions" as for the schema members.
    const std::string prefix = path.empty() ? "" : path + ".";
    if (const auto name = object.find("name"); name != object.end() && !name->is_string())
        Refuse(prefix + "name", "a string");
    if (const auto extensions = object.find("extensions"); extensions != object.end()) {
        if (!extensions->is_object())
            Refuse(prefix + "extensions", "an object");
        for (auto extension = extensions->begin(); extension != extensions->end(); ++extension)
            if (!extension.value().is_object())
                Refuse(prefix + "extensions." + extension.key(), "an object");
    }
}

}  // namespace member_types_detail

// Parses with exceptions turned off, so a document that does not parse, or is not an object,
// returns here unchecked. A missing asset or version still gets the full check.
void CheckMemberTypes(const uint8_t* json, size_t length)
{
    using namespace member_types_detail;
    const Json document = Json::parse(json, json + length, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return;
    // Other versions have other members (glTF 1.0 names its objects by string ids); the
    // loader refuses them by their version.
    const auto asset = document.find("asset");
    if (asset != document.end() && asset->is_object()) {
        const auto version = asset->find("version");
        // glTF 1.0 exporters wrote the version as a number, which tinygltf reports as a
        // missing asset.
        if (version != asset->end() && version->is_number())
            throw Exception(String("glTF version '") + version->dump().c_str() + "' is not read (2.x only)");
        // Uses a prefix test: "2.0" and "2.1" go on to be checked, while "2", "20.1" and "1.0"
        // return unchecked.
        if (version != asset->end() && !(version->is_string() && version->get_ref<const std::string&>().rfind("2.", 0) == 0))
            return;
    }
    CheckObject(document, root, "");
}

}  // namespace Nimbrel::Utils::Loaders::Gltf
