/*
 * Builds a COLLADA 1.4.1 document as text. Each Add method appends the XML for one item to the
 * string of its library: geometries, effects, materials, controllers, animations, lights or scene
 * nodes. Instance and InstanceSkin only return fragments, which a caller places inside the node
 * XML it passes to AddNode. Text assembles the document from whatever has been added so far, and
 * it can be called at any time. Every float array goes through AppendNumbers, so `digits` sets the
 * precision of the whole document. Ids are written as given, and every reference is made by adding
 * "#" in front of an id.
 */
#include "writers/ColladaWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Nimbrel::Writers {

// Separates values with spaces and starts a new line before every twelfth value, at indices 12, 24
// and so on.
void ColladaWriter::AppendNumbers(std::string& out, const std::vector<float>& values) const
{
    char number[32];
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += i % 12 ? ' ' : '\n';
        // With a positive `digits`, prints `digits` significant digits through %g. Otherwise
        // to_chars writes the shortest text that reads back as the same float.
        if (digits > 0) {
            // Values too small for the digits print as 0, never as "-0" or "1e-07".
            float value = values[i];
            // The cut-off is half a unit at 10^-digits. With 6 digits, anything below 5e-7 in
            // magnitude, -0 included, is set to +0 and prints as "0".
            if (std::fabs(value) < 0.5f * std::pow(10.0f, -float(digits)))
                value = 0;
            std::snprintf(number, sizeof number, "%.*g", digits, static_cast<double>(value));
            out += number;
        } else {
            const std::to_chars_result end = std::to_chars(number, number + sizeof number, values[i]);
            out.append(number, end.ptr);
        }
    }
}

// Convenience form of AppendNumbers that returns a new string.
std::string ColladaWriter::Numbers(const std::vector<float>& values) const
{
    std::string out;
    AppendNumbers(out, values);
    return out;
}

// A float source of `components` values an item.
std::string ColladaWriter::FloatSource(const std::string& id, const std::vector<float>& values, int components) const
{
    // The array count is the number of floats, while the accessor count is the number of items.
    // For example, 9 positions with 3 components give count="9" and an accessor count="3".
    std::string out = "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" +
                      std::to_string(values.size()) + "\">";
    AppendNumbers(out, values);
    out += "</float_array><technique_common><accessor source=\"#" + id + "-array\" count=\"" +
           std::to_string(values.size() / size_t(components)) + "\" stride=\"" + std::to_string(components) + "\">";
    static const char* const xyzw[] = {"X", "Y", "Z", "W"};
    static const char* const st[] = {"S", "T"};
    // Two-component sources name their params S and T; all others use X, Y, Z and W, with at most
    // four params written.
    const char* const* names = components == 2 ? st : xyzw;
    for (int c = 0; c < components && c < 4; ++c)
        out += std::string("<param name=\"") + names[c] + "\" type=\"float\"/>";
    return out + "</accessor></technique_common></source>\n";
}

void ColladaWriter::AddMesh(const ColladaMesh& mesh)
{
    // Appends to the geometries library. Positions, normals and UVs each become a source with ids
    // derived from the mesh id.
    std::string& out = geometries;
    const std::string& id = mesh.id;
    out += "<geometry id=\"" + id + "\" name=\"" + id + "\"><mesh>\n";
    out += FloatSource(id + "-positions", mesh.positions, 3);
    out += FloatSource(id + "-normals", mesh.normals, 3);
    out += FloatSource(id + "-uvs", mesh.uvs, 2);
    const std::string normals = "<input semantic=\"NORMAL\" source=\"#" + id + "-normals\"";
    const std::string uvs = "<input semantic=\"TEXCOORD\" source=\"#" + id + "-uvs\"";
    out += "<vertices id=\"" + id + "-vertices\"><input semantic=\"POSITION\" source=\"#" + id + "-positions\"/>";
    // With no corners, normals and UVs join the positions in <vertices>, so one index in `indices`
    // picks all three and the triangle count is indices.size()/3.
    const bool shared = mesh.corners.empty();
    if (shared)
        out += normals + "/>" + uvs + "/>";
    const size_t triangles = shared ? mesh.indices.size() / 3 : mesh.corners.size() / 3;
    out += "</vertices>\n<triangles count=\"" + std::to_string(triangles) + "\">";
    out += "<input semantic=\"VERTEX\" source=\"#" + id + "-vertices\" offset=\"0\"/>";
    // With corners, each corner carries three indices at offsets 0, 1 and 2 (position, normal,
    // UV). Three corners make a triangle, so 6 corners give count="2".
    if (!shared)
        out += normals + " offset=\"1\"/>" + uvs + " offset=\"2\" set=\"0\"/>";
    out += "<p>";
    // Sixteen characters hold any unsigned value in decimal.
    char number[16];
    // Breaks the <p> list onto a new line every 24 numbers. In the corner case that is every 8
    // corners, because the index runs as 3*i+k.
    auto append = [&](size_t i, unsigned value) {
        if (i)
            out += i % 24 ? ' ' : '\n';
        const std::to_chars_result end = std::to_chars(number, number + sizeof number, value);
        out.append(number, end.ptr);
    };
    if (shared)
        for (size_t i = 0; i < mesh.indices.size(); ++i)
            append(i, mesh.indices[i]);
    else
        for (size_t i = 0; i < mesh.corners.size(); ++i)
            for (size_t k = 0; k < 3; ++k)
                append(3 * i + k, static_cast<unsigned>(mesh.corners[i][k]));
    out += "</p></triangles>\n</mesh></geometry>\n";
}

