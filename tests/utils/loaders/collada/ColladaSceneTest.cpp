// Building scenes from COLLADA documents: the node tree, controllers for constants and
// animations, materials, textures, cameras, lights, and the references that do not resolve.
#include "ColladaFixture.h"
#include "support/SceneTreeQueries.h"

#include "utils/scenegraph/CompositeController.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/Material.h"
#include "utils/scenegraph/MaterialParameters.h"
#include "utils/scenegraph/NameNode.h"
#include "utils/scenegraph/TargetNodes.h"
#include "utils/scenegraph/TransformNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace collada_scene_test {

using namespace Nimbrel;
using namespace Nimbrel::Testing;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;

// An animation with one sampler "s" and its channel to `target`.
std::string Animation(const std::string& interpolation, const std::string& times, const std::string& values,
                      int stride, const std::string& target)
{
    // The key count is the number of spaces plus one, so "0 2" gives 2 keys and "0" gives 1. Times
    // must therefore be single-spaced with no spaces at either end. The output accessor claims
    // that many keys of `stride` numbers each, so `values` should hold keys × stride numbers; the
    // broken-sampler case gives fewer and expects an error.
    const int keys = int(std::count(times.begin(), times.end(), ' ')) + 1;
    // The source ids "in", "out" and "ip" and the sampler id "s" are fixed, so tests can name
    // "#in" or fetch the sampler's controller as "s". The interpolation names and the channel
    // target are inserted exactly as given.
    return "<library_animations><animation>"
           "<source id=\"in\"><float_array id=\"in-a\">" + times + "</float_array><technique_common>"
           "<accessor source=\"#in-a\" count=\"" + std::to_string(keys) + "\"/></technique_common></source>"
           "<source id=\"out\"><float_array id=\"out-a\">" + values + "</float_array><technique_common>"
           "<accessor source=\"#out-a\" count=\"" + std::to_string(keys) + "\" stride=\"" + std::to_string(stride) +
           "\"/></technique_common></source>"
           "<source id=\"ip\"><Name_array id=\"ip-a\">" + interpolation + "</Name_array></source>"
           "<sampler id=\"s\"><input semantic=\"INPUT\" source=\"#in\"/><input semantic=\"OUTPUT\" source=\"#out\"/>"
           "<input semantic=\"INTERPOLATION\" source=\"#ip\"/></sampler>"
           "<channel source=\"#s\" target=\"" + target + "\"/></animation></library_animations>";
}

TEST(ColladaScene, ANodeNestsItsNameTransformationsAndChildrenInDocumentOrder)
{
    ColladaFiles files;
    Managed<Scene> scene = files.Build(Collada(
        "<library_cameras><camera id=\"cam\"><optics><technique_common><perspective><znear>0.1</znear>"
        "<zfar>500</zfar></perspective></technique_common></optics></camera>"
        "<camera id=\"cam2\"><optics><technique_common><perspective><znear>2</znear></perspective>"
        "</technique_common></optics></camera></library_cameras>" +
        VisualScene("<node id=\"n\" name=\"ship\"><translate>1 2 3</translate><rotate>0 0 1 90</rotate>"
                    "<instance_camera url=\"#cam\"/><node id=\"c\"><scale>2 2 2</scale>"
                    "<instance_camera url=\"#cam2\"/></node></node>")));
    // The named node becomes a name node holding its transforms, each nested in the one before it
    // in file order. The camera and the child node sit inside the last transform. The child node
    // "c" has no name attribute, so no name node is made for it.
    EXPECT_EQ(Outline(scene->GetRoot()), "name:main{name:ship{translate{rotate{camera scale{camera}}}}}");

    // Find reaches the outer node's camera first, before the one under the child's scale.
    auto* near = static_cast<CameraNode*>(Find(scene->GetRoot(), NodeTypeCamera))->GetCamera();
    EXPECT_EQ(ValuesAt(near->GetZNear(), 0)[0], 0.1f);
    EXPECT_EQ(ValuesAt(near->GetZFar(), 0)[0], 500.0f);
    // Searching from the scale node reaches only the child's camera, the one built from "cam2".
    auto* child = static_cast<CameraNode*>(Find(Find(scene->GetRoot(), NodeTypeScale), NodeTypeCamera))->GetCamera();
    EXPECT_EQ(ValuesAt(child->GetZNear(), 0)[0], 2.0f);
    // "cam2" gives no zfar, so it takes 1000.
    EXPECT_EQ(ValuesAt(child->GetZFar(), 0)[0], 1000.0f);
}

// The file writes matrices row by row, the translation in the last column.
TEST(ColladaScene, AMatrixWithATranslationGivesThatWorldTranslation)
{
    ColladaFiles files;
    Managed<Scene> scene = files.Build(Collada(VisualScene(
        "<node id=\"n\"><matrix>1 0 0 1  0 1 0 2  0 0 1 3  0 0 0 1</matrix></node>")));
    // The file's row-major matrix arrives transposed. Its last column (1, 2, 3) fills elements 12
    // to 14, and element 3, the file's first-row translation, is 0.
    const Math::Matrix4 world = WorldAt(*scene, 0);
    EXPECT_FLOAT_EQ(world[12], 1);
    EXPECT_FLOAT_EQ(world[13], 2);
    EXPECT_FLOAT_EQ(world[14], 3);
    EXPECT_FLOAT_EQ(world[3], 0);
    EXPECT_FLOAT_EQ(world[15], 1);
}

