/*
 * Starts every glyph offset at (0, 0), keeps glyphs through Share, and sums the advances of text
 * bytes, read unsigned so codes 128 to 255 index in range.
 */
#include "utils/typography/FontFace.h"

#include "utils/Bitmap2D.h"

namespace Nimbrel::Utils::Typography {

FontFace::FontFace()
{
    for (Math::Vector2t<int>& offset : offsets)
        offset = Math::Vector2t<int>(0, 0);
}

FontFace::~FontFace() = default;

void FontFace::SetGlyph(int code, Bitmap2D* bitmap)
{
    glyphs[Code(code)] = Share(bitmap);
}

int FontFace::Measure(const char* text, int length) const
{
    int width = 0;
    for (int i = 0; i < length; ++i)
        width += advances[static_cast<unsigned char>(text[i])];
    return width;
}

}  // namespace Nimbrel::Utils::Typography
