#pragma once
// Studio::TrackerCell: one cell of the Tracker's grid, showing the key of one track at one
// row and taking typed values.
//
// The text box tells the cell about every change of its text at its next drawing; the cell
// reads the text then, so a value takes effect while it is being typed. Text the cell writes
// itself (a key's values, or clearing a cell that showed a key) is not read back as typing.
// Text that is not one or two numbers turns the cell red and changes nothing. Everything typed
// into the cell from entering it until leaving it is one step of the root's history; Escape
// takes it back and leaves the cell. What was typed is read before the cell is left, so a value
// typed and followed by Enter or a move in the same pass lands in the row it was typed in.
//
// The cell takes the Tracker's range keys (Ctrl+C, X, V, L, Insert, Delete, Up, Down; Shift with the
// arrows and Page Up/Down) before its text box; Shift+Left and Shift+Right select text in the
// text box instead while only part of its text is selected or the caret sits inside it.

#include "core/String.h"
#include "utils/gui/Widget.h"

#include <cstdint>

namespace Nimbrel::Utils::GUI {
class Rectangle;
class TextBox;
}  // namespace Nimbrel::Utils::GUI

namespace Nimbrel::Utils::Studio {

class Tracker;

class TrackerCell : public GUI::Widget {
public:
    enum State { StateRejected = 0, StateBetweenRows = 1, StateSeveralKeys = 2, StateNormal = 3 };

    TrackerCell(Tracker* tracker, int column, int row);
    ~TrackerCell() override;

    virtual void BeginEdit();

    int GetColumn() const { return column; }
    int GetRow() const { return row; }
    int GetState() const { return state; }
    void SetState(int state);
    bool HasKey() const { return hasKey; }
    float GetLeftValue() const { return leftValue; }
    float GetRightValue() const { return rightValue; }
    int GetInterpolation() const { return interpolation; }
    GUI::TextBox* GetTextBox() const { return textBox; }
    GUI::Rectangle* GetBackground() const { return background; }
    GUI::Rectangle* GetStripe() const { return stripe; }

    // The row's grey; the state's colour is derived from it.
    void SetRowGrey(int grey);
    // Inside a range of several cells: drawn tinted.
    void SetSelected(bool selected);
    bool IsSelected() const { return selected; }
    // Reads what was typed and not yet read.
    void FlushTyping();

    // Forgets the key the cell showed; its text empties.
    void Clear();
    void ShowKey(float left, float right, int interpolation);

    // "%.3f" without trailing zeros and point; equal values show once, else "left, right".
    static String FormatValues(float left, float right);
    // The same written into `out`, allocating nothing; gives the length.
    static constexpr int ValuesRoom = 160;
    static int WriteValues(float left, float right, char (&out)[ValuesRoom]);

    void Draw(Widget* widget) override;
    void OnLayout(Widget* widget) override;
    void HandleKey(int key, int state) override;
    void OnKey(Widget* sender, int key, int state) override;
    void OnClick(Widget* sender, const Input::MouseEvent& event) override;
    void OnNotify(Widget* sender, int id, Widget* source) override;
    void OnActivated(Widget* sender) override;

private:
    void ApplyColors();
    void ReadTypedText();
    void SetInterpolation(int interpolation);
    void WriteText(const char* characters, int length);
    // Escape: the value typed since the cell was entered is taken back, and the cell left.
    void CancelTyping();
    // A range key pressed; false when it is not one.
    bool TakeRangeKey(int key);

    int column;
    int row;
    int grey = 255;
    int state = StateNormal;
    Tracker* tracker;  // the grid's owner, which outlives its cells
    GUI::Rectangle* background;
    GUI::Rectangle* stripe;
    GUI::TextBox* textBox;
    bool selected = false;
    bool hasKey = false;
    float leftValue = 0.0f;
    float rightValue = 0.0f;
    int interpolation = 2;
    bool layoutDirty = true;
    bool ignoreNextNotify = false;
    bool shiftHeld = false;
    bool edgeArmed = false;
    // The history's merge token of the value being typed (0 until the first change), and the
    // block cell it was typed into.
    uint64_t typingToken = 0;
    int typedColumn = -1;
    int typedRow = -1;
};

}  // namespace Nimbrel::Utils::Studio
