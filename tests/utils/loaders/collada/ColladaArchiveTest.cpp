// COLLADA archives (.zae): a zip whose manifest.xml names the document inside it. The archives
// are written here by the zip writer; the document is the shared one-triangle scene.
#include "ColladaFixture.h"
#include "graphics/Texture.h"
#include "support/TempFolder.h"
#include "utils/scenegraph/Material.h"
#include "utils/scenegraph/MaterialParameters.h"
#include "writers/ZipWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Testing;

namespace collada_archive_test {

std::string TriangleScene()
{
    return Collada(TriangleGeometry() + VisualScene("<node id=\"n\"><instance_geometry url=\"#tri\"/></node>"));
}

std::vector<uint8_t> Archive(const std::vector<Writers::ZipEntry>& entries)
{
    TempFolder temp;
    Writers::WriteZip(temp / "scene.zae", entries);
    const std::string bytes = temp.Read("scene.zae");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The first '<COLLADA' of the stored document made '(COLLADA': the entry no longer matches its
// checksum.
std::vector<uint8_t> Corrupted(std::vector<uint8_t> archive)
{
    const std::string text(archive.begin(), archive.end());
    const size_t at = text.find("<COLLADA");
    if (at != std::string::npos)
        archive[at] = '(';
    return archive;
}

std::string Manifest(const std::string& root)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<dae_root>" + root + "</dae_root>\n";
}

// A scene whose material "m" has the image at `path` as its diffuse texture.
std::string TexturedScene(const std::string& path)
{
    return Collada(
        "<library_images><image id=\"img\"><init_from>" + path + "</init_from></image></library_images>"
        "<library_effects><effect id=\"e\"><profile_COMMON><newparam sid=\"surf\"><surface type=\"2D\">"
        "<init_from>img</init_from></surface></newparam><newparam sid=\"smp\"><sampler2D><source>surf</source>"
        "</sampler2D></newparam><technique sid=\"t\"><phong><diffuse><texture texture=\"smp\" texcoord=\"uv\"/>"
        "</diffuse></phong></technique></profile_COMMON></effect></library_effects>"
        "<library_materials><material id=\"m\"><instance_effect url=\"#e\"/></material></library_materials>" +
        VisualScene("<node/>"));
}

std::string Png(int width)
{
    const ImageBytes bytes = EncodePngRgb(width, 1, ImageBytes(size_t(width) * 3, 200));
    return std::string(bytes.begin(), bytes.end());
}

ImageBytes PngBytes(int width)
{
    const std::string png = Png(width);
    return ImageBytes(png.begin(), png.end());
}

// An archive whose manifest names models/ship.dae, the TexturedScene of `path`, with images of
// the width at models/maps/red.png (stored) and shared/red.png (deflated).
std::vector<uint8_t> ShipArchive(const std::string& path, int width)
{
    return Archive({{"manifest.xml", Manifest("models/ship.dae"), false},
                    {"models/ship.dae", TexturedScene(path), true},
                    {"models/maps/red.png", Png(width), false},
                    {"shared/red.png", Png(width), true}});
}

}  // namespace collada_archive_test

using namespace collada_archive_test;

// The manifest's root is a relative URI: "./", a folder and a percent-escape are followed, and
// the document may be stored or deflated. Without a manifest, the one document at the top is
// the scene.
TEST(ColladaArchive, TheDocumentTheManifestNamesIsImported)
{
    struct Case {
        const char* root;   // as the manifest writes it; null: no manifest
        const char* entry;  // where the archive holds the document
        bool deflated;
    } cases[] = {
        {"./scene.dae", "scene.dae", false},
        {"models/my%20ship.dae", "models/my ship.dae", true},
        {"  scene.dae\n", "scene.dae", true},
        {nullptr, "Ship.DAE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::vector<Writers::ZipEntry> entries = {{"models/other.dae", "not the document", false},
                                                  {c.entry, TriangleScene(), c.deflated}};
        if (c.root)
            entries.push_back({"manifest.xml", Manifest(c.root), false});
        ColladaFiles files;
        files.PutBytes("ship.zae", Archive(entries));
        Managed<Utils::Scene> scene = files.Load("ship.zae");
        ASSERT_NE(scene->GetGeometry("tri").Get(), nullptr);
        EXPECT_EQ(scene->GetGeometry("tri")->GetIndexCount(), 3);
    }
}