// Whatever axes and unit the file states, the scene arrives Z up in metres through one node
// above the file's tree: a point lies where the same point written Z up in metres lies, and the
// file's up axis points up. The hint "Axes=file" keeps the file's own axes.
TEST(ColladaScene, UpAxisAndUnitTurnTheSceneIntoZUpMetres)
{
    // `upLength` is the length the file's up axis has after conversion, which is the unit's size
    // in metres.
    struct Case {
        const char* asset;
        const char* translate;
        const char* descriptor;
        std::vector<float> origin;  // the node's origin in the world
        int upColumn;               // the world column of the file's up axis
        float upLength;
    } cases[] = {
        {"<up_axis>Y_UP</up_axis><unit name=\"centimeter\" meter=\"0.01\"/>", "100 200 300", "a.dae", {1, -3, 2}, 1, 0.01f},
        {"<up_axis>X_UP</up_axis>", "1 2 3", "a.dae", {-2, -3, 1}, 0, 1},
        {"<unit meter=\"0.5\"/><up_axis>Z_UP</up_axis>", "2 4 6", "a.dae", {1, 2, 3}, 2, 0.5f},
        {"<up_axis>Z_UP</up_axis>", "1 -3 2", "a.dae", {1, -3, 2}, 2, 1},
        {"<up_axis>Y_UP</up_axis><unit meter=\"0.01\"/>", "1 2 3", "a.dae{Axes=file}", {1, 2, 3}, 2, 1},
    };
    // Each case gets fresh files, so nothing is shared between axis settings.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asset) + " " + c.descriptor);
        ColladaFiles files;
        files.Put("a.dae", Collada(std::string("<asset>") + c.asset + "</asset>" +
                                   VisualScene(std::string("<node id=\"n\"><translate>") + c.translate + "</translate></node>")));
        // Load takes a descriptor, and hints in braces after the file name reach the importer.
        Managed<Scene> scene = files.Load(c.descriptor);
        const Math::Matrix4 world = WorldAt(*scene, 0);
        for (int i = 0; i < 3; ++i) {
            // Traced for the first case: 100 200 300 centimetres is (1, 2, 3) metres Y up. Turning
            // Y up into Z up sends (x, y, z) to (x, −z, y), giving (1, −3, 2).
            EXPECT_NEAR(world[12 + i], c.origin[size_t(i)], 1e-5) << "origin " << i;
            // Column `upColumn` of the world matrix is where the file's up axis lands. Only its Z
            // component is non-zero, and it equals the unit. With "Axes=file" the last case keeps
            // both the axes and the scale: the origin is (1, 2, 3) and the length is 1, although
            // the file states centimetres.
            EXPECT_NEAR(world[4 * c.upColumn + i], i == 2 ? c.upLength : 0.0f, 1e-7) << "up " << i;
        }
    }
}

TEST(ColladaScene, AnAnimatedTranslateXDrivesTheNode)
{
    ColladaFiles files;
    Managed<Scene> scene = files.Build(Collada(
        Animation("LINEAR", "0 2", "0 10", 1, "n/t.X") +
        VisualScene("<node id=\"n\"><translate sid=\"t\">1 2 3</translate></node>")));
    // The translate keeps its node type, but a composite controller now drives its value.
    auto* node = static_cast<TranslateNode*>(Find(scene->GetRoot(), NodeTypeTranslate));
    auto* composite = dynamic_cast<CompositeController*>(node->GetController());
    ASSERT_NE(composite, nullptr);
    // The channel targets only X, so Y and Z stay components with the file's constants 2 and 3,
    // and the sampler is component 0.
    EXPECT_EQ(composite->GetComponentCount(), 3);
    EXPECT_EQ(composite->GetSource(0), scene->GetController("s"));
    // At time 1, halfway between keys 0 and 2, linear X is 5, and this replaces the file's static
    // 1.
    EXPECT_EQ(ValuesAt(composite, 1.0), (std::vector<float>{5, 2, 3}));
    EXPECT_FLOAT_EQ(WorldAt(*scene, 0.5)[12], 2.5f);
    // At the last key X reaches 10, while Y keeps its constant 2.
    EXPECT_FLOAT_EQ(WorldAt(*scene, 2.0)[12], 10.0f);
    EXPECT_FLOAT_EQ(WorldAt(*scene, 2.0)[13], 2.0f);
}

