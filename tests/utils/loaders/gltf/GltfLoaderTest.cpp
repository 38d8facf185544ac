// Importing glTF 2.0 files: where the service answers, geometry from every buffer place, index
// type and primitive mode, attribute data in every layout, materials, images, the node tree,
// and files that lie.
#include "GltfFixture.h"
#include "support/SceneTreeQueries.h"

#include "support/Expect.h"
#include "support/FixtureFile.h"
#include "utils/loaders/collada/ColladaFixture.h"

#include "graphics/VertexSemantics.h"
#include "math/Matrix4.h"
#include "utils/loaders/GltfLoader.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/Material.h"
#include "utils/scenegraph/MaterialParameters.h"
#include "utils/scenegraph/NameNode.h"
#include "utils/scenegraph/TargetNodes.h"
#include "utils/scenegraph/TransformNodes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gltf_loader_test {

using namespace Nimbrel;
using namespace Nimbrel::Testing;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;
using Floats = std::vector<float>;

// Joins the scene's import log one line at a time, each followed by a newline, so tests can search
// it with HasSubstr; an import that logs nothing gives the empty string, which the texture
// transform cases compare against.
std::string Log(Scene& scene)
{
    std::string text;
    for (const String& line : scene.GetImportLog())
        text += std::string(line.CStr()) + "\n";
    return text;
}

// The node that holds the file's scene nodes: the turn to Z up below the scene's name node.
SceneGraph::Node* FileTop(Scene& scene)
{
    // The scene's root is its name node ("name:scene0" in the outlines), and its first child is
    // the node that turns the file's Y up to the engine's Z up. A wrong type is recorded as a
    // failure, but the node is still returned. Loads with the hint Axes=file have a translate in
    // that place, and the tests here do not pass them to this helper.
    SceneGraph::Node* axes = scene.GetRoot()->GetChild(0);
    EXPECT_EQ(axes->GetType(), NodeTypeMatrix);
    return axes;
}

// Declared here so the texture transform test can use it before its definition further down.
void ExpectNear(const Floats& actual, const Floats& expected);

// Each test gets a fresh GltfFiles: its own in-memory files, fake device and default proxy. Files
// Put by one test are never seen by another, and Load, Put and Failure are called without
// qualification.
class GltfLoaderTest : public ::testing::Test, public GltfFiles {};

