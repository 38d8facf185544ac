// A scene written back as markup beside its NSG library reads back as the same scene, and
// what markup cannot say is refused before anything is written.
#include "NsgmlFixture.h"

#include "utils/loaders/NsgmlWriter.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/scenegraph/Material.h"
#include "utils/scenegraph/MorphNode.h"
#include "utils/scenegraph/SkeletonNode.h"
#include "utils/shapes/BoxAligned.h"

#include <functional>
#include <sstream>

namespace nsgml_test {

// Everything a node says when drawn: its kind, its values at two times, the ids, names and
// descriptors it refers to, and the same for its children.
class SceneDescription {
public:
    explicit SceneDescription(const Scene& scene) : scene(scene) {}

    // The scene is held by reference, so it must outlive this description; the tests build a fresh
    // one for each call to Of.
    std::string Of()
    {
        for (int i = 0; i < scene.GetMaterialCount(); ++i) {
            text << "material " << scene.GetMaterialName(i).CStr() << "\n";
            Material* material = scene.GetMaterial(i);
            for (int p = 0; p < material->GetParameterCount(); ++p)
                Node(material->GetParameter(p), 1);
        }
        if (scene.GetRoot())
            Node(scene.GetRoot(), 0);
        return text.str();
    }

private:
    // Writes the values At gives for a controller at two times, each followed by a comma, or
    // "none" for a null controller. Comparing sampled values rather than pointers lets the
    // original and re-read scenes match.
    void Controlled(const char* name, Controller* controller)
    {
        text << " " << name << "=";
        if (!controller) {
            text << "none";
            return;
        }
        // Both times fall between the keys of "walk" (0 and 2), so interpolation and key order
        // show in the numbers, not just the keys' own values.
        for (double time : {0.25, 1.5})
            for (float value : At(controller, time))
                text << value << ",";
    }

    // Writes one line per node and then recurses into the children at depth + 1. The checks are
    // separate ifs rather than else-ifs, since one node can match several casts; for example, a
    // Value is also a MaterialParameter and adds both parts.
    void Node(SceneGraph::Node* node, int depth)
    {
        // The stream keeps the hex flag once set, so std::dec is needed or the values, light type
        // and flags below would print in hex.
        text << std::string(size_t(depth) * 2, ' ') << std::hex << node->GetType() << std::dec;
        if (auto* time = dynamic_cast<TimeNode*>(node))
            Controlled("value", time->GetController());
        if (auto* transform = dynamic_cast<ControlledTransformNode*>(node))
            Controlled("value", transform->GetController());
        if (auto* name = dynamic_cast<NameNode*>(node))
            text << " '" << name->GetName().CStr() << "'";
        // Materials and geometries are written by their scene id, which is equal across the two
        // scenes, while their pointers are not.
        if (auto* apply = dynamic_cast<ApplyMaterialNode*>(node))
            text << " " << scene.GetMaterialId(apply->GetMaterial()).CStr();
        if (auto* draw = dynamic_cast<DrawGeometryNode*>(node))
            text << " " << scene.GetGeometryId(draw->GetGeometry()).CStr();
        if (auto* instance = dynamic_cast<SceneInstance*>(node))
            text << " " << instance->GetScene().GetDescriptor().CStr();
        if (auto* light = dynamic_cast<LightNode*>(node)) {
            text << " type " << light->GetLight()->GetLightType();
            for (int i = 0; i < Light::ValueCount; ++i)
                Controlled("light", light->GetLight()->Get(Light::Value(i)));
        }
        if (auto* camera = dynamic_cast<CameraNode*>(node)) {
            Camera* c = camera->GetCamera();
            for (Controller* value : {c->GetXFov(), c->GetAspect(), c->GetZNear(), c->GetZFar(), c->GetUp(), c->GetXMag()})
                Controlled("camera", value);
        }
        // A bounding node gives its shape's type, its centre and its target flags, so box and
        // sphere bounds are both compared.
        if (auto* bounds = dynamic_cast<BoundingShape*>(node)) {
            const Math::Vector3t<float> centre = bounds->GetShape()->GetCenter();
            text << " shape " << bounds->GetShape()->GetType() << " (" << centre.x << ", " << centre.y << ", "
                 << centre.z << ") flags " << bounds->GetFlags();
        }
        if (auto* morph = dynamic_cast<MorphNode*>(node)) {
            text << " targets " << morph->GetTargetCount();
            Controlled("weights", morph->GetWeights());
        }
        if (auto* parameter = dynamic_cast<MaterialParameter*>(node)) {
            Controlled("value", parameter->GetController());
            text << " tex '" << parameter->GetTexture().GetDescriptor().CStr() << "'";
            if (auto* value = dynamic_cast<Value*>(parameter))
                text << " comp " << value->GetComponent();
        }
        text << "\n";
        for (int i = 0; i < node->GetChildCount(); ++i)
            Node(node->GetChild(i), depth + 1);
    }

