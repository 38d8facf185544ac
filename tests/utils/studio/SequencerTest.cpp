// The Sequencer driven by mouse and key events at the pixel positions of its time area: drawing
// blocks on rows, dragging and snapping them, selecting, copying, pasting and deleting, the
// ruler and the wheel moving the time, the block menu, data that changes under the window, and
// a project saved and loaded back byte for byte.
#include "input/KeyCodes.h"
#include "support/AllocationWatch.h"
#include "support/MemoryFileSystem.h"
#include "utils/gui/Label.h"
#include "utils/gui/Panel.h"
#include "utils/gui/ScrollBar.h"
#include "utils/gui/Slider.h"
#include "utils/gui/TextBox.h"
#include "utils/gui/Button.h"
#include "utils/ProbeProxy.h"
#include "utils/studio/CameraEditor.h"
#include "utils/studio/ProbeBrowser.h"
#include "utils/xml/Element.h"
#include "utils/studio/Sequencer.h"
#include "utils/studio/SyncData.h"
#include "utils/studio/Tracker.h"

#include "StudioRootFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace studio_sequencer_test {

using namespace Nimbrel;
using Utils::GUI::Point;
using Utils::Studio::Block;
using Utils::Studio::Sequencer;
using Utils::Studio::SyncData;

// Each test starts with the root paused, two groups ".a" and ".b" holding one track each, and a
// Sequencer opened from the root menu.
class SequencerTest : public Testing::StudioRootTest {
protected:
    void SetUp() override
    {
        StudioRootTest::SetUp();
        // Paused, so the time moves only when a test moves it, and pastes jump the time as a
        // paused root does.
        root->Pause();
        sync = root->GetSyncData();
        for (const char* name : {".a", ".b"}) {
            Utils::Studio::TrackGroup* group = sync->GetTrackGroup(sync->AddTrackGroup(name));
            group->AddTrack(sync->GetTrack(sync->AddTrack((std::string(name) + ".x").c_str())));
        }
        sequencer = Open();
        ASSERT_NE(sequencer, nullptr);
    }
    // A frame a little later: edits made behind the window's back show within 0.03 seconds.
    void Frame()
    {
        Testing::GuiTestTime() += 0.05;
        root->Frame();
    }
    // Opens a sequencer from the root's menu and draws it once.
    Sequencer* Open()
    {
        // Only a Sequencer at an index from one below the old child count counts, so a sequencer
        // opened earlier further down the child list is passed over.
        const int before = root->GetChildCount();
        Choose("Syncing", "Sequencer");
        Frame();
        for (int i = 0; i < root->GetChildCount(); ++i)
            if (auto* found = dynamic_cast<Sequencer*>(root->GetChild(i)); found && i >= before - 1)
                return found;
        return nullptr;
    }
    // The screen point of a time (in bars) on a row; row -1 is the ruler.
    Point At(double bars, int row) const
    {
        const Point area = sequencer->GetTimeArea()->GetScreenPosition();
        // A bar is 64 qticks here. ToPixels gives the x inside the time area, which is rounded to
        // the nearest pixel.
        const int x = static_cast<int>(std::lround(sequencer->ToPixels(bars * 64.0)));
        // Row -1 aims at the middle of the ruler; a row aims at its middle, below RowsTop.
        const int y = row < 0 ? Sequencer::RulerHeight / 2
                              : Sequencer::RowsTop + row * Sequencer::RowHeight + Sequencer::RowHeight / 2;
        return area + Point(x, y);
    }
    void Send(const Input::MouseEvent& event)
    {
        Mouse(event);
        ASSERT_TRUE(app->Update());
        Frame();
    }
    void Press(Point at, int button = Input::MouseButtonLeft)
    {
        // The pointer moves to the point before the press, so the press lands where the pointer
        // already is.
        Mouse(Testing::MouseMove(at.x, at.y));
        // Send runs an update and a frame after each event, so the sequencer handles one event per
        // frame.
        Send(Testing::MouseDown(at.x, at.y, button));
    }
    // A move with the left button held is a drag.
    void DragTo(Point at) { Send(Testing::MouseMove(at.x, at.y, Input::MouseButtonLeft)); }
    void Release(Point at, int button = Input::MouseButtonLeft) { Send(Testing::MouseUp(at.x, at.y, button)); }
    void Draw(double fromBar, double toBar, int row)
    {
        Press(At(fromBar, row));
        DragTo(At(toBar, row));
        Release(At(toBar, row));
    }
    void ClickAt(Point at, int button = Input::MouseButtonLeft)
    {
        Press(at, button);
        Release(at, button);
    }
    // The middle of a block's panel.
    Point OnBlock(int index) const
    {
        Utils::GUI::Panel* panel = sequencer->GetBlockPanel(index);
        EXPECT_NE(panel, nullptr) << "block " << index << " has no panel";
        // Falls back to (0, 0) after the failure is recorded, so the test goes on instead of
        // crashing.
        return panel ? Middle(panel) : Point(0, 0);
    }
    void PressKey(int key)
    {
        Key(key, Input::KeyActionDown);
        Key(key, Input::KeyActionUp);
        ASSERT_TRUE(app->Update());
        Frame();
    }
    void ChooseBlockMenu(Point at, const char* text)
    {
        // The right click opens the block menu at the point. The item is found by its text and
        // then pressed and released at its middle.
        ClickAt(at, Input::MouseButtonRight);
        Utils::GUI::Menu* menu = sequencer->GetBlockMenu();
        ASSERT_TRUE(menu->IsVisible());
        for (int i = 0; i < menu->GetItemCount(); ++i)
            if (menu->GetItem(i)->GetText() == text) {
                Press(Middle(menu->GetItem(i)));
                Release(Middle(menu->GetItem(i)));
                return;
            }
        FAIL() << "no block menu item " << text;
    }
    std::vector<std::pair<int, int>> Blocks() const
    {
        std::vector<std::pair<int, int>> blocks;
        // Deleted blocks leave null slots, which are skipped, so the list holds the start and
        // length of each live block in index order.
        for (int i = 0; i < sync->GetBlockCount(); ++i)
            if (Block* block = sync->GetBlock(i))
                blocks.emplace_back(block->GetStart(), block->GetLength());
        return blocks;
    }
    std::vector<int> Selection() const
    {
        const Array<int>& selection = sequencer->GetSelection();
        return std::vector<int>(selection.begin(), selection.end());
    }

