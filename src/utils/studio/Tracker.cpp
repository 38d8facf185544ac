/*
 * Shows a block's patterns as a grid, with one column per track of the block's group and one row
 * per resolution step in qticks, and edits them through the root's history. The grid is a fixed
 * pool of MaxColumns by MaxRows cells. firstColumn and firstRow map that pool onto the block,
 * Layout sizes it, and Refresh fills it from the patterns. Each key change goes through
 * EditPattern, which records a PatternEdit while raising the recording flag, so OnProjectChanged
 * ignores changes made by the tracker itself. Draw runs every frame: it syncs with the scroll
 * bars, places the playback line, and applies joystick editing and camera flying.
 */
#include "utils/studio/Tracker.h"

#include "input/Events.h"
#include "utils/Application.h"
#include "utils/Camera.h"
#include "utils/gui/Button.h"
#include "utils/gui/Clock.h"
#include "utils/gui/DefaultSkin.h"
#include "utils/gui/Label.h"
#include "utils/gui/Menu.h"
#include "utils/gui/MenuItem.h"
#include "utils/gui/Rectangle.h"
#include "utils/gui/ScrollBar.h"
#include "utils/gui/Table.h"
#include "utils/gui/TextBox.h"
#include "utils/studio/EditCommands.h"
#include "utils/studio/Root.h"
#include "utils/studio/RowEdits.h"
#include "utils/studio/SyncData.h"
#include "utils/studio/TrackerCell.h"
#include "utils/studio/WaveformStrip.h"
#include "utils/xml/RWElement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Nimbrel::Utils::Studio {

namespace tracker_detail {

constexpr int ScrollBarThickness = 16;
// Qticks per row, listed in the same order as ResolutionNames. The values step by a factor of 4,
// the same factors that WriteTime uses to split a time.
constexpr int ResolutionChoices[4] = {1, 4, 16, 64};
constexpr const char* ResolutionNames[4] = {"Qticks", "Ticks", "Beats", "Bars"};
constexpr const char* EditNames[5] = {"Copy", "Cut", "Paste", "Insert Rows", "Delete Rows"};

// Floor division and remainder for rows and columns that wrap from the end.
int Wrap(int value, int count)
{
    // For example, Wrap(-1, 5) gives 4, so stepping up from row 0 lands on the last row.
    const int rest = value % count;
    return rest < 0 ? rest + count : rest;
}

// The placeholder has no tracks and a length of 0. GetTrackCount and GetRowCount therefore return
// 0 for it, and every edit method returns early at its guard.
Block* NewPlaceholderBlock()
{
    Managed<TrackGroup> group(new TrackGroup());
    return new Block(0, 0, group.Get());
}

}  // namespace tracker_detail

Tracker::Tracker(Root* root) : GUI::Applet(root->GetSkin()), root(root)
{
    // The tracker starts on a placeholder, so block is set before Layout and Refresh run below.
    block.Set(tracker_detail::NewPlaceholderBlock());
    SetTitle("Tracker");
    SetSize(600, 300);
    GUI::Skin* skin = root->GetSkin();
    Draw2D::Blitter* painter = GetPainter();

    header = new GUI::Table(painter, MaxColumns, 1);
    AddChild(header);
    rowLabels = new GUI::Table(painter, 1, MaxRows);
    AddChild(rowLabels);
    cells = new GUI::Table(painter, MaxColumns, MaxRows);
    AddChild(cells);
    for (int c = 0; c < MaxColumns; ++c) {
        headerWidgets[c] = new GUI::Label(painter);
        header->GetCell(c, 0)->AddChild(headerWidgets[c]);
        for (int r = 0; r < MaxRows; ++r) {
            // Each cell learns its column and row in the pool. These are view coordinates, which
            // the tracker offsets by firstColumn and firstRow.
            cellGrid[c][r] = new TrackerCell(this, c, r);
            GUI::Widget* slot = cells->GetCell(c, r);
            slot->AddChild(cellGrid[c][r]);
        }
    }
    // The grid's rows are too low for the table's usual margins: one pixel parts them.
    for (int r = 0; r < MaxRows; ++r) {
        rowLabels->SetRowMargins(r, 0, 1);
        cells->SetRowMargins(r, 0, 1);
    }
    for (int r = 0; r < MaxRows; ++r) {
        rowLabelWidgets[r] = new GUI::Label(painter);
        rowLabels->GetCell(0, r)->AddChild(rowLabelWidgets[r]);
    }
    horizontalScroll = skin->CreateScrollBar();
    AddChild(horizontalScroll);
    horizontalScroll->SetHorizontal();
    verticalScroll = skin->CreateScrollBar();
    AddChild(verticalScroll);
    verticalScroll->SetVertical();
    modeButton = skin->CreateButton();
    AddChild(modeButton);
    modeButton->SetPosition(0, 0);
    modeButton->SetSize(75, 20);
    modeButton->SetText("Both");
    strip = new WaveformStrip(painter, WaveformStrip::Vertical);
    AddChild(strip);
    cursorLine = new GUI::Rectangle(painter);
    AddChild(cursorLine);
    cursorLine->SetColor(GUI::Color(0, 0, 0, 255));
    // Layout sets visibleColumns and visibleRows, which Refresh reads, so Layout must run first.
    BuildMenu();
    Layout();
    Refresh();
}

Tracker::~Tracker() = default;

