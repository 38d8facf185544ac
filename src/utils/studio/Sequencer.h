#pragma once
// Studio::Sequencer: the sync data's blocks on the musical timeline. One row per track group
// (its name in the column on the left), one coloured panel per block from its start to its end,
// bar numbers and grid lines along the top, and a marker at the root's time.
//
// Geometry of the time area (right of the name column): pixelsPerQtick = (zoom x 0.1 + 1) x
// 6 / 64; ToPixels(q) = (q - viewStart) x pixelsPerQtick. The band above the first row
// (RulerHeight pixels) is the ruler: pressing there sets the root's time, dragging scrubs it.
//
// Mouse: a press on a block selects it (Ctrl adds to the selection), a press elsewhere clears
// the selection. Dragging moves the selected blocks by whole qticks and never below 0;
// releasing snaps their starts to the nearest bar. Without a selection, dragging along a row
// draws a new block of its group from the bar nearest the press to the bar nearest the release.
// Pressing within EndGrip pixels of a block's right end and dragging changes its length instead:
// its end snaps to the nearest bar, never before the first bar after its start. A left click on
// a block (a press and release without a drag) opens it in the root's Tracker, opening the
// Tracker first when there is none (the Sequencer keeps the keys); a right click opens the block
// menu.
//
// Under the ruler, a strip of StripHeight pixels shows the music (WaveformStrip.h) on the same
// time axis, with the beat grid, once the root's waveform is ready; pressing on it sets the time
// as the ruler does.
//
// RowCount rows are shown from the first shown group on, which the vertical scroll bar beside
// the names (or the wheel with Shift held) chooses, so any number of groups can be reached. The
// ruler labels every bar while bars are wide enough for the widest label shown, else every 2nd,
// 4th, 8th ... bar, so labels never overlap.
// Ctrl+C copies, Ctrl+V pastes at the root's time, releasing Delete deletes the selection; the
// wheel moves the time by 0.01 seconds per unit.
//
// Above the group names, the tempo box shows the root's tempo in beats per minute; a number
// from MinTempo to MaxTempo typed there and Enter change it, one step of the history (anything
// else turns the text red and changes nothing; Escape takes the typing back). Keys typed there
// go nowhere else.
//
// Several sequencers may show the same sync data, which may change under them (a Load, a
// removed group, another window's edit): the selection is pruned of indices that no longer
// hold a block before every use, and a clipboard block whose group is gone is not pasted.
// Block colours and the clipboard belong to the window and are not saved. Block panels are
// kept and reused from one rebuild to the next.
//
// Every change is one step of the root's history: a drag with its snap, a drawn block, a paste,
// a deletion of the selection, a removed group with its blocks.

#include "core/Array.h"
#include "core/Managed.h"
#include "core/Map.h"
#include "utils/gui/Applet.h"
#include "utils/gui/Color.h"
#include "utils/studio/Block.h"
#include "utils/studio/ProjectView.h"

#include <random>

namespace Nimbrel::Utils::GUI {
class Label;
class Menu;
class MenuItem;
class Panel;
class Rectangle;
class ScrollBar;
class Skin;
class Slider;
class Table;
class TextBox;
}  // namespace Nimbrel::Utils::GUI

namespace Nimbrel::Utils::Typography {
class FontFace;
}  // namespace Nimbrel::Utils::Typography

namespace Nimbrel::Utils::Studio {

class Root;
class MarkerWidget;
class TrackWidget;
class WaveformStrip;

class Sequencer : public GUI::Applet, public ProjectView {
public:
    static constexpr int RulerCount = 30;
    static constexpr int RowCount = 10;
    static constexpr int RowHeight = 18;
    static constexpr int RulerHeight = 18;
    static constexpr int StripHeight = 24;
    // The top of the first group row in the time area.
    static constexpr int RowsTop = RulerHeight + StripHeight;
    static constexpr int NameColumnWidth = 200;
    static constexpr double RebuildInterval = 0.03;
    static constexpr int EndGrip = 5;
    // A ruler label's room in pixels: the width of a digit of the labels' font (DigitWidth
    // without one) per digit, and LabelGap between labels.
    static constexpr int DigitWidth = 8;
    static constexpr int LabelGap = 6;
    // The smallest start an empty clipboard offers Paste.
    static constexpr int NoStart = 134217727;
    static constexpr double MinTempo = 1.0;
    static constexpr double MaxTempo = 1000.0;

    // The root is borrowed: it frees its windows before it goes.
    Sequencer(Root* root, GUI::Skin* skin);
    ~Sequencer() override;

    // Holds every selected block and its colour; returns the largest end among them (0 for
    // none).
    int Copy();
    // Adds clones of the clipboard's blocks moved so the earliest starts at at (not below 0),
    // selects them and returns the largest end; at itself when nothing was pasted.
    int Paste(int at);
    void DeleteSelection();

    double PixelsPerQtick() const { return (zoom * 0.1 + 1.0) * 6.0 / 64.0; }
    double ToPixels(double qticks) const { return (qticks - viewStart) * PixelsPerQtick(); }
    double FromPixels(double x) const { return x / PixelsPerQtick() + viewStart; }
    double GetViewStart() const { return viewStart; }
    double GetZoom() const { return zoom; }

