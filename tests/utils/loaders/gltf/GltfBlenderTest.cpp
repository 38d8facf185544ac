// Files written by Blender's own glTF exporter (tests/fixtures/blender/export_gltf.py makes
// them; the results are kept): the same scene as one GLB and as a .gltf with its buffer and
// image beside it load alike, with the exporter's meshes, materials, texture sampler,
// animation, spot light and camera.
#include "GltfFixture.h"

#include "support/FixtureFile.h"
#include "utils/scenegraph/Material.h"
#include "utils/scenegraph/MaterialParameters.h"
#include "utils/scenegraph/NameNode.h"
#include "utils/scenegraph/TargetNodes.h"
#include "utils/scenegraph/TransformNodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gltf_blender_test {

using namespace Nimbrel;
using namespace Nimbrel::Testing;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;

// The scene's node named `name` among the file's top nodes, which hang below the turn to Z up.
SceneGraph::Node* Named(Scene& scene, const char* name)
{
    SceneGraph::Node* root = scene.GetRoot()->GetChild(0);
    EXPECT_EQ(root->GetType(), NodeTypeMatrix);
    for (int i = 0; i < root->GetChildCount(); ++i) {
        SceneGraph::Node* child = root->GetChild(i);
        if (child->GetType() == NodeTypeName && static_cast<NameNode*>(child)->GetName() == name)
            return child;
    }
    return nullptr;
}

class GltfBlenderTest : public ::testing::Test, public GltfFiles {};

TEST_F(GltfBlenderTest, TheExportersSceneLoadsAlikeFromOneFileAndFromFilesBesideEachOther)
{
    PutBytes("scene.glb", ReadFixture("blender/scene.glb"));
    for (const char* file : {"scene.gltf", "scene.bin", "halves.png"})
        PutBytes(std::string("separate/") + file, ReadFixture(std::string("blender/separate/") + file));
    for (const char* path : {"scene.glb", "separate/scene.gltf"}) {
        SCOPED_TRACE(path);
        Managed<Scene> scene = Load(path);
        EXPECT_EQ(scene->GetImportLog().Count(), 0);

        // The cube, and the pair of quads as one primitive per material.
        ASSERT_EQ(scene->GetGeometryCount(), 3);
        EXPECT_EQ(scene->GetGeometry("mesh0/0")->GetIndexCount(), 36);
        EXPECT_EQ(scene->GetGeometry("mesh1/0")->GetIndexCount(), 6);
        EXPECT_EQ(scene->GetGeometry("mesh1/1")->GetIndexCount(), 6);
        SceneGraph::Node* pair = Named(*scene, "pair");
        ASSERT_NE(pair, nullptr);
        auto* translate = static_cast<TranslateNode*>(Find(pair, NodeTypeTranslate));
        ASSERT_NE(translate, nullptr);
        // Blender puts frame f at f / 24 seconds: frames 1, 13 and 25.
        for (int frame : {1, 13, 25})
            EXPECT_NEAR(ValuesOf(translate->GetController(), frame / 24.0)[0], (frame - 1) / 12.0, 1e-4) << frame;
        std::vector<std::string> colours;
        SceneGraph::Node* scale = Find(translate, NodeTypeScale);
        for (int i = 0; i < scale->GetChildCount(); ++i) {
            auto* apply = static_cast<ApplyMaterialNode*>(scale->GetChild(i));
            const std::vector<float> diffuse = ValuesOf(apply->GetMaterial()->GetParameter(0)->GetController());
            colours.push_back(std::to_string(int(diffuse[0])) + std::to_string(int(diffuse[1])) +
                              std::to_string(int(diffuse[2])));
        }
        EXPECT_EQ(colours, (std::vector<std::string>{"010", "110"}));

        // The cube's image, sampled without filtering as its texture node asks.
        auto* boxMaterial = static_cast<ApplyMaterialNode*>(Find(Named(*scene, "box"), NodeTypeApplyMaterial));
        const MaterialParameter& diffuse = *boxMaterial->GetMaterial()->GetParameter(0);
        ASSERT_FALSE(diffuse.GetTexture().IsEmpty());
        EXPECT_EQ(static_cast<FakeTexture2D*>(diffuse.GetTexture().Get())->width, 4);
        EXPECT_EQ(diffuse.GetSampler().magFilter, Graphics::FilterPoint);

        // A 60 degree cone: 30 degrees from the axis, its edge softened over a fifth of it.
        auto* lamp = static_cast<LightNode*>(Find(Named(*scene, "lamp"), NodeTypeLight));
        ASSERT_NE(lamp, nullptr);
        EXPECT_EQ(lamp->GetLight()->GetLightType(), 2);
        EXPECT_NEAR(ValuesOf(lamp->GetLight()->GetFalloffAngle())[0], 30, 1e-3);
        EXPECT_NEAR(ValuesOf(lamp->GetLight()->GetFalloffExponent())[0], 24, 1e-3);
        auto* eye = static_cast<CameraNode*>(Find(Named(*scene, "eye"), NodeTypeCamera));
        ASSERT_NE(eye, nullptr);
        EXPECT_NEAR(ValuesOf(eye->GetCamera()->GetZNear())[0], 0.1f, 1e-6);
        EXPECT_NEAR(ValuesOf(eye->GetCamera()->GetZFar())[0], 100, 1e-4);
        EXPECT_NEAR(ValuesOf(eye->GetCamera()->GetAspect())[0], 16.0f / 9, 1e-5);
    }
}

}  // namespace gltf_blender_test
