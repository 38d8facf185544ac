// NSGML scene markup over the fake device: the value forms, every node kind, controllers,
// materials, lights, cameras and bounds, the messages of bad markup, and documents that would
// draw themselves.
#include "NsgmlFixture.h"

namespace nsgml_test {

// Expects the service to report exactly two types, Scene and then SceneNode, in that order. For
// any other type it returns null rather than a message. Through the default proxy, .nsgml files
// load as markup, and library.nsg still loads through the NSG loader.
TEST_F(NsgmlTest, ServiceAnswersForScenesAndNodeTreesInItsPlaceBeforeTheLibraryLoader)
{
    EXPECT_STREQ(service->GetName().CStr(), "Nsgml");
    Array<ResourceType> types;
    service->GetTypes(types);
    // ASSERT ends the test on a wrong count, so the two index reads below never run past the
    // array.
    ASSERT_EQ(types.Count(), 2);
    EXPECT_EQ(types[0], ResourceType::Scene);
    EXPECT_EQ(types[1], ResourceType::SceneNode);
    // A Geometry request gets null even for well-formed markup; the service builds nothing for
    // types outside its list.
    EXPECT_EQ(service->Load(ResourceType::Geometry, Fresh("<translate/>"), proxy.Get()), nullptr);

    // Through the default proxy: markup is tried after the COLLADA and glTF importers and before
    // the NSG library loader, which still answers for its own files.
    File("a.nsgml", "<s><translate value=\"1, 2, 3\"/></s>");
    // The lone translate element becomes the scene's root, so the enclosing document element adds
    // no node of its own.
    Managed<Scene> scene(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "a.nsgml")));
    EXPECT_EQ(scene->GetRoot()->GetType(), NodeTypeTranslate);
    // library.nsg is not written by this test; it loads through the NSG loader with one
    // controller.
    Managed<Scene> library(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "library.nsg")));
    EXPECT_EQ(library->GetControllerCount(), 1);
    // sky is no node kind, so every service in the chain fails. StartsWith leaves the NSG loader's
    // own text, after its prefix, unchecked.
    File("bad.nsgml", "<s><sky/></s>");
    // The markup's own service leads the report, the others follow in a line each.
    EXPECT_THAT(ProxyFailure("bad.nsgml"),
                testing::StartsWith("Descriptor 'bad.nsgml' could not be converted to an object: \n"
                                    "Nsgml: Unable to load 'sky' node: \nUnsupported node type\n"
                                    "COLLADALoader: Not a COLLADA document\n"
                                    "GltfLoader: Not a glTF file\n"
                                    "Nimbrel Scene Library (Nsg) Loader: "));
}

