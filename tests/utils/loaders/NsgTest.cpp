// The NSG scene library: files written by the writer load back with their controllers and
// geometry; hand-made files check the reader's messages; spoiled counts and truncation at every
// byte end in exceptions without allocating what a count claims.
#include "utils/loaders/Nsg.h"

#include "support/AllocationWatch.h"
#include "support/Expect.h"
#include "support/FakeDevice.h"
#include "support/MemoryFileSystem.h"
#include "support/MemoryStream.h"
#include "support/NgmBytes.h"
#include "graphics/VertexSemantics.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Mesh.h"
#include "utils/MorphTargets.h"
#include "utils/State.h"
#include "utils/scenegraph/CompositeController.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/scenegraph/KeyedController.h"
#include "utils/scenegraph/LinearController.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace nsg_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;
using Testing::NgmBytes;

// Bundles a device and a DefaultResourceProxy that knows it, so geometry records can be created.
// Members are built in declaration order and destroyed in reverse, so the proxy goes before the
// device it points to.
struct Fixture {
    Testing::FakeDevice device;
    Managed<ResourceProxy> proxy{new DefaultResourceProxy()};
    // Without a device, a geometry record fails with "No GraphicsDevice set", as the references
    // test shows with a bare proxy.
    Fixture() { proxy->SetGraphicsDevice(&device); }

    // Copies the bytes into a memory stream and loads them into the given scene. Any exception
    // from the loader reaches the caller, which the throw checks below depend on.
    void Load(Scene& scene, const std::vector<uint8_t>& bytes)
    {
        // The Managed handle keeps the stream referenced for the whole load, since the
        // StreamResource is given only its raw pointer.
        Managed<Testing::MemoryStream> stream(new Testing::MemoryStream(bytes));
        Loaders::Nsg::Load(scene, Loaders::Nsg::StreamResource(stream.Get()), *proxy);
    }
};

// Evaluates a controller at one time and returns one float per component. For example, the
// library's "pos" at 1, between keys {1,2,3} at 0 and {3,4,5} at 2, gives {2,3,4}.
std::vector<float> At(Controller* controller, double time)
{
    State state;
    state.times.Push(time);
    // Sized from the controller's own component count, the same count passed to Evaluate, so the
    // output buffer fits.
    std::vector<float> out(size_t(controller->GetComponentCount()));
    controller->Evaluate(state, controller->GetComponentCount(), out.data());
    return out;
}

// A triangle of three positions, one submesh.
Managed<Geometry> Triangle(Graphics::Device* device)
{
    // Builds a mesh with one attribute and turns it into a geometry on the given device.
    Managed<Mesh> mesh(new Mesh());
    Managed<Mesh::Attribute> position(new Mesh::Attribute(Graphics::SemanticPosition, 0, 3));
    mesh->AddAttribute(position.Get());
    mesh->SetVertexCount(3);
    // Three vertices of three components each, nine values in all; vertex 2 is (0, 2, 0), which
    // the round-trip test reads back.
    const float corners[] = {0, 0, 0, 1, 0, 0, 0, 2, 0};
    for (int i = 0; i < 9; ++i)
        position->values[i] = corners[i];
    mesh->SetIndexCount(3);
    for (int i = 0; i < 3; ++i)
        mesh->SetIndex(i, i);
    mesh->AddSubMesh(SubMesh{0, 3, 0, 2, Graphics::PrimitiveTriangles});
    return Managed<Geometry>(mesh->CreateGeometry(device, Graphics::BufferModeStatic));
}