    SyncData* sync = nullptr;
    Sequencer* sequencer = nullptr;
};

TEST_F(SequencerTest, DrawingAlongARowCreatesABlockFromTheNearestBarToTheNearestBar)
{
    struct Case {
        double from, to;
        int row;
        std::vector<std::pair<int, int>> blocks;
        int group;
    };
    // 2.4 to 5.6 bars round to bars 2 and 6, giving start 128 and length 256. Drawing backwards
    // gives no block, and so does 3.1 to 3.4, which rounds to one bar at both ends. Row 4 has no
    // group and the ruler is no row.
    const Case cases[] = {
        {2.4, 5.6, 0, {{128, 256}}, 0},
        {2.4, 5.6, 1, {{128, 256}}, 1},
        {5.6, 2.4, 0, {}, -1},  // backwards
        {3.1, 3.4, 0, {}, -1},  // within one bar
        {2.4, 5.6, 4, {}, -1},  // a row without a group
        {-1.0, 0.0, -1, {}, -1},  // along the ruler
    };
    for (const Case& c : cases) {
        // Blocks from the previous case are deleted. Their slots remain, so a new block's index
        // equals the count taken next.
        for (int i = 0; i < sync->GetBlockCount(); ++i)
            if (sync->GetBlock(i))
                sync->DeleteBlock(i);
        const int first = sync->GetBlockCount();
        Draw(c.from, c.to, c.row);
        std::vector<std::pair<int, int>> blocks = Blocks();
        EXPECT_EQ(blocks, c.blocks) << c.from << " to " << c.to << " on row " << c.row;
        // A new block is appended at index first and belongs to the group of the row it was drawn
        // on.
        if (c.group >= 0 && sync->GetBlockCount() > first) {
            EXPECT_EQ(sync->GetBlock(first)->GetGroup(), sync->GetTrackGroup(c.group));
            EXPECT_NE(sequencer->GetBlockPanel(first), nullptr) << "the new block is shown";
        }
    }
}

TEST_F(SequencerTest, DraggingMovesByWholeQticksNeverBelowZeroAndReleaseSnapsToTheNearestBar)
{
    // At zoom 0 a pixel is 10.67 qticks: each one-pixel step moves the block by 10.
    struct Case {
        int start;
        int steps;  // one pixel each, right when positive
        int beforeRelease;
        int afterRelease;
    };
    // Each one-pixel step moves by 10 whole qticks: 128 + 10 × 10 = 228 is 3.56 bars and snaps to
    // 256; 128 + 30 = 158 snaps to 128; 30 steps back stop at 0; 256 - 80 = 176 is 2.75 bars and
    // snaps to 192.
    const Case cases[] = {
        {128, 10, 228, 256},  // 3.56 bars round up
        {128, 3, 158, 128},   // 2.47 bars round down
        {128, -30, 0, 0},     // stops at 0
        {256, -8, 176, 192},  // 2.75 bars
    };
    for (const Case& c : cases) {
        // Each case gets a fresh block of length 256 on the first group, deleted at the end, and
        // the length must survive the drag.
        const int index = sync->CreateBlock(c.start, 256, sync->GetTrackGroup(0));
        Frame();
        Point at = OnBlock(index);
        Press(at);
        for (int i = 0; i < std::abs(c.steps); ++i) {
            at.x += c.steps > 0 ? 1 : -1;
            DragTo(at);
        }
        EXPECT_EQ(sync->GetBlock(index)->GetStart(), c.beforeRelease) << "from " << c.start << " by " << c.steps;
        Release(at);
        EXPECT_EQ(sync->GetBlock(index)->GetStart(), c.afterRelease) << "from " << c.start << " by " << c.steps;
        EXPECT_EQ(sync->GetBlock(index)->GetLength(), 256);
        sync->DeleteBlock(index);
    }
}

TEST_F(SequencerTest, CtrlClicksSelectSeveralBlocksThatCopyAndPasteAtTheTimeKeepingTheirDistances)
{
    const int a = sync->CreateBlock(128, 128, sync->GetTrackGroup(0));
    const int b = sync->CreateBlock(320, 64, sync->GetTrackGroup(1));
    // One key at time 16 in the first pattern of a, used below to tell a cloned pattern from a
    // shared one.
    sync->GetBlock(a)->GetPattern(0)->SetKey(Utils::Studio::Key{0, 1.5f, 1.5f, 16});
    Frame();
    const Utils::GUI::Color colourA = sequencer->GetBlockColour(a);
    const Utils::GUI::Color colourB = sequencer->GetBlockColour(b);

    ClickAt(OnBlock(a));
    ClickAt(OnBlock(b));
    EXPECT_EQ(Selection(), std::vector<int>{b}) << "a plain click replaces the selection";
    // Control stays down for the following clicks and for the C and V presses, which makes them
    // Ctrl+C and Ctrl+V.
    Key(Input::KeyControl, Input::KeyActionDown);
    ClickAt(OnBlock(a));
    ClickAt(OnBlock(a));
    EXPECT_EQ(Selection(), (std::vector<int>{b, a})) << "Ctrl adds, and a selected block stays selected";
    // A selected block's panel is drawn red, while GetBlockColour keeps the block's own colour.
    EXPECT_EQ(sequencer->GetBlockPanel(a)->GetColor(), Utils::GUI::Color(255, 0, 0, 255));

    // The earliest copied block, a at 128, lands at the time 1000, and b keeps its distance of 192
    // and lands at 1192. The copies are appended in selection order, b then a, and the paused time
    // jumps to the latest end, 1192 + 64 = 1256.
    root->SetTimeQticks(1000);
    PressKey('C');
    PressKey('V');
    Key(Input::KeyControl, Input::KeyActionUp);
    ASSERT_EQ(sync->GetBlockCount(), 4);
    EXPECT_EQ(Blocks(), (std::vector<std::pair<int, int>>{{128, 128}, {320, 64}, {1192, 64}, {1000, 128}}));
    EXPECT_EQ(Selection(), (std::vector<int>{2, 3}));
    EXPECT_EQ(sequencer->GetBlockColour(2), colourB);
    EXPECT_EQ(sequencer->GetBlockColour(3), colourA);
    EXPECT_EQ(sync->GetBlock(3)->GetGroup(), sync->GetTrackGroup(0));
    EXPECT_NE(sync->GetBlock(3)->GetPattern(0), sync->GetBlock(a)->GetPattern(0)) << "a clone, not a share";
    EXPECT_EQ(sync->GetBlock(3)->GetPattern(0)->GetKeyCount(), 1);
    EXPECT_DOUBLE_EQ(root->GetTimeQticks(), 1256.0) << "a paused root jumps to the end of the paste";

    // Bar 20 on row 0 holds no block.
    ClickAt(At(20.0, 0));
    EXPECT_TRUE(Selection().empty()) << "a press on an empty spot clears the selection";
}

