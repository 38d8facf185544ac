// The COLLADA parser: what it keeps of a document, what it logs, and the messages it stops
// with. Documents are written inline and read through the XML loader.
#include "ColladaFixture.h"

#include "graphics/VertexSemantics.h"
#include "utils/Mesh.h"
#include "utils/loaders/collada/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace collada_parser_test {

using namespace Nimbrel;
using namespace Nimbrel::Testing;
using namespace Nimbrel::Utils;
using Loaders::COLLADA::NumberReading;
using Loaders::COLLADA::Parser;

// Both ways of reading number lists, which must agree: with the widest instructions this
// processor has, and the portable way.
const NumberReading Readings[] = {NumberReading::Fastest, NumberReading::Portable};

// A mesh "m" over four positions (a unit square), three normals and four texture coordinates,
// with the primitive elements given.
std::string SquareMesh(const std::string& primitives)
{
    // The POSITION input lives on vertices "v". The normal and texture sources are used only when
    // the primitives add inputs naming them. There are only three normals, so a normal index of 3
    // would be out of range.
    return "<library_geometries><geometry id=\"m\"><mesh>"
           "<source id=\"pos\"><float_array id=\"pos-a\" count=\"12\">0 0 0 1 0 0 1 1 0 0 1 0</float_array>"
           "<technique_common><accessor source=\"#pos-a\" count=\"4\" stride=\"3\"/></technique_common></source>"
           "<source id=\"nrm\"><float_array id=\"nrm-a\" count=\"9\">0 0 1 0 1 0 1 0 0</float_array>"
           "<technique_common><accessor source=\"#nrm-a\" count=\"3\" stride=\"3\"/></technique_common></source>"
           "<source id=\"uv\"><float_array id=\"uv-a\" count=\"8\">0 0 1 0 1 1 0 1</float_array>"
           "<technique_common><accessor source=\"#uv-a\" count=\"4\" stride=\"2\"/></technique_common></source>"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" +
           primitives + "</mesh></geometry></library_geometries>";
}

std::vector<int> Indices(const Mesh& mesh)
{
    // Copies GetIndexCount ints from the mesh's index buffer into a vector, so whole index lists
    // can be compared in one expectation.
    return std::vector<int>(mesh.GetIndices(), mesh.GetIndices() + mesh.GetIndexCount());
}

TEST(ColladaParser, IgnoredElementsAreLoggedAndTheLogStaysReadableAfterTheImport)
{
    ColladaFiles files;
    const std::string text =
        Collada("<asset><up_axis>Y_UP</up_axis><unit name=\"centimeter\" meter=\"0.01\"/></asset>"
                "<library_physics_models/><library_animation_clips/>" + TriangleGeometry() +
                VisualScene("<node id=\"n\"/>"));
    // Parse stops before the scene is built, so the parser's own log can be read first.
    auto parser = files.Parse(text);
    const std::vector<std::string> expected = {"Element ignored: COLLADA/asset",
                                               "Element ignored: COLLADA/library_physics_models",
                                               "Element ignored: COLLADA/library_animation_clips"};
    // Exactly three lines, in document order. The triangle geometry and the visual scene add none.
    ASSERT_EQ(parser->GetLog().Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(parser->GetLog()[i].CStr(), expected[size_t(i)]);

    // Building the scene carries the parser's log into the scene's import log, which must stay
    // readable after the build.
    Managed<Scene> scene(parser->BuildScene(files.proxy.Get(), ""));
    ASSERT_EQ(scene->GetImportLog().Count(), 3);
    EXPECT_STREQ(scene->GetImportLog()[1].CStr(), expected[1].c_str());
    // Although the asset element is logged as ignored, its up axis and unit still reach the scene.
    EXPECT_STREQ(scene->GetUpAxis().CStr(), "Y_UP");
    EXPECT_FLOAT_EQ(scene->GetUnitMeter(), 0.01f);
}

TEST(ColladaParser, AnErrorThrowsTheWholeLogWithTheErrorLineLast)
{
    ColladaFiles files;
    // Failure returns the thrown message: every log line written so far, each ending in a newline,
    // followed by the error line. The unknown polylist_x is logged and parsing goes on; the
    // malformed "x" then stops it.
    const std::string message =
        files.Failure(Collada("<extra/><library_geometries><geometry id=\"g\"><mesh><polylist_x/><source id=\"s\">"
                              "<float_array>1 x</float_array></source></mesh></geometry></library_geometries>"));
    EXPECT_EQ(message, "Element ignored: COLLADA/extra\n"
                       "Element ignored: COLLADA/library_geometries/geometry/mesh/polylist_x\n"
                       "Error: Malformed number 'x'. In COLLADA/library_geometries/geometry/mesh/source/float_array\n");
}

// Data that contradicts itself: each document fails with the given last line of the message.
TEST(ColladaParser, FaultsEndInAnErrorNamingTheElement)
{
    // One VERTEX input at offset 0, so each vertex takes one index from p.
    const std::string inputs = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
    const std::string mesh = "COLLADA/library_geometries/geometry/mesh/";
    // The cases are: count missing; indices 4 and -1 outside positions 0 to 3; count 2 needing 2 *
    // 3 * 1 = 6 indices where p has 3; a negative offset; texture set 8 outside 0 to 7; two
    // elements with different inputs; a bad number, reported at the p element; a newparam without
    // sid; and an animation input without source.
    struct Case {
        std::string document;
        std::string lastLine;
    } cases[] = {
        {Collada(SquareMesh("<triangles>" + inputs + "<p>0 1 2</p></triangles>")),
         "Error: triangles missing required attribute 'count'. In " + mesh + "triangles"},
        {Collada(SquareMesh("<triangles count=\"1\">" + inputs + "<p>0 1 4</p></triangles>")),
         "Error: Index 4 is outside the 4 items of source 'pos'. In " + mesh + "triangles"},
        {Collada(SquareMesh("<triangles count=\"1\">" + inputs + "<p>0 1 -1</p></triangles>")),
         "Error: Index -1 is outside the 4 items of source 'pos'. In " + mesh + "triangles"},
        {Collada(SquareMesh("<triangles count=\"2\">" + inputs + "<p>0 1 2</p></triangles>")),
         "Error: p holds 3 indices where count, inputs and offsets call for 6. In " + mesh + "triangles"},
        {Collada(SquareMesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"-1\"/>"
                            "<p>0 1 2</p></triangles>")),
         "Error: Input offset -1 is negative. In " + mesh + "triangles"},
        {Collada(SquareMesh("<triangles count=\"1\">" + inputs +
                            "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"0\" set=\"8\"/><p>0 1 2</p></triangles>")),
         "Error: Input set 8 is outside 0 to 7. In " + mesh + "triangles"},
        {Collada(SquareMesh("<triangles count=\"1\">" + inputs + "<p>0 1 2</p></triangles>"
                            "<triangles count=\"1\">" + inputs +
                            "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/><p>0 0 1 1 2 2</p></triangles>")),
         "Error: Primitives of one mesh use different inputs. In " + mesh + "triangles"},
        {Collada(SquareMesh("<triangles count=\"1\">" + inputs + "<p>0 1 x</p></triangles>")),
         "Error: Malformed number 'x'. In " + mesh + "triangles/p"},
        {Collada("<library_effects><effect id=\"e\"><newparam><surface type=\"2D\"/></newparam></effect>"
                 "</library_effects>"),
         "Error: 'newparam' misses required attribute 'sid'. In COLLADA/library_effects/effect/newparam"},
        {Collada("<library_animations><animation><sampler id=\"s\"><input semantic=\"INPUT\"/></sampler>"
                 "</animation></library_animations>"),
         "Error: animation input missing semantic or source. In "
         "COLLADA/library_animations/animation/sampler/input"},
    };
    for (const Case& c : cases) {
        ColladaFiles files;
        // Only the last line is compared, so the ignored-element lines logged before it do not
        // matter.
        EXPECT_EQ(LastLine(files.Failure(c.document)), c.lastLine) << c.document;
    }
}