TEST(Nsg, WrittenFilesLoadWithTheirControllersAndGeometry)
{
    Fixture fixture;
    Managed<Scene> scene(new Scene());
    // Three components keyed at 0, 1 and 3, so the checked times fall before, on, between and
    // after keys.
    Managed<LinearController> slide(new LinearController(3, nullptr));
    const float a[] = {0, 1, 2}, b[] = {10, 11, 12}, c[] = {-4, 0, 8};
    slide->AddKey(0, 3, a);
    slide->AddKey(1, 3, b);
    slide->AddKey(3, 3, c);
    // The temporary vector lives until the end of the full expression, so its data pointer is
    // valid for the constructor call.
    Managed<ConstantController> still(new ConstantController(2, std::vector<float>{5, 6}.data()));
    Managed<ConstantController> literal(new ConstantController(9.5f));
    // Four components; components 0, 1 and 3 get sources below, and component 2 is left as
    // constructed.
    Managed<CompositeController> mix(new CompositeController(4));
    // The third argument picks the source's component: component 0 follows slide's third value, as
    // "mix" in the hand-made library takes component 2 of "pos".
    mix->SetComponent(0, slide.Get(), 2);
    mix->SetComponent(1, literal.Get(), 0);  // not in the scene: written in place
    // Component 3 follows still's component 1, the constant 6.
    mix->SetComponent(3, still.Get(), 1);
    // A linear controller with no keys; after loading it evaluates to zeros, as checked below.
    Managed<LinearController> empty(new LinearController(2, nullptr));
    // The composite comes first in the table; its sources are written before it.
    scene->AddController("mix", mix.Get());
    scene->AddController("slide", slide.Get());
    scene->AddController("still", still.Get());
    scene->AddController("empty", empty.Get());
    Managed<Geometry> triangle = Triangle(&fixture.device);
    scene->AddGeometry("triangle", Scene::GeometryResource(triangle.Get()));

    IO::ByteWriter out;
    Loaders::Nsg::Write(out, *scene);
    Managed<Scene> loaded(new Scene());
    // The loader gets a copy of exactly the written bytes.
    fixture.Load(*loaded, std::vector<uint8_t>(out.Data(), out.Data() + out.Size()));

    ASSERT_EQ(loaded->GetControllerCount(), 4);
    std::set<std::string> names;
    for (int i = 0; i < 4; ++i)
        names.insert(loaded->GetControllerName(i).CStr());
    EXPECT_EQ(names, (std::set<std::string>{"mix", "slide", "still", "empty"}));
    // Floats are compared exactly, so the loaded controllers must evaluate to the same values as
    // the originals, including at -1 and 7, outside the key range.
    for (const char* name : {"mix", "slide", "still", "empty"})
        for (double time : {-1.0, 0.0, 0.5, 1.0, 2.0, 3.0, 7.0})
            EXPECT_EQ(At(loaded->GetController(name), time), At(scene->GetController(name), time))
                << name << " at " << time;
    EXPECT_EQ(At(loaded->GetController("empty"), 1), (std::vector<float>{0, 0}));
    EXPECT_EQ(loaded->GetController("mix")->GetType(), int(Controller::TypeComposite));
    // The composite takes its component from the loaded controller of that name.
    auto* loadedMix = static_cast<CompositeController*>(loaded->GetController("mix"));
    // The loaded composite refers to the scene's own "slide" controller, not to a separate copy of
    // it.
    EXPECT_EQ(loadedMix->GetSource(0), loaded->GetController("slide"));

    ASSERT_EQ(loaded->GetGeometryCount(), 1);
    Scene::GeometryResource geometry = loaded->GetGeometry("triangle");
    ASSERT_FALSE(geometry.IsEmpty());
    EXPECT_EQ(geometry->GetVertexCount(), 3);
    EXPECT_EQ(geometry->GetIndexCount(), 3);
    float p[3];
    // Reads vertex 2's position into p.
    geometry->GetVertexAttribute(2, Graphics::SemanticPosition, p);
    EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{0, 2, 0}));
    EXPECT_EQ(geometry->GetSubMesh(0).indexCount, 3);

    // Through a stream, the same bytes.
    Managed<Testing::MemoryStream> stream(new Testing::MemoryStream());
    // The stream overload of Write must produce the same bytes as the ByteWriter overload.
    Loaders::Nsg::Write(stream.Get(), *scene);
    EXPECT_EQ(stream->bytes, std::vector<uint8_t>(out.Data(), out.Data() + out.Size()));
}

