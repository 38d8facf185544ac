/*
 * Shows the project's track groups as rows and its blocks as coloured panels along a time axis in
 * qticks, with 64 qticks per bar. Draw watches the zoom bar, both scroll bars, the font, a dirty
 * flag and a timer, and calls Rebuild when any of these changes. Rebuild lays out panels from a
 * reusable pool, where panelBlocks maps each slot to a block index, and positions the ruler,
 * marker and loop band. A mouse press followed by Track and Release scrubs time on the ruler,
 * moves the selected blocks, resizes a block's end, or creates a block across an empty row.
 * Release records each change in the root's history. The selection and the block colours are keyed
 * by block index, and the selection is pruned of deleted blocks before use.
 */
#include "utils/studio/Sequencer.h"

#include "input/Events.h"
#include "input/KeyCodes.h"
#include "utils/gui/Clock.h"
#include "utils/gui/Label.h"
#include "utils/gui/Menu.h"
#include "utils/gui/MenuItem.h"
#include "utils/gui/Panel.h"
#include "utils/gui/Rectangle.h"
#include "utils/gui/ScrollBar.h"
#include "utils/gui/Skin.h"
#include "utils/gui/Slider.h"
#include "utils/gui/Table.h"
#include "utils/gui/TextBox.h"
#include "utils/studio/CameraEditor.h"
#include "utils/studio/EditCommands.h"
#include "utils/studio/Root.h"
#include "utils/studio/SequencerWidgets.h"
#include "utils/studio/SyncData.h"
#include "utils/studio/Tracker.h"
#include "utils/studio/WaveformStrip.h"
#include "utils/typography/FontFace.h"
#include "utils/xml/RWElement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Nimbrel::Utils::Studio {

namespace sequencer_detail {

// Bar conversions elsewhere in this file use the literal 64 for this same value.
constexpr int QticksPerBar = 64;
constexpr int ScrollBarHeight = 12;
constexpr int LabelWidth = 40;
constexpr GUI::Color Selected(255, 0, 0, 255);
constexpr GUI::Color TempoText(0, 0, 0, 255);
constexpr GUI::Color RejectedText(220, 0, 0, 255);

// The bar nearest a time in qticks, halves rounding up.
int64_t NearestBar(double qticks)
{
    // Examples: 96 qticks gives 1.5 + 0.5, which is bar 2. 95 qticks gives bar 1. -32 qticks gives
    // bar 0.
    return static_cast<int64_t>(std::floor(qticks / QticksPerBar + 0.5));
}

int ClampToInt(double value)
{
    // The negated test also catches NaN, so NaN and negative values both give 0. Other values are
    // truncated, so 12.9 gives 12.
    if (!(value > 0.0))
        return 0;
    return value >= double(INT32_MAX) ? INT32_MAX : static_cast<int>(value);
}

}  // namespace sequencer_detail

