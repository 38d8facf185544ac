#pragma once
// ColladaWriter: the one place that writes COLLADA 1.4 documents, for the demo's content
// generator, the tests, the benchmarks and the fuzz seeds: meshes with positions, normals and
// texture coordinates, effects, materials, images, lights, linear animations, skin controllers
// and the node markup of one visual scene. Effects, lights and nodes are markup written by the caller, with
// helpers for the common ones, so a test can write a file that lies as easily as one that does
// not. The same calls give the same bytes.
//
//     ColladaWriter writer;
//     writer.AddMesh(mesh);
//     writer.AddColorEffect("red", "lambert", "diffuse", {1, 0, 0});
//     writer.AddMaterial("red-m", "red");
//     writer.AddNode("<node id=\"n\">" + ColladaWriter::Instance("box", "red-m") + "</node>");
//     std::string text = writer.Text();

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Nimbrel::Writers {

struct ColladaMesh {
    std::string id;
    std::vector<float> positions;  // x y z
    std::vector<float> normals;    // x y z
    std::vector<float> uvs;        // u v
    // Corners of the triangles, counter-clockwise seen from outside: three indices each, into
    // the positions, the normals and the texture coordinates, each input at an index offset of
    // its own, as exporters write them.
    std::vector<std::array<int, 3>> corners;
    // Or, when `corners` is empty, one index a corner into all three, as one vertex input.
    std::vector<unsigned> indices;
};

class ColladaWriter {
public:
    // Numbers are written as the shortest text that reads back as the same float, or, with
    // `significantDigits` > 0, rounded to that many digits (so tiny values print as 0).
    explicit ColladaWriter(int significantDigits = 0) : digits(significantDigits) {}

    void SetAuthoringTool(const std::string& name) { tool = name; }
    void SetSceneName(const std::string& name) { sceneName = name; }

    void AddMesh(const ColladaMesh& mesh);
    void AddImage(const std::string& id, const std::string& file);
    // An effect of the common profile with the technique's markup (`<phong>...</phong>`).
    // With an `image`, the profile holds a surface of it and a sampler named "sampler".
    void AddEffect(const std::string& id, const std::string& technique, const std::string& image = "");
    // `model` is constant, lambert, phong or blinn; `parameter` the colour's element (diffuse,
    // emission, ...).
    void AddColorEffect(const std::string& id, const std::string& model, const std::string& parameter,
                        const std::array<float, 3>& color);
    // A lambert effect whose diffuse colour is the image, through a surface and a sampler.
    void AddTextureEffect(const std::string& id, const std::string& image);
    void AddMaterial(const std::string& id, const std::string& effect);
    // A light with the markup of its common technique (`<point>...</point>`).
    void AddLight(const std::string& id, const std::string& technique);
    // A directional light of the colour.
    void AddDirectionalLight(const std::string& id, const std::array<float, 3>& color);
    // A linear animation of one sampler `id` driving `target` ("node/sid.X"): a key at each
    // time, `stride` values each.
    void AddLinearAnimation(const std::string& id, const std::string& target, const std::vector<float>& times,
                            const std::vector<float>& values, int stride);
    // A skin controller `id` of the mesh `mesh`: its joints by sid, each joint's inverse bind
    // matrix (16 values, row-major as COLLADA writes matrices) and, for each vertex of the mesh's
    // positions, its (joint, weight) pairs. The bind-shape matrix is the identity.
    void AddSkin(const std::string& id, const std::string& mesh, const std::vector<std::string>& joints,
                 const std::vector<float>& inverseBinds,
                 const std::vector<std::vector<std::pair<int, float>>>& influences);
    // A node element of the visual scene, markup as written.
    void AddNode(const std::string& node);
    std::string Text() const;

    // Numbers as this writer prints them, separated by spaces.
    std::string Numbers(const std::vector<float>& values) const;

    // An instance_geometry of the mesh bound to the material ("" for none).
    static std::string Instance(const std::string& mesh, const std::string& material);
    // An instance_controller of the skin whose joints lie below the node `skeleton`, bound to
    // the material ("" for none).
    static std::string InstanceSkin(const std::string& skin, const std::string& skeleton, const std::string& material);

private:
    void AppendNumbers(std::string& out, const std::vector<float>& values) const;
    std::string FloatSource(const std::string& id, const std::vector<float>& values, int components) const;

    int digits;
    std::string tool;
    std::string sceneName = "scene";
    std::string images, effects, materials, geometries, controllers, animations, lights, nodes;
};

}  // namespace Nimbrel::Writers
