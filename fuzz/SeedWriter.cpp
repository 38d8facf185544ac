// Writes the seed corpus of every fuzz target: `fuzz_seeds FOLDER` makes FOLDER/<target>/
// with a few small, valid files of the format, made by the fixtures the tests use and by the
// engine's own writers. Nothing here comes from outside the engine.
//
// The seeds stay small (the fuzzer mutates every byte of them) and together reach each
// branch of a reader that a valid file can take: every NGM version and data type, every WAV
// sample format and a chunk to skip, mono, stereo and chained Ogg streams, stored, deflated
// and Zip64 archive entries, sync data with every interpolation, an empty slot and bindings,
// every TGA image type, PNG colour types and depths, baseline and progressive JPEG, flat and
// run-length Radiance scanlines, XML with each kind of node the reader meets, NSGML with
// every element that builds, COLLADA scenes with every primitive element, animation,
// light, camera and texture the importer reads, glTF files in JSON and GLB with every
// buffer place, primitive mode, accessor layout, material texture and node transform, and Cg sources with each construct the Cg
// layer rewrites.
#include "core/Exception.h"
#include "core/Managed.h"
#include "io/Stream.h"
#include "utils/ProbeProxy.h"
#include "utils/loaders/NgmWriter.h"
#include "utils/studio/SyncData.h"

#include "support/ColladaWriter.h"
#include "support/GltfWriter.h"
#include "support/ImageFixtures.h"
#include "support/MemoryFileSystem.h"
#include "support/MemoryStream.h"
#include "support/NgmBytes.h"
#include "support/MorphedQuad.h"
#include "support/SkinnedStrip.h"
#include "support/TempFolder.h"
#include "support/TrueTypeFile.h"
#include "support/VorbisEncoder.h"
#include "support/WavFile.h"

#include "writers/ZipWriter.h"

#include "GltfFiles.h"
#include "NsgLibrary.h"


#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using Bytes = std::vector<uint8_t>;

namespace seed_writer_detail {

std::filesystem::path root;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const std::filesystem::path folder = root / target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write the seed " + (folder / name).string());
}

// NGM: every version field by field, and what the engine's writer makes of its content.
void NgmSeeds()
{
    using Testing::NgmBytes;
    NgmBytes v100;
    v100.Magic("NGM100").Int(3).Int(1).Word("POSITION").Int(3).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})
        .Word("triangles").Int(3).UInt32s({0, 1, 2});
    Seed("ngm", "v100.ngm", v100.bytes);

    NgmBytes v101;
    v101.Magic("NGM101").Int(2).Int(3)
        .Word("POSITION").Word("float").Word("none").Int(2).Floats({0, 1, 2, 3})
        .Word("NORMAL").Word("short").Word("normalize").Int(1).UInt16s({1, 0xFFFF})
        .Word("TEXCOORD0").Word("byte").Word("scale_and_bias").Float(0.5f).Float(-1.0f).Int(1).UInt8s({7, 200})
        .Word("lines").Word("short").Int(2).UInt16s({0, 1});
    Seed("ngm", "v101.ngm", v101.bytes);

    NgmBytes v102;
    v102.Magic("NGM102").Int(2).Int(1).Word("N_TANGENT").Word("int8").Word("none").Int(4).UInt8s({1, 2, 3, 4, 5, 6, 7, 8})
        .Word("triangles").Word("int32").Int(3).UInt32s({0, 1, 1});
    Seed("ngm", "v102.ngm", v102.bytes);

    Loaders::NgmData data;
    data.version = 200;
    data.vertexCount = 3;
    Loaders::NgmAttribute position;
    position.semantic = 0;
    position.components = 3;
    const float corners[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    position.data.SetSize(sizeof corners);
    std::memcpy(position.data.Data(), corners, sizeof corners);
    data.attributes.Add(position);
    Loaders::NgmAttribute weight;
    weight.semantic = 1;
    weight.type = Graphics::DataTypeShort;
    weight.scaleAndBias = true;
    weight.scale = 2.0f;
    weight.bias = 0.5f;
    weight.components = 1;
    const uint16_t weights[] = {1, 2, 3};
    weight.data.SetSize(sizeof weights);
    std::memcpy(weight.data.Data(), weights, sizeof weights);
    data.attributes.Add(weight);
    data.indexSize = 2;
    data.indexCount = 5;
    const uint16_t indices[] = {0, 1, 2, 0, 1};
    data.indices.SetSize(sizeof indices);
    std::memcpy(data.indices.Data(), indices, sizeof indices);
    data.subMeshes.Add(SubMesh{0, 3, 0, 2, Graphics::PrimitiveTriangles});
    data.subMeshes.Add(SubMesh{3, 2, 0, 1, Graphics::PrimitiveLines});
    Managed<Testing::MemoryStream> file(new Testing::MemoryStream());
    Loaders::WriteNgm(file.Get(), data);
    Seed("ngm", "v200.ngm", file->bytes);
}