Sequencer::Sequencer(Root* root, GUI::Skin* skin) : GUI::Applet(skin), root(root)
{
    this->skin = Share(skin);
    SetTitle("Sequencer");
    SetSize(960, 240 + StripHeight);
    Draw2D::Blitter* painter = GetPainter();
    const GUI::Point client = GetClient()->GetSize();

    names = new GUI::Table(painter, 1, RowCount);
    AddChild(names);
    names->SetPosition(0, RowsTop);
    // The name column leaves room for the vertical group scroll bar, which sits just to its right.
    names->SetSize(NameColumnWidth - sequencer_detail::ScrollBarHeight - 2, RowCount * RowHeight);
    for (int r = 0; r < RowCount; ++r) {
        names->SetRowHeight(r, RowHeight);
        nameLabels[r] = new GUI::Label(painter);
        names->GetCell(0, r)->AddChild(nameLabels[r]);
        nameLabels[r]->SetSize(NameColumnWidth - sequencer_detail::ScrollBarHeight - 2, RowHeight - 4);
        nameLabels[r]->SetTextColor(GUI::Color(0, 0, 0, 255));
    }

    auto* tempoLabel = new GUI::Label(painter);
    AddChild(tempoLabel);
    tempoLabel->SetPosition(4, 6);
    tempoLabel->SetSize(60, RowHeight - 4);
    tempoLabel->SetTextColor(GUI::Color(0, 0, 0, 255));
    tempoLabel->SetText("Tempo");
    auto* tempoBackground = new GUI::Rectangle(painter);
    AddChild(tempoBackground);
    tempoBackground->SetPosition(60, 4);
    tempoBackground->SetSize(70, RowHeight);
    tempoBackground->SetColor(GUI::Color(255, 255, 255, 255));
    tempoBox = new GUI::TextBox(painter);
    AddChild(tempoBox);
    tempoBox->SetPosition(63, 6);
    tempoBox->SetSize(64, RowHeight - 4);
    tempoBox->SetTextColor(sequencer_detail::TempoText);

    timeArea = new GUI::Widget(painter);
    AddChild(timeArea);
    // Clipping cuts off panels, grid lines and the marker where they extend past the visible time
    // range.
    timeArea->SetClipping(true);
    timeArea->SetPosition(NameColumnWidth, 0);
    timeArea->SetSize(client.x - NameColumnWidth, client.y - sequencer_detail::ScrollBarHeight - 4);
    timeArea->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);

    rows = new GUI::Table(painter, 1, RowCount);
    timeArea->AddChild(rows);
    rows->SetPosition(0, RowsTop);
    // Every row holds a single cell spanning the time area's width. The block panels are not
    // placed in these cells; Rebuild places them directly in timeArea by row.
    rows->SetSize(timeArea->GetSize().x, RowCount * RowHeight);
    rows->SetAnchors(AnchorLeft | AnchorRight | AnchorTop);
    for (int r = 0; r < RowCount; ++r) {
        rows->SetRowHeight(r, RowHeight);
        rows->SetRowMargins(r, 0, 0);
        trackWidgets[r] = new TrackWidget(painter, r);
        GUI::Widget* cell = rows->GetCell(0, r);
        cell->AddChild(trackWidgets[r]);
        trackWidgets[r]->SetSize(timeArea->GetSize().x, RowHeight);
        trackWidgets[r]->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
    }
    strip = new WaveformStrip(painter, WaveformStrip::Horizontal);
    timeArea->AddChild(strip);
    strip->SetPosition(0, RulerHeight);
    strip->SetSize(timeArea->GetSize().x, StripHeight);
    strip->SetAnchors(AnchorLeft | AnchorRight | AnchorTop);
    // A fixed set of RulerCount grid lines and labels is created once. Rebuild moves them and
    // rewrites their text.
    for (int i = 0; i < RulerCount; ++i) {
        gridLines[i] = new GUI::Rectangle(painter);
        timeArea->AddChild(gridLines[i]);
        gridLines[i]->SetColor(GUI::Color(0, 0, 0, 60));
        // A height of 10000 makes each line span any window height, and timeArea's clipping trims
        // it.
        gridLines[i]->SetSize(1, 10000);
        rulerLabels[i] = new GUI::Label(painter);
        timeArea->AddChild(rulerLabels[i]);
        rulerLabels[i]->SetTextColor(GUI::Color(0, 0, 0, 255));
        rulerLabels[i]->SetSize(sequencer_detail::LabelWidth, RulerHeight - 4);
        // The value -1 marks a label as not yet written, so Rebuild sets its text the first time.
        rulerBars[i] = -1;
    }
    loopBand = new GUI::Rectangle(painter);
    timeArea->AddChild(loopBand);
    loopBand->SetColor(GUI::Color(0, 90, 255, 90));
    loopBand->SetVisible(false);
    marker = new MarkerWidget(painter);
    timeArea->AddChild(marker);
    marker->SetSize(MarkerWidget::Width, 10000);

    zoomBar = skin->CreateSlider();
    timeArea->AddChild(zoomBar);
    zoomBar->SetPosition(timeArea->GetSize().x - 160, 4);
    zoomBar->SetSize(100, 12);
    zoomBar->SetAnchors(AnchorRight | AnchorTop);
    zoomBar->SetMinimum(0.0f);
    zoomBar->SetMaximum(100.0f);

    scrollBar = skin->CreateScrollBar();
    AddChild(scrollBar);
    scrollBar->SetHorizontal();
    scrollBar->SetPosition(NameColumnWidth + 10, client.y - 14);
    scrollBar->SetSize(client.x - NameColumnWidth - 20, sequencer_detail::ScrollBarHeight);
    scrollBar->SetAnchors(AnchorLeft | AnchorRight | AnchorBottom);
    // The scroll position counts bars. Draw multiplies it by 64 to get viewStart in qticks.
    scrollBar->SetRange(1000);
    scrollBar->SetPageSize(10);

    groupScroll = skin->CreateScrollBar();
    AddChild(groupScroll);
    groupScroll->SetVertical();
    groupScroll->SetPosition(NameColumnWidth - sequencer_detail::ScrollBarHeight - 1, RowsTop);
    groupScroll->SetSize(sequencer_detail::ScrollBarHeight, RowCount * RowHeight);
    // The range starts at 1 and is reset to the group count by SetFirstGroup and Rebuild.
    groupScroll->SetRange(1);
    groupScroll->SetPageSize(RowCount);

    BuildMenu();
}

Sequencer::~Sequencer() = default;

void Sequencer::SetFirstGroup(int group)
{
    // The range is updated before the position is set, so the position is not limited by a stale
    // group count. firstGroup then reads back the position the scroll bar actually took.
    groupScroll->SetRange(std::max(1, root->GetSyncData()->GetTrackGroupCount()));
    groupScroll->SetScrollPosition(group);
    firstGroup = groupScroll->GetScrollPosition();
    dirty = true;
}

int Sequencer::LabelStepBars(double pixelsPerQtick, int64_t firstBar, int digitWidth)
{
    const double barWidth = pixelsPerQtick * sequencer_detail::QticksPerBar;
    int step = 1;
    // The step doubles until one step's width fits the widest label. The widest label is taken
    // from the last bar shown, firstBar + RulerCount × step. For example, with 16 px bars and
    // labels needing 40 px, step 1 gives 16 px, 2 gives 32 px and 4 gives 64 px, so the step is 4.
    // The loop is capped at 1 << 24.
    while (step < (1 << 24)) {
        int digits = 1;
        for (int64_t last = std::max<int64_t>(0, firstBar + int64_t(RulerCount) * step); last >= 10; last /= 10)
            ++digits;
        if (barWidth * step >= digits * digitWidth + LabelGap)
            break;
        step *= 2;
    }
    return step;
}

