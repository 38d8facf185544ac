// Visual scenes, their nodes and instances, lights and cameras.

#include "utils/loaders/collada/NumberText.h"
#include "utils/loaders/collada/Parser.h"
#include "utils/loaders/collada/ParserGuard.h"

#include <cmath>

namespace Nimbrel::Utils::Loaders::COLLADA {

namespace collada_scene_detail {

// One row per transformation element: its name, the kind stored, and how many numbers it must
// hold.
struct TransformationKind {
    const char* element;
    Transformation::Kind kind;
    int values;
};

constexpr TransformationKind TransformationKinds[] = {
    {"matrix", Transformation::Matrix, 16},
    {"rotate", Transformation::Rotate, 4},
    {"scale", Transformation::Scale, 3},
    {"translate", Transformation::Translate, 3},
};

// The file writes a matrix row by row; the engine keeps columns.
void Transpose(Array<float>& values)
{
    // Only pairs above the diagonal are visited, so each pair is swapped once; index 1 (row 0,
    // column 1) trades with index 4.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c) {
            float kept = values[r * 4 + c];
            values[r * 4 + c] = values[c * 4 + r];
            values[c * 4 + r] = kept;
        }
}

// The matrix of a lookat (eye, point looked at, up): the node's -z looks from the eye toward
// the point, its y leans toward up. Written column-major, as the engine keeps matrices. A
// point at the eye or an up along the view leaves the turn out.
void LookAtMatrix(const float* v, Array<float>& out)
{
    const float eye[3] = {v[0], v[1], v[2]};
    // back points from the looked-at point to the eye, so the node's -z faces the point. With eye
    // (0,0,5), point (0,0,0) and up (0,1,0), back is (0,0,1), right is (1,0,0) and trueUp is
    // (0,1,0), so the matrix is a pure translation by (0,0,5).
    float back[3] = {v[0] - v[3], v[1] - v[4], v[2] - v[5]};
    float up[3] = {v[6], v[7], v[8]};
    auto normalise = [](float* a) {
        const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        // A length that is zero, tiny, NaN or infinite refuses to normalise; the negated compare
        // is what catches NaN.
        if (!(length > 1e-12f) || !std::isfinite(length))
            return false;
        for (int i = 0; i < 3; ++i)
            a[i] /= length;
        return true;
    };
    auto cross = [](const float* a, const float* b, float* c) {
        c[0] = a[1] * b[2] - a[2] * b[1];
        c[1] = a[2] * b[0] - a[0] * b[2];
        c[2] = a[0] * b[1] - a[1] * b[0];
    };
    float right[3] = {}, trueUp[3] = {};
    // The comma operator computes right only when back normalised. A zero right, as from an up
    // parallel to the view, leaves turned false.
    const bool turned = normalise(back) && (cross(up, back, right), normalise(right));
    // trueUp needs no normalising, since back and right are unit length and at right angles.
    cross(back, right, trueUp);
    const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Without a turn the rotation part stays identity, but the eye is still written as the
    // translation.
    const float* columns[3] = {turned ? right : identity[0], turned ? trueUp : identity[1], turned ? back : identity[2]};
    out.SetSize(16);
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            out[c * 4 + r] = columns[c][r];
        out[c * 4 + 3] = 0;
    }
    for (int r = 0; r < 3; ++r)
        out[12 + r] = eye[r];
    out[15] = 1;
}

}  // namespace collada_scene_detail

// Each top-level node is parsed into the scene's own list. The scene is passed to Keep under its
// id even when that id is empty.
void Parser::ParseVisualScene(Xml::Element* element)
{
    Managed<Scene> scene(new Scene());
    scene->id = element->GetAttribute("id");
    scene->name = element->GetAttribute("name");
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "node")
            scene->nodes.Add(Managed<Node>(ParseNode(child)));
        else
            Ignore(child);
    }
    Scene* kept = scene.Get();
    Keep(document->scenes, kept->id, std::move(scene), element);
}

