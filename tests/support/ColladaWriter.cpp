/*
 * Builds COLLADA documents for tests. CubeMesh and SphereMesh fill a ColladaMesh with flat
 * position, normal and uv arrays plus triangle corners, each corner a triple of indices into those
 * three arrays. The scene functions register images, effects, materials, meshes, lights,
 * animations and nodes on one ColladaWriter and return its text. Nodes and animations refer to
 * earlier entries by id, so each id used in a node string must match one added before Text is
 * called.
 */
#include "support/ColladaWriter.h"

#include <cmath>
#include <string>

namespace Nimbrel::Testing {

ColladaMesh CubeMesh(const std::string& id, float half)
{
    ColladaMesh mesh;
    mesh.id = id;
    // Bits 0, 1 and 2 of i choose the sign of x, y and z, so i = 6 gives (-half, half, half).
    for (int i = 0; i < 8; ++i)
        mesh.positions.insert(mesh.positions.end(), {i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    mesh.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    // Each face: its normal and its corners counter-clockwise seen from outside.
    struct Face {
        float normal[3];
        int corners[4];
    } faces[] = {
        {{-1, 0, 0}, {0, 4, 6, 2}}, {{1, 0, 0}, {1, 3, 7, 5}}, {{0, -1, 0}, {0, 1, 5, 4}},
        {{0, 1, 0}, {2, 6, 7, 3}},  {{0, 0, -1}, {0, 2, 3, 1}}, {{0, 0, 1}, {4, 5, 7, 6}},
    };
    for (int f = 0; f < 6; ++f) {
        mesh.normals.insert(mesh.normals.end(), faces[f].normal, faces[f].normal + 3);
        // Each quad becomes the triangles (0,1,2) and (0,2,3) on the shared diagonal; the normal
        // index is the face and the uv index is k, so every face maps the whole texture.
        const int order[] = {0, 1, 2, 0, 2, 3};
        for (int k : order)
            mesh.corners.push_back({faces[f].corners[k], f, k});
    }
    return mesh;
}

ColladaMesh SphereMesh(const std::string& id, float radius, int rings, int segments)
{
    ColladaMesh mesh;
    mesh.id = id;
    const float pi = 3.14159265358979f;
    // The grid has (rings+1)×(segments+1) vertices; the column s = segments repeats s = 0 with u =
    // 1 so the texture closes at the seam.
    for (int r = 0; r <= rings; ++r) {
        const float polar = pi * float(r) / float(rings);
        for (int s = 0; s <= segments; ++s) {
            const float azimuth = 2 * pi * float(s) / float(segments);
            const float n[3] = {std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar)};
            mesh.normals.insert(mesh.normals.end(), n, n + 3);
            mesh.positions.insert(mesh.positions.end(), {radius * n[0], radius * n[1], radius * n[2]});
            mesh.uvs.insert(mesh.uvs.end(), {float(s) / float(segments), 1 - float(r) / float(rings)});
        }
    }
    auto at = [segments](int r, int s) { return r * (segments + 1) + s; };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            // On the first ring a and d both lie on the top pole, and on the last ring b and c
            // both lie on the bottom pole, so those triangles would be degenerate and are left
            // out.
            if (r > 0)
                for (int v : {a, b, d})
                    mesh.corners.push_back({v, v, v});
            if (r < rings - 1)
                for (int v : {d, b, c})
                    mesh.corners.push_back({v, v, v});
        }
    return mesh;
}

std::string CubeAndBallScene(const std::string& boxRotation, const std::array<float, 2>& keyTimes,
                             const std::array<float, 2>& keyXs)
{
    ColladaWriter writer;
    writer.AddImage("orange", "maps/orange.png");
    writer.AddTextureEffect("orange-fx", "orange");
    writer.AddMaterial("orange-m", "orange-fx");
    writer.AddColorEffect("green-fx", "constant", "emission", {0, 1, 0});
    writer.AddMaterial("green-m", "green-fx");
    writer.AddMesh(CubeMesh("cube", 0.25f));
    writer.AddMesh(SphereMesh("ball", 0.2f, 16, 24));
    writer.AddDirectionalLight("sun-light", {1, 1, 1});
    writer.AddLinearAnimation("ball-x", "ball/move.X", {keyTimes[0], keyTimes[1]}, {keyXs[0], keyXs[1]}, 1);
    writer.AddNode("<node id=\"sun\"><rotate>0 1 0 120</rotate><instance_light url=\"#sun-light\"/></node>");
    // An empty boxRotation adds no rotate element at all.
    const std::string rotate = boxRotation.empty() ? "" : "<rotate>" + boxRotation + "</rotate>";
    writer.AddNode("<node id=\"box\" name=\"box\"><translate>-0.5 0 0</translate>" + rotate +
                   ColladaWriter::Instance("cube", "orange-m") + "</node>");
    // The ball starts at the animation's first key value; std::to_string writes it with six
    // decimals.
    writer.AddNode("<node id=\"ball\" name=\"ball\"><translate sid=\"move\">" + std::to_string(keyXs[0]) +
                   " 0 0</translate>" + ColladaWriter::Instance("ball", "green-m") + "</node>");
    return writer.Text();
}

std::string PlanetScene(int rings, int segments)
{
    ColladaWriter writer;
    writer.AddColorEffect("grey-fx", "phong", "diffuse", {0.5f, 0.5f, 0.5f});
    writer.AddMaterial("grey-m", "grey-fx");
    writer.AddMesh(SphereMesh("planet", 10.0f, rings, segments));
    writer.AddMesh(CubeMesh("box", 1.0f));
    writer.AddDirectionalLight("sun", {1, 1, 1});
    // The target path names the planet node's rotate element with sid "turn", turning it from 0 to
    // 360 over keys at 0 and 10.
    writer.AddLinearAnimation("spin", "planet/turn.ANGLE", {0, 10}, {0, 360}, 1);
    writer.AddNode("<node id=\"planet\" name=\"planet\"><rotate sid=\"turn\">0 0 1 0</rotate>" +
                   ColladaWriter::Instance("planet", "grey-m") + "</node>");
    // The light instance sits inside the box node, so it takes the box's placement at x = 20.
    writer.AddNode("<node id=\"box\"><translate>20 0 0</translate>" + ColladaWriter::Instance("box", "grey-m") +
                   "<instance_light url=\"#sun\"/></node>");
    return writer.Text();
}

}  // namespace Nimbrel::Testing
