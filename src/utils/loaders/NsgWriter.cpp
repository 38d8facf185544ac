/*
 * Writes a scene's controllers and geometries in the NSG layout the reader accepts. Write emits
 * the header, then every controller through ControllerWriter, then each geometry as an NGM body
 * followed by its morph targets. ControllerWriter puts each composite's table sources ahead of it
 * and writes each controller once. This order matters because the reader resolves composite
 * sources and morph-target geometries by name among records already read. The file is assembled in
 * a ByteWriter, and the stream overload copies it out only after Write has returned.
 */
#include "utils/loaders/Nsg.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "io/StreamBytes.h"
#include "utils/MorphTargets.h"
#include "utils/loaders/NgmWriter.h"
#include "utils/scenegraph/CompositeController.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/scenegraph/KeyedController.h"
#include "utils/scenegraph/LinearController.h"

#include <set>
#include <vector>

namespace Nimbrel::Utils::Loaders::Nsg {

namespace nsg_writer_detail {

using SceneGraph::Controller;

// An engine stream that appends what it is given to a ByteWriter, so the NGM writer can put a
// geometry into the file being assembled.
class WriterStream : public IO::Stream {
public:
    explicit WriterStream(IO::ByteWriter& out) : out(out) {}
    bool IsWriteable() const override { return true; }
    // Returns the bytes appended, size times count. A product of zero or less, or one above
    // INT32_MAX, appends nothing and returns 0.
    int Write(const void* data, int size, int count) override
    {
        const int64_t bytes = int64_t(size) * count;
        if (bytes <= 0 || bytes > INT32_MAX)
            return 0;
        out.Bytes(data, static_cast<size_t>(bytes));
        return static_cast<int>(bytes);
    }

private:
    IO::ByteWriter& out;
};

// Writes controllers in dependency order. written holds those already emitted, so a source shared
// by several composites appears once. active holds those on the current recursion path, so meeting
// one of them again means a cycle.
class ControllerWriter {
public:
    ControllerWriter(IO::ByteWriter& out, const Scene& scene) : out(out), scene(scene) {}

    // Writes the controller after the named sources it needs.
    void Write(int index)
    {
        Controller* controller = scene.GetController(index);
        if (written.count(controller))
            return;
        if (!active.insert(controller).second)
            throw Exception("Nsg::Write(): the controllers depend on each other in a circle");
        const String name = scene.GetControllerName(index);
        if (auto* composite = dynamic_cast<SceneGraph::CompositeController*>(controller)) {
            // Sources in the scene table are written first, recursively, so the reader finds them
            // by name. Inline constants and empty components need no record of their own.
            for (int i = 0; i < composite->GetComponentCount(); ++i)
                if (Controller* source = composite->GetSource(i); source && !Inline(source))
                    Write(IndexOf(source));
            WriteComposite(name, *composite);
        } else if (auto* linear = dynamic_cast<SceneGraph::LinearController*>(controller)) {
            WriteLinear(name, *linear);
        } else if (auto* constant = dynamic_cast<SceneGraph::ConstantController*>(controller)) {
            WriteConstant(name, *constant);
        } else if (auto* keyed = dynamic_cast<SceneGraph::KeyedController*>(controller)) {
            WriteKeyed(name, *keyed);
        } else {
            throw Exception("Nsg::Write(): controller '" + name + "' is of a kind the format does not hold");
        }
        active.erase(controller);
        // Marked written only after its record is complete, so a later composite that uses it
        // returns at the written check instead of writing it again.
        written.insert(controller);
    }

private:
    // A source that is not in the table: written inside the composite.
    bool Inline(Controller* source)
    {
        // A source is in the table if any entry holds the same pointer. A source outside the table
        // is accepted only as a ConstantController, whose value goes into the composite.
        for (int i = 0; i < scene.GetControllerCount(); ++i)
            if (scene.GetController(i) == source)
                return false;
        if (!dynamic_cast<SceneGraph::ConstantController*>(source))
            throw Exception("Nsg::Write(): a composite takes a component of a controller that is not in the scene");
        return true;
    }

    int IndexOf(Controller* controller)
    {
        // Maps a controller back to its table index by comparing the scene's id for it with each
        // table name.
        const String name = scene.GetControllerId(controller);
        for (int i = 0; i < scene.GetControllerCount(); ++i)
            if (scene.GetControllerName(i) == name)
                return i;
        return -1;
    }

    void WriteLinear(const String& name, SceneGraph::LinearController& linear)
    {
        const int n = linear.GetComponentCount();
        out.Text("LinearController200");
        out.Text(name);
        out.I32(n);
        out.I32(linear.GetKeyCount());
        for (int k = 0; k < linear.GetKeyCount(); ++k) {
            out.F32(linear.GetKeyTime(k));
            for (int i = 0; i < n; ++i)
                out.F32(linear.GetKeyValue(k, i));
        }
    }