// glTF is Y up, the engine Z up: a node lies where the same node of a Z-up COLLADA file lies,
// still or moved by its animation, while its own transforms stay as the file gives them; the
// hint "Axes=file" keeps the file's axes.
TEST_F(GltfLoaderTest, ScenesArriveZUpWhereTheSameNodesOfAZUpColladaFileLie)
{
    GltfWriter writer;
    // A quarter turn about the file's y (its up) and a move, over a child moved along the
    // file's z (toward the viewer) by an animation: 2 at 1 s.
    writer.Add("nodes", R"({"translation": [1, 2, 3], "rotation": [0, 0.70710678, 0, 0.70710678], "children": [1]})");
    writer.Add("nodes", R"({"translation": [0, 0, 1]})");
    writer.Add("scenes", R"({"nodes": [0]})");
    // Two keys, at 0 s and 2 s, move the child linearly from (0, 0, 0) to (0, 0, 4) along the
    // file's z; halfway, at 1 s, it is at (0, 0, 2).
    const int times = writer.AddFloats({0, 2}, "SCALAR");
    const int moves = writer.AddFloats({0, 0, 0, 0, 0, 4}, "VEC3");
    writer.Add("animations", "{\"samplers\": [{\"input\": " + std::to_string(times) + ", \"output\": " +
                                 std::to_string(moves) + "}], \"channels\": [{\"sampler\": 0, \"target\": "
                                 "{\"node\": 1, \"path\": \"translation\"}}]}");
    Put("n.gltf", writer.Json(GltfWriter::Embedded));
    // The same nodes Z up: the file's y is up (z), its z toward the viewer (-y).
    Put("n.dae", Collada("<asset><up_axis>Z_UP</up_axis></asset>" +
                         VisualScene("<node id=\"a\"><translate>1 -3 2</translate><rotate>0 0 1 90</rotate>"
                                     "<node id=\"b\"><translate>0 -2 0</translate></node></node>")));
    // The COLLADA file does not move, so 0 s is as good as any time. The glTF one is read at 1 s,
    // where its animation matches the COLLADA child's fixed offset.
    const Math::Matrix4 collada = WorldAt(*Load("n.dae"), 0);
    const Math::Matrix4 gltf = WorldAt(*Load("n.gltf"), 1);
    // The origins alike, and the child's axes: its x where the Z-up one's x is, its y (the
    // file's up) where that one's z is, its z where that one's -y is.
    for (int i = 0; i < 3; ++i) {
        // The matrices hold the x, y and z axes in elements 0 to 2, 4 to 6 and 8 to 10 and the
        // origin in 12 to 14, so each axis is compared at its own offset.
        EXPECT_NEAR(gltf[12 + i], collada[12 + i], 1e-5) << "origin " << i;
        EXPECT_NEAR(gltf[0 + i], collada[0 + i], 1e-5) << "x " << i;
        EXPECT_NEAR(gltf[4 + i], collada[8 + i], 1e-5) << "y " << i;
        EXPECT_NEAR(gltf[8 + i], -collada[4 + i], 1e-5) << "z " << i;
    }
    // Worked through: the child's (0, -2, 0) turned 90 degrees about z is (2, 0, 0). Added to the
    // parent's (1, -3, 2), that gives an origin x of 3, so the loop above compared origins that
    // are not zero.
    EXPECT_NEAR(collada[12], 3, 1e-5);
    // The child at 1 s: (0, 0, 2) turned about y to (2, 0, 0), moved by (1, 2, 3).
    const Math::Matrix4 file = WorldAt(*Load("n.gltf{Axes=file}"), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(file[12 + i], (Floats{3, 2, 3})[size_t(i)], 1e-5) << "origin " << i;
    // Without the turn, the scene's name node holds the first node's matrix at once.
    EXPECT_EQ(Load("n.gltf{Axes=file}")->GetRoot()->GetChild(0)->GetChild(0)->GetType(), NodeTypeTranslate);
}

TEST_F(GltfLoaderTest, AnswersForGltfFilesAndRefusesOthersForTheNextService)
{
    // The loader is made directly, outside the proxy, so its refusal of a file that is not glTF
    // shows up as the exception it throws.
    Managed<Loaders::GltfLoader> service(new Loaders::GltfLoader());
    Array<ResourceType> types;
    // GetTypes fills the array with the two kinds of resource the loader serves: a scene, then a
    // scene node tree.
    service->GetTypes(types);
    ASSERT_EQ(types.Count(), 2);
    EXPECT_EQ(types[0], ResourceType::Scene);
    EXPECT_EQ(types[1], ResourceType::SceneNode);
    Put("a.nsgml", "<s><translate value=\"1, 2, 3\"/></s>");
    // A file of another format is refused with a throw that names it as not glTF. Through the
    // proxy the same markup still loads, as the next line checks.
    EXPECT_THROW_MESSAGE(service->Load(ResourceType::Scene, "a.nsgml", proxy.Get()), "Not a glTF file");

    // Through the default proxy the markup still loads, and a glTF file loads as a scene or
    // as the scene's node tree.
    EXPECT_EQ(Load("a.nsgml")->GetRoot()->GetType(), NodeTypeTranslate);
    Put("quad.gltf", QuadWriter().Json(GltfWriter::Embedded));
    Managed<Scene> scene = Load("quad.gltf");
    // The outline reads: the scene's name node, the matrix that turns Y up into Z up, and the
    // quad's material applied over its draw.
    EXPECT_EQ(Outline(scene->GetRoot()), "name:scene0{matrix{apply{draw}}}");
    // The scene still reports the file's own up axis, Y_UP, although its tree is already turned to
    // Z up.
    EXPECT_EQ(scene->GetUpAxis(), "Y_UP");
    // Asked for a SceneNode, the proxy returns the same tree without the Scene around it, held
    // through Managed like the scene.
    Managed<SceneGraph::Node> tree(static_cast<SceneGraph::Node*>(proxy->Get(ResourceType::SceneNode, "quad.gltf")));
    EXPECT_EQ(Outline(tree.Get()), "name:scene0{matrix{apply{draw}}}");
}

TEST_F(GltfLoaderTest, QuadReadsBackTheSameFromEveryBufferPlace)
{
    // One QuadWriter gives all three files, so any difference between them comes from where the
    // buffer lives.
    const GltfWriter writer = QuadWriter();
    Put("scenes/embedded.gltf", writer.Json(GltfWriter::Embedded));
    // The external buffer's URI is percent-encoded and relative to the document. So
    // "data/quad%20data.bin", named in scenes/external.gltf, must be found at "scenes/data/quad
    // data.bin", with the space decoded.
    Put("scenes/external.gltf", writer.Json(GltfWriter::External, "data/quad%20data.bin"));
    PutBytes("scenes/data/quad data.bin", writer.Binary());
    // The GLB holds the same JSON and buffer in one binary container; all three places must give
    // identical geometry.
    PutBytes("scenes/binary.glb", writer.Glb());
    for (const char* path : {"scenes/embedded.gltf", "scenes/external.gltf", "scenes/binary.glb"}) {
        SCOPED_TRACE(path);
        Managed<Scene> scene = Load(path);
        ASSERT_EQ(scene->GetGeometryCount(), 1);
        // Geometries are named by mesh and primitive index; this is mesh 0's primitive 0.
        EXPECT_EQ(scene->GetGeometryName(0), "mesh0/0");
        Geometry& geometry = *scene->GetGeometry(0);
        EXPECT_EQ(geometry.GetVertexCount(), 4);
        EXPECT_EQ(IndicesOf(geometry), (std::vector<int>{0, 1, 2, 0, 2, 3}));
        // The index buffer keeps 2 bytes per index for this quad.
        EXPECT_EQ(geometry.GetIndexBuffer()->GetIndexSize(), 2);
        EXPECT_EQ(AttributeOf(geometry, Graphics::SemanticPosition, 3), (Floats{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
        EXPECT_EQ(AttributeOf(geometry, Graphics::SemanticNormal, 3), (Floats{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
        // glTF's v runs down the image, the engine's up from its bottom row.
        EXPECT_EQ(AttributeOf(geometry, Graphics::SemanticTexCoord0, 2), (Floats{0, 0, 1, 0, 1, 1, 0, 1}));
        const SubMesh subMesh = geometry.GetSubMesh(0);
        EXPECT_EQ(subMesh.indexCount, 6);
        // maxVertex is the highest index the sub-mesh uses: 3, for the quad's vertices 0 to 3.
        EXPECT_EQ(subMesh.maxVertex, 3);
        EXPECT_EQ(subMesh.primitive, Graphics::PrimitiveTriangles);
    }
}

TEST_F(GltfLoaderTest, IndexTypesAndPrimitiveModesBecomeTriangleLists)
{
    // Each case is one primitive: its glTF mode, how wide its indices are, the indices written and
    // the triangle list expected back.
    struct Case {
        int mode;
        int bytesPerIndex;  // 0: no indices
        std::vector<uint32_t> corners;
        std::vector<int> triangles;  // empty: skipped with a log line
    };
    // Modes follow the glTF numbering: 4 for triangles, 5 for a strip and 6 for a fan, while 0, 1
    // and 3 (points, lines, line strip) are skipped. The strip 0 1 2 3 4 gives (0, 1, 2), then (1,
    // 3, 2) with two corners swapped so every other triangle keeps its winding, then (2, 3, 4).
    // The fan without indices over six vertices gives four triangles around vertex 0, each written
    // as (i, i + 1, 0).
    const Case cases[] = {
        {4, 1, {0, 1, 2}, {0, 1, 2}},
        {4, 2, {5, 4, 3, 0, 1, 2}, {5, 4, 3, 0, 1, 2}},
        {4, 4, {1, 2, 3}, {1, 2, 3}},
        {4, 0, {}, {0, 1, 2, 3, 4, 5}},
        {5, 2, {0, 1, 2, 3, 4}, {0, 1, 2, 1, 3, 2, 2, 3, 4}},
        {6, 0, {}, {1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0}},
        {0, 0, {}, {}},
        {1, 2, {0, 1}, {}},
        {3, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GltfWriter writer;
        // Six positions, so the cases without indices have six vertices: two triangles as a list,
        // or four as a fan.
        const int positions = writer.AddFloats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0}, "VEC3");
        std::string primitive = "{\"mode\": " + std::to_string(c.mode) +
                                ", \"attributes\": {\"POSITION\": " + std::to_string(positions) + "}";
        // With bytesPerIndex 0 the primitive gets no indices member at all, and its vertices are
        // used in order.
        if (c.bytesPerIndex)
            primitive += ", \"indices\": " + std::to_string(writer.AddIndices(c.corners, c.bytesPerIndex));
        writer.Add("meshes", "{\"primitives\": [" + primitive + "}]}");
        writer.Add("nodes", "{\"mesh\": 0}");
        writer.Add("scenes", "{\"nodes\": [0]}");
        // Load(writer) writes a new numbered document each time, so no case reads an earlier
        // case's file.
        Managed<Scene> scene = Load(writer);
        // A skipped primitive leaves no geometry and no apply or draw node, only the turn of the
        // axes under the name node, and its reason in the log.
        if (c.triangles.empty()) {
            EXPECT_EQ(scene->GetGeometryCount(), 0);
            EXPECT_THAT(Log(*scene), testing::HasSubstr("Mesh 0 primitive 0: "));
            EXPECT_EQ(Outline(scene->GetRoot()), "name:scene0{matrix}");
            continue;
        }
        ASSERT_EQ(scene->GetGeometryCount(), 1);
        EXPECT_EQ(IndicesOf(*scene->GetGeometry(0)), c.triangles);
    }
}

TEST_F(GltfLoaderTest, AttributesReadInterleavedNormalizedAndSparseData)
{
    GltfWriter writer;
    // Positions and normals of three vertices interleaved, 24 bytes a vertex.
    const int interleaved = writer.AddBufferView(
        GltfWriter::Bytes({0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0}), "\"byteStride\": 24");
    // The sparse part replaces one element. Its index view holds the unsigned short 2 (bytes 2, 0,
    // little-endian) and its value view holds (5, 6, 7), so vertex 2's position reads (5, 6, 7).
    const int positions = writer.AddAccessor(interleaved, 5126, 3, "VEC3",
                                             "\"sparse\": {\"count\": 1, \"indices\": {\"bufferView\": " +
                                                 std::to_string(writer.AddBufferView({2, 0})) +
                                                 ", \"componentType\": 5123}, \"values\": {\"bufferView\": " +
                                                 std::to_string(writer.AddBufferView(GltfWriter::Bytes({5, 6, 7}))) +
                                                 "}}");
    // The same view read from byte 12 gives the normals, which the positions' sparse replacement
    // does not touch.
    const int normals = writer.AddAccessor(interleaved, 5126, 3, "VEC3", "\"byteOffset\": 12");
    // Normalized unsigned bytes are divided by 255: 51 becomes 0.2 and 255 becomes 1.
    const int colours = writer.AddAccessor(writer.AddBufferView({255, 0, 51, 255, 0, 255, 0, 0, 0, 0, 255, 255}),
                                           5121, 3, "VEC4", "\"normalized\": true");
    // Normalized unsigned shorts are divided by 65535, so the raw pairs read as (0, 1), (1, 0),
    // (0, 0). Flipped in v as 1 - v, they become (0, 0), (1, 1), (0, 1), the expected list.
    const int uvs = writer.AddAccessor(writer.AddBufferView({0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}), 5123, 3,
                                       "VEC2", "\"normalized\": true");
    // JOINTS_0 without a WEIGHTS_0 is not read and is logged, as is the application-specific
    // _TEMPERATURE below.
    const int joints = writer.AddAccessor(writer.AddBufferView({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 5121, 3,
                                          "VEC4");
    const int custom = writer.AddFloats({1, 2, 3}, "SCALAR");
    writer.Add("meshes", "{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) +
                             ", \"NORMAL\": " + std::to_string(normals) + ", \"COLOR_0\": " + std::to_string(colours) +
                             ", \"TEXCOORD_0\": " + std::to_string(uvs) + ", \"JOINTS_0\": " + std::to_string(joints) +
                             ", \"_TEMPERATURE\": " + std::to_string(custom) + "}}]}");
    writer.Add("nodes", "{\"mesh\": 0}");
    writer.Add("scenes", "{\"nodes\": [0]}");
    // Load(writer) writes the document with its buffer embedded, so every view above lives in that
    // one buffer.
    Managed<Scene> scene = Load(writer);
    Geometry& geometry = *scene->GetGeometry(0);
    EXPECT_EQ(AttributeOf(geometry, Graphics::SemanticPosition, 3), (Floats{0, 0, 0, 1, 0, 0, 5, 6, 7}));
    EXPECT_EQ(AttributeOf(geometry, Graphics::SemanticNormal, 3), (Floats{0, 0, 1, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(AttributeOf(geometry, Graphics::SemanticColor, 4), (Floats{1, 0, 0.2f, 1, 0, 1, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(AttributeOf(geometry, Graphics::SemanticTexCoord0, 2), (Floats{0, 0, 1, 1, 0, 1}));
    EXPECT_THAT(Log(*scene), testing::HasSubstr("Mesh 0 primitive 0: attribute _TEMPERATURE is not read"));
    // Joints without weights skin nothing (the skin tests read both).
    EXPECT_THAT(Log(*scene), testing::HasSubstr("Mesh 0 primitive 0: attribute JOINTS_0 is not read (joints and "
                                                "weights come in pairs)"));
}

// The value of each parameter of a material as "Kind(values)[texture component]".
std::string Describe(Material& material)
{
    // Parameters are listed in the material's order, which the expected strings below fix as
    // Diffuse, Transparency, Shininess, Reflectivity, Normal, Emission, Displacement, Reflection.
    std::string text;
    for (int i = 0; i < material.GetParameterCount(); ++i) {
        MaterialParameter& parameter = *material.GetParameter(i);
        // Built once for all calls. at() throws std::out_of_range for a parameter type missing
        // from the map, so an unexpected parameter ends the test with an error.
        static const std::map<int, const char*> names = {
            {NodeTypeDiffuse, "Diffuse"},
            {NodeTypeTransparency, "Transparency"},
            {NodeTypeShininess, "Shininess"},
            {NodeTypeReflectivity, "Reflectivity"}, {NodeTypeNormal, "Normal"},     {NodeTypeEmission, "Emission"},
            {NodeTypeDisplacement, "Displacement"}, {NodeTypeReflection, "Reflection"},
        };
        text += (i ? " " : "") + std::string(names.at(parameter.GetType())) + "(";
        // The controller is evaluated at 0 s; a material that does not move gives the same values
        // at any time.
        const Floats values = ValuesOf(parameter.GetController());
        for (size_t v = 0; v < values.size(); ++v)
            text += (v ? "," : "") + std::string(String::Format("%g", values[v]).CStr());
        text += ")";
        // A texture is shown by its descriptor, which here is the path the image was loaded from.
        if (!parameter.GetTexture().IsEmpty()) {
            text += std::string("[") + parameter.GetTexture().GetDescriptor().CStr();
            // Only scalar parameters, those that are a Value, say which image component they read.
            // The expected strings show components counted from 1, such as 4 for alpha.
            if (auto* value = dynamic_cast<Value*>(&parameter))
                text += " " + std::to_string(value->GetComponent());
            text += "]";
        }
    }
    return text;
}

TEST_F(GltfLoaderTest, MaterialsMapOntoTheEngineParametersAndShareTheirImages)
{
    GltfWriter writer = QuadWriter("0");
    // Worked through Describe: base colour (0.5, 0.25, 1) gives Diffuse and its alpha 0.75 gives
    // Transparency. Roughness 0.5 gives Shininess and metallic 0.125 gives Reflectivity. Emissive
    // (1, 0.5, 0) times strength 4 gives Emission (4, 2, 0). MASK with a cutoff of 0.25, double
    // sided, gives Reflection (1, 0.25, 1).
    writer.Add("materials", R"({"pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.25, 1, 0.75],
        "metallicFactor": 0.125, "roughnessFactor": 0.5}, "emissiveFactor": [1, 0.5, 0],
        "extensions": {"KHR_materials_emissive_strength": {"emissiveStrength": 4}},
        "alphaMode": "MASK", "alphaCutoff": 0.25, "doubleSided": true})");
    // Texture 0 is the image with sampler 0, and texture 1 is the same image without a sampler.
    // The expected components show the channels read: alpha of the base colour (4), green for
    // roughness (2), blue for metallic (3) and red for occlusion (1). BLEND with the default
    // cutoff gives Reflection (2, 0.5, 0).
    writer.Add("materials", R"({"pbrMetallicRoughness": {"baseColorTexture": {"index": 0},
        "metallicRoughnessTexture": {"index": 1}}, "normalTexture": {"index": 1, "scale": 0.5},
        "occlusionTexture": {"index": 0, "strength": 0.25}, "emissiveTexture": {"index": 0}, "alphaMode": "BLEND"})");
    writer.Add("images", R"({"uri": "maps/brick%20red.png"})");
    writer.Add("textures", R"({"source": 0, "sampler": 0})");
    writer.Add("textures", R"({"source": 0})");
    // The expectations below read these as point magnification, point minification with linear mip
    // filtering, clamping in u, and mirrored repeat in v, which the engine draws as repeat and
    // logs.
    writer.Add("samplers", R"({"magFilter": 9728, "minFilter": 9986, "wrapS": 33071, "wrapT": 33648})");
    // A second primitive of the mesh with the textured material, a third with none.
    const int triangle = writer.AddIndices({0, 1, 2});
    const std::string corners = "{\"attributes\": {\"POSITION\": 0}, \"indices\": " + std::to_string(triangle);
    writer.Add("meshes", "{\"primitives\": [" + corners + ", \"material\": 1}, " + corners + "}]}");
    writer.Add("nodes", "{\"mesh\": 1}");
    // Set replaces the whole scenes array, so its one scene draws the quad's node 0 and the new
    // node 1.
    writer.Set("scenes", "[{\"nodes\": [0, 1]}]");
    Put("scenes/m.gltf", writer.Json(GltfWriter::Embedded));
    // The image URI "maps/brick%20red.png" is decoded and read relative to the document, from
    // scenes/maps/brick red.png. Twelve bytes of 200 make a grey 2 x 2 RGB image.
    PutBytes("scenes/maps/brick red.png", EncodePngRgb(2, 2, ImageBytes(12, 200)));
    Managed<Scene> scene = Load("scenes/m.gltf");
    EXPECT_EQ(Outline(scene->GetRoot()), "name:scene0{matrix{apply{draw} apply{draw} apply{draw}}}");
    // Two materials come from the file, and the third is the default one made for the primitive
    // without a material.
    ASSERT_EQ(scene->GetMaterialCount(), 3);
    EXPECT_EQ(scene->GetMaterialName(2), "default");
    EXPECT_EQ(Describe(*scene->GetMaterial("material0")),
              "Diffuse(0.5,0.25,1) Transparency(0.75) Shininess(0.5) Reflectivity(0.125) Normal(1,1,1) "
              "Emission(4,2,0) Displacement(1) Reflection(1,0.25,1)");
    EXPECT_EQ(Describe(*scene->GetMaterial("material1")),
              "Diffuse(1,1,1)[scenes/maps/brick red.png] Transparency(1)[scenes/maps/brick red.png 4] "
              "Shininess(1)[scenes/maps/brick red.png 2] Reflectivity(1)[scenes/maps/brick red.png 3] "
              "Normal(0.5,0.5,1)[scenes/maps/brick red.png] Emission(0,0,0)[scenes/maps/brick red.png] "
              "Displacement(0.25)[scenes/maps/brick red.png 1] Reflection(2,0.5,0)");
    // The default material has a white base colour, is opaque, fully rough and metallic, and has
    // no emission. Its Reflection (0, 0.5, 0) means opaque, glTF's default cutoff of 0.5, and
    // one-sided.
    EXPECT_EQ(Describe(*scene->GetMaterial("default")),
              "Diffuse(1,1,1) Transparency(1) Shininess(1) Reflectivity(1) Normal(1,1,1) Emission(0,0,0) "
              "Displacement(1) Reflection(0,0.5,0)");
    // One texture for the image, however many materials and textures use it.
    Material& textured = *scene->GetMaterial("material1");
    // Diffuse and Normal come from different glTF textures of the same image, yet hold one engine
    // texture object.
    EXPECT_EQ(textured.GetParameter(0)->GetTexture().Get(), textured.GetParameter(4)->GetTexture().Get());
    // The base colour texture's sampler goes on with its map and comes off with it; the one
    // without a sampler in the file samples as glTF's default, repeating and linear.
    State state;
    // Apply pushes the base colour sampler over the one entry a fresh State holds; Unapply pops it
    // again, back to one.
    textured.Apply(state);
    ASSERT_EQ(state.diffuseSamplers.Count(), 2);
    const Graphics::SamplerStateDescriptor sampled = state.diffuseSamplers.Top();
    EXPECT_EQ(sampled.magFilter, Graphics::FilterPoint);
    EXPECT_EQ(sampled.minFilter, Graphics::FilterPoint);
    EXPECT_EQ(sampled.mipFilter, Graphics::FilterLinear);
    EXPECT_EQ(sampled.addressU, Graphics::AddressClamp);
    EXPECT_EQ(sampled.addressV, Graphics::AddressWrap);
    // The normal map's texture names no sampler, so its descriptor equals a default-built one.
    EXPECT_EQ(state.normalSamplers.Top(), Graphics::SamplerStateDescriptor());
    textured.Unapply(state);
    EXPECT_EQ(state.diffuseSamplers.Count(), 1);
    EXPECT_THAT(Log(*scene), testing::HasSubstr("Sampler 0: mirrored repeat is drawn as repeat"));
    // Each primitive draws its own geometry under its own material.
    SceneGraph::Node* second = FileTop(*scene)->GetChild(1);
    EXPECT_EQ(static_cast<ApplyMaterialNode*>(second)->GetMaterial(), &textured);
    EXPECT_EQ(IndicesOf(*static_cast<DrawGeometryNode*>(second->GetChild(0))->GetGeometry()),
              (std::vector<int>{0, 1, 2}));
}

// A material's textures read N_TEXCOORD0: the set their texture names, moved, turned and scaled
// by KHR_texture_transform, lands there (glTF's v running down the image, turned up after).
TEST_F(GltfLoaderTest, TextureTransformsAndSetsBecomeTheCoordinatesAtTexCoord0)
{
    // expected holds N_TEXCOORD0 of the three corners after loading. An empty list marks a file
    // that must be refused, with logged as the message.
    struct Case {
        const char* name;
        std::string textures;  // the material's members
        Floats expected;       // N_TEXCOORD0 of the three corners; empty: refused
        std::string logged;
    };
    // Wraps a texture info as the material's base colour texture.
    auto base = [](const std::string& info) { return R"("pbrMetallicRoughness": {"baseColorTexture": )" + info + "}"; };
    // Wraps transform members into a texture info for texture 0 that carries
    // KHR_texture_transform.
    auto transform = [](const std::string& members) {
        return R"({"index": 0, "extensions": {"KHR_texture_transform": {)" + members + "}}}";
    };
    // Set 0 holds (0, 0), (1, 0), (0, 1); set 1 (0.5, 0.5), (0.25, 0), (0, 0.25).
    const Case cases[] = {
        {"no transform", base(R"({"index": 0})"), {0, 1, 1, 1, 0, 0}, ""},
        {"set 1", base(R"({"index": 0, "texCoord": 1})"), {0.5f, 0.5f, 0.25f, 1, 0, 0.75f}, ""},
        {"offset", base(transform(R"("offset": [0.5, 0.25])")), {0.5f, 0.75f, 1.5f, 0.75f, 0.5f, -0.25f}, ""},
        {"scale", base(transform(R"("scale": [2, 3])")), {0, 1, 2, 1, 0, -2}, ""},
        // A quarter turn counter-clockwise: u' = v, v' = -u.
        {"rotation", base(transform(R"("rotation": 1.5707963)")), {0, 1, 0, 2, 1, 1}, ""},
        // Scaled, turned, then moved, from the set the transform names.
        {"all", base(transform(R"("offset": [0, 1], "rotation": 1.5707963, "scale": [2, 2], "texCoord": 1)")),
         {1, 1, 0, 0.5f, 0.5f, 0},
         ""},
        {"the first texture's",
         base(R"({"index": 0})") + R"(, "emissiveTexture": )" + transform(R"("offset": [0.5, 0])"),
         {0, 1, 1, 1, 0, 0},
         "Material 0: its emissive texture reads other texture coordinates than its base colour texture; it is "
         "drawn with those"},
        {"a set not there", base(R"({"index": 0, "texCoord": 3})"), {0, 1, 1, 1, 0, 0},
         "Mesh 0 primitive 0: its material's textures read TEXCOORD_3, which it does not have"},
        {"malformed", base(transform(R"("rotation": "half")")), {},
         "Material 0: the texture transform of its base colour texture is malformed"},
        {"scale of one number", base(transform(R"("scale": [2])")), {},
         "Material 0: the texture transform of its base colour texture is malformed"},
    };
    // Worked through for "all", with vertex 0 of set 1: (0.5, 0.5) scaled by 2 is (1, 1), turned
    // (u' = v, v' = -u) is (1, -1), moved by (0, 1) is (1, 0), and flipped to (u, 1 - v) is (1,
    // 1), the first expected pair. For "offset", (1, 0) moves to (1.5, 0.25) and is flipped to
    // (1.5, 0.75).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GltfWriter writer;
        // A triangle with two sets of coordinates, so a case can tell which set each texture
        // reads.
        const int positions = writer.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
        const int set0 = writer.AddFloats({0, 0, 1, 0, 0, 1}, "VEC2");
        const int set1 = writer.AddFloats({0.5f, 0.5f, 0.25f, 0, 0, 0.25f}, "VEC2");
        writer.Add("meshes", "{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) +
                                 ", \"TEXCOORD_0\": " + std::to_string(set0) + ", \"TEXCOORD_1\": " +
                                 std::to_string(set1) + "}, \"material\": 0}]}");
        writer.Add("materials", "{" + c.textures + "}");
        writer.Add("textures", R"({"source": 0})");
        writer.Add("images", R"({"uri": "t.png"})");
        writer.Add("nodes", R"({"mesh": 0})");
        writer.Add("scenes", R"({"nodes": [0]})");
        // Both lists name the extension. A required extension must be one the loader reads, or the
        // file is refused, as in the Draco case further down.
        writer.Set("extensionsRequired", R"(["KHR_texture_transform"])");
        writer.Set("extensionsUsed", R"(["KHR_texture_transform"])");
        // Each case writes its own file, named after the case.
        const std::string path = std::string(c.name) + ".gltf";
        Put(path, writer.Json(GltfWriter::Embedded));
        // A single pixel of value 9 is enough for the texture to load; its colour is never looked
        // at.
        PutBytes("t.png", EncodePngRgb(1, 1, ImageBytes(3, 9)));
        if (c.expected.empty()) {
            // A refusal comes back as the exception's message, prefixed by the loader's name.
            EXPECT_THAT(Failure(path), testing::HasSubstr("GltfLoader: " + c.logged));
            continue;
        }
        Managed<Scene> scene = Load(path);
        Geometry& geometry = *scene->GetGeometry(0);
        ExpectNear(AttributeOf(geometry, Graphics::SemanticTexCoord0, 2), c.expected);
        // The other set stays where it was.
        ExpectNear(AttributeOf(geometry, Graphics::SemanticTexCoord1, 2), {0.5f, 0.5f, 0.25f, 1, 0, 0.75f});
        // A case with nothing logged must leave the import log empty, so any unexpected log line
        // fails it.
        if (!c.logged.empty())
            EXPECT_THAT(Log(*scene), testing::HasSubstr(c.logged));
        else
            EXPECT_EQ(Log(*scene), "");
    }
}

TEST_F(GltfLoaderTest, EmbeddedImagesLoadThroughTheEngineImageServicesAndOthersAreSkipped)
{
    // Three pixels wide, so a texture of width 3 shows that the PNG was decoded.
    const ImageBytes png = EncodePngRgb(3, 1, ImageBytes(9, 10));
    GltfWriter writer = QuadWriter("0");
    // Image 0 comes as a base64 data URI, and image 1 comes from a buffer view in the GLB's binary
    // chunk with its MIME type; both must decode the same.
    writer.Add("images", "{\"uri\": \"data:image/png;base64," + GltfWriter::Base64(png) + "\"}");
    writer.Add("images", "{\"bufferView\": " + std::to_string(writer.AddBufferView(png)) +
                             ", \"mimeType\": \"image/png\"}");
    // An image whose MIME type is GIF is skipped with a log line, and the file still loads.
    const ImageBytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    writer.Add("images", "{\"name\": \"flag\", \"bufferView\": " + std::to_string(writer.AddBufferView(gif)) +
                             ", \"mimeType\": \"image/gif\"}");
    // Texture i uses image i, so the base colour reads the data URI, the emission reads the buffer
    // view, and the normal map reads the GIF.
    for (int i = 0; i < 3; ++i)
        writer.Add("textures", "{\"source\": " + std::to_string(i) + "}");
    writer.Add("materials", R"({"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}},
        "emissiveTexture": {"index": 1}, "normalTexture": {"index": 2}})");
    PutBytes("e.glb", writer.Glb());
    Managed<Scene> scene = Load("e.glb");
    Material& material = *scene->GetMaterial("material0");
    // Parameters 0 and 5 are Diffuse and Emission in Describe's order.
    for (int parameter : {0, 5}) {
        const TextureResource& texture = material.GetParameter(parameter)->GetTexture();
        ASSERT_FALSE(texture.IsEmpty());
        EXPECT_EQ(static_cast<FakeTexture2D*>(texture.Get())->width, 3);
    }
    // Parameter 4, the normal map, has no texture because its GIF was skipped.
    EXPECT_TRUE(material.GetParameter(4)->GetTexture().IsEmpty());
    EXPECT_THAT(Log(*scene), testing::HasSubstr("Image 2 ('flag') skipped: only PNG and JPEG images are read"));
}

TEST_F(GltfLoaderTest, NodesBecomeNamedTransformsOfTheDefaultScene)
{
    GltfWriter writer = QuadWriter();
    // A quarter turn about z (x, y, z, w), moved and scaled; a child with a matrix; scene 1 is
    // the default and holds node 1, whose children are 2 and 3.
    writer.Add("nodes", R"({"name": "arm", "translation": [1, 2, 3], "rotation": [0, 0, 0.70710677, 0.70710677],
        "scale": [2, 2, 2], "children": [2, 3]})");
    // glTF matrices are column-major, so the last four numbers put the origin at (5, 0, 0).
    writer.Add("nodes", R"({"name": "hand", "mesh": 0, "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1]})");
    // Node 3 has nothing to draw and a zero translation; the expected outline shows it adds no
    // node.
    writer.Add("nodes", R"({"translation": [0, 0, 0]})");
    writer.Add("scenes", R"({"name": "second", "nodes": [1]})");
    // Scene 1 is made the default, and scene 0 is then logged as not drawn.
    writer.Set("scene", "1");
    Managed<Scene> scene = Load(writer);
    // Each named node gives a name node over its matrix; the child of the arm's name node is the
    // matrix read next.
    EXPECT_EQ(Outline(scene->GetRoot()), "name:second{matrix{name:arm{matrix{name:hand{matrix{apply{draw}}}}}}}");
    auto* arm = static_cast<MatrixNode*>(FileTop(*scene)->GetChild(0)->GetChild(0));
    // The matrix controller gives 16 values, with the axes and origin in columns as the expected
    // list shows.
    const Floats m = ValuesOf(arm->GetController());
    const Floats expected = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6) << i;
    EXPECT_THAT(Log(*scene), testing::HasSubstr("Scene 0 is not the default scene and is not drawn"));
}

void ExpectNear(const Floats& actual, const Floats& expected)
{
    // An ASSERT here returns from this helper only, so a size mismatch skips the element checks
    // while the test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << "component " << i;
}

TEST_F(GltfLoaderTest, AnimationChannelsDriveTranslateRotateAndScaleNodes)
{
    GltfWriter writer = QuadWriter();
    // sin 45 = cos 45, used for the quaternion of a quarter turn about z.
    const float s = 0.70710678f;
    const int times = writer.AddFloats({0, 2}, "SCALAR");
    const int moves = writer.AddFloats({0, 0, 0, 4, 0, 0}, "VEC3");
    // Rotations are (x, y, z, w): identity at 0 s and a quarter turn about z at 2 s. The rotate
    // node gives them as an axis and degrees, (1, 0, 0, 0) and (0, 0, 1, 90).
    const int turns = writer.AddFloats({0, 0, 0, 1, 0, 0, s, s}, "VEC4");
    // In-tangent, value, out-tangent per key.
    const int grows = writer.AddFloats({0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 3, 3, 3, 0, 0, 0}, "VEC3");
    // Two morph weights per key: (0, 1) at 0 s and (1, 1) at 2 s, so (0.5, 1) at 1 s.
    const int weights = writer.AddFloats({0, 1, 1, 1}, "SCALAR");
    // Animation 0 drives node 0's translation linearly and its rotation in steps; animation 1
    // drives its scale by cubic spline and its weights.
    writer.Add("animations", "{\"samplers\": [{\"input\": " + std::to_string(times) + ", \"output\": " +
                                 std::to_string(moves) + "}, {\"input\": " + std::to_string(times) +
                                 ", \"output\": " + std::to_string(turns) + ", \"interpolation\": \"STEP\"}], "
                                 "\"channels\": ["
                                 "{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"translation\"}}, "
                                 "{\"sampler\": 1, \"target\": {\"node\": 0, \"path\": \"rotation\"}}]}");
    writer.Add("animations", "{\"samplers\": [{\"input\": " + std::to_string(times) + ", \"output\": " +
                                 std::to_string(grows) + ", \"interpolation\": \"CUBICSPLINE\"}, {\"input\": " +
                                 std::to_string(times) + ", \"output\": " + std::to_string(weights) + "}], "
                                 "\"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"scale\"}}, "
                                 "{\"sampler\": 1, \"target\": {\"node\": 0, \"path\": \"weights\"}}]}");
    Managed<Scene> scene = Load(writer);
    // An animated node becomes a translate, rotate and scale chain, in that order, over the quad's
    // material and draw.
    EXPECT_EQ(Outline(scene->GetRoot()), "name:scene0{matrix{translate{rotate{scale{apply{draw}}}}}}");
    // The weights channel (two targets' weights per key) is kept in the table, though the quad
    // has no morph targets for it to drive.
    ASSERT_EQ(scene->GetControllerCount(), 4);
    EXPECT_THAT(Log(*scene),
                testing::HasSubstr("Node 0: its weights are animated but it draws no morph targets, skipped"));
    // Controllers are named by animation and sampler index; animation 1's sampler 1 is the
    // weights.
    ExpectNear(ValuesOf(scene->GetController("animation1/1"), 1), {0.5f, 1});
    // The chain hangs from the file top, each part the only child of the one above.
    SceneGraph::Node* translate = FileTop(*scene)->GetChild(0);
    SceneGraph::Node* rotate = translate->GetChild(0);
    SceneGraph::Node* scale = rotate->GetChild(0);
    auto controller = [](SceneGraph::Node* node) {
        return static_cast<ControlledTransformNode*>(node)->GetController();
    };
    // Linear interpolation: a quarter of the way from 0 to 4 at 0.5 s.
    ExpectNear(ValuesOf(controller(translate), 0.5), {1, 0, 0});
    // A step holds the first key until the second.
    ExpectNear(ValuesOf(controller(rotate), 1.9), {1, 0, 0, 0});
    ExpectNear(ValuesOf(controller(rotate), 2), {0, 0, 1, 90});
    // From 1 to 3, with an out-tangent of 1 per second on x alone over two seconds: x lifted
    // by 2 * 0.125 at 1 s.
    ExpectNear(ValuesOf(controller(scale), 1), {2.25f, 2, 2});
}

TEST_F(GltfLoaderTest, CamerasAndPunctualLightsBecomeTargetNodes)
{
    GltfWriter writer = QuadWriter();
    // yfov 0.9272952 has tan(yfov / 2) = 0.5; times the aspect of 1.5 that gives tan(xfov / 2) =
    // 0.75, so xfov = 2 atan 0.75 = 73.74 degrees.
    writer.Add("cameras", R"({"type": "perspective", "perspective": {"yfov": 0.9272952, "aspectRatio": 1.5,
        "znear": 0.5, "zfar": 200}})");
    // The orthographic camera keeps xmag and gets its aspect as xmag over ymag, 4 / 2 = 2, with an
    // xfov of 0.
    writer.Add("cameras", R"({"type": "orthographic", "orthographic": {"xmag": 4, "ymag": 2, "znear": 1, "zfar": 9}})");
    // Worked through for the spot: colour (1, 0.5, 0) times intensity 2 is (2, 1, 0). The outer
    // cone of 0.5235988 radians gives the falloff angle of 30 degrees, and the inner cone of
    // 0.2617994 gives the falloff exponent of 15. The range of 20 becomes the far attenuation end.
    writer.Set("extensions", R"({"KHR_lights_punctual": {"lights": [
        {"type": "spot", "color": [1, 0.5, 0], "intensity": 2, "range": 20,
         "spot": {"innerConeAngle": 0.2617994, "outerConeAngle": 0.5235988}},
        {"type": "directional"}]}})");
    // Each node holds both a camera and a light, and each gives a sibling node: camera first, then
    // light.
    writer.Add("nodes", R"({"camera": 0, "extensions": {"KHR_lights_punctual": {"light": 0}}})");
    writer.Add("nodes", R"({"camera": 1, "extensions": {"KHR_lights_punctual": {"light": 1}}})");
    // The scene draws only the two new nodes and not the quad's node 0, which is why the outline
    // has no draw.
    writer.Set("scenes", R"([{"nodes": [1, 2]}])");
    Managed<Scene> scene = Load(writer);
    EXPECT_EQ(Outline(scene->GetRoot()), "name:scene0{matrix{camera light camera light}}");
    SceneGraph::Node* root = FileTop(*scene);
    Camera& perspective = *static_cast<CameraNode*>(root->GetChild(0))->GetCamera();
    // tan(yfov / 2) = 0.5, so tan(xfov / 2) = 0.75.
    ExpectNear(ValuesOf(perspective.GetXFov()), {73.739795f});
    ExpectNear(ValuesOf(perspective.GetAspect()), {1.5f});
    ExpectNear(ValuesOf(perspective.GetZNear()), {0.5f});
    ExpectNear(ValuesOf(perspective.GetZFar()), {200});
    Camera& orthographic = *static_cast<CameraNode*>(root->GetChild(2))->GetCamera();
    // The perspective camera has no magnification controller at all.
    EXPECT_EQ(perspective.GetXMag(), nullptr);
    // Orthographic: 8 wide (twice xmag) and 4 high (twice ymag, or 8 over the aspect).
    ExpectNear(ValuesOf(orthographic.GetXFov()), {0});
    ExpectNear(ValuesOf(orthographic.GetXMag()), {4});
    ExpectNear(ValuesOf(orthographic.GetAspect()), {2});
    Light& spot = *static_cast<LightNode*>(root->GetChild(1))->GetLight();
    // The spot light gets type 2 and the directional light type 3. The spot gets a quadratic
    // attenuation and the directional light a constant one.
    EXPECT_EQ(spot.GetLightType(), 2);
    ExpectNear(ValuesOf(spot.GetColor()), {2, 1, 0});
    ExpectNear(ValuesOf(spot.GetFalloffAngle()), {30});
    ExpectNear(ValuesOf(spot.GetFalloffExponent()), {15});
    ExpectNear(ValuesOf(spot.GetQuadraticAttenuation()), {1});
    ExpectNear(ValuesOf(spot.GetFarAttenuationEnd()), {20});
    Light& sun = *static_cast<LightNode*>(root->GetChild(3))->GetLight();
    EXPECT_EQ(sun.GetLightType(), 3);
    ExpectNear(ValuesOf(sun.GetConstantAttenuation()), {1});
}

