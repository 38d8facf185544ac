#pragma once
// The coverage of a glyph that FreeType rendered, as the engine's Luminance8 bitmap.

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Nimbrel::Utils {
class Bitmap2D;
}

namespace Nimbrel::Utils::Loaders {

// The largest side, in pixels, of a glyph rendered at `pixelSize` pixels per em: eight ems and
// a few pixels more for hinting at the smallest sizes, never over 4096. Real faces stay within
// about four ems (DejaVu's mathematical operators); a damaged face (units per em made small,
// coordinates made large) gives glyphs of hundreds of ems, which are taken for damage and not
// drawn, so that it costs neither the time to rasterise them nor their memory.
unsigned MaxGlyphSide(int pixelSize);

// Whether the glyph loaded into `slot` renders within `maxSide` pixels on each side. An outline
// is measured by its control box before it is rasterised; a bitmap by its size; other formats
// are measured once rendered.
bool RendersWithin(const FT_GlyphSlotRec& slot, unsigned maxSide);

// A new bitmap, owned by the caller, of the rendered glyph's size with its top row stored last
// (bitmaps are bottom row first): 8-bit grey as it is, monochrome as 0 or 255, other depths
// through FreeType's conversion scaled to 0 … 255. Either flow of rows (the sign of the pitch)
// and padded rows are read as FreeType lays them out. Null for a glyph without pixels, one
// larger than `maxSide` on a side, or a form that has no coverage to show.
Bitmap2D* GlyphCoverage(FT_Library library, const FT_Bitmap& rendered, unsigned maxSide);

}  // namespace Nimbrel::Utils::Loaders