TEST_F(SequencerTest, DeleteReleasedRemovesTheSelectionAndDeleteTrackRemovesTheRowAndItsBlocks)
{
    // a is on group 0, and b and c are on group 1, the row that Delete Track removes below.
    const int a = sync->CreateBlock(0, 128, sync->GetTrackGroup(0));
    const int b = sync->CreateBlock(128, 128, sync->GetTrackGroup(1));
    const int c = sync->CreateBlock(320, 128, sync->GetTrackGroup(1));
    Frame();
    ClickAt(OnBlock(a));
    // Delete acts on the key's release, not on its press.
    Key(Input::KeyDelete, Input::KeyActionDown);
    ASSERT_TRUE(app->Update());
    EXPECT_NE(sync->GetBlock(a), nullptr) << "pressing Delete does nothing yet";
    Key(Input::KeyDelete, Input::KeyActionUp);
    ASSERT_TRUE(app->Update());
    Frame();
    EXPECT_EQ(sync->GetBlock(a), nullptr);
    EXPECT_EQ(sequencer->GetBlockPanel(a), nullptr);
    EXPECT_TRUE(Selection().empty());

    // The right click lands on an empty spot of row 1, and Delete Track removes group ".b" with
    // its blocks b and c. Row 1's name label empties.
    ChooseBlockMenu(At(10.0, 1), "Delete Track");
    EXPECT_FALSE(sequencer->GetBlockMenu()->IsVisible());
    ASSERT_EQ(sync->GetTrackGroupCount(), 1);
    EXPECT_EQ(sync->GetTrackGroup(0)->GetName(), ".a");
    EXPECT_EQ(sync->GetBlock(b), nullptr);
    EXPECT_EQ(sync->GetBlock(c), nullptr);
    EXPECT_STREQ(sequencer->GetNameLabel(0)->GetText().CStr(), ".a");
    EXPECT_STREQ(sequencer->GetNameLabel(1)->GetText().CStr(), "") << "the row is gone";

    // A right click below the last group targets none: Delete Track does nothing.
    ChooseBlockMenu(At(10.0, 5), "Delete Track");
    // The group count stays at one.
    EXPECT_EQ(sync->GetTrackGroupCount(), 1);
}

TEST_F(SequencerTest, SelectionAndClipboardOutliveTheGroupsAndBlocksUnderThem)
{
    const int a = sync->CreateBlock(64, 64, sync->GetTrackGroup(0));
    const int b = sync->CreateBlock(256, 64, sync->GetTrackGroup(1));
    Frame();
    ClickAt(OnBlock(a));
    // Copy returns 128, the end of block a (64 + 64).
    EXPECT_EQ(sequencer->Copy(), 128);

    // The group is removed behind the sequencer's back. The next Frame drops a from the selection,
    // while the clipboard still refers to it.
    sync->RemoveTrackGroup(sync->GetTrackGroup(0));
    Frame();
    EXPECT_TRUE(Selection().empty()) << "the removed group's block left the selection";
    // With nothing pasted, Paste returns the time it was given.
    EXPECT_EQ(sequencer->Paste(1000), 1000) << "a block whose group is gone is not pasted";
    EXPECT_EQ(sync->GetBlockCount(), 2);
    // The selection is empty, so DeleteSelection leaves b in place.
    sequencer->DeleteSelection();
    EXPECT_NE(sync->GetBlock(b), nullptr);

    // A Load that brings fewer blocks leaves a selection of vanished indices behind.
    Managed<Testing::MemoryFileSystem> folder(new Testing::MemoryFileSystem());
    // The file is saved while it holds b and a's empty slot. The three blocks added next take
    // indices 2 to 4, and index 4 is selected before the load brings the smaller set back.
    sync->Save(folder.Get());
    for (int i = 0; i < 3; ++i)
        sync->CreateBlock(512 + 128 * i, 64, sync->GetTrackGroup(0));
    Frame();
    ClickAt(OnBlock(4));
    sync->Load(folder.Get());
    Frame();
    EXPECT_TRUE(Selection().empty());
    sequencer->DeleteSelection();
    EXPECT_EQ(Blocks(), (std::vector<std::pair<int, int>>{{256, 64}}));

    // With no clipboard at all nothing is pasted and the time stays.
    Sequencer* fresh = Open();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Paste(700), 700);
    EXPECT_EQ(sync->GetBlockCount(), 2);
}