// WAV: each sample format the reader accepts, one with a chunk to skip (of odd size, so
// with a pad byte) and one in the extensible format.
void WavSeeds()
{
    auto pattern = [](size_t bytes) {
        Bytes data;
        for (size_t i = 0; i < bytes; ++i)
            data.push_back(static_cast<uint8_t>(i * 37 + 11));
        return data;
    };
    struct Format {
        const char* name;
        uint16_t tag, channels, bits;
    };
    for (const Format& f : {Format{"u8-mono.wav", 1, 1, 8}, Format{"s16-stereo.wav", 1, 2, 16},
                            Format{"s24-stereo.wav", 1, 2, 24}, Format{"s32-mono.wav", 1, 1, 32},
                            Format{"float-stereo.wav", 3, 2, 32}}) {
        Testing::Wav wav;
        wav.tag = f.tag;
        wav.channels = f.channels;
        wav.bits = f.bits;
        wav.rate = 22050;
        wav.data = pattern(static_cast<size_t>(16 * f.channels * f.bits / 8));
        Seed("wav", f.name, wav.Build());
    }

    Testing::Wav skipped;
    skipped.chunksBeforeData.push_back({"LIST", pattern(7)});
    skipped.data = pattern(32);
    Seed("wav", "list-chunk.wav", skipped.Build());

    // WAVE_FORMAT_EXTENSIBLE: valid bits, channel mask and the PCM sub-format's GUID.
    Testing::Wav extensible;
    extensible.tag = 0xFFFE;
    extensible.bits = 24;
    extensible.formatExtra = {22, 0, 24, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    extensible.data = pattern(24);
    Seed("wav", "extensible.wav", extensible.Build());
}

// Ogg Vorbis: short tones with small pages (many pages for few bytes), and a chained
// stream whose second link has another channel count.
void OggSeeds()
{
    auto tone = [](int frames, int channels) {
        std::vector<float> samples;
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples.push_back(0.3f * std::sin(static_cast<float>(i) * (0.05f + 0.02f * c)));
        return samples;
    };
    const Bytes mono = Testing::EncodeVorbis(tone(2000, 1), 1, 8000, 0.0f, 256);
    const Bytes stereo = Testing::EncodeVorbis(tone(1500, 2), 2, 11025, 0.1f, 512);
    Seed("ogg", "mono.ogg", mono);
    Seed("ogg", "stereo.ogg", stereo);
    Bytes chained = stereo;
    chained.insert(chained.end(), mono.begin(), mono.end());
    Seed("ogg", "chained.ogg", chained);
}

// Zip: the zip writer the tests use: stored and deflated entries with folder and
// mixed-case names, an empty entry, and an archive whose entry carries Zip64 fields.
void ZipSeeds()
{
    auto make = [](const std::vector<Writers::ZipEntry>& entries, bool zip64) {
        Testing::TempFolder temp;
        Writers::WriteZip(temp / "seed.zip", entries, {{}, zip64});
        const std::string bytes = temp.Read("seed.zip");
        return Bytes(bytes.begin(), bytes.end());
    };
    std::string repeated;
    for (int i = 0; i < 40; ++i)
        repeated += "line " + std::to_string(i % 7) + " of the notes\n";
    Seed("zip", "mixed.zip", make({{"readme.txt", "Hello from the archive\n", false},
                                   {"data/Notes.TXT", repeated, true},
                                   {"empty", "", false}},
                                  false));
    Seed("zip", "zip64.zip", make({{"big.bin", repeated, true}, {"small.txt", "abc", false}}, true));
}

// Sync data: saved by the engine, a small set and one with every interpolation, an empty
// slot, a group without blocks and probes bound to several tracks.
void SyncSeeds()
{
    using namespace Utils::Studio;
    auto save = [](SyncData& sync) {
        Managed<Testing::MemoryFileSystem> disk(new Testing::MemoryFileSystem());
        sync.Save(disk.Get());
        return (*disk)["syncdata.bin"];
    };
    Managed<ProbeProxy> probes(new ProbeProxy());

    Managed<SyncData> small(new SyncData(probes.Get()));
    const int x = small->AddTrack("x");
    TrackGroup* one = small->GetTrackGroup(small->AddTrackGroup("G"));
    one->AddTrack(small->GetTrack(x));
    small->GetBlock(small->CreateBlock(0, 16, one))->GetPattern(0)->SetKey(Key{1, 0.0f, 1.0f, 0});
    small->BindProbe(x, probes->GetProbe("camera.x"));
    Seed("syncdata", "small.bin", save(*small));

    Managed<SyncData> full(new SyncData(probes.Get()));
    const int a = full->AddTrack("fade");
    const int b = full->AddTrack("camera.zoom");
    const int c = full->AddTrack("flash");
    TrackGroup* scene = full->GetTrackGroup(full->AddTrackGroup("scene"));
    scene->AddTrack(full->GetTrack(a));
    scene->AddTrack(full->GetTrack(b));
    TrackGroup* effects = full->GetTrackGroup(full->AddTrackGroup("effects"));
    effects->AddTrack(full->GetTrack(c));
    full->AddTrackGroup("unused");
    Block* intro = full->GetBlock(full->CreateBlock(0, 64, scene));
    intro->GetPattern(0)->SetKey(Key{InterpolationStep, 0.0f, 1.0f, 0});
    intro->GetPattern(0)->SetKey(Key{InterpolationLinear, 1.0f, 0.5f, 16});
    intro->GetPattern(0)->SetKey(Key{InterpolationCosine, 0.5f, 0.0f, 48});
    intro->GetPattern(1)->SetKey(Key{InterpolationCosine, 2.0f, 2.0f, 8});
    full->DeleteBlock(full->CreateBlock(32, 8, effects));
    Block* strobe = full->GetBlock(full->CreateBlock(48, 32, effects));
    strobe->GetPattern(0)->SetKey(Key{InterpolationStep, 1.0f, 0.0f, 4});
    full->BindProbe(a, probes->GetProbe("post.fade"));
    full->BindProbe(b, probes->GetProbe("camera.zoom"));
    full->BindProbe(c, probes->GetProbe("post.fade"));
    full->BindProbe(c, probes->GetProbe("post.flash"));
    Seed("syncdata", "full.bin", save(*full));
}


// TGA: each image type (true colour, grey, mapped, and their run-length forms), several
// depths and the top-left origin, as the TGA tests write them.
void TgaSeeds()
{
    auto file = [](uint8_t type, uint8_t depth, uint16_t width, uint16_t height, Bytes pixels) {
        Testing::TgaFile tga;
        tga.imageType = type;
        tga.depth = depth;
        tga.width = width;
        tga.height = height;
        tga.pixels = std::move(pixels);
        return tga;
    };
    auto mapped = [&](uint8_t type, uint8_t mapBits, Bytes map, Bytes pixels) {
        Testing::TgaFile tga = file(type, 8, 2, 1, std::move(pixels));
        tga.mapType = 1;
        tga.mapBits = mapBits;
        tga.mapLength = static_cast<uint16_t>(map.size() / ((mapBits + 7) / 8));
        tga.map = std::move(map);
        return tga;
    };
    Seed("tga", "rgb24.tga", file(2, 24, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).Build());
    Testing::TgaFile top = file(2, 32, 2, 1, {0x30, 0x20, 0x10, 0x80, 3, 2, 1, 0});
    top.descriptor = 0x28;
    top.id = {'s', 'e', 'e', 'd'};
    Seed("tga", "rgba32-top.tga", top.Build());
    Seed("tga", "rgb15.tga", file(2, 15, 2, 1, {0x00, 0x7C, 0xE0, 0x03}).Build());
    Seed("tga", "grey-alpha.tga", file(3, 16, 2, 1, {0x9A, 0x40, 0x10, 0xFF}).Build());
    Seed("tga", "mapped.tga", mapped(1, 24, {0, 0, 0xFF, 0xFF, 0, 0}, {1, 0}).Build());
    Seed("tga", "rle-rgb.tga", file(10, 24, 2, 2, {0x81, 3, 2, 1, 0x01, 6, 5, 4, 9, 8, 7}).Build());
    Seed("tga", "rle-grey.tga", file(11, 8, 2, 1, {0x81, 0x33}).Build());
    Seed("tga", "rle-mapped.tga", mapped(9, 16, {0x00, 0x7C, 0x1F, 0x00}, {0x00, 1, 0x80, 0}).Build());
}

// PNG: libpng's writer, through the image tests' fixture, for each colour type, a palette
// with transparency, 16-bit and 1-bit samples and an interlaced file.
void PngSeeds()
{
    auto image = [](int width, int height, int colourType, int bitDepth, size_t bytesPerRow) {
        Testing::PngImage png;
        png.width = width;
        png.height = height;
        png.colourType = colourType;
        png.bitDepth = bitDepth;
        for (size_t i = 0; i < bytesPerRow * static_cast<size_t>(height); ++i)
            png.rows.push_back(static_cast<uint8_t>(i * 29 + 3));
        return png;
    };
    Seed("png", "rgb.png", Testing::EncodePng(image(4, 3, PNG_COLOR_TYPE_RGB, 8, 12)));
    Seed("png", "rgba16.png", Testing::EncodePng(image(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, 16)));
    Seed("png", "grey1.png", Testing::EncodePng(image(9, 2, PNG_COLOR_TYPE_GRAY, 1, 2)));
    Seed("png", "grey-alpha.png", Testing::EncodePng(image(3, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, 6)));
    Testing::PngImage palette = image(4, 2, PNG_COLOR_TYPE_PALETTE, 2, 1);
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    palette.transparency = {0, 128};
    Seed("png", "palette.png", Testing::EncodePng(palette));
    Testing::PngImage interlaced = image(9, 9, PNG_COLOR_TYPE_RGB, 8, 27);
    interlaced.interlaced = true;
    Seed("png", "interlaced.png", Testing::EncodePng(interlaced));
}

// JPEG: libjpeg's compressor, through the image tests' fixture: grey, colour, CMYK (which
// the reader refuses), progressive and with optimised tables.
void JpegSeeds()
{
    auto pixels = [](int width, int height, int components) {
        Bytes bytes;
        for (int i = 0; i < width * height * components; ++i)
            bytes.push_back(static_cast<uint8_t>((i * 7) ^ (i / 13)));
        return bytes;
    };
    Seed("jpeg", "grey.jpg", Testing::EncodeJpeg(8, 8, 1, pixels(8, 8, 1), 75));
    Seed("jpeg", "rgb.jpg", Testing::EncodeJpeg(16, 8, 3, pixels(16, 8, 3), 50));
    Seed("jpeg", "cmyk.jpg", Testing::EncodeJpeg(8, 8, 4, pixels(8, 8, 4), 50));
    Seed("jpeg", "progressive.jpg", Testing::EncodeJpeg(16, 16, 3, pixels(16, 16, 3), 60, true));
    Seed("jpeg", "optimized.jpg", Testing::EncodeJpeg(8, 16, 1, pixels(8, 16, 1), 90, false, true));
}

// Radiance HDR: flat scanlines, the old repeat form, run-length scanlines, and a header of
// every kind of line, as the HDR tests write them.
void HdrSeeds()
{
    Seed("hdr", "flat.hdr", Testing::HdrFile(3, 2, {10, 20, 30, 130, 40, 50, 60, 131, 10, 20, 30, 130,
                                                    40, 50, 60, 131, 40, 50, 60, 131, 10, 20, 30, 130}));
    Seed("hdr", "repeat.hdr", Testing::HdrFile(10, 1, {40, 50, 60, 131, 10, 20, 30, 130, 1, 1, 1, 8}));
    Seed("hdr", "rle.hdr", Testing::HdrFile(8, 2, {2, 2, 0, 8, 0x88, 16, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0x83, 16, 5, 9, 9, 9,
                                                   9, 9, 0x88, 128, 2, 2, 0, 8, 0x88, 1, 0x88, 2, 0x88, 3, 0x84, 4, 0x84, 5}));
    Seed("hdr", "header.hdr", Testing::HdrFile(1, 1, {1, 2, 3, 4},
                                               "#?RADIANCE\nEXPOSURE=1.0\n#comment\nFORMAT=32-bit_rle_rgbe\nGAMMA=2.2\n\n"));
}

// XML: written here, each with something the reader must resolve or skip.
void XmlSeeds()
{
    auto text = [](const std::string& document) { return Bytes(document.begin(), document.end()); };
    Seed("xml", "scene.xml", text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<!-- a scene -->\n"
                                  "<scene name=\"intro\" length=\"64\">\n"
                                  "  <camera id=\"main\" fov=\"60\"/>\n"
                                  "  <mesh file=\"ship.ngm\">  spinning\t ship  <material/></mesh>\n"
                                  "  <?engine hint?>\n"
                                  "</scene>\n"));
    Seed("xml", "entities.xml", text("<notes a=\"&lt;&amp;&gt;\" b='&#65;&#x42;'>&quot;x&apos;<![CDATA[<raw & text>]]></notes>"));
    Seed("xml", "doctype.xml", text("<!DOCTYPE layout [<!ELEMENT layout ANY>]>\n<layout><row><cell/><cell>1</cell></row><row/></layout>"));
}