// An animated matrix addresses the file's row-major components: the output's component 3 is
// the X translation.
TEST(ColladaScene, AnAnimatedMatrixMovesItsTranslationColumn)
{
    // Key 0 is this identity. Key 1 differs only in output value 3, row 0 column 3 in the file's
    // row-major order, which is 4.
    const std::string identity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
    ColladaFiles files;
    Managed<Scene> scene = files.Build(Collada(
        Animation("LINEAR", "0 1", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 4 0 1 0 0 0 0 1 0 0 0 0 1", 16,
                  "n/m") +
        VisualScene("<node id=\"n\"><matrix sid=\"m\">" + identity + "</matrix></node>")));
    // Animated matrices are transposed like static ones, so value 3 lands in world element 12 and
    // element 3 stays 0.
    const Math::Matrix4 world = WorldAt(*scene, 1.0);
    EXPECT_FLOAT_EQ(world[12], 4);
    EXPECT_FLOAT_EQ(world[3], 0);
}

TEST(ColladaScene, EachInstanceDrawsUnderItsOwnMaterialAndChildrenUnderNone)
{
    // Diffuse and ambient are both given, yet the material keeps only the diffuse colour.
    const std::string effect = "<profile_COMMON><technique sid=\"t\"><lambert><diffuse><color>1 0 0 1</color>"
                               "</diffuse><ambient><color>0 0 0 1</color></ambient></lambert></technique>"
                               "</profile_COMMON>";
    ColladaFiles files;
    Managed<Scene> scene = files.Build(Collada(
        "<library_effects><effect id=\"e\">" + effect + "</effect></library_effects>"
        "<library_materials><material id=\"m1\"><instance_effect url=\"#e\"/></material>"
        "<material id=\"m2\"><instance_effect url=\"#e\"/></material></library_materials>" +
        TriangleGeometry("a") + TriangleGeometry("b") +
        VisualScene("<node id=\"n\"><instance_geometry url=\"#a\"><bind_material><technique_common>"
                    "<instance_material symbol=\"x\" target=\"#m1\"/></technique_common></bind_material>"
                    "</instance_geometry><instance_geometry url=\"#b\"><bind_material><technique_common>"
                    "<instance_material symbol=\"x\" target=\"#m2\"/></technique_common></bind_material>"
                    "</instance_geometry><node id=\"c\"><instance_geometry url=\"#a\"/></node></node>")));
    // Node "n" has no name and no transform, so its contents sit directly under the root. Each
    // bound instance becomes an apply node around its draw. The child's instance has no
    // bind_material and draws bare.
    EXPECT_EQ(Outline(scene->GetRoot()), "name:main{apply{draw} apply{draw} draw}");
    // The first apply node belongs to the first instance_geometry, which is bound to "m1".
    auto* outer = static_cast<ApplyMaterialNode*>(scene->GetRoot()->GetChild(0));
    EXPECT_EQ(outer->GetMaterial(), scene->GetMaterial("m1"));
    auto* first = static_cast<DrawGeometryNode*>(outer->GetChild(0));
    // The draw node uses the scene's own geometry object for "a", not a copy.
    EXPECT_EQ(first->GetGeometry().Get(), scene->GetGeometry("a").Get());
    // Only the diffuse colour has a material parameter.
    ASSERT_EQ(scene->GetMaterial("m1")->GetParameterCount(), 1);
    EXPECT_EQ(scene->GetMaterial("m1")->GetParameter(0)->GetType(), NodeTypeDiffuse);
    // The parameter's controller gives the effect's red RGBA at time 0.
    EXPECT_EQ(ValuesAt(scene->GetMaterial("m1")->GetParameter(0)->GetController(), 0),
              (std::vector<float>{1, 0, 0, 1}));
}

// A mesh of two material symbols is drawn part by part, each part a geometry of one submesh
// over the mesh's buffers; a part whose symbol the instance does not bind draws without a
// material, with a line in the log.
TEST(ColladaScene, APartWithoutABoundMaterialDrawsWithoutOne)
{
    // Each triangles block reads only VERTEX at offset 0, so `<p>` holds one index per corner.
    const std::string vertex = "<input semantic=\"VERTEX\" source=\"#tri-v\" offset=\"0\"/>";
    std::string geometry = TriangleGeometry();
    // This replaces everything from the first `<triangles` up to `</mesh>` with two one-triangle
    // parts. The second part uses the same corners in reverse order.
    geometry.replace(geometry.find("<triangles"), geometry.find("</mesh>") - geometry.find("<triangles"),
                     "<triangles count=\"1\" material=\"x\">" + vertex + "<p>0 1 2</p></triangles>"
                     "<triangles count=\"1\" material=\"y\">" + vertex + "<p>2 1 0</p></triangles>");
    ColladaFiles files;
    Managed<Scene> scene = files.Build(Collada(
        "<library_effects><effect id=\"e\"/></library_effects>"
        "<library_materials><material id=\"m\"><instance_effect url=\"#e\"/></material></library_materials>" +
        geometry +
        VisualScene("<node><instance_geometry url=\"#tri\"><bind_material><technique_common>"
                    "<instance_material symbol=\"x\" target=\"#m\"/></technique_common></bind_material>"
                    "</instance_geometry></node>")));
    // Part "x" is bound to "m" and draws inside an apply node. Part "y" is unbound and draws on
    // its own after it.
    EXPECT_EQ(Outline(scene->GetRoot()), "name:main{apply{draw} draw}");
    // The per-part geometries are not added to the scene's list; it still holds only the mesh.
    ASSERT_EQ(scene->GetGeometryCount(), 1);
    EXPECT_EQ(scene->GetGeometry(0)->GetSubMeshCount(), 2);
    auto* first = static_cast<DrawGeometryNode*>(scene->GetRoot()->GetChild(0)->GetChild(0));
    auto* second = static_cast<DrawGeometryNode*>(scene->GetRoot()->GetChild(1));
    ASSERT_EQ(first->GetGeometry()->GetSubMeshCount(), 1);
    EXPECT_EQ(first->GetGeometry()->GetSubMesh(0), scene->GetGeometry(0)->GetSubMesh(0));
    // Each part shares the mesh's vertex buffers and submesh objects rather than copying them.
    EXPECT_EQ(first->GetGeometry()->GetVertexBuffer(0), scene->GetGeometry(0)->GetVertexBuffer(0));
    ASSERT_EQ(second->GetGeometry()->GetSubMeshCount(), 1);
    EXPECT_EQ(second->GetGeometry()->GetSubMesh(0), scene->GetGeometry(0)->GetSubMesh(1));
    // The unbound part produces exactly one log line, and the bound part none.
    ASSERT_EQ(scene->GetImportLog().Count(), 1);
    EXPECT_STREQ(scene->GetImportLog()[0].CStr(), "Hint: part 'y' of geometry 'tri' has no material bound, drawn without one");
}

