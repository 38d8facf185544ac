/*
 * Supplies the default look: the constructor builds every bitmap the skin uses once, namely a
 * nine-slot frame set, a nine-slot shadow set, an icon and an arrow, and keeps them for the skin's
 * lifetime. The Create methods then make panels, buttons and images that get raw pointers to those
 * kept bitmaps, together with the shared painter. Sliders, gauges and scroll bars are handed the
 * skin itself instead. The font is only stored here and handed back by GetFont.
 */
#include "utils/gui/DefaultSkin.h"

#include "core/Exception.h"
#include "utils/gui/DefaultButton.h"
#include "utils/gui/DefaultGauge.h"
#include "utils/gui/DefaultScrollBar.h"
#include "utils/gui/DefaultSlider.h"
#include "utils/gui/Image.h"
#include "utils/gui/Panel.h"
#include "utils/typography/FontFace.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace Nimbrel::Utils::GUI {

namespace default_skin_detail {

// A bitmap of the pixels in stored order (bottom row first), each (r, g, b, a).
Managed<Bitmap2D> SkinBitmap(int width, int height, std::initializer_list<uint32_t> rgba)
{
    // The list must hold exactly width × height pixels; a 2 × 2 bitmap needs four values, and any
    // other count throws.
    if (static_cast<int>(rgba.size()) != width * height)
        throw Exception("GUI::DefaultSkin: Built-in bitmap of the wrong size");
    // Four bytes per pixel, taken from the high byte down: 0x11223344 is stored as 0x11, 0x22,
    // 0x33, 0x44.
    auto data = std::make_unique<uint8_t[]>(rgba.size() * 4);
    int i = 0;
    for (uint32_t pixel : rgba) {
        data[i++] = static_cast<uint8_t>(pixel >> 24);
        data[i++] = static_cast<uint8_t>(pixel >> 16);
        data[i++] = static_cast<uint8_t>(pixel >> 8);
        data[i++] = static_cast<uint8_t>(pixel);
    }
    // The pixel buffer is moved into the bitmap, which owns it from here on.
    return Managed<Bitmap2D>(new Bitmap2D(width, height, Graphics::PixelFormatR8G8B8A8, std::move(data)));
}

// A grey pixel of level g and alpha a.
constexpr uint32_t SkinGrey(uint32_t g, uint32_t a)
{
    // For example, g = 182 and a = 191 give 0xB6B6B6BF.
    return g << 24 | g << 16 | g << 8 | a;
}

// A black pixel of alpha a (all zero when a is).
constexpr uint32_t SkinBlack(uint32_t a)
{
    return a;
}

// A white pixel of alpha a, stored as (0, 0, 0, 0) when fully transparent.
constexpr uint32_t SkinWhite(uint32_t a)
{
    // Every fully transparent pixel therefore has the same four zero bytes as SkinBlack(0).
    return a == 0 ? 0 : (0xffffff00u | a);
}

// Each of the nine slots is overwritten with a new bitmap; slot i later becomes segment i of a
// panel, and the slots differ in size (1 or 2 wide, 2 or 4 tall).
void BuildFrameSet(Managed<Bitmap2D> (&set)[DefaultSkin::SegmentCount])
{
    const auto g = SkinGrey;
    set[0] = SkinBitmap(2, 2, {g(182, 191), g(210, 255), g(182, 79), g(182, 191)});
    set[1] = SkinBitmap(1, 2, {g(255, 255), g(182, 191)});
    set[2] = SkinBitmap(2, 2, {g(210, 255), g(182, 191), g(182, 191), g(182, 79)});
    set[3] = SkinBitmap(2, 4, {g(239, 191), g(255, 255), g(218, 255), g(255, 255), g(194, 255), g(255, 255),
                               g(182, 191), g(255, 255)});
    set[4] = SkinBitmap(1, 4, {g(239, 191), g(218, 255), g(194, 255), g(182, 191)});
    set[5] = SkinBitmap(2, 4, {g(255, 255), g(239, 191), g(255, 255), g(218, 255), g(255, 255), g(194, 255),
                               g(255, 255), g(182, 191)});
    set[6] = SkinBitmap(2, 2, {g(239, 79), g(239, 191), g(239, 191), g(210, 255)});
    set[7] = SkinBitmap(1, 2, {g(239, 191), g(255, 255)});
    set[8] = SkinBitmap(2, 2, {g(239, 191), g(239, 79), g(210, 255), g(239, 191)});
}

// Same slot layout as the frame set, but every pixel is black and its alpha is either 0 or 255.
void BuildShadowSet(Managed<Bitmap2D> (&set)[DefaultSkin::SegmentCount])
{
    const auto b = SkinBlack;
    set[0] = SkinBitmap(2, 2, {b(0), b(255), b(0), b(0)});
    set[1] = SkinBitmap(1, 2, {b(255), b(0)});
    set[2] = SkinBitmap(2, 2, {b(255), b(0), b(0), b(0)});
    set[3] = SkinBitmap(2, 1, {b(0), b(255)});
    set[4] = SkinBitmap(1, 1, {b(0)});
    set[5] = SkinBitmap(2, 1, {b(255), b(0)});
    set[6] = SkinBitmap(2, 2, {b(0), b(0), b(0), b(255)});
    set[7] = SkinBitmap(1, 2, {b(0), b(255)});
    set[8] = SkinBitmap(2, 2, {b(0), b(0), b(255), b(0)});
}

// Written straight into the bitmap's data rather than through SkinBitmap: the pixel at row r and
// column x starts at byte (r × 8 + x) × 4.
Managed<Bitmap2D> BuildSkinIcon()
{
    const uint8_t alpha[8][8] = {
        {0, 0, 0, 127, 127, 0, 0, 0},         {0, 127, 255, 255, 255, 255, 127, 0},
        {0, 255, 255, 127, 127, 255, 255, 0}, {127, 255, 127, 0, 0, 127, 255, 127},
        {127, 255, 127, 0, 0, 127, 255, 127}, {0, 255, 255, 127, 127, 255, 255, 0},
        {0, 127, 255, 255, 255, 255, 127, 0}, {0, 0, 0, 127, 127, 0, 0, 0},
    };
    Managed<Bitmap2D> bitmap(new Bitmap2D(8, 8, Graphics::PixelFormatR8G8B8A8));
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x) {
            const uint32_t pixel = SkinWhite(alpha[row][x]);
            uint8_t* p = bitmap->GetData() + (row * 8 + x) * 4;
            // Bits 8 to 15 of a SkinWhite pixel are 255 for any nonzero alpha and 0 for alpha 0,
            // so transparent pixels get zero colour as well as zero alpha.
            p[0] = p[1] = p[2] = static_cast<uint8_t>(pixel >> 8);
            p[3] = static_cast<uint8_t>(pixel);
        }
    return bitmap;
}