// Studio layouts: a container of placed windows, and the elements the loader refuses.
void GuiLayoutSeeds()
{
    auto text = [](const std::string& document) { return Bytes(document.begin(), document.end()); };
    Seed("gui_layout", "windows.xml", text("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                           "<studio_root >\n"
                                           "  <widget pos=\"(120, 40)\" size=\"(300, 200)\" />\n"
                                           "  <widget size=\"(-5, 99999)\" />\n"
                                           "  <studio_root><widget pos=\"(1,2)\"/></studio_root>\n"
                                           "</studio_root>\n"));
    Seed("gui_layout", "refused.xml", text("<studio_root><widget pos=\"(1)\"/><probe_monitor><watch probe=\"a\"/></probe_monitor></studio_root>"));
    Seed("gui_layout", "marks.xml", text("<studio_root><tracker pos=\"(60, 60)\"/><loop end=\"128\" start=\"96\"/>"
                                         "<bookmark time=\"100\"/><bookmark time=\"300\"/></studio_root>"));
    Seed("gui_layout", "marks-refused.xml", text("<studio_root><loop start=\"9\" end=\"3\"/><bookmark time=\"-1\"/></studio_root>"));
}

// NSG: a library of each record kind, written field by field, the bare header, and keyed
// controllers.
void NsgSeeds()
{
    Seed("nsg", "library.nsg", Fuzzing::NsgLibrary());
    Testing::NgmBytes header;
    header.Magic("NSG200");
    Seed("nsg", "empty.nsg", header.bytes);
    // Keyed controllers: a rotation of two quaternion keys, and Bezier keys with a segment each.
    Testing::NgmBytes keyed;
    keyed.Magic("NSG200");
    keyed.Word("KeyedController200").Word("turn").Int(4).Int(1).Int(1).Int(2);
    keyed.Float(0).Floats({0, 0, 0, 1}).Float(1).Floats({0, 0, 0.7071f, 0.7071f});
    keyed.Word("KeyedController200").Word("ease").Int(1).Int(3).Int(0).Int(2);
    keyed.Float(0).Int(3).Floats({0, 0, 0, 0.5f, 1}).Float(2).Int(1).Floats({1.5f, 2, 4, 2, 4});
    Seed("nsg", "keyed.nsg", keyed.bytes);
    // The library's triangle with morph targets: two of positions, one of them with normals.
    Testing::NgmBytes morphed;
    morphed.bytes = Fuzzing::NsgLibrary();
    morphed.Word("MorphTargets200").Word("tri").Int(3).Int(3).Int(2);
    morphed.Floats({0, 0, 0, 0, 0, 0, 0, 1, 0}).Floats({1, 0, 0, 0, 0, 0, 0, 0, 0});
    morphed.Floats({0, 0, 0, 0, 0, 0, 0, 0, 0}).Floats({0.5f, 0, 0, 0, 0, 0, 0, 0, 0});
    Seed("nsg", "morphed.nsg", morphed.bytes);
}