    void WriteKeyed(const String& name, SceneGraph::KeyedController& keyed)
    {
        using SceneGraph::KeyedController;
        const bool bezier = keyed.GetInterpolation() == KeyedController::InterpolationBezier;
        out.Text("KeyedController200");
        out.Text(name);
        out.I32(keyed.GetComponentCount());
        out.I32(keyed.GetInterpolation());
        out.I32(keyed.IsRotation() ? 1 : 0);
        out.I32(keyed.GetKeyCount());
        for (int k = 0; k < keyed.GetKeyCount(); ++k) {
            out.F32(keyed.GetKeyTime(k));
            if (bezier)
                out.I32(keyed.GetKeySegment(k));
            const float* floats = keyed.GetKeyFloats(k);
            for (int i = 0; i < keyed.GetKeyStride(); ++i)
                out.F32(floats[i]);
        }
    }

    // A ConstantController becomes a linear controller of one key at time 0. For values (1, 2)
    // this writes component count 2, key count 1, time 0, then 1 and 2.
    void WriteConstant(const String& name, SceneGraph::ConstantController& constant)
    {
        const Array<float>& values = constant.GetValues();
        out.Text("LinearController200");
        out.Text(name);
        out.I32(values.Count());
        out.I32(1);
        out.F32(0);
        for (float value : values)
            out.F32(value);
    }

    void WriteComposite(const String& name, SceneGraph::CompositeController& composite)
    {
        out.Text("CompositeController200");
        out.Text(name);
        out.I32(composite.GetComponentCount());
        for (int i = 0; i < composite.GetComponentCount(); ++i) {
            Controller* source = composite.GetSource(i);
            if (!source) {
                out.I32(0);  // an empty component evaluates to 0
                out.F32(0);
            } else if (Inline(source)) {
                out.I32(0);
                out.F32(static_cast<SceneGraph::ConstantController*>(source)->GetValues()[composite.GetSourceComponent(i)]);
            } else {
                // A table source is written by its scene id, the name under which the reader will
                // have added it.
                out.I32(1);
                out.Text(scene.GetControllerId(source));
                out.I32(composite.GetSourceComponent(i));
            }
        }
    }

    IO::ByteWriter& out;
    const Scene& scene;
    std::set<Controller*> written, active;
};

// After its geometry: the kinds some target gives, each as every target's deltas in turn.
void WriteMorphTargets(IO::ByteWriter& out, const String& geometry, const MorphTargets& targets)
{
    // kinds gets one bit for each kind that Has reports, so only those kinds are written;
    // positions plus tangents give 5, matching the reader's mask.
    out.Text("MorphTargets200");
    out.Text(geometry);
    out.I32(targets.GetVertexCount());
    int32_t kinds = 0;
    for (int kind = 0; kind < MorphTargets::KindCount; ++kind)
        if (targets.Has(MorphTargets::Kind(kind)))
            kinds |= 1 << kind;
    out.I32(kinds);
    out.I32(targets.GetTargetCount());
    // Each block holds one target's deltas for one kind: the vertex count times 3 floats.
    const int count = targets.GetVertexCount() * 3;
    for (int kind = 0; kind < MorphTargets::KindCount; ++kind)
        if (kinds & (1 << kind))
            for (int t = 0; t < targets.GetTargetCount(); ++t) {
                const float* deltas = targets.GetDeltas(t, MorphTargets::Kind(kind));
                for (int i = 0; i < count; ++i)
                    out.F32(deltas[i]);
            }
}

}  // namespace nsg_writer_detail

using namespace nsg_writer_detail;

void Write(IO::ByteWriter& out, const Scene& scene)
{
    out.Bytes("NSG200", 6);
    ControllerWriter controllers(out, scene);
    for (int i = 0; i < scene.GetControllerCount(); ++i)
        controllers.Write(i);
    // Geometries follow all controllers. Each is rebuilt as a mesh, converted to NgmData and
    // written through a WriterStream that appends to out. Its morph targets come directly after
    // it, so the reader finds the geometry already added.
    for (int i = 0; i < scene.GetGeometryCount(); ++i) {
        Scene::GeometryResource geometry = scene.GetGeometry(i);
        Managed<Mesh> mesh(geometry->CreateMesh());
        const NgmData data = NgmDataFromMesh(mesh.Get());
        out.Text("Geometry200");
        out.Text(scene.GetGeometryName(i));
        Managed<WriterStream> stream(new WriterStream(out));
        WriteNgm(stream.Get(), data);
        if (const MorphTargets* targets = geometry->GetMorphTargets())
            WriteMorphTargets(out, scene.GetGeometryName(i), *targets);
    }
}

void Write(IO::Stream* stream, const Scene& scene)
{
    if (!stream)
        throw Exception("Nsg::Write(): no stream to write");
    // Writing into memory first means a throw from Write reaches the caller before WriteAll
    // touches the stream.
    IO::ByteWriter out;
    Write(out, scene);
    IO::WriteAll(stream, out);
}

}  // namespace Nimbrel::Utils::Loaders::Nsg