void Tracker::BuildMenu()
{
    // The menu items are kept in members so that OnClick can find the chosen one by comparing
    // sender pointers. The menu stays hidden until a right click.
    menu = new GUI::Menu(root->GetSkin(), this, this);
    GUI::Menu* resolutionMenu = menu->AddItem("Resolution")->GetSubMenu();
    for (int i = 0; i < 4; ++i)
        resolutionItems[i] = resolutionMenu->AddItem(tracker_detail::ResolutionNames[i]);
    GUI::Menu* timeMenu = menu->AddItem("Time Mode")->GetSubMenu();
    timeModeItems[0] = timeMenu->AddItem("Local");
    timeModeItems[1] = timeMenu->AddItem("Global");
    GUI::Menu* editMenu = menu->AddItem("Edit Mode")->GetSubMenu();
    editModeItems[0] = editMenu->AddItem("Both");
    editModeItems[1] = editMenu->AddItem("Right Only");
    GUI::Menu* rangeMenu = menu->AddItem("Edit")->GetSubMenu();
    for (int i = 0; i < 5; ++i)
        editItems[i] = rangeMenu->AddItem(tracker_detail::EditNames[i]);
    menu->Hide();
}

int Tracker::GetTrackCount() const
{
    return block->GetGroup()->GetTrackCount();
}

int Tracker::GetRowCount() const
{
    // Rows are whole steps, so any remainder is dropped. For example, a length of 100 at
    // resolution 16 gives 6 rows.
    return block->GetLength() / resolution;
}

TrackerCell* Tracker::GetCell(int column, int row) const
{
    return cellGrid[column][row];
}

GUI::Label* Tracker::GetRowLabel(int row) const
{
    return rowLabelWidgets[row];
}

GUI::Label* Tracker::GetHeaderLabel(int column) const
{
    return headerWidgets[column];
}

// ---- Modes ----------------------------------------------------------------------------------

void Tracker::EditBlock(Block* newBlock)
{
    // Choosing the block that is already shown changes nothing, so the view and selection are
    // kept.
    if (newBlock == block.Get())
        return;
    if (newBlock) {
        block = Share(newBlock);
        titleBase = "Tracker - " + newBlock->GetGroup()->GetName();
    } else {
        block.Set(tracker_detail::NewPlaceholderBlock());
        titleBase = "Tracker";
    }
    // The block's slot is found again each time the block changes. OnProjectChanged uses this
    // index to follow the block when it moves or disappears.
    blockIndex = FindBlockIndex();
    UpdateTitle();
    // The view is clamped into the new block, and then the cursor and anchor both move to the
    // view's top-left cell, which drops any range.
    firstColumn = std::clamp(firstColumn, 0, std::max(0, GetTrackCount() - 1));
    firstRow = std::clamp(firstRow, 0, std::max(0, GetRowCount() - 1));
    anchorColumn = cursorColumn = firstColumn;
    anchorRow = cursorRow = firstRow;
    Layout();
    Refresh();
}

void Tracker::SetResolution(int qticks)
{
    if (qticks == resolution || qticks <= 0)
        return;
    // The time at the top of the view is kept and rounded down. For example, row 10 at resolution
    // 4 is qtick 40, which becomes row 2 at resolution 16. The 64-bit product cannot overflow.
    firstRow = static_cast<int>(int64_t(firstRow) * resolution / qticks);
    resolution = qticks;
    firstRow = std::clamp(firstRow, 0, std::max(0, GetRowCount() - 1));
    SetScrollBars();
    Refresh();
}

void Tracker::SetTimeMode(bool global)
{
    if (global == globalTime)
        return;
    globalTime = global;
    Refresh();
}

void Tracker::SetEditMode(bool rightOnlyMode)
{
    if (rightOnlyMode == rightOnly)
        return;
    rightOnly = rightOnlyMode;
    modeButton->SetText(rightOnly ? "Right" : "Both");
    Refresh();
}

// ---- Cells and keys -------------------------------------------------------------------------

void Tracker::SelectCell(int column, int row)
{
    const int tracks = GetTrackCount();
    const int rows = GetRowCount();
    if (tracks <= 0 || rows <= 0)
        return;
    // Arguments are view coordinates. Moving past the last track or row wraps around to the first.
    // ExtendSelection clamps instead, so extending a range stops at the edges.
    MoveCursor(tracker_detail::Wrap(firstColumn + column, tracks), tracker_detail::Wrap(firstRow + row, rows), false);
}

void Tracker::ExtendSelection(int column, int row)
{
    const int tracks = GetTrackCount();
    const int rows = GetRowCount();
    if (tracks <= 0 || rows <= 0)
        return;
    MoveCursor(std::clamp(firstColumn + column, 0, tracks - 1), std::clamp(firstRow + row, 0, rows - 1), true);
}

void Tracker::SelectRange(int fromColumn, int fromRow, int toColumn, int toRow)
{
    const int tracks = GetTrackCount();
    const int rows = GetRowCount();
    if (tracks <= 0 || rows <= 0)
        return;
    // The anchor is placed directly, and MoveCursor then extends from it to the cursor.
    anchorColumn = std::clamp(fromColumn, 0, tracks - 1);
    anchorRow = std::clamp(fromRow, 0, rows - 1);
    MoveCursor(std::clamp(toColumn, 0, tracks - 1), std::clamp(toRow, 0, rows - 1), true);
}

// Block column and row, inside the grid.
void Tracker::MoveCursor(int column, int row, bool extend)
{
    // Without extend, the anchor follows the cursor, so the range shrinks to one cell.
    if (!extend) {
        anchorColumn = column;
        anchorRow = row;
    }
    cursorColumn = column;
    cursorRow = row;
    ScrollTo(column, row);
    ShowSelection();
    const int viewColumn = column - firstColumn;
    const int viewRow = row - firstRow;
    // Editing starts only when the cell lies inside the visible part of the pool after scrolling.
    if (viewColumn >= 0 && viewColumn < visibleColumns && viewRow >= 0 && viewRow < visibleRows)
        cellGrid[viewColumn][viewRow]->BeginEdit();
}

