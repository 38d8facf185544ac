/*
 * Keeps a fixed pool of quads as a CPU copy of one device vertex buffer, and every pinned bitmap
 * in one atlas, so a frame draws with a single indexed call. PinBitmap and PinFont hand out bitmap
 * indices. CreateQuads takes pool slots into a Group, and SetQuads and WriteQuad write their
 * vertices while recording the dirty quad range and texture coordinates. Between Begin and End,
 * DrawQuads lists groups. End rebuilds indices only when the list changed, then Update rebuilds
 * the atlas, refreshes texture coordinates and uploads the dirty vertices. Draw must follow
 * outside the pass, and destroying a Group returns its quads through ReleaseQuads.
 */
#include "utils/draw2d/GraphicsDeviceBlitter.h"

#include "core/Exception.h"
#include "core/OnFailure.h"
#include "utils/Bitmap2D.h"
#include "utils/Collage2DBuilder.h"
#include "utils/typography/FontFace.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

namespace Nimbrel::Utils::Draw2D {

// A group of pool quads. It holds its blitter, so the quads can always go back to the pool.
class GraphicsDeviceBlitter::Group : public Blitter::Quads {
public:
    Group(GraphicsDeviceBlitter* blitter, std::vector<int> quads, uint64_t serial)
        : quads(std::move(quads)), serial(serial)
    {
        this->blitter = Share(blitter);
    }
    // ReleaseQuads also takes the group off the current pass's list, so End never reads a
    // destroyed group.
    ~Group() override { blitter->ReleaseQuads(this); }
    int GetCount() const override { return static_cast<int>(quads.size()); }

