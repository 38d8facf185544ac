/*
 * Turns a resource type and a descriptor into a cached, reference-counted object by asking the
 * services registered for that type, newest first. Get looks among the current records; otherwise
 * Load splits off the hint block, pushes the hints and the request on the loading stack, tries
 * each service and, if all of them fail, throws one combined report. A loaded object is then
 * recorded with a reference of its own. While a load runs, nested Get calls and NoteFile note
 * which requests and files it needed; Reload and GetFiles walk those notes transitively. Collect
 * frees the objects held only by records and prunes the notes.
 */
#include "utils/ResourceProxy.h"

#include "core/Exception.h"
#include "core/OnFailure.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <unordered_map>

namespace Nimbrel::Utils {

namespace resource_proxy_detail {

ResourceProxy* global = nullptr;

// A failure as one line of at most MaxShortLine characters: the service's name and the first
// line of its message that is not the header of a nested request's report.
constexpr int MaxShortLine = 160;

// Given "Xml: Descriptor 'a.png' could not be converted to an object: \nPng: bad CRC\n", it skips
// the nested header and returns "Xml: Png: bad CRC\n".
String ShortLine(const String& failure)
{
    const std::string text = failure.CStr();
    const size_t colon = text.find(": ");
    const size_t from = colon == std::string::npos ? 0 : colon + 2;
    // This is the fallback when every line is empty or a nested header: the first line after the
    // name, even if it is a header.
    std::string line = text.substr(from, text.find('\n', from) - from);
    for (size_t start = from; start < text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        const std::string candidate = text.substr(start, end - start);
        if (!candidate.empty() && candidate.rfind("Descriptor '", 0) != 0) {
            line = candidate;
            break;
        }
        start = end + 1;
    }
    line = text.substr(0, from) + line;
    // 157 characters plus "..." make exactly MaxShortLine; the newline added below comes on top of
    // that.
    if (line.size() > size_t(MaxShortLine))
        line = line.substr(0, size_t(MaxShortLine) - 3) + "...";
    return String(line.c_str()) + "\n";
}

struct TypeName {
    ResourceType type;
    const char* name;
};

constexpr TypeName TypeNames[] = {
    {ResourceType::Unknown, "Unknown"},
    {ResourceType::String, "String"},
    {ResourceType::InputStream, "InputStream"},
    {ResourceType::OutputStream, "OutputStream"},
    {ResourceType::Buffer, "Buffer"},
    {ResourceType::FileSystem, "FileSystem"},
    {ResourceType::Bitmap2D, "Bitmap2D"},
    {ResourceType::Texture, "Texture"},
    {ResourceType::Texture2D, "Texture2D"},
    {ResourceType::Texture3D, "Texture3D"},
    {ResourceType::TextureCube, "TextureCube"},
    {ResourceType::VertexShader, "VertexShader"},
    {ResourceType::PixelShader, "PixelShader"},
    {ResourceType::GeometryShader, "GeometryShader"},
    {ResourceType::Program, "Program"},
    {ResourceType::Geometry, "Geometry"},
    {ResourceType::FontFace, "FontFace"},
    {ResourceType::RichText, "RichText"},
    {ResourceType::AudioClip, "AudioClip"},
    {ResourceType::SoundBuffer, "SoundBuffer"},
    {ResourceType::AudioStream, "AudioStream"},
    {ResourceType::XmlDocument, "XmlDocument"},
    {ResourceType::XmlElement, "XmlElement"},
    {ResourceType::Scene, "Scene"},
    {ResourceType::SceneNode, "SceneNode"},
    {ResourceType::SceneController, "SceneController"},
    {ResourceType::GUIWidget, "GUIWidget"},
    {ResourceType::Custom, "Custom"},
};

// Splits "plain{hint; hint}" into the plain descriptor and the non-empty, trimmed hints.
// Without a trailing brace block the whole descriptor is plain.
void SplitHints(const String& descriptor, String& plain, Array<String>& hints)
{
    int length = descriptor.Length();
    int open = -1;
    // Only a final '}' starts a hint block, and the scan takes the nearest '{' before it. So
    // "a{b}{c}" keeps "a{b}" as plain with the single hint "c", and "a}" stays wholly plain.
    if (length > 1 && descriptor[length - 1] == '}') {
        for (int i = length - 2; i >= 0; --i) {
            if (descriptor[i] == '{') {
                open = i;
                break;
            }
        }
    }
    if (open < 0) {
        plain = descriptor;
        return;
    }
    plain = descriptor.SubString(0, open);
    Array<String> pieces;
    // This is the text strictly between the braces. Pieces that trim to nothing are dropped, so
    // "x{ ; y }" leaves just the hint "y".
    descriptor.SubString(open + 1, length - open - 2).Split(';', pieces);
    for (const String& piece : pieces) {
        String hint = piece.Trim();
        if (hint.Length() > 0)
            hints.Add(hint);
    }
}

// Pops what a load pushed, however the load ends.
class PushedHints {
public:
    // Only pushes made through this guard are popped, so hints pushed by outer loads stay
    // untouched below them.
    explicit PushedHints(Stack<String>& hints) : hints(hints) {}
    ~PushedHints()
    {
        for (; pushed > 0; --pushed)
            hints.Pop();
    }
    PushedHints(const PushedHints&) = delete;
    PushedHints& operator=(const PushedHints&) = delete;

