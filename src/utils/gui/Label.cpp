/*
 * Keeps the label's text in a std::string and turns it into a Typography::Text in Build. Build
 * measures the text with the font face found for the widget, aligns it inside the widget's
 * rectangle and lays it out at screen coordinates, clipped to the parent. Setters mark the label
 * dirty only when a value really changes. Draw and GetTextSize rebuild while it is dirty, and a
 * layout marks it dirty again.
 */
#include "utils/gui/Label.h"

#include "utils/draw2d/Blitter.h"
#include "utils/typography/FontFace.h"

#include <algorithm>

namespace Nimbrel::Utils::GUI {

Label::Label(Draw2D::Blitter* painter) : Widget(painter)
{
    SetSize(100, 15);
}

Label::Label(Draw2D::Blitter* painter, const String& value) : Widget(painter), text(value.CStr(), value.Length())
{
    SetSize(100, 15);
}

Label::~Label() = default;

void Label::SetText(const String& value)
{
    SetText(value.CStr(), value.Length());
}

void Label::SetText(const char* characters, int length)
{
    // A negative length counts as zero characters.
    const size_t count = static_cast<size_t>(std::max(length, 0));
    // Equal text changes nothing, so a label set to the same text every frame is not rebuilt.
    if (text.compare(0, text.size(), characters, count) == 0)
        return;
    // assign reuses the string's existing capacity when the new text fits in it.
    text.assign(characters, count);
    dirty = true;
}

String Label::GetText() const
{
    return String(text.data(), static_cast<int>(text.size()));
}

void Label::SetTextColor(const Color& value)
{
    if (value == textColor)
        return;
    textColor = value;
    dirty = true;
}

void Label::SetAlignment(int horizontal, int vertical)
{
    if (horizontal == horizontalAlignment && vertical == verticalAlignment)
        return;
    horizontalAlignment = horizontal;
    verticalAlignment = vertical;
    dirty = true;
}

void Label::Build()
{
    Typography::FontFace* face = GetFontFacePointer();
    const int length = static_cast<int>(text.size());
    const int width = face->Measure(text.data(), length);
    const Point size = GetSize();
    int x = 0;
    // For a width of 100 and text 40 wide, centring (1) gives x = 30 and right (2) gives x = 60;
    // any other value keeps the text at 0.
    if (horizontalAlignment == 1)
        x = (size.x - width) / 2;
    else if (horizontalAlignment == 2)
        x = size.x - width;
    int y = 0;
    if (verticalAlignment == 1)
        y = (size.y - face->GetLineHeight()) / 2;
    else if (verticalAlignment == 2)
        y = size.y - face->GetLineHeight();
    const Point screen = GetScreenPosition();
    // Without a parent, the clip is the whole positive 16-bit range.
    const ClipRect clip = GetParent() ? GetParent()->GetClipRect() : ClipRect{0, 0, 32767, 32767};
    // With the same face, the existing Text is laid out again in place. Otherwise a new Text is
    // made, and it is passed the old text's quad count, or 0 if there was none.
    if (laidOut && laidOut->GetFace() == face)
        laidOut->Layout(textColor.Packed(), text.data(), length, screen.x + x, screen.y + y, clip.x0, clip.y0, clip.x1,
                        clip.y1);
    else
        laidOut.Set(new Typography::Text(GetPainter(), face, textColor.Packed(), GetText(), screen.x + x, screen.y + y,
                                         clip.x0, clip.y0, clip.x1, clip.y1, Draw2D::Blitter::PinPrintableGlyphs,
                                         laidOut ? laidOut->GetQuads()->GetCount() : 0));
    dirty = false;
}

// Built again when the text changed since, so the size is the current text's.
Point Label::GetTextSize()
{
    if (!laidOut || dirty)
        Build();
    return laidOut->GetSize();
}

void Label::FitToText()
{
    SetSize(GetTextSize());
}

void Label::FitWidthToText()
{
    SetSize(GetTextSize().x, GetSize().y);
}

void Label::FitHeightToText()
{
    SetSize(GetSize().x, GetTextSize().y);
}

void Label::Draw(Widget* widget)
{
    if (widget != this)
        return;
    if (dirty)
        Build();
    // Draw always builds first when dirty, so laidOut exists here.
    laidOut->Draw();
}

void Label::OnLayout(Widget*)
{
    // A layout may have moved the label or changed its parent's clip, so the next Draw lays the
    // text out again.
    dirty = true;
    // Text laid out in a face that is no longer the label's is laid out in the new one now,
    // hidden or not: the old face is let go of, and a later frame that shows the label
    // allocates nothing.
    Typography::FontFace* face = FindFontFace();
    if (laidOut && face && laidOut->GetFace() != face) {
        Build();
        // Build cleared the flag, so it is set again: this build used the position at layout time,
        // and the next Draw still rebuilds.
        dirty = true;
    }
}

}  // namespace Nimbrel::Utils::GUI