// An 8-wide, 9-tall bitmap whose colour is always black; only the alpha comes from the table.
Managed<Bitmap2D> BuildSkinArrow()
{
    const uint8_t alpha[9][8] = {
        {0, 36, 50, 36, 0, 0, 0, 0}, {0, 50, 50, 50, 50, 0, 0, 0},  {0, 50, 50, 50, 50, 50, 0, 0},
        {0, 50, 50, 50, 50, 50, 36, 0}, {0, 50, 50, 50, 50, 50, 50, 0}, {0, 50, 50, 50, 50, 50, 36, 0},
        {0, 50, 50, 50, 50, 50, 0, 0}, {0, 50, 50, 50, 50, 0, 0, 0},  {0, 36, 50, 36, 0, 0, 0, 0},
    };
    Managed<Bitmap2D> bitmap(new Bitmap2D(8, 9, Graphics::PixelFormatR8G8B8A8));
    for (int row = 0; row < 9; ++row)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = bitmap->GetData() + (row * 8 + x) * 4;
            p[0] = p[1] = p[2] = 0;
            p[3] = alpha[row][x];
        }
    return bitmap;
}

// The panel gets raw pointers; the set passed in keeps owning the bitmaps.
Panel* SkinPanel(Draw2D::Blitter* painter, const Managed<Bitmap2D> (&set)[DefaultSkin::SegmentCount])
{
    Panel* panel = new Panel(painter);
    for (int i = 0; i < DefaultSkin::SegmentCount; ++i)
        panel->SetSegment(i, set[i].Get());
    return panel;
}

Image* SkinImage(Draw2D::Blitter* painter, Bitmap2D* bitmap)
{
    Image* image = new Image(painter);
    image->SetBitmap(bitmap);
    return image;
}

}  // namespace default_skin_detail

using namespace default_skin_detail;

DefaultSkin::DefaultSkin(Draw2D::Blitter* blitter)
{
    // A null blitter throws before anything is built.
    if (!blitter)
        throw Exception("GUI::DefaultSkin: No painter");
    painter = Share(blitter);
    BuildFrameSet(frame);
    BuildShadowSet(shadow);
    icon = BuildSkinIcon();
    arrow = BuildSkinArrow();
}

DefaultSkin::~DefaultSkin() = default;

Panel* DefaultSkin::CreatePanel()
{
    return SkinPanel(painter.Get(), frame);
}

Panel* DefaultSkin::CreateShadowPanel()
{
    Panel* panel = SkinPanel(painter.Get(), shadow);
    // Borders of 10 on every side, matching an owner such as Applet that places the shadow 10
    // outside its own edges and makes it 20 larger.
    panel->SetBorders(10, 10, 10, 10);
    return panel;
}

Button* DefaultSkin::CreateButton()
{
    // The button gets the same nine frame bitmaps as CreatePanel, as a plain array of raw
    // pointers.
    Bitmap2D* segments[SegmentCount];
    for (int i = 0; i < SegmentCount; ++i)
        segments[i] = frame[i].Get();
    return new DefaultButton(painter.Get(), segments);
}

Image* DefaultSkin::CreateIcon()
{
    return SkinImage(painter.Get(), icon.Get());
}

Image* DefaultSkin::CreateArrow()
{
    return SkinImage(painter.Get(), arrow.Get());
}

Slider* DefaultSkin::CreateSlider()
{
    // These widgets take the skin itself rather than bitmaps.
    return new DefaultSlider(this);
}

Gauge* DefaultSkin::CreateGauge()
{
    return new DefaultGauge(this);
}

void DefaultSkin::SetFont(const FontResource& value)
{
    // The font is kept by value, and GetFont returns a copy of it.
    font = value;
}

FontResource DefaultSkin::GetFont()
{
    return font;
}

ScrollBar* DefaultSkin::CreateScrollBar()
{
    return new DefaultScrollBar(this);
}

}  // namespace Nimbrel::Utils::GUI
