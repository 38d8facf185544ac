// The blitter over the fake device: the quad pool, vertex and index uploads, pins, font
// tables and the atlas.

#include "utils/draw2d/GraphicsDeviceBlitter.h"

#include "support/AllocationWatch.h"
#include "support/Expect.h"
#include "support/FakeDevice.h"
#include "utils/Bitmap2D.h"
#include "utils/typography/FontFace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using Draw2D::GraphicsDeviceBlitter;
using Draw2D::Quad;

namespace graphics_device_blitter_test {

// Builds a bitmap of the given size and format with every byte set to value. The memset covers
// GetDataSize, so in a multi-byte format each channel byte gets the value; for example, 200 in
// RGBA8 gives every pixel 200 in all four channels.
Managed<Bitmap2D> Solid(int width, int height, uint8_t value,
                        Graphics::PixelFormat format = Graphics::PixelFormatR8G8B8A8)
{
    Managed<Bitmap2D> bitmap(new Bitmap2D(width, height, format));
    std::memset(bitmap->GetData(), value, static_cast<size_t>(bitmap->GetDataSize()));
    return bitmap;
}

// Builds a quad at (x, y) that is 10 by 10 by default and uses bitmap 0, which the tests treat as
// the white pixel. Each value is narrowed to int16_t. The clip right and bottom are set to 1000 so
// that no quad the tests place is cut at those edges.
Quad At(int x, int y, int width = 10, int height = 10, int bitmap = 0)
{
    Quad quad;
    quad.x = int16_t(x);
    quad.y = int16_t(y);
    quad.width = int16_t(width);
    quad.height = int16_t(height);
    quad.clipRight = quad.clipBottom = 1000;
    quad.bitmap = bitmap;
    return quad;
}

// The fixture gives each test its own fake device and a blitter made for 8 quads. That capacity is
// what lets the first test reach exactly 8 used quads and be refused at 9.
class GraphicsDeviceBlitterTest : public ::testing::Test {
protected:
    // The quads the uploaded indices draw, in order.
    std::vector<int> IndexedQuads()
    {
        // Reads the uploaded index buffer as uint32_t values, six per quad: two triangles (base,
        // base+1, base+2) and (base, base+2, base+3) over the quad's four vertices. Because each
        // quad owns four consecutive vertices, base must be a multiple of 4 and base / 4 is the
        // quad's slot. For example, base 20 gives indices 20, 21, 22, 20, 22, 23 and quad 5.
        std::vector<int> quads;
        const auto* indices = reinterpret_cast<const uint32_t*>(IndexBytes().data());
        for (int i = 0; i < blitter->GetIndexCount(); i += 6) {
            const uint32_t base = indices[i];
            EXPECT_EQ(base % 4, 0u);
            const uint32_t expected[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            EXPECT_TRUE(std::equal(expected, expected + 6, indices + i)) << "quad " << i / 6;
            quads.push_back(int(base / 4));
        }
        return quads;
    }
    const std::vector<uint8_t>& IndexBytes()
    {
        // Draw binds the index buffer, which makes it reachable through the device.
        blitter->Draw();
        // The cast relies on the index buffer having been created on the FakeDevice, whose bytes
        // member keeps the uploaded data.
        return static_cast<Testing::FakeIndexBuffer*>(device->GetIndexBuffer())->bytes;
    }
    // The order of groups in the list is the order their quads appear in the index buffer, as the
    // reordering test shows.
    void Frame(std::initializer_list<Draw2D::Blitter::Quads*> groups)
    {
        blitter->Begin();
        for (auto* group : groups)
            blitter->DrawQuads(group);
        blitter->End();
    }

    Managed<Testing::FakeDevice> device{new Testing::FakeDevice()};
    Managed<GraphicsDeviceBlitter> blitter{new GraphicsDeviceBlitter(device.Get(), 8)};
};

// Slots are handed out lowest-free-first and need not be contiguous within a group.
TEST_F(GraphicsDeviceBlitterTest, TakesTheLowestFreeQuadsAndRefusesPastItsCapacity)
{
    const Quad quads[4] = {At(0, 0), At(1, 0), At(2, 0), At(3, 0)};
    // a takes slots 0 to 2 and b takes 3 and 4. Freeing a empties 0 to 2, so c's four quads take
    // 0, 1 and 2 and then skip past b to slot 5.
    Managed<Draw2D::Blitter::Quads> a(blitter->CreateQuads(3, quads));
    Managed<Draw2D::Blitter::Quads> b(blitter->CreateQuads(2, quads));
    a.Set(nullptr);
    Managed<Draw2D::Blitter::Quads> c(blitter->CreateQuads(4, quads));  // 0, 1, 2 and then 5
    Frame({c.Get(), b.Get()});
    // Drawing c before b puts c's slots first: 0, 1, 2, 5, followed by b's 3 and 4.
    EXPECT_EQ(IndexedQuads(), (std::vector<int>{0, 1, 2, 5, 3, 4}));

    EXPECT_EQ(blitter->GetUsedQuadCount(), 6);
    // With 6 of 8 slots used, a request for 3 would need 9. It throws without taking a slot, and a
    // following request for 2 fills the blitter to exactly 8.
    EXPECT_THROW_MESSAGE(blitter->CreateQuads(3, quads), "Blitter::CreateQuads(): Maximum amount of quads reached");
    EXPECT_EQ(blitter->GetUsedQuadCount(), 6);  // the failed call took nothing
    Managed<Draw2D::Blitter::Quads> d(blitter->CreateQuads(2, quads));
    EXPECT_EQ(blitter->GetUsedQuadCount(), 8);
}

// Every quad is written as four vertices. The vertex buffer is uploaded only for quads whose
// vertices changed since the last frame.
TEST_F(GraphicsDeviceBlitterTest, WritesFourVerticesPerQuadAndUploadsOnlyWhatChanged)
{
    Quad quad = At(10, 20, 30, 40);
    quad.clipLeft = 1;
    quad.clipTop = 2;
    quad.clipRight = 300;
    quad.clipBottom = 400;
    quad.color = Draw2D::PackColor(0x11, 0x22, 0x33, 0x44);
    Managed<Draw2D::Blitter::Quads> first(blitter->CreateQuads(1, &quad));
    Managed<Draw2D::Blitter::Quads> second(blitter->CreateQuads(1, &quad));
    Frame({first.Get(), second.Get()});

    const GraphicsDeviceBlitter::Vertex* v = blitter->GetVertices(0);
    // The quad at (10, 20) with size 30 by 40 gives corners in this order: top-left (10, 20),
    // bottom-left (10, 60), bottom-right (40, 60) and top-right (40, 20).
    const int corners[4][2] = {{10, 20}, {10, 60}, {40, 60}, {40, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, corners[i][0]) << i;
        EXPECT_EQ(v[i].y, corners[i][1]) << i;
        // The clip rectangle and the colour are copied unchanged into each of the four vertices.
        EXPECT_EQ((std::vector<int>{v[i].clipLeft, v[i].clipTop, v[i].clipRight, v[i].clipBottom}),
                  (std::vector<int>{1, 2, 300, 400}));
        EXPECT_EQ((std::vector<int>{v[i].red, v[i].green, v[i].blue, v[i].alpha}),
                  (std::vector<int>{0x11, 0x22, 0x33, 0x44}));
    }
    // The white pixel's tile: the top-left vertex takes the tile's top-left corner (corner 3).
    Texture2DCollage* atlas = blitter->GetAtlas();
    const int tile = blitter->GetTile(0);
    // Texture coordinates are stored as int16_t, scaled so that 1.0 becomes 32767.
    EXPECT_EQ(v[0].u, int16_t(atlas->GetCorner3(tile).x * 32767));
    EXPECT_EQ(v[0].v, int16_t(atlas->GetCorner3(tile).y * 32767));
    EXPECT_EQ(v[2].u, int16_t(atlas->GetCorner1(tile).x * 32767));
    EXPECT_EQ(v[2].v, int16_t(atlas->GetCorner1(tile).y * 32767));

    // The buffer holds what the array holds (Draw binds it, which makes it reachable).
    blitter->Draw();
    auto* buffer = static_cast<Testing::FakeVertexBuffer*>(device->GetVertexBuffer(0));
    // Two groups of one quad each make 2 × 4 vertices, and all of them must match the CPU-side
    // array byte for byte.
    EXPECT_EQ(std::memcmp(buffer->bytes.data(), v, 2 * 4 * sizeof(GraphicsDeviceBlitter::Vertex)), 0);

    // Nothing moved: nothing is uploaded. One quad moved: its 80 bytes.
    uint64_t uploaded = blitter->GetVertexBytesUploaded();
    Frame({first.Get(), second.Get()});
    EXPECT_EQ(blitter->GetVertexBytesUploaded(), uploaded);
    quad.x = 11;
    blitter->SetQuads(second.Get(), 0, 1, &quad);
    Frame({first.Get(), second.Get()});
    // 80 bytes is the four vertices of one quad, so the test assumes a 20-byte vertex. Only the
    // second group's quad changed, so only its bytes are sent.
    EXPECT_EQ(blitter->GetVertexBytesUploaded(), uploaded + 80);
    // The second group's quad sits in slot 1, so its vertices start 80 bytes into the buffer.
    EXPECT_EQ(std::memcmp(buffer->bytes.data() + 80, blitter->GetVertices(1), 80), 0);

    // The second group holds one quad, so a range starting at 1 with a count of 1 runs past its
    // end.
    EXPECT_THROW_MESSAGE(blitter->SetQuads(second.Get(), 1, 1, &quad), "Blitter::SetQuads(): Invalid range");
}

TEST_F(GraphicsDeviceBlitterTest, UploadsIndicesOnlyWhenTheFramesGroupsChange)
{
    const Quad quad = At(0, 0);
    Managed<Draw2D::Blitter::Quads> a(blitter->CreateQuads(1, &quad));
    Managed<Draw2D::Blitter::Quads> b(blitter->CreateQuads(1, &quad));
    // Each row names a frame, the groups drawn in it, whether the index buffer must be
    // re-uploaded, and the slots expected in the indices.
    const struct {
        const char* frame;
        std::vector<Draw2D::Blitter::Quads*> groups;
        bool uploads;
        std::vector<int> quads;
    } frames[] = {
        {"first", {a.Get(), b.Get()}, true, {0, 1}},
        {"same groups, same order", {a.Get(), b.Get()}, false, {0, 1}},
        {"other order", {b.Get(), a.Get()}, true, {1, 0}},
        {"a group listed twice is drawn once", {b.Get(), a.Get(), b.Get()}, false, {1, 0}},
        {"one group fewer", {a.Get()}, true, {0}},
    };
    for (const auto& f : frames) {
        const uint64_t before = blitter->GetIndexBytesUploaded();
        blitter->Begin();
        for (auto* group : f.groups)
            blitter->DrawQuads(group);
        blitter->End();
        // Uploading is detected by the running byte count growing during the frame.
        EXPECT_EQ(blitter->GetIndexBytesUploaded() > before, f.uploads) << f.frame;
        EXPECT_EQ(IndexedQuads(), f.quads) << f.frame;
    }

    // A group made where a destroyed one lived is another group, whatever its address.
    a.Set(nullptr);
    // c takes slot 0, which a has just freed; b still holds slot 1.
    Managed<Draw2D::Blitter::Quads> c(blitter->CreateQuads(1, &quad));
    Frame({c.Get()});
    EXPECT_EQ(IndexedQuads(), (std::vector<int>{0}));
    // d takes slot 2, the lowest free slot while c and b are alive. Freeing c then lets e take
    // slot 0 again.
    Managed<Draw2D::Blitter::Quads> d(blitter->CreateQuads(1, &quad));
    c.Set(nullptr);
    Managed<Draw2D::Blitter::Quads> e(blitter->CreateQuads(1, &quad));  // quad 0 again
    const uint64_t before = blitter->GetIndexBytesUploaded();
    Frame({e.Get(), d.Get()});
    EXPECT_GT(blitter->GetIndexBytesUploaded(), before);
    // e comes first in the frame, so its slot 0 precedes d's slot 2.
    EXPECT_EQ(IndexedQuads(), (std::vector<int>{0, 2}));

    // A group destroyed between DrawQuads and End is not drawn.
    blitter->Begin();
    blitter->DrawQuads(d.Get());
    blitter->DrawQuads(e.Get());
    e.Set(nullptr);
    blitter->End();
    // Destroying e after it was queued removes it from this frame, leaving only d's slot 2.
    EXPECT_EQ(IndexedQuads(), (std::vector<int>{2}));
}

// Before any pass, Draw makes no device call at all.
TEST_F(GraphicsDeviceBlitterTest, DrawsOnceAPassHasEndedAndOnlyWhenThereIsSomethingToDraw)
{
    device->log.clear();
    blitter->Draw();
    EXPECT_TRUE(device->log.empty());

    const Quad quads[2] = {At(0, 0), At(20, 0)};
    Managed<Draw2D::Blitter::Quads> group(blitter->CreateQuads(2, quads));
    blitter->Begin();
    EXPECT_THROW_MESSAGE(blitter->Draw(), "GraphicsDeviceBlitter::Draw(): Can not draw between Begin()/End()");
    blitter->DrawQuads(group.Get());
    blitter->End();
    EXPECT_THROW_MESSAGE(blitter->DrawQuads(group.Get()), "Blitter::DrawQuads(): Can not be called outside Begin()/End()");
    device->log.clear();
    device->draws.clear();
    blitter->Draw();
    // One Draw binds the primitive type, vertex buffer, index buffer and input layout in that
    // order, then issues a single indexed draw.
    EXPECT_EQ(device->log, (Testing::CallLog{"SetPrimitiveType", "SetVertexBuffer", "SetIndexBuffer",
                                             "SetInputLayout", "DrawIndexed"}));
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_TRUE(device->draws[0].indexed);
    EXPECT_EQ(device->draws[0].first, 0);
    // Twelve indices cover the group's two quads at six indices each, starting at the first index.
    EXPECT_EQ(device->draws[0].count, 12);
}

// Pins are counted per bitmap, so every pin needs a matching unpin.
TEST_F(GraphicsDeviceBlitterTest, PinsAreCountedAndReleasedBitmapsAreForgotten)
{
    Managed<Bitmap2D> image = Solid(4, 4, 200);
    const int index = blitter->PinBitmap(image.Get());
    // The first pinned bitmap gets index 1, because index 0 stands for the white pixel elsewhere
    // in these tests. Pinning the same bitmap again returns the same index and adds a second pin.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(blitter->PinBitmap(image.Get()), index);
    blitter->UnpinBitmap(index);
    blitter->UnpinBitmap(index);
    // Two pins allow two unpins. A third unpin, or an index that was never handed out, throws the
    // same mismatch.
    EXPECT_THROW_MESSAGE(blitter->UnpinBitmap(index), "GraphicsDeviceBlitter::UnpinBitmap(): Pin/Unpin mismatch");
    EXPECT_THROW_MESSAGE(blitter->UnpinBitmap(99), "GraphicsDeviceBlitter::UnpinBitmap(): Pin/Unpin mismatch");

    // Released, the bitmap is the blitter's no more; pinned again it takes the emptied slot,
    // so bitmaps pinned and released over and over do not grow the list.
    blitter->ReleaseUnpinned();
    // After the release only the test's own reference remains, so the blitter has dropped its hold
    // on the bitmap.
    EXPECT_EQ(image->GetRefCount(), 1);
    EXPECT_EQ(blitter->PinBitmap(image.Get()), index);
    Managed<Bitmap2D> other = Solid(2, 2, 100);
    // image reuses the emptied index 1, so the next new bitmap gets 2.
    EXPECT_EQ(blitter->PinBitmap(other.Get()), 2);
    blitter->UnpinBitmap(index);
    blitter->UnpinBitmap(2);
    blitter->ReleaseUnpinned();

    // A quad of a forgotten index draws the white pixel once the atlas is rebuilt.
    const Quad quad = At(0, 0, 4, 4, index);
    Managed<Draw2D::Blitter::Quads> group(blitter->CreateQuads(1, &quad));
    Frame({group.Get()});
    // The released index has no tile (-1), and its quad takes the texture coordinates of the white
    // pixel's tile.
    EXPECT_EQ(blitter->GetTile(index), -1);
    const GraphicsDeviceBlitter::Vertex* v = blitter->GetVertices(0);
    EXPECT_EQ(v[0].u, int16_t(blitter->GetAtlas()->GetCorner3(blitter->GetTile(0)).x * 32767));
}

TEST_F(GraphicsDeviceBlitterTest, TheAtlasIsRebuiltOnlyForABitmapItDoesNotHold)
{
    Managed<Bitmap2D> image = Solid(6, 3, 255);
    const int index = blitter->PinBitmap(image.Get());
    // Update builds the atlas when a pinned bitmap is missing from it, which gives the bitmap a
    // tile of 0 or more.
    blitter->Update();
    Texture2DCollage* atlas = blitter->GetAtlas();
    EXPECT_GE(blitter->GetTile(index), 0);

    blitter->PinBitmap(image.Get());  // held already
    blitter->Update();
    // Pinning a bitmap the atlas already holds keeps the same atlas object.
    EXPECT_EQ(blitter->GetAtlas(), atlas);

    Managed<Bitmap2D> unsupported = Solid(2, 2, 0, Graphics::PixelFormatFloatR32G32B32A32);
    blitter->PinBitmap(unsupported.Get());
    // A float RGBA bitmap cannot go into the atlas. Update throws and keeps the previous atlas.
    EXPECT_THROW_MESSAGE(blitter->Update(), "Draw2D::Blitter: Unsupported bitmap format");
    EXPECT_EQ(blitter->GetAtlas(), atlas);  // the old atlas still serves
}

// Builds a face with glyphs for '?', 'A', the control code 10, and the codes 150, 200 and 233.
// Each glyph is a 3 by 5 Luminance8 bitmap filled with its own code. Space has no glyph.
Managed<Typography::FontFace> FaceWithGlyphs()
{
    Managed<Typography::FontFace> face(new Typography::FontFace());
    for (int code : {int('?'), int('A'), 10, 150, 200, 233}) {
        Managed<Bitmap2D> glyph = Solid(3, 5, uint8_t(code), Graphics::PixelFormatLuminance8);
        face->SetGlyph(code, glyph.Get());
    }
    return face;
}

TEST_F(GraphicsDeviceBlitterTest, FontTablesShowControlCodesAsAQuestionMarkInPrintableMode)
{
    Managed<Typography::FontFace> face = FaceWithGlyphs();
    // A font table maps each of 256 codes to a bitmap index.
    const int* all = blitter->PinFont(face.Get(), Draw2D::Blitter::PinAllGlyphs);
    const int* printable = blitter->PinFont(face.Get(), Draw2D::Blitter::PinPrintableGlyphs);
    // In printable mode, codes 10 and 150 share the '?' entry, while 'A', 200 and 233 keep their
    // own. In all-glyphs mode every listed code has its own nonzero entry.
    const int question = printable['?'];
    EXPECT_NE(question, 0);
    const struct {
        int code;
        bool asQuestionMark;
    } codes[] = {{10, true}, {150, true}, {'A', false}, {200, false}, {233, false}};
    for (const auto& c : codes) {
        EXPECT_EQ(printable[c.code] == question, c.asQuestionMark) << c.code;
        EXPECT_NE(all[c.code], question) << c.code;
        EXPECT_NE(all[c.code], 0) << c.code;
    }
    EXPECT_EQ(all[' '], 0);  // no glyph: the white pixel, drawn with no area
    // Pinning the same face in the same mode returns the same table and counts one more pin.
    EXPECT_EQ(blitter->PinFont(face.Get(), Draw2D::Blitter::PinAllGlyphs), all);

    // Pinned twice, unpinned twice; a third unpin is a mismatch.
    blitter->UnpinFont(all);
    blitter->UnpinFont(all);
    EXPECT_THROW_MESSAGE(blitter->UnpinFont(all), "GraphicsDeviceBlitter::UnpinBitmap(): Pin/Unpin mismatch");
    int unknown[256] = {};
    // A pointer that no PinFont returned is refused as unknown.
    EXPECT_THROW_MESSAGE(blitter->UnpinFont(unknown), "GraphicsDeviceBlitter::UnpinFont(): Unknown font table");

    // The printable table still pins "?" and the letters, so nothing of it is forgotten; once
    // it is unpinned too, its glyphs and the table go.
    blitter->ReleaseUnpinned();
    // The printable table is still pinned, so releasing keeps it and pinning again returns the
    // same pointer, adding its second pin.
    EXPECT_EQ(blitter->PinFont(face.Get(), Draw2D::Blitter::PinPrintableGlyphs), printable);
    // The largest index in the table is kept so the repinned glyphs can be checked against it.
    const int highest = *std::max_element(printable, printable + 256);
    blitter->UnpinFont(printable);
    blitter->UnpinFont(printable);
    blitter->ReleaseUnpinned();
    // Once unpinned twice and released, the printable table is forgotten entirely.
    EXPECT_THROW_MESSAGE(blitter->UnpinFont(printable), "GraphicsDeviceBlitter::UnpinFont(): Unknown font table");
    // Pinned anew, the glyphs take the emptied slots: a font reloaded again and again does not
    // grow the list.
    const int* again = blitter->PinFont(face.Get(), Draw2D::Blitter::PinPrintableGlyphs);
    // Reusing emptied slots keeps the new table's indices at or below the old maximum.
    EXPECT_LE(*std::max_element(again, again + 256), highest);
    EXPECT_NE(again['A'], again['?']);
}

// An unpinned font table keeps its face referenced until the next atlas rebuild. That rebuild
// happens here because the fresh face's glyphs are not yet in the atlas.
TEST_F(GraphicsDeviceBlitterTest, AFontNoTextPinsIsLetGoWhenTheAtlasIsRebuilt)
{
    // As when the font is reloaded: the text of the old face goes, one of the new face comes.
    Managed<Typography::FontFace> old = FaceWithGlyphs();
    const int* table = blitter->PinFont(old.Get(), Draw2D::Blitter::PinPrintableGlyphs);
    blitter->Update();
    blitter->UnpinFont(table);
    EXPECT_GT(old->GetRefCount(), 1);  // its table holds it until the atlas is rebuilt
    Managed<Typography::FontFace> fresh = FaceWithGlyphs();
    blitter->PinFont(fresh.Get(), Draw2D::Blitter::PinPrintableGlyphs);
    blitter->Update();
    // After the rebuild only the test holds the old face, while the new face's table holds the
    // fresh one.
    EXPECT_EQ(old->GetRefCount(), 1);
    EXPECT_GT(fresh->GetRefCount(), 1);
}

TEST_F(GraphicsDeviceBlitterTest, AWarmFrameAllocatesNothing)
{
    std::vector<Quad> quads(4, At(0, 0));
    Managed<Typography::FontFace> face = FaceWithGlyphs();
    blitter->PinFont(face.Get(), Draw2D::Blitter::PinPrintableGlyphs);
    Managed<Draw2D::Blitter::Quads> a(blitter->CreateQuads(4, quads.data()));
    Managed<Draw2D::Blitter::Quads> b(blitter->CreateQuads(2, quads.data()));
    // Two warm-up rounds in both group orders let the buffers reach their final sizes before
    // allocations are counted. Turning recording off keeps the fake's call log from growing.
    device->recording = false;
    for (int warm = 0; warm < 2; ++warm) {
        Frame({a.Get(), b.Get()});
        blitter->Draw();
        Frame({b.Get(), a.Get()});
        blitter->Draw();
    }
    if (!Testing::AllocationWatch::Available())
        GTEST_SKIP() << "no allocation hooks without AddressSanitizer";
    Testing::AllocationWatch allocations;
    for (int frame = 0; frame < 10; ++frame) {
        device->draws.clear();  // the fake's own record of draws would grow
        // Moving the first quad each frame forces a vertex upload. Alternating the group order
        // forces an index upload, so both upload paths run under the watch.
        quads[0].x = int16_t(frame);
        blitter->SetQuads(a.Get(), 0, 1, quads.data());
        // As a label whose text changes: its font pinned for the new text, unpinned for the old.
        blitter->UnpinFont(blitter->PinFont(face.Get(), Draw2D::Blitter::PinPrintableGlyphs));
        Frame({a.Get(), b.Get()});
        blitter->Draw();
        Frame({b.Get(), a.Get()});
        blitter->Draw();
    }
    // Ten such frames, each with a font pin and unpin, must not allocate anything.
    EXPECT_EQ(allocations.AllocationCount(), 0u);
}

TEST(GraphicsDeviceBlitter, RefusesAnImpossibleCapacity)
{
    Managed<Testing::FakeDevice> device(new Testing::FakeDevice());
    // The constructor throws for zero, negative and very large capacities.
    for (int capacity : {0, -1, 1 << 30})
        EXPECT_THROW_MESSAGE(GraphicsDeviceBlitter(device.Get(), capacity), "GraphicsDeviceBlitter: Invalid capacity");
}

}  // namespace graphics_device_blitter_test