void Sequencer::BuildMenu()
{
    // The items are kept in members so that RunMenuItem can identify the clicked widget. The menu
    // stays hidden until a right click.
    menu = new GUI::Menu(skin.Get(), this, this);
    editInItem = menu->AddItem("Edit Block in");
    GUI::Menu* editIn = editInItem->GetSubMenu();
    trackerItem = editIn->AddItem("Tracker");
    cameraEditorItem = editIn->AddItem("Camera Editor");
    menu->AddSeparator();
    copyItem = menu->AddItem("Copy Block(s)");
    pasteItem = menu->AddItem("Paste Block(s)");
    deleteBlocksItem = menu->AddItem("Delete Block(s)");
    menu->AddSeparator();
    deleteTrackItem = menu->AddItem("Delete Track");
    menu->Hide();
}

GUI::Panel* Sequencer::GetBlockPanel(int blockIndex) const
{
    if (blockIndex < 0)
        return nullptr;
    // The lookup is linear over the slots. Blocks that the last Rebuild did not lay out, because
    // they are off-view or in rows not shown, have no panel.
    const int slot = panelBlocks.IndexOf(blockIndex);
    return slot >= 0 ? panels[slot] : nullptr;
}

GUI::Widget* Sequencer::GetMarker() const
{
    return marker;
}

GUI::Widget* Sequencer::GetLoopBand() const
{
    return loopBand;
}

// ---- Selection and clipboard ----------------------------------------------------------------

void Sequencer::PruneSelection()
{
    SyncData* sync = root->GetSyncData();
    // The loop runs backwards so that RemoveAt does not shift entries that are still to be
    // checked. It drops indices that are out of range or whose slot GetBlock reports as empty.
    for (int i = selection.Count() - 1; i >= 0; --i) {
        const int index = selection[i];
        if (index < 0 || index >= sync->GetBlockCount() || !sync->GetBlock(index))
            selection.RemoveAt(i);
    }
}

const Array<int>& Sequencer::GetSelection()
{
    PruneSelection();
    return selection;
}

void Sequencer::Select(int blockIndex)
{
    SyncData* sync = root->GetSyncData();
    // Invalid or empty indices are ignored, and an index already selected is not added a second
    // time.
    if (blockIndex < 0 || blockIndex >= sync->GetBlockCount() || !sync->GetBlock(blockIndex))
        return;
    if (!selection.Contains(blockIndex))
        selection.Add(blockIndex);
    dirty = true;
}

GUI::Color Sequencer::GetBlockColour(int blockIndex) const
{
    GUI::Color colour;
    // A block that Rebuild has not yet coloured gets a default-constructed Color.
    blockColours.TryGet(blockIndex, colour);
    return colour;
}

int Sequencer::Copy()
{
    PruneSelection();
    clipboard.Clear();
    clipboardColours.Clear();
    int end = 0;
    SyncData* sync = root->GetSyncData();
    for (int index : selection) {
        Block* block = sync->GetBlock(index);
        // The clipboard holds shared references, not copies. Clones are made only in Paste, so
        // edits made to a block after Copy show in what is pasted.
        clipboard.Add(Share(block));
        clipboardColours.Add(GetBlockColour(index));
        end = std::max(end, block->GetStart() + block->GetLength());
    }
    // The return value is the latest end among the copied blocks, or 0 when nothing is selected.
    return end;
}

int Sequencer::Paste(int at)
{
    at = std::max(at, 0);
    int smallest = NoStart;
    for (const Managed<Block>& block : clipboard)
        smallest = std::min(smallest, block->GetStart());
    // The offset brings the earliest clipboard block to at. Blocks copied at 128 and 256 and
    // pasted at 64 land at 64 and 192.
    const int64_t offset = int64_t(at) - smallest;
    selection.Clear();
    dirty = true;
    SyncData* sync = root->GetSyncData();
    Managed<BlockSlots> added(new BlockSlots(sync));
    int64_t end = -1;
    for (int i = 0; i < clipboard.Count(); ++i) {
        Block* source = clipboard[i].Get();
        // A group removed since the copy has no row and could not be saved.
        if (sync->IndexOfTrackGroup(source->GetGroup()) < 0)
            continue;
        const int64_t start = source->GetStart() + offset;
        const int64_t blockEnd = start + source->GetLength();
        // A clone that would start before 0 or end past INT32_MAX is skipped, and the other blocks
        // are still pasted.
        if (start < 0 || blockEnd > INT32_MAX)
            continue;
        Managed<Block> clone(source->Clone());
        clone->SetStart(static_cast<int>(start));
        const int index = sync->AddBlock(clone.Get());
        added->Add(index, nullptr, clone.Get(), true);
        selection.Add(index);
        // A pasted block keeps the colour its source had when copied, under its new index.
        blockColours[index] = clipboardColours[i];
        end = std::max(end, blockEnd);
    }
    // All pasted blocks form one undo step. Detach hands that step to the history, and nothing is
    // recorded when no block was added.
    if (added->HasChanges())
        root->GetHistory()->Record(added.Detach());
    return end < 0 ? at : static_cast<int>(end);
}