// Keyed controllers (rotations on the sphere, cubic Hermite curves, Bezier keys with their own
// segments, steps) load back evaluating as the written ones do at every time.
TEST(Nsg, KeyedControllersLoadBackAsWritten)
{
    Fixture fixture;
    Managed<Scene> scene(new Scene());
    using K = KeyedController;
    // Four components with the rotation flag set; the refusal test below shows the same flag on a
    // three-component record is invalid.
    Managed<K> turn(new K(4, K::InterpolationLinear, true));
    // Quaternion keys; 0.70710678 is the square root of one half.
    const float q0[] = {0, 0, 0, 1}, q1[] = {0, 0, 0.70710678f, 0.70710678f}, q2[] = {0.70710678f, 0, 0, -0.70710678f};
    turn->AddKey(0, q0);
    turn->AddKey(1, q1);
    turn->AddKey(2, q2);
    // Six floats per key, three per component, the same stride the record builder below uses for
    // interpolation 2.
    Managed<K> curve(new K(2, K::InterpolationCubicSpline, false));
    const float c0[] = {0, 0, 1, 2, 3, 0}, c1[] = {0, 1, 4, 4, 0, 0};
    curve->AddKey(0, c0);
    curve->AddKey(2, c1);
    // Five floats per key for one component. Keys 1 and 2 carry their own segment interpolation,
    // stored as the per-key segment word the builder below writes for interpolation 3.
    Managed<K> bezier(new K(1, K::InterpolationBezier, false));
    const float b0[] = {0, 0, 0, 0.5f, 3}, b1[] = {1.5f, 2, 4, 2, 4}, b2[] = {3, 1, 1, 3, 1};
    bezier->AddKey(0, b0);
    bezier->AddKey(1, b1, K::InterpolationStep);
    bezier->AddKey(2, b2, K::InterpolationLinear);
    // Keys at 0.5 and 1.5, so the checked times land before, between, on and after both keys.
    Managed<K> step(new K(3, K::InterpolationStep, false));
    const float s0[] = {1, 2, 3}, s1[] = {4, 5, 6};
    step->AddKey(0.5f, s0);
    step->AddKey(1.5f, s1);
    scene->AddController("turn", turn.Get());
    scene->AddController("curve", curve.Get());
    scene->AddController("bezier", bezier.Get());
    scene->AddController("step", step.Get());

    IO::ByteWriter out;
    Loaders::Nsg::Write(out, *scene);
    Managed<Scene> loaded(new Scene());
    fixture.Load(*loaded, std::vector<uint8_t>(out.Data(), out.Data() + out.Size()));
    ASSERT_EQ(loaded->GetControllerCount(), 4);
    for (const char* name : {"turn", "curve", "bezier", "step"}) {
        ASSERT_NE(loaded->GetController(name), nullptr) << name;
        EXPECT_EQ(loaded->GetController(name)->GetType(), int(K::TypeKeyed)) << name;
        // Times cover before the first key, between keys, each key and after the last.
        for (double time : {-1.0, 0.0, 0.25, 0.5, 1.0, 1.25, 1.5, 1.75, 2.0, 3.0})
            EXPECT_EQ(At(loaded->GetController(name), time), At(scene->GetController(name), time))
                << name << " at " << time;
    }
    // Half way between the first two turns: an eighth of a turn about z.
    const std::vector<float> half = At(loaded->GetController("turn"), 0.5);
    // The checks expect 1 in slot 2 and 45 in slot 3. By the comment above, these are the z axis
    // and 45, one eighth of 360.
    EXPECT_NEAR(half[2], 1, 1e-5);
    EXPECT_NEAR(half[3], 45, 1e-3);
}