void Tracker::ClickCell(int column, int row, bool extend)
{
    // Unlike SelectCell, a click does not wrap or scroll. Clicks on cells beyond the last track or
    // row are ignored.
    if (firstColumn + column >= GetTrackCount() || firstRow + row >= GetRowCount())
        return;
    if (!extend) {
        anchorColumn = firstColumn + column;
        anchorRow = firstRow + row;
    }
    cursorColumn = firstColumn + column;
    cursorRow = firstRow + row;
    ShowSelection();
    cellGrid[column][row]->BeginEdit();
}

bool Tracker::IsControlDown() const
{
    return root->IsControlDown();
}

bool Tracker::IsShiftDown() const
{
    return root->IsShiftDown();
}

// The anchor and the cursor may lie outside a grid that shrank since: the range is cut to it.
Tracker::Range Tracker::GetSelection() const
{
    // For example, an anchor at (3, 10) and a cursor at (1, 2) give column 1, row 2, 3 columns and
    // 9 rows. Clamping can cut a range down to a single cell.
    const int lastColumn = std::max(0, GetTrackCount() - 1);
    const int lastRow = std::max(0, GetRowCount() - 1);
    const int c0 = std::clamp(std::min(anchorColumn, cursorColumn), 0, lastColumn);
    const int c1 = std::clamp(std::max(anchorColumn, cursorColumn), 0, lastColumn);
    const int r0 = std::clamp(std::min(anchorRow, cursorRow), 0, lastRow);
    const int r1 = std::clamp(std::max(anchorRow, cursorRow), 0, lastRow);
    return Range{c0, r0, c1 - c0 + 1, r1 - r0 + 1};
}

bool Tracker::HasRange() const
{
    const Range range = GetSelection();
    return range.columns > 1 || range.rows > 1;
}

void Tracker::ShowSelection()
{
    const Range range = GetSelection();
    // A single cell is never drawn as selected; only ranges are highlighted. The loop covers the
    // whole pool, so hidden cells are reset as well.
    const bool several = range.columns > 1 || range.rows > 1;
    for (int c = 0; c < MaxColumns; ++c) {
        const int column = firstColumn + c;
        const bool inColumns = column >= range.column && column < range.column + range.columns;
        for (int r = 0; r < MaxRows; ++r) {
            const int row = firstRow + r;
            cellGrid[c][r]->SetSelected(several && inColumns && row >= range.row && row < range.row + range.rows);
        }
    }
}

// ---- Range edits ----------------------------------------------------------------------------

template <class Edit>
void Tracker::EditRange(const Range& range, const Edit& edit)
{
    {
        // The History::Step wraps the PatternEdits for every column into one step of the history.
        // Its scope closes before Refresh is called.
        History::Step step(root->GetHistory());
        for (int c = range.column; c < range.column + range.columns; ++c)
            if (Pattern* pattern = block->GetPattern(c))
                EditPattern(pattern, 0, [&] { edit(c, pattern); });
    }
    Refresh();
}

void Tracker::CopySelection()
{
    const Range range = GetSelection();
    if (GetTrackCount() <= 0 || GetRowCount() <= 0)
        return;
    // The clipboard holds all columns' keys in one array, and clipboardEnds[i] is the end of
    // column i's keys. For example, 2, 0 and 3 keys give ends of 2, 2 and 5. A column without a
    // pattern still adds an end, so later columns keep their place.
    clipboard.SetSize(0);
    clipboardEnds.SetSize(0);
    clipboardLength = range.rows * resolution;
    for (int c = range.column; c < range.column + range.columns; ++c) {
        if (Pattern* pattern = block->GetPattern(c))
            RowEdits::Copy(pattern, range.row * resolution, clipboardLength, clipboard);
        clipboardEnds.Add(clipboard.Count());
    }
    clipboardColumns = range.columns;
}

void Tracker::CutSelection()
{
    if (GetTrackCount() <= 0 || GetRowCount() <= 0)
        return;
    // The selection is copied first and then cleared, and the clear is a single history step.
    CopySelection();
    const Range range = GetSelection();
    EditRange(range, [&](int, Pattern* pattern) {
        RowEdits::Clear(pattern, range.row * resolution, range.rows * resolution);
    });
}

// The copied columns land from the range's first column on; what falls past the last track or
// the block's end is left out. The pasted cells become the range.
void Tracker::PasteAtSelection()
{
    if (clipboardColumns == 0 || GetTrackCount() <= 0 || GetRowCount() <= 0)
        return;
    const Range at = GetSelection();
    const int start = at.row * resolution;
    // The paste is cut at the block's end. For example, with length 64, start 48 and
    // clipboardLength 32, only 16 qticks are pasted.
    const int length = std::min(clipboardLength, block->GetLength() - start);
    if (length <= 0)
        return;
    // Columns are limited to the tracks that remain after the first pasted column. Rows round up,
    // so a 5-qtick paste at resolution 4 covers 2 rows.
    Range pasted{at.column, at.row, std::min(clipboardColumns, GetTrackCount() - at.column),
                 std::max(1, (length + resolution - 1) / resolution)};
    Array<Key> keys;
    EditRange(pasted, [&](int column, Pattern* pattern) {
        const int i = column - at.column;
        // Column i's keys run from the previous column's end up to its own end.
        const int first = i == 0 ? 0 : clipboardEnds[i - 1];
        keys.SetSize(0);
        for (int k = first; k < clipboardEnds[i]; ++k)
            keys.Add(clipboard[k]);
        RowEdits::Paste(pattern, start, length, keys);
    });
    SelectRange(pasted.column, pasted.row, pasted.column + pasted.columns - 1, pasted.row + pasted.rows - 1);
}