void Sequencer::DeleteSelection()
{
    PruneSelection();
    SyncData* sync = root->GetSyncData();
    Managed<BlockSlots> deleted(new BlockSlots(sync));
    for (int index : selection) {
        // The block is recorded before DeleteBlock empties its slot, so an undo can restore it.
        deleted->Add(index, sync->GetBlock(index), nullptr, false);
        sync->DeleteBlock(index);
    }
    selection.Clear();
    dirty = true;
    // The colours stay with the indices, so an undone deletion brings its blocks back as they were.
    if (deleted->HasChanges())
        root->GetHistory()->Record(deleted.Detach());
}

// ---- Drawing --------------------------------------------------------------------------------

void Sequencer::Draw(Widget* widget)
{
    if (widget == this) {
        // RebuildInterval forces a periodic rebuild even when nothing is flagged dirty.
        bool rebuild = dirty || GUI::Now() - lastRebuild >= RebuildInterval;
        // The labels are drawn in this font too: without one, drawing fails either way.
        if (Typography::FontFace* face = GetFontFacePointer(); face != digitFace) {
            digitFace = face;
            digitWidth = std::max(1, face->Measure("0", 1));
            rebuild = true;
        }
        const float barValue = zoomBar->GetValue();
        // zoomFromBar starts false, so the first Draw always reads the zoom bar.
        if (!zoomFromBar || barValue != static_cast<float>(zoom)) {
            zoomFromBar = true;
            zoom = barValue;
            rebuild = true;
        }
        const double scrolled = 64.0 * scrollBar->GetScrollPosition();
        if (scrolled != viewStart) {
            viewStart = scrolled;
            rebuild = true;
        }
        if (groupScroll->GetScrollPosition() != firstGroup) {
            firstGroup = groupScroll->GetScrollPosition();
            rebuild = true;
        }
        if (rebuild)
            Rebuild();
        // The box follows the tempo (an undo, another window) unless it is being typed into;
        // typing left without Enter is dropped.
        const bool typing = tempoTyped && tempoBox->IsActive();
        // The box is refreshed when typing has been abandoned, meaning text was typed but the box
        // is no longer active. It is also refreshed when the tempo changed while nobody was
        // typing.
        if ((tempoTyped && !typing) || (root->GetTempo() != shownTempo && !typing))
            ShowTempo();
        const MusicalClock& clock = root->GetClock();
        // The strip receives the view start and the seconds per pixel, both converted through the
        // clock, so that the waveform lines up with the block panels.
        strip->SetView(root->GetWaveform(), clock.QticksToSeconds(viewStart), clock.QticksToSeconds(1.0 / PixelsPerQtick()),
                       clock.GetTempo());
    }
    GUI::Applet::Draw(widget);
}

GUI::Panel* Sequencer::PanelAt(int slot)
{
    // Rebuild asks for slots in order, so the pool grows by at most one panel per call. Panels are
    // never removed, only hidden.
    if (slot < panels.Count())
        return panels[slot];
    GUI::Panel* panel = skin->CreatePanel();
    timeArea->AddChild(panel);
    panels.Add(panel);
    panelBlocks.Add(-1);
    return panel;
}