void ColladaWriter::AddImage(const std::string& id, const std::string& file)
{
    // The file name is written into init_from as given.
    images += "<image id=\"" + id + "\"><init_from>" + file + "</init_from></image>\n";
}

void ColladaWriter::AddEffect(const std::string& id, const std::string& technique, const std::string& image)
{
    effects += "<effect id=\"" + id + "\"><profile_COMMON>";
    // A texture effect declares a surface over the image and a sampler named "sampler" reading it;
    // AddTextureEffect's technique refers to that sampler by name.
    if (!image.empty())
        effects += "<newparam sid=\"surface\"><surface type=\"2D\"><init_from>" + image +
                   "</init_from></surface></newparam>"
                   "<newparam sid=\"sampler\"><sampler2D><source>surface</source></sampler2D></newparam>";
    effects += "<technique sid=\"common\">" + technique + "</technique></profile_COMMON></effect>\n";
}

void ColladaWriter::AddColorEffect(const std::string& id, const std::string& model, const std::string& parameter,
                                   const std::array<float, 3>& color)
{
    // Alpha is always written as 1. For example, model "phong" and parameter "diffuse" give
    // <phong><diffuse><color sid="diffuse">r g b 1</color></diffuse></phong>.
    AddEffect(id, "<" + model + "><" + parameter + "><color sid=\"" + parameter + "\">" +
                      Numbers({color[0], color[1], color[2], 1}) + "</color></" + parameter + "></" + model + ">");
}

void ColladaWriter::AddTextureEffect(const std::string& id, const std::string& image)
{
    // The texture is read through the texcoord set called "UVSET0", and the image id becomes the
    // surface's init_from.
    AddEffect(id, "<lambert><diffuse><texture texture=\"sampler\" texcoord=\"UVSET0\"/></diffuse></lambert>", image);
}

void ColladaWriter::AddMaterial(const std::string& id, const std::string& effect)
{
    // The effect argument is an effect id, and the material refers to it as "#" + effect.
    materials += "<material id=\"" + id + "\" name=\"" + id + "\"><instance_effect url=\"#" + effect +
                 "\"/></material>\n";
}

void ColladaWriter::AddLight(const std::string& id, const std::string& technique)
{
    // The technique text is placed unchanged inside technique_common.
    lights += "<light id=\"" + id + "\"><technique_common>" + technique + "</technique_common></light>\n";
}

void ColladaWriter::AddDirectionalLight(const std::string& id, const std::array<float, 3>& color)
{
    // Unlike effect colours, a light colour has only three components.
    AddLight(id, "<directional><color sid=\"color\">" + Numbers({color[0], color[1], color[2]}) +
                     "</color></directional>");
}

void ColladaWriter::AddLinearAnimation(const std::string& id, const std::string& target,
                                       const std::vector<float>& times, const std::vector<float>& values, int stride)
{
    // Every key is LINEAR, so 3 keys give "LINEAR LINEAR LINEAR".
    std::string interpolation;
    for (size_t i = 0; i < times.size(); ++i)
        interpolation += i ? " LINEAR" : "LINEAR";
    const std::string keys = std::to_string(times.size());
    // The sampler takes the bare id and the animation takes id + "-animation", so the two never
    // share an id. The channel points at the sampler and drives `target`. `values` holds `stride`
    // floats per key.
    animations += "<animation id=\"" + id + "-animation\">\n" + FloatSource(id + "-input", times, 1) +
                  FloatSource(id + "-output", values, stride) + "<source id=\"" + id +
                  "-interpolation\"><Name_array id=\"" + id + "-interpolation-array\" count=\"" + keys + "\">" +
                  interpolation + "</Name_array><technique_common><accessor source=\"#" + id +
                  "-interpolation-array\" count=\"" + keys +
                  "\" stride=\"1\"><param name=\"INTERPOLATION\" type=\"name\"/></accessor></technique_common></source>\n"
                  "<sampler id=\"" + id + "\"><input semantic=\"INPUT\" source=\"#" + id + "-input\"/>"
                  "<input semantic=\"OUTPUT\" source=\"#" + id + "-output\"/><input semantic=\"INTERPOLATION\" source=\"#" +
                  id + "-interpolation\"/></sampler><channel source=\"#" + id + "\" target=\"" + target +
                  "\"/></animation>\n";
}