// A new mesh of one primitive (POSITION from `positions`, more members in `more`) in a new
// node, the only one the scene draws.
void DrawOnly(GltfWriter& w, int positions, const std::string& more = "")
{
    // On a QuadWriter document, which has one mesh and one node, the new entries get index 1,
    // which is what these numbers rely on. Set replaces every scene with one that draws only node
    // 1.
    w.Add("meshes", "{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) + "}" + more +
                        "}]}");
    w.Add("nodes", R"({"mesh": 1})");
    w.Set("scenes", R"([{"nodes": [1]}])");
}

// An animation of node 0's `path` by one sampler.
void Animate(GltfWriter& w, int input, int output, const std::string& path, const std::string& interpolation = "LINEAR")
{
    // One sampler, index 0, and one channel on node 0, the quad's node; the interpolation is
    // LINEAR unless one is named.
    w.Add("animations", "{\"samplers\": [{\"input\": " + std::to_string(input) + ", \"output\": " +
                            std::to_string(output) + ", \"interpolation\": \"" + interpolation +
                            "\"}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"" + path +
                            "\"}}]}");
}

TEST_F(GltfLoaderTest, FilesThatLieEndInARefusalNamingWhatIsWrong)
{
    struct Case {
        const char* name;
        // change edits a fresh QuadWriter document into the file that lies; message is what the
        // refusal must contain after "GltfLoader: ".
        std::function<void(GltfWriter&)> change;  // on the quad of QuadWriter()
        const char* message;
    };
    // The quad's accessors: 0 positions (4), 1 normals, 2 texture coordinates, 3 indices (6);
    // its buffer views the same numbers, view 0 of 48 bytes.
    const Case cases[] = {
        {"attribute accessor missing", [](GltfWriter& w) { DrawOnly(w, 9); }, "Accessor 9 does not exist"},
        {"view past its buffer",
         [](GltfWriter& w) {
             // View 4 starts at byte 8 and runs 4096 bytes, to byte 4104, far past the quad's
             // buffer.
             w.Add("bufferViews", R"({"buffer": 0, "byteOffset": 8, "byteLength": 4096})");
             // Four VEC3 floats are 48 bytes and would fit the view; the view itself is what lies.
             DrawOnly(w, w.AddAccessor(4, 5126, 4, "VEC3"));
         },
         "Buffer view 4: bytes 8 to 4104 lie past the end of buffer 0"},
        {"accessor past its view", [](GltfWriter& w) { DrawOnly(w, w.AddAccessor(0, 5126, 5, "VEC3")); },
         "Accessor 4: elements of 5 elements from byte 0 reach past the end of buffer view 0 (48 bytes)"},
        {"stride below the element",
         [](GltfWriter& w) {
             // A stride of 4 is shorter than a VEC3 float's 12 bytes, so elements would overlap.
             w.Add("bufferViews", R"({"buffer": 0, "byteLength": 48, "byteStride": 4})");
             DrawOnly(w, w.AddAccessor(4, 5126, 4, "VEC3"));
         },
         "Accessor 4: buffer view 4's byte stride 4 does not fit elements of 12 bytes"},
        {"index past the vertices",
         [](GltfWriter& w) { DrawOnly(w, 0, ", \"indices\": " + std::to_string(w.AddIndices({0, 1, 4}))); },
         "Accessor 4: index 4 is not below the vertex count 4 of Mesh 1 primitive 0"},
        {"sparse index past the count",
         [](GltfWriter& w) {
             // The sparse index view holds the unsigned short 9, beyond the accessor's 4 elements.
             const std::string view = std::to_string(w.AddBufferView({9, 0}));
             DrawOnly(w, w.AddAccessor(0, 5126, 4, "VEC3",
                                       "\"sparse\": {\"count\": 1, \"indices\": {\"bufferView\": " + view +
                                           ", \"componentType\": 5123}, \"values\": {\"bufferView\": 0}}"));
         },
         "Accessor 4: sparse index 9 is not below the count 4"},
        {"zeros the file cannot justify", [](GltfWriter& w) { DrawOnly(w, w.AddAccessor(-1, 5126, 30000000, "VEC3")); },
         "Accessor 4: its 90000000 values are more than the file's size can justify"},
        {"node cycle",
         [](GltfWriter& w) {
             // Node 1 has child 2 and node 2 has child 1, a cycle reached from the scene's node 1.
             w.Add("nodes", R"({"children": [2]})");
             w.Add("nodes", R"({"children": [1]})");
             w.Set("scenes", R"([{"nodes": [1]}])");
         },
         "Node 1 appears more than once in the scene's tree"},
        {"node missing", [](GltfWriter& w) { w.Set("scenes", R"([{"nodes": [5]}])"); }, "Node 5 does not exist"},
        {"mesh missing",
         [](GltfWriter& w) {
             // The quad file has one mesh, so mesh 3 does not exist.
             w.Add("nodes", R"({"mesh": 3})");
             w.Set("scenes", R"([{"nodes": [1]}])");
         },
         "Node 1: mesh 3 does not exist"},
        {"material missing", [](GltfWriter& w) { DrawOnly(w, 0, ", \"material\": 2"); },
         "Mesh 1 primitive 0: material 2 does not exist"},
        {"unknown mode", [](GltfWriter& w) { DrawOnly(w, 0, ", \"mode\": 9"); }, "Mesh 1 primitive 0: unknown mode 9"},
        {"keys and values apart", [](GltfWriter& w) { Animate(w, 3, 0, "translation"); },
         "Animation 0 sampler 0: 6 key times and 4 key values do not match"},
        {"keys back in time",
         [](GltfWriter& w) {
             // The times 1 then 0 go back in time, while the two VEC3 values match the key count,
             // so only the order is wrong.
             Animate(w, w.AddFloats({1, 0}, "SCALAR"), w.AddFloats({0, 0, 0, 1, 1, 1}, "VEC3"), "scale");
         },
         "Animation 0 sampler 0: key times are not ascending"},
        {"rotation of three values", [](GltfWriter& w) { Animate(w, w.AddFloats({0}, "SCALAR"), 0, "rotation"); },
         "Accessor 0: key values must have 4 components, in Animation 0 sampler 0"},
        {"unknown interpolation", [](GltfWriter& w) { Animate(w, 0, 0, "scale", "BEZIER"); },
         "Animation 0 sampler 0: unknown interpolation 'BEZIER'"},
        {"light missing",
         [](GltfWriter& w) {
             // The file declares no lights, so light 3 does not exist.
             w.Add("nodes", R"({"extensions": {"KHR_lights_punctual": {"light": 3}}})");
             w.Set("scenes", R"([{"nodes": [1]}])");
         },
         "Light 3 does not exist"},
        {"camera missing",
         [](GltfWriter& w) {
             // The quad file declares no cameras.
             w.Add("nodes", R"({"camera": 0})");
             w.Set("scenes", R"([{"nodes": [1]}])");
         },
         "Camera 0 does not exist"},
        {"orthographic camera without height",
         [](GltfWriter& w) {
             // A ymag of 0 leaves nothing to divide by for the aspect, xmag over ymag, that the
             // camera test above reads.
             w.Add("cameras", R"({"type": "orthographic", "orthographic": {"xmag": 1, "ymag": 0, "znear": 1, "zfar": 2}})");
             w.Add("nodes", R"({"camera": 0})");
             w.Set("scenes", R"([{"nodes": [1]}])");
         },
         "Camera 0: orthographic magnifications must not be zero"},
        {"default scene missing", [](GltfWriter& w) { w.Set("scene", "4"); }, "Scene 4 does not exist"},
        {"required extension", [](GltfWriter& w) { w.Set("extensionsRequired", R"(["KHR_draco_mesh_compression"])"); },
         "glTF file requires the extension KHR_draco_mesh_compression, which the engine does not read"},
    };
    // Every case starts from the same QuadWriter file, so each message is caused by that case's
    // change alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GltfWriter writer = QuadWriter();
        c.change(writer);
        const std::string path = std::string(c.name) + ".gltf";
        Put(path, writer.Json(GltfWriter::Embedded));
        // Failure catches the loader's exception and returns its message, or "(loaded)" if the
        // file loads, so a file that loads fails this check.
        EXPECT_THAT(Failure(path), testing::HasSubstr(std::string("GltfLoader: ") + c.message));
    }

    // The container and the document themselves.
    const GltfWriter quad = QuadWriter();
    std::vector<uint8_t> glb = quad.Glb();
    // Cutting eight bytes off the end leaves the GLB shorter than it declares; the reader's own
    // message follows the loader's prefix.
    glb.resize(glb.size() - 8);
    PutBytes("short.glb", glb);
    const std::string unread = "GltfLoader: glTF file could not be read: ";
    EXPECT_THAT(Failure("short.glb"), testing::HasSubstr(unread + "Invalid glTF binary."));
    // The document names an external buffer that is never Put.
    Put("missing.gltf", quad.Json(GltfWriter::External, "missing.bin"));
    EXPECT_THAT(Failure("missing.gltf"), testing::HasSubstr(unread + "File read error : missing.bin"));
    Put("size.gltf", quad.Json(GltfWriter::External, "size.bin"));
    // A buffer file of 10 bytes, not the length the document declares.
    PutBytes("size.bin", std::vector<uint8_t>(10, 0));
    EXPECT_THAT(Failure("size.gltf"), testing::HasSubstr(unread + "File size mismatch"));
    // JSON cut off in the middle of a value; only the prefix is checked, since the reader's
    // wording follows it.
    Put("broken.gltf", "{\"asset\": {\"version\": ");
    EXPECT_THAT(Failure("broken.gltf"), testing::HasSubstr(unread));
    // Found by the fuzzer: cubic-spline key values in an accessor of no elements, which were
    // copied from a null pointer.
    PutBytes("empty-key-values.glb", Testing::ReadFixture("fuzz/gltf/empty-key-values.glb"));
    EXPECT_THAT(Failure("empty-key-values.glb"),
                testing::HasSubstr("GltfLoader: Animation 0 sampler 3: 3 key times and 0 key values do not match"));
    // Nesting that tinygltf would copy by recursion, in a JSON file and in a GLB.
    GltfWriter deep = QuadWriter();
    // 100000 nested arrays in a node's extras; the loader refuses JSON nested deeper than 256
    // levels, both in a JSON file and inside a GLB.
    deep.Add("nodes", "{\"extras\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
    Put("deep.gltf", deep.Json(GltfWriter::Embedded));
    PutBytes("deep.glb", deep.Glb());
    for (const char* path : {"deep.gltf", "deep.glb"})
        EXPECT_THAT(Failure(path), testing::HasSubstr("GltfLoader: glTF file nests its JSON deeper than 256 levels"));
    // Only glTF 2.x is read, so an asset of version 1.0 is refused by its version.
    Put("old.gltf", "{\"asset\": {\"version\": \"1.0\"}}");
    EXPECT_THAT(Failure("old.gltf"), testing::HasSubstr("GltfLoader: glTF version '1.0' is not read (2.x only)"));
}

}  // namespace gltf_loader_test