// Samplers whose interpolation the engine does not take make no controller: their channels are
// skipped with a line in the log, as are channels past their target's values.
TEST(ColladaScene, ChannelsThatCannotDriveTheirTargetAreSkippedWithALogLine)
{
    // Each case pairs an animation with the last log line it should leave.
    struct Case {
        std::string animation;
        // Case 1 addresses component 3 of the three-value translate, one past the end. Case 2
        // starts at Z, which is component 2, and with stride 2 it covers components 2 and 3. Case
        // 3 is expected to make no controller. Case 4 targets a node "bone" that the scene does
        // not have.
        std::string logLine;
    } cases[] = {
        {Animation("LINEAR", "0 1", "0 10", 1, "n/t(3)"),
         "Hint: channel of 'n/t' skipped: components 3 to 3 are past its 3 values"},
        {Animation("LINEAR", "0 1", "0 0 10 10", 2, "n/t.Z"),
         "Hint: channel of 'n/t' skipped: components 2 to 3 are past its 3 values"},
        {Animation("LINEAR", "0", "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", 17, "n/t.X"),
         "Hint: channel of 'n/t' skipped: sampler 's' made no controller"},
        {Animation("LINEAR", "0 1", "0 10", 1, "bone/t.X"),
         "Hint: channel target 'bone/t' names nothing the scene uses, skipped"},
    };
    for (const Case& c : cases) {
        ColladaFiles files;
        Managed<Scene> scene = files.Build(
            Collada(c.animation + VisualScene("<node id=\"n\"><translate sid=\"t\">1 2 3</translate></node>")));
        ASSERT_GE(scene->GetImportLog().Count(), 1) << c.animation;
        // Only the last log line is compared, so earlier lines do not affect the result.
        EXPECT_STREQ(scene->GetImportLog()[scene->GetImportLog().Count() - 1].CStr(), c.logLine.c_str());
        // At time 1 a working linear channel would have moved X to 5 or 10. Keeping the file's 1
        // shows the channel was not applied.
        EXPECT_FLOAT_EQ(WorldAt(*scene, 1.0)[12], 1.0f);
    }
}