void Sequencer::Rebuild()
{
    dirty = false;
    lastRebuild = GUI::Now();
    PruneSelection();
    // The view follows the playhead only while playback runs.
    if (!root->IsPaused())
        FollowTime();
    SyncData* sync = root->GetSyncData();
    const int width = timeArea->GetSize().x;
    const int groups = sync->GetTrackGroupCount();
    if (groupScroll->GetRange() != std::max(1, groups))
        groupScroll->SetRange(std::max(1, groups));
    // firstGroup is clamped after groups are removed, so a shrunken project still shows its last
    // group.
    firstGroup = std::clamp(firstGroup, 0, std::max(0, groups - 1));
    if (groupScroll->GetScrollPosition() != firstGroup)
        groupScroll->SetScrollPosition(firstGroup);
    for (int r = 0; r < RowCount; ++r) {
        const String& name = firstGroup + r < groups ? sync->GetTrackGroup(firstGroup + r)->GetName() : String();
        nameLabels[r]->SetText(name);
    }

    int used = 0;
    for (int index = 0; index < sync->GetBlockCount(); ++index) {
        Block* block = sync->GetBlock(index);
        if (!block)
            continue;
        const int group = sync->IndexOfTrackGroup(block->GetGroup());
        const int row = group - firstGroup;
        // Blocks whose group is unknown or outside the shown rows get no panel.
        if (group < 0 || row < 0 || row >= RowCount)
            continue;
        const double x0 = ToPixels(block->GetStart());
        const double x1 = ToPixels(double(block->GetStart()) + block->GetLength());
        // Blocks that lie wholly left or right of the view are skipped.
        if (x1 < 0.0 || x0 > width)
            continue;
        GUI::Color colour;
        if (!blockColours.TryGet(index, colour)) {
            // Each channel falls in 127–253, which keeps colours light enough for the black
            // labels.
            const auto channel = [this] { return static_cast<uint8_t>(127 + random() % 127); };
            const uint8_t red = channel();
            const uint8_t green = channel();
            const uint8_t blue = channel();
            colour = GUI::Color(red, green, blue, 255);
            blockColours[index] = colour;
        }
        GUI::Panel* panel = PanelAt(used);
        panelBlocks[used] = index;
        ++used;
        // Panel edges are clamped to one pixel beyond the view, so a long block does not produce a
        // huge panel. An x0 of -5000 becomes -1.
        const int left = static_cast<int>(std::max(x0, -1.0));
        const int right = static_cast<int>(std::min(x1, double(width) + 1.0));
        panel->SetPosition(left, RowsTop + row * RowHeight + 2);
        panel->SetSize(std::max(1, right - left), RowHeight - 4);
        panel->SetColor(selection.Contains(index) ? sequencer_detail::Selected : colour);
        panel->SetVisible(true);
    }
    for (int slot = used; slot < panels.Count(); ++slot) {
        panels[slot]->SetVisible(false);
        // Clearing the index keeps BlockOfPanel from mapping a hidden panel to a stale block.
        panelBlocks[slot] = -1;
    }

    const int step = LabelStepBars(PixelsPerQtick(), static_cast<int64_t>(std::floor(viewStart / 64.0)), digitWidth);
    // firstBar is rounded down to a multiple of the step, so labels stay on the same bars while
    // scrolling. With viewStart 640 (bar 10) and step 4, firstBar is 8.
    const int64_t firstBar = static_cast<int64_t>(std::floor(viewStart / 64.0 / step)) * step;
    for (int i = 0; i < RulerCount; ++i) {
        const int64_t bar = firstBar + int64_t(i) * step;
        const int x = static_cast<int>(std::lround(ToPixels(double(bar) * 64.0)));
        gridLines[i]->SetPosition(x, 0);
        rulerLabels[i]->SetPosition(x + 2, 2);
        // A label's text is rewritten only when its bar changes.
        if (rulerBars[i] != bar) {
            rulerBars[i] = static_cast<int>(bar);
            char text[16];
            std::snprintf(text, sizeof text, "%d", rulerBars[i]);
            rulerLabels[i]->SetText(text);
        }
    }
    marker->SetPosition(static_cast<int>(std::lround(ToPixels(root->GetTimeQticks()))), 0);
    const PlaybackMarks& marks = root->GetMarks();
    const double loopLeft = std::max(-1.0, ToPixels(marks.GetLoopStart()));
    const double loopRight = std::min(double(width) + 1.0, ToPixels(marks.GetLoopEnd()));
    // The band is hidden when there is no loop or when the loop lies fully outside the view after
    // clamping.
    loopBand->SetVisible(marks.HasLoop() && loopRight > loopLeft);
    if (loopBand->IsVisible()) {
        loopBand->SetPosition(static_cast<int>(loopLeft), 0);
        loopBand->SetSize(std::max(1, static_cast<int>(loopRight) - static_cast<int>(loopLeft)), RulerHeight);
    }
}

void Sequencer::SetViewStartBars(int bars)
{
    scrollBar->SetScrollPosition(bars);
    // viewStart is taken from the position the scroll bar accepted, not from the requested bars.
    viewStart = 64.0 * scrollBar->GetScrollPosition();
}

void Sequencer::FollowTime()
{
    const double x = ToPixels(root->GetTimeQticks());
    // The view stays put while the playhead is visible and at least 30 px from the right edge.
    if (x <= timeArea->GetSize().x - 30 && x >= 0.0)
        return;
    // The view jumps to start just before the playhead. At time 1000 with zoom 0, start is 996
    // qticks, which is 15.56 bars, so the view starts at bar 15.
    const double start = std::max(0.0, std::trunc(root->GetTimeQticks() - 4.0 / (zoom + 1.0)));
    SetViewStartBars(static_cast<int>(std::min(start / 64.0, double(INT32_MAX))));
    dirty = true;
}

void Sequencer::OnLayout(Widget* widget)
{
    // A resize changes the width, so the panels and ruler are laid out again.
    GUI::Applet::OnLayout(widget);
    dirty = true;
}

// ---- Mouse ----------------------------------------------------------------------------------

bool Sequencer::InContent(Widget* sender) const
{
    // Presses on the zoom slider are excluded, so dragging it neither scrubs time nor moves
    // blocks.
    if (sender->IsWithin(zoomBar))
        return false;
    return sender->IsWithin(timeArea) || sender->IsWithin(names);
}

double Sequencer::LocalX(int screenX) const
{
    return screenX - timeArea->GetScreenPosition().x;
}

TrackGroup* Sequencer::GroupAt(int screenY) const
{
    // y is measured from the top of the rows. The result is null above the rows, past RowCount or
    // past the last group.
    const int y = screenY - timeArea->GetScreenPosition().y - RowsTop;
    if (y < 0)
        return nullptr;
    const int row = y / RowHeight;
    SyncData* sync = root->GetSyncData();
    if (row >= RowCount || firstGroup + row >= sync->GetTrackGroupCount())
        return nullptr;
    return sync->GetTrackGroup(firstGroup + row);
}