// What the engine does not use, know or support is left out with a line naming it, and the
// rest of the document still loads: each document builds, with the line in its log.
TEST(ColladaParser, ElementsTheEngineCannotUseAreSkippedWithALogLine)
{
    const std::string inputs = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
    const std::string mesh = "COLLADA/library_geometries/geometry/mesh/";
    const std::string node = "COLLADA/library_visual_scenes/visual_scene/node/";
    // Each case names one skipped thing: an unknown library, a brep, an unknown child of
    // triangles, polygons with holes, a bool_array, an empty mesh, a morph without targets, a GLES
    // profile, a cube surface, embedded image data, a camera parameter that is not a number, an
    // instance without a url, references to ids that do not exist, and a channel's unknown
    // sampler.
    struct Case {
        std::string body;
        std::string line;
    } cases[] = {
        {"<library_stuff/>", "Element ignored: COLLADA/library_stuff"},
        {"<library_geometries><geometry id=\"g\"><brep/></geometry></library_geometries>",
         "Element ignored: COLLADA/library_geometries/geometry/brep"},
        {SquareMesh("<triangles count=\"1\">" + inputs + "<p>0 1 2</p><newer_thing/></triangles>"),
         "Element ignored: " + mesh + "triangles/newer_thing"},
        {SquareMesh("<triangles count=\"1\">" + inputs + "<p>0 1 2</p></triangles><polygons count=\"1\">" + inputs +
                    "<ph><p>0 1 2</p><h>3</h></ph></polygons>"),
         "Element not supported, ignored: " + mesh + "polygons/ph"},
        {SquareMesh("<source id=\"b\"><bool_array>true</bool_array></source><triangles count=\"1\">" + inputs +
                    "<p>0 1 2</p></triangles>"),
         "Element not supported, ignored: " + mesh + "source/bool_array"},
        {"<library_geometries><geometry id=\"g\"><mesh/></geometry></library_geometries>",
         "Hint: mesh had no vertices, geometry skipped. In COLLADA/library_geometries/geometry/mesh"},
        {"<library_controllers><controller id=\"c\"><morph source=\"#g\"/></controller></library_controllers>",
         "Hint: morph has no targets, drawn as its base mesh. In COLLADA/library_controllers/controller/morph"},
        {"<library_effects><effect id=\"e\"><profile_GLES/><profile_COMMON><technique sid=\"t\"><phong/>"
         "</technique></profile_COMMON></effect></library_effects>",
         "Element ignored: COLLADA/library_effects/effect/profile_GLES"},
        {"<library_effects><effect id=\"e\"><newparam sid=\"s\"><surface type=\"CUBE\"><init_from>i"
         "</init_from></surface></newparam></effect></library_effects>",
         "Hint: only 2D surfaces made from an image are read, skipped. In COLLADA/library_effects/effect/newparam/surface"},
        {"<library_images><image id=\"i\"><data>00</data></image></library_images>",
         "Hint: embedded image data is not read, image skipped. In COLLADA/library_images/image/data"},
        {"<library_cameras><camera id=\"c\"><optics><technique_common><perspective><znear>near</znear>"
         "</perspective></technique_common></optics></camera></library_cameras>",
         "Hint: camera parameter is not a number, skipped. In "
         "COLLADA/library_cameras/camera/optics/technique_common/perspective/znear"},
        {VisualScene("<node><instance_geometry/></node>"),
         "Hint: instance without a url skipped. In " + node + "instance_geometry"},
        {VisualScene("<node><instance_camera url=\"#ghost\"/></node>"),
         "Hint: camera 'ghost' is not in the document, its instance skipped"},
        {VisualScene("<node><instance_light url=\"#ghost\"/></node>"),
         "Hint: light 'ghost' is not in the document, its instance skipped"},
        {VisualScene("<node><instance_node url=\"#ghost\"/></node>"),
         "Hint: instance_node names node 'ghost', which is not in the document, skipped"},
        {VisualScene("<node><instance_geometry url=\"#ghost\"/></node>"),
         "Hint: instance of 'ghost' names no geometry or controller of one, skipped"},
        {TriangleGeometry() + VisualScene("<node><instance_geometry url=\"#tri\"><bind_material><technique_common>"
                                          "<instance_material symbol=\"x\" target=\"#ghost\"/></technique_common>"
                                          "</bind_material></instance_geometry></node>"),
         "Hint: material 'ghost' is not in the document, 'tri' drawn without it"},
        {"<library_materials><material id=\"m\"><instance_effect url=\"#ghost\"/></material></library_materials>",
         "Hint: material 'm' names effect 'ghost', which is not in the document; skipped"},
        {"<library_effects><effect id=\"e\"><profile_COMMON><technique sid=\"t\"><phong><diffuse>"
         "<texture texture=\"ghost\" texcoord=\"uv\"/></diffuse></phong></technique></profile_COMMON>"
         "</effect></library_effects><library_materials><material id=\"m\"><instance_effect url=\"#e\"/>"
         "</material></library_materials>",
         "Hint: effect 'e': texture 'ghost' names no sampler or image, skipped"},
        {"<library_animations><animation><channel source=\"#ghost\" target=\"n/t.X\"/></animation></library_animations>",
         "Hint: channel of 'n/t' names unknown sampler 'ghost', skipped"},
    };
    for (const Case& c : cases) {
        ColladaFiles files;
        std::string body = c.body;
        // Appends a scene with one empty node when the case brings none, so that there is a scene
        // to build.
        if (body.find("<library_visual_scenes>") == std::string::npos)
            body += VisualScene("<node id=\"n\"/>");
        Managed<Scene> scene;
        ASSERT_NO_THROW(scene = files.Build(Collada(body))) << c.body;
        bool found = false;
        // The wanted line may come after other lines, so the whole log is searched.
        for (const String& line : scene->GetImportLog())
            found = found || c.line == line.CStr();
        EXPECT_TRUE(found) << c.line << "\nnot in the log of " << c.body;
    }
}