    const Scene& scene;
    std::ostringstream text;
};

// Written writes the NSG library into the memory file system under "written.nsg" first, so the
// markup's import resolves when the markup is loaded back. A later call overwrites that library.
class NsgmlWriterTest : public NsgmlTest {
protected:
    // The scene as markup importing "written.nsg", which holds its controllers and geometries.
    std::string Written(const Scene& scene)
    {
        IO::ByteWriter library;
        Loaders::Nsg::Write(library, scene);
        (*files)["written.nsg"].assign(library.Data(), library.Data() + library.Size());
        IO::ByteWriter markup;
        Loaders::NsgmlWriter::Write(markup, scene, "written.nsg");
        return std::string(markup.Data(), markup.Data() + markup.Size());
    }

    // Returns the message of the Exception thrown while writing, or "(written)" when nothing
    // throws, so a case that writes without error fails with a readable value.
    std::string Refusal(const Scene& scene)
    {
        try {
            Written(scene);
        } catch (const Exception& error) {
            return error.GetMessage().CStr();
        }
        return "(written)";
    }
};

TEST_F(NsgmlWriterTest, WrittenMarkupReadsBackAsTheSameScene)
{
    // The markup below instances "other.nsgml", so that file must exist before loading.
    File("other.nsgml", "<s><solid/></s>");
    // The source covers controllers by id and as constants, a composite that refers to component 1
    // of "walk", entity- and character-escaped names, partial vectors, every light, camera and
    // bounds form, texture-only and component material parameters, and morphs with keyed and
    // constant weights.
    Managed<Scene> original = Load(
        "<s><import desc=\"library.nsg\"/>"
        "<linear_controller id=\"walk\" components=\"3\"><key time=\"0\" value=\"0, 10\"/>"
        "<key time=\"2\" value=\"2, 30, 5\"/></linear_controller>"
        "<composite_controller id=\"mix\" components=\"3\"><comp value=\"walk\" comp=\"1\"/><comp value=\"0.1\"/>"
        "</composite_controller>"
        "<material id=\"paint\"><diffuse value=\"1, 0.5, 0.333333343\" tex=\"t.png\"/>"
        "<shininess tex=\"t.png\" comp=\"a\"/><displacement value=\"0.5\" comp=\"b\"/><emission/></material>"
        "<material id=\"bare\"/>"
        "<name value=\"top &amp; &quot;tail&quot;\">"
        "<time value=\"2\"><rotate value=\"spin\"><translate value=\"mix\"><scale value=\"1e-07, -0, 3\">"
        "<apply_material id=\"paint\"><draw_geometry id=\"tri\"/></apply_material></scale></translate></rotate></time>"
        "<matrix value=\"1, 0, 0, 0, 0, 3\"/><solid/><name/><name value=\"line&#10;break&#9;tab\"/>"
        "<light type=\"spot\" color=\"1, 0.25\" falloff_angle=\"walk\"/><light type=\"ambient\"/>"
        "<camera xfov=\"60\" aspect=\"1.5\" up=\"0, 1\"/><camera xfov=\"0\" aspect=\"2\" xmag=\"4\"/>"
        "<scene desc=\"other.nsgml\"/>"
        "<shape type=\"box\" min=\"-1, -2, -3\" max=\"1, 2, 3.5\" bounds=\"drawable, solid\"/>"
        "<shape type=\"sphere\" position=\"(4, 5, 6)\" radius=\"0.75\" bounds=\"light, camera, playable\"/>"
        "<reflectivity tex=\"t.png\" comp=\"n\"/><transparency value=\"0.5\"/><normal value=\"0, 0, 1\"/>"
        "<index_of_refraction value=\"1.5\"/><morph targets=\"2\" weights=\"walk\"><draw_geometry id=\"tri\"/></morph>"
        "<morph targets=\"3\" weights=\"0.5, 0.25\"/></name></s>");
    // The markup is stored as a file and then loaded through the resource service, as any other
    // scene is.
    const std::string markup = Written(*original);
    File("written.nsgml", markup);
    Managed<Scene> reread(static_cast<Scene*>(service->Load(ResourceType::Scene, "written.nsgml", proxy.Get())));

    const std::string expected = SceneDescription(*original).Of();
    // Equal descriptions mean that every node, value, id and descriptor survived writing and
    // reading.
    EXPECT_EQ(SceneDescription(*reread).Of(), expected);
    EXPECT_EQ(reread->GetControllerCount(), original->GetControllerCount());
    // "tri" is drawn twice but counts once, as one geometry in the library.
    EXPECT_EQ(reread->GetGeometryCount(), 1);
    // Written again, the markup is the same text.
    EXPECT_EQ(Written(*reread), markup);
    // These checks confirm that the description actually reached names inside the tree, so the
    // equality above is not between two near-empty texts.
    EXPECT_THAT(expected, testing::HasSubstr("'top & \"tail\"'"));  // the description covers the tree
    EXPECT_THAT(expected, testing::HasSubstr("'line\nbreak\ttab'"));
    EXPECT_THAT(markup, testing::HasSubstr("xmag=\"4\""));  // an orthographic camera's magnification
    EXPECT_THAT(markup, testing::HasSubstr("<index_of_refraction value=\"1.5\" />"));
    // Two weights given for three targets are padded: "0.5, 0.25" comes back as "0.5, 0.25, 0".
    EXPECT_THAT(markup, testing::HasSubstr("<morph targets=\"3\" weights=\"0.5, 0.25, 0\" />"));
}

// Each case starts from a root that already holds a translate with a constant controller, which
// the writer accepts, so the only thing it cannot write is what build adds.
TEST_F(NsgmlWriterTest, WhatMarkupCannotSayIsRefused)
{
    struct Case {
        const char* what;
        std::function<void(Scene&, Node&)> build;
        const char* message;
    };
    // The keyed controller is never put in the scene's table, unlike the constant, which needs no
    // id.
    Managed<Controller> keyed(new LinearController(1, nullptr));
    Managed<Controller> constant(new ConstantController(1.0f));
    const Case cases[] = {
        {"a keyed controller outside the table",
         [&](Scene&, Node& root) { root.AddChild(Managed<Node>(new TranslateNode(keyed.Get())).Get()); },
         "NsgmlWriter: a controller that is neither a constant nor in the scene's table"},
        {"an id that reads as a number",
         [&](Scene& scene, Node& root) {
             // Here the controller is in the table, but its id is refused.
             scene.AddController("inflate", keyed.Get());
             root.AddChild(Managed<Node>(new TranslateNode(keyed.Get())).Get());
         },
         "NsgmlWriter: the controller id 'inflate' would read back as numbers"},
        {"a material outside the table",
         [&](Scene&, Node& root) {
             // The material never joins the scene, so the refusal comes from Scene::GetMaterialId
             // rather than from the writer.
             Managed<Material> material(new Material());
             root.AddChild(Managed<Node>(new ApplyMaterialNode(material.Get())).Get());
         },
         "Scene::GetMaterialId(): Scene does not contain the given material"},
        {"a scene that was not loaded by name",
         [&](Scene&, Node& root) {
             // A scene made directly, not loaded by name, has no descriptor to write.
             Managed<Scene> other(new Scene());
             root.AddChild(Managed<Node>(new SceneInstance(SceneResource(other.Get()))).Get());
         },
         "NsgmlWriter: a scene instance of a scene that was not loaded by name"},
        {"a light type without a word",
         [&](Scene&, Node& root) {
             Managed<Light> light(new Light());
             // Light type 7 has no word in the markup, so the writer refuses it.
             light->SetLightType(7);
             root.AddChild(Managed<Node>(new LightNode(light.Get())).Get());
         },
         "NsgmlWriter: no word for light type 7"},
        {"bounds without flags",
         [&](Scene&, Node& root) {
             // The bounds get a shape but no flags, which the message reports as flags 0.
             Managed<BoundingShape> bounds(new BoundingShape());
             Managed<Shapes::Shape> box(new Shapes::BoxAligned({0, 0, 0}, {1, 1, 1}));
             bounds->SetShape(box.Get());
             root.AddChild(bounds.Get());
         },
         "NsgmlWriter: bounds flags 0 are not a set of target types"},
        {"a shininess of nothing",
         [&](Scene&, Node& root) { root.AddChild(Managed<Node>(new Shininess(static_cast<Controller*>(nullptr))).Get()); },
         "NsgmlWriter: a 'shininess' without a value or a texture"},
        {"a skeleton before its bone",
         [&](Scene&, Node& root) {
             // The skeleton is added to the root before its bone, so in tree order the bone comes
             // after the skeleton that refers to it.
             Managed<BoneNode> bone(new BoneNode());
             Managed<SkeletonNode> skeleton(new SkeletonNode());
             BoneNode* bones[] = {bone.Get()};
             const Math::Matrix4 inverseBinds[] = {Math::Matrix4()};
             skeleton->SetBones(1, bones, inverseBinds);
             root.AddChild(skeleton.Get());
             root.AddChild(bone.Get());
         },
         "NsgmlWriter: a skeleton's bone does not come before it in the tree"},
    };
    // A fresh scene and root for each case keep the cases apart; SCOPED_TRACE labels any failure
    // with the case's description.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Managed<Scene> scene(new Scene());
        Managed<Node> root(new NameNode("root"));
        root->AddChild(Managed<Node>(new TranslateNode(constant.Get())).Get());
        c.build(*scene, *root);
        // The root is set only after build, so the children that build adds are part of the tree
        // being written.
        scene->SetRoot(root.Get());
        EXPECT_EQ(Refusal(*scene), c.message);
    }
}

}  // namespace nsgml_test
