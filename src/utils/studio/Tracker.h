#pragma once
// Studio::Tracker: the key editor. One column per track of the edited block, one row per
// resolution step (qticks per row: 1, 4, 16 or 64), each cell showing the key at its time.
//
// Row r stands for r x resolution qticks from the block start, column c for track c of the
// block's group and pattern c of the block. Edits act on the block directly, so the sync data
// evaluates them in the same frame. Moving between cells wraps at the grid's edges; a grid
// without tracks or rows ignores cell selection. While the root plays, the grid pages to keep
// the current time in view. There is at most one Tracker per root; the root forgets it when it
// closes.
//
// Joystick 0 edits the row under the cursor line: button 0 stores the curve's current value
// as a key there, 1 clears the row, 2 cycles the interpolation of its keys (linear, cosine,
// step), 3 toggles the edit mode, 4 and 5 jump to the previous and the next key of any track.
// Axes 0 and 1 fly the camera of a camera group (button 9 held: sideways and up, else
// sideways and forward), axes 3 and 4 turn and pitch it (button 8 held: roll and zoom).
// Outside the block the joystick edits nothing.
//
// A range of cells is selected from an anchor to the cell being edited (the cursor): Shift with
// the arrows or Page Up/Down, or Shift with a click, extends it. On the range (keys of the
// selected columns and rows): Ctrl+C copies, Ctrl+X cuts, Ctrl+V pastes at its top left (the
// pasted keys cover as many rows as were copied, whatever the resolution), Ctrl+Insert inserts
// as many rows as it has and Ctrl+Delete deletes them (the keys below follow), Ctrl+Up and
// Ctrl+Down nudge its keys by a row, F5 to F9 set the interpolation of all its keys when it
// is more than one cell; Ctrl+L loops playback over its rows (again: no loop). The context menu
// offers the copy, cut, paste, insertion and deletion under "Edit". Every one of these is one
// step of the history.
//
// Between the row labels and the cells, a strip StripWidth pixels wide shows the music of the
// rows shown (WaveformStrip.h, time running down), with the beat grid, once the root's
// waveform is ready.
//
// Every change of keys is recorded in the root's history: a value typed into a cell is one
// step however many characters it took (Escape takes it back and leaves the cell), a joystick
// press is one step over all tracks, a camera flight is one step for as long as the sticks
// are held. When the edited block leaves the sync data (deleted, its group removed, the
// project loaded or made new), the Tracker edits the block now in its slot, or nothing. The
// title ends in " *" while the project has unsaved work.

#include "core/Managed.h"
#include "core/String.h"
#include "utils/gui/Applet.h"
#include "utils/studio/Block.h"
#include "utils/studio/ProjectView.h"

#include <cstdint>
#include <optional>

namespace Nimbrel::Utils::GUI {
class Button;
class Label;
class Menu;
class MenuItem;
class Rectangle;
class ScrollBar;
class Table;
}  // namespace Nimbrel::Utils::GUI

namespace Nimbrel::Utils::Studio {

class Root;
class TrackerCell;
class WaveformStrip;

class Tracker : public GUI::Applet, public ProjectView {
public:
    static constexpr int MaxColumns = 8;
    static constexpr int MaxRows = 32;
    static constexpr int CellHeight = 12;
    static constexpr int RowPitch = 13;
    static constexpr int ColumnWidth = 75;
    static constexpr int HeaderHeight = 20;
    static constexpr int StripWidth = 24;
    static constexpr double LayoutInterval = 0.15;

    // The root is borrowed: it frees its windows before it goes, and a counted reference
    // here would keep a root with an open tracker alive for ever.
    explicit Tracker(Root* root);
    ~Tracker() override;

    // Null edits an empty placeholder block.
    void EditBlock(Block* block);
    Block* GetBlock() const { return block.Get(); }
    void SetResolution(int qticks);
    int GetResolution() const { return resolution; }
    void SetTimeMode(bool global);
    bool IsGlobalTime() const { return globalTime; }
    void SetEditMode(bool rightOnly);
    bool IsRightOnly() const { return rightOnly; }

    int GetFirstColumn() const { return firstColumn; }
    int GetFirstRow() const { return firstRow; }
    int GetVisibleColumns() const { return visibleColumns; }
    int GetVisibleRows() const { return visibleRows; }
    // Rows of the block at the current resolution.
    int GetRowCount() const;
    int GetTrackCount() const;

    // Column and row counted from the first visible ones; wraps into the grid, scrolls it into
    // view and starts editing the cell.
    void SelectCell(int column, int row);
    // Column and row of the block (not of the view). A nonzero merge token makes the change
    // part of the newest step of the history when that step carries the same token (History.h).
    void SetCellKey(int column, int row, float left, float right, int interpolation, uint64_t mergeToken = 0);
    void ClearCell(int column, int row, uint64_t mergeToken = 0);
    std::optional<float> GetCellValue(int column, int row) const;
    void SetCellValue(int column, int row, float value);

    // The visible cell at a position counted from the first visible column and row.
    TrackerCell* GetCell(int column, int row) const;
    GUI::Label* GetRowLabel(int row) const;
    GUI::Label* GetHeaderLabel(int column) const;
    GUI::Rectangle* GetCursorLine() const { return cursorLine; }
    WaveformStrip* GetWaveformStrip() const { return strip; }
    GUI::Button* GetModeButton() const { return modeButton; }
    GUI::Menu* GetContextMenu() const { return menu; }