// Curves between keys: at the chosen times the Bezier parameter is a half, where the cubic
// through 0, 8, 10, 10 gives 8 (linear interpolation would not).
TEST(ColladaScene, SamplersStepOrFollowTheirCurvesThroughTheirTangents)
{
    // The lambda adds tangent sources "it" and "ot" before the sampler and their inputs inside it.
    // Their accessors always claim 2 entries, so it suits only two-key animations. Stride 2 gives
    // (time, value) pairs, and stride 1 gives values alone.
    auto tangents = [](const std::string& animation, const std::string& in, const std::string& out, int stride) {
        auto source = [&](const std::string& id, const std::string& values) {
            return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\">" + values +
                   "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"2\" stride=\"" +
                   std::to_string(stride) + "\"/></technique_common></source>";
        };
        std::string text = animation;
        text.insert(text.find("<sampler"), source("it", in) + source("ot", out));
        text.insert(text.find("</sampler>"), "<input semantic=\"IN_TANGENT\" source=\"#it\"/>"
                                             "<input semantic=\"OUT_TANGENT\" source=\"#ot\"/>");
        return text;
    };
    struct Case {
        const char* name;
        std::string animation;
        // Traced for Bezier: the controls run from (0, 0) through key 0's out tangent (0.5, 8) and
        // key 1's in tangent (1, 10) to (2, 10). At a parameter of one half, the time is (0 + 1.5
        // + 3 + 2) / 8 = 0.8125 and the value is (0 + 24 + 30 + 10) / 8 = 8.
        std::vector<std::pair<double, float>> xs;  // time, translation x
    } cases[] = {
        {"bezier of time and value", tangents(Animation("BEZIER BEZIER", "0 2", "0 10", 1, "n/t.X"), "0 0 1 10", "0.5 8 3 10", 2),
         {{0.8125, 8}, {0, 0}, {2, 10}, {3, 10}}},
        {"hermite of time and value", tangents(Animation("HERMITE HERMITE", "0 2", "0 10", 1, "n/t.X"), "0 0 3 0", "1.5 24 0 0", 2),
         {{0.8125, 8}}},
        {"bezier of values", tangents(Animation("BEZIER BEZIER", "0 2", "0 10", 1, "n/t.X"), "0 10", "8 0", 1),
         {{1, 8}}},
        {"step", Animation("STEP STEP", "0 2", "0 10", 1, "n/t.X"), {{1.99, 0}, {2, 10}}},
        {"step then linear", Animation("STEP LINEAR LINEAR", "0 1 2", "0 10 20", 1, "n/t.X"), {{0.5, 0}, {1.5, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColladaFiles files;
        Managed<Scene> scene = files.Build(
            Collada(c.animation + VisualScene("<node id=\"n\"><translate sid=\"t\">1 2 3</translate></node>")));
        // Every one of these samplers is accepted, so none leaves a log line.
        EXPECT_EQ(scene->GetImportLog().Count(), 0);
        for (const auto& [time, x] : c.xs)
            EXPECT_NEAR(WorldAt(*scene, time)[12], x, 1e-4) << "at " << time;
        // Only X is animated, so Y keeps its constant 2 throughout.
        EXPECT_FLOAT_EQ(WorldAt(*scene, 1.0)[13], 2.0f);
    }
}

// A sampler whose data contradicts itself, and a document without a scene, end the import with
// a message that names them; references that name nothing are skipped (the parser's tests).
TEST(ColladaScene, BrokenSamplersAndADocumentWithoutASceneFail)
{
    const std::string node = VisualScene("<node id=\"n\"><translate sid=\"t\">1 2 3</translate></node>");
    std::string missingInput = Animation("LINEAR", "0 1", "0 10", 1, "n/t.X");
    const std::string input = "<input semantic=\"INPUT\" source=\"#in\"/>";
    // This removes the sampler's INPUT, leaving the sampler without key times.
    missingInput.erase(missingInput.find(input), input.size());
    struct Case {
        std::string document;
        // In order, the cases give: an empty interpolation, a missing INPUT, one output value for
        // two keys, an input naming no source, and a visual scene library with no scenes.
        std::string message;
    } cases[] = {
        {Collada(Animation("", "0 1", "0 10", 1, "n/t.X") + node), "Error: Invalid animation sampler: s"},
        {Collada(missingInput + node), "Error: Invalid animation sampler: s"},
        {Collada(Animation("LINEAR", "0 1", "0", 1, "n/t.X") + node), "Error: Invalid animation sampler: s"},
        {Collada("<library_animations><animation><sampler id=\"s\"><input semantic=\"INPUT\" source=\"#nowhere\"/>"
                 "</sampler></animation></library_animations>"),
         "Error: Unknown source '#nowhere'. In COLLADA/library_animations/animation/sampler/input"},
        {Collada("<library_visual_scenes/>"), "Error: Document did not contain any scenes"},
    };
    for (const Case& c : cases) {
        ColladaFiles files;
        // Only the last line of the failure text is compared.
        EXPECT_EQ(LastLine(files.Failure(c.document)), c.message) << c.document;
    }
}

// instance_node draws a node's tree again where it stands, from the node library or the scene;
// a node that would draw itself inside itself is left out there. Skins draw the mesh they
// deform in its bind shape, morphs their base mesh.
TEST(ColladaScene, InstancedNodesDrawAgainAndControllersDrawTheirMesh)
{
    ColladaFiles files;
    Managed<Scene> scene = files.Build(Collada(
        TriangleGeometry() +
        "<library_controllers><controller id=\"k\"><skin source=\"#tri\"><bind_shape_matrix>1 0 0 5 0 1 0 0 0 0 1 0 "
        "0 0 0 1</bind_shape_matrix></skin></controller><controller id=\"mo\"><morph source=\"#tri\"/></controller>"
        "</library_controllers>"
        "<library_nodes><node id=\"lib\"><scale>2 2 2</scale><instance_geometry url=\"#tri\"/>"
        "<instance_node url=\"#lib\"/></node></library_nodes>" +
        VisualScene("<node id=\"a\"><translate>1 0 0</translate><instance_node url=\"#lib\"/></node>"
                    "<node id=\"b\"><instance_node url=\"#lib\"/><instance_node url=\"#a\"/></node>"
                    "<node id=\"c\"><instance_controller url=\"#k\"/><instance_controller url=\"#mo\"/></node>")));
    // Node "a" draws lib's tree under its translate. Node "b" has no transform, so it adds lib's
    // tree and then a's tree at root level. The skin draws inside a matrix node, and the morph
    // draws bare. Lib itself appears only where it is instanced.
    EXPECT_EQ(Outline(scene->GetRoot()),
              "name:main{translate{scale{draw}} scale{draw} translate{scale{draw}} matrix{draw} draw}");
    const auto& log = scene->GetImportLog();
    // Lib instances itself, so that instance is skipped each time lib's tree is drawn. That
    // happens in "a", directly in "b", and in "b" through "a", which makes three lines.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const String& line) {
                  return line == "Hint: instance_node of 'lib' would draw the node inside itself, skipped";
              }),
              3);
    auto* bound = static_cast<MatrixNode*>(Find(scene->GetRoot(), NodeTypeMatrix));
    // The bind shape matrix is row-major too, so its row-0 translation 5 lands in element 12.
    EXPECT_FLOAT_EQ(ValuesAt(bound->GetController(), 0)[12], 5.0f);

    // Each node draws the one before it twice: 2^30 copies are refused, not built.
    std::string library = "<node id=\"n0\"/>";
    // Node n(k) instances n(k−1) twice, so n30 expands to 2^30 leaves. That passes the
    // 1000000-node limit at n20, since 2^20 = 1048576.
    for (int level = 1; level <= 30; ++level) {
        const std::string below = "<instance_node url=\"#n" + std::to_string(level - 1) + "\"/>";
        library += "<node id=\"n" + std::to_string(level) + "\">" + below + below + "</node>";
    }
    ColladaFiles doubling;
    EXPECT_EQ(LastLine(doubling.Failure(Collada("<library_nodes>" + library + "</library_nodes>" +
                                                VisualScene("<node><instance_node url=\"#n30\"/></node>")))),
              "Error: Scene tree holds more than 1000000 nodes");
}