TEST_F(SequencerTest, PanelsAreReusedFromOneRebuildToTheNext)
{
    // Six blocks alternate between the two groups. After the first frame the sequencer has one
    // panel for each.
    for (int i = 0; i < 6; ++i)
        sync->CreateBlock(128 * i, 64, sync->GetTrackGroup(i % 2));
    Frame();
    const int widgets = Utils::GUI::Widget::GetWidgetCount();
    EXPECT_EQ(sequencer->GetPanelCount(), 6);
    // Twenty rebuilds must not change the widget count, so the panels are reused, not made again.
    for (int i = 0; i < 20; ++i) {
        sequencer->Rebuild();
        Frame();
    }
    // Two blocks deleted and one added leave five live blocks. The panel count stays 6, and the
    // new block at index 6 gets a reused panel at the x of time 1024.
    sync->DeleteBlock(1);
    sync->DeleteBlock(2);
    sync->CreateBlock(1024, 64, sync->GetTrackGroup(0));
    Frame();
    EXPECT_EQ(sequencer->GetPanelCount(), 6);
    EXPECT_EQ(Utils::GUI::Widget::GetWidgetCount(), widgets);
    EXPECT_EQ(sequencer->GetBlockPanel(1), nullptr);
    ASSERT_NE(sequencer->GetBlockPanel(6), nullptr);
    EXPECT_EQ(sequencer->GetBlockPanel(6)->GetPosition().x, static_cast<int>(std::lround(sequencer->ToPixels(1024))));
}

TEST_F(SequencerTest, TheRulerAndTheWheelMoveTheTimeAndALeftClickEditsTheBlockInTheTracker)
{
    // At zoom 0 a bar is 6 pixels, so a pixel is 64 / 6 ≈ 10.67 qticks, the tolerance used next.
    EXPECT_DOUBLE_EQ(sequencer->GetZoom(), 0.0) << "the zoom bar's value from the first drawing on";
    Press(At(10.0, -1));
    EXPECT_NEAR(root->GetTimeQticks(), 640.0, 64.0 / 6.0);
    const double pressed = root->GetTimeQticks();
    // 12 pixels at 6 pixels a bar move the time by 2 bars, 128 qticks.
    DragTo(At(10.0, -1) + Point(12, 0));
    EXPECT_NEAR(root->GetTimeQticks(), pressed + 128.0, 1e-6) << "12 pixels at 6 pixels per bar";
    Release(At(12.0, -1));
    // A press on the ruler selects no block.
    EXPECT_TRUE(Selection().empty());

    const double seconds = root->GetTime();
    // One wheel notch of 120 moves the paused time 1.2 seconds later.
    Send(Testing::MouseWheel(At(5.0, 0).x, At(5.0, 0).y, 120));
    EXPECT_NEAR(root->GetTime(), seconds + 1.2, 1e-9);

    // The Tracker opens from a top-level item of the root menu.
    Choose(nullptr, "Tracker");
    auto* tracker = dynamic_cast<Utils::Studio::Tracker*>(root->GetTracker());
    ASSERT_NE(tracker, nullptr);
    const int index = sync->CreateBlock(64, 256, sync->GetTrackGroup(1));
    // The sequencer is brought in front of the new Tracker so the click reaches the block.
    root->BringToFront(sequencer);
    Frame();
    ClickAt(OnBlock(index));
    EXPECT_EQ(tracker->GetBlock(), sync->GetBlock(index));
}

// Fourteen groups: the vertical scroll bar (and the wheel with Shift) chooses the first row, and
// names, blocks, drawing and the right-click menu follow the rows shown.
TEST_F(SequencerTest, TheGroupScrollBarReachesEveryGroupForShowingAndEditing)
{
    // Twelve more groups, .g2 to .g13, make 14, more than the rows shown.
    for (int g = 2; g < 14; ++g) {
        const std::string name = ".g" + std::to_string(g);
        Utils::Studio::TrackGroup* group = sync->GetTrackGroup(sync->AddTrackGroup(name.c_str()));
        group->AddTrack(sync->GetTrack(sync->AddTrack((name + ".x").c_str())));
    }
    const int late = sync->CreateBlock(128, 128, sync->GetTrackGroup(12));
    // Room below the lowest row for the block menu, which opens inside the window.
    sequencer->SetPosition(0, 20);
    sequencer->SetSize(960, 440);
    Frame();
    EXPECT_EQ(sequencer->GetBlockPanel(late), nullptr) << "group 12 is below the rows shown";
    EXPECT_EQ(sequencer->GetGroupScrollBar()->GetRange(), 14);

    // From first group 5, group 12 is shown on row 7, and its panel sits 2 pixels below that row's
    // top.
    sequencer->GetGroupScrollBar()->SetScrollPosition(5);
    Frame();
    EXPECT_EQ(sequencer->GetFirstGroup(), 5);
    EXPECT_STREQ(sequencer->GetNameLabel(0)->GetText().CStr(), ".g5");
    ASSERT_NE(sequencer->GetBlockPanel(late), nullptr);
    EXPECT_EQ(sequencer->GetBlockPanel(late)->GetPosition().y, Sequencer::RowsTop + 7 * Sequencer::RowHeight + 2);
    // Row 2 shown is group 7.
    Draw(4.0, 6.0, 2);
    EXPECT_EQ(sync->GetBlock(sync->GetBlockCount() - 1)->GetGroup(), sync->GetTrackGroup(7)) << "drawn on the 3rd row shown";
    // Row 7 shown is group 12, so deleting it removes the block late.
    ChooseBlockMenu(At(10.0, 7), "Delete Track");
    EXPECT_EQ(sync->GetTrackGroupCount(), 13);
    EXPECT_EQ(sync->GetBlock(late), nullptr) << "the 8th row shown held group 12";

    // Shift makes the wheel scroll the groups; -240 is two notches, moving the first group from 5
    // to 7.
    Key(Input::KeyShift, Input::KeyActionDown);
    Send(Testing::MouseWheel(At(5.0, 0).x, At(5.0, 0).y, -240));
    Key(Input::KeyShift, Input::KeyActionUp);
    ASSERT_TRUE(app->Update());
    EXPECT_EQ(sequencer->GetFirstGroup(), 7) << "two notches down";
}