void Tracker::InsertRows()
{
    if (GetTrackCount() <= 0 || GetRowCount() <= 0)
        return;
    const Range range = GetSelection();
    EditRange(range, [&](int, Pattern* pattern) {
        RowEdits::InsertRows(pattern, range.row * resolution, range.rows * resolution);
    });
}

void Tracker::DeleteRows()
{
    if (GetTrackCount() <= 0 || GetRowCount() <= 0)
        return;
    const Range range = GetSelection();
    EditRange(range, [&](int, Pattern* pattern) {
        RowEdits::DeleteRows(pattern, range.row * resolution, range.rows * resolution);
    });
}

void Tracker::NudgeSelection(int rows)
{
    if (GetTrackCount() <= 0 || GetRowCount() <= 0 || rows == 0)
        return;
    const Range range = GetSelection();
    // A move past either end of the block is refused. For example, 4 rows starting at row 10 of a
    // 16-row block cannot move down by 3, because 10 + 4 + 3 = 17 is more than 16.
    if (range.row + rows < 0 || range.row + range.rows + rows > GetRowCount())
        return;
    EditRange(range, [&](int, Pattern* pattern) {
        RowEdits::Move(pattern, range.row * resolution, range.rows * resolution, rows * resolution);
    });
    // The anchor and cursor shift together, so the range keeps its direction and the cursor stays
    // at the same end.
    SelectRange(anchorColumn, anchorRow + rows, cursorColumn, cursorRow + rows);
}

void Tracker::LoopSelection()
{
    if (GetTrackCount() <= 0 || GetRowCount() <= 0)
        return;
    const Range range = GetSelection();
    // 64-bit sums keep the start plus the offset from overflowing. The loop end is limited to the
    // block's end.
    const int64_t blockEnd = int64_t(block->GetStart()) + block->GetLength();
    const int64_t start = int64_t(block->GetStart()) + int64_t(range.row) * resolution;
    const int64_t end = std::min(start + int64_t(range.rows) * resolution, blockEnd);
    if (end > INT32_MAX)
        return;
    PlaybackMarks after = root->GetMarks();
    // Choosing the same loop again clears it, so this command toggles the loop.
    if (after.HasLoop() && after.GetLoopStart() == start && after.GetLoopEnd() == end)
        after.ClearLoop();
    else
        after.SetLoop(static_cast<int>(start), static_cast<int>(end));
    root->ChangeMarks(after);
}

void Tracker::SetSelectionInterpolation(int interpolation)
{
    if (GetTrackCount() <= 0 || GetRowCount() <= 0)
        return;
    const Range range = GetSelection();
    EditRange(range, [&](int, Pattern* pattern) {
        RowEdits::SetInterpolation(pattern, range.row * resolution, range.rows * resolution, interpolation);
    });
}

// Scrolls only as far as needed to bring the cell into view.
void Tracker::ScrollTo(int column, int row)
{
    const int oldColumn = firstColumn;
    const int oldRow = firstRow;
    if (column < firstColumn)
        firstColumn = column;
    else if (column >= firstColumn + visibleColumns)
        firstColumn = column - visibleColumns + 1;
    if (row < firstRow)
        firstRow = row;
    else if (row >= firstRow + visibleRows)
        firstRow = row - visibleRows + 1;
    // The scroll bars and cells are updated only when the view actually moved.
    if (firstColumn != oldColumn || firstRow != oldRow) {
        SetScrollBars();
        Refresh();
    }
}

namespace tracker_detail {

// Sets a flag for the length of a scope.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag(flag) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag;
};

}  // namespace tracker_detail

template <class Edit>
void Tracker::EditPattern(Pattern* pattern, uint64_t mergeToken, const Edit& edit)
{
    // The PatternEdit is created before the edit runs. When Finish returns false, nothing is
    // recorded and the PatternEdit is released.
    Managed<PatternEdit> change(new PatternEdit(pattern));
    edit();
    if (!change->Finish())
        return;
    // The recording flag is raised while History::Record runs, so that OnProjectChanged ignores
    // the change notice caused by the tracker's own edit. Detach hands the edit over to the
    // history.
    tracker_detail::FlagScope own(recording);
    root->GetHistory()->Record(change.Detach(), mergeToken);
}

void Tracker::SetCellKey(int column, int row, float left, float right, int interpolation, uint64_t mergeToken)
{
    Pattern* pattern = block->GetPattern(column);
    if (!pattern)
        return;
    // A row covers resolution qticks, and any keys after its first qtick are removed so that the
    // row holds one key at q. For example, resolution 4 and row 3 give q = 12, and keys at 13 to
    // 15 are removed.
    const int q = row * resolution;
    EditPattern(pattern, mergeToken, [&] {
        if (resolution > 1)
            pattern->RemoveKeys(q + 1, resolution - 1);
        pattern->SetKey(Key{interpolation, left, right, q});
    });
}

void Tracker::ClearCell(int column, int row, uint64_t mergeToken)
{
    if (Pattern* pattern = block->GetPattern(column))
        EditPattern(pattern, mergeToken, [&] { pattern->RemoveKeys(row * resolution, resolution); });
}

uint64_t Tracker::NewMergeToken()
{
    return root->GetHistory()->NewMergeToken();
}

void Tracker::CancelTyping(uint64_t mergeToken)
{
    // Every history entry recorded under the token is reverted, which undoes the keys typed in a
    // cell.
    root->GetHistory()->Revert(mergeToken);
    Refresh();
}

int Tracker::FindBlockIndex() const
{
    SyncData* sync = root->GetSyncData();
    for (int i = 0; i < sync->GetBlockCount(); ++i)
        if (sync->GetBlock(i) == block.Get())
            return i;
    return -1;
}