int Sequencer::BlockOfPanel(Widget* widget) const
{
    // The search walks up the parents so that a press on a panel's child still finds the panel. It
    // stops at timeArea.
    for (Widget* w = widget; w && w != timeArea; w = w->GetParent())
        for (int slot = 0; slot < panels.Count(); ++slot)
            if (panels[slot] == w)
                return panelBlocks[slot];
    return -1;
}

void Sequencer::OnMouseDown(Widget* sender, const Input::MouseEvent& event)
{
    GUI::Applet::OnMouseDown(sender, event);
    if (!(event.buttons & (Input::MouseButtonLeft | Input::MouseButtonRight)) || !InContent(sender))
        return;
    pressed = true;
    lastMouse = pressMouse = GUI::Point(event.x, event.y);
    const int y = event.y - timeArea->GetScreenPosition().y;
    // A press in the strip above the rows scrubs the playhead and starts a time drag, which does
    // not touch the selection.
    if (sender->IsWithin(timeArea) && y >= 0 && y < RowsTop) {
        root->SetTimeQticks(FromPixels(LocalX(event.x)));
        draggingTime = true;
        dirty = true;
        return;
    }
    draggingTime = false;
    PruneSelection();
    const int index = BlockOfPanel(sender);
    resizing.Set(nullptr);
    if (index >= 0 && (event.buttons & Input::MouseButtonLeft)) {
        GUI::Panel* panel = GetBlockPanel(index);
        const int right = panel->GetScreenPosition().x + panel->GetSize().x;
        Block* block = root->GetSyncData()->GetBlock(index);
        // A block cut by the right edge of the view shows no end to grab.
        if (block && right - event.x <= EndGrip && right - event.x >= 0 &&
            ToPixels(double(block->GetStart()) + block->GetLength()) <= timeArea->GetSize().x) {
            resizing = Managed<Block>::Share(block);
            resizeBefore = block->GetLength();
        }
    }
    if (index >= 0 && root->GetSyncData()->GetBlock(index)) {
        // Without Control, a press on a block selects only that block. A press on empty space
        // clears the selection.
        if (!root->IsControlDown())
            selection.Clear();
        if (!selection.Contains(index))
            selection.Add(index);
    } else {
        selection.Clear();
    }
    dragBlocks.Clear();
    dragStarts.Clear();
    SyncData* sync = root->GetSyncData();
    for (int selected : selection) {
        Block* block = sync->GetBlock(selected);
        dragBlocks.Add(Share(block));
        // The start positions are saved so that Release can record each move from where it began.
        dragStarts.Add(block->GetStart());
    }
    dirty = true;
}

void Sequencer::OnMouseMove(Widget* sender, const Input::MouseEvent& event)
{
    GUI::Applet::OnMouseMove(sender, event);
    Track(event);
}

void Sequencer::OnDrag(Widget* sender, const Input::MouseEvent& event)
{
    GUI::Applet::OnDrag(sender, event);
    Track(event);
}

// A move reaches the window twice (as a move and as a drag): the second finds the pointer
// where the first left it and does nothing.
void Sequencer::Track(const Input::MouseEvent& event)
{
    if (!pressed)
        return;
    const GUI::Point at(event.x, event.y);
    if (at == lastMouse)
        return;
    const GUI::Point previous = lastMouse;
    lastMouse = at;
    if (draggingTime) {
        root->SetTimeQticks(FromPixels(LocalX(at.x)));
        dirty = true;
        return;
    }
    if (resizing) {
        TrackLength(at.x);
        return;
    }
    PruneSelection();
    if (selection.IsEmpty())
        return;
    SyncData* sync = root->GetSyncData();
    // delta is the pointer's movement since the last event, converted to qticks.
    int64_t delta = static_cast<int64_t>(FromPixels(LocalX(at.x)) - FromPixels(LocalX(previous.x)));
    // The earliest selected block stops at 0; the others keep their distances to it.
    int64_t latest = 0;
    for (int index : selection) {
        const Block* block = sync->GetBlock(index);
        // With selected blocks at 32 and 200, a delta of -50 becomes -32, so the group stops when
        // its first block reaches 0.
        delta = std::max(delta, -int64_t(block->GetStart()));
        latest = std::max(latest, int64_t(block->GetStart()));
    }
    // The upper bound keeps the latest start from passing INT32_MAX.
    delta = std::min(delta, int64_t(INT32_MAX) - latest);
    if (delta == 0)
        return;
    for (int index : selection)
        sync->MoveBlock(index, static_cast<int>(delta));
    dirty = true;
}

void Sequencer::TrackLength(int screenX)
{
    Block* block = resizing.Get();
    const int64_t start = block->GetStart();
    // The end is at least the bar boundary after the start. A block starting at 70 can end no
    // earlier than 128.
    const int64_t firstBarEnd = (start / sequencer_detail::QticksPerBar + 1) * sequencer_detail::QticksPerBar;
    int64_t end = sequencer_detail::NearestBar(FromPixels(LocalX(screenX))) * sequencer_detail::QticksPerBar;
    // The end snaps to the nearest bar, limited by the largest multiple of 64 that fits in an int.
    end = std::min(std::max(end, firstBarEnd), int64_t(INT32_MAX / 64) * 64);
    const int length = static_cast<int>(std::max<int64_t>(end - start, 1));
    if (length == block->GetLength())
        return;
    block->SetLength(length);
    dirty = true;
}