// COLLADA: a small scene from the tests' writer (a textured cube, a sphere, a light and an
// animation), and by hand the shapes of primitives, a matrix channel, a camera, a skinned
// instance, the same scene in UTF-16, and .zae archives with and without textures inside.
void ColladaSeeds()
{
    auto text = [](const std::string& document) { return Bytes(document.begin(), document.end()); };
    Testing::ColladaWriter writer;
    writer.AddImage("checker", "maps/checker%20board.png");
    writer.AddTextureEffect("checker-fx", "checker");
    writer.AddMaterial("checker-m", "checker-fx");
    writer.AddColorEffect("red-fx", "phong", "diffuse", {1, 0, 0});
    writer.AddMaterial("red-m", "red-fx");
    writer.AddMesh(Testing::CubeMesh("cube", 0.5f));
    writer.AddMesh(Testing::SphereMesh("ball", 1.0f, 3, 4));
    writer.AddDirectionalLight("sun", {1, 1, 0.5f});
    writer.AddLinearAnimation("spin", "box/turn.ANGLE", {0, 1, 2}, {0, 90, 180}, 1);
    writer.AddNode("<node id=\"lamp\"><instance_light url=\"#sun\"/></node>");
    writer.AddNode("<node id=\"box\" name=\"box\"><rotate sid=\"turn\">0 0 1 0</rotate>" +
                   Testing::ColladaWriter::Instance("cube", "checker-m") +
                   "<node id=\"moon\"><scale>0.5 0.5 0.5</scale>" + Testing::ColladaWriter::Instance("ball", "red-m") +
                   "</node></node>");
    const std::string scene = writer.Text();
    Seed("collada", "scene.dae", text(scene));
    // Number lists as exporters write them, long enough to be read in blocks.
    Seed("numbers", "floats.txt", text("0 -0 1 -1.5 0.70710677 -0.123456789 1e-05 -4.371139e-08 3.4028235e38 .5 5. 0,25 NaN "
                                       "-INF 12345678.9 0.000000000000001 123456789012345\n\t99.125 -1234.5678 0.1 0.2 0.3"));
    Seed("numbers", "ints.txt", text("0 1 2 3 4 5 6 7 8 9 10 100 1000 10000 100000 1000000 10000000 100000000 1000000000 "
                                     "2147483647 -2147483648 007 +5 251501 251501 251501\n251000 251000 251000 12 13 14"));

    const std::string square =
        "<source id=\"p\"><float_array id=\"pa\" count=\"12\">0 0 0 1 0 0 1 1 0 0 1 0</float_array><technique_common>"
        "<accessor source=\"#pa\" count=\"4\" stride=\"3\"/></technique_common></source>"
        "<source id=\"n\"><float_array id=\"na\" count=\"3\">0 0 1</float_array><technique_common>"
        "<accessor source=\"#na\" count=\"1\" stride=\"3\"/></technique_common></source>"
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>";
    const std::string inputs = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                               "<input semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/>";
    Seed("collada", "primitives.dae", text(
        "<?xml version=\"1.0\"?><COLLADA version=\"1.4.1\"><library_geometries><geometry id=\"g\"><mesh>" + square +
        "<polylist count=\"1\">" + inputs + "<vcount>4</vcount><p>0 0 1 0 2 0 3 0</p></polylist>"
        "<polygons count=\"1\">" + inputs + "<p>0 0 1 0 2 0</p></polygons>"
        "<tristrips count=\"1\">" + inputs + "<p>0 0 1 0 3 0 2 0</p></tristrips>"
        "<trifans count=\"1\">" + inputs + "<p>0 0 1 0 2 0 3 0</p></trifans>"
        "<lines count=\"1\">" + inputs + "<p>0 0 1 0</p></lines></mesh></geometry></library_geometries>"
        "<library_cameras><camera id=\"c\"><optics><technique_common><perspective><xfov sid=\"fov\">45</xfov>"
        "<aspect_ratio>1,5</aspect_ratio><znear>0.1</znear><zfar>500</zfar></perspective></technique_common></optics>"
        "<extra><technique profile=\"x\"><target>#m</target></technique></extra></camera></library_cameras>"
        "<library_controllers><controller id=\"k\"><skin source=\"#g\"><bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"
        "</bind_shape_matrix><source id=\"j\"><Name_array id=\"ja\" count=\"1\">bone</Name_array></source>"
        "<joints><input semantic=\"JOINT\" source=\"#j\"/></joints><vertex_weights count=\"1\">"
        "<input semantic=\"JOINT\" source=\"#j\" offset=\"0\"/><vcount>1</vcount><v>0 0</v></vertex_weights></skin>"
        "</controller></library_controllers>"
        "<library_animations><animation><source id=\"t\"><float_array id=\"ta\" count=\"2\">0 1</float_array>"
        "</source><source id=\"o\"><float_array id=\"oa\" count=\"32\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "
        "1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1</float_array><technique_common><accessor source=\"#oa\" count=\"2\" "
        "stride=\"16\"/></technique_common></source><source id=\"i\"><Name_array id=\"ia\" count=\"1\">BEZIER"
        "</Name_array></source><sampler id=\"s\"><input semantic=\"INPUT\" source=\"#t\"/><input semantic=\"OUTPUT\" "
        "source=\"#o\"/><input semantic=\"INTERPOLATION\" source=\"#i\"/></sampler><channel source=\"#s\" "
        "target=\"m/x\"/><channel source=\"#s\" target=\"m/x(0)(3)\"/></animation></library_animations>"
        "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"m\"><matrix sid=\"x\">1 0 0 1 0 1 0 2 0 0 1 3 0 0 0 1"
        "</matrix><instance_camera url=\"#c\"/><instance_geometry url=\"#g\"/></node><node>"
        "<instance_controller url=\"#k\"/></node></visual_scene></library_visual_scenes></COLLADA>"));

    // Instanced nodes (one leading back to itself), a lookat, a mesh of two materials, curves
    // with tangents of time and value, float material values, a morph, a Y-up centimetre asset
    // and a camera given by yfov.
    Seed("collada", "exporters.dae", text(
        "<?xml version=\"1.0\"?><COLLADA version=\"1.4.1\"><asset><unit meter=\"0.01\"/><up_axis>Y_UP</up_axis>"
        "</asset><library_effects><effect id=\"e\"><profile_COMMON><technique sid=\"t\"><phong><shininess><float>20"
        "</float></shininess><transparent opaque=\"RGB_ZERO\"><color>0.5 0.5 0.5 1</color></transparent><transparency>"
        "<float>0.5</float></transparency></phong></technique></profile_COMMON></effect></library_effects>"
        "<library_materials><material id=\"m\"><instance_effect url=\"#e\"/></material></library_materials>"
        "<library_geometries><geometry id=\"g\"><mesh>" + square +
        "<triangles count=\"1\" material=\"a\">" + inputs + "<p>0 0 1 0 2 0</p></triangles>"
        "<triangles count=\"1\" material=\"b\">" + inputs + "<p>0 0 2 0 3 0</p></triangles></mesh></geometry>"
        "</library_geometries><library_controllers><controller id=\"mo\"><morph source=\"#g\"/></controller>"
        "</library_controllers><library_cameras><camera id=\"c\"><optics><technique_common><perspective><yfov>40"
        "</yfov><aspect_ratio>2</aspect_ratio></perspective></technique_common></optics></camera></library_cameras>"
        "<library_animations><animation><source id=\"t\"><float_array id=\"ta\" count=\"3\">0 1 2</float_array>"
        "</source><source id=\"o\"><float_array id=\"oa\" count=\"3\">0 5 1</float_array></source>"
        "<source id=\"it\"><float_array id=\"ita\" count=\"6\">0 0 0.7 5 1.6 1</float_array><technique_common>"
        "<accessor source=\"#ita\" count=\"3\" stride=\"2\"/></technique_common></source>"
        "<source id=\"ot\"><float_array id=\"ota\" count=\"6\">0.3 1 1.3 5 2 1</float_array><technique_common>"
        "<accessor source=\"#ota\" count=\"3\" stride=\"2\"/></technique_common></source>"
        "<source id=\"i\"><Name_array id=\"ia\" count=\"3\">BEZIER HERMITE STEP</Name_array></source>"
        "<sampler id=\"s\"><input semantic=\"INPUT\" source=\"#t\"/><input semantic=\"OUTPUT\" source=\"#o\"/>"
        "<input semantic=\"IN_TANGENT\" source=\"#it\"/><input semantic=\"OUT_TANGENT\" source=\"#ot\"/>"
        "<input semantic=\"INTERPOLATION\" source=\"#i\"/></sampler><channel source=\"#s\" target=\"lib/t.Y\"/>"
        "</animation></library_animations><library_nodes><node id=\"lib\"><translate sid=\"t\">0 0 0</translate>"
        "<instance_geometry url=\"#g\"><bind_material><technique_common><instance_material symbol=\"b\" "
        "target=\"#m\"/></technique_common></bind_material></instance_geometry><instance_node url=\"#lib\"/></node>"
        "</library_nodes><library_visual_scenes><visual_scene id=\"vs\"><node id=\"eye\"><lookat>0 -5 2 0 0 0 0 0 1"
        "</lookat><instance_camera url=\"#c\"/></node><node><instance_node url=\"#lib\"/><instance_node "
        "url=\"#lib\"/><instance_controller url=\"#mo\"/></node></visual_scene></library_visual_scenes>"
        "<scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>"));

    Bytes utf16 = {0xFF, 0xFE};
    for (char c : scene)
        utf16.insert(utf16.end(), {uint8_t(c), 0});
    Seed("collada", "utf16.dae", utf16);

    // A skin of two joints found below its instance's skeleton, with weights through a source,
    // and the same skin over a morph of its mesh.
    Seed("collada", "skinned.dae", text(Testing::SkinnedStrip::ColladaFile()));
    Seed("collada", "skinned-morphed.dae", text(Testing::SkinnedStrip::ColladaFile(true)));

    // A morph of a quad by two target meshes, both weights animated by one channel, and the
    // same as displacements (RELATIVE) with a channel a weight addressed after the controller.
    Seed("collada", "morphed.dae", text(Testing::MorphedQuad::ColladaFile("NORMALIZED")));
    Seed("collada", "morphed-relative.dae", text(Testing::MorphedQuad::ColladaFile("RELATIVE")));

    // The scene in a .zae archive, a folder down and named by the manifest (the target names an
    // input that starts as a zip does scene.zae).
    Testing::TempFolder temp;
    Writers::WriteZip(temp / "scene.zae", {{"manifest.xml", "<dae_root>./models/my%20scene.dae</dae_root>", false},
                                           {"models/my scene.dae", scene, true}});
    Seed("collada", "archive.zae", text(temp.Read("scene.zae")));

    // An archive that holds its textures: one beside the document (stored), one a folder up
    // through "..", deflated, and one the archive lacks, looked for beside it.
    Testing::ColladaWriter archived;
    archived.AddImage("near", "maps/red.png");
    archived.AddImage("far", "../shared/red.png");
    archived.AddImage("gone", "maps/gone.png");
    archived.AddTextureEffect("near-fx", "near");
    archived.AddTextureEffect("far-fx", "far");
    archived.AddTextureEffect("gone-fx", "gone");
    for (const char* name : {"near", "far", "gone"})
        archived.AddMaterial(std::string(name) + "-m", std::string(name) + "-fx");
    archived.AddMesh(Testing::CubeMesh("cube", 0.5f));
    archived.AddNode("<node id=\"a\">" + Testing::ColladaWriter::Instance("cube", "near-m") + "</node>");
    archived.AddNode("<node id=\"b\">" + Testing::ColladaWriter::Instance("cube", "far-m") + "</node>");
    archived.AddNode("<node id=\"c\">" + Testing::ColladaWriter::Instance("cube", "gone-m") + "</node>");
    const Bytes red = Testing::EncodePngRgb(2, 1, Bytes{255, 0, 0, 255, 0, 0});
    const std::string redText(red.begin(), red.end());
    Writers::WriteZip(temp / "textured.zae", {{"manifest.xml", "<dae_root>./models/ship.dae</dae_root>", false},
                                              {"models/ship.dae", archived.Text(), true},
                                              {"models/maps/red.png", redText, false},
                                              {"shared/red.png", redText, true}});
    Seed("collada", "textured-archive.zae", text(temp.Read("textured.zae")));
}