void Tracker::OnProjectChanged(Change)
{
    // The tracker's own edits are skipped. For these, the block and the view are already up to
    // date.
    if (recording)
        return;
    if (blockIndex >= 0) {
        SyncData* sync = root->GetSyncData();
        // The block is checked in its remembered slot first, and only searched for when it is no
        // longer there.
        const bool inPlace = blockIndex < sync->GetBlockCount() && sync->GetBlock(blockIndex) == block.Get();
        if (!inPlace) {
            const int found = FindBlockIndex();
            if (found < 0) {
                // Never an orphan: the block now in its slot, or nothing.
                EditBlock(blockIndex < sync->GetBlockCount() ? sync->GetBlock(blockIndex) : nullptr);
                return;
            }
            blockIndex = found;
        }
    }
    Refresh();
}

void Tracker::UpdateTitle()
{
    // The cached value lets Draw rename the title only when the unsaved state changes.
    titleUnsaved = root->HasUnsavedWork();
    SetTitle(titleUnsaved ? titleBase + " *" : titleBase);
}

std::optional<float> Tracker::GetCellValue(int column, int row) const
{
    Pattern* pattern = block->GetPattern(column);
    Key key;
    // Only a key at the row's first qtick counts, and a row with no such key has no value. The
    // right value is the one returned.
    if (!pattern || !pattern->GetKey(row * resolution, key))
        return std::nullopt;
    return key.rightValue;
}

void Tracker::SetCellValue(int column, int row, float value)
{
    Pattern* pattern = block->GetPattern(column);
    if (!pattern)
        return;
    const int q = row * resolution;
    EditPattern(pattern, 0, [&] {
        if (resolution > 1)
            pattern->RemoveKeys(q + 1, resolution - 1);
        Key key{InterpolationCosine, value, value, q};
        // When a key exists at q, GetKey overwrites these defaults, so its interpolation is kept,
        // and in right-only mode so is its left value. A new key gets cosine interpolation with
        // both values set.
        pattern->GetKey(q, key);
        if (!rightOnly)
            key.leftValue = value;
        key.rightValue = value;
        pattern->SetKey(key);
    });
}

// ---- Layout and refresh ---------------------------------------------------------------------

void Tracker::Layout()
{
    needsLayout = false;
    lastLayoutTime = GUI::Now();
    const GUI::Point client = GetClient()->GetSize();
    const int left = ColumnWidth + 2 + StripWidth;
    const int top = HeaderHeight + 1;
    // At least one column is laid out, even for a block with no tracks.
    visibleColumns = std::clamp(GetTrackCount(), 1, MaxColumns);
    const int available = client.y - top - tracker_detail::ScrollBarThickness;
    visibleRows = std::clamp(available / RowPitch, 1, MaxRows);
    // The width is at least one pixel per visible column.
    const int width = std::max(visibleColumns, client.x - left - tracker_detail::ScrollBarThickness);
    const int height = visibleRows * CellHeight;

    header->SetPosition(left, 0);
    header->SetSize(width, HeaderHeight);
    rowLabels->SetPosition(0, top);
    rowLabels->SetSize(ColumnWidth, height);
    strip->SetPosition(ColumnWidth + 1, top);
    strip->SetSize(StripWidth, height);
    cells->SetPosition(left, top);
    cells->SetSize(width, height);
    for (int c = 0; c < MaxColumns; ++c) {
        const bool shown = c < visibleColumns;
        // Column widths are fractions of the table width, and hidden columns get a width of 0.
        header->SetColumnWidth(c, shown ? 1.0f / visibleColumns : 0.0f);
        cells->SetColumnWidth(c, shown ? 1.0f / visibleColumns : 0.0f);
    }
    for (int r = 0; r < MaxRows; ++r) {
        const bool shown = r < visibleRows;
        rowLabels->SetRowHeight(r, shown ? CellHeight : 0);
        cells->SetRowHeight(r, shown ? CellHeight : 0);
    }
    header->UpdateLayout();
    rowLabels->UpdateLayout();
    cells->UpdateLayout();
    // Once the tables have laid out their slots, each pooled widget is sized to fill its slot.
    for (int c = 0; c < MaxColumns; ++c) {
        for (int r = 0; r < MaxRows; ++r) {
            GUI::Widget* slot = cells->GetCell(c, r);
            cellGrid[c][r]->SetPosition(0, 0);
            cellGrid[c][r]->SetSize(slot->GetSize());
        }
        GUI::Widget* slot = header->GetCell(c, 0);
        headerWidgets[c]->SetPosition(0, 0);
        headerWidgets[c]->SetSize(slot->GetSize());
    }
    for (int r = 0; r < MaxRows; ++r) {
        GUI::Widget* slot = rowLabels->GetCell(0, r);
        rowLabelWidgets[r]->SetPosition(0, 0);
        rowLabelWidgets[r]->SetSize(slot->GetSize());
    }
    horizontalScroll->SetPosition(left, top + height);
    horizontalScroll->SetSize(width, tracker_detail::ScrollBarThickness);
    verticalScroll->SetPosition(left + width, top);
    verticalScroll->SetSize(tracker_detail::ScrollBarThickness, height);
    SetScrollBars();
}

void Tracker::SetScrollBars()
{
    horizontalScroll->SetRange(std::max(1, GetTrackCount()));
    horizontalScroll->SetPageSize(visibleColumns);
    horizontalScroll->SetScrollPosition(firstColumn);
    verticalScroll->SetRange(std::max(1, GetRowCount()));
    verticalScroll->SetPageSize(visibleRows);
    verticalScroll->SetScrollPosition(firstRow);
}

