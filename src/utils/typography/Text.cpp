#include "utils/typography/Text.h"

#include "core/Exception.h"
#include "utils/Bitmap2D.h"

#include <algorithm>

namespace Nimbrel::Utils::Typography {

namespace text_detail {

// Room a text grows by when it outgrows its quads, so that a value that keeps getting longer
// by a character does not make new quads every time.
constexpr size_t GrowthRoom = 8;

}  // namespace text_detail

Text::Text(Draw2D::Blitter* blitter, FontFace* face, uint32_t color, const String& text, int x, int y,
           int clipLeft, int clipTop, int clipRight, int clipBottom, int pinMode, int room)
{
    if (!blitter)
        throw Exception("Text: No blitter");
    if (!face)
        throw Exception("Text: No font face");
    this->blitter = Share(blitter);
    this->face = Share(face);
    table = blitter->PinFont(face, pinMode);
    records.resize(static_cast<size_t>(std::max(room, 0)));  // the room Layout makes quads for
    try {
        Layout(color, text.CStr(), text.Length(), x, y, clipLeft, clipTop, clipRight, clipBottom);
    } catch (...) {
        blitter->UnpinFont(table);
        throw;
    }
}

Text::~Text()
{
    quads.Set(nullptr);
    try {
        blitter->UnpinFont(table);
    } catch (const Exception&) {
        // The blitter forgot the table (its glyphs were released): nothing is pinned any more.
    }
}

void Text::Layout(uint32_t color, const char* characters, int length, int x, int y, int clipLeft, int clipTop,
                  int clipRight, int clipBottom)
{
    const size_t count = static_cast<size_t>(std::max(length, 0));
    const int penY = y + face->GetAscender();
    // Fills every record, the ones past the characters empty; gives the pen's end.
    auto fill = [&](std::vector<Draw2D::Quad>& into) {
        int penX = x;
        for (size_t i = 0; i < into.size(); ++i) {
            Draw2D::Quad& quad = into[i];
            quad = Draw2D::Quad{};
            quad.x = static_cast<int16_t>(penX);
            quad.y = static_cast<int16_t>(penY);
            if (i < count) {
                const unsigned char code = static_cast<unsigned char>(characters[i]);
                const Bitmap2D* glyph = face->GetGlyph(code);
                const Math::Vector2t<int> offset = face->GetOffset(code);
                quad.x = static_cast<int16_t>(penX + offset.x);
                quad.y = static_cast<int16_t>(penY + offset.y);
                quad.width = static_cast<int16_t>(glyph ? glyph->GetWidth() : 0);
                quad.height = static_cast<int16_t>(glyph ? glyph->GetHeight() : 0);
                quad.bitmap = table[code];
                penX += face->GetAdvance(code);
            }
            quad.clipLeft = static_cast<int16_t>(clipLeft);
            quad.clipTop = static_cast<int16_t>(clipTop);
            quad.clipRight = static_cast<int16_t>(clipRight);
            quad.clipBottom = static_cast<int16_t>(clipBottom);
            quad.color = color;
        }
        return penX;
    };
    int penX = x;
    if (quads && count <= records.size()) {
        penX = fill(records);
        blitter->SetQuads(quads.Get(), 0, static_cast<int>(records.size()), records.data());
    } else {
        // The first quads have the room asked for; later ones a few characters more than needed.
        std::vector<Draw2D::Quad> made(std::max(quads ? count + text_detail::GrowthRoom : count, records.size()));
        penX = fill(made);
        quads.Set(blitter->CreateQuads(static_cast<int>(made.size()), made.data()));
        records.swap(made);
    }
    position = Math::Vector2t<int>(x, y);
    size = Math::Vector2t<int>(penX - x, face->GetAscender() + face->GetDescender());
}

void Text::Draw()
{
    blitter->DrawQuads(quads.Get());
}

}  // namespace Nimbrel::Utils::Typography
