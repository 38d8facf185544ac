/*
 * Writes a scene as NSGML markup in the form the builder reads back. The output is a "scene" top
 * element holding an optional import, then one "material" element per material with its
 * parameters, then the root node tree. MarkupWriter walks the tree depth first. It takes each
 * node's element name from NsgmlElements and writes attributes by node type, putting controllers
 * out as ids from the scene's table or as constant values. Bone ids are given out during the walk,
 * so each skeleton must come after its bones. The finished pugixml document is saved through an
 * adapter into a ByteWriter, and the stream overload then writes those bytes.
 */
#include "utils/loaders/NsgmlWriter.h"

#include "core/Exception.h"
#include "io/StreamBytes.h"
#include "utils/TargetType.h"
#include "utils/loaders/NsgmlValues.h"
#include "utils/scenegraph/BoundingShape.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/Material.h"
#include "utils/scenegraph/MaterialParameters.h"
#include "utils/scenegraph/MorphNode.h"
#include "utils/scenegraph/NameNode.h"
#include "utils/scenegraph/SceneInstance.h"
#include "utils/scenegraph/SkeletonNode.h"
#include "utils/scenegraph/TargetNodes.h"
#include "utils/scenegraph/TimeNode.h"
#include "utils/scenegraph/TransformNodes.h"
#include "utils/shapes/BoxAligned.h"
#include "utils/shapes/Sphere.h"

#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <string>