void Sequencer::SnapSelection()
{
    PruneSelection();
    SyncData* sync = root->GetSyncData();
    for (int index : selection) {
        Block* block = sync->GetBlock(index);
        const int64_t bar = sequencer_detail::NearestBar(block->GetStart());
        // The start snaps to the nearest bar, held between 0 and the largest multiple of 64 that
        // fits in an int.
        const int64_t snapped = std::min(bar * 64, int64_t(INT32_MAX / 64) * 64);
        block->SetStart(static_cast<int>(std::max<int64_t>(snapped, 0)));
    }
}

void Sequencer::Release(const Input::MouseEvent* event)
{
    if (!pressed)
        return;
    // pressed is cleared first, so when a mouse-up and a button release both reach Release, the
    // second call returns early.
    pressed = false;
    dirty = true;
    if (draggingTime) {
        draggingTime = false;
        return;
    }
    if (resizing) {
        Managed<Block> block = std::move(resizing);
        dragBlocks.Clear();
        dragStarts.Clear();
        // Only a length that actually changed is recorded, with its value from before the drag.
        if (block->GetLength() != resizeBefore)
            root->GetHistory()->Record(new BlockLengthChange(block.Get(), resizeBefore, block->GetLength()));
        return;
    }
    PruneSelection();
    if (!selection.IsEmpty()) {
        // Snapping happens before the moves are recorded, so the history holds the snapped end
        // positions.
        SnapSelection();
        Managed<BlockMoves> moves(new BlockMoves());
        for (int i = 0; i < dragBlocks.Count(); ++i)
            moves->Add(dragBlocks[i].Get(), dragStarts[i], dragBlocks[i]->GetStart());
        dragBlocks.Clear();
        dragStarts.Clear();
        if (moves->HasChanges())
            root->GetHistory()->Record(moves.Detach());
        return;
    }
    // A release outside the window never creates a block.
    if (!event)
        return;
    TrackGroup* group = GroupAt(event->y);
    if (!group)
        return;
    const int64_t first = std::max<int64_t>(0, sequencer_detail::NearestBar(FromPixels(LocalX(pressMouse.x))));
    // Pressing at 100 qticks gives bar 2 and releasing at 300 gives bar 5, so the block starts at
    // 128 with length 192. A drag that ends at or left of its start creates nothing.
    const int64_t last = sequencer_detail::NearestBar(FromPixels(LocalX(event->x)));
    if (last <= first || last * 64 > INT32_MAX)
        return;
    SyncData* sync = root->GetSyncData();
    const int index = sync->CreateBlock(static_cast<int>(first * 64), static_cast<int>((last - first) * 64), group);
    Managed<BlockSlots> created(new BlockSlots(sync));
    created->Add(index, nullptr, sync->GetBlock(index), true);
    root->GetHistory()->Record(created.Detach());
}

void Sequencer::OnMouseUp(Widget* sender, const Input::MouseEvent& event)
{
    GUI::Applet::OnMouseUp(sender, event);
    if (InContent(sender))
        Release(&event);
}

// A release outside the window still ends the drag; the blocks moved get snapped.
void Sequencer::OnButtonReleased(Widget* sender, int button)
{
    GUI::Applet::OnButtonReleased(sender, button);
    if (button == 0 || button == 1)
        Release(nullptr);
}

void Sequencer::OnClick(Widget* sender, const Input::MouseEvent& event)
{
    GUI::Applet::OnClick(sender, event);
    // The menu and its sub-menu (a sibling of the menu) tell the window of their clicks.
    if (sender->IsWithin(menu) || sender->IsWithin(editInItem->GetSubMenu())) {
        if (event.buttons & Input::MouseButtonLeft)
            RunMenuItem(sender);
        return;
    }
    if (!InContent(sender))
        return;
    if (event.buttons & Input::MouseButtonRight) {
        TrackGroup* group = GroupAt(event.y);
        // The group under the pointer is kept for Delete Track, because the menu click arrives
        // later.
        targetGroup = Share(group);
        const GUI::Point at = GetClient()->ScreenToLocal(GUI::Point(event.x, event.y));
        menu->SetPosition(at.x, at.y);
        GetClient()->BringToFront(menu);
        menu->Show();
        return;
    }
    if (!(event.buttons & Input::MouseButtonLeft))
        return;
    const int index = BlockOfPanel(sender);
    if (index < 0 || !root->GetSyncData()->GetBlock(index))
        return;
    // Only a click without movement opens the block, so the end of a drag does not open it.
    if (GUI::Point(event.x, event.y) != pressMouse)
        return;
    if (!root->GetTracker()) {
        root->OpenTracker();
        // Opening the tracker would take focus, so this window is activated again.
        Activate();
    }
    if (auto* tracker = dynamic_cast<Tracker*>(root->GetTracker()))
        tracker->EditBlock(root->GetSyncData()->GetBlock(index));
}