// Each case varies only the translate's value attribute. A number list becomes a constant
// controller, and an id returns the controller declared under that id in the same document.
TEST_F(NsgmlTest, ControllerValuedAttributesTakeNumberListsOrDeclaredIds)
{
    struct Case {
        const char* attribute;  // null: no value attribute at all
        Values values;
    };
    // Worked cases: "1" fills the first of three components, and the rest are 0. "1, 2, 3, 4"
    // keeps all four, so a longer list sets the count. Spaces and parentheses are trimmed, and 2e1
    // reads as 20. "1, x, 3" stops at x and gives {1, 0, 0}. An absent attribute still yields a
    // three-zero constant.
    const Case cases[] = {
        {"(1, 2, 3)", {1, 2, 3}},
        {"1", {1, 0, 0}},
        {"1, 2, 3, 4", {1, 2, 3, 4}},
        {" ( -1.5 ,2e1 ) ", {-1.5f, 20, 0}},
        {"1, x, 3", {1, 0, 0}},  // the list ends at the piece that is no number
        {nullptr, {0, 0, 0}},
        {"slide", {4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute ? c.attribute : "(absent)");
        // An absent attribute leaves the element bare rather than writing value="". The light case
        // in the bad-markup test shows that an empty value is looked up as the controller id ''.
        const std::string value = c.attribute ? std::string(" value=\"") + c.attribute + "\"" : "";
        Managed<Scene> scene;
        // The linear_controller element adds no node, so the translate is the root. Its single key
        // at time 0 gives "slide" the values 4, 5, 6.
        Managed<Node> root = Root("<linear_controller id=\"slide\" components=\"3\"><key time=\"0\" value=\"4, 5, 6\"/>"
                                  "</linear_controller><translate" + value + "/>",
                                  &scene);
        ASSERT_EQ(root->GetType(), NodeTypeTranslate);
        Controller* controller = static_cast<TranslateNode*>(root.Get())->GetController();
        EXPECT_EQ(At(controller), c.values);
        // Only the id case must hand back the very object the scene stores. Every number form, and
        // the absent attribute, must give a constant controller instead.
        if (c.attribute && std::string(c.attribute) == "slide")
            EXPECT_EQ(controller, scene->GetController("slide"));
        else
            EXPECT_EQ(controller->GetType(), int(Controller::TypeConstant));
    }
}

// Several top-level trees are built, but only the last one, the name, becomes the root. The
// earlier scale tree is dropped, and the material element between them adds no node. Children keep
// document order.
TEST_F(NsgmlTest, EveryNodeKindIsBuiltInDocumentOrderAndTheLastTreeIsTheRoot)
{
    // other.nsgml is the document the scene element below instances; its root is a solid node,
    // checked at the end.
    File("other.nsgml", "<s><solid/></s>");
    Managed<Scene> scene;
    // The scale tree is complete and well formed, yet because a later tree follows, it is not the
    // root.
    Managed<Node> root = Root("<scale value=\"9\"/>"
                              "<material id=\"m\"><diffuse value=\"1, 0, 0\"/></material>"
                              "<name value=\"top\">"
                              "<time value=\"2\"/><name/><translate value=\"1\"/><rotate value=\"spin\"/>"
                              "<scale value=\"2, 2, 2\"/><matrix value=\"1, 0, 0, 0, 0, 3\"/>"
                              "<apply_material id=\"m\"><draw_geometry id=\"tri\"/></apply_material>"
                              "<solid/><light/><camera/><scene desc=\"other.nsgml\"/>"
                              "<shape type=\"sphere\" position=\"0, 0, 0\" radius=\"1\" bounds=\"drawable\"/>"
                              "<shininess value=\"8\"/><transparency value=\"0.5\"/><displacement value=\"1\"/>"
                              "<reflectivity value=\"1\"/><diffuse/><normal/><specular/><emission/><reflection/>"
                              "</name>",
                              &scene);
    ASSERT_EQ(root->GetType(), NodeTypeName);
    EXPECT_STREQ(static_cast<NameNode*>(root.Get())->GetName().CStr(), "top");
    // There are 21 entries, one per direct child element. draw_geometry is not among them because
    // it sits inside apply_material. The scene element builds a SceneInstance, and shape builds a
    // BoundingShape.
    const std::vector<int> expected = {
        NodeTypeTime,         NodeTypeName,        NodeTypeTranslate,    NodeTypeRotate,     NodeTypeScale,
        NodeTypeMatrix,       NodeTypeApplyMaterial, NodeTypeSolid,      NodeTypeLight,      NodeTypeCamera,
        NodeTypeSceneInstance, NodeTypeBoundingShape, NodeTypeShininess, NodeTypeTransparency,
        NodeTypeDisplacement, NodeTypeReflectivity, NodeTypeDiffuse,     NodeTypeNormal,     NodeTypeSpecular,
        NodeTypeEmission,     NodeTypeReflection};
    std::vector<int> types;
    for (int i = 0; i < root->GetChildCount(); ++i)
        types.push_back(root->GetChild(i)->GetType());
    EXPECT_EQ(types, expected);

    // A time node's value has one component, so "2" gives {2}. This differs from translate, where
    // "1" is padded to three.
    EXPECT_EQ(At(static_cast<TimeNode*>(root->GetChild(0))->GetController()), Values{2});
    // A name element without a value attribute gets an empty name rather than failing.
    EXPECT_STREQ(static_cast<NameNode*>(root->GetChild(1))->GetName().CStr(), "");
    // "spin" is not declared in this body, yet it resolves to the same object the scene returns
    // for that id.
    EXPECT_EQ(static_cast<RotateNode*>(root->GetChild(3))->GetController(), scene->GetController("spin"));
    // The six listed numbers fill the first six of 16 components in order, and the rest are 0.
    // Index 0 is 1 and index 5 is 3, while the four values between are the zeros given.
    Values matrix(16, 0.0f);
    matrix[0] = 1;
    matrix[5] = 3;
    EXPECT_EQ(At(static_cast<MatrixNode*>(root->GetChild(5))->GetController()), matrix);
    auto* apply = static_cast<ApplyMaterialNode*>(root->GetChild(6));
    EXPECT_EQ(apply->GetMaterial(), scene->GetMaterial("m"));
    ASSERT_EQ(apply->GetChildCount(), 1);
    // Comparing the Get() of both handles checks that the node holds the scene's own "tri"
    // geometry object.
    EXPECT_EQ(static_cast<DrawGeometryNode*>(apply->GetChild(0))->GetGeometry().Get(), scene->GetGeometry("tri").Get());
    // Index 10 is the scene element; the instance holds other.nsgml's loaded scene, whose root is
    // solid.
    auto* instance = static_cast<SceneInstance*>(root->GetChild(10));
    EXPECT_EQ(instance->GetScene()->GetRoot()->GetType(), NodeTypeSolid);
}

// Linear keys are interpolated per component, and composites take single components from other
// controllers, even from another composite.
TEST_F(NsgmlTest, LinearAndCompositeControllers)
{
    Managed<Scene> scene = Load("<s>"
                                "<linear_controller id=\"walk\" components=\"3\">"
                                "<key time=\"0\" value=\"0, 10\"/><key time=\"2\" value=\"(2, 30, 5, 99)\"/>"
                                "</linear_controller>"
                                "<composite_controller id=\"mix\" components=\"3\">"
                                "<comp value=\"walk\" comp=\"1\"/><note/><comp value=\"0.5\"/><comp value=\"1, 2, 3\" comp=\"2\"/>"
                                "</composite_controller>"
                                "<composite_controller id=\"part\" components=\"2\"><comp value=\"mix\" comp=\"2\"/>"
                                "</composite_controller>"
                                "</s>");
    Controller* walk = scene->GetController("walk");
    // The key at time 0 lists two values for three components, so the third defaults to 0.
    EXPECT_EQ(At(walk, 0), (Values{0, 10, 0}));  // a short key takes the zero defaults
    // Time 1 lies halfway between the keys at 0 and 2. That gives (0+2)/2 = 1, (10+30)/2 = 20 and
    // (0+5)/2 = 2.5. Time 3, past the last key, yields that key's values.
    EXPECT_EQ(At(walk, 1), (Values{1, 20, 2.5f}));
    EXPECT_EQ(At(walk, 3), (Values{2, 30, 5}));  // a long key keeps only its components
    // mix's three entries fill its components in order, and the note element is skipped without
    // error. Entry one takes component 1 of walk at time 1, which is 20. Entry two is the constant
    // 0.5, with comp defaulting to 0. Entry three takes component 2 of the constant {1, 2, 3},
    // which is 3.
    EXPECT_EQ(At(scene->GetController("mix"), 1), (Values{20, 0.5f, 3}));
    // part's first component is component 2 of mix, which is 3. Its second has no entry.
    EXPECT_EQ(At(scene->GetController("part"), 1), (Values{3, 0}));  // components without entries are 0
    // A comp naming an id links the declared controller itself, so the source is the very walk
    // object.
    EXPECT_EQ(static_cast<CompositeController*>(scene->GetController("mix"))->GetSource(0), walk);
}

// Type names match case-sensitively: "Spot" and "laser" fall back to Omni like an absent type,
// with no error. Every light value gets a zero constant even when absent; Color has three
// components and the rest have one.
TEST_F(NsgmlTest, LightTypesAndTheTenValuesAlwaysSet)
{
    struct Case {
        const char* attributes;
        int type;
    };
    const Case cases[] = {{"", Light::Omni},
                          {" type=\"spot\"", Light::Spot},
                          {" type=\"ambient\"", Light::Ambient},
                          {" type=\"directional\"", Light::Directional},
                          {" type=\"omni\"", Light::Omni},
                          {" type=\"Spot\"", Light::Omni},
                          {" type=\"laser\"", Light::Omni}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Managed<Node> root = Root(std::string("<light") + c.attributes + "/>");
        Light* light = static_cast<LightNode*>(root.Get())->GetLight();
        EXPECT_EQ(light->GetLightType(), c.type);
        // ASSERT ends the case before a null controller would be read by At.
        for (int value = 0; value < Light::ValueCount; ++value) {
            ASSERT_NE(light->Get(Light::Value(value)), nullptr) << value;
            EXPECT_EQ(At(light->Get(Light::Value(value))), Values(value == Light::Color ? 3 : 1, 0.0f)) << value;
        }
    }
    // color "1, 0.5" is padded to {1, 0.5, 0}. falloff_exponent naming spin takes that controller
    // whole, so this value has four components, and no count is enforced per light value.
    Managed<Node> lit = Root("<light color=\"1, 0.5\" linear_attenuation=\"0.25\" falloff_exponent=\"spin\"/>");
    Light* light = static_cast<LightNode*>(lit.Get())->GetLight();
    EXPECT_EQ(At(light->GetColor()), (Values{1, 0.5f, 0}));
    EXPECT_EQ(At(light->GetLinearAttenuation()), Values{0.25f});
    EXPECT_EQ(light->GetFalloffExponent()->GetComponentCount(), 4);
}

// Absent camera attributes still become zero constants. So a bare camera has aspect 0, zfar 0 and
// up (0, 0, 0), not any other default.
TEST_F(NsgmlTest, CameraValuesReplaceTheDefaultsEvenWhenAbsent)
{
    Managed<Node> bare = Root("<camera/>");
    Camera* camera = static_cast<CameraNode*>(bare.Get())->GetCamera();
    EXPECT_EQ(At(camera->GetAspect()), Values{0});
    EXPECT_EQ(At(camera->GetZFar()), Values{0});
    EXPECT_EQ(At(camera->GetUp()), (Values{0, 0, 0}));
    // up "0, 1" is padded to three components, giving (0, 1, 0).
    Managed<Node> given = Root("<camera xfov=\"60\" aspect=\"1.5\" znear=\"0.1\" zfar=\"50\" up=\"0, 1\"/>");
    camera = static_cast<CameraNode*>(given.Get())->GetCamera();
    EXPECT_EQ(At(camera->GetXFov()), Values{60});
    EXPECT_EQ(At(camera->GetAspect()), Values{1.5f});
    EXPECT_EQ(At(camera->GetZNear()), Values{0.1f});
    EXPECT_EQ(At(camera->GetZFar()), Values{50});
    EXPECT_EQ(At(camera->GetUp()), (Values{0, 1, 0}));
}

// Flags combine by name: light alone is 4 and drawable with light is 5, so drawable adds 1. Empty
// pieces between commas are skipped, but a blank attribute fails. Names are case-sensitive. Box
// corners and sphere positions need exactly three numbers, so "(1, 1)" fails, unlike controller
// values, which pad. Unparsable radii fail too.
TEST_F(NsgmlTest, ShapeTypesBoundsFlagsAndTheirMessages)
{
    struct Case {
        const char* attributes;
        int flags;          // -1: fails with `message`
        int shapeType;
        const char* message;
    };
    const Case cases[] = {
        {"type=\"sphere\" position=\"(0, 0, 0)\" radius=\"2\" bounds=\"light\"", 4, Shapes::ShapeTypeSphere, ""},
        {"type=\"box\" min=\"(-1, -1, -1)\" max=\"1, 1, 1\" bounds=\"(drawable, light)\"", 5, Shapes::ShapeTypeBoxAligned, ""},
        {"type=\"box\" min=\"(-1, -1, -1)\" max=\"1,1,1\" bounds=\"playable,camera,, solid\"", 26, Shapes::ShapeTypeBoxAligned, ""},
        {"type=\"sphere\" position=\"(0, 0, 0)\" radius=\"2\" bounds=\" \"", -1, 0, "'bounds' attribute can't be empty"},
        {"type=\"sphere\" position=\"(0, 0, 0)\" radius=\"2\" bounds=\"light, sky\"", -1, 0, "Unsupported bound flag: sky"},
        {"type=\"sphere\" position=\"(0, 0, 0)\" radius=\"2\" bounds=\"Light\"", -1, 0, "Unsupported bound flag: Light"},
        {"type=\"sphere\" position=\"(0, 0, 0)\" radius=\"2\"", -1, 0, "Missing attribute 'bounds'"},
        {"bounds=\"light\"", -1, 0, "Missing attribute 'shape'"},
        {"type=\"cone\" bounds=\"light\"", -1, 0, "Unsupported shape type: cone"},
        {"type=\"box\" max=\"1, 1, 1\" bounds=\"light\"", -1, 0, "Type is 'box', missing attribute 'min'"},
        {"type=\"box\" min=\"1, 1, 1\" bounds=\"light\"", -1, 0, "Type is 'box', missing attribute 'max'"},
        {"type=\"sphere\" radius=\"2\" bounds=\"light\"", -1, 0, "Type is 'sphere', missing attribute 'position'"},
        {"type=\"sphere\" position=\"0, 0, 0\" bounds=\"light\"", -1, 0, "Type is 'sphere', missing attribute 'radius'"},
        {"type=\"box\" min=\"(1, 1)\" max=\"1, 1, 1\" bounds=\"light\"", -1, 0, "Invalid Vector3 String"},
        {"type=\"sphere\" position=\"0, 0, 0\" radius=\"big\" bounds=\"light\"", -1, 0, "Unable to convert string to float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string markup = std::string("<s><shape ") + c.attributes + "/></s>";
        // Failing cases load a whole document, where the message is prefixed with the element's
        // name. Passing cases build the element as a bare root.
        if (c.flags < 0) {
            EXPECT_EQ(Failure(markup), std::string("Unable to load 'shape' node: \n") + c.message);
            continue;
        }
        Managed<Node> root = Root(std::string("<shape ") + c.attributes + "/>");
        auto* bounds = static_cast<BoundingShape*>(root.Get());
        EXPECT_EQ(bounds->GetFlags(), c.flags);
        ASSERT_NE(bounds->GetShape(), nullptr);
        EXPECT_EQ(bounds->GetShape()->GetType(), c.shapeType);
    }
    // A parenthesised position reads in order, so the centre's y is the second number, 2.
    Managed<Node> root = Root("<shape type=\"sphere\" position=\"(1, 2, 3)\" radius=\"2\" bounds=\"light\"/>");
    auto* shape = static_cast<Shapes::Sphere*>(static_cast<BoundingShape*>(root.Get())->GetShape());
    EXPECT_EQ(shape->GetCenter().y, 2.0f);
}

// value gives a controller and tex a texture; both may appear together. comp chooses the channel:
// red by default with a texture, none with only a value, and 'n' for none. Diffuse, specular and
// emission have no channel. emission with neither attribute is accepted, while shininess without
// both fails in the bad-markup test.
TEST_F(NsgmlTest, MaterialParametersTakeValueTextureAndChannel)
{
    struct Case {
        const char* element;
        bool controller;
        bool texture;
        int component;  // -1 for a Vector parameter, which has none
    };
    const Case cases[] = {
        {"<shininess value=\"8\"/>", true, false, TextureComponentNone},
        {"<shininess tex=\"t.png\"/>", false, true, TextureComponentRed},
        {"<shininess tex=\"t.png\" comp=\"a\"/>", false, true, TextureComponentAlpha},
        {"<transparency value=\"0.5\" tex=\"t.png\" comp=\"g\"/>", true, true, TextureComponentGreen},
        {"<displacement value=\"0.5\" comp=\"b\"/>", true, false, TextureComponentBlue},
        {"<reflectivity tex=\"t.png\" comp=\"n\"/>", false, true, TextureComponentNone},
        {"<diffuse tex=\"t.png\"/>", false, true, -1},
        {"<specular value=\"1, 1, 1\" tex=\"t.png\"/>", true, true, -1},
        {"<emission/>", false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        Managed<Scene> scene = Load(std::string("<s><material id=\"m\">") + c.element + "</material></s>");
        ASSERT_EQ(scene->GetMaterial("m")->GetParameterCount(), 1);
        MaterialParameter* parameter = scene->GetMaterial("m")->GetParameter(0);
        EXPECT_EQ(parameter->GetController() != nullptr, c.controller);
        EXPECT_EQ(!parameter->GetTexture().IsEmpty(), c.texture);
        if (c.component >= 0) {
            // The cast is only made for scalar parameters; vector cases carry -1 and skip it.
            EXPECT_EQ(static_cast<Value*>(parameter)->GetComponent(), c.component);
        }
        // The same element as a node in the tree.
        Managed<Node> node = Root(c.element);
        // Outside a material, the same element builds a tree node whose type code equals the
        // parameter's.
        EXPECT_EQ(node->GetType(), parameter->GetType());
    }
    // Parameters keep document order. diffuse "1, 0.5" pads to three components, while shininess
    // stays at one.
    Managed<Scene> scene = Load("<s><material id=\"m\"><shininess value=\"8\"/><diffuse value=\"1, 0.5\"/></material></s>");
    Material* material = scene->GetMaterial("m");
    ASSERT_EQ(material->GetParameterCount(), 2);
    EXPECT_EQ(At(material->GetParameter(0)->GetController()), Values{8});
    EXPECT_EQ(At(material->GetParameter(1)->GetController()), (Values{1, 0.5f, 0}));
}

// Controller and import failures come unwrapped, while material and node failures gain the "Unable
// to load" prefix. Bones need unique ids and must precede a skeleton naming them. A skeleton may
// not sit under its own bone. inverse_binds must hold 16 finite values per bone, so 4 fail for one
// bone, and a single bind_shape value is refused. Element names match case-sensitively.
TEST_F(NsgmlTest, BadMarkupFailsWithAMessageThatNamesTheCause)
{
    struct Case {
        std::string body;
        std::string message;
    };
    // Sixteen numbers form one bone's inverse bind matrix. Later cases cut its final 1 and put nan
    // there.
    const std::string Identity = "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1";
    // Component counts must lie from 0 to 256 inclusive, so 257, -1 and 300 fail. A key without
    // time fails float conversion, and key times may not decrease. A comp index is checked against
    // its source: spin has 4 components, so 4 and -1 fail. A two-number constant has 2.
    // Redeclaring spin clashes with the imported one.
    const Case cases[] = {
        // Controllers.
        {"<linear_controller id=\"c\"/>", "'linear_controller' missing 'components'"},
        {"<linear_controller components=\"x\"/>", "Unable to convert string to integer"},
        {"<linear_controller components=\"3\"/>", "'linear_controller' missing 'id'"},
        {"<linear_controller id=\"c\" components=\"257\"/>", "'linear_controller' components must be from 0 to 256, not 257"},
        {"<linear_controller id=\"c\" components=\"-1\"/>", "'linear_controller' components must be from 0 to 256, not -1"},
        {"<linear_controller id=\"c\" components=\"1\"><frame/></linear_controller>",
         "'linear_controller': unsupported child element: frame"},
        {"<linear_controller id=\"c\" components=\"1\"><key value=\"1\"/></linear_controller>",
         "Unable to convert string to float"},
        {"<linear_controller id=\"c\" components=\"1\"><key time=\"2\" value=\"1\"/><key time=\"1\" value=\"1\"/>"
         "</linear_controller>",
         "LinearController::AddKey(): key times must not decrease"},
        {"<composite_controller id=\"c\"/>", "'composite_controller' missing 'components'"},
        {"<composite_controller components=\"1\"/>", "'composite_controller' missing 'id'"},
        {"<composite_controller id=\"c\" components=\"300\"/>",
         "'composite_controller' components must be from 0 to 256, not 300"},
        {"<composite_controller id=\"c\" components=\"1\"><comp comp=\"0\"/></composite_controller>",
         "'comp' missing 'value'"},
        {"<composite_controller id=\"c\" components=\"1\"><comp value=\"1\"/><comp value=\"2\"/></composite_controller>",
         "'composite_controller' has more 'comp' entries than its 1 components"},
        {"<composite_controller id=\"c\" components=\"1\"><comp value=\"spin\" comp=\"4\"/></composite_controller>",
         "CompositeController::SetComponent(): the source has no component 4 (it has 4)"},
        {"<composite_controller id=\"c\" components=\"1\"><comp value=\"spin\" comp=\"-1\"/></composite_controller>",
         "CompositeController::SetComponent(): the source has no component -1 (it has 4)"},
        {"<composite_controller id=\"c\" components=\"2\"><comp value=\"1, 2\" comp=\"2\"/></composite_controller>",
         "CompositeController::SetComponent(): the source has no component 2 (it has 2)"},
        {"<composite_controller id=\"c\" components=\"1\"><comp value=\"gone\"/></composite_controller>",
         "Unknown controller 'gone'"},
        {"<linear_controller id=\"spin\" components=\"1\"/>",
         "Map::Add(): Can't add element. Map allready contains the given key"},
        // Materials: the element's failure is wrapped like a node's.
        {"<material><diffuse/></material>", "Unable to load 'material' node: \n'material' missing 'id'"},
        {"<material id=\"m\"><glow/></material>", "Unable to load 'material' node: \nUnsupported material parameter"},
        {"<material id=\"m\"><shininess/></material>", "Unable to load 'material' node: \nmissing 'value' or 'tex' attribute"},
        {"<material id=\"m\"><shininess value=\"1\" comp=\"ab\"/></material>",
         "Unable to load 'material' node: \n'comp' must be exactly one character ('r', 'g', 'b', or 'a')"},
        {"<material id=\"m\"><shininess value=\"1\" comp=\"\"/></material>",
         "Unable to load 'material' node: \n'comp' must be exactly one character ('r', 'g', 'b', or 'a')"},
        {"<material id=\"m\"><shininess value=\"1\" comp=\"x\"/></material>",
         "Unable to load 'material' node: \ninvalid 'comp' character. must be 'r', 'g', 'b', 'a' or 'n'"},
        {"<material id=\"m\"><diffuse value=\"red\"/></material>", "Unable to load 'material' node: \nUnknown controller 'red'"},
        {"<material id=\"m\"/><material id=\"m\"/>",
         "Unable to load 'material' node: \nMap::Add(): Can't add element. Map allready contains the given key"},
        // Nodes.
        {"<translate value=\"nowhere\"/>", "Unable to load 'translate' node: \nUnknown controller 'nowhere'"},
        {"<light color=\"\"/>", "Unable to load 'light' node: \nUnknown controller ''"},
        {"<apply_material/>", "Unable to load 'apply_material' node: \nMissing attribute 'id'"},
        {"<apply_material id=\"chrome\"/>", "Unable to load 'apply_material' node: \nUnknown material 'chrome'"},
        {"<draw_geometry/>", "Unable to load 'draw_geometry' node: \nMissing attribute 'id'"},
        {"<draw_geometry id=\"box\"/>", "Unable to load 'draw_geometry' node: \nAccessing uninitialized resource"},
        {"<scene/>", "Unable to load 'scene' node: \nMissing attribute 'desc'"},
        {"<sound/>", "Unable to load 'sound' node: \nnsgml: loadSoundNode not implemented"},
        {"<effect/>", "Unable to load 'effect' node: \nloadEffectNode not implemented"},
        {"<bone/>", "Unable to load 'bone' node: \nMissing attribute 'id'"},
        {"<name><bone id=\"b\"/><bone id=\"b\"/></name>", "Unable to load 'bone' node: \nBone 'b' is declared twice"},
        {"<skeleton inverse_binds=\"\"/>", "Unable to load 'skeleton' node: \nMissing attribute 'bones'"},
        {"<name><skeleton bones=\"b\" inverse_binds=\"1\"/><bone id=\"b\"/></name>",
         "Unable to load 'skeleton' node: \nUnknown bone 'b'"},
        {"<bone id=\"b\"><skeleton bones=\"b\" inverse_binds=\"" + Identity + "\"/></bone>",
         "Unable to load 'skeleton' node: \nA skeleton below its own bone 'b'"},
        {"<name><bone id=\"b\"/><skeleton bones=\"b\" inverse_binds=\"1, 0, 0, 0\"/></name>",
         "Unable to load 'skeleton' node: \n4 inverse bind values for 1 bones"},
        {"<name><bone id=\"b\"/><skeleton bones=\"b\" inverse_binds=\"" + Identity + "\" bind_shape=\"1\"/></name>",
         "Unable to load 'skeleton' node: \n1 bind shape values"},
        {"<name><bone id=\"b\"/><skeleton bones=\"b\" inverse_binds=\"" + Identity.substr(0, Identity.size() - 1) +
             "nan\"/></name>",
         "Unable to load 'skeleton' node: \nSkeletonNode: inverse bind matrix 0 is not finite"},
        {"<morph weights=\"1\"/>", "Unable to load 'morph' node: \nMissing attribute 'targets'"},
        {"<morph targets=\"257\"/>", "Unable to load 'morph' node: \n'morph' components must be from 0 to 256, not 257"},
        {"<morph targets=\"2\" weights=\"gone\"/>", "Unable to load 'morph' node: \nUnknown controller 'gone'"},
        {"<Translate/>", "Unable to load 'Translate' node: \nUnsupported node type"},
        {"<import/>", "Missing attribute 'desc'"},
    };
    // Each document imports library.nsg before the body, so ids such as spin exist when the body
    // refers to or redeclares them.
    for (const Case& c : cases)
        EXPECT_EQ(Failure(std::string("<s><import desc=\"library.nsg\"/>") + c.body + "</s>"), c.message) << c.body;
}

// The innermost unknown element is named once, without one prefix per enclosing level. Elements
// inside it, such as the translate under x, are never reached.
TEST_F(NsgmlTest, AnUnknownElementAnywhereInTheTreeIsReportedOnce)
{
    const char* trees[] = {
        "<x/>",
        "<name><x/></name>",
        "<name><translate value=\"1\"/><rotate value=\"0, 0, 1, 90\"><scale value=\"1\"><x/></scale></rotate></name>",
        "<camera><x><translate/></x></camera>",
    };
    for (const char* tree : trees) {
        EXPECT_EQ(Failure(std::string("<s><import desc=\"library.nsg\"/>") + tree + "</s>"),
                  "Unable to load 'x' node: \nUnsupported node type")
            << tree;
        // With a SceneNode request, the tree itself is the whole document, with no <s> wrapper or
        // import.
        EXPECT_EQ(Failure(tree, ResourceType::SceneNode), "Unable to load 'x' node: \nUnsupported node type") << tree;
    }
}

// A node-tree request returns the document element itself as the root. Values must be number
// lists, since "spin" is unknown there, and controller declarations are not node kinds.
TEST_F(NsgmlTest, NodeTreeRequestBuildsTheRootElementWithNumbersOnly)
{
    Managed<Node> tree = Tree("<name value=\"n\"><translate value=\"1, 2, 3\"/><light type=\"spot\"/></name>");
    ASSERT_EQ(tree->GetType(), NodeTypeName);
    ASSERT_EQ(tree->GetChildCount(), 2);
    EXPECT_EQ(At(static_cast<TranslateNode*>(tree->GetChild(0))->GetController()), (Values{1, 2, 3}));
    EXPECT_EQ(static_cast<LightNode*>(tree->GetChild(1))->GetLight()->GetLightType(), Light::Spot);
    EXPECT_EQ(Failure("<translate value=\"spin\"/>", ResourceType::SceneNode),
              "Unable to load 'translate' node: \nUnknown controller 'spin'");
    EXPECT_EQ(Failure("<linear_controller id=\"c\" components=\"1\"/>", ResourceType::SceneNode),
              "Unable to load 'linear_controller' node: \nUnsupported node type");
}

TEST_F(NsgmlTest, DocumentsThatDrawThemselvesAreRefused)
{
    // The document includes itself directly, one level below its root.
    const std::string itself = "Nsgml: 'a.nsgml' is drawn inside itself";
    File("a.nsgml", "<s><name><scene desc=\"a.nsgml\"/></name></s>");
    EXPECT_THAT(ProxyFailure("a.nsgml"), testing::HasSubstr(itself));

    // Through another document, and from a node tree request.
    File("b.nsgml", "<s><scene desc=\"c.nsgml\"/></s>");
    // b draws c and c draws b, and the report names b, the document the chain returned to.
    File("c.nsgml", "<s><translate><scene desc=\"b.nsgml\"/></translate></s>");
    EXPECT_THAT(ProxyFailure("b.nsgml"), testing::HasSubstr("Nsgml: 'b.nsgml' is drawn inside itself"));
    File("n.nsgml", "<name><scene desc=\"n.nsgml\"/></name>");
    EXPECT_THAT(Failure("<scene desc=\"n.nsgml\"/>", ResourceType::SceneNode),
                testing::HasSubstr("Nsgml: 'n.nsgml' is drawn inside itself"));

    // A document drawn twice by another is no cycle.
    File("leaf.nsgml", "<s><solid/></s>");
    // The same document drawn twice side by side is accepted, giving two instance children.
    File("twice.nsgml", "<s><name><scene desc=\"leaf.nsgml\"/><scene desc=\"leaf.nsgml\"/></name></s>");
    Managed<Scene> twice(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "twice.nsgml")));
    EXPECT_EQ(twice->GetRoot()->GetChildCount(), 2);

    // Importing itself reads the markup as an NSG library, which it is not.
    File("i.nsgml", "<s><import desc=\"i.nsgml\"/></s>");
    // An import always reads through the NSG library loader, so markup imported as a library fails
    // there.
    EXPECT_THAT(ProxyFailure("i.nsgml"),
                testing::HasSubstr("Nsgml: Nsg::Load(): Unsupported NSG Version / Corrupt file"));

    // A chain of documents too long to be anything but a cycle under different names.
    for (int i = 0; i < 40; ++i)
        File("chain" + std::to_string(i) + ".nsgml",
             "<s><scene desc=\"chain" + std::to_string(i + 1) + ".nsgml\"/></s>");
    File("chain40.nsgml", "<s><solid/></s>");
    EXPECT_THAT(ProxyFailure("chain0.nsgml"),
                testing::HasSubstr("Nsgml: scenes drawn inside each other through more than 32 documents"));
    // short0 plus chain10 through chain40 make 1 + 31 = 32 documents, exactly at the limit, so it
    // loads. Its root is the scene instance.
    File("short0.nsgml", "<s><scene desc=\"chain10.nsgml\"/></s>");
    Managed<Scene> chain(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "short0.nsgml")));
    EXPECT_EQ(chain->GetRoot()->GetType(), NodeTypeSceneInstance);
}

TEST_F(NsgmlTest, TreesDeeperThanTheLimitAreRefused)
{
    // Builds depth nested name elements, opened and then closed.
    auto nested = [](int depth) {
        std::string markup;
        for (int i = 0; i < depth; ++i)
            markup += "<name>";
        for (int i = 0; i < depth; ++i)
            markup += "</name>";
        return markup;
    };
    // The tree's top is at depth 0.
    Managed<Node> deepest = Tree(nested(Loaders::Nsgml::MaxDepth + 1));
    // Counts the top node as 1 and adds one per step down the first-child chain.
    int levels = 1;
    for (Node* node = deepest.Get(); node->GetChildCount() > 0; node = node->GetChild(0))
        ++levels;
    EXPECT_EQ(levels, Loaders::Nsgml::MaxDepth + 1);
    // One more level of nesting exceeds the limit and fails.
    EXPECT_EQ(Failure(nested(Loaders::Nsgml::MaxDepth + 2), ResourceType::SceneNode),
              "Nsgml: nodes nested deeper than 1000 levels");
}

}  // namespace nsgml_test