// Archives that lie about what they hold are refused with what is missing.
TEST(ColladaArchive, ArchivesThatLieAreRefused)
{
    const std::string scene = TriangleScene();
    const std::vector<uint8_t> document(scene.begin(), scene.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"no manifest and two documents", Archive({{"a.dae", TriangleScene(), true}, {"b.dae", TriangleScene(), true}}),
         "COLLADA archive 'ship.zae' holds no manifest.xml and 2 .dae documents at its top"},
        {"no manifest and the document in a folder", Archive({{"models/a.dae", TriangleScene(), true}}),
         "COLLADA archive 'ship.zae' holds no manifest.xml and 0 .dae documents at its top"},
        {"a missing document", Archive({{"manifest.xml", Manifest("./gone.dae"), false}}),
         "COLLADA archive 'ship.zae': Couldn't locate file in zip-archive: "},
        {"a document whose checksum fails", Corrupted(Archive({{"manifest.xml", Manifest("scene.dae"), false},
                                                                {"scene.dae", TriangleScene(), false}})),
         "COLLADA archive 'ship.zae': Couldn't close file in zip-archive: scene.dae"},
        {"an empty root", Archive({{"manifest.xml", Manifest(" "), false}, {"scene.dae", TriangleScene(), false}}),
         "manifest.xml names no document"},
        {"another root", Archive({{"manifest.xml", "<manifest>scene.dae</manifest>", false}}),
         "manifest.xml names no document"},
        {"a document that is not COLLADA", Archive({{"manifest.xml", Manifest("scene.dae"), false},
                                                    {"scene.dae", "<scene/>", false}}),
         "Not a COLLADA document"},
        {"not an archive", document, "Could not open Zip-archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColladaFiles files;
        files.PutBytes("ship.zae", c.bytes);
        try {
            files.Load("ship.zae");
            ADD_FAILURE() << "loaded";
        } catch (const Exception& error) {
            EXPECT_THAT(error.GetMessage().CStr(), testing::HasSubstr(c.message));
        }
    }
}

// A texture path relative to the archived document loads from the archive (a two-pixel image
// there, a one-pixel one beside the archive); one the archive does not hold is looked for
// beside it; one found nowhere is skipped with the archive's reason.
TEST(ColladaArchive, TexturesLoadFromTheArchive)
{
    struct Case {
        const char* path;        // as the document writes it
        int width;               // of the texture the material gets; 0: skipped
        const char* descriptor;  // the texture's, or the start of the log line
    } cases[] = {
        {"maps/red.png", 2, "scenes/ship.zae/models/maps/red.png"},
        {"./maps/./red.png", 2, "scenes/ship.zae/models/maps/./red.png"},
        {"../shared/red.png", 2, "scenes/ship.zae/models/../shared/red.png"},
        {"maps/outside.png", 1, "scenes/ship.zae/models/maps/outside.png"},
        {"maps/gone.png", 0, "Couldn't locate file in zip-archive: models/maps/gone.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ColladaFiles files;
        files.PutBytes("scenes/ship.zae", ShipArchive(c.path, 2));
        files.PutBytes("scenes/models/maps/red.png", PngBytes(1));
        files.PutBytes("scenes/models/maps/outside.png", PngBytes(1));
        Managed<Utils::Scene> scene = files.Load("scenes/ship.zae");
        Utils::SceneGraph::Material* material = scene->GetMaterial("m");
        ASSERT_NE(material, nullptr);
        if (c.width == 0) {
            EXPECT_EQ(material->GetParameterCount(), 0);
            ASSERT_EQ(scene->GetImportLog().Count(), 1);
            EXPECT_THAT(scene->GetImportLog()[0].CStr(),
                        testing::AllOf(testing::StartsWith("Hint: texture 'maps/gone.png' of image 'img' skipped: "),
                                       testing::HasSubstr(c.descriptor)));
            continue;
        }
        ASSERT_EQ(material->GetParameterCount(), 1);
        const Utils::SceneGraph::TextureResource& texture = material->GetParameter(0)->GetTexture();
        ASSERT_FALSE(texture.IsEmpty());
        EXPECT_EQ(static_cast<Graphics::Texture2D*>(texture.Get())->GetWidth(), c.width);
        EXPECT_STREQ(texture.GetDescriptor().CStr(), c.descriptor);
    }
}

// A texture read from an archive, or from beside it, is reloaded from where it was found (the
// archive changed on disk in between), and the file the proxy notes for it is the archive, so
// a watch of the texture reloads it when the archive changes.
TEST(ColladaArchive, ATextureFromAnArchiveReloadsFromItsArchive)
{
    struct Case {
        const char* path;  // as the document writes it
        const char* file;  // the file the texture was read from
    } cases[] = {
        {"maps/red.png", "scenes/ship.zae"},
        {"../shared/red.png", "scenes/ship.zae"},
        {"maps/outside.png", "scenes/models/maps/outside.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ColladaFiles files;
        files.PutBytes("scenes/ship.zae", ShipArchive(c.path, 2));
        files.PutBytes("scenes/models/maps/outside.png", PngBytes(2));
        Managed<Utils::Scene> scene = files.Load("scenes/ship.zae");
        ASSERT_EQ(scene->GetMaterial("m")->GetParameterCount(), 1);
        const String descriptor = scene->GetMaterial("m")->GetParameter(0)->GetTexture().GetDescriptor();

        Array<String> read;
        files.proxy->GetFiles(Utils::ResourceType::Texture, descriptor, read);
        EXPECT_TRUE(read.Contains(c.file)) << descriptor.CStr();

        files.PutBytes("scenes/ship.zae", ShipArchive(c.path, 3));
        files.PutBytes("scenes/models/maps/outside.png", PngBytes(3));
        Managed<Graphics::Texture2D> reloaded(static_cast<Graphics::Texture2D*>(
            files.proxy->Reload(nullptr, Utils::ResourceType::Texture, descriptor)));
        EXPECT_EQ(reloaded->GetWidth(), 3);
    }
}
