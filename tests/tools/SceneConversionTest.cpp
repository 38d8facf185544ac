// Before conversion, what the tree uses but the scene's tables lack is added to them under
// fresh names, composite sources first; constants and what the tables hold already stay as
// they are. Images embedded in a glTF file are found for the converter to write beside its
// markup, which names them.
#include "SceneConversion.h"

#include "core/Managed.h"
#include "support/FakeDevice.h"
#include "support/GltfWriter.h"
#include "support/ImageFixtures.h"
#include "support/MemoryFileSystem.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Geometry.h"
#include "utils/Scene.h"
#include "utils/scenegraph/CompositeController.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/LinearController.h"
#include "utils/scenegraph/Material.h"
#include "utils/scenegraph/TransformNodes.h"

#include <gtest/gtest.h>

#include <string>

namespace scene_conversion_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;

Managed<LinearController> ConversionTestRamp()
{
    Managed<LinearController> ramp(new LinearController(1, nullptr));
    const float start = 0, end = 1;
    ramp->AddKey(0, 1, &start);
    ramp->AddKey(1, 1, &end);
    return ramp;
}

std::string ControllerTable(const Scene& scene)
{
    std::string names;
    for (int i = 0; i < scene.GetControllerCount(); ++i)
        names += scene.GetControllerName(i).CStr() + std::string(" ");
    return names;
}

TEST(SceneConversion, TablesGainWhatTheTreeUsesUnderFreshNamesSourcesFirst)
{
    Managed<Testing::FakeDevice> device(new Testing::FakeDevice());
    Managed<Scene> scene(new Scene());
    // The tables hold a ramp under the first fresh name, a material and a geometry already.
    Managed<LinearController> named = ConversionTestRamp();
    scene->AddController("controller1", named.Get());
    Managed<Material> held(new Material());
    scene->AddMaterial("held", held.Get());
    Managed<Geometry> heldGeometry(new Geometry(device.Get()));
    scene->AddGeometry("held", Scene::GeometryResource(heldGeometry.Get()));

    // A translation by a composite of an unnamed ramp and a constant, a rotation by a
    // constant, a material whose diffuse colour follows another unnamed ramp, and a geometry,
    // all used only by the tree; the held material and geometry are used too.
    Managed<LinearController> unnamed = ConversionTestRamp();
    Managed<ConstantController> constant(new ConstantController(2.0f));
    Managed<CompositeController> composite(new CompositeController(3));
    composite->SetComponent(0, unnamed.Get(), 0);
    composite->SetComponent(1, constant.Get(), 0);
    composite->SetComponent(2, named.Get(), 0);
    Managed<LinearController> colour = ConversionTestRamp();
    Managed<Material> loose(new Material());
    loose->AddParameter(Managed<Diffuse>(new Diffuse(colour.Get())).Get());
    Managed<Geometry> looseGeometry(new Geometry(device.Get()));

    Managed<TranslateNode> root(new TranslateNode(composite.Get()));
    Managed<RotateNode> rotate(new RotateNode(constant.Get()));
    Managed<ApplyMaterialNode> applyLoose(new ApplyMaterialNode(loose.Get()));
    Managed<ApplyMaterialNode> applyHeld(new ApplyMaterialNode(held.Get()));
    Managed<DrawGeometryNode> drawLoose(new DrawGeometryNode(Scene::GeometryResource(looseGeometry.Get())));
    Managed<DrawGeometryNode> drawHeld(new DrawGeometryNode(Scene::GeometryResource(heldGeometry.Get())));
    root->AddChild(rotate.Get());
    rotate->AddChild(applyLoose.Get());
    applyLoose->AddChild(drawLoose.Get());
    // Met twice in the tree, the loose material is added once.
    root->AddChild(Managed<ApplyMaterialNode>(new ApplyMaterialNode(loose.Get())).Get());
    root->AddChild(applyHeld.Get());
    applyHeld->AddChild(drawHeld.Get());
    scene->SetRoot(root.Get());

    SceneTools::CompleteSceneTables(*scene);

    EXPECT_EQ(ControllerTable(*scene), "controller1 controller2 controller3 controller4 ");
    EXPECT_EQ(scene->GetController("controller2"), unnamed.Get());
    EXPECT_EQ(scene->GetController("controller3"), composite.Get());
    EXPECT_EQ(scene->GetController("controller4"), colour.Get());
    ASSERT_EQ(scene->GetMaterialCount(), 2);
    EXPECT_EQ(scene->GetMaterial("material1"), loose.Get());
    ASSERT_EQ(scene->GetGeometryCount(), 2);
    EXPECT_EQ(scene->GetGeometry("geometry1").Get(), looseGeometry.Get());

    // A second pass finds nothing left to add.
    SceneTools::CompleteSceneTables(*scene);
    EXPECT_EQ(scene->GetControllerCount(), 4);
    EXPECT_EQ(scene->GetMaterialCount(), 2);
    EXPECT_EQ(scene->GetGeometryCount(), 2);
}

TEST(SceneConversion, EmbeddedImagesAreWrittenAsFilesTheMarkupNames)
{
    const Testing::ImageBytes png = Testing::EncodePngRgb(3, 1, Testing::ImageBytes(9, 40));
    Testing::GltfWriter writer = Testing::QuadWriter("0");
    writer.Add("images", "{\"bufferView\": " + std::to_string(writer.AddBufferView(png)) +
                             ", \"mimeType\": \"image/png\"}");
    writer.Add("images", R"({"uri": "maps/file.png"})");
    writer.Add("textures", R"({"source": 0})");
    writer.Add("textures", R"({"source": 1})");
    // The embedded image twice, the file once.
    writer.Add("materials", R"({"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}},
        "emissiveTexture": {"index": 0}, "normalTexture": {"index": 1}})");
    Managed<Testing::MemoryFileSystem> files(new Testing::MemoryFileSystem());
    (*files)["in.glb"] = writer.Glb();
    (*files)["maps/file.png"] = Testing::EncodePngRgb(2, 2, Testing::ImageBytes(12, 90));
    Managed<Testing::FakeDevice> device(new Testing::FakeDevice());
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());
    Managed<Scene> scene(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "in.glb")));

    const std::vector<SceneTools::EmbeddedImage> images = SceneTools::FindEmbeddedImages(*scene, *proxy, "out");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].file, "out-image1.png");
    EXPECT_EQ(images[0].bytes, png);
    IO::ByteWriter library, markup;
    SceneTools::ConvertScene(*scene, "out.nsg", library, markup, images);
    const std::string text(markup.Data(), markup.Data() + markup.Size());
    EXPECT_NE(text.find("tex=\"out-image1.png\""), std::string::npos) << text;
    EXPECT_NE(text.find("tex=\"maps/file.png\""), std::string::npos) << text;

    // Written beside the markup, the converted scene loads the image from its file.
    (*files)["out.nsg"].assign(library.Data(), library.Data() + library.Size());
    (*files)["out.nsgml"].assign(text.begin(), text.end());
    (*files)["out-image1.png"] = images[0].bytes;
    Managed<Scene> converted(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "out.nsgml")));
    const TextureResource& base = converted->GetMaterial(0)->GetParameter(0)->GetTexture();
    ASSERT_FALSE(base.IsEmpty());
    EXPECT_EQ(base.GetDescriptor(), "out-image1.png");
    EXPECT_EQ(static_cast<Testing::FakeTexture2D*>(base.Get())->width, 3);
}

}  // namespace scene_conversion_test