// A texture is found beside the document, whatever form its path takes; one that does not load
// is left out of the material with a line in the log.
TEST(ColladaScene, TexturesLoadFromTheDocumentsFolderOrAreSkippedWithALogLine)
{
    // The texture chain runs from the image, to a surface reading it, to a sampler2D reading the
    // surface, to the phong diffuse reading the sampler. Only the image path changes between
    // cases.
    auto document = [](const std::string& path) {
        return Collada(
            "<library_images><image id=\"img\"><init_from>" + path + "</init_from></image></library_images>"
            "<library_effects><effect id=\"e\"><profile_COMMON><newparam sid=\"surf\"><surface type=\"2D\">"
            "<init_from>img</init_from></surface></newparam><newparam sid=\"smp\"><sampler2D><source>surf</source>"
            "</sampler2D></newparam><technique sid=\"t\"><phong><diffuse><texture texture=\"smp\" texcoord=\"uv\"/>"
            "</diffuse></phong></technique></profile_COMMON></effect></library_effects>"
            "<library_materials><material id=\"m\"><instance_effect url=\"#e\"/></material></library_materials>" +
            VisualScene("<node/>"));
    };
    // The PNG is a one-pixel RGB image.
    const ImageBytes png = EncodePngRgb(1, 1, {255, 0, 0});
    struct Case {
        std::string path;
        bool loads;
    } cases[] = {
        {"maps/red%20brick.png", true},
        {"file:///C:/art/maps/red brick.png", true},
        {".\\maps\\red brick.png", true},
        {"file://maps/red%20brick.png", true},
        {"maps/missing.png", false},
    };
    for (const Case& c : cases) {
        ColladaFiles files;
        files.PutBytes("scenes/maps/red brick.png", png);
        // The file is present in the document's folder and in "maps" below it. A path is found
        // either by its folder or by its file name, and the test does not show which.
        files.PutBytes("scenes/red brick.png", png);
        files.Put("scenes/ship.dae", document(c.path));
        Managed<Scene> scene = files.Load("scenes/ship.dae");
        ASSERT_TRUE(scene.Get());
        SceneGraph::Material* material = scene->GetMaterial("m");
        ASSERT_NE(material, nullptr);
        // This phong gives no other values, so a loaded texture is the material's only parameter.
        EXPECT_EQ(material->GetParameterCount(), c.loads ? 1 : 0) << c.path;
        const auto& log = scene->GetImportLog();
        if (c.loads) {
            EXPECT_EQ(log.Count(), 0) << c.path;
        } else {
            ASSERT_EQ(log.Count(), 1);
            // Comparing with rfind at 0 checks only the start of the line, because the reason that
            // follows it can vary.
            EXPECT_EQ(std::string(log[0].CStr()).rfind("Hint: texture 'maps/missing.png' of image 'img' skipped: ", 0), 0u)
                << log[0].CStr();
        }
    }
}

