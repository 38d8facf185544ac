// The geometry library: geometries, their meshes, sources, vertices and primitive elements.

#include "utils/loaders/collada/MeshAssembly.h"
#include "utils/loaders/collada/NumberText.h"
#include "utils/loaders/collada/Parser.h"
#include "utils/loaders/collada/ParserGuard.h"

namespace Nimbrel::Utils::Loaders::COLLADA {

// Each mesh child is parsed under the geometry's id, so a second mesh in one geometry is hinted as
// a duplicate; other children go to Ignore.
void Parser::ParseGeometry(Xml::Element* geometry)
{
    String id = geometry->GetAttribute("id");
    for (Xml::Element* child = geometry->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "mesh")
            ParseMesh(child, id);
        else
            Ignore(child);
    }
}

void Parser::ParseMesh(Xml::Element* element, const String& id)
{
    // One MeshAssembly collects the vertex inputs and every primitive element in file order;
    // Finish then turns them into the parts' symbols.
    Managed<Mesh> mesh(new Mesh());
    MeshAssembly assembly(*document, mesh.Get());
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "source")
            ParseSource(child);
        else if (name == "vertices")
            ParseVertices(child, assembly);
        else if (name == "triangles" || name == "polylist" || name == "polygons" || name == "tristrips" ||
                 name == "trifans")
            ParsePrimitives(child, assembly);
        else
            Ignore(child);
    }
    // When the assembly reports no vertices, the mesh is dropped, primitives included, with a
    // hint.
    if (!assembly.HasVertices()) {
        AddHint("mesh had no vertices, geometry skipped", element);
        return;
    }
    Managed<MeshParts> parts(new MeshParts());
    // Finish runs inside Guard, so an Exception it throws is reported against the mesh element
    // through Fail.
    Guard(element, [&] { assembly.Finish(parts->symbols); });
    // A geometry without an id cannot be instanced: it is read for its errors only.
    if (id.Length() > 0 && document->meshes.Add(id, std::move(mesh)))
        document->meshParts.Add(id, std::move(parts));
    else if (id.Length() > 0)
        AddHint("duplicate id '" + id + "', the later element ignored", element->GetParent());
}

void Parser::ParseSource(Xml::Element* element)
{
    Managed<Source> source(new Source());
    source->id = Require(element, "id", "source missing required attribute 'id'");
    // values holds the length of the last array read and becomes count only when no accessor set
    // one. A float_array of 9 numbers with no accessor gives count 9, while an accessor with count
    // 3 and stride 3 sets 3.
    int values = 0;
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "float_array") {
            Floats(child, source->floats, CountHint(child));
            values = source->floats.Count();
        } else if (name == "int_array") {
            Ints(child, source->ints, CountHint(child));
            values = source->ints.Count();
        } else if (name == "Name_array" || name == "IDREF_array") {
            Guard(child, [&] { ReadNames(child->GetInnerText(), source->names); });
            values = source->names.Count();
        } else if (name == "technique_common") {
            ParseAccessor(child, *source);
        } else if (name == "asset" || name == "technique") {
            Ignore(child);
        } else if (name == "bool_array") {
            NotSupported(child);
        } else {
            Ignore(child);
        }
    }
    if (!source->hasAccessor)
        source->count = values;
    // The id is copied first because source is empty once moved into Keep's argument.
    const String id = source->id;
    Keep(document->sources, id, std::move(source), element);
}

// Every accessor child overwrites count, stride and offset, so the last one wins. count is
// required and offset defaults to 0.
void Parser::ParseAccessor(Xml::Element* technique, Source& source)
{
    for (Xml::Element* child = technique->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!(child->GetName() == "accessor")) {
            Ignore(child);
            continue;
        }
        if (!child->HasAttribute("count"))
            Fail("accessor missing required attribute 'count'", child);
        source.count = IntAttribute(child, "count", 0);
        // The schema's default when an exporter leaves the stride out.
        source.stride = IntAttribute(child, "stride", 1);
        source.offset = IntAttribute(child, "offset", 0);
        // A negative count or offset, or a stride below 1, goes to Fail.
        if (source.count < 0 || source.stride < 1 || source.offset < 0)
            Fail("accessor count, stride or offset out of range", child);
        source.hasAccessor = true;
    }
}

void Parser::ParseVertices(Xml::Element* vertices, MeshAssembly& assembly)
{
    // The vertices id is required. Each input needs a source, while its semantic may be empty, and
    // the whole list is handed to the assembly in one call.
    String id = Require(vertices, "id", "vertices missing required attribute 'id'");
    Array<MeshAssembly::Input> inputs;
    for (Xml::Element* child = vertices->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "input") {
            MeshAssembly::Input input;
            input.semantic = child->GetAttribute("semantic");
            input.source = Require(child, "source", "vertices input element missing required attribute 'source'");
            inputs.Add(input);
        } else {
            Ignore(child);
        }
    }
    assembly.SetVertexInputs(id, inputs);
}