namespace Nimbrel::Utils::Loaders::NsgmlWriter {

namespace nsgml_writer_detail {

using namespace SceneGraph;

// The element of each node kind the markup has; the node kinds missing here cannot be written.
const struct {
    int type;
    const char* element;
} NsgmlElements[] = {
    {NodeTypeTime, "time"},
    {NodeTypeName, "name"},
    {NodeTypeTranslate, "translate"},
    {NodeTypeRotate, "rotate"},
    {NodeTypeScale, "scale"},
    {NodeTypeMatrix, "matrix"},
    {NodeTypeApplyMaterial, "apply_material"},
    {NodeTypeDrawGeometry, "draw_geometry"},
    {NodeTypeSolid, "solid"},
    {NodeTypeLight, "light"},
    {NodeTypeCamera, "camera"},
    {NodeTypeSceneInstance, "scene"},
    {NodeTypeBoundingShape, "shape"},
    {NodeTypeShininess, "shininess"},
    {NodeTypeTransparency, "transparency"},
    {NodeTypeDisplacement, "displacement"},
    {NodeTypeReflectivity, "reflectivity"},
    {NodeTypeIndexOfRefraction, "index_of_refraction"},
    {NodeTypeDiffuse, "diffuse"},
    {NodeTypeNormal, "normal"},
    {NodeTypeSpecular, "specular"},
    {NodeTypeEmission, "emission"},
    {NodeTypeReflection, "reflection"},
    {NodeTypeBone, "bone"},
    {NodeTypeSkeleton, "skeleton"},
    {NodeTypeMorph, "morph"},
};

// Linear search. It returns nullptr for a type with no element, and WriteNode turns that into an
// exception.
const char* NsgmlElementOf(int type)
{
    for (const auto& known : NsgmlElements)
        if (known.type == type)
            return known.element;
    return nullptr;
}

std::string NsgmlNumber(float value)
{
    char text[32];
    // "%.9g" prints enough significant digits for a float to read back to the same value: 0.1f
    // prints as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

std::string NsgmlVector(const Math::Vector3t<float>& vector)
{
    return NsgmlNumber(vector.x) + ", " + NsgmlNumber(vector.y) + ", " + NsgmlNumber(vector.z);
}

std::string NsgmlNumbers(const float* values, int count)
{
    std::string text;
    // Values are joined with ", " and there is no separator before the first, so {1, 2.5} gives
    // "1, 2.5".
    for (int i = 0; i < count; ++i)
        text += (i ? ", " : "") + NsgmlNumber(values[i]);
    return text;
}

class MarkupWriter {
public:
    MarkupWriter(const Scene& scene, const TextureNames& renamed) : scene(scene), renamed(renamed) {}

    void WriteDocument(pugi::xml_node document, const String& library)
    {
        // The import comes first, then the materials, then the tree. Because the builder reads the
        // top element's children in document order, each name is declared before a node looks it
        // up.
        pugi::xml_node top = document.append_child("scene");
        if (library.Length() > 0)
            top.append_child("import").append_attribute("desc") = library.CStr();
        for (int i = 0; i < scene.GetMaterialCount(); ++i) {
            pugi::xml_node material = top.append_child("material");
            material.append_attribute("id") = scene.GetMaterialName(i).CStr();
            Material* held = scene.GetMaterial(i);
            // Parameters are written without children, as their own elements only.
            for (int p = 0; p < held->GetParameterCount(); ++p)
                WriteNode(material, held->GetParameter(p), false);
        }
        // A scene with no root writes only the import and the materials.
        if (scene.GetRoot())
            WriteNode(top, scene.GetRoot(), true);
    }

private:
    void WriteNode(pugi::xml_node parent, Node* node, bool withChildren)
    {
        // The element name is resolved before anything is appended, so an unwritable node type
        // throws without leaving a partial element.
        const char* name = NsgmlElementOf(node->GetType());
        if (!name)
            throw Exception(String::Format("NsgmlWriter: no element for node type 0x%x", node->GetType()));
        pugi::xml_node element = parent.append_child(name);
        switch (node->GetType()) {
        case NodeTypeTime:
            WriteController(element, "value", static_cast<TimeNode*>(node)->GetController());
            break;
        case NodeTypeName:
            element.append_attribute("value") = static_cast<NameNode*>(node)->GetName().CStr();
            break;
        case NodeTypeTranslate:
        case NodeTypeRotate:
        case NodeTypeScale:
        case NodeTypeMatrix:
            // All four transform kinds are written through ControlledTransformNode, so one case
            // writes the "value" controller for each of them.
            WriteController(element, "value", static_cast<ControlledTransformNode*>(node)->GetController());
            break;
        case NodeTypeApplyMaterial:
            element.append_attribute("id") = scene.GetMaterialId(static_cast<ApplyMaterialNode*>(node)->GetMaterial()).CStr();
            break;
        case NodeTypeDrawGeometry:
            element.append_attribute("id") = scene.GetGeometryId(static_cast<DrawGeometryNode*>(node)->GetGeometry()).CStr();
            break;
        case NodeTypeSolid:
            break;
        case NodeTypeLight:
            WriteLight(element, *static_cast<LightNode*>(node)->GetLight());
            break;
        case NodeTypeCamera:
            WriteCamera(element, *static_cast<CameraNode*>(node)->GetCamera());
            break;
        case NodeTypeSceneInstance:
            WriteSceneInstance(element, *static_cast<SceneInstance*>(node));
            break;
        case NodeTypeBoundingShape:
            WriteShape(element, *static_cast<BoundingShape*>(node));
            break;
        case NodeTypeBone:
            WriteBone(element, node);
            break;
        case NodeTypeSkeleton:
            WriteSkeleton(element, *static_cast<SkeletonNode*>(node));
            break;
        case NodeTypeMorph: {
            auto& morph = *static_cast<MorphNode*>(node);
            element.append_attribute("targets") = morph.GetTargetCount();
            WriteController(element, "weights", morph.GetWeights());
            break;
        }
        // The types that reach here are the remaining entries of NsgmlElements, from shininess to
        // reflection, and they are written as material parameters.
        default:
            WriteParameter(element, *static_cast<MaterialParameter*>(node));
            break;
        }
        // Children are written after the node's own attributes, each with its subtree, mirroring
        // the way BuildNode rebuilds them below the element.
        if (withChildren)
            for (int i = 0; i < node->GetChildCount(); ++i)
                WriteNode(element, node->GetChild(i), true);
    }

    // Bones are named in the order they are written: "bone1", "bone2", ...
    void WriteBone(pugi::xml_node element, Node* bone)
    {
        // operator[] inserts an empty id when it first meets a bone, so a non-empty id means the
        // same bone was reached twice. The number is the map's size after insertion, so the first
        // bone gets "bone1" and the third "bone3".
        std::string& id = boneIds[bone];
        if (!id.empty())
            throw Exception("NsgmlWriter: a bone stands twice in the tree");
        id = "bone" + std::to_string(boneIds.size());
        element.append_attribute("id") = id.c_str();
    }

    // The bones by the ids their elements got, so each must come before the skeleton.
    void WriteSkeleton(pugi::xml_node element, SkeletonNode& skeleton)
    {
        std::string names, inverses;
        for (int i = 0; i < skeleton.GetBoneCount(); ++i) {
            // Bones are found by pointer and must already have been written earlier in the
            // depth-first walk, matching the reader's rule that a skeleton only names bones it has
            // already met.
            auto found = boneIds.find(skeleton.GetBone(i));
            if (found == boneIds.end())
                throw Exception("NsgmlWriter: a skeleton's bone does not come before it in the tree");
            names += (i ? " " : "") + found->second;
            // All matrices go into one flat list of 16 values per bone, which BuildSkeleton splits
            // again with i / 16.
            inverses += (i ? ", " : "") + NsgmlNumbers(skeleton.GetInverseBindMatrix(i).Data(), 16);
        }
        element.append_attribute("bones") = names.c_str();
        element.append_attribute("inverse_binds") = inverses.c_str();
        // The attribute is omitted when the bind shape is the identity matrix.
        if (!(skeleton.GetBindShapeMatrix() == Math::Matrix4::Identity()))
            element.append_attribute("bind_shape") = NsgmlNumbers(skeleton.GetBindShapeMatrix().Data(), 16).c_str();
    }

    // By id when the scene's table holds the controller, else a constant's values in place.
    void WriteController(pugi::xml_node element, const char* attribute, Controller* controller)
    {
        if (!controller)
            return;
        // The controller table is searched by pointer. An id that NumberList reads as numbers is
        // refused, because the reader tries numbers first and would turn it into a constant; an id
        // "5", for example, would come back as the constant 5.
        for (int i = 0; i < scene.GetControllerCount(); ++i)
            if (scene.GetController(i) == controller) {
                const String id = scene.GetControllerName(i);
                Array<float> numbers;
                NsgmlValues::NumberList(id, numbers);
                if (!numbers.IsEmpty())
                    throw Exception("NsgmlWriter: the controller id '" + id + "' would read back as numbers");
                element.append_attribute(attribute) = id.CStr();
                return;
            }
        // A controller outside the table can only be written if it is a ConstantController. An
        // empty constant writes no attribute at all.
        auto* constant = dynamic_cast<ConstantController*>(controller);
        if (!constant)
            throw Exception("NsgmlWriter: a controller that is neither a constant nor in the scene's table");
        const Array<float>& values = constant->GetValues();
        if (values.Count() > 0)
            element.append_attribute(attribute) = NsgmlNumbers(values.Data(), values.Count()).c_str();
    }

    void WriteLight(pugi::xml_node element, Light& light)
    {
        static const char* const types[] = {"ambient", "omni", "spot", "directional"};
        static const char* const values[Light::ValueCount] = {
            "color",
            "constant_attenuation",
            "linear_attenuation",
            "quadratic_attenuation",
            "near_attenuation_start",
            "far_attenuation_start",
            "near_attenuation_end",
            "far_attenuation_end",
            "falloff_angle",
            "falloff_exponent",
        };
        // The light type value itself is the index into types, so only values 0 to 3 have a word.
        const int type = light.GetLightType();
        if (type < 0 || type > 3)
            throw Exception(String::Format("NsgmlWriter: no word for light type %d", type));
        element.append_attribute("type") = types[type];
        // Each value name is found by its Light::Value index, and WriteController skips any value
        // that has no controller.
        for (int i = 0; i < Light::ValueCount; ++i)
            WriteController(element, values[i], light.Get(Light::Value(i)));
    }

    void WriteCamera(pugi::xml_node element, Camera& camera)
    {
        WriteController(element, "xfov", camera.GetXFov());
        WriteController(element, "aspect", camera.GetAspect());
        WriteController(element, "znear", camera.GetZNear());
        WriteController(element, "zfar", camera.GetZFar());
        WriteController(element, "up", camera.GetUp());
        // "xmag" is written only when the camera has a controller for it, since WriteController
        // returns early on null.
        WriteController(element, "xmag", camera.GetXMag());
    }

    void WriteSceneInstance(pugi::xml_node element, SceneInstance& instance)
    {
        // A scene instance is written by the descriptor its scene was loaded under, so an empty
        // descriptor leaves nothing to name it by.
        const String& descriptor = instance.GetScene().GetDescriptor();
        if (descriptor.Length() == 0)
            throw Exception("NsgmlWriter: a scene instance of a scene that was not loaded by name");
        element.append_attribute("desc") = descriptor.CStr();
    }

    void WriteShape(pugi::xml_node element, BoundingShape& node)
    {
        Shapes::Shape* shape = node.GetShape();
        // The concrete shape type is picked by dynamic_cast. Only a box or a sphere can be
        // written, the same two types BuildShape accepts.
        if (auto* box = dynamic_cast<Shapes::BoxAligned*>(shape)) {
            element.append_attribute("type") = "box";
            element.append_attribute("min") = NsgmlVector(box->min).c_str();
            element.append_attribute("max") = NsgmlVector(box->max).c_str();
        } else if (auto* sphere = dynamic_cast<Shapes::Sphere*>(shape)) {
            element.append_attribute("type") = "sphere";
            element.append_attribute("position") = NsgmlVector(sphere->center).c_str();
            element.append_attribute("radius") = NsgmlNumber(sphere->radius).c_str();
        } else {
            throw Exception("NsgmlWriter: a bounding node without a box or a sphere");
        }
        static const struct {
            int bit;
            const char* word;
        } flags[] = {{TargetTypeDrawable, "drawable"},
                     {TargetTypePlayable, "playable"},
                     {TargetTypeLight, "light"},
                     {TargetTypeCamera, "camera"},
                     {TargetTypeSolid, "solid"}};
        std::string words;
        // left starts with all the flags and loses each bit that gets a word. Leftover bits or no
        // words at all throw, because the reader rejects both empty bounds and unknown words.
        // Drawable|Solid, for example, writes "drawable, solid" and leaves left at 0.
        int left = node.GetFlags();
        for (const auto& flag : flags)
            if (left & flag.bit) {
                words += (words.empty() ? "" : ", ") + std::string(flag.word);
                left &= ~flag.bit;
            }
        if (words.empty() || left != 0)
            throw Exception(String::Format("NsgmlWriter: bounds flags %d are not a set of target types", node.GetFlags()));
        element.append_attribute("bounds") = words.c_str();
    }

    void WriteParameter(pugi::xml_node element, MaterialParameter& parameter)
    {
        const TextureResource& texture = parameter.GetTexture();
        // A texture counts as present when the resource holds one or carries a descriptor, and it
        // can only be written when it has a descriptor.
        const bool hasTexture = !texture.IsEmpty() || texture.GetDescriptor().Length() > 0;
        if (hasTexture && texture.GetDescriptor().Length() == 0)
            throw Exception("NsgmlWriter: a material texture that was not loaded by name");
        Controller* controller = parameter.GetController();
        auto* value = dynamic_cast<Value*>(&parameter);
        // A Value parameter needs either a texture or a controller with at least one component;
        // otherwise it would have nothing to write.
        if (value && !hasTexture && !(controller && controller->GetComponentCount() > 0))
            throw Exception(String("NsgmlWriter: a '") + element.name() + "' without a value or a texture");
        WriteController(element, "value", controller);
        if (hasTexture) {
            // A descriptor found in renamed is written under its new name; any other is written as
            // it is.
            auto name = renamed.find(texture.GetDescriptor().CStr());
            element.append_attribute("tex") =
                name != renamed.end() ? name->second.c_str() : texture.GetDescriptor().CStr();
        }
        // The reader takes red with a texture and none without; another channel is written.
        if (value && value->GetComponent() != (hasTexture ? TextureComponentRed : TextureComponentNone)) {
            // The component value indexes letters directly, so 0 writes "n" and 4 writes "a".
            static const char letters[] = {'n', 'r', 'g', 'b', 'a'};
            const int component = value->GetComponent();
            if (component < 0 || component > 4)
                throw Exception("NsgmlWriter: a texture component outside none, red, green, blue and alpha");
            element.append_attribute("comp") = std::string(1, letters[component]).c_str();
        }
    }

    const Scene& scene;
    const TextureNames& renamed;
    std::map<const Node*, std::string> boneIds;
};

class NsgmlByteWriter : public pugi::xml_writer {
public:
    explicit NsgmlByteWriter(IO::ByteWriter& out) : out(out) {}
    // pugixml calls write with each piece of the saved text in turn, and each piece is appended
    // straight to the ByteWriter.
    void write(const void* data, size_t size) override { out.Bytes(data, size); }

private:
    IO::ByteWriter& out;
};

}  // namespace nsgml_writer_detail

using namespace nsgml_writer_detail;

void Write(IO::ByteWriter& out, const Scene& scene, const String& library, const TextureNames& renamed)
{
    pugi::xml_document document;
    // The MarkupWriter is a temporary, so its bone ids last only for this one document.
    MarkupWriter(scene, renamed).WriteDocument(document, library);
    NsgmlByteWriter writer(out);
    // Indents two spaces per level and writes no XML declaration.
    document.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration);
}

void Write(IO::Stream* stream, const Scene& scene, const String& library)
{
    if (!stream)
        throw Exception("NsgmlWriter::Write(): no stream to write");
    // The whole document is built in memory before anything reaches the stream, so an exception
    // while writing markup leaves the stream untouched.
    IO::ByteWriter out;
    Write(out, scene, library);
    IO::WriteAll(stream, out);
}

}  // namespace Nimbrel::Utils::Loaders::NsgmlWriter