// Returns an owning raw pointer that the caller wraps in Managed. The node is also registered by
// id, and child nodes are parsed by recursion into its children list.
Node* Parser::ParseNode(Xml::Element* element)
{
    Enter(element);
    Managed<Node> node(new Node());
    node->id = element->GetAttribute("id");
    node->name = element->GetAttribute("name");
    node->sid = element->GetAttribute("sid");
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        const collada_scene_detail::TransformationKind* kind = nullptr;
        for (const auto& candidate : collada_scene_detail::TransformationKinds)
            if (name == candidate.element)
                kind = &candidate;
        if (kind) {
            Managed<Transformation> transformation(new Transformation());
            transformation->kind = kind->kind;
            transformation->sid = child->GetAttribute("sid");
            Floats(child, transformation->values);
            // A count other than the table's, such as a translate with 2 numbers, goes to Fail.
            if (transformation->values.Count() != kind->values)
                Fail(String::Format("%s holds %d values, not %d", kind->element, transformation->values.Count(),
                                    kind->values),
                     child);
            // Matrix values are transposed right after the count check, so the stored values are
            // column-major.
            if (kind->kind == Transformation::Matrix)
                collada_scene_detail::Transpose(transformation->values);
            if (node->id.Length() > 0 && transformation->sid.Length() > 0) {
                // The key has the id/sid form that a channel target has before its selector, e.g.
                // "Cube/rotateX" for a channel aimed at "Cube/rotateX.ANGLE". Without both parts
                // no key is made.
                transformation->key = node->id + "/" + transformation->sid;
                Keep(document->transformations, transformation->key, transformation, child);
            }
            node->transformations.Add(transformation);
        } else if (name == "lookat") {
            // A lookat is stored as a fixed matrix and is never keyed, even when it has a sid.
            Managed<Transformation> transformation(new Transformation());
            transformation->kind = Transformation::Matrix;
            transformation->sid = child->GetAttribute("sid");
            Array<float> values;
            Floats(child, values);
            if (values.Count() != 9)
                Fail(String::Format("lookat holds %d values, not 9", values.Count()), child);
            collada_scene_detail::LookAtMatrix(values.Data(), transformation->values);
            node->transformations.Add(transformation);
        } else if (name == "instance_camera" || name == "instance_light" || name == "instance_node") {
            if (!child->HasAttribute("url")) {
                AddHint("instance without a url skipped", child);
                continue;
            }
            // The three instance kinds only record the local id of their url, each in its own
            // list.
            Array<String>& ids = name == "instance_camera" ? node->cameras
                                 : name == "instance_light" ? node->lights
                                                            : node->instancedNodes;
            ids.Add(LocalId(child->GetAttribute("url")));
        } else if (name == "instance_geometry" || name == "instance_controller") {
            // Geometry and controller instances become batches that carry material bindings and
            // skeletons.
            ParseInstance(child, *node);
        } else if (name == "node") {
            node->children.Add(Managed<Node>(ParseNode(child)));
        } else {
            Ignore(child);
        }
    }
    // A node without an id stays in the tree but is not entered in the nodes table.
    if (node->id.Length() > 0) {
        Keep(document->nodes, node->id, node, element);
    }
    Leave();
    // Detach hands the node to the caller after Leave has closed the element.
    return node.Detach();
}

// A batch holds the instanced url's local id, its material bindings and any skeleton roots. An
// instance without a url adds nothing to the node.
void Parser::ParseInstance(Xml::Element* instance, Node& node)
{
    if (!instance->HasAttribute("url")) {
        AddHint("instance without a url skipped", instance);
        return;
    }
    Managed<Batch> batch(new Batch());
    batch->url = LocalId(instance->GetAttribute("url"));
    for (Xml::Element* child = instance->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "bind_material")
            ParseBindMaterial(child, *batch);
        else if (name == "skeleton")
            batch->skeletons.Add(LocalId(child->GetInnerText().Trim()));
        else
            Ignore(child);
    }
    node.batches.Add(batch);
}

// Bindings are gathered through any depth of technique_common and technique into the same batch.
// An instance_material without a target goes to Ignore, while a missing symbol is kept as read.
void Parser::ParseBindMaterial(Xml::Element* element, Batch& batch)
{
    Enter(element);
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "instance_material" && child->HasAttribute("target"))
            batch.bindings.Add(Batch::Binding{child->GetAttribute("symbol"), LocalId(child->GetAttribute("target"))});
        else if (name == "technique_common" || name == "technique")
            ParseBindMaterial(child, batch);
        else
            Ignore(child);
    }
    Leave();
}

// ---- lights ----------------------------------------------------------------------------------

void Parser::ParseLight(Xml::Element* element)
{
    // The light is passed to Keep even without an id, and in that case its parameters get no keys.
    Managed<Light> light(new Light());
    light->id = element->GetAttribute("id");
    ParseLightParameters(element, *light);
    Light* kept = light.Get();
    Keep(document->lights, kept->id, std::move(light), element);
}