// A keyed record that lies: what is wrong is named, and nothing past the bytes is read.
TEST(Nsg, KeyedRecordsThatLieAreRefused)
{
    // Builds one keyed controller record after the header. By the messages, the component count
    // starts at byte 33, the key count at byte 45, the first key time at 49 and a Bezier key's
    // segment word at 53.
    auto record = [](int32_t components, int32_t interpolation, int32_t rotation, std::vector<float> times,
                     int32_t segment) {
        IO::ByteWriter out;
        out.Bytes(reinterpret_cast<const uint8_t*>("NSG200"), 6);
        out.Text("KeyedController200");
        out.Text("k");
        out.I32(components);
        out.I32(interpolation);
        out.I32(rotation);
        out.I32(int32_t(times.size()));
        // Floats per key: three per component for interpolation 2, five per component for
        // interpolation 3, otherwise one per component. Every value written is 0.5.
        const int stride = interpolation == 2 ? 3 * components : interpolation == 3 ? 5 * components : components;
        for (float time : times) {
            out.F32(time);
            // Only interpolation 3 writes a segment word, between a key's time and its values.
            if (interpolation == 3)
                out.I32(segment);
            for (int i = 0; i < stride; ++i)
                out.F32(0.5f);
        }
        return std::vector<uint8_t>(out.Data(), out.Data() + out.Size());
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Each case spoils one field. The message names either the values read with the byte where the
    // record's fields begin, or the offending key, or the segment's byte.
    const Case cases[] = {
        {"interpolation 4", record(1, 4, 0, {0}, 0),
         "Nsg::Load(): Invalid keyed controller (1 components, interpolation 4, rotation 0) at byte 33"},
        {"a rotation of 3", record(3, 1, 1, {0}, 0),
         "Nsg::Load(): Invalid keyed controller (3 components, interpolation 1, rotation 1) at byte 33"},
        {"257 components", record(257, 0, 0, {0}, 0),
         "Nsg::Load(): Invalid keyed controller (257 components, interpolation 0, rotation 0) at byte 33"},
        {"times going back", record(1, 1, 0, {1, 0}, 0),
         "Nsg::Load(): KeyedController: key times must be finite and ascending (key 1)"},
        {"a cubic segment in a Bezier key", record(1, 3, 0, {0}, 2), "Nsg::Load(): Invalid key segment 2 at byte 53"},
    };
    // One fixture serves every case; each load gets a fresh scene.
    Fixture fixture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Managed<Scene> scene(new Scene());
        EXPECT_THROW_MESSAGE(fixture.Load(*scene, c.bytes), c.message);
    }
    // More keys than the bytes hold.
    std::vector<uint8_t> bytes = record(1, 1, 0, {0, 1}, 0);
    // Key count 2 with its second byte set to 0x40 becomes 2 + 0x40 × 256 = 16386, far more keys
    // than the two the bytes hold.
    bytes[46] = 0x40;  // the key count's second byte: 16386 keys
    Managed<Scene> scene(new Scene());
    EXPECT_THROW_MESSAGE(fixture.Load(*scene, bytes), "Nsg::Load(): Invalid key count 16386 at byte 45");
}

// In the first test an unnamed constant source is written in place, but this unnamed linear source
// makes Write throw.
TEST(Nsg, WriterRefusesSourcesItCannotName)
{
    Managed<Scene> scene(new Scene());
    Managed<LinearController> hidden(new LinearController(1, nullptr));
    Managed<CompositeController> mix(new CompositeController(1));
    mix->SetComponent(0, hidden.Get(), 0);
    scene->AddController("mix", mix.Get());
    IO::ByteWriter out;
    EXPECT_THROW(Loaders::Nsg::Write(out, *scene), Exception);
}

// A small library: a linear controller, a composite over it, a geometry; the ends of the
// records are where a shorter file is still whole.
struct Library {
    // Named fields ("N", "K" and the rest) can be overwritten later by name through Set, which the
    // spoiled-counts test uses.
    NgmBytes file;
    // Offsets at which a prefix of the file is a whole library: after the header and after each of
    // the three records.
    std::vector<size_t> recordEnds;

    Library()
    {
        file.Magic("NSG200");
        recordEnds.push_back(file.bytes.size());
        // Three components and two keys: time 0 with {1, 2, 3} and time 2 with {3, 4, 5}.
        file.Word("LinearController200").Word("pos").Int("N", 3).Int("K", 2);
        file.Float(0).Floats({1, 2, 3}).Float(2).Floats({3, 4, 5});
        recordEnds.push_back(file.bytes.size());
        // Two components. The first has kind 1, a reference to component 2 of "pos"; the second
        // has kind 0, the literal 7. At time 1 that gives {4, 7}, and at time 2 {5, 7}.
        file.Word("CompositeController200").Word("mix").Int("M", 2);
        file.Int("kind", 1).Word("pos").Int("component", 2).Int(0).Float(7);
        recordEnds.push_back(file.bytes.size());
        // An embedded NGM200 mesh: three vertices with one float position attribute of three
        // components, three int32 indices and one triangles submesh.
        file.Word("Geometry200").Word("tri");
        file.Magic("NGM200").Int("vertices", 3).Int("attributes", 1).Word("POSITION").Word("float").Word("none");
        file.Int("components", 3).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
        file.Word("int32").Int("indices", 3).UInt32s({0, 1, 2});
        file.Int("submeshes", 1).Word("triangles").Int(0).Int(2).Int(3).Int(0);
        recordEnds.push_back(file.bytes.size());
    }
};

