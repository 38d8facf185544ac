/*
 * Checks Mesh, which stores several attributes, each read through its own slot (index offset) of a
 * group of indices per vertex, and can turn that layout into one index per vertex or into a
 * Geometry on a device. The helpers build attributes, fill the index list and copy values and
 * indices back into vectors for comparison. Most tests build a mesh with AddAttribute,
 * SetIndexStride, the index list and submeshes, then call ConvertToSingleIndexPrVertex or
 * CreateGeometry and check the numbering, the values, the submesh ranges and each refusal message.
 * CreateGeometry runs against FakeDevice, whose buffers keep the uploaded bytes for inspection.
 */
#include "utils/Mesh.h"

#include "support/Expect.h"
#include "support/FakeDevice.h"
#include "utils/Geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using Nimbrel::Testing::FakeDevice;
using Nimbrel::Testing::FakeIndexBuffer;
using Nimbrel::Testing::FakeVertexBuffer;

namespace mesh_test {

// The arguments go to the constructor in the order semantic, index offset, components. The
// returned Managed is a temporary at each AddAttribute call, so once it goes the mesh holds the
// attribute's only reference; AccessorsResizeAndCheck expects a count of 1.
Managed<Mesh::Attribute> MakeAttribute(int semantic, int indexOffset, int components, std::vector<float> values)
{
    Managed<Mesh::Attribute> attribute(new Mesh::Attribute(semantic, indexOffset, components));
    for (float value : values)
        attribute->values.Add(value);
    return attribute;
}

void SetIndices(Mesh& mesh, std::vector<int> indices)
{
    // The count must be set before any SetIndex, because SetIndex refuses positions at or past the
    // count (SetIndex(12, 0) throws on a mesh of 12 indices).
    mesh.SetIndexCount(static_cast<int>(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i)
        mesh.SetIndex(static_cast<int>(i), indices[i]);
}

std::vector<float> Values(const Mesh::Attribute* attribute)
{
    return std::vector<float>(attribute->values.begin(), attribute->values.end());
}

std::vector<int> Indices(const Mesh& mesh)
{
    return std::vector<int>(mesh.GetIndices(), mesh.GetIndices() + mesh.GetIndexCount());
}

// Positions 0..3 of a quad and two normals, each vertex a (position, normal) pair of indices.
Managed<Mesh> TwoIndexQuad()
{
    Managed<Mesh> mesh(new Mesh());
    // Attribute 0 reads the first index of each pair as four 2-component values. Attribute 1 reads
    // the second index as two 3-component values. The pairs are (2,0) (0,0) (1,0) (0,0) (2,0)
    // (3,1).
    mesh->AddAttribute(MakeAttribute(0, 0, 2, {0, 0, 1, 0, 1, 1, 0, 1}).Get());
    mesh->AddAttribute(MakeAttribute(4, 1, 3, {0, 0, 1, 0, 0, -1}).Get());
    mesh->SetIndexStride(2);
    SetIndices(*mesh, {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 3, 1});
    // Going by the refusal messages and the split case below, the fields are first group, group
    // count, then the lowest and highest vertex used, then the primitive type.
    mesh->AddSubMesh(SubMesh{0, 6, 0, 3, Graphics::PrimitiveTriangles});
    return mesh;
}

// The groups (0,0) (1,1) (0,0) number as 0, 1, 0. Only two output vertices are made, and each
// attribute's values follow that numbering.
TEST(Mesh, IdenticalIndexGroupsShareOneVertexNumberedByFirstUse)
{
    Managed<Mesh> mesh(new Mesh());
    mesh->AddAttribute(MakeAttribute(0, 0, 1, {10, 11}).Get());
    mesh->AddAttribute(MakeAttribute(8, 1, 2, {0.5f, 0.25f, 1, 2}).Get());
    mesh->SetIndexStride(2);
    SetIndices(*mesh, {0, 0, 1, 1, 0, 0});
    mesh->AddSubMesh(SubMesh{0, 3, 0, 1, Graphics::PrimitiveLines});

    // The result is a new mesh with a single reference, which the Managed takes over. Because it
    // has stride 1, every attribute in it reads index offset 0.
    Managed<Mesh> single(mesh->ConvertToSingleIndexPrVertex());
    EXPECT_NE(single.Get(), mesh.Get());
    EXPECT_EQ(single->GetRefCount(), 1);
    EXPECT_EQ(single->GetIndexStride(), 1);
    EXPECT_EQ(single->GetVertexCount(), 2);
    EXPECT_EQ(Indices(*single), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(Values(single->GetAttribute(0)), (std::vector<float>{10, 11}));
    EXPECT_EQ(Values(single->GetAttribute(1)), (std::vector<float>{0.5f, 0.25f, 1, 2}));
    EXPECT_EQ(single->GetAttribute(1)->semantic, 8);
    EXPECT_EQ(single->GetAttribute(1)->components, 2);
    EXPECT_EQ(single->GetAttribute(1)->indexOffset, 0);
    ASSERT_EQ(single->GetSubMeshCount(), 1);
    EXPECT_EQ(single->GetSubMesh(0), (SubMesh{0, 3, 0, 1, Graphics::PrimitiveLines}));

    // A quad whose corners 0 and 2 are shared by its two triangles, while corner 3 has the other
    // normal: four output vertices, in the order the groups first appear.
    Managed<Mesh> quad = TwoIndexQuad();
    Managed<Mesh> converted(quad->ConvertToSingleIndexPrVertex());
    EXPECT_EQ(converted->GetVertexCount(), 4);
    // Traced as follows: (2,0)→0, (0,0)→1, (1,0)→2, (0,0) again→1, (2,0) again→0, (3,1)→3.
    // Position 2 is therefore output vertex 0, which is why the values start 1, 1.
    EXPECT_EQ(Indices(*converted), (std::vector<int>{0, 1, 2, 1, 0, 3}));
    EXPECT_EQ(Values(converted->GetAttribute(0)), (std::vector<float>{1, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(Values(converted->GetAttribute(1)), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, -1}));
    EXPECT_EQ(converted->GetSubMesh(0), (SubMesh{0, 6, 0, 3, Graphics::PrimitiveTriangles}));

    // Each submesh keeps its range of index groups, with the vertex range of the output
    // vertices it uses.
    Managed<Mesh> parts = TwoIndexQuad();
    parts->SetSubMesh(0, 0, 3, 0, 3, Graphics::PrimitiveTriangles);
    parts->AddSubMesh(SubMesh{3, 3, 0, 3, Graphics::PrimitiveTriangles});
    Managed<Mesh> split(parts->ConvertToSingleIndexPrVertex());
    ASSERT_EQ(split->GetSubMeshCount(), 2);
    // Groups 0 to 2 use output vertices 0, 1 and 2, which gives the range 0..2. Groups 3 to 5 use
    // 1, 0 and 3, which gives 0..3.
    EXPECT_EQ(split->GetSubMesh(0), (SubMesh{0, 3, 0, 2, Graphics::PrimitiveTriangles}));
    EXPECT_EQ(split->GetSubMesh(1), (SubMesh{3, 3, 0, 3, Graphics::PrimitiveTriangles}));

    // Without a submesh the result has none either.
    Managed<Mesh> bare(new Mesh());
    bare->AddAttribute(MakeAttribute(0, 0, 1, {1}).Get());
    bare->SetIndexStride(3);
    SetIndices(*bare, {0, 0, 0});
    // All three indices of the single group are 0, so they make one vertex.
    Managed<Mesh> bareSingle(bare->ConvertToSingleIndexPrVertex());
    EXPECT_EQ(bareSingle->GetSubMeshCount(), 0);
    EXPECT_EQ(bareSingle->GetVertexCount(), 1);
}

// Every stride numbers alike: groups equal in all their indices share a vertex, groups that
// differ in their last index alone do not.
TEST(Mesh, EveryStrideNumbersGroupsByFirstUse)
{
    for (int stride = 2; stride <= 6; ++stride) {
        SCOPED_TRACE(stride);
        Managed<Mesh> mesh(new Mesh());
        // The attribute reads only the last slot, and every other slot is 0. For stride 3, for
        // example, the groups are (0,0,0) (0,0,1) (0,0,0) (0,0,2) (0,0,1).
        mesh->AddAttribute(MakeAttribute(0, stride - 1, 1, {10, 11, 12}).Get());
        mesh->SetIndexStride(stride);
        std::vector<int> indices;
        for (int last : {0, 1, 0, 2, 1}) {
            indices.insert(indices.end(), size_t(stride - 1), 0);
            indices.push_back(last);
        }
        SetIndices(*mesh, indices);
        Managed<Mesh> single(mesh->ConvertToSingleIndexPrVertex());
        EXPECT_EQ(Indices(*single), (std::vector<int>{0, 1, 0, 2, 1}));
        EXPECT_EQ(Values(single->GetAttribute(0)), (std::vector<float>{10, 11, 12}));
    }
}

// Groups that mostly share their first index (a thousand normals of one position) are numbered
// as any others, by first use, without comparing each with all the others before it.
TEST(Mesh, GroupsSharingTheirFirstIndexShareVerticesAlike)
{
    Managed<Mesh> mesh(new Mesh());
    mesh->AddAttribute(MakeAttribute(0, 0, 1, {7}).Get());
    std::vector<float> normals(1000);
    for (int i = 0; i < 1000; ++i)
        normals[size_t(i)] = float(i);
    mesh->AddAttribute(MakeAttribute(4, 1, 1, normals).Get());
    mesh->SetIndexStride(2);
    std::vector<int> indices;
    // Because 7 and 1000 share no factor, groups 0..999 hit every normal once. Group v+1000
    // repeats group v, so vertex v%1000 is reused, and output vertex n takes normal 7n mod 1000 (n
    // = 1 → 7, n = 143 → 1).
    for (int v = 0; v < 3000; ++v)
        indices.insert(indices.end(), {0, (v * 7) % 1000});
    SetIndices(*mesh, indices);
    // The submesh's vertex range is 0..0 even though its groups use 1000 vertices; the test checks
    // only the vertex numbering and the values.
    mesh->AddSubMesh(SubMesh{0, 3000, 0, 0, Graphics::PrimitiveTriangles});

    Managed<Mesh> single(mesh->ConvertToSingleIndexPrVertex());
    ASSERT_EQ(single->GetVertexCount(), 1000);
    for (int v = 0; v < 3000; ++v)
        ASSERT_EQ(single->GetIndex(v), v % 1000) << v;
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ(single->GetAttribute(1)->values[n], float((n * 7) % 1000)) << n;
}

// The first index of a group selects nothing when no attribute reads it, so it may be any
// number, negative or past every count: groups are still told apart by it.
TEST(Mesh, AFirstIndexNoAttributeReadsMayBeAnyNumber)
{
    Managed<Mesh> mesh(new Mesh());
    mesh->AddAttribute(MakeAttribute(0, 1, 1, {5, 6}).Get());
    mesh->SetIndexStride(2);
    // Groups (-5,0) (2000000000,1) (-5,0) (7,1) (2000000000,1). The second and fourth share their
    // read index 1 but differ in the first, so they become output vertices 1 and 2, and both take
    // value 6.
    SetIndices(*mesh, {-5, 0, 2000000000, 1, -5, 0, 7, 1, 2000000000, 1});
    Managed<Mesh> single(mesh->ConvertToSingleIndexPrVertex());
    ASSERT_EQ(single->GetVertexCount(), 3);
    EXPECT_EQ(std::vector<int>(single->GetIndices(), single->GetIndices() + 5), (std::vector<int>{0, 1, 0, 2, 1}));
    EXPECT_EQ(std::vector<float>(single->GetAttribute(0)->values.begin(), single->GetAttribute(0)->values.end()),
              (std::vector<float>{5, 6, 6}));
}

TEST(Mesh, AMeshWithOneIndexPerVertexConvertsToItself)
{
    Managed<Mesh> mesh(new Mesh());
    EXPECT_EQ(mesh->GetIndexStride(), 1);
    // A mesh of stride 1 comes back as itself with one more reference, which the caller must
    // release.
    Mesh* same = mesh->ConvertToSingleIndexPrVertex();
    EXPECT_EQ(same, mesh.Get());
    EXPECT_EQ(mesh->GetRefCount(), 2);
    same->Release();
}

TEST(Mesh, ConversionRefusesMeshesItCannotReadWhole)
{
    struct Case {
        const char* name;
        std::function<void(Mesh&)> spoil;
        const char* message;
    };
    // Each spoiled quad is traced as follows. A submesh from group 4 with 3 groups reaches group 7
    // of 6. An index count of 11 is not a multiple of 2. Position 4 is the first index of group 2,
    // which must be below attribute 0's 4 vertices. Position 3 is the second index of group 1,
    // checked against attribute 1's 2 vertices. Offset 2 is not below the stride of 2.
    const Case cases[] = {
        {"submesh past the groups", [](Mesh& m) { m.AddSubMesh(SubMesh{4, 3, 0, 0, Graphics::PrimitiveTriangles}); },
         "Mesh::ConvertToSingleIndexPrVertex: a submesh of 3 indices from 4 reaches past the 6 index groups"},
        {"half a group", [](Mesh& m) { m.SetIndexCount(11); },
         "Mesh::ConvertToSingleIndexPrVertex: the index count 11 is not a multiple of the index stride 2"},
        {"negative index", [](Mesh& m) { m.SetIndex(4, -1); },
         "Mesh::ConvertToSingleIndexPrVertex: index -1 of vertex 2 is outside the 4 values of attribute 0"},
        {"index past its attribute", [](Mesh& m) { m.SetIndex(3, 2); },
         "Mesh::ConvertToSingleIndexPrVertex: index 2 of vertex 1 is outside the 2 values of attribute 1"},
        {"offset past the stride", [](Mesh& m) { m.GetAttribute(1)->indexOffset = 2; },
         "Mesh::ConvertToSingleIndexPrVertex: attribute 1 has index offset 2, outside a stride of 2"},
        {"no components", [](Mesh& m) { m.GetAttribute(0)->components = 0; },
         "Mesh::ConvertToSingleIndexPrVertex: attribute 0 has 0 components"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managed<Mesh> mesh = TwoIndexQuad();
        c.spoil(*mesh);
        EXPECT_THROW_MESSAGE(mesh->ConvertToSingleIndexPrVertex(), c.message);
        // A refused conversion leaves no extra reference on the source mesh.
        EXPECT_EQ(mesh->GetRefCount(), 1);
    }
}

TEST(Mesh, AccessorsResizeAndCheck)
{
    Managed<Mesh> mesh = TwoIndexQuad();
    EXPECT_EQ(mesh->GetAttributeBySemantic(4), mesh->GetAttribute(1));
    EXPECT_THROW_MESSAGE(mesh->GetAttributeBySemantic(8),
                         "Mesh::GetAttributeBySemantic: no attribute with the given semantic exists");
    EXPECT_EQ(mesh->GetAttribute(0)->GetRefCount(), 1);

    // Each attribute is resized to the count times its components: 3×2 = 6 values and 3×3 = 9
    // values.
    mesh->SetVertexCount(3);
    EXPECT_EQ(mesh->GetVertexCount(), 3);
    EXPECT_EQ(mesh->GetAttribute(0)->values.Count(), 6);
    EXPECT_EQ(mesh->GetAttribute(1)->values.Count(), 9);
    EXPECT_EQ(mesh->GetAttribute(1)->values[3], 0.0f);
    EXPECT_THROW_MESSAGE(mesh->SetVertexCount(-1), "Mesh::SetVertexCount(): invalid vertex count -1");
    // 2^30 vertices times 2 components is 2^31, one past the largest int. The refusal comes before
    // any resize, so attribute 0 still holds 6 values.
    EXPECT_THROW_MESSAGE(mesh->SetVertexCount(1 << 30),
                         "Mesh::SetVertexCount(): 1073741824 vertices of 2 components do not fit an attribute");
    EXPECT_EQ(mesh->GetAttribute(0)->values.Count(), 6);

    mesh->SetSubMesh(0, 1, 2, 3, 4, Graphics::PrimitiveLines);
    EXPECT_EQ(mesh->GetSubMesh(0), (SubMesh{1, 2, 3, 4, Graphics::PrimitiveLines}));
    // The quad has only submesh 0, so index 1 is out of range.
    EXPECT_THROW(mesh->SetSubMesh(1, 0, 0, 0, 0, Graphics::PrimitiveLines), Exception);
    EXPECT_THROW_MESSAGE(mesh->SetIndexStride(0), "Mesh::SetIndexStride(): invalid stride 0");
    EXPECT_THROW_MESSAGE(mesh->SetIndexCount(-2), "Mesh::SetIndexCount(): invalid index count -2");
    EXPECT_THROW(mesh->SetIndex(12, 0), Exception);
    EXPECT_THROW_MESSAGE(mesh->AddAttribute(nullptr), "Mesh::AddAttribute(): null attribute");
}

TEST(Mesh, CreateGeometryUploadsFloatAttributesAnd32BitIndices)
{
    FakeDevice device;
    Managed<Mesh> quad = TwoIndexQuad();
    // The quad is converted into a result that is not kept, so the quad's own count stays at 1.
    // Three buffers are made in the given mode: one vertex buffer per attribute and one index
    // buffer.
    Managed<Geometry> geometry(quad->CreateGeometry(&device, Graphics::BufferModeDynamic));
    EXPECT_EQ(quad->GetRefCount(), 1);
    EXPECT_EQ(geometry->GetRefCount(), 1);
    EXPECT_EQ(geometry->GetDevice(), &device);
    EXPECT_EQ(device.modes, std::vector<Graphics::BufferMode>(3, Graphics::BufferModeDynamic));
    EXPECT_EQ(geometry->GetVertexCount(), 4);
    EXPECT_EQ(geometry->GetIndexCount(), 6);
    EXPECT_EQ(geometry->GetScaleCount(), 0);
    EXPECT_EQ(geometry->GetBiasCount(), 0);
    ASSERT_EQ(geometry->GetVertexBufferCount(), 2);

    auto* positions = static_cast<FakeVertexBuffer*>(geometry->GetVertexBuffer(0));
    // Two floats of 4 bytes each give a stride of 8, and four vertices give 32 bytes, in the order
    // of the converted positions.
    EXPECT_EQ(positions->GetStride(), 8);
    std::vector<float> floats(8);
    ASSERT_EQ(positions->bytes.size(), 32u);
    std::memcpy(floats.data(), positions->bytes.data(), 32);
    EXPECT_EQ(floats, (std::vector<float>{1, 1, 0, 0, 1, 0, 0, 1}));
    // Three floats give a stride of 12 bytes, and four vertices give 48 bytes.
    EXPECT_EQ(geometry->GetVertexBuffer(1)->GetSize(), 48);
    EXPECT_EQ(geometry->GetVertexBuffer(1)->GetStride(), 12);

    auto* indices = static_cast<FakeIndexBuffer*>(geometry->GetIndexBuffer());
    EXPECT_EQ(indices->GetIndexSize(), 4);
    std::vector<int> ints(6);
    // Six 4-byte indices make 24 bytes.
    ASSERT_EQ(indices->bytes.size(), 24u);
    std::memcpy(ints.data(), indices->bytes.data(), 24);
    EXPECT_EQ(ints, (std::vector<int>{0, 1, 2, 1, 0, 3}));

    Graphics::InputElement elements[16];
    // There is one input element per attribute, and each comes from its own stream.
    ASSERT_EQ(geometry->GetInputLayout()->GetElements(16, elements), 2);
    EXPECT_EQ(elements[1].semantic, 4);
    EXPECT_EQ(elements[1].stream, 1);
    EXPECT_EQ(elements[1].components, 3);
    EXPECT_EQ(elements[1].type, Graphics::DataTypeFloat);
    EXPECT_FALSE(elements[1].IsNormalized());
    EXPECT_EQ(geometry->GetSubMesh(0), (SubMesh{0, 6, 0, 3, Graphics::PrimitiveTriangles}));

    // Read back, it is the converted mesh again.
    Managed<Mesh> back(geometry->CreateMesh());
    EXPECT_EQ(back->GetIndexStride(), 1);
    EXPECT_EQ(back->GetVertexCount(), 4);
    EXPECT_EQ(Indices(*back), (std::vector<int>{0, 1, 2, 1, 0, 3}));
    EXPECT_EQ(Values(back->GetAttribute(1)), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, -1}));
    EXPECT_EQ(back->GetSubMesh(0), geometry->GetSubMesh(0));
}

TEST(Mesh, CreateGeometryTakesTheVertexCountFromTheAttributesAndChecksIt)
{
    FakeDevice device;
    // Filled by hand, never sized with SetVertexCount: three vertices all the same.
    Managed<Mesh> mesh(new Mesh());
    mesh->AddAttribute(MakeAttribute(0, 0, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0}).Get());
    mesh->AddAttribute(MakeAttribute(8, 0, 2, {0, 0, 1, 0, 0, 1}).Get());
    SetIndices(*mesh, {0, 1, 2});
    // The vertex count is taken as 9 values ÷ 3 components = 3. Attribute 0's buffer is 3 × 3 × 4
    // = 36 bytes.
    Managed<Geometry> geometry(mesh->CreateGeometry(&device, Graphics::BufferModeStatic));
    EXPECT_EQ(geometry->GetVertexCount(), 3);
    EXPECT_EQ(geometry->GetVertexBuffer(0)->GetSize(), 36);

    struct Case {
        const char* name;
        std::function<void(Mesh&)> spoil;
        const char* message;
    };
    // Each case is traced as follows. Attribute 1 cut to 4 values holds 2 vertices against
    // attribute 0's 3. 8 values are not a whole number of 3-component vertices. Index 3 is not
    // below 3 vertices. Only 1 to 4 components can be uploaded.
    const Case cases[] = {
        {"uneven attributes", [](Mesh& m) { m.GetAttribute(1)->values.SetSize(4); },
         "Mesh: attribute 1 holds 2 vertices, attribute 0 holds 3"},
        {"partial vertex", [](Mesh& m) { m.GetAttribute(0)->values.SetSize(8); },
         "Mesh: attribute 0 holds 8 values, not whole vertices of 3 components"},
        {"index past", [](Mesh& m) { m.SetIndex(2, 3); }, "Mesh: index 3 at position 2 is outside the 3 vertices"},
        {"five components", [](Mesh& m) { m.GetAttribute(0)->components = 5; },
         "Mesh: attribute 0 has 5 components (1 to 4 can be uploaded)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case spoils a freshly built mesh, so no earlier case's change carries over.
        Managed<Mesh> spoiled(new Mesh());
        spoiled->AddAttribute(MakeAttribute(0, 0, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0}).Get());
        spoiled->AddAttribute(MakeAttribute(8, 0, 2, {0, 0, 1, 0, 0, 1}).Get());
        SetIndices(*spoiled, {0, 1, 2});
        c.spoil(*spoiled);
        EXPECT_THROW_MESSAGE(spoiled->CreateGeometry(&device, Graphics::BufferModeStatic), c.message);
    }
}

}  // namespace mesh_test