int Tracker::WriteTime(int t, char (&out)[TimeRoom])
{
    // For example, t = 100 gives "1:2:1:0": 100/64 = 1, 6 mod 4 = 2, 25 mod 4 = 1, and 100 mod 4 =
    // 0.
    const int length = std::snprintf(out, TimeRoom, "%d:%d:%d:%d", t / 64, (t / 16) % 4, (t / 4) % 4, t % 4);
    // snprintf can return a length longer than the text that fits, or a negative value on error.
    // The clamp keeps the result within the buffer's text.
    return std::clamp(length, 0, TimeRoom - 1);
}

String Tracker::FormatTime(int t)
{
    char text[TimeRoom];
    return String(text, WriteTime(t, text));
}

int Tracker::ShortTrackNameStart(const String& name)
{
    // For example, "scene.cam.pos.x" starts after its second-to-last dot, giving "pos.x". "cam.x"
    // gives "x", and a name with no dot is shown whole.
    int dots = 0;
    for (int i = name.Length() - 1; i >= 0; --i)
        if (name[i] == '.' && ++dots == 2)
            return i + 1;
    return dots == 1 ? name.IndexOf('.') + 1 : 0;
}

String Tracker::ShortTrackName(const String& name)
{
    const int start = ShortTrackNameStart(name);
    return name.SubString(start, name.Length() - start);
}

int Tracker::RowGrey(int row)
{
    // Every 64th row is darkest, then every 16th, then every 4th. The shade depends on the row
    // index, not the resolution.
    if (row % 64 == 0)
        return 207;
    if (row % 16 == 0)
        return 223;
    if (row % 4 == 0)
        return 239;
    return 255;
}

void Tracker::Refresh()
{
    const int tracks = GetTrackCount();
    const int length = block->GetLength();
    for (int c = 0; c < MaxColumns; ++c) {
        // A header is shown only for columns that are in view and inside the group's track list.
        const bool shown = c < visibleColumns && firstColumn + c < tracks;
        headerWidgets[c]->SetVisible(shown);
        if (shown) {
            const String& name = block->GetGroup()->GetTrack(firstColumn + c)->GetName();
            const int start = ShortTrackNameStart(name);
            headerWidgets[c]->SetText(name.CStr() + start, name.Length() - start);
        }
    }
    for (int r = 0; r < MaxRows; ++r) {
        // The time is computed in 64 bits. In global mode the block's start is added, so labels
        // show song time instead of block time.
        int64_t t = int64_t(firstRow + r) * resolution;
        const bool shown = r < visibleRows && t < length;
        rowLabelWidgets[r]->SetVisible(shown);
        if (!shown)
            continue;
        if (globalTime)
            t += block->GetStart();
        char time[TimeRoom];
        rowLabelWidgets[r]->SetText(time, WriteTime(static_cast<int>(t), time));
    }
    for (int c = 0; c < MaxColumns; ++c) {
        for (int r = 0; r < MaxRows; ++r) {
            TrackerCell* cell = cellGrid[c][r];
            // Cells with no pattern or past the block's end are hidden. Every cell is cleared
            // first, so keys from the previous view do not remain.
            const bool shown = c < visibleColumns && r < visibleRows && block->GetPattern(firstColumn + c) &&
                               int64_t(firstRow + r) * resolution < length;
            cell->SetRowGrey(RowGrey(firstRow + r));
            cell->Clear();
            cell->SetVisible(shown);
        }
        if (c < visibleColumns)
            RefreshColumn(c);
    }
    ShowSelection();
}

void Tracker::RefreshColumn(int viewColumn)
{
    Pattern* pattern = block->GetPattern(firstColumn + viewColumn);
    if (!pattern)
        return;
    const int spanStart = firstRow * resolution;
    collected.SetSize(0);
    pattern->CollectKeys(spanStart, visibleRows * resolution, collected);
    // The walk goes from the last collected key back to the first. The first key to reach a cell
    // is shown, and any further key in the same row only marks that cell as holding several keys.
    for (int i = collected.Count() - 1; i >= 0; --i) {
        const Key& key = collected[i];
        const int viewRow = (key.time - spanStart) / resolution;
        TrackerCell* cell = cellGrid[viewColumn][viewRow];
        if (cell->HasKey()) {
            cell->SetState(TrackerCell::StateSeveralKeys);
            continue;
        }
        cell->ShowKey(key.leftValue, key.rightValue, key.interpolation);
        // A key that is not on the row's first qtick is flagged as lying between rows.
        if (key.time % resolution != 0)
            cell->SetState(TrackerCell::StateBetweenRows);
    }
}

// ---- Frame and input ------------------------------------------------------------------------

void Tracker::Draw(Widget* widget)
{
    GUI::Applet::Draw(widget);
    if (widget != this)
        return;
    if (root->HasUnsavedWork() != titleUnsaved)
        UpdateTitle();
    // The scroll bars are read every frame, so dragging them moves the view here.
    const int column = horizontalScroll->GetScrollPosition();
    const int row = verticalScroll->GetScrollPosition();
    if (column != firstColumn || row != firstRow) {
        firstColumn = column;
        firstRow = row;
        Refresh();
    }
    // Layout requests are delayed by LayoutInterval. Once one runs, layout is also forced on the
    // next two frames.
    if (needsLayout && GUI::Now() - lastLayoutTime >= LayoutInterval) {
        Layout();
        Refresh();
        forcedLayouts = 2;
    } else if (forcedLayouts > 0) {
        --forcedLayouts;
        Layout();
        Refresh();
    }

    const MusicalClock& clock = root->GetClock();
    // The strip starts at the top row's time in seconds, with a scale of one row's seconds per
    // CellHeight pixels.
    strip->SetView(root->GetWaveform(), clock.QticksToSeconds(double(block->GetStart()) + double(firstRow) * resolution),
                   clock.QticksToSeconds(resolution) / CellHeight, clock.GetTempo());

    const double rowNow = (root->GetTimeQticks() - block->GetStart()) / resolution;
    // The offset is clamped to the grid's height, so the playback line stays on the grid while the
    // time is outside the view.
    const double offset = std::clamp((rowNow - firstRow) * CellHeight, 0.0, double(visibleRows * CellHeight));
    const GUI::Point cellsAt = cells->GetPosition();
    cursorLine->SetPosition(cellsAt.x, cellsAt.y + static_cast<int>(offset));
    cursorLine->SetSize(cells->GetSize().x, 2);
    // The clock keeps seconds: a time set in qticks can come back a hair early, and a jump
    // to a key must still edit the key's row.
    EditWithJoystick(static_cast<int>(std::floor(rowNow + 1.0e-6)));
    if (!root->IsPaused())
        FollowTime(rowNow);
}

