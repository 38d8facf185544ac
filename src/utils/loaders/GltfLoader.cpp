#include "utils/loaders/GltfLoader.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "io/Buffer.h"
#include "utils/Resource.h"
#include "utils/Scene.h"
#include "utils/loaders/collada/TexturePath.h"
#include "utils/loaders/gltf/MemberTypes.h"
#include "utils/loaders/gltf/SceneBuilder.h"
#include "utils/loaders/gltf/TinyGltf.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

namespace Nimbrel::Utils::Loaders {

namespace gltf_loader_detail {

// What the file callbacks need: files are the proxy's Buffers, relative to the document's folder.
struct FileContext {
    ResourceProxy* proxy;
    String folder;
    // Bytes of every file read so far, for the budget of values.
    int64_t bytesRead = 0;
};

bool FileExists(const std::string&, void*)
{
    // Whether a file is there is found out by reading it, which reports why not.
    return true;
}

std::string ExpandFilePath(const std::string& path, void*)
{
    return path;
}

bool ReadWholeFile(std::vector<unsigned char>* out, std::string* error, const std::string& path, void* user)
{
    auto* context = static_cast<FileContext*>(user);
    try {
        Object* loaded = context->proxy->GetPrivate(ResourceType::Buffer, context->folder + path.c_str());
        Managed<IO::Buffer> buffer(dynamic_cast<IO::Buffer*>(loaded));
        if (!buffer) {
            loaded->Release();
            throw Exception("not a buffer");
        }
        out->assign(buffer->Data(), buffer->Data() + buffer->GetSize());
        context->bytesRead += buffer->GetSize();
        return true;
    } catch (const Exception& failure) {
        *error = failure.GetMessage().CStr();
        return false;
    }
}

bool WriteWholeFile(std::string* error, const std::string&, const std::vector<unsigned char>&, void*)
{
    *error = "the glTF loader writes no files";
    return false;
}

// Images stay encoded for the engine's image services: embedded bytes of a data: URI are kept
// in the image; those of a buffer view are read later, checked, from the view itself.
bool KeepEncoded(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                 int size, void*)
{
    if (image->bufferView < 0 && size > 0)
        image->image.assign(bytes, bytes + size);
    image->as_is = true;
    return true;
}

bool LooksLikeJsonObject(const uint8_t* bytes, int64_t size)
{
    int64_t i = 0;
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        i = 3;
    while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return i < size && bytes[i] == '{';
}

// The extensions whose absence would change what a file means, and which the engine reads.
bool IsReadExtension(const std::string& name)
{
    return name == "KHR_mesh_quantization" || name == "KHR_lights_punctual" ||
           name == "KHR_materials_emissive_strength" || name == "KHR_texture_transform";
}

// How deeply the JSON text nests its arrays and objects, counted up to `limit` + 1 (strings
// skipped). tinygltf copies extras and extensions recursively, so the depth is bounded
// before it parses.
int JsonDepth(const uint8_t* text, size_t length, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < length && deepest <= limit; ++i) {
        const uint8_t c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

void AddLines(const std::string& text, Array<String>& lines)
{
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        if (!line.empty())
            lines.Add(line.c_str());
}

String Trimmed(const std::string& text)
{
    return String(text.c_str()).Trim();
}

void RefuseUnreadRequiredExtensions(const tinygltf::Model& model)
{
    for (const std::string& extension : model.extensionsRequired)
        if (!IsReadExtension(extension))
            throw Exception(String("glTF file requires the extension ") + extension.c_str() +
                            ", which the engine does not read");
}

// Sets of an attribute (TEXCOORD_n, COLOR_n, JOINTS_n, WEIGHTS_n) are numbered from 0 without
// gaps; a set after a missing one would be read as data the file does not describe.
void RefuseAttributeSetGaps(const tinygltf::Model& model)
{
    static const char* const prefixes[] = {"TEXCOORD_", "COLOR_", "JOINTS_", "WEIGHTS_"};
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        const auto& primitives = model.meshes[m].primitives;
        for (size_t p = 0; p < primitives.size(); ++p)
            for (const auto& [name, accessor] : primitives[p].attributes)
                for (const char* prefix : prefixes) {
                    const size_t length = std::strlen(prefix);
                    if (name.compare(0, length, prefix) != 0 || name.size() == length)
                        continue;
                    const std::string number = name.substr(length);
                    if (number.size() > 8 || number.find_first_not_of("0123456789") != std::string::npos ||
                        std::stoul(number) == 0)
                        continue;
                    const std::string before = prefix + std::to_string(std::stoul(number) - 1);
                    if (!primitives[p].attributes.count(before))
                        throw Exception(String::Format("Mesh %d primitive %d: attribute %s without %s", int(m), int(p),
                                                       name.c_str(), before.c_str()));
                }
    }
}

}  // namespace gltf_loader_detail

using namespace gltf_loader_detail;

void GltfLoader::GetTypes(Array<ResourceType>& types)
{
    types.Add(ResourceType::Scene);
    types.Add(ResourceType::SceneNode);
}

Object* GltfLoader::Load(ResourceType type, const String& descriptor, ResourceProxy* proxy)
{
    Resource<IO::Buffer, ResourceType::Buffer> file(proxy, descriptor);
    const uint8_t* bytes = file->Data();
    const int64_t size = file->GetSize();
    const bool binary = size >= 4 && std::memcmp(bytes, "glTF", 4) == 0;
    if (!binary && !LooksLikeJsonObject(bytes, size))
        throw Exception("Not a glTF file");

    // A GLB's header gives its container's version: glTF 1.0 binaries are version 1.
    if (binary && size >= 8) {
        uint32_t version;
        std::memcpy(&version, bytes + 4, 4);
        if (version != 2)
            throw Exception(String::Format("glTF binary container version %u is not read (2 only)", version));
    }
    // The JSON of a GLB is its first chunk, after a header of 20 bytes (checked by tinygltf).
    const uint8_t* json = bytes;
    size_t jsonLength = size_t(size);
    if (binary && size >= 20) {
        uint32_t chunkLength;
        std::memcpy(&chunkLength, bytes + 12, 4);
        json = bytes + 20;
        jsonLength = std::min<size_t>(chunkLength, size_t(size) - 20);
    }
    if (JsonDepth(json, jsonLength, Gltf::SceneBuilder::MaxJsonDepth) > Gltf::SceneBuilder::MaxJsonDepth)
        throw Exception(
            String::Format("glTF file nests its JSON deeper than %d levels", Gltf::SceneBuilder::MaxJsonDepth));

    Gltf::CheckMemberTypes(json, jsonLength);

    FileContext context{proxy, COLLADA::FolderOf(descriptor)};
    tinygltf::TinyGLTF parser;
    parser.SetFsCallbacks({&FileExists, &ExpandFilePath, &ReadWholeFile, &WriteWholeFile, &context});
    parser.SetImageLoader(&KeepEncoded, nullptr);
    tinygltf::Model model;
    std::string error, warning;
    const bool parsed =
        binary ? parser.LoadBinaryFromMemory(&model, &error, &warning, bytes, unsigned(size), "")
               : parser.LoadASCIIFromString(&model, &error, &warning, reinterpret_cast<const char*>(bytes),
                                            unsigned(size), "");
    // tinygltf reads the asset and the required extensions first; a file of another version,
    // or data laid out by an extension it does not know (compressed meshes), fails its later
    // checks with a message that hides the reason.
    if (model.asset.version.compare(0, 2, "2.") != 0)
        throw Exception(String("glTF version '") + model.asset.version.c_str() + "' is not read (2.x only)");
    RefuseUnreadRequiredExtensions(model);
    if (!parsed)
        throw Exception("glTF file could not be read: " + Trimmed(error));
    RefuseAttributeSetGaps(model);

    Array<String> log;
    AddLines(warning, log);
    // Every value a file's accessors produce comes from its bytes, a few times over where
    // primitives share them; far more than that is a file that lies about its counts.
    const int64_t budget = 32 * (size + context.bytesRead) + (int64_t(1) << 22);
    Gltf::SceneBuilder builder(model, proxy, context.folder, budget);
    Managed<Scene> scene(builder.Build(log));
    if (type == ResourceType::SceneNode) {
        SceneGraph::Node* root = scene->GetRoot();
        root->AddRef();
        return root;
    }
    return scene.Detach();
}

}  // namespace Nimbrel::Utils::Loaders