    void Push(const String& hint)
    {
        hints.Push(hint);
        ++pushed;
    }

private:
    Stack<String>& hints;
    int pushed = 0;
};

// What a context slot holds, or the message when nothing is set there.
template <class Slot>
auto Required(const Slot& slot, const char* missing)
{
    if (!slot.Get())
        throw Exception(missing);
    return slot.Get();
}

}  // namespace resource_proxy_detail

ResourceProxy::ResourceProxy()
{
    for (const auto& entry : resource_proxy_detail::TypeNames)
        typeNames[entry.type] = entry.name;
    if (!resource_proxy_detail::global)
        resource_proxy_detail::global = this;
}

ResourceProxy::~ResourceProxy()
{
    if (resource_proxy_detail::global == this)
        resource_proxy_detail::global = nullptr;
    // Every record holds one reference, so an object that another cached object keeps is
    // still alive when its own record lets go of it.
    Array<AssetRecord> cached(std::move(records));
    // The records were moved out first, so the member array is already empty while these Release
    // calls run. Each call gives back the one reference that Record added.
    for (AssetRecord& record : cached)
        record.object->Release();
}

ResourceProxy* ResourceProxy::GetGlobal()
{
    if (!resource_proxy_detail::global)
        throw Exception("No global ResourceProxy set");
    return resource_proxy_detail::global;
}

void ResourceProxy::SetGlobal()
{
    resource_proxy_detail::global = this;
}

void ResourceProxy::AddService(Service* service)
{
    Array<ResourceType> types;
    // A type reported twice gets the service twice. Load tries later registrations before earlier
    // ones.
    service->GetTypes(types);
    for (ResourceType type : types)
        services[type].Add(Share(service));
}

Object* ResourceProxy::Get(ResourceType type, const String& descriptor)
{
    // This is noted before the cache lookup, so even a cached object becomes a dependency of the
    // outer load, and a Reload of that load reloads this object too.
    NoteDependency(type, descriptor);
    for (const AssetRecord& record : records) {
        // Superseded records never match; this is how Reload forces this Get and every nested Get
        // to load anew.
        if (record.current && record.type == type && record.descriptor == descriptor) {
            record.object->AddRef();
            return record.object;
        }
    }
    Object* object = Load(type, descriptor);
    // Load hands back the caller's reference and Record adds the record's, so the caller and the
    // record each hold one.
    Record(type, descriptor, object);
    return object;
}

Object* ResourceProxy::GetPrivate(ResourceType type, const String& descriptor)
{
    NoteDependency(type, descriptor);
    return Load(type, descriptor);
}

void ResourceProxy::NoteDependency(ResourceType type, const String& descriptor)
{
    if (loading.Count() == 0)
        return;
    // The innermost request in progress is the one that asked. A pair already noted is not added
    // again, and a top-level request notes nothing.
    Dependency dependency{loading[loading.Count() - 1], RequestKey{type, descriptor}};
    for (const Dependency& known : dependencies)
        if (known.request == dependency.request && known.needed == dependency.needed)
            return;
    dependencies.Add(dependency);
}

void ResourceProxy::CollectDependencies(const RequestKey& request, Array<RequestKey>& found) const
{
    // found doubles as the visited set, so shared and circular dependencies end. A needing B and
    // C, with B needing C, yields A, B, C.
    for (const RequestKey& known : found)
        if (known == request)
            return;
    found.Add(request);
    for (const Dependency& dependency : dependencies)
        if (dependency.request == request)
            CollectDependencies(dependency.needed, found);
}

void ResourceProxy::NoteFile(const String& path)
{
    if (loading.Count() == 0)
        return;
    FileNote note{loading[loading.Count() - 1], path};
    for (const FileNote& known : fileNotes)
        if (known.request == note.request && known.path == note.path)
            return;
    fileNotes.Add(note);
}

void ResourceProxy::GetFiles(ResourceType type, const String& descriptor, Array<String>& files) const
{
    Array<RequestKey> requests;
    CollectDependencies(RequestKey{type, descriptor}, requests);
    for (const RequestKey& request : requests) {
        for (const FileNote& note : fileNotes) {
            if (!(note.request == request))
                continue;
            bool known = false;
            for (const String& file : files)
                known = known || file == note.path;
            if (!known)
                files.Add(note.path);
        }
    }
}

Object* ResourceProxy::Load(ResourceType type, const String& descriptor)
{
    using namespace resource_proxy_detail;
    if (!services.Contains(type))
        throw Exception("No service could load the given type");
    const Array<Managed<Service>>& registered = services[type];

    // ShortLine skips this header when the report ends up nested inside another service's failure.
    // It names the descriptor with its hint block.
    String report = "Descriptor '" + descriptor + "' could not be converted to an object: \n";
    String plain;
    Array<String> split;
    SplitHints(descriptor, plain, split);
    // This guard is declared before the loading guard, so the hints are popped after the request
    // leaves the loading stack, on return and throw alike.
    PushedHints pushed(hints);
    for (const String& hint : split)
        pushed.Push(hint);
    // The key keeps the hint block, so notes and records name the request the same way.
    loading.Add(RequestKey{type, descriptor});
    struct Loading {
        Array<RequestKey>& stack;
        ~Loading() { stack.RemoveAt(stack.Count() - 1); }
    } popped{loading};

    Array<String> owners, others;
    // Newest registration first. The first non-null object returns at once, and the guards then
    // undo the hints and the loading entry.
    for (int i = registered.Count() - 1; i >= 0; --i) {
        Service* service = registered[i].Get();
        String failure;
        try {
            Object* object = service->Load(type, plain, this);
            if (object)
                return object;
            failure = "Service behaved incorrectly";
        } catch (const Exception& error) {
            failure = error.GetMessage();
        }
        (service->Owns(plain) ? owners : others).Add(service->GetName() + ": " + failure + "\n");
    }
    for (const String& line : owners)
        report += line;
    for (const String& line : others)
        report += owners.IsEmpty() ? line : ShortLine(line);
    throw Exception(report);
}

bool ResourceProxy::Service::HasExtension(const String& descriptor, std::initializer_list<const char*> extensions)
{
    for (const char* extension : extensions) {
        const int length = int(std::strlen(extension));
        // A descriptor shorter than the extension cannot end in it. Matching is byte by byte after
        // tolower, with the cast keeping negative chars in its domain, so "Tree.PNG" matches
        // ".png".
        if (descriptor.Length() < length)
            continue;
        bool same = true;
        for (int i = 0; i < length && same; ++i)
            same = std::tolower(static_cast<unsigned char>(descriptor[descriptor.Length() - length + i])) ==
                   std::tolower(static_cast<unsigned char>(extension[i]));
        if (same)
            return true;
    }
    return false;
}

void ResourceProxy::Record(ResourceType type, const String& descriptor, Object* object)
{
    AssetRecord record;
    record.object = object;
    record.descriptor = descriptor;
    record.type = type;
    record.current = true;
    // New records are appended at the end, so the indices of earlier records stay valid, which
    // Reload relies on.
    records.Add(record);
    object->AddRef();
}

bool ResourceProxy::HasRecordWithDescriptor(const String& descriptor) const
{
    // Superseded records count too, so Add never reuses a descriptor that is still present.
    for (const AssetRecord& record : records)
        if (record.descriptor == descriptor)
            return true;
    return false;
}

String ResourceProxy::Add(ResourceType type, Object* object)
{
    if (!object)
        throw Exception("ResourceProxy::Add(): No object given");
    if (!descriptorGeneratorSeeded) {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        descriptorGenerator.seed(
            static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
        descriptorGeneratorSeeded = true;
    }
    // The generator is seeded once, so calls in the same millisecond still differ; a clash
    // with a live record is drawn again.
    String descriptor;
    do {
        // The shift drops the top bit, so each part is at most 2147483647. The decimal texts are
        // joined second first: first=5 and second=123 give "1235".
        uint32_t first = descriptorGenerator() >> 1;
        uint32_t second = descriptorGenerator() >> 1;
        descriptor = String::Format("%u%u", second, first);
    } while (HasRecordWithDescriptor(descriptor));

    Record(type, descriptor, object);
    return descriptor;
}

Object* ResourceProxy::Reload(Object* old, ResourceType type, const String& descriptor)
{
    Array<RequestKey> requests;
    // The request itself comes first, followed by everything it needed, transitively.
    CollectDependencies(RequestKey{type, descriptor}, requests);
    Array<int> superseded;
    for (int i = 0; i < records.Count(); ++i) {
        AssetRecord& record = records[i];
        if (!record.current)
            continue;
        for (const RequestKey& request : requests) {
            if (record.type == request.type && record.descriptor == request.descriptor) {
                // Records are marked, not removed: the superseded objects keep their references
                // until Collect, and the index list lets the marking be undone.
                record.current = false;
                superseded.Add(i);
                break;
            }
        }
    }
    // A failed load records nothing, so the indices still name the same records.
    OnFailure restore([&] {
        for (int index : superseded)
            records[index].current = true;
    });
    Object* fresh = Get(type, descriptor);
    // old is released only after Get returned, so a throwing Get leaves the caller's reference to
    // old intact.
    if (old)
        old->Release();
    return fresh;
}

void ResourceProxy::Collect()
{
    struct Holding {
        int first;  // index of the earliest record of the object
        int records;
    };
    bool removed = true;
    while (removed) {
        removed = false;
        std::unordered_map<Object*, Holding> holdings;
        for (int i = 0; i < records.Count(); ++i) {
            auto [entry, inserted] = holdings.try_emplace(records[i].object, Holding{i, 0});
            ++entry->second.records;
        }
        // From the last record to the first, so that an object freed late in the list (a zip
        // archive) lets one earlier in the list (its stream) go in the same pass. Records
        // below the visited index never move.
        for (int a = records.Count() - 1; a >= 0; --a) {
            Object* object = records[a].object;
            const Holding& holding = holdings.at(object);
            // Each object is handled once, at its earliest record.
            if (holding.first != a)
                continue;
            int count = object->GetRefCount();
            // Equal counts mean only the records hold the object: two records and a count of 2
            // free it, while a count of 3 keeps it for its outside holder.
            if (count < holding.records)
                throw Exception(
                    "ResourceProxy is messed up. Somebody doesn't keep track of their object reference counts properly");
            if (count > holding.records)
                continue;
            // All of its records sit at a or later. Removing from the end keeps lower indices, and
            // the holdings entries of earlier objects, valid.
            for (int b = records.Count() - 1; b >= a; --b)
                if (records[b].object == object)
                    records.RemoveAt(b);
            for (int i = 0; i < holding.records; ++i)
                object->Release();
            // Another pass rebuilds holdings, since these releases may have left more objects held
            // only by their records.
            removed = true;
        }
    }
    PruneNotes();
}

void ResourceProxy::PruneNotes()
{
    Array<RequestKey> needed;
    // Superseded records still count here, so their notes stay while their objects live.
    for (const AssetRecord& record : records)
        CollectDependencies(RequestKey{record.type, record.descriptor}, needed);
    auto isNeeded = [&needed](const RequestKey& request) {
        for (const RequestKey& key : needed)
            if (key == request)
                return true;
        return false;
    };
    for (int i = dependencies.Count() - 1; i >= 0; --i)
        if (!isNeeded(dependencies[i].request))
            dependencies.RemoveAt(i);
    for (int i = fileNotes.Count() - 1; i >= 0; --i)
        if (!isNeeded(fileNotes[i].request))
            fileNotes.RemoveAt(i);
}

String ResourceProxy::Dump() const
{
    String dump = "Index\tRefCount\tType\tDescriptor\n";
    for (int i = 0; i < records.Count(); ++i) {
        const AssetRecord& record = records[i];
        // A Texture2D record at index 0 that is held twice reads "0\t2\tTexture2D\t" followed by
        // its descriptor.
        dump += String(i) + "\t" + String(record.object->GetRefCount()) + "\t" + GetTypeName(record.type) + "\t" +
                record.descriptor + "\n";
    }
    return dump;
}

String ResourceProxy::GetTypeName(ResourceType type) const
{
    String name;
    if (!typeNames.TryGet(type, name))
        name = "???????";
    return name;
}

void ResourceProxy::SetFileSystem(IO::FileSystem* system)
{
    fileSystem = Share(system);
}

Graphics::Device* ResourceProxy::GetGraphicsDevice() const
{
    // No reference is added; the pointer stays valid while the slot holds the object.
    return resource_proxy_detail::Required(graphicsDevice, "ResoruceProxy: No GraphicsDevice set");
}

Sound::Device* ResourceProxy::GetSoundDevice() const
{
    return resource_proxy_detail::Required(soundDevice, "ResoruceProxy: No SoundDevice set");
}

IO::FileSystem* ResourceProxy::GetFileSystem() const
{
    return resource_proxy_detail::Required(fileSystem, "ResoruceProxy: No FileSystem set");
}

GUI::Skin* ResourceProxy::GetSkin() const
{
    return resource_proxy_detail::Required(skin, "ResoruceProxy: No GUI::Skin set");
}

Studio::Root* ResourceProxy::GetStudioRoot() const
{
    return resource_proxy_detail::Required(studioRoot, "ResourceProxy: No Studio::Root set");
}

}  // namespace Nimbrel::Utils