void ColladaWriter::AddSkin(const std::string& id, const std::string& mesh, const std::vector<std::string>& joints,
                            const std::vector<float>& inverseBinds,
                            const std::vector<std::vector<std::pair<int, float>>>& influences)
{
    // The names and the per-vertex counts are joined with single spaces.
    std::string names, counts, pairs;
    for (const std::string& joint : joints)
        names += (names.empty() ? "" : " ") + joint;
    std::vector<float> weights;
    // All weights are gathered into one shared array, and each pair is written as a joint index
    // and the weight's index in that array. For example, influences {{(0,0.7),(1,0.3)},{(1,1)}}
    // give vcount "2 1", v "0 0 1 1 1 2" and weights "0.7 0.3 1".
    for (const std::vector<std::pair<int, float>>& vertex : influences) {
        counts += (counts.empty() ? "" : " ") + std::to_string(vertex.size());
        for (const std::pair<int, float>& influence : vertex) {
            pairs += (pairs.empty() ? "" : " ") + std::to_string(influence.first) + " " +
                     std::to_string(weights.size());
            weights.push_back(influence.second);
        }
    }
    const std::string jointCount = std::to_string(joints.size());
    std::string& out = controllers;
    // The bind shape matrix is always the identity, and the skin refers to the mesh by geometry
    // id.
    out += "<controller id=\"" + id + "\"><skin source=\"#" + mesh + "\">\n"
           "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>\n"
           "<source id=\"" + id + "-joints\"><Name_array id=\"" + id + "-joints-array\" count=\"" + jointCount +
           "\">" + names + "</Name_array><technique_common><accessor source=\"#" + id + "-joints-array\" count=\"" +
           jointCount +
           "\" stride=\"1\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>\n";
    out += "<source id=\"" + id + "-binds\"><float_array id=\"" + id + "-binds-array\" count=\"" +
           std::to_string(inverseBinds.size()) + "\">";
    AppendNumbers(out, inverseBinds);
    // The accessor reads 16 floats per joint for jointCount joints, so inverseBinds holds one 4x4
    // matrix per joint, in the order of `joints`.
    out += "</float_array><technique_common><accessor source=\"#" + id + "-binds-array\" count=\"" + jointCount +
           "\" stride=\"16\"><param name=\"TRANSFORM\" type=\"float4x4\"/></accessor></technique_common></source>\n";
    out += FloatSource(id + "-weights", weights, 1);
    out += "<joints><input semantic=\"JOINT\" source=\"#" + id + "-joints\"/><input semantic=\"INV_BIND_MATRIX\" "
           "source=\"#" + id + "-binds\"/></joints>\n<vertex_weights count=\"" + std::to_string(influences.size()) +
           "\"><input semantic=\"JOINT\" source=\"#" + id + "-joints\" offset=\"0\"/><input semantic=\"WEIGHT\" "
           "source=\"#" + id + "-weights\" offset=\"1\"/>\n<vcount>" + counts + "</vcount>\n<v>" + pairs +
           "</v></vertex_weights></skin></controller>\n";
}

void ColladaWriter::AddNode(const std::string& node)
{
    // Nodes are kept as given, one per line, and they become the visual scene's contents in the
    // order they were added.
    nodes += node + "\n";
}

std::string ColladaWriter::Instance(const std::string& mesh, const std::string& material)
{
    // When a material is given, it is bound with the same id as both its symbol and its target.
    std::string out = "<instance_geometry url=\"#" + mesh + "\">";
    if (!material.empty())
        out += "<bind_material><technique_common><instance_material symbol=\"" + material + "\" target=\"#" + material +
               "\"/></technique_common></bind_material>";
    return out + "</instance_geometry>";
}

std::string ColladaWriter::InstanceSkin(const std::string& skin, const std::string& skeleton,
                                       const std::string& material)
{
    // The skin is instanced with `skeleton` as its root joint node, and the material binding works
    // as in Instance.
    std::string out = "<instance_controller url=\"#" + skin + "\"><skeleton>#" + skeleton + "</skeleton>";
    if (!material.empty())
        out += "<bind_material><technique_common><instance_material symbol=\"" + material + "\" target=\"#" + material +
               "\"/></technique_common></bind_material>";
    return out + "</instance_controller>";
}

std::string ColladaWriter::Text() const
{
    // An empty library is left out entirely instead of being written as an empty element.
    auto library = [](const char* name, const std::string& content) {
        return content.empty() ? std::string() : "<" + std::string(name) + ">\n" + content + "</" + name + ">\n";
    };
    // The contributor block is written only when `tool` is not empty.
    const std::string contributor =
        tool.empty() ? "" : "<contributor><authoring_tool>" + tool + "</authoring_tool></contributor>";
    // The asset always states metres and Z_UP. Libraries follow in a fixed order, then the visual
    // scene named `sceneName`, which the closing <scene> element instantiates.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset>" + contributor + "<unit name=\"meter\" meter=\"1\"/><up_axis>Z_UP</up_axis></asset>\n" +
           library("library_images", images) + library("library_effects", effects) +
           library("library_materials", materials) + library("library_geometries", geometries) +
           library("library_controllers", controllers) + library("library_animations", animations) +
           library("library_lights", lights) +
           "<library_visual_scenes><visual_scene id=\"" + sceneName + "\" name=\"" + sceneName + "\">\n" + nodes +
           "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#" + sceneName +
           "\"/></scene>\n</COLLADA>\n";
}

}  // namespace Nimbrel::Writers
