/*
 * Reads an NSG library into a scene that already exists. Load pulls the whole stream into one
 * buffer, checks the six-byte header, then loops over tagged records and hands each one to the
 * reader for its tag. All the readers share one ByteReader, so each must consume exactly its
 * record's body for the next tag to line up. Each record is added to the scene as soon as it ends,
 * so later records (a composite's sources, a geometry's morph targets) can find what earlier ones
 * added, and a throw keeps the earlier records in place.
 */
#include "utils/loaders/Nsg.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "io/Buffer.h"
#include "io/ByteReader.h"
#include "io/StreamBytes.h"
#include "utils/BufferStream.h"
#include "utils/MorphTargets.h"
#include "utils/loaders/NgmReader.h"
#include "utils/scenegraph/CompositeController.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/scenegraph/KeyedController.h"
#include "utils/scenegraph/LinearController.h"

#include <cstring>
#include <vector>

namespace Nimbrel::Utils::Loaders::Nsg {

namespace nsg_reader_detail {

// More components than this in one controller is not animation data but a corrupt count.
constexpr int32_t MaxComponents = 65536;

// Shared by the composite reader for three faults: an unknown component kind, a source name the
// scene does not give back, and a source component out of range.
[[noreturn]] void Corrupt()
{
    throw Exception("Corrupt NSG file");
}

// Reads a linear controller body after its tag: name, component count, key count, then the keys in
// file order, each added with its full value vector.
void ReadLinear(IO::ByteReader& in, Scene& scene)
{
    const String name = in.Text();
    const int32_t components = in.I32();
    // Position() is already past the count, so subtracting 4 reports the offset where the count
    // itself starts.
    if (components < 0 || components > MaxComponents)
        throw Exception(in.GetPrefix() + String::Format("Invalid component count %d at byte %zu", components, in.Position() - 4));
    // Count reads the key count and checks it against the bytes left, where each key is a time
    // plus one float per component. For 3 components a key is 4 + 12 = 16 bytes, so 10 keys need
    // 160 bytes to remain; this happens before Reserve below.
    const int32_t keys = in.Count("key count", 4 + 4 * static_cast<size_t>(components));
    Managed<SceneGraph::LinearController> controller(new SceneGraph::LinearController(components, nullptr));
    controller->Reserve(keys);
    // One scratch vector is reused for every key, and AddKey gets its data together with the
    // component count.
    std::vector<float> values(static_cast<size_t>(components));
    for (int32_t k = 0; k < keys; ++k) {
        const float time = in.F32();
        for (float& value : values)
            value = in.F32();
        controller->AddKey(time, components, values.data());
    }
    scene.AddController(name, controller.Get());
}

void ReadKeyed(IO::ByteReader& in, Scene& scene)
{
    using SceneGraph::KeyedController;
    const String name = in.Text();
    const int32_t components = in.I32();
    const int32_t interpolation = in.I32();
    const int32_t rotation = in.I32();
    // The header fields are checked together before the controller is built, because the key
    // stride depends on both the component count and the interpolation. A rotation holds
    // quaternions, so it must have exactly 4 components. The 12 is the three int32 fields just
    // read, so the offset points at the component count.
    if (components < 1 || components > KeyedController::MaxComponents || interpolation < KeyedController::InterpolationStep ||
        interpolation > KeyedController::InterpolationBezier || rotation < 0 || rotation > 1 ||
        (rotation == 1 && components != 4))
        throw Exception(in.GetPrefix() + String::Format("Invalid keyed controller (%d components, interpolation "
                                                        "%d, rotation %d) at byte %zu",
                                                        components, interpolation, rotation, in.Position() - 12));
    Managed<KeyedController> controller(
        new KeyedController(components, KeyedController::Interpolation(interpolation), rotation == 1));
    const bool bezier = interpolation == KeyedController::InterpolationBezier;
    // The floats per key (N, 3N or 5N) are taken from the controller rather than recomputed, so
    // reader and controller agree on the layout.
    const int stride = controller->GetKeyStride();
    // A Bezier key also carries its int32 segment. With 4 components, a Bezier key is 4 + 4 + 4 x
    // 20 = 88 bytes, and the count must fit the bytes left at that size.
    const int32_t keys = in.Count("key count", 4 + (bezier ? 4 : 0) + 4 * static_cast<size_t>(stride));
    std::vector<float> values(static_cast<size_t>(stride));
    for (int32_t k = 0; k < keys; ++k) {
        const float time = in.F32();
        // Other interpolations read no segment and pass the controller's own interpolation for
        // every key.
        const int32_t segment = bezier ? in.I32() : interpolation;
        // A Bezier key's own segment steps, runs linearly or follows the curve.
        if (bezier && segment != KeyedController::InterpolationStep && segment != KeyedController::InterpolationLinear &&
            segment != KeyedController::InterpolationBezier)
            throw Exception(in.GetPrefix() + String::Format("Invalid key segment %d at byte %zu", segment,
                                                            in.Position() - 4));
        for (float& value : values)
            value = in.F32();
        // Any Exception from AddKey is rethrown with the reader prefix and the index of the
        // failing key appended.
        try {
            controller->AddKey(time, values.data(), KeyedController::Interpolation(segment));
        } catch (const Exception& error) {
            throw Exception(in.GetPrefix() + error.GetMessage() + String::Format(" (key %d)", k));
        }
    }
    scene.AddController(name, controller.Get());
}

// Reads a composite whose components are each either a constant or a component of a controller
// already in the scene. A constant is wrapped in its own one-value ConstantController and read
// from its component 0.
void ReadComposite(IO::ByteReader& in, Scene& scene)
{
    const String name = in.Text();
    // Every entry is at least its 4-byte kind, so the component count is checked against that
    // minimum.
    const int32_t count = in.Count("component count", 4);
    Managed<SceneGraph::CompositeController> controller(new SceneGraph::CompositeController(count));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t kind = in.I32();
        if (kind == 0) {
            Managed<SceneGraph::ConstantController> constant(new SceneGraph::ConstantController(in.F32()));
            controller->SetComponent(i, constant.Get(), 0);
        } else if (kind == 1) {
            // The source is looked up by name when the entry is read, so it can only be a
            // controller added before this record, whether by an earlier record or by earlier
            // markup.
            SceneGraph::Controller* source = scene.GetController(in.Text());
            const int32_t component = in.I32();
            if (!source || component < 0 || component >= source->GetComponentCount())
                Corrupt();
            controller->SetComponent(i, source, component);
        } else {
            Corrupt();
        }
    }
    scene.AddController(name, controller.Get());
}

// Reads a geometry record. ReadNgmData parses the NGM body from a BufferStream over the same
// Buffer the ByteReader reads, starting at the reader's current offset.
void ReadGeometry(IO::ByteReader& in, IO::Buffer* bytes, Scene& scene, ResourceProxy& proxy)
{
    const String name = in.Text();
    Graphics::Device* device = proxy.GetGraphicsDevice();
    // The NGM reader reads the geometry in place, from a stream over the same bytes.
    Managed<BufferStream> stream(new BufferStream(bytes));
    stream->Seek(0, static_cast<int>(in.Position()));
    const NgmData data = ReadNgmData(stream.Get());
    // The NGM reader's end position is copied back so the ByteReader resumes at the next tag;
    // without this step the geometry bytes would be read as a tag.
    in.Seek(static_cast<size_t>(stream->GetPosition()));
    Managed<Geometry> geometry(CreateNgmGeometry(data, device));
    scene.AddGeometry(name, Scene::GeometryResource(geometry.Get()));
}

// The deltas of a geometry read before them; its vertex count must be theirs.
void ReadMorphTargets(IO::ByteReader& in, Scene& scene)
{
    const String name = in.Text();
    Scene::GeometryResource geometry = scene.GetGeometry(name);
    if (geometry.IsEmpty())
        throw Exception(in.GetPrefix() + "morph targets of geometry '" + name + "', which is not in the scene");
    const int32_t vertices = in.I32();
    const int32_t kinds = in.I32();
    // The vertex count must equal the geometry's, and kinds must be a bit mask of at most
    // MorphTargets::KindCount bits. The 8 is the two int32 fields just read.
    if (vertices != geometry->GetVertexCount() || kinds < 0 || kinds >= (1 << MorphTargets::KindCount))
        throw Exception(in.GetPrefix() + String::Format("Invalid morph targets (%d vertices, kinds %d) of geometry "
                                                        "'%s' of %d vertices at byte %zu",
                                                        vertices, kinds, name.CStr(), geometry->GetVertexCount(),
                                                        in.Position() - 8));
    // Counts the bits set in kinds: for kinds 5 (positions and tangents), kindCount is 2.
    int kindCount = 0;
    for (int kind = 0; kind < MorphTargets::KindCount; ++kind)
        kindCount += (kinds >> kind) & 1;
    // Each target takes 12 bytes (three floats) per vertex for each kind present. With kindCount 2
    // and 100 vertices, each counted target needs 2400 bytes left.
    const int32_t targetCount = in.Count("morph target count", size_t(kindCount) * 12 * size_t(vertices));
    Managed<MorphTargets> targets;
    // An Exception from the MorphTargets constructor is rethrown with the reader prefix.
    try {
        targets.Set(new MorphTargets(targetCount, vertices));
    } catch (const Exception& error) {
        throw Exception(in.GetPrefix() + error.GetMessage());
    }
    std::vector<float> deltas(size_t(vertices) * 3);
    // Deltas are read kind by kind in bit order, and within a kind target after target, each
    // target one block of vertices x 3 floats; this is the order the writer uses.
    for (int kind = 0; kind < MorphTargets::KindCount; ++kind) {
        if (!((kinds >> kind) & 1))
            continue;
        for (int32_t t = 0; t < targetCount; ++t) {
            for (float& delta : deltas)
                delta = in.F32();
            try {
                targets->SetDeltas(t, MorphTargets::Kind(kind), deltas.data());
            } catch (const Exception& error) {
                throw Exception(in.GetPrefix() + error.GetMessage());
            }
        }
    }
    // The targets are attached only after every delta has been read, so a failure partway leaves
    // the geometry without targets.
    geometry->SetMorphTargets(targets.Get());
}

bool Is(const String& tag, const char* expected)
{
    return tag == String(expected);
}

}  // namespace nsg_reader_detail

