/*
 * Builds a demo's procedural meshes (box, sphere, cylinder, cone, grid) and writes a scene
 * description out as COLLADA text. Each Make function fills a MeshData through AddVertex and
 * AddQuad, so a vertex's index is its position in the arrays when it was added. WriteCollada then
 * adds to one ColladaWriter the texture image, an effect and a material per palette colour, the
 * meshes, two lights, each part's animations and finally the scene nodes. Nodes and animations
 * share the names "part<i>", and parts pick materials as "mat<index>".
 */
#include "ColladaScene.h"

#include <cmath>

namespace demogen {

using Nimbrel::Writers::ColladaWriter;

namespace collada_scene_detail {

constexpr float kPi = 3.14159265358979f;
// The animations' keys span the whole presentation.
constexpr float kAnimationSeconds = 144.0f;

// Appends 3 position, 3 normal and 2 uv floats, keeping the three arrays in step vertex by vertex.
void AddVertex(MeshData& mesh, float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    mesh.positions.insert(mesh.positions.end(), {x, y, z});
    mesh.normals.insert(mesh.normals.end(), {nx, ny, nz});
    mesh.uvs.insert(mesh.uvs.end(), {u, v});
}

// Derived from positions alone, which holds only while every vertex goes through AddVertex.
unsigned VertexCount(const MeshData& mesh) { return static_cast<unsigned>(mesh.positions.size() / 3); }

// Splits quad a, b, c, d into triangles a-b-c and a-c-d, keeping the winding of the corner order.
void AddQuad(MeshData& mesh, unsigned a, unsigned b, unsigned c, unsigned d)
{
    mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
}

}  // namespace collada_scene_detail

using namespace collada_scene_detail;

MeshData MakeBox()
{
    MeshData mesh;
    mesh.id = "box";
    // One face per axis direction, four vertices each so every face has its own normal.
    const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : faces) {
        // Two edge directions u, w along the other axes, with u × w = n.
        float u[3] = {n[2], n[0], n[1]};
        // w is n × u. Since u is n's components rotated one place, it is perpendicular to n; for n
        // = (1,0,0), u = (0,1,0) and w = (0,0,1).
        float w[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
        const unsigned first = VertexCount(mesh);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        // A position is 0.5·(n + c0·u + c1·w), so the box spans -0.5..0.5 on each axis. For n =
        // (1,0,0) and corner (-1,-1) this gives (0.5,-0.5,-0.5) with uv (0,0).
        for (const auto& c : corners)
            AddVertex(mesh, 0.5f * (n[0] + c[0] * u[0] + c[1] * w[0]), 0.5f * (n[1] + c[0] * u[1] + c[1] * w[1]),
                      0.5f * (n[2] + c[0] * u[2] + c[1] * w[2]), n[0], n[1], n[2], 0.5f * (c[0] + 1), 0.5f * (c[1] + 1));
        // The corners run counterclockwise in (u, w), and u × w = n, so each face winds outward.
        AddQuad(mesh, first, first + 1, first + 2, first + 3);
    }
    return mesh;
}

MeshData MakeSphere(int slices, int stacks)
{
    MeshData mesh;
    mesh.id = "sphere";
    // Builds a (stacks+1) by (slices+1) grid with the seam column repeated so u reaches 1. j = 0
    // is the pole at z = -1, and on this unit sphere each normal equals its position.
    for (int j = 0; j <= stacks; ++j) {
        const float theta = kPi * j / stacks;
        for (int i = 0; i <= slices; ++i) {
            const float phi = 2 * kPi * i / slices;
            const float x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi), z = -std::cos(theta);
            AddVertex(mesh, x, y, z, x, y, z, float(i) / slices, float(j) / stacks);
        }
    }
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            // a is the quad's corner in a row of slices+1 vertices. With slices = 4, a = 0 gives
            // quad 0, 1, 6, 5.
            const unsigned a = j * (slices + 1) + i;
            AddQuad(mesh, a, a + 1, a + slices + 2, a + slices + 1);
        }
    return mesh;
}