// Dragging a block's end changes its length to the nearest bar, never shorter than to the first
// bar after its start; one step of the history; the start stays.
TEST_F(SequencerTest, DraggingABlocksEndSetsItsLengthToTheNearestBar)
{
    sequencer->GetZoomBar()->SetValue(40.0f);  // 30 pixels per bar
    const int index = sync->CreateBlock(96, 160, sync->GetTrackGroup(0));  // 1.5 to 4 bars
    Frame();
    // The history is cleared, so the undo count below covers only the four end drags.
    root->GetHistory()->Clear();
    struct Case {
        double toBars;
        int length;
    } cases[] = {{6.4, 6 * 64 - 96}, {6.6, 7 * 64 - 96}, {0.2, 2 * 64 - 96}, {3.0, 3 * 64 - 96}};
    for (const Case& c : cases) {
        Utils::GUI::Panel* panel = sequencer->GetBlockPanel(index);
        ASSERT_NE(panel, nullptr);
        // The press lands 2 pixels inside the panel's right edge at mid-height, where it grabs the
        // end instead of the body.
        const Point end = panel->GetScreenPosition() + Point(panel->GetSize().x - 2, panel->GetSize().y / 2);
        Press(end);
        DragTo(Point(At(c.toBars, 0).x, end.y));
        // The length already changes during the drag, before the release.
        EXPECT_EQ(sync->GetBlock(index)->GetLength(), c.length) << c.toBars;
        Release(Point(At(c.toBars, 0).x, end.y));
        EXPECT_EQ(sync->GetBlock(index)->GetStart(), 96) << c.toBars;
        EXPECT_EQ(sync->GetBlock(index)->GetLength(), c.length) << c.toBars;
    }
    EXPECT_EQ(root->GetHistory()->GetUndoCount(), 4);
    // Undoing the last drag, to 3.0, brings back the length of the drag before it, to 0.2.
    root->Undo();
    EXPECT_EQ(sync->GetBlock(index)->GetLength(), 2 * 64 - 96);
    // A press in the middle still moves the block.
    Frame();
    Press(OnBlock(index));
    // 30 pixels is one bar at zoom 40, so the start moves from 96 to 160 (2.5 bars), which rounds
    // to 3 bars, 192.
    DragTo(OnBlock(index) + Point(30, 0));
    Release(OnBlock(index));
    EXPECT_EQ(sync->GetBlock(index)->GetStart(), 192) << "moved a bar to 2.5 bars, snapped up";
    EXPECT_EQ(sync->GetBlock(index)->GetLength(), 2 * 64 - 96);
}

// At every zoom and view start, the labels shown are at least as far apart as the text of the
// left one is wide (with the font the Studio draws them in), and they fall on whole bars.
TEST_F(SequencerTest, RulerLabelsNeverOverlapAtAnyZoom)
{
    for (float zoomValue : {0.0f, 3.0f, 10.0f, 40.0f, 100.0f}) {
        for (int startBar : {0, 97, 5000, 123456}) {
            sequencer->GetZoomBar()->SetValue(zoomValue);
            // The scroll range is widened so that starting at bar 123456 can be reached.
            sequencer->GetScrollBar()->SetRange(200000);
            sequencer->GetScrollBar()->SetScrollPosition(startBar);
            Frame();
            int shown = 0;
            // Each label is compared with the next one until a label lies beyond the time area's
            // width. The gap must exceed the measured width of the left label's text.
            for (int i = 0; i + 1 < Sequencer::RulerCount; ++i) {
                Utils::GUI::Label* label = sequencer->GetRulerLabel(i);
                Utils::GUI::Label* next = sequencer->GetRulerLabel(i + 1);
                if (label->GetPosition().x > sequencer->GetTimeArea()->GetSize().x)
                    break;
                const String text = label->GetText();
                const int width = face->Measure(text.CStr(), text.Length());
                EXPECT_GT(next->GetPosition().x - label->GetPosition().x, width)
                    << "zoom " << zoomValue << " from bar " << startBar << ": label " << text.CStr();
                ++shown;
            }
            // At least three labels must have been checked at each zoom, so the loop cannot pass
            // by checking none.
            EXPECT_GE(shown, 3) << "zoom " << zoomValue;
        }
    }
}

// The root's loop shows as a band over the ruler, from its start to its end.
TEST_F(SequencerTest, TheLoopShowsOverTheRuler)
{
    EXPECT_FALSE(sequencer->GetLoopBand()->IsVisible());
    Utils::Studio::PlaybackMarks marks;
    marks.SetLoop(128, 320);
    root->ChangeMarks(marks);
    Frame();
    Utils::GUI::Widget* band = sequencer->GetLoopBand();
    ASSERT_TRUE(band->IsVisible());
    // Both ends go through ToPixels and are truncated, unlike At, which rounds.
    EXPECT_EQ(band->GetPosition().x, static_cast<int>(sequencer->ToPixels(128)));
    EXPECT_EQ(band->GetSize().x, static_cast<int>(sequencer->ToPixels(320)) - static_cast<int>(sequencer->ToPixels(128)));
    EXPECT_EQ(band->GetSize().y, Sequencer::RulerHeight);
    // Undoing the marks change hides the band again.
    root->Undo();
    Frame();
    EXPECT_FALSE(sequencer->GetLoopBand()->IsVisible());
}

// With no Tracker open, a click on a block opens one on that block; the Sequencer keeps the keys.
TEST_F(SequencerTest, AClickOnABlockWithNoTrackerOpensOne)
{
    const int index = sync->CreateBlock(64, 256, sync->GetTrackGroup(1));
    Frame();
    // No Tracker exists before the click; the click makes one that edits the block, and the
    // Sequencer stays the active window.
    ASSERT_EQ(root->GetTracker(), nullptr);
    ClickAt(OnBlock(index));
    auto* tracker = dynamic_cast<Utils::Studio::Tracker*>(root->GetTracker());
    ASSERT_NE(tracker, nullptr);
    EXPECT_TRUE(tracker->IsVisible());
    EXPECT_EQ(tracker->GetBlock(), sync->GetBlock(index));
    EXPECT_TRUE(sequencer->IsActive());
}