void Sequencer::PasteAtTime()
{
    const int end = Paste(sequencer_detail::ClampToInt(root->GetTimeQticks()));
    // While paused, the playhead moves to the end of the pasted blocks, so repeated pastes line up
    // one after another.
    if (root->IsPaused())
        root->SetTimeQticks(end);
}

void Sequencer::RunMenuItem(Widget* item)
{
    // Items that open a sub-menu keep the menu open.
    if (item == editInItem)
        return;
    const bool isItem = item == trackerItem || item == cameraEditorItem || item == copyItem || item == pasteItem || item == deleteBlocksItem ||
                        item == deleteTrackItem;
    // Clicks on parts of the menu other than its items leave the menu open.
    if (!isItem)
        return;
    PruneSelection();
    SyncData* sync = root->GetSyncData();
    if (item == trackerItem) {
        auto* tracker = dynamic_cast<Tracker*>(root->GetTracker());
        if (!selection.IsEmpty() && tracker) {
            tracker->EditBlock(sync->GetBlock(selection[0]));
            tracker->Show();
        }
    } else if (item == cameraEditorItem) {
        if (!selection.IsEmpty()) {
            // The editor opens on the first selected block.
            auto* editor = new CameraEditor(skin.Get(), root, sync->GetBlock(selection[0]));
            root->AddChild(editor);
            editor->Show();
        }
    } else if (item == copyItem) {
        Copy();
    } else if (item == pasteItem) {
        PasteAtTime();
    } else if (item == deleteBlocksItem) {
        DeleteSelection();
    } else if (item == deleteTrackItem) {
        // A group another window removed meanwhile is gone already.
        if (targetGroup && sync->IndexOfTrackGroup(targetGroup.Get()) >= 0)
            root->GetHistory()->Record(new TrackGroupRemoval(sync, targetGroup.Get()));
        // The stored group is cleared after each use so that it cannot apply to a later menu.
        targetGroup.Set(nullptr);
        PruneSelection();
    }
    dirty = true;
    menu->Hide();
}

void Sequencer::OnWheel(Widget* sender, const Input::MouseEvent& event)
{
    GUI::Applet::OnWheel(sender, event);
    if (root->IsShiftDown()) {
        // Each 120 units of wheel movement scroll one group.
        SetFirstGroup(firstGroup - event.wheel / 120);
        return;
    }
    // Without Shift, the wheel moves the playhead by wheel × 0.01 in the root's time units.
    root->SetTime(root->GetTime() + event.wheel * 0.01);
    FollowTime();
    dirty = true;
}

void Sequencer::ShowTempo()
{
    shownTempo = root->GetTempo();
    char text[32];
    std::snprintf(text, sizeof text, "%g", shownTempo);
    tempoBox->SetText(text);
    tempoBox->SetTextColor(sequencer_detail::TempoText);
    tempoTyped = false;
}

void Sequencer::ApplyTempo()
{
    const String text = tempoBox->GetText();
    const char* first = text.CStr();
    char* end = nullptr;
    const double bpm = std::strtod(first, &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // Trailing spaces and tabs are allowed, but empty text, other trailing characters and
    // out-of-range values are rejected. NaN fails the range test. "120 " is accepted and "120x"
    // turns red.
    if (end == first || *end != '\0' || !(bpm >= MinTempo && bpm <= MaxTempo)) {
        tempoBox->SetTextColor(sequencer_detail::RejectedText);
        return;
    }
    if (bpm != root->GetTempo())
        root->ChangeTempo(bpm);
    // ShowTempo rewrites the accepted text in %g form, and BeginEdit keeps the box ready for more
    // typing.
    ShowTempo();
    tempoBox->BeginEdit();
}

void Sequencer::OnKey(Widget* sender, int key, int state)
{
    // Keys aimed at the tempo box never reach the window's shortcuts, so typing C or V or pressing
    // Delete there does not edit blocks.
    if (sender == tempoBox) {
        if (key == Input::KeyEnter && state == 0)
            ApplyTempo();
        else if (key == Input::KeyEscape)
            tempoTyped = false;
        else if (state == Input::KeyActionCharacter || key == Input::KeyBackspace || key == Input::KeyDelete)
            tempoTyped = true;
        return;
    }
    GUI::Applet::OnKey(sender, key, state);
    if (root->IsControlDown() && state == 0) {
        if (key == 'C')
            Copy();
        else if (key == 'V')
            PasteAtTime();
    }
    if (key == Input::KeyDelete && state == 1)
        DeleteSelection();
    dirty = true;
}

void Sequencer::OnProjectChanged(Change change)
{
    // Indices of a project read from the disk name other blocks.
    if (change == ChangeReplaced) {
        selection.Clear();
        dragBlocks.Clear();
        dragStarts.Clear();
        pressed = false;
        resizing.Set(nullptr);
        targetGroup.Set(nullptr);
    }
    dirty = true;
}

Xml::Element* Sequencer::SaveLayout()
{
    // The layout is saved as an element named "sequencer".
    return CreateLayoutElement("sequencer");
}

}  // namespace Nimbrel::Utils::Studio