MeshData MakeCylinder(int slices)
{
    MeshData mesh;
    mesh.id = "cylinder";
    // Unit radius, height 1: vertex 2i is on the bottom ring and 2i+1 on the top, both with radial
    // normals.
    for (int i = 0; i <= slices; ++i) {
        const float phi = 2 * kPi * i / slices, x = std::cos(phi), y = std::sin(phi);
        AddVertex(mesh, x, y, 0, x, y, 0, float(i) / slices, 0);
        AddVertex(mesh, x, y, 1, x, y, 0, float(i) / slices, 1);
    }
    for (int i = 0; i < slices; ++i)
        AddQuad(mesh, 2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1);
    // Each cap gets its own centre and ring copies with an axial normal, so the rim stays a hard
    // edge. The bottom cap's winding is reversed so it faces -z.
    for (int cap = 0; cap < 2; ++cap) {
        const float z = float(cap), nz = cap ? 1.0f : -1.0f;
        const unsigned centre = VertexCount(mesh);
        AddVertex(mesh, 0, 0, z, 0, 0, nz, 0.5f, 0.5f);
        for (int i = 0; i <= slices; ++i) {
            const float phi = 2 * kPi * i / slices, x = std::cos(phi), y = std::sin(phi);
            AddVertex(mesh, x, y, z, 0, 0, nz, 0.5f + 0.5f * x, 0.5f + 0.5f * y);
        }
        for (int i = 0; i < slices; ++i) {
            const unsigned a = centre + 1 + i, b = a + 1;
            if (cap)
                mesh.indices.insert(mesh.indices.end(), {centre, a, b});
            else
                mesh.indices.insert(mesh.indices.end(), {centre, b, a});
        }
    }
    return mesh;
}

MeshData MakeCone(int slices)
{
    MeshData mesh;
    mesh.id = "cone";
    // For radius 1 and height 1, (cos φ, sin φ, 1)/√2 is the unit side normal at 45° to the axis.
    const float slope = 1 / std::sqrt(2.0f);
    for (int i = 0; i < slices; ++i) {
        const float phi0 = 2 * kPi * i / slices, phi1 = 2 * kPi * (i + 1) / slices, mid = 0.5f * (phi0 + phi1);
        // Each slice is its own triangle, so the apex takes the normal of that slice's middle
        // angle.
        const unsigned first = VertexCount(mesh);
        AddVertex(mesh, std::cos(phi0), std::sin(phi0), 0, slope * std::cos(phi0), slope * std::sin(phi0), slope,
                  float(i) / slices, 0);
        AddVertex(mesh, std::cos(phi1), std::sin(phi1), 0, slope * std::cos(phi1), slope * std::sin(phi1), slope,
                  float(i + 1) / slices, 0);
        AddVertex(mesh, 0, 0, 1, slope * std::cos(mid), slope * std::sin(mid), slope, (i + 0.5f) / slices, 1);
        mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2});
    }
    const unsigned centre = VertexCount(mesh);
    AddVertex(mesh, 0, 0, 0, 0, 0, -1, 0.5f, 0.5f);
    for (int i = 0; i <= slices; ++i) {
        const float phi = 2 * kPi * i / slices;
        AddVertex(mesh, std::cos(phi), std::sin(phi), 0, 0, 0, -1, 0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi));
    }
    // The base fan winds centre, i+1, i, the reverse of the side, so it faces -z.
    for (int i = 0; i < slices; ++i)
        mesh.indices.insert(mesh.indices.end(), {centre, centre + 2 + unsigned(i), centre + 1 + unsigned(i)});
    return mesh;
}

MeshData MakeGrid(int cells, float size)
{
    MeshData mesh;
    mesh.id = "grid";
    // The grid is centred on the origin and size wide. uv is the cell index over 4, so the texture
    // repeats every four cells.
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
            AddVertex(mesh, size * (float(i) / cells - 0.5f), size * (float(j) / cells - 0.5f), 0, 0, 0, 1,
                      float(i) / 4, float(j) / 4);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const unsigned a = j * (cells + 1) + i;
            AddQuad(mesh, a, a + 1, a + cells + 2, a + cells + 1);
        }
    return mesh;
}

