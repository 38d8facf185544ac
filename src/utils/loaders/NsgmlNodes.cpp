// The node elements of NSGML markup: one node per element, its child elements built below it.
#include "utils/loaders/NsgmlBuilder.h"

#include "core/Array.h"
#include "core/Exception.h"
#include "math/Vector3t.h"
#include "utils/TargetType.h"
#include "utils/loaders/Nsgml.h"
#include "utils/loaders/NsgmlValues.h"
#include "utils/scenegraph/BoundingShape.h"
#include "utils/scenegraph/Camera.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/Light.h"
#include "utils/scenegraph/Material.h"
#include "utils/scenegraph/MorphNode.h"
#include "utils/scenegraph/NameNode.h"
#include "utils/scenegraph/SceneInstance.h"
#include "utils/scenegraph/SkeletonNode.h"
#include "utils/scenegraph/TargetNodes.h"
#include "utils/scenegraph/TimeNode.h"
#include "utils/scenegraph/TransformNodes.h"
#include "utils/shapes/BoxAligned.h"
#include "utils/shapes/Sphere.h"

#include <algorithm>
#include <vector>

namespace Nimbrel::Utils::Loaders {

using namespace SceneGraph;

namespace nsgml_nodes_detail {

// Builds a node of the concrete type N from the given constructor arguments and returns it as a
// Managed<Node>, so every branch of BuildOneNode yields the same type whatever kind it makes.
template <class N, class... Args>
Managed<Node> NsgmlNode(Args&&... args)
{
    return Managed<Node>(new N(std::forward<Args>(args)...));
}

// The required attribute's text, or "Missing attribute '<name>'".
String NsgmlRequired(Xml::Element& element, const char* name)
{
    // Checked with HasAttribute first, so an absent attribute throws instead of going on with
    // whatever GetAttribute gives for a name the element lacks.
    if (!element.HasAttribute(name))
        throw Exception(String("Missing attribute '") + name + "'");
    return element.GetAttribute(name);
}

// Maps one word of a shape's "bounds" list to its target-type bit, and BuildShape ORs the bits
// together. For example, "drawable" and "solid" give TargetTypeDrawable | TargetTypeSolid. A word
// outside the five listed throws rather than being skipped.
int NsgmlBoundFlag(const String& word)
{
    static const struct {
        const char* word;
        int bit;
    } flags[] = {{"drawable", TargetTypeDrawable},
                 {"playable", TargetTypePlayable},
                 {"light", TargetTypeLight},
                 {"camera", TargetTypeCamera},
                 {"solid", TargetTypeSolid}};
    for (const auto& flag : flags)
        if (word == flag.word)
            return flag.bit;
    throw Exception("Unsupported bound flag: " + word);
}

}  // namespace nsgml_nodes_detail

using namespace nsgml_nodes_detail;

Managed<Node> NsgmlBuilder::BuildNode(Xml::Element& element, int depth)
{
    // Depth is 0 at the tree's top and grows by one for each nested child. An element at exactly
    // MaxDepth is accepted, but any child of it throws before any node of its own is made.
    if (depth > Nsgml::MaxDepth)
        throw Exception(String::Format("Nsgml: nodes nested deeper than %d levels", Nsgml::MaxDepth));
    Managed<Node> node;
    // Only a failure in this element's own node is wrapped with this element's name. Failures
    // below it come out of the recursive BuildNode call, where the child has already wrapped them
    // with its own name.
    try {
        node = BuildOneNode(element);
    } catch (const Exception& error) {
        throw ElementFailure(element.GetName(), error);
    }
    // A bone's element is open while its children are built: a skeleton among them would hold
    // its own ancestor.
    const bool bone = node->GetType() == NodeTypeBone;
    if (bone)
        openBones.push_back(node.Get());
    // This guard pops the bone from openBones whenever BuildNode leaves, whether it returns
    // normally or a child throws, so the stack always matches the bone elements still being built.
    // The captured flag stops a non-bone node from popping anything.
    struct Closed {
        std::vector<Node*>& open;
        bool bone;
        ~Closed()
        {
            if (bone)
                open.pop_back();
        }
    } closed{openBones, bone};
    // Children are built in document order, each one together with its whole subtree, before it is
    // inserted. If a node refuses a child (Insert returns false), the whole build is aborted.
    for (Xml::Element* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        Managed<Node> built = BuildNode(*child, depth + 1);
        if (!node->Insert(built.Get()))
            throw Exception("Unable to insert '" + child->GetName() + "' node below '" + element.GetName() + "'");
    }
    return node;
}

Managed<Node> NsgmlBuilder::BuildOneNode(Xml::Element& element)
{
    // Dispatches on the element's name. Order matters for one reason: the fixed node names are
    // tested first, then BuildParameter is asked, and only after that are bone, skeleton and morph
    // tried. A name that none of these accept ends in "Unsupported node type".
    const String name = element.GetName();
    if (name == "time")
        return NsgmlNode<TimeNode>(ControllerOf(element, "value", 1).Get());
    if (name == "name")
        return NsgmlNode<NameNode>(element.GetAttribute("value"));
    if (name == "translate")
        return NsgmlNode<TranslateNode>(ControllerOf(element, "value", 3).Get());
    if (name == "rotate")
        return NsgmlNode<RotateNode>(ControllerOf(element, "value", 4).Get());
    if (name == "scale")
        return NsgmlNode<ScaleNode>(ControllerOf(element, "value", 3).Get());
    if (name == "matrix")
        return NsgmlNode<MatrixNode>(ControllerOf(element, "value", 16).Get());
    if (name == "apply_material") {
        // The material is only looked up here, never declared, so it must already be in the
        // scene's table; an id the scene lacks throws.
        const String id = NsgmlRequired(element, "id");
        Material* material = scene.GetMaterial(id);
        if (!material)
            throw Exception("Unknown material '" + id + "'");
        return NsgmlNode<ApplyMaterialNode>(material);
    }
    if (name == "draw_geometry") {
        // The geometry is looked up by id, and Get is called so that an unknown id fails here,
        // inside this element's error, rather than at draw time.
        Scene::GeometryResource geometry = scene.GetGeometry(NsgmlRequired(element, "id"));
        geometry.Get();  // an id of no geometry: "Accessing uninitialized resource"
        return NsgmlNode<DrawGeometryNode>(geometry);
    }
    if (name == "solid")
        return NsgmlNode<SolidNode>();
    if (name == "light")
        return BuildLight(element);
    if (name == "camera")
        return BuildCamera(element);
    if (name == "sound")
        throw Exception("nsgml: loadSoundNode not implemented");
    if (name == "scene")
        return BuildSceneInstance(element);
    if (name == "shape")
        return BuildShape(element);
    if (name == "effect")
        throw Exception("loadEffectNode not implemented");
    // A null result means the element names no material parameter, and the bone, skeleton and
    // morph names are tried next.
    if (Managed<MaterialParameter> parameter = BuildParameter(element))
        return parameter;
    if (name == "bone")
        return BuildBone(element);
    if (name == "skeleton")
        return BuildSkeleton(element);
    if (name == "morph") {
        // The presence check comes first, so a missing "targets" reports as missing rather than
        // reaching ComponentCount. The same count then sizes the weights controller: targets="3"
        // gives a morph of 3 targets with a 3-component weights controller.
        NsgmlRequired(element, "targets");
        const int targets = NsgmlValues::ComponentCount(element, "targets");
        return NsgmlNode<MorphNode>(targets, ControllerOf(element, "weights", targets).Get());
    }
    throw Exception("Unsupported node type");
}

Managed<Node> NsgmlBuilder::BuildLight(Xml::Element& element)
{
    // Each light value is read as a controller with the listed number of components: 3 for color
    // and 1 for every other value.
    static const struct {
        const char* name;
        Light::Value value;
        int count;
    } values[] = {{"color", Light::Color, 3},
                  {"constant_attenuation", Light::ConstantAttenuation, 1},
                  {"linear_attenuation", Light::LinearAttenuation, 1},
                  {"quadratic_attenuation", Light::QuadraticAttenuation, 1},
                  {"near_attenuation_start", Light::NearAttenuationStart, 1},
                  {"far_attenuation_start", Light::FarAttenuationStart, 1},
                  {"near_attenuation_end", Light::NearAttenuationEnd, 1},
                  {"far_attenuation_end", Light::FarAttenuationEnd, 1},
                  {"falloff_angle", Light::FalloffAngle, 1},
                  {"falloff_exponent", Light::FalloffExponent, 1}};
    static const struct {
        const char* word;
        Light::LightType type;
    } types[] = {{"omni", Light::Omni}, {"ambient", Light::Ambient}, {"spot", Light::Spot}, {"directional", Light::Directional}};

    Managed<Light> light(new Light());
    // Every entry in the table is set on the light, whether or not the element has that attribute.
    for (const auto& value : values)
        light->Set(value.value, ControllerOf(element, value.name, value.count).Get());
    // A type word that matches no entry, or a missing one, leaves the Light's own type unchanged.
    const String type = element.GetAttribute("type");
    for (const auto& known : types)
        if (type == known.word)
            light->SetLightType(known.type);
    return NsgmlNode<LightNode>(light.Get());
}

// Every value is set, so an absent one is a zero constant in place of the camera's default.
Managed<Node> NsgmlBuilder::BuildCamera(Xml::Element& element)
{
    Managed<Camera> camera(new Camera());
    camera->SetXFov(ControllerOf(element, "xfov", 1).Get());
    camera->SetAspect(ControllerOf(element, "aspect", 1).Get());
    camera->SetZNear(ControllerOf(element, "znear", 1).Get());
    camera->SetZFar(ControllerOf(element, "zfar", 1).Get());
    camera->SetUp(ControllerOf(element, "up", 3).Get());
    // An orthographic camera's magnification, only where it is given.
    if (element.HasAttribute("xmag"))
        camera->SetXMag(ControllerOf(element, "xmag", 1).Get());
    return NsgmlNode<CameraNode>(camera.Get());
}

Managed<Node> NsgmlBuilder::BuildShape(Xml::Element& element)
{
    if (!element.HasAttribute("type"))
        throw Exception("Missing attribute 'shape'");
    const String type = element.GetAttribute("type");
    Managed<Shapes::Shape> shape;
    if (type == "box") {
        if (!element.HasAttribute("min"))
            throw Exception("Type is 'box', missing attribute 'min'");
        if (!element.HasAttribute("max"))
            throw Exception("Type is 'box', missing attribute 'max'");
        // The vectors are built from the attribute text by the Vector3t string constructor, and
        // the radius by ToFloat.
        shape.Set(new Shapes::BoxAligned(Math::Vector3t<float>(element.GetAttribute("min")),
                                         Math::Vector3t<float>(element.GetAttribute("max"))));
    } else if (type == "sphere") {
        if (!element.HasAttribute("position"))
            throw Exception("Type is 'sphere', missing attribute 'position'");
        if (!element.HasAttribute("radius"))
            throw Exception("Type is 'sphere', missing attribute 'radius'");
        shape.Set(new Shapes::Sphere(Math::Vector3t<float>(element.GetAttribute("position")),
                                     element.GetAttribute("radius").ToFloat()));
    } else {
        throw Exception("Unsupported shape type: " + type);
    }

    Managed<BoundingShape> node(new BoundingShape());
    node->SetShape(shape.Get());
    if (!element.HasAttribute("bounds"))
        throw Exception("Missing attribute 'bounds'");
    Array<String> words;
    // Parentheses and spaces are removed before splitting on commas, so "(drawable, solid)" gives
    // "drawable" and "solid". Empty pieces are skipped, so "()" leaves flags at 0 and throws
    // below.
    element.GetAttribute("bounds").Remove('(').Remove(')').Remove(' ').Split(',', words);
    int flags = 0;
    for (const String& word : words)
        if (word.Length() > 0)
            flags |= NsgmlBoundFlag(word);
    if (flags == 0)
        throw Exception("'bounds' attribute can't be empty");
    node->SetFlags(flags);
    return node;
}

Managed<Node> NsgmlBuilder::BuildBone(Xml::Element& element)
{
    const String id = NsgmlRequired(element, "id");
    // The map's operator[] inserts an empty entry for a new id, and that entry is filled right
    // away. A second element with the same id finds it already set and throws. The same BoneNode
    // sits in the map and in the tree, so a later skeleton can point at it.
    Managed<BoneNode>& bone = bones[id.CStr()];
    if (bone)
        throw Exception("Bone '" + id + "' is declared twice");
    bone.Set(new BoneNode());
    return Managed<Node>(Share(bone.Get()));
}

namespace nsgml_nodes_detail {

// The numbers of a list written with commas, spaces or both.
Array<float> NsgmlFloats(const String& text)
{
    Array<String> words;
    // Parentheses are dropped and the text is split on commas, spaces, tabs and newlines. Empty
    // pieces from neighbouring separators are skipped, so "(1, 2 3)" gives 1, 2, 3.
    text.Remove('(').Remove(')').SplitAny(", \t\n", words);
    Array<float> values;
    for (const String& word : words)
        if (word.Length() > 0)
            values.Add(word.ToFloat());
    return values;
}

}  // namespace nsgml_nodes_detail

using namespace nsgml_nodes_detail;

Managed<Node> NsgmlBuilder::BuildSkeleton(Xml::Element& element)
{
    Array<String> ids;
    // Ids are separated by whitespace, and each must name a bone element that BuildBone has
    // already met in document order. A bone declared after the skeleton throws "Unknown bone".
    NsgmlRequired(element, "bones").SplitAny(" \t\n", ids);
    Array<BoneNode*> named;
    for (const String& id : ids) {
        if (id.Length() == 0)
            continue;
        auto found = bones.find(id.CStr());
        if (found == bones.end())
            throw Exception("Unknown bone '" + id + "'");
        // A bone still in openBones is an ancestor of this skeleton element, so it is rejected.
        if (std::find(openBones.begin(), openBones.end(), found->second.Get()) != openBones.end())
            throw Exception("A skeleton below its own bone '" + id + "'");
        named.Add(found->second.Get());
    }
    const Array<float> inverseBinds = NsgmlFloats(NsgmlRequired(element, "inverse_binds"));
    // Sixteen values are needed per bone: 2 bones need exactly 32.
    if (inverseBinds.Count() != 16 * named.Count())
        throw Exception(String::Format("%d inverse bind values for %d bones", inverseBinds.Count(), named.Count()));
    Array<Math::Matrix4> matrices;
    matrices.SetSize(named.Count());
    // Value i goes to matrix i / 16 at position i % 16, so value 20 lands at position 4 of the
    // second matrix.
    for (int i = 0; i < inverseBinds.Count(); ++i)
        matrices[i / 16][i % 16] = inverseBinds[i];
    Managed<SkeletonNode> skeleton(new SkeletonNode());
    // With no bones, null pointers are passed so that element 0 of an empty array is never taken.
    skeleton->SetBones(named.Count(), named.Count() ? &named[0] : nullptr, matrices.Count() ? &matrices[0] : nullptr);
    // "bind_shape" is optional. When it is given it must hold exactly 16 numbers; when it is
    // absent, no bind shape matrix is set.
    if (element.HasAttribute("bind_shape")) {
        const Array<float> values = NsgmlFloats(element.GetAttribute("bind_shape"));
        if (values.Count() != 16)
            throw Exception(String::Format("%d bind shape values", values.Count()));
        Math::Matrix4 bindShape;
        for (int i = 0; i < 16; ++i)
            bindShape[i] = values[i];
        skeleton->SetBindShapeMatrix(bindShape);
    }
    return Managed<Node>(std::move(skeleton));
}

Managed<Node> NsgmlBuilder::BuildSceneInstance(Xml::Element& element)
{
    // The "desc" attribute is required and becomes the descriptor of the instanced scene resource,
    // which is requested through the proxy.
    const SceneResource instanced(&proxy, NsgmlRequired(element, "desc"));
    return NsgmlNode<SceneInstance>(instanced);
}

}  // namespace Nimbrel::Utils::Loaders