// glTF: the tests' quad with its buffer embedded, in a GLB and beside the document; primitives
// of every mode over strided, normalized and sparse accessors; materials with an embedded, a
// binary-chunk and an external image; and a node tree with matrix and TRS transforms.
void GltfSeeds()
{
    using Testing::GltfWriter;
    auto text = [](const std::string& document) { return Bytes(document.begin(), document.end()); };
    auto files = [](const std::vector<Bytes>& parts) { return Fuzzing::JoinGltfFiles(parts); };
    const GltfWriter quad = Testing::QuadWriter();
    Seed("gltf", "quad.gltf", text(quad.Json(GltfWriter::Embedded)));
    Seed("gltf", "quad.glb", quad.Glb());
    Seed("gltf", "external.gltf", files({text(quad.Json(GltfWriter::External, "scene.bin")), quad.Binary()}));

    GltfWriter modes;
    const int interleaved = modes.AddBufferView(
        GltfWriter::Bytes({0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1}), "\"byteStride\": 24");
    const int sparseIndices = modes.AddBufferView({1, 0});
    const int sparseValues = modes.AddBufferView(GltfWriter::Bytes({2, 2, 0}));
    const int positions = modes.AddAccessor(interleaved, 5126, 4, "VEC3",
        "\"sparse\": {\"count\": 1, \"indices\": {\"bufferView\": " + std::to_string(sparseIndices) +
        ", \"componentType\": 5123}, \"values\": {\"bufferView\": " + std::to_string(sparseValues) + "}}");
    const int normals = modes.AddAccessor(interleaved, 5126, 4, "VEC3", "\"byteOffset\": 12");
    const int colours = modes.AddAccessor(modes.AddBufferView({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 9}),
                                          5121, 4, "VEC4", "\"normalized\": true");
    const int uvs = modes.AddAccessor(modes.AddBufferView({0, 0, 255, 127, 255, 127, 0, 0}), 5122, 4, "VEC2",
                                      "\"normalized\": true");
    const int weights = modes.AddFloats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    const int joints = modes.AddAccessor(modes.AddBufferView({0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}), 5121, 4,
                                         "VEC4");
    const std::string attributes = "{\"POSITION\": " + std::to_string(positions) + ", \"NORMAL\": " +
                                   std::to_string(normals) + ", \"COLOR_0\": " + std::to_string(colours) +
                                   ", \"TEXCOORD_0\": " + std::to_string(uvs) + ", \"WEIGHTS_0\": " +
                                   std::to_string(weights) + ", \"JOINTS_0\": " + std::to_string(joints) + "}";
    const int bytes = modes.AddIndices({0, 1, 2, 2, 1, 3}, 1);
    const int words = modes.AddIndices({0, 1, 2, 3}, 4);
    std::string primitives;
    for (int mode = 0; mode <= 6; ++mode)
        primitives += std::string(mode ? ", " : "") + "{\"mode\": " + std::to_string(mode) + ", \"attributes\": " +
                      attributes + (mode == 4 ? ", \"indices\": " + std::to_string(bytes) : "") +
                      (mode == 5 ? ", \"indices\": " + std::to_string(words) : "") + "}";
    modes.Add("meshes", "{\"primitives\": [" + primitives + "]}");
    modes.Add("nodes", "{\"mesh\": 0}");
    Seed("gltf", "modes.glb", modes.Glb());

    const Bytes png = Testing::EncodePngRgb(2, 2, Bytes(12, 128));
    GltfWriter textured = Testing::QuadWriter("0");
    textured.Add("images", "{\"uri\": \"data:image/png;base64," + GltfWriter::Base64(png) + "\"}");
    textured.Add("images", "{\"bufferView\": " + std::to_string(textured.AddBufferView(png)) +
                               ", \"mimeType\": \"image/png\"}");
    textured.Add("images", R"({"uri": "image.png"})");
    for (int i = 0; i < 3; ++i)
        textured.Add("textures", "{\"source\": " + std::to_string(i) + "}");
    textured.Add("materials", R"({"pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0.5, 1],
        "baseColorTexture": {"index": 0, "extensions": {"KHR_texture_transform": {"offset": [0.5, 0],
        "rotation": 1, "scale": [2, 2], "texCoord": 0}}}, "metallicRoughnessTexture": {"index": 1, "texCoord": 1},
        "metallicFactor": 0.5},
        "normalTexture": {"index": 2, "scale": 2}, "occlusionTexture": {"index": 0}, "emissiveTexture": {"index": 1},
        "emissiveFactor": [1, 1, 0], "alphaMode": "MASK", "alphaCutoff": 0.3, "doubleSided": true})");
    Seed("gltf", "textured.gltf", files({text(textured.Json(GltfWriter::External, "scene.bin")), textured.Binary(), png}));

    GltfWriter tree = Testing::QuadWriter();
    tree.Add("nodes", R"({"name": "arm", "translation": [1, 2, 3], "rotation": [0, 0, 0.7071, 0.7071],
        "scale": [2, 2, 2], "children": [2]})");
    tree.Add("nodes", R"({"name": "hand", "mesh": 0, "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1]})");
    tree.Add("scenes", R"({"name": "second", "nodes": [1]})");
    tree.Set("scene", "1");
    Seed("gltf", "tree.gltf", text(tree.Json(GltfWriter::Embedded)));

    GltfWriter animated = Testing::QuadWriter();
    const int times = animated.AddFloats({0, 1, 2}, "SCALAR");
    const int moves = animated.AddFloats({0, 0, 0, 1, 0, 0, 1, 1, 0}, "VEC3");
    const int turns = animated.AddFloats({0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, -1}, "VEC4");
    const int curve = animated.AddFloats({0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 2, 2, 2, 0, 1, 0, 0, 0, 1, 3, 3, 3, 0, 0, 0},
                                         "VEC3");
    const std::string input = "\"input\": " + std::to_string(times);
    animated.Add("animations", "{\"samplers\": [{" + input + ", \"output\": " + std::to_string(moves) + "}, {" +
                                   input + ", \"output\": " + std::to_string(turns) +
                                   ", \"interpolation\": \"STEP\"}, {" + input + ", \"output\": " +
                                   std::to_string(turns) + "}, {" + input + ", \"output\": " + std::to_string(curve) +
                                   ", \"interpolation\": \"CUBICSPLINE\"}], \"channels\": ["
                                   "{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"translation\"}}, "
                                   "{\"sampler\": 1, \"target\": {\"node\": 1, \"path\": \"rotation\"}}, "
                                   "{\"sampler\": 2, \"target\": {\"node\": 0, \"path\": \"rotation\"}}, "
                                   "{\"sampler\": 3, \"target\": {\"node\": 0, \"path\": \"scale\"}}]}");
    animated.Add("cameras", R"({"type": "perspective", "perspective": {"yfov": 0.8, "aspectRatio": 1.5, "znear": 0.1}})");
    animated.Add("cameras", R"({"type": "orthographic", "orthographic": {"xmag": 2, "ymag": 1, "znear": 1, "zfar": 9}})");
    animated.Set("extensions", R"({"KHR_lights_punctual": {"lights": [{"type": "spot", "color": [1, 1, 0],
        "intensity": 3, "range": 10, "spot": {"innerConeAngle": 0.2, "outerConeAngle": 0.5}},
        {"type": "point"}, {"type": "directional"}]}})");
    animated.Add("nodes", R"({"camera": 0, "rotation": [0, 0.7071, 0, 0.7071],
        "extensions": {"KHR_lights_punctual": {"light": 0}}, "children": [2]})");
    animated.Add("nodes", R"({"camera": 1, "extensions": {"KHR_lights_punctual": {"light": 1}}})");
    animated.Set("scenes", R"([{"nodes": [0, 1]}])");
    Seed("gltf", "animated.glb", animated.Glb());

    // A skin of two joints with inverse binds, joints as bytes and a rotation channel on one.
    Seed("gltf", "skinned.glb", Testing::SkinnedStrip::GltfFile().Glb());
    Seed("gltf", "skinned-morphed.glb", Testing::SkinnedStrip::GltfFile(true).Glb());

    // Morph targets with position and normal deltas, mesh and node weights and a weights channel.
    Testing::GltfWriter morphed = Testing::MorphedQuad::GltfFile(", \"weights\": [0.5, 0]", ", \"weights\": [0, 1]");
    Testing::MorphedQuad::AnimateWeights(morphed, {0, 1}, {0, 0, 1, 0.5f});
    Seed("gltf", "morphed.glb", morphed.Glb());
}