// Pages by whole screens, computed in one step so a tiny grid cannot loop.
void Tracker::FollowTime(double rowNow)
{
    const int rows = GetRowCount();
    if (rows <= 0 || rowNow < 0.0 || rowNow >= rows)
        return;
    // For example, with 10 visible rows and a first row of 0, a target of 25 moves the view to row
    // 20. With a first row of 20, a target of 3 goes to (20 - 3 + 9) / 10 * 10 = 20 rows back,
    // which is row 0.
    const int target = static_cast<int>(std::floor(rowNow));
    int row = firstRow;
    if (target >= row + visibleRows)
        row += (target - row) / visibleRows * visibleRows;
    else if (target < row)
        row -= (row - target + visibleRows - 1) / visibleRows * visibleRows;
    row = std::clamp(row, 0, std::max(0, rows - 1));
    if (row != firstRow) {
        firstRow = row;
        SetScrollBars();
        Refresh();
    }
}

void Tracker::EditWithJoystick(int row)
{
    Application* application = root->GetApplication();
    // Nothing happens without a joystick or when the row lies outside the block.
    if (application->GetJoystickCount() < 1 || row < 0 || row >= GetRowCount())
        return;
    const int q = row * resolution;
    const int patterns = block->GetPatternCount();
    bool changed = false;
    // Each press is one step of the history over every track.
    if (application->WasJoystickButtonPressed(0, 0)) {
        History::Step step(root->GetHistory());
        for (int c = 0; c < patterns; ++c) {
            Pattern* pattern = block->GetPattern(c);
            EditPattern(pattern, 0, [&] {
                const float value = pattern->Evaluate(q);
                if (resolution > 1)
                    pattern->RemoveKeys(q + 1, resolution - 1);
                Key before;
                // The new key keeps the interpolation of the key before it, or uses cosine when
                // there is none. It is set to the value the pattern evaluates to at q.
                const int interpolation = pattern->GetKeyBefore(q, before) ? before.interpolation : int(InterpolationCosine);
                pattern->SetKey(Key{interpolation, value, value, q});
            });
        }
        changed = true;
    }
    if (application->WasJoystickButtonPressed(0, 1)) {
        History::Step step(root->GetHistory());
        for (int c = 0; c < patterns; ++c)
            ClearCell(c, row);
        changed = true;
    }
    if (application->WasJoystickButtonPressed(0, 2)) {
        History::Step step(root->GetHistory());
        for (int c = 0; c < patterns; ++c) {
            Key key;
            Pattern* pattern = block->GetPattern(c);
            if (!pattern->GetKey(q, key))
                continue;
            // The cycle goes linear, cosine, step, then back to linear. Any other interpolation
            // becomes linear.
            key.interpolation = key.interpolation == InterpolationLinear   ? InterpolationCosine
                                : key.interpolation == InterpolationCosine ? InterpolationStep
                                                                           : InterpolationLinear;
            EditPattern(pattern, 0, [&] { pattern->SetKey(key); });
        }
        changed = true;
    }
    if (application->WasJoystickButtonPressed(0, 3))
        SetEditMode(!rightOnly);
    const bool back = application->WasJoystickButtonPressed(0, 4);
    const bool forward = application->WasJoystickButtonPressed(0, 5);
    if (back || forward) {
        // The jump goes to the nearest key before or after q across all patterns. With no key
        // there, it goes to the block's start or end.
        int target = back ? 0 : block->GetLength();
        for (int c = 0; c < patterns; ++c) {
            Key key;
            if (back && block->GetPattern(c)->GetKeyBefore(q, key))
                target = std::max(target, key.time);
            if (forward && block->GetPattern(c)->GetKeyAfter(q, key))
                target = std::min(target, key.time);
        }
        root->SetTimeQticks(double(block->GetStart()) + target);
        const int targetRow = std::clamp(target / resolution, 0, std::max(0, GetRowCount() - 1));
        ScrollTo(firstColumn, targetRow);
    }
    if (std::fabs(application->GetJoystickAxis(0, 2)) > 0.25)
        ScrollTo(firstColumn, row);
    // FlyCamera is called first, so it runs even when a button has already changed something.
    changed = FlyCamera(row) || changed;
    if (changed)
        Refresh();
}

namespace tracker_detail {

// The axis beyond the dead zone, moved towards zero by it and cubed; 0 inside it.
double ShapedAxis(Application* application, int axis)
{
    // For example, a value of 0.75 becomes 0.5, which cubes to 0.125. Cubing keeps the sign and
    // gives fine control near the dead zone.
    double value = application->GetJoystickAxis(0, axis);
    if (std::fabs(value) <= 0.25)
        return 0.0;
    value += value > 0.0 ? -0.25 : 0.25;
    return value * value * value;
}

}  // namespace tracker_detail

