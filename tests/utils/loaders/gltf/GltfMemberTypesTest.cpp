// glTF files whose members have the wrong JSON type, whose attribute sets leave a gap, whose
// binary container is of another version or whose data needs an extension the engine does not
// read: each ends in a refusal saying so, where the parser alone would have taken a wrong
// member for an absent one or named a symptom.
#include "support/FakeDevice.h"
#include "support/MemoryFileSystem.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace gltf_member_types_test {

using namespace Nimbrel;
using namespace Nimbrel::Testing;
using namespace Nimbrel::Utils;

// A triangle with texture coordinates under a material, every member of the right type; the
// cases replace one piece of it.
const std::string triangle =
    R"({"asset": {"version": "2.0", "generator": "test"}, "extensionsUsed": ["KHR_materials_emissive_strength"],
 "scene": 0, "scenes": [{"nodes": [0], "name": "s"}],
 "nodes": [{"mesh": 0, "children": [], "translation": [0, 0, 1]}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "material": 0}]}],
 "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 1, 1], "metallicFactor": 0},
                "doubleSided": true, "alphaMode": "OPAQUE",
                "extensions": {"KHR_materials_emissive_strength": {"emissiveStrength": 2}}}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
               {"bufferView": 0, "byteOffset": 36, "componentType": 5126, "count": 3, "type": "VEC2"}],
 "bufferViews": [{"buffer": 0, "byteLength": 60}],
 "buffers": [{"byteLength": 60, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAAAAAAAAAAAAIA/AAAAAAAAAAAAAIA/"}]})";

class GltfMemberTypesTest : public ::testing::Test {
protected:
    GltfMemberTypesTest()
    {
        proxy->SetFileSystem(files.Get());
        proxy->SetGraphicsDevice(device.Get());
    }

    // The triangle with each piece replaced, loaded: "(loaded)" or the proxy's message.
    std::string Outcome(std::initializer_list<std::pair<std::string, std::string>> replacements)
    {
        std::string text = triangle;
        for (const auto& [piece, by] : replacements) {
            const size_t at = text.find(piece);
            EXPECT_NE(at, std::string::npos) << piece;
            if (at != std::string::npos)
                text.replace(at, piece.size(), by);
        }
        const std::string path = "case" + std::to_string(++written) + ".gltf";
        (*files)[path] = MemoryFileSystem::Bytes(text.begin(), text.end());
        try {
            Managed<Scene>(static_cast<Scene*>(proxy->Get(ResourceType::Scene, path.c_str())));
        } catch (const Exception& error) {
            return error.GetMessage().CStr();
        }
        return "(loaded)";
    }
    std::string Outcome(const std::string& piece, const std::string& by) { return Outcome({{piece, by}}); }

    Managed<MemoryFileSystem> files{new MemoryFileSystem()};
    Managed<FakeDevice> device{new FakeDevice()};
    Managed<ResourceProxy> proxy{new DefaultResourceProxy()};
    int written = 0;
};

TEST_F(GltfMemberTypesTest, MembersOfTheWrongTypeAreRefusedByTheirPath)
{
    const struct {
        const char* piece;
        const char* by;
        const char* message;  // after "glTF member "
    } cases[] = {
        {R"("name": "s")", R"("name": 42)", "scenes[0].name is not a string"},
        {R"("primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "material": 0}])",
         R"("primitives": {"attributes": {"POSITION": 0}})", "meshes[0].primitives is not an array"},
        {R"("material": 0)", R"("material": -1)", "meshes[0].primitives[0].material is not an integer of at least 0"},
        {R"("POSITION": 0)", R"("POSITION": "0")",
         "meshes[0].primitives[0].attributes.POSITION is not an integer of at least 0"},
        {"[1, 0.5, 1, 1]", R"([1, 0.5, 1, "1"])", "materials[0].pbrMetallicRoughness.baseColorFactor[3] is not a number"},
        {R"("metallicFactor": 0)", R"("metallicFactor": "none")", "materials[0].pbrMetallicRoughness.metallicFactor is not a number"},
        {R"("pbrMetallicRoughness": {)", R"("pbrMetallicRoughness": 3, "unused": {)",
         "materials[0].pbrMetallicRoughness is not an object"},
        {R"("doubleSided": true)", R"("doubleSided": "yes")", "materials[0].doubleSided is not true or false"},
        {R"({"emissiveStrength": 2})", "2", "materials[0].extensions.KHR_materials_emissive_strength is not an object"},
        {R"("children": [])", R"("children": [0.5])", "nodes[0].children[0] is not an integer of at least 0"},
        {R"("translation": [0, 0, 1])", R"("translation": {"x": 0})", "nodes[0].translation is not an array"},
        {R"("byteOffset": 36)", R"("byteOffset": true)", "accessors[1].byteOffset is not an integer of at least 0"},
        {R"(["KHR_materials_emissive_strength"])", "[7]", "extensionsUsed[0] is not a string"},
        {R"("generator": "test")", R"("generator": null)", "asset.generator is not a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.by);
        EXPECT_THAT(Outcome(c.piece, c.by), testing::HasSubstr(std::string("GltfLoader: glTF member ") + c.message));
    }
    // Integers written with a fraction of zero, members glTF does not define and anything in
    // extras are not the check's business.
    const struct {
        const char* piece;
        const char* by;
    } loads[] = {
        {"", ""},
        {R"("material": 0)", R"("material": 0.0)"},
        {R"("name": "s")", R"("name": "s", "own": 3, "extras": {"name": 1, "nodes": "x"})"},
    };
    for (const auto& c : loads) {
        SCOPED_TRACE(c.by);
        EXPECT_EQ(Outcome(c.piece, c.by), "(loaded)");
    }
}

