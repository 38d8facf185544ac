/*
 * Shows one bitmap as a single quad that is made once by the painter and reused. SetBitmap pins a
 * bitmap with the painter and sizes the widget to it. SetBitmapIndex takes an index as given and
 * pins nothing. Draw rebuilds the quad from the screen position, size, clip and colour only after
 * a change or a layout, and then draws it on every call.
 */
#include "utils/gui/Image.h"

#include "core/Exception.h"
#include "utils/Bitmap2D.h"

#include <algorithm>

namespace Nimbrel::Utils::GUI {

namespace image_detail {
Draw2D::Quad ImageBlankQuad()
{
    Draw2D::Quad quad;
    // A bitmap index of -1 means there is no bitmap; a blank quad starts out this way.
    quad.bitmap = -1;
    return quad;
}
}  // namespace image_detail

using namespace image_detail;

Image::Image(Draw2D::Blitter* painter) : Widget(painter)
{
    if (!painter)
        throw Exception("GUI::Image: No painter");
    const Draw2D::Quad quad = ImageBlankQuad();
    // The one quad that Draw refills and draws.
    quads.Set(painter->CreateQuads(1, &quad));
}

Image::~Image()
{
    UnpinOwnBitmap();
}

void Image::UnpinOwnBitmap()
{
    // Only an index this image pinned itself is unpinned; one given through SetBitmapIndex is left
    // to its caller.
    if (pinned)
        GetPainter()->UnpinBitmap(bitmapIndex);
    pinned = false;
}

void Image::SetBitmap(Bitmap2D* bitmap)
{
    // The new bitmap is pinned before the old pin is released, and the widget takes the bitmap's
    // pixel size.
    const int index = GetPainter()->PinBitmap(bitmap);
    UnpinOwnBitmap();
    bitmapIndex = index;
    pinned = true;
    SetSize(bitmap->GetWidth(), bitmap->GetHeight());
    dirty = true;
}

void Image::SetBitmapIndex(int index)
{
    UnpinOwnBitmap();
    bitmapIndex = index;
    dirty = true;
}

void Image::SetColor(const Color& value)
{
    color = value;
    dirty = true;
}

void Image::Draw(Widget* widget)
{
    // While the index is negative, nothing is built or drawn.
    if (widget != this || bitmapIndex < 0)
        return;
    if (dirty) {
        const Point screen = GetScreenPosition();
        const Point size = GetSize();
        const ClipRect clip = GetClipRect();
        Draw2D::Quad quad;
        quad.x = static_cast<int16_t>(screen.x);
        quad.y = static_cast<int16_t>(screen.y);
        // Sizes are capped at 32767 so the 16-bit cast cannot wrap; a width of 40000 becomes
        // 32767.
        quad.width = static_cast<int16_t>(std::min(size.x, 32767));
        quad.height = static_cast<int16_t>(std::min(size.y, 32767));
        quad.clipLeft = static_cast<int16_t>(clip.x0);
        quad.clipTop = static_cast<int16_t>(clip.y0);
        quad.clipRight = static_cast<int16_t>(clip.x1);
        quad.clipBottom = static_cast<int16_t>(clip.y1);
        quad.color = color.Packed();
        quad.bitmap = bitmapIndex;
        quad.reserved = 0;
        GetPainter()->SetQuads(quads.Get(), 0, 1, &quad);
        dirty = false;
    }
    // Drawn on every call, even when the quad was not rebuilt.
    GetPainter()->DrawQuads(quads.Get());
}

void Image::OnLayout(Widget*)
{
    // Any layout may move the image or change its clip, so the quad is rebuilt on the next draw.
    dirty = true;
}

}  // namespace Nimbrel::Utils::GUI