// NSGML: a scene of every top-level element and every node kind that builds, over the library
// the target keeps beside the document, and a node tree on its own.
void NsgmlSeeds()
{
    auto text = [](const std::string& document) { return Bytes(document.begin(), document.end()); };
    Seed("nsgml", "scene.nsgml",
         text("<scene>\n"
              "  <import desc=\"library.nsg\"/>\n"
              "  <linear_controller id=\"spin\" components=\"4\">\n"
              "    <key time=\"0\" value=\"0, 0, 1, 0\"/><key time=\"1\" value=\"(0, 0, 1, 180)\"/>\n"
              "  </linear_controller>\n"
              "  <composite_controller id=\"both\" components=\"3\">\n"
              "    <comp value=\"pos\" comp=\"2\"/><comp value=\"0.5\"/><comp value=\"mix\" comp=\"1\"/>\n"
              "  </composite_controller>\n"
              "  <material id=\"m\"><diffuse value=\"1, 0.5, 0\" tex=\"t.png\"/><shininess tex=\"t.png\" comp=\"a\"/></material>\n"
              "  <name value=\"root\">\n"
              "    <time value=\"2\"><rotate value=\"spin\"><translate value=\"both\"><scale value=\"2\">\n"
              "      <apply_material id=\"m\"><draw_geometry id=\"tri\"/></apply_material>\n"
              "    </scale></translate></rotate></time>\n"
              "    <matrix value=\"1, 0, 0, 0, 0, 1\"/><solid/><scene desc=\"library.nsg\"/>\n"
              "    <light type=\"spot\" color=\"1, 1, 1\" falloff_angle=\"30\"/>\n"
              "    <camera xfov=\"60\" aspect=\"1.5\" znear=\"0.1\" zfar=\"100\" up=\"0, 1, 0\"/>\n"
              "    <shape type=\"box\" min=\"(-1, -1, -1)\" max=\"(1, 1, 1)\" bounds=\"drawable, light\"/>\n"
              "    <shape type=\"sphere\" position=\"0, 0, 0\" radius=\"2\" bounds=\"camera\"/>\n"
              "    <transparency value=\"0.5\"/><emission value=\"0, 1\"/><normal tex=\"t.png\"/>\n"
              "  </name>\n"
              "</scene>\n"));
    Seed("nsgml", "tree.nsgml",
         text("<name value=\"n\"><translate value=\"1, 2, 3\"><light type=\"ambient\"/></translate>"
              "<reflectivity value=\"1\" comp=\"n\"/><specular/></name>"));
    Seed("nsgml", "skeleton.nsgml",
         text("<name value=\"n\"><bone id=\"a\"><translate value=\"0, 1, 0\"><bone id=\"b\"/></translate></bone>"
              "<skeleton bones=\"a b\" inverse_binds=\"1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, "
              "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1\" bind_shape=\"2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, "
              "0, 0, 1\"><solid/></skeleton></name>"));
    Seed("nsgml", "morph.nsgml",
         text("<scene><import desc=\"library.nsg\"/><name value=\"n\"><morph targets=\"2\" weights=\"mix\">"
              "<draw_geometry id=\"tri\"/></morph><morph targets=\"3\" weights=\"0.5, 1\"/></name></scene>"));
}