TEST_F(SequencerTest, TheZoomBarScrollBarAndPlayingTimeSetTheView)
{
    const int index = sync->CreateBlock(384, 64, sync->GetTrackGroup(0));
    sequencer->GetZoomBar()->SetValue(40.0f);
    Frame();
    EXPECT_DOUBLE_EQ(sequencer->GetZoom(), 40.0);
    ASSERT_NE(sequencer->GetBlockPanel(index), nullptr);
    // The block is 64 qticks long, one bar, so 30 pixels.
    EXPECT_EQ(sequencer->GetBlockPanel(index)->GetSize().x, 30) << "a bar is 30 pixels at zoom 40";

    // Scroll position 5 starts the view at bar 5 (320 qticks). The block at 384 (bar 6) is one bar
    // right of it, at x 30.
    sequencer->GetScrollBar()->SetScrollPosition(5);
    Frame();
    EXPECT_DOUBLE_EQ(sequencer->GetViewStart(), 320.0);
    EXPECT_STREQ(sequencer->GetRulerLabel(0)->GetText().CStr(), "5");
    EXPECT_EQ(sequencer->GetBlockPanel(index)->GetPosition().x, 30);

    // Paused, the view stays wherever the time goes; playing, it follows the time.
    root->SetTimeQticks(64.0 * 200);
    Frame();
    EXPECT_DOUBLE_EQ(sequencer->GetViewStart(), 320.0);
    root->Play();
    // Playing scrolls to position 199, one bar before the time, so the marker stays at least a bar
    // inside the area's right edge and the block at bar 6 leaves the view.
    Frame();
    EXPECT_EQ(sequencer->GetScrollBar()->GetScrollPosition(), 199);
    EXPECT_DOUBLE_EQ(sequencer->GetViewStart(), 64.0 * 199);
    const int markerX = sequencer->GetMarker()->GetPosition().x;
    EXPECT_GE(markerX, 0);
    EXPECT_LE(markerX, sequencer->GetTimeArea()->GetSize().x - 30);
    EXPECT_EQ(sequencer->GetBlockPanel(index), nullptr) << "out of view";
}

TEST_F(SequencerTest, TheBlockMenuEditsCopiesAndPastesTheSelection)
{
    Choose(nullptr, "Tracker");
    auto* tracker = dynamic_cast<Utils::Studio::Tracker*>(root->GetTracker());
    ASSERT_NE(tracker, nullptr);
    // The Tracker is moved aside, so it does not cover the sequencer's block or menus.
    tracker->SetPosition(400, 500);
    const int index = sync->CreateBlock(64, 128, sync->GetTrackGroup(1));
    root->BringToFront(sequencer);
    Frame();
    const Point block = OnBlock(index);
    Press(block);
    Release(block);
    // The click selected the block; clearing the Tracker's block makes the menu's effect below
    // visible.
    tracker->EditBlock(nullptr);

    ClickAt(block, Input::MouseButtonRight);
    Utils::GUI::MenuItem* editIn = sequencer->GetBlockMenu()->GetItem(0);
    ASSERT_STREQ(editIn->GetText().CStr(), "Edit Block in");
    // Clicking "Edit Block in" opens its submenu, whose first item puts the selected block into
    // the Tracker and closes the block menu.
    ClickAt(Middle(editIn));
    Utils::GUI::Menu* sub = editIn->PeekSubMenu();
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->IsVisible());
    ClickAt(Middle(sub->GetItem(0)));
    EXPECT_EQ(tracker->GetBlock(), sync->GetBlock(index));
    EXPECT_FALSE(sequencer->GetBlockMenu()->IsVisible());

    ChooseBlockMenu(block, "Copy Block(s)");
    root->SetTimeQticks(640);
    // The paste goes to the time, 640, not to the clicked spot, and the time moves to the paste's
    // end, 640 + 128 = 768.
    ChooseBlockMenu(At(30.0, 3), "Paste Block(s)");
    EXPECT_EQ(Blocks(), (std::vector<std::pair<int, int>>{{64, 128}, {640, 128}}));
    EXPECT_DOUBLE_EQ(root->GetTimeQticks(), 768.0);
    ChooseBlockMenu(At(30.0, 3), "Delete Block(s)");
    EXPECT_EQ(sync->GetBlockCount(), 2) << "the right click on an empty spot cleared the selection";
    // A right click on block 1 selects it, so this Delete removes only the pasted block.
    ChooseBlockMenu(OnBlock(1), "Delete Block(s)");
    EXPECT_EQ(Blocks(), (std::vector<std::pair<int, int>>{{64, 128}}));
}

// The camera editor is an empty window: it holds no reference to the block it was opened for,
// outlives it, closes with its button and leaves nothing in the saved layout.
TEST_F(SequencerTest, EditBlockInCameraEditorOpensAnEmptyWindowThatKeepsNothing)
{
    const int index = sync->CreateBlock(64, 128, sync->GetTrackGroup(0));
    Frame();
    const auto editors = [this] {
        std::vector<Utils::Studio::CameraEditor*> found;
        for (int i = 0; i < root->GetChildCount(); ++i)
            if (auto* editor = dynamic_cast<Utils::Studio::CameraEditor*>(root->GetChild(i)))
                found.push_back(editor);
        return found;
    };
    // Opens the block menu at a point and chooses "Camera Editor", the second entry of "Edit Block
    // in", which must be enabled.
    const auto chooseCameraEditor = [this](Point at) {
        ClickAt(at, Input::MouseButtonRight);
        Utils::GUI::MenuItem* editIn = sequencer->GetBlockMenu()->GetItem(0);
        ClickAt(Middle(editIn));
        Utils::GUI::MenuItem* item = editIn->PeekSubMenu()->GetItem(1);
        ASSERT_STREQ(item->GetText().CStr(), "Camera Editor");
        EXPECT_FALSE(item->IsDisabled());
        ClickAt(Middle(item));
    };

    chooseCameraEditor(At(30.0, 3));
    EXPECT_TRUE(editors().empty()) << "nothing selected, nothing opened";
    EXPECT_FALSE(sequencer->GetBlockMenu()->IsVisible());

    // The block's reference count is taken before the editor opens; opening it must leave the
    // count as it was.
    const int references = sync->GetBlock(index)->GetRefCount();
    chooseCameraEditor(OnBlock(index));
    ASSERT_EQ(editors().size(), 1u);
    Utils::Studio::CameraEditor* editor = editors()[0];
    EXPECT_TRUE(editor->IsVisible());
    EXPECT_STREQ(editor->GetTitle().CStr(), "Applet");
    EXPECT_EQ(editor->GetClient()->GetChildCount(), 0);
    EXPECT_EQ(sync->GetBlock(index)->GetRefCount(), references);
    // The saved layout has only the sequencer's element, so the editor adds nothing to it.
    Managed<Utils::Xml::Element> layout(root->SaveLayout());
    std::vector<std::string> saved;
    for (Utils::Xml::Element* child = layout->GetFirstChild(); child; child = child->GetNextSibling())
        saved.push_back(child->GetName().CStr());
    EXPECT_EQ(saved, std::vector<std::string>{"sequencer"});

    // The block is deleted while the editor is open, and the editor must keep working and close
    // with its own button afterwards.
    sync->DeleteBlock(index);
    Frame();
    editor->SetPosition(300, 60);
    Frame();
    ClickAt(Middle(editor->GetCloseButton()));
    EXPECT_TRUE(editors().empty());
}