TEST(ColladaScene, LightsTakeTheirTypeAndKnownParameters)
{
    ColladaFiles files;
    Managed<Scene> scene = files.Build(Collada(
        "<library_lights><light id=\"l\"><technique_common><spot><color sid=\"c\">1 0.5 0</color>"
        "<constant_attenuation>1</constant_attenuation><falloff_angle>45</falloff_angle>"
        "<falloff_exponent>2</falloff_exponent></spot>"
        "</technique_common><extra><technique profile=\"x\"><shadow>yes</shadow>"
        "<linear_attenuation>0.25</linear_attenuation></technique></extra></light></library_lights>" +
        Animation("LINEAR", "0 1", "0 1", 1, "l/c.G") + VisualScene("<node><instance_light url=\"#l\"/></node>")));
    // A spot light takes type 2.
    auto* light = static_cast<LightNode*>(Find(scene->GetRoot(), NodeTypeLight))->GetLight();
    EXPECT_EQ(light->GetLightType(), 2);
    // The channel drives only G, linearly from 0 to 1 between times 0 and 1. It replaces the
    // file's static 0.5, so at 0.5 G is 0.5, and R and B keep 1 and 0.
    EXPECT_EQ(ValuesAt(light->GetColor(), 0.5), (std::vector<float>{1, 0.5f, 0}));
    EXPECT_EQ(ValuesAt(light->GetColor(), 1.0), (std::vector<float>{1, 1, 0}));
    EXPECT_EQ(ValuesAt(light->GetConstantAttenuation(), 0)[0], 1.0f);
    // Linear attenuation is read from the extra technique. The unknown `<shadow>` beside it
    // produces the single log line, which gives its path.
    EXPECT_EQ(ValuesAt(light->GetLinearAttenuation(), 0)[0], 0.25f);
    EXPECT_EQ(ValuesAt(light->GetFalloffAngle(), 0)[0], 45.0f);
    EXPECT_EQ(ValuesAt(light->GetFalloffExponent(), 0)[0], 2.0f);
    ASSERT_EQ(scene->GetImportLog().Count(), 1);
    EXPECT_STREQ(scene->GetImportLog()[0].CStr(),
                 "Hint: unable to parse light parameters. In COLLADA/library_lights/light/extra/technique/shadow");
}

// A camera's field of view from any two of xfov, yfov and aspect_ratio: a yfov of 90 degrees
// at an aspect of 2 is an xfov of 2 * atan(2) in degrees.
TEST(ColladaScene, CamerasTakeTheirFieldOfViewFromAnyTwoOfItsValues)
{
    // The result is 2·atan(2) in degrees, about 126.87, the xfov for a yfov of 90 at aspect 2.
    const float wide = 2 * std::atan(2.0f) * 180 / 3.14159265f;
    struct Case {
        const char* optics;
        float xfov, aspect;
    } cases[] = {
        {"<xfov>60</xfov><aspect_ratio>1.5</aspect_ratio>", 60, 1.5f},
        {"<yfov>90</yfov><aspect_ratio>2</aspect_ratio>", wide, 2},
        {"<xfov>126.869896</xfov><yfov>90</yfov>", 126.869896f, 2},
        {"<yfov>90</yfov>", 2 * std::atan(1.3333334f) * 180 / 3.14159265f, 1.3333334f},
        {"<xfov>50</xfov>", 50, 1.3333334f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.optics);
        ColladaFiles files;
        Managed<Scene> scene = files.Build(Collada(
            std::string("<library_cameras><camera id=\"cam\"><optics><technique_common><perspective>") + c.optics +
            "<znear>0.5</znear><zfar>90</zfar></perspective></technique_common></optics></camera></library_cameras>" +
            VisualScene("<node><instance_camera url=\"#cam\"/></node>")));
        auto* camera = static_cast<CameraNode*>(Find(scene->GetRoot(), NodeTypeCamera))->GetCamera();
        EXPECT_NEAR(ValuesAt(camera->GetXFov(), 0)[0], c.xfov, 1e-3);
        EXPECT_NEAR(ValuesAt(camera->GetAspect(), 0)[0], c.aspect, 1e-5);
        EXPECT_EQ(ValuesAt(camera->GetZNear(), 0)[0], 0.5f);
    }
    // This ties the literal xfov of case 3 to the computed one, so case 3 stays consistent with
    // aspect 2.
    EXPECT_NEAR(wide, 126.869896f, 1e-3);
}