// Fonts: Debian's DejaVu faces (fonts-dejavu-core), the outline format demos use most, and a
// TrueType face of a few hundred bytes, which the fuzzer runs through thousands of times
// faster than the whole faces.
void FontSeeds()
{
    Seed("font", "triangle.ttf", Testing::TrueTypeTriangle().Build());
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf"}) {
        std::ifstream file(std::string("/usr/share/fonts/truetype/dejavu/") + name, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (bytes.empty())
            throw std::runtime_error(std::string("cannot read ") + name + " of fonts-dejavu-core");
        Seed("font", name, bytes);
    }
}

// Cg sources: written here, each with a construct the Cg layer rewrites before compiling.
void CgSeeds()
{
    auto text = [](const std::string& source) { return Bytes(source.begin(), source.end()); };
    Seed("cg", "entry.cg", text("struct Lut { sampler2D tex; float2 size; };\n"
                                "float4 tint = float4(1, 0, 0, 1);\n"
                                "void brighten() { tint.g += 0.5; }\n"
                                "float4 psMain(uniform Lut lut, in sampler2D s : TEXUNIT0, float2 uv : TEXCOORD0) : COLOR\n"
                                "{\n    brighten();\n    return tex2D(lut.tex, uv * lut.size) * tint + tex2D(s, uv);\n}\n"));
    Seed("cg", "state.cg", text("#ifdef SKINNED extra words\nfloat3x4 bones[2];\n#else SKINNED\n#endif SKINNED\n"
                                "float4 unused() { return undeclared; }\n"
                                "float4 psMain(float4 p : TEXCOORD0) : COLOR {\n"
                                "    float3 k[2] = {1, 0, 0, 0, 1, 0};\n    float w[2] = float[](0.5, 0.5);\n"
                                "    return mul(glstate.matrix.inverse.mvp, p) + mul(glstate.matrix.transpose.modelview[0], p)"
                                " + float4(k[0] * w[0] + k[1] * w[1], fract(mod(p.x, 2.0)));\n}\n"));
    Seed("cg", "include.cg", text("#include \"common.cg\"\nfloat4 psMain() : COLOR { return Tint(); }\n"));
}