TEST(ColladaParser, AnAccessorStrideOutsideOneToFourFailsForAMeshInput)
{
    std::string geometry = SquareMesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\"/><p>0 1 2</p>"
                                      "</triangles>");
    // The 20 replaced characters are the whole count-and-stride text. The new values keep 2 * 6 =
    // 12 floats, matching the array, so the stride is the only fault. It lies outside 1 to 4.
    geometry.replace(geometry.find("count=\"4\" stride=\"3\""), 20, "count=\"2\" stride=\"6\"");
    ColladaFiles files;
    EXPECT_EQ(LastLine(files.Failure(Collada(geometry))),
              "Error: Source 'pos' has a stride of 6, outside 1 to 4. In COLLADA/library_geometries/geometry/mesh/triangles");
}

TEST(ColladaParser, TrianglesWithOneVertexInputKeepOneIndexPerVertex)
{
    ColladaFiles files;
    auto parser = files.Parse(
        Collada(SquareMesh("<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                           "<p>0 1 2 0 2 3</p></triangles>")));
    Mesh* mesh = parser->GetDocument().meshes.Find("m");
    ASSERT_NE(mesh, nullptr);
    // One input gives an index stride of 1, and p's six indices are kept exactly as written.
    EXPECT_EQ(mesh->GetIndexStride(), 1);
    EXPECT_EQ(Indices(*mesh), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMesh(0), (SubMesh{0, 6, 0, 3, Graphics::PrimitiveTriangles}));
    ASSERT_EQ(mesh->GetAttributeCount(), 1);
    EXPECT_EQ(mesh->GetAttribute(0)->semantic, Graphics::SemanticPosition);
    EXPECT_EQ(mesh->GetAttribute(0)->components, 3);
    // The 12 values are the four positions times three components. They are stored once, not
    // repeated for each index.
    EXPECT_EQ(mesh->GetAttribute(0)->values.Count(), 12);
}

TEST(ColladaParser, InputsAtThreeOffsetsTakeEveryThirdIndex)
{
    ColladaFiles files;
    auto parser = files.Parse(Collada(SquareMesh(
        "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
        "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>"
        "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"2\" set=\"1\"/><p>3 2 1 0 1 2 1 0 3</p></triangles>")));
    Mesh* mesh = parser->GetDocument().meshes.Find("m");
    ASSERT_NE(mesh, nullptr);
    // Three inputs at offsets 0, 1 and 2 give a stride of 3. Vertex v of an input reads p[3v +
    // offset].
    EXPECT_EQ(mesh->GetIndexStride(), 3);
    struct Expected {
        int semantic;
        int offset;
        int components;
        std::vector<int> indices;
    } expected[] = {
        {Graphics::SemanticPosition, 0, 3, {3, 0, 1}},
        {Graphics::SemanticNormal, 1, 3, {2, 1, 0}},
        {Graphics::SemanticTexCoord0 + 1, 2, 2, {1, 2, 3}},
    };
    ASSERT_EQ(mesh->GetAttributeCount(), 3);
    for (const Expected& e : expected) {
        Mesh::Attribute* attribute = mesh->GetAttributeBySemantic(e.semantic);
        ASSERT_NE(attribute, nullptr) << e.semantic;
        EXPECT_EQ(attribute->indexOffset, e.offset);
        EXPECT_EQ(attribute->components, e.components);
        std::vector<int> read;
        for (int v = 0; v < 3; ++v)
            read.push_back(mesh->GetIndex(v * 3 + e.offset));
        EXPECT_EQ(read, e.indices) << e.semantic;
    }
    EXPECT_EQ(mesh->GetSubMesh(0), (SubMesh{0, 3, 0, 3, Graphics::PrimitiveTriangles}));
}

// Polygons become fans from their first corner, strips alternate to keep the winding of their
// first triangle, and several elements with the same inputs add to one submesh.
TEST(ColladaParser, PolygonsStripsAndFansBecomeTrianglesWithTheirWinding)
{
    const std::string vertex = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
    struct Case {
        std::string primitives;
        std::vector<int> indices;
    } cases[] = {
        {"<polylist count=\"1\">" + vertex + "<vcount>4</vcount><p>0 1 2 3</p></polylist>", {0, 1, 2, 0, 2, 3}},
        {"<polylist count=\"2\">" + vertex + "<vcount>3 4</vcount><p>0 1 2 3 2 1 0</p></polylist>",
         {0, 1, 2, 3, 2, 1, 3, 1, 0}},
        {"<polygons count=\"2\">" + vertex + "<p>0 1 2 3</p><p>3 2 1</p></polygons>", {0, 1, 2, 0, 2, 3, 3, 2, 1}},
        {"<tristrips count=\"1\">" + vertex + "<p>0 1 3 2</p></tristrips>", {0, 1, 3, 3, 1, 2}},
        {"<trifans count=\"1\">" + vertex + "<p>0 1 2 3</p></trifans>", {0, 1, 2, 0, 2, 3}},
        {"<triangles count=\"1\">" + vertex + "<p>0 1 2</p></triangles><trifans count=\"1\">" + vertex +
             "<p>0 2 3</p></trifans>",
         {0, 1, 2, 0, 2, 3}},
    };
    for (const Case& c : cases) {
        ColladaFiles files;
        auto parser = files.Parse(Collada(SquareMesh(c.primitives)));
        Mesh* mesh = parser->GetDocument().meshes.Find("m");
        ASSERT_NE(mesh, nullptr) << c.primitives;
        EXPECT_EQ(Indices(*mesh), c.indices) << c.primitives;
        // The last case mixes triangles and a fan. They share inputs and name no material, so all
        // cases must still end in one submesh.
        ASSERT_EQ(mesh->GetSubMeshCount(), 1);
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, int(c.indices.size()));
    }
}

TEST(ColladaParser, APolylistWhoseCountsDisagreeWithItsIndicesFails)
{
    const std::string vertex = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
    ColladaFiles files;
    // A vcount of 4 with one input calls for 4 indices, but p holds 3.
    EXPECT_EQ(LastLine(files.Failure(
                  Collada(SquareMesh("<polylist count=\"1\">" + vertex + "<vcount>4</vcount><p>0 1 2</p></polylist>")))),
              "Error: p holds 3 indices where vcount, inputs and offsets call for 4. In "
              "COLLADA/library_geometries/geometry/mesh/polylist");
}

TEST(ColladaParser, LinesAreSkippedWithALogLine)
{
    ColladaFiles files;
    auto parser = files.Parse(Collada(SquareMesh(
        "<lines count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1</p></lines>"
        "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles>")));
    // The lines element is the only logged item. Only the triangle's 3 indices reach the submesh.
    ASSERT_EQ(parser->GetLog().Count(), 1);
    EXPECT_STREQ(parser->GetLog()[0].CStr(), "Element ignored: COLLADA/library_geometries/geometry/mesh/lines");
    EXPECT_EQ(parser->GetDocument().meshes.Find("m")->GetSubMesh(0).indexCount, 3);
}

TEST(ColladaParser, AMissingAccessorStrideMeansOneAndDecimalCommasRead)
{
    ColladaFiles files;
    auto parser = files.Parse(Collada(
        "<library_animations><animation><source id=\"t\"><float_array id=\"t-a\" count=\"2\">0 1,5</float_array>"
        "<technique_common><accessor source=\"#t-a\" count=\"2\"/></technique_common></source></animation>"
        "</library_animations>"));
    Loaders::COLLADA::Source* source = parser->GetDocument().sources.Find("t");
    ASSERT_NE(source, nullptr);
    // The accessor has no stride attribute, which must read as 1. Its count of 2 is kept.
    EXPECT_EQ(source->stride, 1);
    EXPECT_EQ(source->count, 2);
    ASSERT_EQ(source->floats.Count(), 2);
    // "1,5" reads as 1.5, with the comma taken as a decimal point.
    EXPECT_FLOAT_EQ(source->floats[1], 1.5f);
}

TEST(ColladaParser, NumberListsReadEveryFormExportersWrite)
{
    for (NumberReading reading : Readings) {
        SCOPED_TRACE(int(reading));
        Array<float> floats;
        // The numbers are separated by space, newline and tab, with white space at both ends.
        // Expected values: 1e-50 and 1e-999 underflow to 0; "INF" and 1e50 give infinity, since
        // 1e50 is past the largest float; -1e999 gives minus infinity.
        Loaders::COLLADA::ReadFloats(String(" 1 -2.5e1\n+3\t0,25 1e-50 1e-999 INF 1e50 -1e999 "), floats, reading);
        const float infinity = std::numeric_limits<float>::infinity();
        const std::vector<float> expected = {1.0f, -25.0f, 3.0f, 0.25f, 0.0f, 0.0f, infinity, infinity, -infinity};
        EXPECT_EQ(std::vector<float>(floats.begin(), floats.end()), expected);

        Array<int> ints;
        // Extremes of int32, and a value with leading zeros that make it 13 characters long.
        Loaders::COLLADA::ReadInts(String("-2147483648 0000000000007\n+5 2147483647"), ints, reading);
        EXPECT_EQ(std::vector<int>(ints.begin(), ints.end()), (std::vector<int>{INT32_MIN, 7, 5, INT32_MAX}));
        // Each also after a hundred characters of numbers, where lists are read in blocks, and with
        // more numbers after it.
        std::string before, after;
        // Builds 100 characters of "1 " before and 50 " 7" after, so the forms tested below fall
        // inside the block-reading path.
        for (int i = 0; i < 50; ++i) {
            before += "1 ";
            after += " 7";
        }
        // Forms at the edges of the quick readings, inside blocks: the nearest float to each.
        const std::vector<std::string> edges = {".5", "5.", "-0", "-.5", "0012.50", "123456789012345", "1234567890123456",
                                                "0.000000000000001", "-99999999.9999999", "123456789.5", "1e5"};
        std::string edgeText = before;
        std::vector<float> edgeValues(50, 1.0f);
        for (const std::string& edge : edges) {
            edgeText += edge + "\t";
            edgeValues.push_back(0);
            std::from_chars(edge.data(), edge.data() + edge.size(), edgeValues.back());
        }
        floats.Clear();
        Loaders::COLLADA::ReadFloats(String((edgeText + after).c_str()), floats, reading);
        edgeValues.insert(edgeValues.end(), 50, 7.0f);
        ASSERT_EQ(std::vector<float>(floats.begin(), floats.end()), edgeValues);
        // Index 52 is "-0", after the 50 ones, ".5" and "5.". The vector comparison treats -0 as
        // equal to 0, so the sign bit is checked on its own.
        EXPECT_TRUE(std::signbit(floats[52])) << "-0";

        // Rejected forms. For ints: a fraction, values past int32, a lone sign, and a vertical
        // tab, which is not taken as a separator. For floats: a bare point, an exponent without
        // digits, two points, doubled or trailing signs, and a form feed. The overlong texts are
        // quoted only by their start.
        struct Bad {
            bool floats;
            std::string text;
            const char* message;
        } bad[] = {{false, "1 2x", "Malformed number '2x'"},
                   {false, "1 2147483648", "Number out of range '2147483648'"},
                   {false, "-2147483649", "Number out of range '-2147483649'"},
                   {false, "- 1", "Malformed number '-'"},
                   {false, "1.5", "Malformed number '1.5'"},
                   {false, "1\v2", "Malformed number '1\v2'"},
                   {false, std::string(70, '1'), "Number out of range '11111111111111111111111111111111'"},
                   {true, "0.5 .", "Malformed number '.'"},
                   {true, "-.5e", "Malformed number '-.5e'"},
                   {true, "1.2.3", "Malformed number '1.2.3'"},
                   {true, "--5", "Malformed number '--5'"},
                   {true, "5-", "Malformed number '5-'"},
                   {true, "-", "Malformed number '-'"},
                   {true, "1.5\f", "Malformed number '1.5\f'"},
                   {true, "0." + std::string(70, '5') + "x", "Malformed number '0.555555555555555555555555555555'"}};
        for (const Bad& b : bad)
            for (const std::string& text : {b.text, before + b.text + after}) {
                try {
                    if (b.floats)
                        Loaders::COLLADA::ReadFloats(String(text.c_str()), floats, reading);
                    else
                        Loaders::COLLADA::ReadInts(String(text.c_str()), ints, reading);
                    // Reached only when no exception was thrown.
                    ADD_FAILURE() << text << " read";
                } catch (const Exception& error) {
                    EXPECT_STREQ(error.GetMessage().CStr(), b.message) << text;
                }
            }
    }
}

// Index lists are read in blocks where enough text remains and one by one near its end:
// numbers of every length from one to ten digits, with and without signs and leading zeros,
// after every kind and run of white space, and at every distance from the end of the text,
// read as strtoll does.
TEST(ColladaParser, IntsReadAtEveryLengthAndDistanceFromTheEnd)
{
    const char* const separators[] = {" ", "\n", "\t\t", "  \r\n"};
    const char* const prefixes[] = {"", "", "-", "+", "00"};
    std::string text;
    std::vector<int> expected;
    // A linear congruential generator from a fixed seed, so every run reads the same 3000 numbers.
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int digits = 1 + int(seed >> 8) % 10;
        // The empty prefix is listed twice, so unsigned numbers are drawn twice as often as each
        // other prefix.
        std::string number(prefixes[(seed >> 4) % 5]);
        for (int d = 0; d < digits; ++d) {
            seed = seed * 1664525u + 1013904223u;
            // A ten-digit number starts with 1, so even its largest form, 1999999999, fits in an
            // int with any prefix.
            number += char('0' + (d == 0 && digits == 10 ? 1 : (seed >> 16) % 10));
        }
        text += number + separators[(seed >> 2) % 4];
        expected.push_back(int(std::strtoll(number.c_str(), nullptr, 10)));
    }
    // For each cut, the trailing separator is dropped and then `cut` characters come off the last
    // number. The text ends inside a number at each distance, and blocks near the end must stop
    // cleanly.
    for (size_t cut = 0; cut < 12; ++cut) {
        SCOPED_TRACE(cut);
        // The text ends after the last number's digits, `cut` characters of it dropped.
        std::string shorter = text.substr(0, text.find_last_not_of(" \t\r\n") + 1);
        size_t numberStart = shorter.find_last_of(" \t\r\n") + 1;
        std::string last = shorter.substr(numberStart);
        // Skips a cut that would remove the whole last number.
        if (cut >= last.size())
            continue;
        shorter.resize(shorter.size() - cut);
        std::vector<int> wanted(expected.begin(), expected.end() - 1);
        const std::string kept = last.substr(0, last.size() - cut);
        // A kept part without digits, such as a lone "-", is no number, so that cut is skipped.
        // Otherwise the truncated text gives the last wanted value, for example "-123" cut by 1
        // gives -12.
        if (kept.find_first_of("0123456789") != std::string::npos)
            wanted.push_back(int(std::strtoll(kept.c_str(), nullptr, 10)));
        else
            continue;
        for (NumberReading reading : Readings) {
            Array<int> ints;
            Loaders::COLLADA::ReadInts(String(shorter.c_str()), ints, reading);
            EXPECT_EQ(std::vector<int>(ints.begin(), ints.end()), wanted) << int(reading);
        }
    }
}

// Every float written the ways exporters write them (shortest, nine and seventeen significant
// digits, scientific) reads back as the float nearest to the text, the one from_chars gives:
// floats spread over the whole range, and values whose nine-digit text lies close to halfway
// between two floats.
TEST(ColladaParser, FloatsReadAsTheNearestFloatToTheirText)
{
    std::string text;
    std::vector<float> expected;
    auto add = [&](const char* written) {
        float nearest = 0;
        std::from_chars(written, written + std::strlen(written), nearest);
        text += std::string(written) + " ";
        expected.push_back(nearest);
    };
    char buffer[64];
    // Bit patterns from the smallest normal float up to below infinity, in steps of 0x12345, so
    // positive and negative values spread over every exponent.
    for (uint32_t bits = 0x00800000u; bits < 0x7F800000u; bits += 0x00012345u) {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        for (float v : {value, -value}) {
            *std::to_chars(buffer, buffer + 63, v).ptr = 0;
            add(buffer);
            for (const char* format : {"%.9g", "%.17g", "%.6e", "%.8f"}) {
                std::snprintf(buffer, sizeof buffer, format, double(v));
                add(buffer);
            }
        }
    }
    for (int i = 0; i < 4000; ++i) {
        // Halfway between 1 + k / 2^23 and the next float, 1 + (2k + 1) / 2^24, written with
        // fifteen and sixteen digits (so the text rounds to the halfway double or next to it)
        // and nudged a hair either way.
        const double halfway = 1.0 + (2.0 * i + 1) / 16777216.0;
        for (double nudge : {0.0, 1e-13, -1e-13})
            for (const char* format : {"%.15g", "%.16g"}) {
                std::snprintf(buffer, sizeof buffer, format, halfway + nudge);
                add(buffer);
            }
    }
    for (NumberReading reading : Readings) {
        Array<float> floats;
        Loaders::COLLADA::ReadFloats(String(text.c_str()), floats, reading);
        ASSERT_EQ(size_t(floats.Count()), expected.size());
        int differing = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            if (std::memcmp(&floats[int(i)], &expected[i], sizeof(float)) != 0 && differing++ < 5)
                ADD_FAILURE() << "number " << i << " read as " << floats[int(i)] << " not " << expected[i] << " ("
                              << int(reading) << ")";
        EXPECT_EQ(differing, 0);
    }
}

TEST(ColladaParser, ChannelTargetsSelectTheirFirstComponent)
{
    struct Case {
        const char* selector;
        int component;
    } cases[] = {{"X", 0},      {"G", 1},        {"Z", 2},       {"ANGLE", 3},    {"W", 3},      {"2)", 2},
                 {"0)(1)", 1},  {"15)", 15},     {"3)(3)", 15},  {"2)(1)", 9},    {"16)", 16},   {"255)", 255},
                 {"256)", -1},  {"1000)", -1},   {"4)(0)", -1},  {"Q", -1},       {"1)(", -1}};
    // Letters map X/G/Z to 0/1/2, and ANGLE and W to 3. One index up to 255 is taken as written.
    // Two indices give row * 4 + column, so 3)(3) is 15 and 2)(1) is 9. Row 4, index 256, an
    // unknown letter and an unclosed pair give -1.
    for (const Case& c : cases)
        EXPECT_EQ(Parser::TargetComponent(c.selector), c.component) << c.selector;

    ColladaFiles files;
    auto parser = files.Parse(Collada(
        "<library_animations><animation><channel source=\"#s\" target=\"node1/rot.ANGLE\"/>"
        "<channel source=\"#s2\" target=\"node1/m(1)(2)\"/><channel source=\"#s3\" target=\"node1/t\"/>"
        "</animation></library_animations>"));
    const auto& channels = parser->GetDocument().channels;
    ASSERT_EQ(channels.Count(), 3);
    // The selector is cut from the target and the '#' from the sampler id.
    EXPECT_STREQ(channels[0]->target.CStr(), "node1/rot");
    EXPECT_STREQ(channels[0]->sampler.CStr(), "s");
    EXPECT_EQ(channels[0]->component, 3);
    EXPECT_STREQ(channels[1]->target.CStr(), "node1/m");
    // m(1)(2) gives 1 * 4 + 2 = 6. A target without a selector gives component 0.
    EXPECT_EQ(channels[1]->component, 6);
    EXPECT_EQ(channels[2]->component, 0);
}

TEST(ColladaParser, AnInstanceKeepsEveryMaterialItBindsUnderItsSymbol)
{
    ColladaFiles files;
    auto parser = files.Parse(Collada(VisualScene(
        "<node id=\"n\"><instance_geometry url=\"#tri\"><bind_material><technique_common>"
        "<instance_material symbol=\"a\" target=\"#m1\"/><instance_material symbol=\"b\" target=\"#m2\"/>"
        "</technique_common></bind_material></instance_geometry></node>")));
    Loaders::COLLADA::Node* node = parser->GetDocument().nodes.Find("n");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->batches.Count(), 1);
    // The url is kept without its '#'.
    EXPECT_STREQ(node->batches[0]->url.CStr(), "tri");
    EXPECT_STREQ(node->batches[0]->MaterialFor("a").CStr(), "m1");
    EXPECT_STREQ(node->batches[0]->MaterialFor("b").CStr(), "m2");
    // A symbol the instance never binds gives an empty name.
    EXPECT_STREQ(node->batches[0]->MaterialFor("c").CStr(), "");
}

