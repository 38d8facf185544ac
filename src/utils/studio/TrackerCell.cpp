/*
 * Drives one grid cell made of three children: a background rectangle coloured by state, row grey
 * and selection; a narrow stripe on the right, coloured by the key's interpolation and shown only
 * while the cell has a key; and a text box holding the values. The Tracker pushes key data in
 * through ShowKey and Clear, which write the text with WriteText so that the change notification
 * is skipped. Notifications from real typing run ReadTypedText, which parses the text and sends
 * keys back through the Tracker under one merge token per visit to a block cell. Key presses go
 * first to TakeRangeKey for range commands; OnKey then handles moves, Escape and interpolation
 * keys.
 */
#include "utils/studio/TrackerCell.h"

#include "core/Array.h"
#include "input/Events.h"
#include "input/KeyCodes.h"
#include "utils/gui/Rectangle.h"
#include "utils/gui/TextBox.h"
#include "utils/studio/Key.h"
#include "utils/studio/Tracker.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Nimbrel::Utils::Studio {

namespace tracker_cell_detail {

// Pixels of the stripe along the right edge; the text box gets the cell's width minus this.
constexpr int StripeWidth = 5;

// Printed with std::to_chars, which never follows the process locale: at most three decimals,
// no trailing zeros, "-0" as "0". `out` has room for ValueRoom characters; gives the length.
constexpr int ValueRoom = 64;

// Trims the fixed three-decimal form: 1.5f prints "1.500" and becomes "1.5"; 2.0f prints "2.000",
// loses its zeros and then its point, giving "2"; -0.0001f prints "-0.000", ends as "-0" and is
// rewritten to "0".
int WriteValue(float value, char* out)
{
    const auto result = std::to_chars(out, out + ValueRoom, static_cast<double>(value), std::chars_format::fixed, 3);
    char* end = result.ptr;
    // The zero loop stops at the point, so "100.000" becomes "100." and then "100"; text without a
    // point is left as written.
    if (std::find(out, end, '.') != end) {
        while (end > out && end[-1] == '0')
            --end;
        if (end > out && end[-1] == '.')
            --end;
    }
    if (end - out == 2 && out[0] == '-' && out[1] == '0') {
        out[0] = '0';
        end = out + 1;
    }
    return static_cast<int>(end - out);
}

// Maps an interpolation to the stripe's colour; any value not listed below gets green.
GUI::Color StripeColor(int interpolation)
{
    switch (interpolation) {
    case InterpolationStep:
        return GUI::Color(255, 0, 0, 255);
    case InterpolationLinear:
        return GUI::Color(0, 0, 255, 255);
    case InterpolationSmooth:
        return GUI::Color(255, 160, 0, 255);
    case InterpolationRamp:
        return GUI::Color(200, 0, 255, 255);
    default:
        return GUI::Color(0, 255, 0, 255);
    }
}

// The whole piece must be one finite number: "1..2" or "3x" is rejected, not read as far as
// it goes. from_chars reads the C locale's form whatever the process locale is.
bool ReadNumber(const String& piece, float& value)
{
    const char* first = piece.CStr();
    const char* last = first + piece.Length();
    // from_chars does not accept a leading plus, so one is skipped; a lone "+" then leaves nothing
    // to read and fails.
    if (first != last && *first == '+')
        ++first;
    const auto result = std::from_chars(first, last, value);
    // Out-of-range input such as "1e50" sets ec, and "inf" or "nan", which from_chars does parse,
    // fail the finiteness test.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

}  // namespace tracker_cell_detail

// Builds the children once; the stripe stays hidden until a key is shown, and ApplyColors gives
// the background its first colour from grey 255 and the normal state.
TrackerCell::TrackerCell(Tracker* tracker, int column, int row)
    : Widget(tracker->GetPainter()), column(column), row(row), tracker(tracker)
{
    SetClipping(true);
    background = new GUI::Rectangle(GetPainter());
    AddChild(background);
    stripe = new GUI::Rectangle(GetPainter());
    AddChild(stripe);
    stripe->SetVisible(false);
    textBox = new GUI::TextBox(GetPainter());
    AddChild(textBox);
    textBox->SetTextColor(GUI::Color(0, 0, 0, 255));
    ApplyColors();
}

TrackerCell::~TrackerCell() = default;

int TrackerCell::WriteValues(float left, float right, char (&out)[ValuesRoom])
{
    // Two values of up to ValueRoom characters each, plus the ", " separator, must fit in out.
    static_assert(ValuesRoom >= 2 * tracker_cell_detail::ValueRoom + 2);
    int length = tracker_cell_detail::WriteValue(left, out);
    // Equal values print once: (1, 1) gives "1", while (1, 2) gives "1, 2".
    if (left != right) {
        out[length++] = ',';
        out[length++] = ' ';
        length += tracker_cell_detail::WriteValue(right, out + length);
    }
    return length;
}

String TrackerCell::FormatValues(float left, float right)
{
    char text[ValuesRoom];
    return String(text, WriteValues(left, right, text));
}

// A fresh edit starts with no merge token, so the first change typed opens a new history step.
void TrackerCell::BeginEdit()
{
    typingToken = 0;
    textBox->Activate();
    textBox->BeginEdit();
}

void TrackerCell::SetState(int newState)
{
    // Returns early when nothing changes, so repeated calls do not recolour; SetRowGrey and
    // SetSelected follow the same rule.
    if (state == newState)
        return;
    state = newState;
    ApplyColors();
}

void TrackerCell::SetRowGrey(int newGrey)
{
    if (grey == newGrey)
        return;
    grey = newGrey;
    ApplyColors();
}

void TrackerCell::SetSelected(bool inRange)
{
    if (selected == inRange)
        return;
    selected = inRange;
    ApplyColors();
}

void TrackerCell::ApplyColors()
{
    const uint8_t g = static_cast<uint8_t>(grey);
    // The selection tint applies only to cells in the normal state, so rejected, between-rows and
    // several-keys colours still show inside a range. With grey 255 the tint is (191, 212, 255).
    if (selected && state == StateNormal) {
        background->SetColor(GUI::Color(static_cast<uint8_t>(g * 3 / 4), static_cast<uint8_t>(g * 5 / 6), 255, 255));
        return;
    }
    switch (state) {
    case StateRejected:
        background->SetColor(GUI::Color(g, 0, 0, 255));
        break;
    case StateBetweenRows:
        background->SetColor(GUI::Color(g, g, 0, 255));
        break;
    case StateSeveralKeys:
        // With grey 200 this gives (200, 100, 0).
        background->SetColor(GUI::Color(g, static_cast<uint8_t>(g / 2), 0, 255));
        break;
    default:
        background->SetColor(GUI::Color(g, g, g, 255));
        break;
    }
}

void TrackerCell::WriteText(const char* characters, int length)
{
    // Marks the text box's next notification as the cell's own write, so OnNotify skips it instead
    // of reading it back as typing.
    ignoreNextNotify = true;
    textBox->SetText(characters, length);
}

void TrackerCell::Clear()
{
    SetState(StateNormal);
    stripe->SetVisible(false);
    // The text is emptied only when a key was shown; text left from typing in an empty cell is not
    // touched here.
    if (hasKey) {
        hasKey = false;
        WriteText("", 0);
    }
}

void TrackerCell::ShowKey(float left, float right, int keyInterpolation)
{
    // The values and interpolation are stored so that later typing can compare against them and
    // SetInterpolation can rewrite the key.
    hasKey = true;
    leftValue = left;
    rightValue = right;
    interpolation = keyInterpolation;
    stripe->SetColor(tracker_cell_detail::StripeColor(interpolation));
    stripe->SetVisible(true);
    char text[ValuesRoom];
    WriteText(text, WriteValues(left, right, text));
}

void TrackerCell::Draw(Widget* widget)
{
    // Children are placed lazily on the cell's own draw after a layout change: an 80×20 cell puts
    // the stripe at x = 75 with size 5×20, and gives the text box 75×20.
    if (widget == this && layoutDirty) {
        layoutDirty = false;
        const GUI::Point size = GetSize();
        background->SetPosition(0, 0);
        background->SetSize(size);
        stripe->SetPosition(size.x - tracker_cell_detail::StripeWidth, 0);
        stripe->SetSize(tracker_cell_detail::StripeWidth, size.y);
        textBox->SetPosition(0, 0);
        textBox->SetSize(size.x - tracker_cell_detail::StripeWidth, size.y);
    }
    Widget::Draw(widget);
}

void TrackerCell::OnLayout(Widget* widget)
{
    // Only the cell's own layout marks the children for placing in the next Draw.
    if (widget == this)
        layoutDirty = true;
    Widget::OnLayout(widget);
}

void TrackerCell::OnNotify(Widget* sender, int id, Widget* source)
{
    // Notifications from other children take the widget's normal path; only the text box's
    // notifications reach the typing logic.
    if (sender != textBox) {
        Widget::OnNotify(sender, id, source);
        return;
    }
    // The notification caused by WriteText is consumed once and dropped.
    if (ignoreNextNotify) {
        ignoreNextNotify = false;
        return;
    }
    ReadTypedText();
}

void TrackerCell::OnActivated(Widget* sender)
{
    // Entering the cell starts a new history step for whatever is typed next.
    if (sender == this)
        typingToken = 0;
    Widget::OnActivated(sender);
}

void TrackerCell::CancelTyping()
{
    // The Tracker is asked to take back the step recorded under this token, and the token is
    // dropped so that further typing opens a new one.
    tracker->CancelTyping(typingToken);
    typingToken = 0;
    // Rejected text changed nothing and the refresh leaves it: it goes as well.
    if (!hasKey && textBox->GetLength() > 0)
        WriteText("", 0);
    SetState(StateNormal);
    // Focus goes back to the Tracker, which is how Escape leaves the cell.
    tracker->Activate();
}

void TrackerCell::FlushTyping()
{
    // A pending own write means the text box holds the cell's text rather than typing, so there is
    // nothing to read.
    if (!ignoreNextNotify)
        ReadTypedText();
}

void TrackerCell::ReadTypedText()
{
    // Keys are addressed in block coordinates: view row 3 with first row 10 is block row 13.
    const int blockRow = tracker->GetFirstRow() + row;
    const int blockColumn = tracker->GetFirstColumn() + column;
    // A new merge token is taken when none is open, or when this cell now stands for another block
    // position, so typing after a scroll does not merge into the earlier cell's step.
    if (typingToken == 0 || blockColumn != typedColumn || blockRow != typedRow) {
        typingToken = tracker->NewMergeToken();
        typedColumn = blockColumn;
        typedRow = blockRow;
    }
    const String text = textBox->GetText();
    // Text of only spaces deletes the key if one was shown; an empty cell that receives spaces
    // stays as it is.
    if (text.Remove(' ').Length() == 0) {
        if (hasKey) {
            tracker->ClearCell(blockColumn, blockRow, typingToken);
            hasKey = false;
            stripe->SetVisible(false);
        }
        SetState(StateNormal);
        return;
    }
    Array<String> pieces;
    // Parentheses and spaces are dropped before splitting, so "(1.5, 2)" becomes "1.5,2" and
    // splits into two pieces; three or more pieces are rejected.
    text.Remove('(').Remove(')').Remove(' ').Split(',', pieces);
    float values[2] = {0.0f, 0.0f};
    if (pieces.Count() != 1 && pieces.Count() != 2) {
        SetState(StateRejected);
        return;
    }
    for (int i = 0; i < pieces.Count(); ++i) {
        // Any piece that is not one whole finite number turns the cell red and leaves the key as
        // it was.
        if (!tracker_cell_detail::ReadNumber(pieces[i], values[i])) {
            SetState(StateRejected);
            return;
        }
    }
    const float left = values[0];
    // One number sets both sides: "4" stores (4, 4).
    const float right = pieces.Count() == 2 ? values[1] : values[0];
    // Text that parses to the key already shown, such as "1.50" over 1.5, sends nothing to the
    // Tracker, so retyping the same value adds no history step.
    if (!(hasKey && left == leftValue && right == rightValue)) {
        // A new key takes the cell's current interpolation.
        tracker->SetCellKey(blockColumn, blockRow, left, right, interpolation, typingToken);
        hasKey = true;
        leftValue = left;
        rightValue = right;
        stripe->SetColor(tracker_cell_detail::StripeColor(interpolation));
        stripe->SetVisible(true);
    }
    SetState(StateNormal);
}

void TrackerCell::SetInterpolation(int newInterpolation)
{
    if (interpolation == newInterpolation)
        return;
    interpolation = newInterpolation;
    // Without a key only the remembered interpolation changes; it applies to the next key typed.
    if (!hasKey)
        return;
    stripe->SetColor(tracker_cell_detail::StripeColor(interpolation));
    // Rewrites the shown key at its block position with the stored values and the new
    // interpolation.
    tracker->SetCellKey(tracker->GetFirstColumn() + column, tracker->GetFirstRow() + row, leftValue, rightValue, interpolation);
}

bool TrackerCell::TakeRangeKey(int key)
{
    // With Control held, only the listed keys run Tracker commands; any other key goes to the text
    // box, even when Shift is also held.
    if (tracker->IsControlDown()) {
        switch (key) {
        case 'C':
            // Every command first reads pending typing, so a value just typed is part of what the
            // command sees.
            FlushTyping();
            tracker->CopySelection();
            return true;
        case 'X':
            FlushTyping();
            tracker->CutSelection();
            return true;
        case 'V':
            FlushTyping();
            tracker->PasteAtSelection();
            return true;
        case 'L':
            FlushTyping();
            tracker->LoopSelection();
            return true;
        case Input::KeyInsert:
            FlushTyping();
            tracker->InsertRows();
            return true;
        case Input::KeyDelete:
            FlushTyping();
            tracker->DeleteRows();
            return true;
        case Input::KeyUp:
        case Input::KeyDown:
            FlushTyping();
            // Ctrl+Up nudges the selection by -1, Ctrl+Down by +1.
            tracker->NudgeSelection(key == Input::KeyUp ? -1 : 1);
            return true;
        default:
            return false;
        }
    }
    // Without Control or Shift, no key is a range key.
    if (!tracker->IsShiftDown())
        return false;
    int columns = 0;
    int rows = 0;
    switch (key) {
    case Input::KeyUp:
        rows = -1;
        break;
    case Input::KeyDown:
        rows = 1;
        break;
    case Input::KeyPageUp:
        // Page keys move 16 rows, as they do in OnKey.
        rows = -16;
        break;
    case Input::KeyPageDown:
        rows = 16;
        break;
    case Input::KeyLeft:
    case Input::KeyRight: {
        const int from = std::min(textBox->GetCaret(), textBox->GetSelectionAnchor());
        const int to = std::max(textBox->GetCaret(), textBox->GetSelectionAnchor());
        // Left and Right extend the range only when the text is empty or wholly selected, or when
        // a range already exists; otherwise they stay with the text box for selecting text. With
        // "12" selected from 0 to 2 they extend the range; with the caret at 1 and no range they
        // do not.
        const bool wholeText = textBox->GetLength() == 0 || (textBox->HasSelection() && from == 0 && to == textBox->GetLength());
        if (!wholeText && !tracker->HasRange())
            return false;
        columns = key == Input::KeyLeft ? -1 : 1;
        break;
    }
    default:
        return false;
    }
    FlushTyping();
    // The target is in view coordinates, offset from this cell by the key: Shift+PageDown on row 2
    // asks for row 18.
    tracker->ExtendSelection(column + columns, row + rows);
    return true;
}

void TrackerCell::HandleKey(int key, int keyState)
{
    // Only key-down events can be range keys; every other event, and any key TakeRangeKey
    // declines, goes to the widget's normal handling.
    if (keyState == Input::KeyActionDown && TakeRangeKey(key))
        return;
    Widget::HandleKey(key, keyState);
}

void TrackerCell::OnClick(Widget* sender, const Input::MouseEvent& event)
{
    // A left click on the cell or its text box is reported to the Tracker together with whether
    // Shift is held.
    if ((sender == textBox || sender == this) && (event.buttons & Input::MouseButtonLeft))
        tracker->ClickCell(column, row, tracker->IsShiftDown());
    Widget::OnClick(sender, event);
}

void TrackerCell::OnKey(Widget* sender, int key, int keyState)
{
    // Shift's state is tracked from its own events: state 0 sets it and state 1 clears it. It
    // picks the direction of Tab.
    if (key == Input::KeyShift && (keyState == 0 || keyState == 1))
        shiftHeld = keyState == 0;
    // Only state-0 events are handled below; all others go straight to the widget.
    if (keyState != 0) {
        Widget::OnKey(sender, key, keyState);
        return;
    }
    const bool atStart = textBox->GetCaret() == 0 && !textBox->HasSelection();
    const bool atEnd = textBox->GetCaret() == textBox->GetLength() && !textBox->HasSelection();
    const bool leftOrRight = key == Input::KeyLeft || key == Input::KeyRight;
    // Any key other than Left or Right disarms the edge move.
    if (!leftOrRight)
        edgeArmed = false;
    const bool moves = key == Input::KeyTab || key == Input::KeyEnter || key == Input::KeyDown ||
                       key == Input::KeyUp || key == Input::KeyPageUp || key == Input::KeyPageDown || leftOrRight;
    // Keys that can leave the cell read pending typing first, so the value lands in the row it was
    // typed in before the selection moves.
    if (moves)
        FlushTyping();
    const int functionKeys[5] = {Input::KeyF5, Input::KeyF6, Input::KeyF7, Input::KeyF8, Input::KeyF9};
    const int interpolations[5] = {InterpolationLinear, InterpolationCosine, InterpolationStep, InterpolationSmooth,
                                   InterpolationRamp};
    // With a range, F5 to F9 set the interpolation of the whole selection and return before the
    // switch; without a range, the switch below sets only this cell's interpolation.
    for (int i = 0; i < 5; ++i) {
        if (key == functionKeys[i] && tracker->HasRange()) {
            FlushTyping();
            tracker->SetSelectionInterpolation(interpolations[i]);
            return;
        }
    }
    switch (key) {
    case Input::KeyEscape:
        CancelTyping();
        return;
    case Input::KeyTab:
        // Shift+Tab moves one column left, Tab one column right.
        tracker->SelectCell(column + (shiftHeld ? -1 : 1), row);
        return;
    case Input::KeyEnter:
    case Input::KeyDown:
        tracker->SelectCell(column, row + 1);
        return;
    case Input::KeyUp:
        tracker->SelectCell(column, row - 1);
        return;
    case Input::KeyPageUp:
        tracker->SelectCell(column, row - 16);
        return;
    case Input::KeyPageDown:
        tracker->SelectCell(column, row + 16);
        return;
    case Input::KeyF5:
        SetInterpolation(InterpolationLinear);
        return;
    case Input::KeyF6:
        SetInterpolation(InterpolationCosine);
        return;
    case Input::KeyF7:
        SetInterpolation(InterpolationStep);
        return;
    case Input::KeyF8:
        SetInterpolation(InterpolationSmooth);
        return;
    case Input::KeyF9:
        SetInterpolation(InterpolationRamp);
        return;
    case Input::KeyLeft:
    case Input::KeyRight: {
        // The text box has already moved the caret; the edge counts when the caret was
        // there before this press as well, which the armed flag remembers.
        const bool atEdge = key == Input::KeyLeft ? atStart : atEnd;
        if (!atEdge) {
            edgeArmed = false;
            return;
        }
        // An empty cell moves at the first press at the edge. A cell with a key needs the caret to
        // already be at the edge, so the first press arms the move and the second one moves.
        if (edgeArmed || !hasKey) {
            edgeArmed = false;
            tracker->SelectCell(column + (key == Input::KeyLeft ? -1 : 1), row);
        } else {
            edgeArmed = true;
        }
        return;
    }
    default:
        return;
    }
}

}  // namespace Nimbrel::Utils::Studio
