/*
 * Turns the elements of an NSGML document into scene contents. BuildScene walks the root's
 * children in order: controllers, materials and imports go to builders that add them to the
 * scene's tables, and any other element becomes a node tree set as the root. Each builder adds its
 * result as soon as it finishes, so an id, a controller value or an imported source can only refer
 * to what came earlier. Material parameters are chosen by element name and get their controller
 * from a number list or a controller id through NsgmlValues.
 */
#include "utils/loaders/NsgmlBuilder.h"

#include "core/Array.h"
#include "core/Exception.h"
#include "utils/loaders/Nsg.h"
#include "utils/loaders/Nsgml.h"
#include "utils/loaders/NsgmlValues.h"
#include "utils/scenegraph/CompositeController.h"
#include "utils/scenegraph/LinearController.h"
#include "utils/scenegraph/Material.h"

namespace Nimbrel::Utils::Loaders {

using namespace SceneGraph;

namespace nsgml_builder_detail {

TextureComponent NsgmlTextureComponent(const String& letter)
{
    if (letter.Length() != 1)
        throw Exception("'comp' must be exactly one character ('r', 'g', 'b', or 'a')");
    // Besides the four channels, 'n' is accepted and maps to TextureComponentNone.
    switch (letter[0]) {
    case 'r':
        return TextureComponentRed;
    case 'g':
        return TextureComponentGreen;
    case 'b':
        return TextureComponentBlue;
    case 'a':
        return TextureComponentAlpha;
    case 'n':
        return TextureComponentNone;
    default:
        throw Exception("invalid 'comp' character. must be 'r', 'g', 'b', 'a' or 'n'");
    }
}

}  // namespace nsgml_builder_detail

using namespace nsgml_builder_detail;

Exception NsgmlBuilder::ElementFailure(const String& element, const Exception& cause)
{
    // Puts the element name on its own line above the cause's message. It is used around the whole
    // material build, so any failure inside is reported once.
    return Exception("Unable to load '" + element + "' node: \n" + cause.GetMessage());
}

void NsgmlBuilder::BuildScene(Xml::Element& root)
{
    for (Xml::Element* child = root.GetFirstChild(); child; child = child->GetNextSibling()) {
        const String name = child->GetName();
        if (name == "linear_controller") {
            BuildLinearController(*child);
        } else if (name == "composite_controller") {
            BuildCompositeController(*child);
        } else if (name == "material") {
            BuildMaterial(*child);
        } else if (name == "import") {
            Import(*child);
        } else {
            // Each non-table element replaces the root set before it, so the last one wins.
            Managed<Node> tree = BuildNode(*child);
            scene.SetRoot(tree.Get());
        }
    }
}

Managed<Controller> NsgmlBuilder::ControllerOf(Xml::Element& element, const char* name, int count)
{
    // The scene is passed so that an id resolves against controllers already added, and count is
    // the number of components the caller needs.
    return NsgmlValues::Controller(element, name, count, scene);
}

void NsgmlBuilder::BuildLinearController(Xml::Element& element)
{
    if (!element.HasAttribute("components"))
        throw Exception("'linear_controller' missing 'components'");
    // components is checked and parsed before id, so a missing id is reported only when components
    // is valid.
    const int count = NsgmlValues::ComponentCount(element, "components");
    if (!element.HasAttribute("id"))
        throw Exception("'linear_controller' missing 'id'");
    Managed<LinearController> controller(new LinearController(count, nullptr));
    // Every child must be a key. Each key passes the length of its own value list as the count, so
    // the number of values per key comes from the list rather than from components.
    for (Xml::Element* key = element.GetFirstChild(); key; key = key->GetNextSibling()) {
        if (!(key->GetName() == "key"))
            throw Exception("'linear_controller': unsupported child element: " + key->GetName());
        const float time = key->GetAttribute("time").ToFloat();
        Array<float> values;
        key->GetAttribute("value").ToFloatArray(values);
        controller->AddKey(time, values.Count(), values.Data());
    }
    scene.AddController(element.GetAttribute("id"), controller.Get());
}

void NsgmlBuilder::BuildCompositeController(Xml::Element& element)
{
    if (!element.HasAttribute("components"))
        throw Exception("'composite_controller' missing 'components'");
    const int count = NsgmlValues::ComponentCount(element, "components");
    if (!element.HasAttribute("id"))
        throw Exception("'composite_controller' missing 'id'");
    Managed<CompositeController> controller(new CompositeController(count));
    int index = 0;
    for (Xml::Element* entry = element.GetFirstChild(); entry; entry = entry->GetNextSibling()) {
        // Children other than comp are skipped. Entries fill slots in order, and slots without an
        // entry stay as the CompositeController constructor left them.
        if (!(entry->GetName() == "comp"))
            continue;
        if (!entry->HasAttribute("value"))
            throw Exception("'comp' missing 'value'");
        if (index == count)
            throw Exception(String::Format("'composite_controller' has more 'comp' entries than its %d components", count));
        // The source gets count components, and the comp attribute (default 0) picks which of them
        // feeds this slot.
        Managed<Controller> source = ControllerOf(*entry, "value", count);
        const int component = entry->HasAttribute("comp") ? entry->GetAttribute("comp").ToInt() : 0;
        controller->SetComponent(index++, source.Get(), component);
    }
    scene.AddController(element.GetAttribute("id"), controller.Get());
}

void NsgmlBuilder::BuildMaterial(Xml::Element& element)
{
    try {
        if (!element.HasAttribute("id"))
            throw Exception("'material' missing 'id'");
        Managed<Material> material(new Material());
        for (Xml::Element* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
            // Every child must map to a known parameter, and each parameter is added in document
            // order.
            Managed<MaterialParameter> parameter = BuildParameter(*child);
            if (!parameter)
                throw Exception("Unsupported material parameter");
            material->AddParameter(parameter.Get());
        }
        // The material is added only after every parameter has been built, so a failure adds
        // nothing under this id.
        scene.AddMaterial(element.GetAttribute("id"), material.Get());
    } catch (const Exception& error) {
        throw ElementFailure(element.GetName(), error);
    }
}

void NsgmlBuilder::Import(Xml::Element& element)
{
    if (!element.HasAttribute("desc"))
        throw Exception("Missing attribute 'desc'");
    // Loads the NSG file named by desc through the proxy into this same scene, so its controllers
    // and geometries are available to later elements.
    Nsg::Load(scene, Nsg::StreamResource(&proxy, element.GetAttribute("desc")), proxy);
}

Managed<MaterialParameter> NsgmlBuilder::BuildParameter(Xml::Element& element)
{
    const String name = element.GetName();
    if (name == "shininess")
        return BuildValueParameter<Shininess>(element);
    if (name == "transparency")
        return BuildValueParameter<Transparency>(element);
    if (name == "displacement")
        return BuildValueParameter<Displacement>(element);
    if (name == "reflectivity")
        return BuildValueParameter<Reflectivity>(element);
    if (name == "index_of_refraction")
        return BuildValueParameter<IndexOfRefraction>(element);
    if (name == "diffuse")
        return BuildVectorParameter<Diffuse>(element);
    if (name == "normal")
        return BuildVectorParameter<Normal>(element);
    if (name == "specular")
        return BuildVectorParameter<Specular>(element);
    if (name == "emission")
        return BuildVectorParameter<Emission>(element);
    if (name == "reflection")
        return BuildVectorParameter<Reflection>(element);
    // An unknown element name gives an empty Managed, which BuildMaterial turns into an error.
    return Managed<MaterialParameter>();
}

// An absent `value` leaves the parameter without a controller, so the kind's own default
// holds (a diffuse texture is not darkened by a zero colour).
template <class P>
Managed<MaterialParameter> NsgmlBuilder::BuildValueParameter(Xml::Element& element)
{
    // At least one of value and tex is required; a value takes one component.
    const bool hasValue = element.HasAttribute("value");
    const bool hasTexture = element.HasAttribute("tex");
    if (!hasValue && !hasTexture)
        throw Exception("missing 'value' or 'tex' attribute");
    Managed<Controller> controller;
    if (hasValue)
        controller = ControllerOf(element, "value", 1);
    Managed<P> parameter(new P(controller.Get()));
    if (hasTexture) {
        parameter->SetTexture(TextureResource(&proxy, element.GetAttribute("tex")));
        // A texture defaults to reading its red channel. An explicit comp, checked next, overrides
        // that default and also applies when there is no tex.
        parameter->SetComponent(TextureComponentRed);
    }
    if (element.HasAttribute("comp"))
        parameter->SetComponent(NsgmlTextureComponent(element.GetAttribute("comp")));
    return parameter;
}

// Vector parameters take three components. Neither attribute is required here, so an element with
// neither gives a parameter with no controller and no texture.
template <class P>
Managed<MaterialParameter> NsgmlBuilder::BuildVectorParameter(Xml::Element& element)
{
    Managed<Controller> controller;
    if (element.HasAttribute("value"))
        controller = ControllerOf(element, "value", 3);
    Managed<P> parameter(new P(controller.Get()));
    if (element.HasAttribute("tex"))
        parameter->SetTexture(TextureResource(&proxy, element.GetAttribute("tex")));
    return parameter;
}

}  // namespace Nimbrel::Utils::Loaders