// Columns 0 to 6 of a camera group hold position x, y, z, turn, roll, pitch and field of
// view; the joystick flies a camera built from the row's values and writes back what moved.
bool Tracker::FlyCamera(int row)
{
    Application* application = root->GetApplication();
    // f is the frame time, so the speeds below are per second. A full deflection shapes to about
    // 0.42, which moves about 211 units a second.
    const float f = static_cast<float>(application->GetFrameTime());
    const float move0 = static_cast<float>(tracker_detail::ShapedAxis(application, 0));
    const float move1 = static_cast<float>(tracker_detail::ShapedAxis(application, 1));
    const float angle3 = static_cast<float>(tracker_detail::ShapedAxis(application, 3));
    const float angle4 = static_cast<float>(tracker_detail::ShapedAxis(application, 4));
    if (move0 == 0.0f && move1 == 0.0f && angle3 == 0.0f && angle4 == 0.0f) {
        flying = false;
        return false;
    }
    // One flight, from the sticks leaving their rest until they are back, is one step.
    if (!flying) {
        flying = true;
        flightToken = root->GetHistory()->NewMergeToken();
    }
    // Every frame of one flight records under the same merge token, which is drawn when the flight
    // starts.
    History::Step step(root->GetHistory(), flightToken);
    float values[7];
    for (int c = 0; c < 7; ++c)
        values[c] = GetCellValue(c, row).value_or(0.0f);
    Camera camera;
    camera.SetPosition(Math::Vector3t<float>(values[0], values[1], values[2]));
    camera.SetTurn(values[3]);
    camera.SetRoll(values[4]);
    camera.SetPitch(values[5]);
    camera.SetFov(values[6]);
    if (move0 != 0.0f || move1 != 0.0f) {
        if (move0 != 0.0f)
            camera.MoveRight(move0 * 500.0f * f);
        if (move1 != 0.0f) {
            // Holding button 9 turns the forward stick into up-and-down movement.
            if (application->IsJoystickButtonDown(0, 9))
                camera.MoveUp(move1 * -500.0f * f);
            else
                camera.MoveForward(move1 * -500.0f * f);
        }
        const Math::Vector3t<float> at = camera.GetPosition();
        SetCellValue(0, row, at.x);
        SetCellValue(1, row, at.y);
        SetCellValue(2, row, at.z);
    }
    // Holding button 8 switches the right stick from turn and pitch to roll and field of view.
    const bool rollAndZoom = application->IsJoystickButtonDown(0, 8);
    if (angle3 != 0.0f) {
        if (rollAndZoom)
            SetCellValue(4, row, values[4] + angle3 * 360.0f * f);
        else
            SetCellValue(3, row, values[3] + angle3 * 360.0f * f);
    }
    if (angle4 != 0.0f) {
        if (rollAndZoom)
            SetCellValue(6, row, values[6] + angle4 * 120.0f * f);
        else
            SetCellValue(5, row, values[5] + angle4 * -360.0f * f);
    }
    return true;
}

void Tracker::OnLayout(Widget* widget)
{
    // The layout itself is done later, in Draw, at the delayed rate.
    if (widget == this)
        needsLayout = true;
    GUI::Applet::OnLayout(widget);
}

void Tracker::OnClick(Widget* sender, const Input::MouseEvent& event)
{
    GUI::Applet::OnClick(sender, event);
    if (event.buttons & Input::MouseButtonLeft) {
        if (sender == modeButton) {
            SetEditMode(!rightOnly);
            return;
        }
        if (!menu->IsVisible())
            return;
        bool chosen = false;
        for (int i = 0; i < 4; ++i)
            if (sender == resolutionItems[i]) {
                SetResolution(tracker_detail::ResolutionChoices[i]);
                chosen = true;
            }
        if (sender == timeModeItems[0] || sender == timeModeItems[1]) {
            SetTimeMode(sender == timeModeItems[1]);
            chosen = true;
        }
        if (sender == editModeItems[0] || sender == editModeItems[1]) {
            SetEditMode(sender == editModeItems[1]);
            chosen = true;
        }
        // Menu item pointers are distinct, so at most one of these branches matches a given
        // sender.
        if (sender == editItems[0] || sender == editItems[1] || sender == editItems[2] || sender == editItems[3] ||
            sender == editItems[4]) {
            menu->Hide();
            if (sender == editItems[0])
                CopySelection();
            else if (sender == editItems[1])
                CutSelection();
            else if (sender == editItems[2])
                PasteAtSelection();
            else if (sender == editItems[3])
                InsertRows();
            else
                DeleteRows();
            return;
        }
        if (chosen)
            menu->Hide();
    } else if (event.buttons & Input::MouseButtonRight) {
        const GUI::Point at = ScreenToLocal(GUI::Point(event.x, event.y));
        menu->SetPosition(at.x, at.y);
        BringToFront(menu);
        menu->Show();
    }
}

void Tracker::OnWheel(Widget* sender, const Input::MouseEvent& event)
{
    GUI::Applet::OnWheel(sender, event);
    const int maxRow = std::max(0, GetRowCount() - 1);
    // Each 30 wheel units scroll one row; for example, 120 scrolls 4 rows up.
    firstRow = std::clamp(firstRow - event.wheel / 30, 0, maxRow);
    SetScrollBars();
    Refresh();
}

bool Tracker::CanClose(Widget* widget)
{
    if (widget == this) {
        // Dropping the block and setting the index to -1 leaves OnProjectChanged with only a
        // refresh to do.
        block.Set(tracker_detail::NewPlaceholderBlock());
        blockIndex = -1;
    }
    return GUI::Applet::CanClose(widget);
}

Xml::Element* Tracker::SaveLayout()
{
    return CreateLayoutElement("tracker");
}

}  // namespace Nimbrel::Utils::Studio
