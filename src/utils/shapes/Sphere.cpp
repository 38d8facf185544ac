/*
 * Draws a sphere as an icosahedron subdivided once, and rescales it under a matrix. The
 * icosahedron is built once, as a static, on the first Draw. Each of its faces is split at its
 * edge midpoints, pushed out to the unit sphere, into four triangles, giving 80 triangles. Their
 * unit directions serve as normals and are scaled by radius and moved to center as positions.
 */
#include "utils/shapes/Sphere.h"

#include "utils/GeoStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Nimbrel::Utils::Shapes {

namespace sphere_detail {

using Vector = Math::Vector3t<float>;

// The regular icosahedron on the unit sphere: its 12 vertices, and its 20 faces found as the
// triples of vertices at edge distance from each other, wound counter-clockwise seen from
// outside.
struct Icosahedron {
    std::array<Vector, 12> vertices;
    std::vector<std::array<int, 3>> faces;

    Icosahedron()
    {
        const float x = 0.5257311f, z = 0.8506508f;
        int n = 0;
        // Two signs of x times two signs of z give four passes of three vertices each, which fill
        // all 12 slots; each pass places the same pair along the three cyclic orders of the axes.
        for (float a : {-x, x})
            for (float b : {-z, z}) {
                vertices[n++] = Vector(a, 0, b);
                vertices[n++] = Vector(0, b, a);
                vertices[n++] = Vector(b, a, 0);
            }
        // (-x, 0, z) and (x, 0, z) are both vertices and differ by 2x along one axis, so 2x is the
        // edge length, and pairs farther apart are not neighbours.
        const float edge = 2 * x;
        auto adjacent = [&](int i, int j) { return std::fabs((vertices[i] - vertices[j]).Length() - edge) < 1e-4f; };
        // Requiring i < j < k visits each triangle once, and the tolerance in `adjacent` absorbs
        // float rounding in Length.
        for (int i = 0; i < 12; ++i)
            for (int j = i + 1; j < 12; ++j)
                for (int k = j + 1; k < 12; ++k)
                    if (adjacent(i, j) && adjacent(j, k) && adjacent(i, k)) {
                        const Vector normal = (vertices[j] - vertices[i]).Cross(vertices[k] - vertices[i]);
                        // The solid is centred at the origin, so a face normal with a positive dot
                        // against one of its vertices points outward; otherwise j and k are
                        // swapped to flip the winding.
                        if (normal.Dot(vertices[i]) > 0)
                            faces.push_back({i, j, k});
                        else
                            faces.push_back({i, k, j});
                    }
    }
};

Vector Unit(const Vector& v)
{
    return v * (1.0f / v.Length());
}

}  // namespace sphere_detail

using namespace sphere_detail;

void Sphere::Draw(GeoStream& stream)
{
    static const Icosahedron icosahedron;
    stream.Begin(Graphics::PrimitiveTriangles);
    auto emit = [&](const Vector& v) {
        stream.Normal(v);
        const Vector p = center + v * radius;
        stream.Vertex(p.x, p.y, p.z);
    };
    for (const auto& face : icosahedron.faces) {
        const Vector& a = icosahedron.vertices[face[0]];
        const Vector& b = icosahedron.vertices[face[1]];
        const Vector& c = icosahedron.vertices[face[2]];
        // The normalized sum of two unit vectors is their midpoint on the sphere; it serves both
        // as the direction of the new vertex and as its normal.
        const Vector ab = Unit(a + b), bc = Unit(b + c), ca = Unit(c + a);
        // Three corner triangles and the middle one, each listed so it keeps the face's winding.
        const Vector* triangles[4][3] = {{&a, &ab, &ca}, {&ab, &b, &bc}, {&ca, &bc, &c}, {&ab, &bc, &ca}};
        for (const auto& triangle : triangles)
            for (const Vector* v : triangle)
                emit(*v);
    }
    stream.End(true);
}

void Sphere::Transform(const Math::Matrix4& m)
{
    center = m * center;
    float longest = 0;
    for (int axis = 0; axis < 3; ++axis)
        longest = std::max(longest, Vector(m[4 * axis], m[4 * axis + 1], m[4 * axis + 2]).Length());
    radius *= longest;
}

}  // namespace Nimbrel::Utils::Shapes