TEST(Nsg, HandMadeLibraryLoads)
{
    Fixture fixture;
    Library library;
    Managed<Scene> scene(new Scene());
    fixture.Load(*scene, library.file.bytes);
    EXPECT_EQ(At(scene->GetController("pos"), 1), (std::vector<float>{2, 3, 4}));
    EXPECT_EQ(At(scene->GetController("mix"), 1), (std::vector<float>{4, 7}));
    EXPECT_EQ(scene->GetGeometry("tri")->GetVertexCount(), 3);

    // Unknown tags have no body; the header alone is an empty library.
    NgmBytes odd;
    // The unknown tag Camera300 is followed directly by the next record, which still loads. That
    // record has one component and no keys, so it evaluates to {0}.
    odd.Magic("NSG200").Word("Camera300").Word("LinearController200").Word("one").Int(1).Int(0);
    Managed<Scene> other(new Scene());
    fixture.Load(*other, odd.bytes);
    EXPECT_EQ(At(other->GetController("one"), 0), (std::vector<float>{0}));
    Managed<Scene> none(new Scene());
    // The first six bytes are only the magic.
    fixture.Load(*none, std::vector<uint8_t>(library.file.bytes.begin(), library.file.bytes.begin() + 6));
    EXPECT_EQ(none->GetControllerCount(), 0);
}

TEST(Nsg, MessagesForBadVersionsAndReferences)
{
    Fixture fixture;
    auto load = [&](const NgmBytes& file) {
        Managed<Scene> scene(new Scene());
        fixture.Load(*scene, file.bytes);
    };
    NgmBytes ngm, shortHeader, later, unknownKind, wideComponent, negativeComponent, twice;
    ngm.Magic("NGM200");
    shortHeader.Magic("NSG2");
    // A different magic, a cut-off magic and an empty file all give the same version message.
    EXPECT_THROW_MESSAGE(load(ngm), "Nsg::Load(): Unsupported NSG Version / Corrupt file");
    EXPECT_THROW_MESSAGE(load(shortHeader), "Nsg::Load(): Unsupported NSG Version / Corrupt file");
    EXPECT_THROW_MESSAGE(load(NgmBytes()), "Nsg::Load(): Unsupported NSG Version / Corrupt file");

    // The composite refers to "pos" before any record defines it, so the reference cannot be
    // resolved.
    later.Magic("NSG200").Word("CompositeController200").Word("mix").Int(1).Int(1).Word("pos").Int(0);
    later.Word("LinearController200").Word("pos").Int(1).Int(0);
    EXPECT_THROW_MESSAGE(load(later), "Corrupt NSG file");
    // Kind 2 is neither the reference (1) nor the literal (0) used elsewhere.
    unknownKind.Magic("NSG200").Word("CompositeController200").Word("mix").Int(1).Int(2).Float(1);
    EXPECT_THROW_MESSAGE(load(unknownKind), "Corrupt NSG file");
    // Component indices out of range for the three-component "pos": one past the end, negative,
    // and the largest int.
    for (int32_t component : {3, -1, INT32_MAX}) {
        NgmBytes file;
        file.Magic("NSG200").Word("LinearController200").Word("pos").Int(3).Int(0);
        file.Word("CompositeController200").Word("mix").Int(1).Int(1).Word("pos").Int(component);
        EXPECT_THROW_MESSAGE(load(file), "Corrupt NSG file");
    }
    // A second record with the same name is refused by the scene's map; the message text is
    // matched as it stands.
    twice.Magic("NSG200").Word("LinearController200").Word("pos").Int(1).Int(0);
    twice.Word("LinearController200").Word("pos").Int(1).Int(0);
    EXPECT_THROW_MESSAGE(load(twice), "Map::Add(): Can't add element. Map allready contains the given key");

    Library library;
    // A proxy with no device: the controllers load, then the geometry record throws.
    Managed<ResourceProxy> bare(new DefaultResourceProxy());
    Managed<Testing::MemoryStream> stream(new Testing::MemoryStream(library.file.bytes));
    Managed<Scene> scene(new Scene());
    EXPECT_THROW_MESSAGE(Loaders::Nsg::Load(*scene, Loaders::Nsg::StreamResource(stream.Get()), *bare),
                         "ResoruceProxy: No GraphicsDevice set");
    // Records read before a failure stay in the scene; the load does not undo them.
    EXPECT_EQ(scene->GetControllerCount(), 2);  // the records before the geometry stay
}