// Primitive elements of one material symbol form one submesh, in the order the symbols first
// appear, whatever order the elements come in.
TEST(ColladaParser, EachMaterialSymbolOfAMeshBecomesASubmesh)
{
    const std::string vertex = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
    ColladaFiles files;
    auto parser = files.Parse(Collada(SquareMesh(
        "<triangles count=\"1\" material=\"red\">" + vertex + "<p>0 1 2</p></triangles>"
        "<polylist count=\"1\" material=\"blue\">" + vertex + "<vcount>3</vcount><p>3 2 1</p></polylist>"
        "<triangles count=\"1\" material=\"red\">" + vertex + "<p>0 2 3</p></triangles>")));
    Mesh* mesh = parser->GetDocument().meshes.Find("m");
    ASSERT_NE(mesh, nullptr);
    // Red's two elements come first, indices 0 1 2 and 0 2 3, even though blue's polylist lies
    // between them. Blue's 3 2 1 follows at index 6.
    EXPECT_EQ(Indices(*mesh), (std::vector<int>{0, 1, 2, 0, 2, 3, 3, 2, 1}));
    ASSERT_EQ(mesh->GetSubMeshCount(), 2);
    EXPECT_EQ(mesh->GetSubMesh(0), (SubMesh{0, 6, 0, 3, Graphics::PrimitiveTriangles}));
    EXPECT_EQ(mesh->GetSubMesh(1), (SubMesh{6, 3, 1, 3, Graphics::PrimitiveTriangles}));
    const auto* parts = parser->GetDocument().meshParts.Find("m");
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->symbols.Count(), 2);
    // Symbols are listed in first-appearance order, the same order as the submeshes.
    EXPECT_STREQ(parts->symbols[0].CStr(), "red");
    EXPECT_STREQ(parts->symbols[1].CStr(), "blue");
}