    Managed<GraphicsDeviceBlitter> blitter;
    std::vector<int> quads;
    // Taken from nextSerial, which starts at 1 and only grows, so no two groups share one.
    uint64_t serial;
    // The frame counter is 1 after the first Begin, so 0 means a new group is never taken as
    // already listed.
    uint64_t listedFrame = 0;
};

namespace graphics_device_blitter_detail {

constexpr int VerticesPerQuad = 4;
constexpr int IndicesPerQuad = 6;

// Example: x 32000 plus width 1000 gives 33000, clamped to 32767.
int16_t Clamp16(int value)
{
    return static_cast<int16_t>(std::clamp(value, int(INT16_MIN), int(INT16_MAX)));
}

int16_t Normalised16(float coordinate)
{
    // Example: 0.5 gives 16383.5, truncated to 16383.
    return static_cast<int16_t>(std::clamp(coordinate, -1.0f, 1.0f) * 32767.0f);
}

}  // namespace graphics_device_blitter_detail

using namespace graphics_device_blitter_detail;

GraphicsDeviceBlitter::GraphicsDeviceBlitter(Graphics::Device* device, int capacity)
    : device(device), capacity(capacity)
{
    if (!device)
        throw Exception("GraphicsDeviceBlitter: No device");
    // A quad takes 4 x 20 = 80 vertex bytes, so capacity is capped at INT_MAX / 80 = 26843545. The
    // index buffer, at 24 bytes a quad, then fits as well.
    if (capacity <= 0 || capacity > INT_MAX / (VerticesPerQuad * int(sizeof(Vertex))))
        throw Exception("GraphicsDeviceBlitter: Invalid capacity");
    // The byte offsets 0, 4, 8 and 16 match the Vertex members x/y, u/v, the clip rectangle and
    // red.
    const Graphics::InputElement elements[4] = {
        {0, 0, 2, 0, Graphics::DataTypeShort, 0},          // position, pixels
        {8, 0, 2, 4, Graphics::DataTypeShort, 1},          // atlas coordinates
        {9, 0, 4, 8, Graphics::DataTypeShort, 0},          // clip rectangle, pixels
        {3, 0, 4, 16, Graphics::DataTypeUnsignedByte, 1},  // colour
    };
    inputLayout.Set(device->CreateInputLayout(elements, 4));
    vertexBuffer.Set(device->CreateVertexBuffer(Graphics::BufferModeVolatile,
                                                capacity * VerticesPerQuad * int(sizeof(Vertex)), sizeof(Vertex)));
    indexBuffer.Set(device->CreateIndexBuffer(Graphics::BufferModeVolatile,
                                              capacity * IndicesPerQuad * int(sizeof(uint32_t)), sizeof(uint32_t)));
    // Pool and vertex copy are sized once here and never resized, so GetVertices pointers stay
    // valid.
    pool.resize(static_cast<size_t>(capacity));
    vertices.resize(static_cast<size_t>(capacity) * VerticesPerQuad, Vertex{});

    // Pinned first into an empty list, so the white pixel gets index 0. It is never unpinned here,
    // and ReleaseUnpinned skips index 0.
    Managed<Bitmap2D> white(new Bitmap2D(1, 1, Graphics::PixelFormatR8G8B8A8));
    std::memset(white->GetData(), 0xff, 4);
    PinBitmap(white.Get());
}

GraphicsDeviceBlitter::~GraphicsDeviceBlitter()
{
    // Forgotten slots are null, so only the references still held are released.
    for (Pinned& entry : pinned)
        if (entry.bitmap)
            entry.bitmap->Release();
}

int GraphicsDeviceBlitter::PinBitmap(Bitmap2D* bitmap)
{
    if (!bitmap)
        throw Exception("GraphicsDeviceBlitter::PinBitmap(): No bitmap");
    // A bitmap already known keeps its index; only its count rises, and no second reference is
    // taken.
    auto known = indexOf.find(bitmap);
    int index;
    if (known != indexOf.end()) {
        index = known->second;
    } else {
        // A slot ReleaseUnpinned emptied is taken again, so that bitmaps pinned and released
        // over and over (a font reloaded) do not grow the list.
        if (!freeSlots.empty()) {
            index = freeSlots.back();
            freeSlots.pop_back();
            pinned[static_cast<size_t>(index)] = Pinned{bitmap, 0, -1};
        } else {
            index = static_cast<int>(pinned.size());
            pinned.push_back(Pinned{bitmap, 0, -1});
        }
        indexOf.emplace(bitmap, index);
        bitmap->AddRef();
    }
    Pinned& entry = pinned[static_cast<size_t>(index)];
    ++entry.pins;
    // A tile of -1 means the current atlas lacks the bitmap, so the next Update rebuilds it.
    // Pinning it again after that rebuild does not.
    if (entry.tile < 0)
        atlasDirty = true;
    return index;
}

void GraphicsDeviceBlitter::UnpinBitmap(int index)
{
    // A freed slot has 0 pins, so unpinning a forgotten index also fails here.
    if (index < 0 || index >= static_cast<int>(pinned.size()) || pinned[static_cast<size_t>(index)].pins < 1)
        throw Exception("GraphicsDeviceBlitter::UnpinBitmap(): Pin/Unpin mismatch");
    --pinned[static_cast<size_t>(index)].pins;
}

const int* GraphicsDeviceBlitter::PinFont(Typography::FontFace* face, int mode)
{
    if (!face)
        throw Exception("GraphicsDeviceBlitter::PinFont(): No font face");
    // Any mode other than PinPrintableGlyphs keys the same table as PinAllGlyphs.
    mode = mode == PinPrintableGlyphs ? PinPrintableGlyphs : PinAllGlyphs;
    // operator[] inserts an empty pointer for a new key. The OnFailure below erases it if building
    // throws, so no null table is left for UnpinFont or ReleaseUnpinned to dereference.
    std::unique_ptr<FontTable>& table = fonts[{face, mode}];
    if (table) {
        // Repinning code by code gives a repeated index one pin per occurrence, which matches
        // UnpinFont's per-code decrement.
        for (int index : table->indices)
            ++pinned[static_cast<size_t>(index)].pins;
        return table->indices;
    }
    auto made = std::make_unique<FontTable>();
    made->face = Share(face);
    made->mode = mode;
    OnFailure forget([&] { fonts.erase({face, mode}); });
    for (int code = 0; code < FontTableSize; ++code) {
        // Codes 0–31 and 127–159; in printable mode these draw the '?' glyph.
        const bool control = code < 32 || (code >= 127 && code < 160);
        Bitmap2D* glyph = face->GetGlyph(mode == PinPrintableGlyphs && control ? '?' : code);
        // An empty or missing glyph uses the white pixel, but still takes a pin so that UnpinFont
        // stays balanced.
        if (glyph && glyph->GetWidth() > 0 && glyph->GetHeight() > 0) {
            made->indices[code] = PinBitmap(glyph);
        } else {
            made->indices[code] = 0;
            ++pinned[0].pins;
        }
    }
    // The table is stored only once every code has succeeded.
    table = std::move(made);
    return table->indices;
}

void GraphicsDeviceBlitter::UnpinFont(const int* table)
{
    // Tables are matched by pointer, with a linear walk over every cached font.
    bool known = false;
    for (const auto& entry : fonts)
        known = known || entry.second->indices == table;
    if (!known)
        throw Exception("GraphicsDeviceBlitter::UnpinFont(): Unknown font table");
    // An index may occur many times in a table ("?" stands for every control code): unpinning
    // code by code finds a mismatch where a count would go below zero, and puts back what it
    // took then. Nothing is allocated: a label whose text changes every frame unpins its font.
    for (int code = 0; code < FontTableSize; ++code) {
        int& pins = pinned[static_cast<size_t>(table[code])].pins;
        if (pins < 1) {
            for (int undone = 0; undone < code; ++undone)
                ++pinned[static_cast<size_t>(table[undone])].pins;
            throw Exception("GraphicsDeviceBlitter::UnpinBitmap(): Pin/Unpin mismatch");
        }
        --pins;
    }
}

void GraphicsDeviceBlitter::ReleaseUnpinned()
{
    bool released = false;
    // Starts at 1, so the white pixel is never released.
    for (size_t index = 1; index < pinned.size(); ++index) {
        Pinned& entry = pinned[index];
        if (!entry.bitmap || entry.pins > 0)
            continue;
        indexOf.erase(entry.bitmap);
        entry.bitmap->Release();
        entry.bitmap = nullptr;
        freeSlots.push_back(static_cast<int>(index));
        released = true;
    }
    // If nothing was released, no table can hold a forgotten index, and the scan is skipped.
    if (!released)
        return;
    // A table with any forgotten glyph is erased, which drops its face; a later PinFont builds a
    // new table.
    for (auto font = fonts.begin(); font != fonts.end();) {
        bool forgotten = false;
        for (int index : font->second->indices)
            forgotten = forgotten || !pinned[static_cast<size_t>(index)].bitmap;
        font = forgotten ? fonts.erase(font) : std::next(font);
    }
}

GraphicsDeviceBlitter::Quads* GraphicsDeviceBlitter::CreateQuads(int count, const Quad* quads)
{
    if (count < 0)
        throw Exception("Blitter::CreateQuads(): Invalid count");
    if (count > capacity - usedQuads)
        throw Exception("Blitter::CreateQuads(): Maximum amount of quads reached");
    if (count > 0 && !quads)
        throw Exception("Blitter::SetQuads(): No quads given");
    std::vector<int> taken;
    taken.reserve(static_cast<size_t>(count));
    // count does not exceed the free quads, and none lies below firstFree, so the scan ends inside
    // the pool. Example: with quads 1 and 3 free and firstFree 1, count 2 takes 1 and 3.
    for (int index = firstFree; static_cast<int>(taken.size()) < count; ++index)
        if (!pool[static_cast<size_t>(index)].used)
            taken.push_back(index);
    Managed<Group> group(new Group(this, std::move(taken), nextSerial++));
    for (int index : group->quads) {
        // Resetting bitmap to -1 means WriteQuad sees any real bitmap index as a change and queues
        // its texture coordinates.
        pool[static_cast<size_t>(index)] = PoolQuad{true, false, -1};
        firstFree = index + 1;
    }
    usedQuads += count;
    SetQuads(group.Get(), 0, count, quads);
    return group.Detach();
}

void GraphicsDeviceBlitter::ReleaseQuads(Group* group)
{
    for (int index : group->quads) {
        pool[static_cast<size_t>(index)].used = false;
        // Lowering firstFree to the lowest freed index keeps the rule that nothing below it is
        // free.
        firstFree = std::min(firstFree, index);
    }
    usedQuads -= static_cast<int>(group->quads.size());
    // Only groups listed in the current pass are in the list; Begin clears it, so older entries
    // need no erase.
    if (inPass && group->listedFrame == frame)
        listed.erase(std::find(listed.begin(), listed.end(), group));
}

GraphicsDeviceBlitter::Group* GraphicsDeviceBlitter::CheckGroup(Quads* quads, const char* operation) const
{
    // The dynamic_cast rejects another blitter type's quads; the pointer check rejects another
    // GraphicsDeviceBlitter's groups.
    auto* group = dynamic_cast<Group*>(quads);
    if (!group || group->blitter.Get() != this)
        throw Exception(String("Blitter::") + operation + "(): Invalid group");
    return group;
}

void GraphicsDeviceBlitter::SetQuads(Quads* quads, int first, int count, const Quad* records)
{
    Group* group = CheckGroup(quads, "SetQuads");
    // Written as a subtraction so first + count cannot overflow. Example: in a group of 4, first 3
    // with count 2 gives 2 > 1 and throws.
    if (first < 0 || count < 0 || count > group->GetCount() - first)
        throw Exception("Blitter::SetQuads(): Invalid range");
    if (count > 0 && !records)
        throw Exception("Blitter::SetQuads(): No quads given");
    for (int i = 0; i < count; ++i)
        WriteQuad(group->quads[static_cast<size_t>(first + i)], records[i]);
}

void GraphicsDeviceBlitter::WriteQuad(int index, const Quad& quad)
{
    Vertex* vertex = &vertices[static_cast<size_t>(index) * VerticesPerQuad];
    const int16_t left = quad.x;
    const int16_t top = quad.y;
    const int16_t right = Clamp16(quad.x + quad.width);
    const int16_t bottom = Clamp16(quad.y + quad.height);
    // The order is top-left, bottom-left, bottom-right, top-right, which End's indices 0,1,2 and
    // 0,2,3 split into two triangles.
    const int16_t corners[VerticesPerQuad][2] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
    for (int i = 0; i < VerticesPerQuad; ++i) {
        Vertex& v = vertex[i];
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.clipLeft = quad.clipLeft;
        v.clipTop = quad.clipTop;
        v.clipRight = quad.clipRight;
        v.clipBottom = quad.clipBottom;
        // Red is the low byte. Example: 0x80FF0000 gives red 0, green 0, blue 255 and alpha 128.
        v.red = static_cast<uint8_t>(quad.color);
        v.green = static_cast<uint8_t>(quad.color >> 8);
        v.blue = static_cast<uint8_t>(quad.color >> 16);
        v.alpha = static_cast<uint8_t>(quad.color >> 24);
    }
    PoolQuad& pooled = pool[static_cast<size_t>(index)];
    // Positions are always rewritten, but texture coordinates only when the bitmap index changes.
    if (pooled.bitmap != quad.bitmap) {
        pooled.bitmap = quad.bitmap;
        MarkTexCoordsDirty(index);
    }
    MarkVerticesDirty(index);
}

void GraphicsDeviceBlitter::MarkTexCoordsDirty(int quad)
{
    PoolQuad& pooled = pool[static_cast<size_t>(quad)];
    // When every quad will be redone anyway, the list is not grown.
    if (pooled.texCoordsDirty || allTexCoordsDirty)
        return;
    pooled.texCoordsDirty = true;
    texCoordsDirty.push_back(quad);
}

void GraphicsDeviceBlitter::MarkVerticesDirty(int quad)
{
    // An empty range is replaced rather than widened; otherwise the stale 0..0 would pull quad 0
    // in. Example: marking 5 gives [5,6), then marking 2 gives [2,6).
    if (dirtyLow == dirtyHigh) {
        dirtyLow = quad;
        dirtyHigh = quad + 1;
    } else {
        dirtyLow = std::min(dirtyLow, quad);
        dirtyHigh = std::max(dirtyHigh, quad + 1);
    }
}

void GraphicsDeviceBlitter::Begin()
{
    inPass = true;
    // Bumping the frame makes every group's listedFrame stale, so each can be listed once again.
    ++frame;
    listed.clear();
}

void GraphicsDeviceBlitter::DrawQuads(Quads* quads)
{
    if (!inPass)
        throw Exception("Blitter::DrawQuads(): Can not be called outside Begin()/End()");
    Group* group = CheckGroup(quads, "DrawQuads");
    // A group drawn twice in one frame is listed once.
    if (group->listedFrame == frame)
        return;
    group->listedFrame = frame;
    listed.push_back(group);
}

void GraphicsDeviceBlitter::End()
{
    inPass = false;
    // The same serials in the same order mean the uploaded indices already draw this frame, so
    // nothing is rebuilt.
    bool same = listed.size() == drawnSerials.size();
    for (size_t i = 0; same && i < listed.size(); ++i)
        same = listed[i]->serial == drawnSerials[i];
    if (!same) {
        size_t count = 0;
        for (const Group* group : listed)
            count += group->quads.size() * IndicesPerQuad;
        // Resizing keeps the vector's capacity, so steady frames do not allocate.
        indices.resize(count);
        uint32_t* index = indices.data();
        drawnSerials.clear();
        for (const Group* group : listed) {
            drawnSerials.push_back(group->serial);
            for (int quad : group->quads) {
                // Example: quad 3 gives indices 12, 13, 14, 12, 14, 15.
                const uint32_t base = static_cast<uint32_t>(quad) * VerticesPerQuad;
                index[0] = base;
                index[1] = base + 1;
                index[2] = base + 2;
                index[3] = base;
                index[4] = base + 2;
                index[5] = base + 3;
                index += IndicesPerQuad;
            }
        }
        // An empty list leaves indices empty without an upload, and Draw then issues nothing.
        if (!indices.empty()) {
            const int bytes = static_cast<int>(indices.size() * sizeof(uint32_t));
            indexBuffer->SetData(indices.data(), 0, bytes);
            indexBytesUploaded += static_cast<uint64_t>(bytes);
        }
    }
    Update();
}

void GraphicsDeviceBlitter::Update()
{
    // The null check covers the first Update, before any atlas exists.
    if (atlasDirty || !atlas)
        RebuildAtlas();
    if (allTexCoordsDirty || !texCoordsDirty.empty())
        UpdateTexCoords();
    if (dirtyHigh > dirtyLow)
        UploadVertices();
}

void GraphicsDeviceBlitter::RebuildAtlas()
{
    // What nothing pins would not be in the new atlas; it is let go rather than kept for ever.
    ReleaseUnpinned();
    Managed<Collage2DBuilder> builder(new Collage2DBuilder());
    // New tiles are collected apart and applied only after the collage builds. A throw for an
    // unsupported format therefore keeps the old tiles and atlasDirty set.
    std::vector<int> tiles(pinned.size(), -1);
    for (size_t index = 0; index < pinned.size(); ++index) {
        const Pinned& entry = pinned[index];
        // The white pixel stays whatever its pins, as the tile of every quad without one.
        if (!entry.bitmap || (entry.pins < 1 && index > 0))
            continue;
        const Graphics::PixelFormat format = entry.bitmap->GetPixelFormat();
        int components;
        if (format == Graphics::PixelFormatR8G8B8A8)
            components = Bitmap2D::ComponentsRGBA;
        else if (format == Graphics::PixelFormatLuminance8)
            components = Bitmap2D::Components111R;
        else
            throw Exception("Draw2D::Blitter: Unsupported bitmap format");
        tiles[index] = builder->Add(entry.bitmap, components, true);
    }
    atlas.Set(builder->BuildTextureCollage(device, Graphics::PixelFormatR8G8B8A8, 2));
    for (size_t index = 0; index < pinned.size(); ++index)
        pinned[index].tile = tiles[index];
    atlasDirty = false;
    // Tiles may have moved in the new atlas, so every quad's coordinates are redone.
    allTexCoordsDirty = true;
}

int GraphicsDeviceBlitter::GetTile(int index) const
{
    if (index < 0 || index >= static_cast<int>(pinned.size()))
        return -1;
    return pinned[static_cast<size_t>(index)].tile;
}

void GraphicsDeviceBlitter::UpdateTexCoords()
{
    auto update = [this](int quad) {
        PoolQuad& pooled = pool[static_cast<size_t>(quad)];
        pooled.texCoordsDirty = false;
        if (!pooled.used || pooled.bitmap == -1)
            return;
        int tile = GetTile(pooled.bitmap);
        // A forgotten index, or one the atlas lacks, falls back to the white pixel's tile.
        if (tile < 0)
            tile = pinned[0].tile;
        // The quad's top-left, bottom-left, bottom-right and top-right vertices take the
        // tile's corners 3, 0, 1 and 2: where the image's corners went in the atlas.
        const Collage2D::Point corners[VerticesPerQuad] = {atlas->GetCorner3(tile), atlas->GetCorner0(tile),
                                                           atlas->GetCorner1(tile), atlas->GetCorner2(tile)};
        Vertex* vertex = &vertices[static_cast<size_t>(quad) * VerticesPerQuad];
        for (int i = 0; i < VerticesPerQuad; ++i) {
            vertex[i].u = Normalised16(corners[i].x);
            vertex[i].v = Normalised16(corners[i].y);
        }
        MarkVerticesDirty(quad);
    };
    if (allTexCoordsDirty) {
        // Every pool quad is visited; the lambda skips unused quads and those without a bitmap.
        const int quads = static_cast<int>(vertices.size()) / VerticesPerQuad;
        for (int quad = 0; quad < quads; ++quad)
            update(quad);
    } else {
        for (int quad : texCoordsDirty)
            update(quad);
    }
    texCoordsDirty.clear();
    allTexCoordsDirty = false;
}

// SetData at offset 0 specifies the whole store again, at the size given: a range that starts
// at the first quad is therefore widened to the whole buffer, which keeps its capacity.
void GraphicsDeviceBlitter::UploadVertices()
{
    // Example, capacity 100: range [0,3) uploads all 100 quads, 8000 bytes, while [5,7) uploads
    // 160 bytes at offset 400.
    if (dirtyLow == 0)
        dirtyHigh = capacity;
    const int offset = dirtyLow * VerticesPerQuad * int(sizeof(Vertex));
    const int bytes = (dirtyHigh - dirtyLow) * VerticesPerQuad * int(sizeof(Vertex));
    vertexBuffer->SetData(&vertices[static_cast<size_t>(dirtyLow) * VerticesPerQuad], offset, bytes);
    vertexBytesUploaded += static_cast<uint64_t>(bytes);
    // Resetting to the empty range lets MarkVerticesDirty start a fresh one.
    dirtyLow = dirtyHigh = 0;
}

void GraphicsDeviceBlitter::Draw()
{
    if (inPass)
        throw Exception("GraphicsDeviceBlitter::Draw(): Can not draw between Begin()/End()");
    if (indices.empty())
        return;
    device->SetPrimitiveType(Graphics::PrimitiveTriangles);
    device->SetVertexBuffer(0, vertexBuffer.Get());
    device->SetIndexBuffer(indexBuffer.Get());
    device->SetInputLayout(inputLayout.Get());
    // The vertex range given is the whole pool, 0 to capacity x 4 − 1.
    device->DrawIndexed(0, static_cast<int>(indices.size()), 0, static_cast<int>(vertices.size()) - 1);
}

Graphics::Texture2D* GraphicsDeviceBlitter::GetTexture()
{
    // Update makes sure an atlas exists and is current before its texture is returned.
    Update();
    return atlas->GetTexture();
}

const GraphicsDeviceBlitter::Vertex* GraphicsDeviceBlitter::GetVertices(int quad) const
{
    // Written with quad + 1 so that the quad's last vertex must also lie inside the copy.
    if (quad < 0 || static_cast<size_t>(quad + 1) * VerticesPerQuad > vertices.size())
        throw Exception("GraphicsDeviceBlitter::GetVertices(): Invalid quad");
    return &vertices[static_cast<size_t>(quad) * VerticesPerQuad];
}

}  // namespace Nimbrel::Utils::Draw2D
