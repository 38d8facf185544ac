/*
 * Loads a font resource from a descriptor of file name and pixel size. It opens the file's bytes
 * with FreeType and renders each code below FontFace::CodeCount into a FontFace with its line
 * metrics, bitmap, advance and offset. One FreeType library is made once and shared by all loads.
 */
#include "utils/loaders/TrueTypeFontLoader.h"

#include "core/Exception.h"
#include "io/Buffer.h"
#include "utils/Bitmap2D.h"
#include "utils/Resource.h"
#include "utils/loaders/FreeTypeGlyph.h"
#include "utils/typography/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace Nimbrel::Utils::Loaders {

namespace true_type_font_loader_detail {

// The library is made on first use and kept for the rest of the run.
FT_Library Library()
{
    static FT_Library library = nullptr;
    static FT_Error error = 0;
    static std::once_flag once;
    // call_once keeps the first result, so after a failed initialisation every call throws.
    std::call_once(once, [] { error = FT_Init_FreeType(&library); });
    if (error)
        throw Exception("Error initializing FreeType 2");
    return library;
}

struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

int ParseSize(const String& text)
{
    int size = 0;
    try {
        // " 12" parses as 12. Text that ToInt rejects and sizes outside 1..MaxPixelSize both give
        // the same message.
        size = text.Strip(' ').ToInt();
    } catch (const Exception&) {
        throw Exception("Error setting font pixel size");
    }
    if (size < 1 || size > TrueTypeFontLoader::MaxPixelSize)
        throw Exception("Error setting font pixel size");
    return size;
}

int Scaled(int size, long designUnits, int unitsPerEm)
{
    // Rounds down: at 12 px, an ascender of 1854 with 2048 units per em gives 10.86, so 10; a
    // descender of -434 gives -2.54, so -3.
    return static_cast<int>(std::floor(double(size) * double(designUnits) / double(unitsPerEm)));
}

}  // namespace true_type_font_loader_detail

using namespace true_type_font_loader_detail;

Object* TrueTypeFontLoader::Load(ResourceType, const String& descriptor, ResourceProxy* proxy)
{
    Array<String> pieces;
    descriptor.Split(':', pieces);
    if (pieces.Count() < 2)
        throw Exception("You must specify both filename and fontsize (ex. \"verdana.ttf:12\")");
    const int size = ParseSize(pieces[1]);
    FT_Library library = Library();

    // Declared before the face, so it is destroyed after it; FreeType reads a memory face from
    // this buffer for as long as the face is open.
    Resource<IO::Buffer, ResourceType::Buffer> file(proxy, pieces[0]);
    FT_Face opened = nullptr;
    const FT_Error error = FT_New_Memory_Face(library, file->Data(), file->GetSize(), 0, &opened);
    if (error == FT_Err_Unknown_File_Format)
        throw Exception("Unknown file format");
    if (error || !opened)
        throw Exception("Error loading font");
    FaceHandle face(opened);
    // A zero em size would divide by zero in Scaled.
    if (face->units_per_EM == 0)
        throw Exception("Error loading font");
    if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(size)))
        throw Exception("Error setting font pixel size");
    // Codes are Latin-1, which are the first 256 Unicode code points. A face without a
    // Unicode map keeps the map FreeType chose.
    FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE);

    Managed<Typography::FontFace> font(new Typography::FontFace());
    const int unitsPerEm = face->units_per_EM;
    font->SetLineHeight(Scaled(size, face->height, unitsPerEm));
    font->SetAscender(Scaled(size, face->ascender, unitsPerEm));
    font->SetDescender(-Scaled(size, face->descender, unitsPerEm));
    const unsigned maxSide = MaxGlyphSide(size);
    for (int code = 0; code < Typography::FontFace::CodeCount; ++code) {
        const FT_UInt index = FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(code));
        // The face has one slot, which each FT_Load_Glyph overwrites, so everything used from it
        // is read before the next code. RendersWithin is tested before FT_Render_Glyph, so a glyph
        // that fails it is never rendered.
        const FT_GlyphSlot slot = face->glyph;
        // A damaged glyph stays empty, the rest of the face still serves.
        if (FT_Load_Glyph(face.get(), index, FT_LOAD_DEFAULT) || !RendersWithin(*slot, maxSide) ||
            FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL))
            continue;
        Managed<Bitmap2D> glyph(GlyphCoverage(library, slot->bitmap, maxSide));
        font->SetGlyph(code, glyph.Get());
        // The advance is 26.6 fixed point; shifting by 6 gives whole pixels, so 640 becomes 10.
        font->SetAdvance(code, static_cast<int>(slot->advance.x >> 6));
        // bitmap_top counts up from the baseline, so a top 9 pixels above it gives an offset y of
        // -9.
        font->SetOffset(code, slot->bitmap_left, -slot->bitmap_top);
    }
    return font.Detach();
}

}  // namespace Nimbrel::Utils::Loaders
