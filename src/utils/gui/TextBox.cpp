/*
 * Keeps the text as bytes together with a caret, an anchor and an active-selection flag, and turns
 * them into three drawables: a quad for the caret glyph, a quad for the selection box and a
 * laid-out Text. Editing methods only change that state and set quadsDirty or textDirty. Draw pins
 * the face's glyphs when the face has changed, rebuilds whatever is dirty, then draws. BuildText
 * tells the parent before laying out, so the parent hears of text changes at most once per Draw.
 * The pinned glyph table is let go of when PinFace replaces it and in the destructor.
 */
#include "utils/gui/TextBox.h"

#include "input/KeyCodes.h"
#include "utils/Bitmap2D.h"
#include "utils/gui/Clock.h"
#include "utils/typography/FontFace.h"

#include <algorithm>
#include <cmath>

namespace Nimbrel::Utils::GUI {

namespace text_box_detail {
// This code serves both to fetch the caret's glyph bitmap and to index the pinned table.
constexpr int TextBoxCaretCode = '|';
}  // namespace text_box_detail

using namespace text_box_detail;

TextBox::TextBox(Draw2D::Blitter* painter) : Widget(painter) {}

TextBox::~TextBox()
{
    // This releases the pin taken by the last PinFace.
    if (fontTable)
        GetPainter()->UnpinFont(fontTable);
}

void TextBox::SetText(const String& value)
{
    SetText(value.CStr(), value.Length());
}

void TextBox::SetText(const char* characters, int length)
{
    // A negative length gives an empty text.
    text.assign(characters, static_cast<size_t>(std::max(length, 0)));
    // Escape now returns to this text.
    editStart = text;
    caret = GetLength();
    // The selection survives but stays within the text: an anchor of 8 becomes 3 for "abc".
    anchor = std::min(anchor, GetLength());
    quadsDirty = textDirty = true;
}

String TextBox::GetText() const
{
    return String(text.data(), GetLength());
}

void TextBox::SetCaret(int position)
{
    // On a 5-character text, SetCaret(-2) gives 0 and SetCaret(99) gives 5.
    MoveCaret(std::clamp(position, 0, GetLength()));
}

void TextBox::MoveCaret(int position)
{
    if (position == caret)
        return;
    caret = position;
    quadsDirty = true;
}

void TextBox::SetTextColor(const Color& color)
{
    textColor = color;
    quadsDirty = textDirty = true;
}

void TextBox::BeginEdit()
{
    editStart = text;
    // Anchor 0 and caret at the end select everything: "hello" gives anchor 0 and caret 5.
    anchor = 0;
    caret = GetLength();
    selectionActive = true;
    quadsDirty = true;
}

void TextBox::EndEdit()
{
    // Anchor and caret stay where they are, but HasSelection is false from now on.
    selectionActive = false;
    quadsDirty = true;
}

void TextBox::Erase(int position, int count)
{
    if (count <= 0)
        return;
    // Callers keep position and count within the text: the caret, or the selection's bounds.
    text.erase(static_cast<size_t>(position), static_cast<size_t>(count));
    quadsDirty = textDirty = true;
}

void TextBox::DeleteSelection()
{
    // The selection can run either way: caret 5 with anchor 2 erases 3 characters from 2.
    const int from = std::min(caret, anchor);
    const int to = std::max(caret, anchor);
    Erase(from, to - from);
    MoveCaret(from);
    selectionActive = false;
    // This is set again because MoveCaret sets nothing when the caret is already at from, yet the
    // selection box must still go.
    quadsDirty = true;
}

void TextBox::HandleCharacter(int code)
{
    if (code < 32 || code > 255)
        return;
    // An active but empty selection ends without deleting anything.
    if (selectionActive) {
        if (HasSelection())
            DeleteSelection();
        selectionActive = false;
    }
    // The double cast keeps codes 128 to 255 as the same byte value.
    const char character = static_cast<char>(static_cast<unsigned char>(code));
    // Overwriting at the end of the text appends.
    if (overwrite && caret < GetLength())
        text[static_cast<size_t>(caret)] = character;
    else
        text.insert(static_cast<size_t>(caret), 1, character);
    ++caret;
    quadsDirty = textDirty = true;
}

void TextBox::HandleKeyDown(int key)
{
    switch (key) {
    case Input::KeyShift:
        shiftHeld = true;
        // A second Shift press keeps the anchor already set.
        if (!selectionActive) {
            selectionActive = true;
            anchor = caret;
            quadsDirty = true;
        }
        break;
    case Input::KeyLeft:
        // While Shift is held the anchor stays put, so moving the caret extends the selection.
        if (!selectionActive || shiftHeld) {
            if (caret > 0)
                MoveCaret(caret - 1);
        } else {
            // Without Shift, Left collapses the selection to its left end: caret 5 with anchor 2
            // gives caret 2.
            MoveCaret(std::min(caret, anchor));
            selectionActive = false;
            quadsDirty = true;
        }
        break;
    case Input::KeyRight:
        if (!selectionActive || shiftHeld) {
            if (caret < GetLength())
                MoveCaret(caret + 1);
        } else {
            MoveCaret(std::max(caret, anchor));
            selectionActive = false;
            quadsDirty = true;
        }
        break;
    case Input::KeyHome:
    case Input::KeyEnd:
        // Without Shift the selection ends; with Shift, Home and End extend it.
        if (selectionActive && !shiftHeld) {
            selectionActive = false;
            quadsDirty = true;
        }
        MoveCaret(key == Input::KeyHome ? 0 : GetLength());
        break;
    case Input::KeyInsert:
        overwrite = !overwrite;
        break;
    case Input::KeyEscape:
        // SetText also resets editStart, to the same text, and BeginEdit selects all of it. When
        // nothing changed, the selection is left alone.
        if (text != editStart) {
            SetText(editStart.data(), static_cast<int>(editStart.size()));
            BeginEdit();
        }
        break;
    case Input::KeyDelete:
        if (HasSelection())
            DeleteSelection();
        else if (caret < GetLength())
            Erase(caret, 1);
        break;
    case Input::KeyBackspace:
        if (HasSelection()) {
            DeleteSelection();
        } else if (caret > 0) {
            // The caret moves first and the character at its new place goes: "abc" with caret 2
            // gives "ac" with caret 1.
            MoveCaret(caret - 1);
            Erase(caret, 1);
            // The selection here is active but empty, so the anchor follows the caret to keep it
            // empty.
            if (selectionActive)
                anchor = caret;
        }
        break;
    default:
        break;
    }
}

void TextBox::OnKey(Widget*, int key, int state)
{
    if (state == Input::KeyActionCharacter)
        HandleCharacter(key);
    else if (state == Input::KeyActionDown)
        HandleKeyDown(key);
    else if (state == Input::KeyActionUp && key == Input::KeyShift)
        shiftHeld = false;
    // This forwards to the parent, so the text box is the sender of every key.
    Widget::OnKey(this, key, state);
}

void TextBox::OnActivated(Widget* sender)
{
    // Only the box's own activation records the text Escape returns to.
    if (sender == this)
        editStart = text;
    Widget::OnActivated(sender);
}

void TextBox::OnDeactivated(Widget* sender)
{
    if (sender == this)
        EndEdit();
    Widget::OnDeactivated(sender);
}

void TextBox::OnLayout(Widget*)
{
    quadsDirty = textDirty = true;
    // Text laid out in a face that is no longer the box's is laid out in the new one now,
    // hidden or not: the old face is let go of, and a later frame that shows the box allocates
    // nothing.
    Typography::FontFace* face = FindFontFace();
    // A face is switched here only if one was already pinned. A box never drawn pins its face in
    // its first Draw instead.
    if (face && pinnedFace && face != pinnedFace) {
        PinFace(face);
        LayOutText(face);
    }
}

Draw2D::Quad TextBox::MakeQuad(int x, int width, int height, const Color& color, int bitmap) const
{
    // Quads are in screen coordinates at the box's top, clipped like the box.
    const Point screen = GetScreenPosition();
    const ClipRect clip = GetClipRect();
    Draw2D::Quad quad;
    quad.x = static_cast<int16_t>(screen.x + x);
    quad.y = static_cast<int16_t>(screen.y);
    // Widths and heights are kept in the int16 range; a negative width becomes 0.
    quad.width = static_cast<int16_t>(std::clamp(width, 0, 32767));
    quad.height = static_cast<int16_t>(std::clamp(height, 0, 32767));
    quad.clipLeft = static_cast<int16_t>(clip.x0);
    quad.clipTop = static_cast<int16_t>(clip.y0);
    quad.clipRight = static_cast<int16_t>(clip.x1);
    quad.clipBottom = static_cast<int16_t>(clip.y1);
    quad.color = color.Packed();
    quad.bitmap = bitmap;
    return quad;
}

void TextBox::BuildQuads(Typography::FontFace* face)
{
    // With no caret glyph, the caret quad has zero size.
    const Bitmap2D* glyph = face->GetGlyph(TextBoxCaretCode);
    const int glyphWidth = glyph ? glyph->GetWidth() : 0;
    const int glyphHeight = glyph ? glyph->GetHeight() : 0;
    // The caret's x is the width of the text before it.
    const int caretX = face->Measure(text.data(), caret);
    const Draw2D::Quad caretRecord =
        MakeQuad(caretX, glyphWidth, glyphHeight, textColor, fontTable[TextBoxCaretCode]);
    // Once made, each quad is rewritten in place rather than allocated again.
    if (caretQuad)
        GetPainter()->SetQuads(caretQuad.Get(), 0, 1, &caretRecord);
    else
        caretQuad.Set(GetPainter()->CreateQuads(1, &caretRecord));
    // With no selection the old selection quad is left as it is; Draw skips it because it checks
    // HasSelection.
    if (HasSelection()) {
        const int from = face->Measure(text.data(), std::min(caret, anchor));
        const int to = face->Measure(text.data(), std::max(caret, anchor));
        // Measured ends of 12 and 40 give a box 28 wide.
        const Draw2D::Quad selectionRecord = MakeQuad(from, to - from, glyphHeight, Color(204, 204, 204, 255), 0);
        if (selectionQuad)
            GetPainter()->SetQuads(selectionQuad.Get(), 0, 1, &selectionRecord);
        else
            selectionQuad.Set(GetPainter()->CreateQuads(1, &selectionRecord));
    }
    quadsDirty = false;
}

void TextBox::BuildText(Typography::FontFace* face)
{
    // The flag is cleared before the parent hears, so text the parent sets inside OnNotify marks
    // the box dirty again for a later Draw.
    textDirty = false;
    if (GetParent())
        GetParent()->OnNotify(this, 0, nullptr);
    LayOutText(face);
}

void TextBox::LayOutText(Typography::FontFace* face)
{
    const Point screen = GetScreenPosition();
    // Passing the screen position and clip rect places and clips the Text like the box.
    const ClipRect clip = GetClipRect();
    // The text laid out before is laid out anew in its quads, an empty one too: a cell cleared
    // and filled again as the Tracker scrolls allocates nothing.
    if (laidOut && laidOut->GetFace() == face)
        laidOut->Layout(textColor.Packed(), text.data(), GetLength(), screen.x, screen.y, clip.x0, clip.y0, clip.x1,
                        clip.y1);
    else if (text.empty())
        laidOut.Set(nullptr);
    else
        laidOut.Set(new Typography::Text(GetPainter(), face, textColor.Packed(), GetText(), screen.x, screen.y,
                                         clip.x0, clip.y0, clip.x1, clip.y1, Draw2D::Blitter::PinPrintableGlyphs,
                                         laidOut ? laidOut->GetQuads()->GetCount() : 0));
}

void TextBox::PinFace(Typography::FontFace* face)
{
    // If PinFont throws, the old table and face stay pinned and recorded.
    const int* table = GetPainter()->PinFont(face, Draw2D::Blitter::PinPrintableGlyphs);
    if (fontTable)
        GetPainter()->UnpinFont(fontTable);
    fontTable = table;
    pinnedFace = face;
    // The caret and the text must be rebuilt in the new face.
    quadsDirty = textDirty = true;
}

void TextBox::Draw(Widget* widget)
{
    if (widget != this)
        return;
    // This throws when no widget up the chain has a font.
    Typography::FontFace* face = GetFontFacePointer();
    if (face != pinnedFace)
        PinFace(face);
    if (quadsDirty)
        BuildQuads(face);
    if (textDirty)
        BuildText(face);
    // At Now() 3.2 the remainder is 0.2, so the caret shows; at 3.7 it is hidden.
    const bool caretShows = IsActive() && std::fmod(static_cast<float>(Now()), 1.0f) < 0.5f;
    // The selection is drawn first, so the caret and the text land on top of it.
    if (HasSelection())
        GetPainter()->DrawQuads(selectionQuad.Get());
    if (caretShows)
        GetPainter()->DrawQuads(caretQuad.Get());
    if (laidOut)
        laidOut->Draw();
}

}  // namespace Nimbrel::Utils::GUI