std::string WriteCollada(const SceneDescription& scene, const std::string& texture)
{
    ColladaWriter writer(5);
    writer.SetAuthoringTool("demogen");
    writer.SetSceneName(scene.name);
    writer.AddImage("pattern", texture);
    // One specular colour, built once, is shared by every effect.
    const std::string specular = writer.Numbers({scene.specular, scene.specular, scene.specular, 1});
    // Effect fx<m> and material mat<m> come from palette entry m; a part's material index selects
    // among them.
    for (size_t m = 0; m < scene.palette.size(); ++m) {
        const Colour& c = scene.palette[m];
        writer.AddEffect("fx" + std::to_string(m),
                         "<phong><diffuse><color sid=\"diffuse\">" + writer.Numbers({c.r, c.g, c.b, 1}) +
                             "</color></diffuse><specular><color sid=\"specular\">" + specular +
                             "</color></specular><shininess><float>24</float></shininess>"
                             "<reflective><texture texture=\"sampler\" texcoord=\"uv\"/></reflective></phong>",
                         "pattern");
        writer.AddMaterial("mat" + std::to_string(m), "fx" + std::to_string(m));
    }
    for (const MeshData& mesh : scene.meshes)
        writer.AddMesh(mesh);
    writer.AddLight("sun", "<directional><color>" + writer.Numbers({scene.light.r, scene.light.g, scene.light.b}) +
                               "</color></directional>");
    writer.AddLight("lamp", "<point><color>1 0.9 0.8</color><constant_attenuation>1</constant_attenuation>"
                            "<linear_attenuation>0.002</linear_attenuation></point>");

    for (size_t i = 0; i < scene.parts.size(); ++i) {
        const Part& part = scene.parts[i];
        const std::string node = "part" + std::to_string(i);
        // Two keys give a steady turn: spinSeconds 36 adds 360 × 144 / 36 = 1440 degrees, that is
        // four turns.
        if (part.spinSeconds > 0)
            writer.AddLinearAnimation(node + "-spin", node + "/rotate.ANGLE", {0, kAnimationSeconds},
                                      {part.angle, part.angle + 360 * kAnimationSeconds / part.spinSeconds}, 1);
        if (part.bobHeight > 0) {
            std::vector<float> times, heights;
            // Keys at each whole second from 0 to 144 (145 keys) alternate the base height and
            // base + bobHeight, so the part rises and falls every two seconds.
            for (int s = 0; s <= int(kAnimationSeconds); ++s) {
                times.push_back(float(s));
                heights.push_back(part.position[2] + (s % 2 ? part.bobHeight : 0));
            }
            writer.AddLinearAnimation(node + "-bob", node + "/translate.Z", times, heights, 1);
        }
    }

    // The light nodes come before the parts; the lamp sits 150 up the z axis.
    writer.AddNode("<node id=\"sun-node\"><instance_light url=\"#sun\"/></node>");
    writer.AddNode("<node id=\"lamp-node\"><translate sid=\"translate\">0 0 150</translate>"
                   "<instance_light url=\"#lamp\"/></node>");
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        const Part& part = scene.parts[i];
        const std::string node = "part" + std::to_string(i);
        // The node id and the sids "translate" and "rotate" are what the animation targets
        // "part<i>/rotate.ANGLE" and "part<i>/translate.Z" name.
        writer.AddNode("<node id=\"" + node + "\" name=\"" + node + "\"><translate sid=\"translate\">" +
                       writer.Numbers({part.position[0], part.position[1], part.position[2]}) +
                       "</translate><rotate sid=\"rotate\">" +
                       writer.Numbers({part.axis[0], part.axis[1], part.axis[2], part.angle}) +
                       "</rotate><scale sid=\"scale\">" + writer.Numbers({part.scale[0], part.scale[1], part.scale[2]}) +
                       "</scale>" + ColladaWriter::Instance(part.mesh, "mat" + std::to_string(part.material)) +
                       "</node>");
    }
    return writer.Text();
}

}  // namespace demogen