// Look-up keys need both the owner's id and the element's sid; sids repeat across effects.
TEST(ColladaParser, KeysAreMadeFromAnIdAndASidAndParametersAreScopedPerEffect)
{
    // The same sids, surf, smp and diffuse, repeat in each effect built from this template.
    const std::string effect = "<profile_COMMON><newparam sid=\"surf\"><surface type=\"2D\"><init_from>IMG</init_from>"
                               "</surface></newparam><newparam sid=\"smp\"><sampler2D><source>surf</source></sampler2D>"
                               "</newparam><technique sid=\"t\"><phong><diffuse><color sid=\"diffuse\">1 0 0 1</color>"
                               "</diffuse></phong></technique></profile_COMMON>";
    auto withImage = [&](const std::string& image) {
        std::string text = effect;
        text.replace(text.find("IMG"), 3, image);
        return text;
    };
    ColladaFiles files;
    auto parser = files.Parse(Collada(
        "<library_effects><effect id=\"a\">" + withImage("ia") + "</effect><effect id=\"b\">" + withImage("ib") +
        "</effect><effect>" + withImage("ic") + "</effect></library_effects>"
        "<library_visual_scenes><visual_scene id=\"s\"><node><translate sid=\"t\">1 2 3</translate></node>"
        "<node id=\"k\"><translate>1 2 3</translate><rotate sid=\"r\">0 0 1 90</rotate></node></visual_scene>"
        "</library_visual_scenes>"));
    const auto& document = parser->GetDocument();
    EXPECT_STREQ(document.surfaces.Find("a/surf")->image.CStr(), "ia");
    EXPECT_STREQ(document.surfaces.Find("b/surf")->image.CStr(), "ib");
    // A sampler's source keeps the surface's sid as written.
    EXPECT_STREQ(document.samplers2D.Find("b/smp")->source.CStr(), "surf");
    // Only effects a and b give keys. The third effect has no id, so its colour gets none.
    ASSERT_EQ(document.attributes.Count(), 2);
    EXPECT_STREQ(document.attributes.KeyAt(0).CStr(), "a/common/diffuse");
    EXPECT_STREQ(document.attributes.KeyAt(1).CStr(), "b/common/diffuse");
    // Only k's rotate is keyed. The first node has no id, and k's translate has no sid.
    ASSERT_EQ(document.transformations.Count(), 1);
    EXPECT_STREQ(document.transformations.KeyAt(0).CStr(), "k/r");
}