TEST_F(SequencerTest, ASteadyFrameRebuildingWhilePlayingAllocatesNothing)
{
    if (!Testing::AllocationWatch::Available())
        GTEST_SKIP() << "no allocation hooks without AddressSanitizer";
    Testing::FakeDevice& device = *graphics.lastDevice;
    auto* studio = MakeDeviceRoot(20000);
    SyncData* data = studio->GetSyncData();
    Utils::Studio::TrackGroup* group = data->GetTrackGroup(data->AddTrackGroup(".g"));
    // Eight blocks 256 qticks apart, each 128 long, on one group.
    for (int i = 0; i < 8; ++i)
        data->CreateBlock(256 * i, 128, group);
    Sequencer* window = studio->OpenSequencer();
    // One block is selected, so the measured frames also draw a selection.
    window->Select(2);
    studio->Play();
    device.recording = false;
    // Each step moves the studio clock 0.1 s while playing and the GUI clock 0.05 s, past the
    // interval in which the window rebuilds.
    const auto step = [&] {
        Testing::StudioTestSeconds() += 0.1;
        Testing::GuiTestTime() += 0.05;
        studio->Frame();
    };
    // Warm-up steps let the first-frame allocations happen before the watch starts.
    for (int warm = 0; warm < 3; ++warm)
        step();
    const int markerBefore = window->GetMarker()->GetPosition().x;
    {
        Testing::AllocationWatch allocations;
        for (int i = 0; i < 40; ++i)
            step();
        EXPECT_EQ(allocations.AllocationCount(), 0u);
    }
    // The marker moved, so the measured frames did follow the time.
    EXPECT_GT(window->GetMarker()->GetPosition().x, markerBefore) << "the marker followed the time";
    studio->Close();
    Utils::GUI::Widget::Collect();
}

TEST_F(SequencerTest, AProjectWithDrawnAndDraggedBlocksLoadsBackAndSavesTheSameBytes)
{
    Managed<Testing::MemoryFileSystem> folder(new Testing::MemoryFileSystem());
    root->SetDataFolder(Utils::Studio::FolderResource(folder.Get()));
    // Bars 1 to 3 on row 0 give block 0 at 64, 128 long; bars 2 to 6 on row 1 give block 1 at 128,
    // 256 long.
    Draw(1.0, 3.0, 0);
    Draw(2.0, 6.0, 1);
    Point at = OnBlock(0);
    Press(at);
    // 12 one-pixel steps at 10 qticks each move 64 to 184 (2.875 bars), which snaps to bar 3, 192.
    for (int i = 0; i < 12; ++i) {
        at.x += 1;
        DragTo(at);
    }
    Release(at);
    ASSERT_EQ(Blocks(), (std::vector<std::pair<int, int>>{{192, 128}, {128, 256}}));
    // The moved window's position and its size appear in the saved layout as this attribute text.
    sequencer->SetPosition(30, 250);
    root->Save();
    const std::vector<uint8_t> data = (*folder)["syncdata.bin"];
    const std::vector<uint8_t> layout = (*folder)["gui_layout.xml"];
    EXPECT_NE(std::string(layout.begin(), layout.end()).find("<sequencer pos=\"(30, 250)\" size=\"(960, 264)\" />"),
              std::string::npos);

    // A new root reloads the same folder and must bring back the blocks and a single sequencer at
    // the saved position.
    CloseRoot();
    root = MakeRoot();
    root->SetDataFolder(Utils::Studio::FolderResource(folder.Get()));
    root->Load();
    sync = root->GetSyncData();
    EXPECT_EQ(Blocks(), (std::vector<std::pair<int, int>>{{192, 128}, {128, 256}}));
    int sequencers = 0;
    for (int i = 0; i < root->GetChildCount(); ++i)
        if (auto* loaded = dynamic_cast<Sequencer*>(root->GetChild(i))) {
            ++sequencers;
            EXPECT_EQ(loaded->GetPosition(), Point(30, 250));
        }
    EXPECT_EQ(sequencers, 1);
    // After one frame, saving again must reproduce both files byte for byte.
    Frame();
    root->Save();
    EXPECT_EQ((*folder)["syncdata.bin"], data);
    EXPECT_EQ((*folder)["gui_layout.xml"], layout);
}