using namespace nsg_reader_detail;

void Load(Scene& scene, const StreamResource& input, ResourceProxy& proxy)
{
    IO::Stream* stream = input.Get();
    // Rewinding lets a stream that the proxy has cached, and that an earlier import read to its
    // end, be read in full again.
    if (stream->IsSeekable())
        stream->Seek(0, 0);
    const std::vector<uint8_t> file = IO::ReadToEnd(stream);
    // The bytes are copied into an IO::Buffer because ReadGeometry needs a BufferStream over the
    // same bytes. An empty file skips the memcpy and then fails the header check.
    Managed<IO::Buffer> bytes(new IO::Buffer(static_cast<int64_t>(file.size())));
    if (!file.empty())
        std::memcpy(bytes->Data(), file.data(), file.size());

    IO::ByteReader in(*bytes, "Nsg::Load(): ");
    // Bytes(6) is taken only after Remaining confirms six bytes exist.
    if (in.Remaining() < 6 || std::memcmp(in.Bytes(6), "NSG200", 6) != 0)
        throw Exception("Nsg::Load(): Unsupported NSG Version / Corrupt file");
    // A tag that matches none of the branches has no body, so the next tag is read right after it.
    while (!in.AtEnd()) {
        const String tag = in.Text();
        if (Is(tag, "LinearController200"))
            ReadLinear(in, scene);
        else if (Is(tag, "KeyedController200"))
            ReadKeyed(in, scene);
        else if (Is(tag, "CompositeController200"))
            ReadComposite(in, scene);
        else if (Is(tag, "Geometry200"))
            ReadGeometry(in, bytes.Get(), scene, proxy);
        else if (Is(tag, "MorphTargets200"))
            ReadMorphTargets(in, scene);
    }
}

}  // namespace Nimbrel::Utils::Loaders::Nsg