void Parser::ParsePrimitives(Xml::Element* element, MeshAssembly& assembly)
{
    const String kind = element->GetName();
    // Triangles and polylists hold one p for all their primitives, while tristrips, trifans and
    // polygons give one p per primitive.
    const bool oneList = kind == "triangles" || kind == "polylist";
    // count stays -1 when absent. Triangles always read it, and for a polylist -1 switches off the
    // vcount length check.
    int count = -1;
    if (kind == "triangles" || element->HasAttribute("count")) {
        Require(element, "count", "triangles missing required attribute 'count'");
        count = IntAttribute(element, "count", 0);
        if (count < 0)
            Fail("count is negative", element);
    }
    Array<MeshAssembly::Input> inputs;
    Array<int> p;
    Array<int> vcount;
    int stride = 0;
    // begin starts the primitive on the assembly once, at the first p or after the last child,
    // using the inputs read so far. stride is the number of indices per vertex that Begin returns,
    // and the assembly's notes become hints.
    auto begin = [&] {
        if (stride > 0)
            return;
        Guard(element, [&] { stride = assembly.Begin(inputs, element->GetAttribute("material")); });
        for (const String& note : assembly.GetNotes())
            AddHint(note, element);
    };
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        // Inputs are read only until the primitive has begun, so an input after the first p goes
        // to Ignore.
        if (name == "input" && stride == 0) {
            MeshAssembly::Input input;
            input.semantic = Require(child, "semantic", (kind + " input missing required attribute 'semantic'").CStr());
            input.source = Require(child, "source", (kind + " input missing required attribute 'source'").CStr());
            input.offset = IntAttribute(child, "offset", 0);
            input.set = IntAttribute(child, "set", 0);
            inputs.Add(input);
        } else if (name == "p") {
            begin();
            // For 2 triangles with a stride of 3, the expected length is 2 * 3 * 3 = 18. The
            // product is taken in 64 bits so a large count cannot overflow int.
            if (oneList) {
                // Triangles say how many indices their list holds; a polylist's depend on vcount.
                Ints(child, p, kind == "triangles" && count >= 0 ? int64_t(count) * 3 * stride : -1);
                continue;
            }
            // Each p of a strip, fan or polygon is one primitive. 12 indices with a stride of 3
            // make 4 vertices, passed as one strip or fan; polygons go through AddFan.
            Array<int> corners;
            Ints(child, corners);
            Guard(child, [&] {
                if (corners.Count() % stride != 0)
                    throw Exception(String::Format("p holds %d indices, not whole vertices of %d", corners.Count(), stride));
                if (kind == "tristrips")
                    assembly.AddStrip(corners.Data(), corners.Count() / stride);
                else
                    assembly.AddFan(corners.Data(), corners.Count() / stride);
            });
        } else if (name == "vcount" && kind == "polylist") {
            Ints(child, vcount);
        } else if (name == "ph") {
            NotSupported(child);
        } else {
            Ignore(child);
        }
    }
    // Called again so that an element with no p still starts its primitive on the assembly.
    begin();
    Guard(element, [&] {
        if (kind == "triangles") {
            const int64_t expected = int64_t(count) * 3 * stride;
            if (p.Count() != expected)
                throw Exception(String::Format("p holds %d indices where count, inputs and offsets call for %lld",
                                               p.Count(), static_cast<long long>(expected)));
            assembly.AddTriangles(p);
        } else if (kind == "polylist") {
            // A polylist's count, when given, must equal the number of vcount entries.
            if (count >= 0 && vcount.Count() != count)
                throw Exception(String::Format("vcount holds %d polygons where count says %d", vcount.Count(), count));
            int64_t corners = 0;
            for (int n : vcount) {
                if (n < 0)
                    throw Exception("vcount holds a negative number");
                corners += n;
            }
            // vcount {3, 4} with a stride of 2 needs (3 + 4) * 2 = 14 indices; the first polygon
            // starts at p[0] and the second at p[6].
            if (corners * stride != p.Count())
                throw Exception(String::Format("p holds %d indices where vcount, inputs and offsets call for %lld",
                                               p.Count(), static_cast<long long>(corners * stride)));
            const int* at = p.Data();
            for (int n : vcount) {
                // Each polygon is added as a fan over its own n vertices, and the pointer then
                // moves past n * stride indices.
                assembly.AddFan(at, n);
                at += int64_t(n) * stride;
            }
        }
    });
}

}  // namespace Nimbrel::Utils::Loaders::COLLADA