TEST(Nsg, TheSameCachedFileImportsTwice)
{
    Fixture fixture;
    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    (*files)["lib.nsg"] = Library().file.bytes;
    // The proxy reads "lib.nsg" from the in-memory file system.
    fixture.proxy->SetFileSystem(files.Get());
    Managed<Scene> first(new Scene()), second(new Scene());
    Loaders::Nsg::StreamResource one(fixture.proxy.Get(), "lib.nsg");
    Loaders::Nsg::Load(*first, one, *fixture.proxy);
    Loaders::Nsg::StreamResource two(fixture.proxy.Get(), "lib.nsg");
    EXPECT_EQ(one.Get(), two.Get());  // the proxy's cached stream, at its end
    // The second load still yields both controllers and the geometry, although the first load left
    // the shared stream at its end.
    Loaders::Nsg::Load(*second, two, *fixture.proxy);
    EXPECT_EQ(second->GetControllerCount(), 2);
    EXPECT_EQ(second->GetGeometryCount(), 1);
}

TEST(Nsg, TheProxyLoadsALibraryAsASceneOfItsOwn)
{
    Fixture fixture;
    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    (*files)["lib.nsg"] = Library().file.bytes;
    fixture.proxy->SetFileSystem(files.Get());
    // Loading by name through the proxy gives a scene built from the library alone.
    Resource<Scene, ResourceType::Scene> scene(fixture.proxy.Get(), "lib.nsg");
    // "pos" at 2 is {3, 4, 5}; its component 2 is 5, followed by the literal 7.
    EXPECT_EQ(At(scene->GetController("mix"), 2), (std::vector<float>{5, 7}));
    EXPECT_EQ(scene->GetGeometry("tri")->GetIndexCount(), 3);
    // A library has no root node.
    EXPECT_EQ(scene->GetRoot(), nullptr);
}

TEST(Nsg, SpoiledCountsThrowWithoutAllocatingWhatTheyClaim)
{
    Fixture fixture;
    // Every named count or index in the library is set in turn to negative, extreme and large
    // values.
    for (const char* field : {"N", "K", "M", "kind", "component", "vertices", "attributes", "components", "indices",
                              "submeshes"})
        for (int32_t value : {-1, INT32_MIN, INT32_MAX, 1 << 28, 1 << 20}) {
            SCOPED_TRACE(std::string(field) + " = " + std::to_string(value));
            // A fresh library for each value, since Set changes its bytes.
            Library library;
            library.file.Set(field, value);
            Managed<Scene> scene(new Scene());
            // Records allocations made during the load. The largest must stay at or under 1 MiB,
            // so no spoiled count may size a buffer before the bytes back it.
            Testing::AllocationWatch watch;
            EXPECT_THROW(fixture.Load(*scene, library.file.bytes), Exception);
            // Where allocation watching is unavailable, only the throw is checked.
            if (Testing::AllocationWatch::Available()) {
                EXPECT_LE(watch.LargestAllocation(), size_t(1) << 20);
            }
        }
}

TEST(Nsg, TruncationAtEveryByteThrowsUnlessARecordEndsThere)
{
    Fixture fixture;
    Library library;
    const std::vector<uint8_t>& whole = library.file.bytes;
    // Every length short of the whole file; the other tests load the full length.
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        Managed<Scene> scene(new Scene());
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
        bool complete = false;
        // recordEnds holds 6, the magic alone, and the end of each record; only those prefixes are
        // complete libraries.
        for (size_t end : library.recordEnds)
            complete = complete || end == length;
        if (complete) {
            EXPECT_NO_THROW(fixture.Load(*scene, cut));
        } else {
            EXPECT_THROW(fixture.Load(*scene, cut), Exception);
        }
    }
}