// Float values reach the material (shininess, reflectivity, index of refraction), and the transparency is what the
// transparent colour, the transparency value and the opaque mode leave see-through.
TEST(ColladaScene, MaterialsTakeFloatValuesAndTheTransparencyOfTheOpaqueMode)
{
    struct Case {
        const char* transparent;  // the parameters, as written
        // Traced: opacity is alpha × transparency for the default mode. With alpha 0.25 and
        // transparency 1 that is 0.25, leaving 0.75. A_ZERO gives 1 − 0.25 = 0.75 opaque, so 0.25
        // see-through. RGB_ZERO gives 1 − 0.5 × 0.5 = 0.75, so 0.25. RGB_ONE with white at full
        // transparency gives 1, so 0.
        float transparency;       // -1: no Transparency parameter
    } cases[] = {
        {"", -1},
        {"<transparency><float>1</float></transparency>", 0},
        {"<transparent><color>1 1 1 0.25</color></transparent><transparency><float>1</float></transparency>", 0.75f},
        {"<transparent opaque=\"A_ZERO\"><color>1 1 1 0.25</color></transparent>", 0.25f},
        {"<transparent opaque=\"RGB_ZERO\"><color>0.5 0.5 0.5 1</color></transparent>"
         "<transparency><float>0.5</float></transparency>", 0.25f},
        {"<transparent opaque=\"RGB_ONE\"><color>1 1 1 0</color></transparent>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparent);
        ColladaFiles files;
        Managed<Scene> scene = files.Build(Collada(
            std::string("<library_effects><effect id=\"e\"><profile_COMMON><technique sid=\"t\"><phong>"
                        "<shininess><float sid=\"s\">20</float></shininess><reflectivity><float>0.5</float>"
                        "</reflectivity>") + c.transparent +
            "<index_of_refraction><float>1.5</float></index_of_refraction></phong></technique></profile_COMMON>"
            "</effect></library_effects><library_materials><material id=\"m\"><instance_effect url=\"#e\"/>"
            "</material></library_materials>" + VisualScene("<node/>")));
        SceneGraph::Material* material = scene->GetMaterial("m");
        ASSERT_NE(material, nullptr);
        // The map is keyed by parameter type, holding each parameter's value at time 0.
        std::map<int, float> values;
        for (int i = 0; i < material->GetParameterCount(); ++i)
            values[material->GetParameter(i)->GetType()] = ValuesAt(material->GetParameter(i)->GetController(), 0)[0];
        EXPECT_EQ(values[NodeTypeShininess], 20.0f);
        EXPECT_EQ(values[NodeTypeReflectivity], 0.5f);
        EXPECT_EQ(values[NodeTypeIndexOfRefraction], 1.5f);
        // The count check runs before anything inserts a Transparency key, so a missing parameter
        // reads as absent rather than 0.
        if (c.transparency < 0)
            EXPECT_EQ(values.count(NodeTypeTransparency), 0u);
        else
            EXPECT_NEAR(values[NodeTypeTransparency], c.transparency, 1e-6);
    }
}

// Files written as exporters write them: a byte-order mark, or UTF-16 either way round.
TEST(ColladaScene, TheServiceLoadsUtf8WithAMarkAndUtf16)
{
    const std::string text = Collada(TriangleGeometry() + VisualScene("<node><instance_geometry url=\"#tri\"/></node>"));
    // The three bytes go before the unchanged text.
    std::vector<uint8_t> marked = {0xEF, 0xBB, 0xBF};
    marked.insert(marked.end(), text.begin(), text.end());
    std::vector<uint8_t> little = {0xFF, 0xFE};
    std::vector<uint8_t> big = {0xFE, 0xFF};
    // Each char becomes two bytes with a zero high byte, low byte first in `little` and last in
    // `big`. This is valid UTF-16 only because the text is ASCII.
    for (char c : text) {
        little.insert(little.end(), {uint8_t(c), 0});
        big.insert(big.end(), {0, uint8_t(c)});
    }
    // Every encoding must yield the same single draw node and geometry.
    for (const auto& bytes : {marked, little, big}) {
        ColladaFiles files;
        files.PutBytes("a.dae", bytes);
        Managed<Scene> scene = files.Load("a.dae");
        ASSERT_TRUE(scene.Get());
        EXPECT_EQ(Outline(scene->GetRoot()), "name:main{draw}");
        EXPECT_EQ(scene->GetGeometryCount(), 1);
    }
}

// A file of the importer's own kind that fails: its message leads the report, and each other
// scene service says in one line that the file is not its kind. A file no service owns keeps
// every service's whole message, in the order they were tried.
TEST(ColladaScene, TheProxyReportLeadsWithTheImportersMessageForADaeFile)
{
    ColladaFiles files;
    // The unknown library is reported as ignored, and with no visual scene the import then fails.
    files.Put("bad.dae", Collada("<library_stuff/>"));
    // This file does not have the .dae extension.
    files.Put("bad.xml", "<COLLADA><library_visual_scenes/></COLLADA>");
    std::string report;
    try {
        files.Load("bad.dae");
        FAIL() << "loaded";
    } catch (const Exception& error) {
        report = error.GetMessage().CStr();
    }
    // The importer's lines come first, starting with the "Element ignored" warning.
    const std::string start = "Descriptor 'bad.dae' could not be converted to an object: \n"
                              "COLLADALoader: Element ignored: COLLADA/library_stuff\n";
    EXPECT_EQ(report.rfind(start, 0), 0u) << report;
    // The importer's message ends in a line break of its own, so a blank line follows it.
    const std::string others = report.substr(report.find("\n\n", report.find("Error: ")) + 2);
    // Three newlines mean each of the other three services reports in exactly one line.
    EXPECT_EQ(std::count(others.begin(), others.end(), '\n'), 3) << report;
    // Prepending "\n" lets the first line match a pattern that begins with "\n". For the last two
    // services only the start of the line is checked.
    for (const char* service : {"\nGltfLoader: Not a glTF file\n", "\nNsgml: ", "\nNimbrel Scene Library (Nsg) Loader: "})
        EXPECT_NE(("\n" + others).find(service), std::string::npos) << service << " in " << report;

    try {
        files.Load("bad.xml");
        FAIL() << "loaded";
    } catch (const Exception& error) {
        report = error.GetMessage().CStr();
    }
    // For the .xml file the COLLADA importer was tried first, so its whole message still leads the
    // report.
    EXPECT_EQ(report.rfind("Descriptor 'bad.xml' could not be converted to an object: \n"
                           "COLLADALoader: Error: Document did not contain any scenes\n",
                           0),
              0u)
        << report;
}

}  // namespace collada_scene_test