// Every edit of the Sequencer (a drawn block, a drag with its snap, a paste, a deletion, a
// removed group) and a group the probe browser made is one step: undoing walks the saved bytes
// back through every state and redoing forward again. The Tracker never keeps a deleted block.
TEST_F(SequencerTest, EveryEditIsOneStepThatUndoAndRedoWalkThroughTheSavedBytes)
{
    Managed<Testing::MemoryFileSystem> disk(new Testing::MemoryFileSystem());
    // Saves the sync data under a fixed name and returns those bytes, so each state can be
    // compared exactly.
    const auto bytes = [&] {
        sync->SaveAs(disk.Get(), "state.bin");
        return (*disk)["state.bin"];
    };
    // The history is cleared, so the undo count equals the number of named steps.
    root->GetHistory()->Clear();
    Choose(nullptr, "Tracker");
    auto* tracker = dynamic_cast<Utils::Studio::Tracker*>(root->GetTracker());
    ASSERT_NE(tracker, nullptr);
    std::vector<Testing::MemoryFileSystem::Bytes> states{bytes()};
    std::vector<std::string> names;
    // Each step is checked after a frame: exactly one more undo step, and bytes different from the
    // previous state.
    const auto step = [&](const char* name) {
        Frame();
        states.push_back(bytes());
        names.push_back(name);
        EXPECT_EQ(root->GetHistory()->GetUndoCount(), int(names.size())) << name << " is one step";
        EXPECT_NE(states.back(), states[states.size() - 2]) << name << " changed the data";
    };

    Draw(1.0, 3.0, 1);
    const int drawn = sync->GetBlockCount() - 1;
    step("draw");
    Point at = OnBlock(drawn);
    Press(at);
    for (int i = 0; i < 12; ++i) {
        at.x += 1;
        DragTo(at);
    }
    Release(at);
    // The same 12-pixel drag as in the save test snaps this block to 192.
    ASSERT_EQ(sync->GetBlock(drawn)->GetStart(), 192);
    step("drag");
    sequencer->Copy();
    sequencer->Paste(512);
    step("paste");
    // The Tracker edits the block before its deletion, so the check below shows that deleting it
    // releases the Tracker's tracks.
    tracker->EditBlock(sync->GetBlock(drawn));
    ClickAt(OnBlock(drawn));
    PressKey(Input::KeyDelete);
    ASSERT_EQ(sync->GetBlock(drawn), nullptr);
    EXPECT_EQ(tracker->GetTrackCount(), 0) << "the Tracker lets the deleted block go";
    step("delete");
    // A group made from a probe through the probe browser is also one undoable step.
    Utils::Studio::ProbeBrowser::CreateTrackGroup(root, Utils::ProbeProxy::GetGlobal()->GetProbe("rig.Position.x"));
    step("probe group");
    // Row 1 holds ".b" at this point; after its deletion ".a" and the probe group remain.
    ChooseBlockMenu(At(10.0, 1), "Delete Track");
    ASSERT_EQ(sync->GetTrackGroupCount(), 2);
    step("delete track");

    // Each undo in reverse order must give back the bytes saved before that step. Once all are
    // undone, Undo returns false, and the redos walk forward through the same states.
    for (size_t i = names.size(); i > 0; --i) {
        ASSERT_TRUE(root->Undo());
        Frame();
        EXPECT_EQ(bytes(), states[i - 1]) << "undoing " << names[i - 1];
    }
    EXPECT_FALSE(root->Undo());
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(root->Redo());
        Frame();
        EXPECT_EQ(bytes(), states[i + 1]) << "redoing " << names[i];
    }
    // After every redo the probe group is shown on row 1.
    EXPECT_EQ(sequencer->GetNameLabel(1)->GetText(), ".rig.Position.x") << "the rows follow";
}

// The tempo box: a tempo typed and entered is one step that Ctrl+Z takes back, and the box
// follows; text that is no tempo turns red and changes nothing; Escape takes the typing back
// without ending the program; keys typed there reach no other part (Delete keeps the selected
// block, Space does not play).
TEST_F(SequencerTest, TheTempoBoxChangesTheTempoAsOneStepOfTheHistory)
{
    const auto text = [this] { return std::string(sequencer->GetTempoBox()->GetText().CStr()); };
    // Characters are queued as character actions and handled in a single update.
    const auto type = [this](const char* typed) {
        for (const char* c = typed; *c; ++c)
            Key(static_cast<unsigned char>(*c), Input::KeyActionCharacter);
        ASSERT_TRUE(app->Update());
        Frame();
    };
    // A selected block would be removed if the Delete typed in the box reached the Sequencer.
    const int block = sync->CreateBlock(0, 64, sync->GetTrackGroup(0));
    Frame();
    ClickAt(OnBlock(block));
    ASSERT_EQ(sequencer->GetSelection().Count(), 1);
    EXPECT_EQ(text(), "140");

    // End and three Backspaces erase "140". The following Delete, at the end of the text, must
    // stay in the box.
    ClickAt(Middle(sequencer->GetTempoBox()));
    PressKey(Input::KeyEnd);
    for (int i = 0; i < 3; ++i)
        PressKey(Input::KeyBackspace);
    PressKey(Input::KeyDelete);
    // The trailing space is typed into the box; it must not toggle play, and "150 " must still be
    // taken as 150 on Enter.
    type("150 ");
    EXPECT_EQ(root->GetTempo(), 140.0) << "not before Enter";
    EXPECT_TRUE(root->IsPaused()) << "Space played";
    PressKey(Input::KeyEnter);
    EXPECT_EQ(root->GetTempo(), 150.0);
    EXPECT_EQ(text(), "150");
    EXPECT_NE(sync->GetBlock(block), nullptr) << "Delete in the box deleted the block";

    Key(Input::KeyControl, Input::KeyActionDown);
    PressKey('Z');
    Key(Input::KeyControl, Input::KeyActionUp);
    EXPECT_EQ(root->GetTempo(), 140.0);
    Frame();
    EXPECT_EQ(text(), "140") << "the box follows the undo";

    // "x" is appended to the restored "140", making text that is no tempo: Enter changes nothing
    // and colours the text red.
    type("x");
    PressKey(Input::KeyEnter);
    EXPECT_EQ(root->GetTempo(), 140.0);
    EXPECT_EQ(sequencer->GetTempoBox()->GetTextColor().red, 220) << "rejected text is red";
    PressKey(Input::KeyEscape);  // asserts that the program goes on
    EXPECT_EQ(text(), "140");
    // Each rejected text replaces the box content, and five Backspaces cover the longest text left
    // in it. Zero, 1001, a negative number and nan all leave the tempo at 140.
    for (const char* rejected : {"0", "1001", "-5", "nan"}) {
        ClickAt(Middle(sequencer->GetTempoBox()));
        PressKey(Input::KeyEnd);
        for (int i = 0; i < 5; ++i)
            PressKey(Input::KeyBackspace);
        type(rejected);
        PressKey(Input::KeyEnter);
        EXPECT_EQ(root->GetTempo(), 140.0) << rejected;
    }
}

}  // namespace studio_sequencer_test