// A geometry's morph targets follow it and load back onto it; records that lie about them,
// or end early anywhere in them, are refused.
TEST(Nsg, MorphTargetsLoadBackOntoTheirGeometryAndLiesAreRefused)
{
    Fixture fixture;
    Managed<Scene> scene(new Scene());
    Managed<Geometry> triangle = Triangle(&fixture.device);
    scene->AddGeometry("triangle", Scene::GeometryResource(triangle.Get()));
    IO::ByteWriter plain;
    Loaders::Nsg::Write(plain, *scene);
    // The file without morph targets. The morph record follows the geometry, so this is a prefix
    // of the full file.
    const std::vector<uint8_t> geometryOnly(plain.Data(), plain.Data() + plain.Size());

    // Two targets over three vertices, so each delta array holds nine floats.
    Managed<MorphTargets> targets(new MorphTargets(2, 3));
    const std::vector<float> lift = {0, 0, 0, 0, 0, 0, 0, 1, 0}, push = {1, 0, 0, 2, 0, 0, 3, 0, 0};
    const std::vector<float> tilt = {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f};
    targets->SetDeltas(0, MorphTargets::KindPosition, lift.data());
    targets->SetDeltas(1, MorphTargets::KindPosition, push.data());
    // Only target 1 gets normal deltas. After loading, target 0's normals read back as nine zeros,
    // and no tangents exist.
    targets->SetDeltas(1, MorphTargets::KindNormal, tilt.data());
    triangle->SetMorphTargets(targets.Get());
    IO::ByteWriter out;
    Loaders::Nsg::Write(out, *scene);
    const std::vector<uint8_t> whole(out.Data(), out.Data() + out.Size());

    Managed<Scene> loaded(new Scene());
    fixture.Load(*loaded, whole);
    MorphTargets* read = loaded->GetGeometry("triangle")->GetMorphTargets();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetTargetCount(), 2);
    // Copies nine values, or returns an empty vector when that target has no deltas of the kind.
    auto deltas = [&](int target, MorphTargets::Kind kind) {
        const float* values = read->GetDeltas(target, kind);
        return values ? std::vector<float>(values, values + 9) : std::vector<float>();
    };
    EXPECT_EQ(deltas(0, MorphTargets::KindPosition), lift);
    EXPECT_EQ(deltas(1, MorphTargets::KindPosition), push);
    EXPECT_EQ(deltas(0, MorphTargets::KindNormal), std::vector<float>(9, 0.0f));
    EXPECT_EQ(deltas(1, MorphTargets::KindNormal), tilt);
    EXPECT_FALSE(read->Has(MorphTargets::KindTangent));
    // Starts one byte past the geometry-only file, since a cut exactly there is a whole file;
    // every cut inside the morph record must throw.
    for (size_t length = geometryOnly.size() + 1; length < whole.size(); ++length) {
        Managed<Scene> cut(new Scene());
        EXPECT_THROW(fixture.Load(*cut, std::vector<uint8_t>(whole.begin(), whole.begin() + long(length))), Exception)
            << "cut at " << length;
    }

    struct Case {
        const char* what;
        const char* geometry;
        int32_t vertices, kinds, targets;
        float first;  // the first delta; 9 are written
        const char* message;
    };
    // Each record follows the geometry-only file and names its geometry. The vertex count must
    // match the triangle's 3, and 300 targets exceed the 256 named in the message.
    const Case cases[] = {
        {"a geometry not read before", "square", 3, 1, 1, 0, "morph targets of geometry 'square', which is not in the scene"},
        {"another vertex count", "triangle", 4, 1, 1, 0,
         "Invalid morph targets (4 vertices, kinds 1) of geometry 'triangle' of 3 vertices"},
        {"an unknown kind", "triangle", 3, 8, 1, 0, "Invalid morph targets (3 vertices, kinds 8)"},
        {"more targets than bytes", "triangle", 3, 1, 1000000, 0, "Invalid morph target count 1000000"},
        {"more targets than a morph takes", "triangle", 3, 0, 300, 0,
         "MorphTargets: 300 targets, more than the 256 a morph takes"},
        {"a delta that is not finite", "triangle", 3, 1, 1, std::numeric_limits<float>::infinity(),
         "MorphTargets: target 0's position delta of vertex 0 is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Tag, geometry name, vertex count, kinds and target count, then nine floats whose first
        // is the case's value.
        IO::ByteWriter record;
        record.Text("MorphTargets200");
        record.Text(c.geometry);
        record.I32(c.vertices);
        record.I32(c.kinds);
        record.I32(c.targets);
        for (int i = 0; i < 9; ++i)
            record.F32(i ? 0.0f : c.first);
        std::vector<uint8_t> bytes = geometryOnly;
        bytes.insert(bytes.end(), record.Data(), record.Data() + record.Size());
        Managed<Scene> lying(new Scene());
        // Stays "(loaded)" if nothing throws, so the prefix check below fails and prints it.
        std::string message = "(loaded)";
        try {
            fixture.Load(*lying, bytes);
        } catch (const Exception& error) {
            message = error.GetMessage().CStr();
        }
        // rfind at position 0 tests for a prefix, so a message may carry more detail after the
        // expected text.
        EXPECT_EQ(message.rfind(std::string("Nsg::Load(): ") + c.message, 0), 0u) << message;
    }
}

}  // namespace nsg_test