// The light element itself and its extra: the type from technique_common, parameters from the
// type element and from techniques.
void Parser::ParseLightParameters(Xml::Element* holder, Light& light)
{
    // Called on the light and recursively on each extra, so parameters from every level go into
    // the same light. The first value read for a name is the one kept.
    Enter(holder);
    for (Xml::Element* child = holder->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        Xml::Element* parameters = nullptr;
        if (name == "technique_common") {
            // The type is the index of the element's name in this list, so point gives 1 and
            // directional gives 3. With several type elements, the last one sets the type and
            // supplies the parameters.
            static const char* const types[] = {"ambient", "point", "spot", "directional"};
            for (Xml::Element* type = child->GetFirstChild(); type; type = type->GetNextSibling())
                for (int t = 0; t < 4; ++t)
                    if (type->GetName() == types[t]) {
                        light.type = t;
                        parameters = type;
                    }
        } else if (name == "technique") {
            // A technique's children are read directly as parameters, with no type element in
            // between.
            parameters = child;
        } else if (name == "extra") {
            ParseLightParameters(child, light);
            continue;
        } else {
            Ignore(child);
            continue;
        }
        if (!parameters)
            continue;
        for (Xml::Element* parameter = parameters->GetFirstChild(); parameter; parameter = parameter->GetNextSibling()) {
            Managed<Attribute> attribute(new Attribute());
            try {
                // A parameter whose text is not numbers gives a hint and is skipped without ending
                // the light.
                ReadFloats(parameter->GetInnerText(), attribute->values);
            } catch (const Exception&) {
                AddHint("unable to parse light parameters", parameter);
                continue;
            }
            String parameterName = parameter->GetName();
            // Vendor techniques add to the common parameters, never replace them.
            if (attribute->values.Count() == 0 || light.parameters.Contains(parameterName) ||
                !HasRoom(light.parameters, parameterName, parameter))
                continue;
            String sid = parameter->GetAttribute("sid");
            if (light.id.Length() > 0 && sid.Length() > 0) {
                // Keyed as light id and sid, e.g. "Sun/color", in the attributes table shared with
                // effects and cameras.
                attribute->key = light.id + "/" + sid;
                Keep(document->attributes, attribute->key, attribute, parameter);
            }
            light.parameters.Add(parameterName, attribute);
        }
    }
    Leave();
}

// ---- cameras ---------------------------------------------------------------------------------

void Parser::ParseCamera(Xml::Element* element)
{
    // Common parameters come from perspective or orthographic under optics' technique_common, and
    // vendor ones from techniques under extra; the camera is passed to Keep under its id.
    Managed<Camera> camera(new Camera());
    camera->id = element->GetAttribute("id");
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "optics") {
            for (Xml::Element* optics = child->GetFirstChild(); optics; optics = optics->GetNextSibling()) {
                String opticsName = optics->GetName();
                if (opticsName == "technique_common") {
                    for (Xml::Element* type = optics->GetFirstChild(); type; type = type->GetNextSibling())
                        if (type->GetName() == "orthographic" || type->GetName() == "perspective")
                            ParseCameraParameters(type, *camera, true);
                        else
                            Ignore(type);
                } else {
                    Ignore(optics);
                }
            }
        } else if (name == "extra") {
            // Common parameters always replace, while vendor ones are added only when absent. So
            // where both give a name, the common value wins whichever of optics and extra comes
            // first.
            ParseCameraTechniques(child, *camera);
        } else {
            Ignore(child);
        }
    }
    Camera* kept = camera.Get();
    Keep(document->cameras, kept->id, std::move(camera), element);
}

void Parser::ParseCameraTechniques(Xml::Element* extra, Camera& camera)
{
    // Only technique children are read, each one as a vendor technique.
    for (Xml::Element* child = extra->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->GetName() == "technique")
            ParseCameraParameters(child, camera, false);
        else
            Ignore(child);
}

// Parameters of technique_common must be numbers; a vendor technique's that are not are
// skipped, and they never replace the common ones.
void Parser::ParseCameraParameters(Xml::Element* holder, Camera& camera, bool common)
{
    for (Xml::Element* parameter = holder->GetFirstChild(); parameter; parameter = parameter->GetNextSibling()) {
        String name = parameter->GetName();
        if (name == "imager" || name == "extra") {
            Ignore(parameter);
            continue;
        }
        Managed<Attribute> attribute(new Attribute());
        try {
            ReadFloats(parameter->GetInnerText(), attribute->values);
        } catch (const Exception&) {
            AddHint("camera parameter is not a number, skipped", parameter);
            continue;
        }
        // A common parameter with no numbers is still stored, as an empty list, while a vendor one
        // is dropped.
        if (!common && (attribute->values.Count() == 0 || camera.parameters.Contains(name)))
            continue;
        // HasRoom lets a known name through even when the map is full, so a common value can still
        // replace a vendor one.
        if (!HasRoom(camera.parameters, name, parameter))
            continue;
        String sid = parameter->GetAttribute("sid");
        if (camera.id.Length() > 0 && sid.Length() > 0) {
            attribute->key = camera.id + "/" + sid;
            Keep(document->attributes, attribute->key, attribute, parameter);
        }
        // Assignment replaces any earlier value, so with both perspective and orthographic
        // present, the later element's parameters win where names repeat.
        camera.parameters[name] = attribute;
    }
}

}  // namespace Nimbrel::Utils::Loaders::COLLADA