    // "bars:beats:ticks:qticks" of a time in qticks.
    static String FormatTime(int qticks);
    // The same written into `out`, allocating nothing; gives the length.
    static constexpr int TimeRoom = 48;
    static int WriteTime(int qticks, char (&out)[TimeRoom]);
    // The last two dot-separated parts of a track name (the last part when it has fewer).
    static String ShortTrackName(const String& name);
    // Where they start in the name: they are its end.
    static int ShortTrackNameStart(const String& name);
    // The grey of a row of the grid by its index.
    static int RowGrey(int row);

    void Refresh();

    // The selected cells, in block columns and rows.
    struct Range {
        int column = 0;
        int row = 0;
        int columns = 1;
        int rows = 1;
    };
    Range GetSelection() const;
    bool HasRange() const;
    // Block column and row of the anchor and the cursor, clamped into the grid; the cursor's
    // cell is scrolled into view and edited.
    void SelectRange(int anchorColumn, int anchorRow, int cursorColumn, int cursorRow);
    // As SelectCell (view coordinates), keeping the anchor; clamps instead of wrapping.
    void ExtendSelection(int column, int row);
    // A cell chosen with the pointer (view coordinates): edited with its text selected; extend
    // keeps the anchor.
    void ClickCell(int column, int row, bool extend);
    bool IsControlDown() const;
    bool IsShiftDown() const;

    void CopySelection();
    void CutSelection();
    void PasteAtSelection();
    void InsertRows();
    void DeleteRows();
    // By rows (either sign); refused when the range would leave the block.
    void NudgeSelection(int rows);
    void SetSelectionInterpolation(int interpolation);
    // Loops playback over the range's rows (on the timeline); when that is the loop already,
    // turns the loop off. One step of the history.
    void LoopSelection();
    // Columns on the clipboard; 0 when nothing was copied.
    int GetClipboardColumns() const { return clipboardColumns; }

    // A token for the edits of one typed value (History::NewMergeToken).
    uint64_t NewMergeToken();
    // Takes back the typed value of that token, if it is the newest step, and refreshes.
    void CancelTyping(uint64_t mergeToken);

    void OnProjectChanged(Change change) override;
    Xml::Element* SaveLayout() override;
    void Draw(Widget* widget) override;
    void OnLayout(Widget* widget) override;
    void OnClick(Widget* sender, const Input::MouseEvent& event) override;
    void OnWheel(Widget* sender, const Input::MouseEvent& event) override;
    bool CanClose(Widget* widget) override;

private:
    void BuildMenu();
    // Runs an edit of the pattern and records what it changed.
    template <class Edit>
    void EditPattern(Pattern* pattern, uint64_t mergeToken, const Edit& edit);
    void UpdateTitle();
    int FindBlockIndex() const;
    void Layout();
    void FollowTime(double rowNow);
    // Joystick 0 records and edits keys at the given row of the block.
    void EditWithJoystick(int row);
    // Returns whether a key changed.
    bool FlyCamera(int row);
    void ScrollTo(int column, int row);
    void MoveCursor(int column, int row, bool extend);
    void ShowSelection();
    // Runs an edit of the range's span in each of its columns that has a pattern, as one step.
    template <class Edit>
    void EditRange(const Range& range, const Edit& edit);
    void SetScrollBars();
    void RefreshColumn(int viewColumn);

    Root* root;
    Managed<Block> block;
    // The edited block's slot in the sync data; -1 for the placeholder.
    int blockIndex = -1;
    String titleBase{"Tracker"};
    bool titleUnsaved = false;
    // The history is being told of the Tracker's own edit: nothing to refresh.
    bool recording = false;
    bool flying = false;
    uint64_t flightToken = 0;
    GUI::Menu* menu = nullptr;
    GUI::MenuItem* resolutionItems[4] = {};
    GUI::MenuItem* timeModeItems[2] = {};
    GUI::MenuItem* editModeItems[2] = {};
    // Copy, Cut, Paste, Insert Rows, Delete Rows.
    GUI::MenuItem* editItems[5] = {};
    GUI::Rectangle* cursorLine = nullptr;
    WaveformStrip* strip = nullptr;
    GUI::Table* cells = nullptr;
    GUI::Table* rowLabels = nullptr;
    GUI::Table* header = nullptr;
    GUI::ScrollBar* horizontalScroll = nullptr;
    GUI::ScrollBar* verticalScroll = nullptr;
    TrackerCell* cellGrid[MaxColumns][MaxRows] = {};
    GUI::Label* rowLabelWidgets[MaxRows] = {};
    GUI::Label* headerWidgets[MaxColumns] = {};
    int visibleColumns = 1;
    int visibleRows = 1;
    int resolution = 16;
    bool globalTime = true;
    bool needsLayout = true;
    int forcedLayouts = 0;
    double lastLayoutTime = -1.0e9;
    int firstColumn = 0;
    int firstRow = 0;
    bool rightOnly = false;
    GUI::Button* modeButton = nullptr;
    int anchorColumn = 0;
    int anchorRow = 0;
    int cursorColumn = 0;
    int cursorRow = 0;
    // Copied keys, column after column, times relative to the copied span's start.
    Array<Key> clipboard;
    Array<int> clipboardEnds;  // per column, the end of its keys in clipboard
    int clipboardColumns = 0;
    int clipboardLength = 0;  // qticks
    // Reused by every refresh, so a frame's refresh allocates nothing once grown.
    Array<Key> collected;
};

}  // namespace Nimbrel::Utils::Studio