TEST(ColladaParser, ARepeatedIdKeepsTheFirstElementWithALogLine)
{
    ColladaFiles files;
    auto parser = files.Parse(Collada(
        "<library_images><image id=\"i\"><init_from>a.png</init_from></image><image id=\"i\"><init_from>b.png"
        "</init_from></image></library_images><library_visual_scenes><visual_scene/><visual_scene/>"
        "</library_visual_scenes>"));
    const auto& document = parser->GetDocument();
    // The first image with id i is kept; the later one with the same id is dropped.
    EXPECT_STREQ(document.images.Find("i")->file.CStr(), "a.png");
    EXPECT_EQ(document.images.Count(), 1);
    // Scenes without an id are kept all the same: the first one is drawn.
    EXPECT_EQ(document.scenes.Count(), 2);
    // The one line is the duplicate image. The two id-less scenes log nothing.
    ASSERT_EQ(parser->GetLog().Count(), 1);
    EXPECT_STREQ(parser->GetLog()[0].CStr(),
                 "Hint: duplicate id 'i', the later element ignored. In COLLADA/library_images/image");
}

TEST(ColladaParser, VendorCameraParametersThatAreNotNumbersAreSkipped)
{
    ColladaFiles files;
    auto parser = files.Parse(Collada(
        "<library_cameras><camera id=\"c\"><optics><technique_common><perspective><xfov sid=\"fov\">45</xfov>"
        "<znear>0.1</znear></perspective></technique_common><technique profile=\"x\"/></optics>"
        "<extra><technique profile=\"y\"><target>#n</target><shiftx>0.5</shiftx><znear>9</znear></technique></extra>"
        "</camera></library_cameras>"));
    Loaders::COLLADA::Camera* camera = parser->GetDocument().cameras.Find("c");
    ASSERT_NE(camera, nullptr);
    // The three parameters are xfov, znear and shiftx. The later znear of 9 in the extra technique
    // does not replace the common 0.1.
    EXPECT_EQ(camera->parameters.Count(), 3);
    EXPECT_FLOAT_EQ(camera->parameters["znear"]->values[0], 0.1f);
    EXPECT_FLOAT_EQ(camera->parameters["shiftx"]->values[0], 0.5f);
    // The key joins the camera's id and the parameter's sid.
    EXPECT_STREQ(camera->parameters["xfov"]->key.CStr(), "c/fov");
    const auto& log = parser->GetLog();
    ASSERT_EQ(log.Count(), 2);
    EXPECT_STREQ(log[0].CStr(), "Element ignored: COLLADA/library_cameras/camera/optics/technique");
    // The extra technique's target holds "#n", which is not a number and is skipped with a hint.
    // Its other parameters are still read.
    EXPECT_STREQ(log[1].CStr(), "Hint: camera parameter is not a number, skipped. In "
                                "COLLADA/library_cameras/camera/extra/technique/target");
}

TEST(ColladaParser, ElementsNestedPastTheLimitFailInsteadOfExhaustingTheStack)
{
    std::string nodes;
    // MaxDepth + 1 nested nodes, one more than the limit, inside a scene that itself adds depth.
    for (int i = 0; i <= Parser::MaxDepth; ++i)
        nodes += "<node>";
    for (int i = 0; i <= Parser::MaxDepth; ++i)
        nodes += "</node>";
    ColladaFiles files;
    const std::string line = LastLine(files.Failure(Collada(VisualScene(nodes))));
    // rfind at position 0 tests only that the line starts with this text, since the path goes on
    // through the repeated node elements.
    EXPECT_EQ(line.rfind("Error: Elements nested too deep. In COLLADA/library_visual_scenes/visual_scene/node/", 0), 0u)
        << line;
}

}  // namespace collada_parser_test