TEST_F(GltfMemberTypesTest, AttributeSetGapsOldContainersAndDataOfAnUnreadRequiredExtensionAreRefused)
{
    EXPECT_THAT(Outcome("TEXCOORD_0", "TEXCOORD_1"),
                testing::HasSubstr("GltfLoader: Mesh 0 primitive 0: attribute TEXCOORD_1 without TEXCOORD_0"));
    EXPECT_THAT(Outcome(R"("material": 0)", R"("material": 0}, {"attributes": {"POSITION": 0, "COLOR_2": 1})"),
                testing::HasSubstr("GltfLoader: Mesh 0 primitive 1: attribute COLOR_2 without COLOR_1"));
    EXPECT_EQ(Outcome(R"("TEXCOORD_0": 1)", R"("TEXCOORD_0": 1, "TEXCOORD_1": 1)"), "(loaded)");
    // glTF 1.0 files as some exporters wrote them: a version that is a number, a binary
    // container of version 1 in its header (whose JSON would be read as 2.0).
    EXPECT_THAT(Outcome(R"("version": "2.0")", R"("version": 1)"),
                testing::HasSubstr("GltfLoader: glTF version '1' is not read (2.x only)"));
    const std::string header("glTF\1\0\0\0\x1c\0\0\0\x08\0\0\0\0\0\0\0{\"asset\"}", 28);
    (*files)["old.glb"] = MemoryFileSystem::Bytes(header.begin(), header.end());
    try {
        Managed<Scene>(static_cast<Scene*>(proxy->Get(ResourceType::Scene, "old.glb")));
        ADD_FAILURE() << "old.glb loaded";
    } catch (const Exception& error) {
        EXPECT_THAT(error.GetMessage().CStr(),
                    testing::HasSubstr("GltfLoader: glTF binary container version 1 is not read (2 only)"));
    }
    // Indices kept in a compressed form, in no buffer view: the refusal names the extension
    // the file requires, not the view the parser misses.
    EXPECT_THAT(Outcome({{R"("material": 0)", R"("material": 0, "indices": 2)"},
                         {R"("type": "VEC2"})", R"("type": "VEC2"}, {"componentType": 5123, "count": 3, "type": "SCALAR"})"},
                         {R"("scene": 0,)", R"("scene": 0, "extensionsRequired": ["KHR_draco_mesh_compression"],)"}}),
                testing::HasSubstr("GltfLoader: glTF file requires the extension KHR_draco_mesh_compression, which "
                                   "the engine does not read"));
}

}  // namespace gltf_member_types_test