    // Block indices, pruned of empty and vanished slots.
    const Array<int>& GetSelection();
    void Select(int blockIndex);
    // The colour a block is drawn in, unselected; black when it has none yet.
    GUI::Color GetBlockColour(int blockIndex) const;
    // The panel showing the block, or null when it is not shown.
    GUI::Panel* GetBlockPanel(int blockIndex) const;
    int GetPanelCount() const { return panels.Count(); }
    GUI::Widget* GetTimeArea() const { return timeArea; }
    GUI::Label* GetRulerLabel(int index) const { return rulerLabels[index]; }
    GUI::Label* GetNameLabel(int row) const { return nameLabels[row]; }
    GUI::Widget* GetMarker() const;
    GUI::Widget* GetLoopBand() const;
    WaveformStrip* GetWaveformStrip() const { return strip; }
    GUI::TextBox* GetTempoBox() const { return tempoBox; }
    GUI::Slider* GetZoomBar() const { return zoomBar; }
    GUI::ScrollBar* GetScrollBar() const { return scrollBar; }
    GUI::ScrollBar* GetGroupScrollBar() const { return groupScroll; }
    // The group shown in the first row.
    int GetFirstGroup() const { return firstGroup; }
    void SetFirstGroup(int group);
    // Bars between two ruler labels (1, 2, 4, 8 ...) at a zoom, for labels from firstBar on.
    static int LabelStepBars(double pixelsPerQtick, int64_t firstBar, int digitWidth = DigitWidth);
    GUI::Menu* GetBlockMenu() const { return menu; }
    TrackGroup* GetTargetGroup() const { return targetGroup.Get(); }

    // Rebuilds the rows, panels, ruler and marker now.
    void Rebuild();

    Xml::Element* SaveLayout() override;
    void Draw(Widget* widget) override;
    void OnLayout(Widget* widget) override;
    void OnMouseDown(Widget* sender, const Input::MouseEvent& event) override;
    void OnMouseUp(Widget* sender, const Input::MouseEvent& event) override;
    void OnButtonReleased(Widget* sender, int button) override;
    void OnClick(Widget* sender, const Input::MouseEvent& event) override;
    void OnMouseMove(Widget* sender, const Input::MouseEvent& event) override;
    void OnDrag(Widget* sender, const Input::MouseEvent& event) override;
    void OnWheel(Widget* sender, const Input::MouseEvent& event) override;
    void OnKey(Widget* sender, int key, int state) override;
    void OnProjectChanged(Change change) override;

private:
    void BuildMenu();
    void RunMenuItem(Widget* item);
    void PruneSelection();
    // Follows the pointer while a button is down: scrubs the time or drags the selection.
    void Track(const Input::MouseEvent& event);
    void Release(const Input::MouseEvent* event);
    void SnapSelection();
    // Follows the pointer while the end of a block is dragged.
    void TrackLength(int screenX);
    // Keeps the marker in view by moving the view start.
    void FollowTime();
    void SetViewStartBars(int bars);
    bool InContent(Widget* sender) const;
    // The time area's local x of a screen point.
    double LocalX(int screenX) const;
    // The group of the row at a screen y, or null.
    TrackGroup* GroupAt(int screenY) const;
    int BlockOfPanel(Widget* widget) const;
    GUI::Panel* PanelAt(int slot);
    void PasteAtTime();
    void ShowTempo();
    void ApplyTempo();

    Root* root;
    Managed<GUI::Skin> skin;
    GUI::Widget* timeArea = nullptr;
    GUI::Table* names = nullptr;
    GUI::Table* rows = nullptr;
    GUI::Label* nameLabels[RowCount] = {};
    TrackWidget* trackWidgets[RowCount] = {};
    GUI::Label* rulerLabels[RulerCount] = {};
    int rulerBars[RulerCount] = {};
    GUI::Rectangle* gridLines[RulerCount] = {};
    MarkerWidget* marker = nullptr;
    WaveformStrip* strip = nullptr;
    GUI::TextBox* tempoBox = nullptr;
    double shownTempo = -1.0;
    bool tempoTyped = false;  // the box holds typing that Enter has not applied
    // The root's loop, over the ruler.
    GUI::Rectangle* loopBand = nullptr;
    GUI::Slider* zoomBar = nullptr;
    GUI::ScrollBar* scrollBar = nullptr;
    GUI::ScrollBar* groupScroll = nullptr;
    int firstGroup = 0;
    // The width of a digit of the labels' font, measured when the font changes.
    const Typography::FontFace* digitFace = nullptr;
    int digitWidth = DigitWidth;
    // Panels are children of the time area, kept for reuse; slot i shows panelBlocks[i].
    Array<GUI::Panel*> panels;
    Array<int> panelBlocks;
    Map<int, GUI::Color> blockColours;
    Array<int> selection;
    Array<Managed<Block>> clipboard;
    Array<GUI::Color> clipboardColours;
    std::minstd_rand random{1};
    double viewStart = 0.0;
    double zoom = 1.0;
    bool zoomFromBar = false;
    GUI::Menu* menu = nullptr;
    GUI::MenuItem* editInItem = nullptr;
    GUI::MenuItem* trackerItem = nullptr;
    GUI::MenuItem* cameraEditorItem = nullptr;
    GUI::MenuItem* copyItem = nullptr;
    GUI::MenuItem* pasteItem = nullptr;
    GUI::MenuItem* deleteBlocksItem = nullptr;
    GUI::MenuItem* deleteTrackItem = nullptr;
    Managed<TrackGroup> targetGroup;
    bool pressed = false;
    bool draggingTime = false;
    GUI::Point lastMouse{0, 0};
    GUI::Point pressMouse{0, 0};
    // The selected blocks and their starts when the press began: a drag is one step.
    Array<Managed<Block>> dragBlocks;
    Array<int> dragStarts;
    // The block whose end is being dragged, and its length when the press began.
    Managed<Block> resizing;
    int resizeBefore = 0;
    bool dirty = true;
    double lastRebuild = -1.0e9;
};

}  // namespace Nimbrel::Utils::Studio