// Rocket command streams: the track count, the piece size, then the editor's commands.
void RocketSeeds()
{
    auto word = [](Bytes& out, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(value >> shift));
    };
    Bytes stream = {2, 3};
    for (uint32_t track : {0u, 1u}) {
        stream.push_back(0);  // SET_KEY
        word(stream, track);
        word(stream, 16 * (track + 1));
        word(stream, 0x3f800000u);  // 1.0f
        stream.push_back(uint8_t(track + 1));
    }
    stream.push_back(1);  // DELETE_KEY
    word(stream, 0);
    word(stream, 16);
    for (uint8_t byte : {3, 0, 0, 1, 0, 4, 1, 4, 0, 5})  // SET_ROW 256, PAUSE, PLAY, SAVE_TRACKS
        stream.push_back(byte);
    Seed("rocket", "commands.bin", stream);
    stream[1] = 255;
    Seed("rocket", "whole.bin", stream);
}

// Sync editors' projects: keys of every interpolation, and a name to escape.
void RocketProjectSeeds()
{
    const std::string project = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<sync rows=\"1000\"><tracks>"
                                "<track name=\"camera:pos.x\"><key row=\"0\" value=\"0.5\" interpolation=\"0\"/>"
                                "<key row=\"8\" value=\"-1\" interpolation=\"1\"/><key row=\"16\" value=\"2\" "
                                "interpolation=\"2\"/><key row=\"24\" value=\"3e-3\" interpolation=\"3\"/></track>"
                                "<track name=\"floor:glow &amp;\"/></tracks></sync>\n";
    Seed("rocket_project", "project.rocket", Bytes(project.begin(), project.end()));
}

}  // namespace seed_writer_detail

using namespace seed_writer_detail;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    root = argv[1];
    try {
        NgmSeeds();
        WavSeeds();
        OggSeeds();
        ZipSeeds();
        SyncSeeds();
        TgaSeeds();
        PngSeeds();
        JpegSeeds();
        HdrSeeds();
        XmlSeeds();
        GuiLayoutSeeds();
        NsgSeeds();
        NsgmlSeeds();
        FontSeeds();
        ColladaSeeds();
        GltfSeeds();
        CgSeeds();
        RocketSeeds();
        RocketProjectSeeds();
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", error.GetMessage().CStr());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
