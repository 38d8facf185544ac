// The Tracker over the fake device: keys typed through the root land in the edited block and
// drive the bound probe on the next frame; ranges of cells are selected, copied, pasted, cut,
// nudged, and rows inserted and deleted, each one step; moving between cells wraps at the edges; function
// keys change a key's interpolation; the grid shows keys between rows and crowded rows; the
// wheel, the resolution and playback scroll it; the root keeps one tracker.
#include "input/KeyCodes.h"
#include "support/AllocationWatch.h"
#include "io/NativeFileSystem.h"
#include "support/MemoryFileSystem.h"
#include "support/TempFolder.h"
#include "utils/ProbeProxy.h"
#include "utils/gui/Button.h"
#include "utils/gui/DefaultButton.h"
#include "utils/gui/Label.h"
#include "utils/gui/Rectangle.h"
#include "utils/gui/TextBox.h"
#include "utils/studio/ProbeBrowser.h"
#include "utils/studio/SyncData.h"
#include "utils/studio/Tracker.h"
#include "utils/studio/TrackerCell.h"

#include "StudioRootFixture.h"

#include <optional>
#include <string>
#include <vector>

namespace studio_tracker_test {

using namespace Nimbrel;
using Utils::GUI::Color;
using Utils::Studio::Block;
using SyncKey = Utils::Studio::Key;
using Utils::Studio::Tracker;
using Utils::Studio::TrackerCell;

// Global qtick at which the test block begins; global times add it, so row 1 of the block is 64 +
// 16 = 80 qticks, shown as "1:1:0:0".
constexpr int BlockStart = 64;
constexpr int BlockLength = 512;  // 32 rows of a beat

// A root with one track group ".cam" of three tracks, a block over that group, and a Tracker
// editing the block; the helpers type into cells, press keys, and read back keys, probes and the
// edited cell.
class TrackerTest : public Testing::StudioRootTest {
protected:
    void SetUp() override
    {
        StudioRootTest::SetUp();
        Utils::Studio::SyncData* sync = root->GetSyncData();
        // The tests rely on this order of columns: column 0 is the track bound by BindProbe(0,
        // ...) and headed "Position.x", column 1 is ".cam.Position.y" and column 2 is "fade".
        Utils::Studio::TrackGroup* group = sync->GetTrackGroup(sync->AddTrackGroup(".cam"));
        for (const char* name : {".cam.Position.x", ".cam.Position.y", "fade"}) {
            const int track = sync->AddTrack(name);
            group->AddTrack(sync->GetTrack(track));
        }
        // This is the only probe binding, so only column 0's keys show up in
        // Probe("cam.Position.x").
        sync->BindProbe(0, Utils::ProbeProxy::GetGlobal()->GetProbe("cam.Position.x"));
        block = sync->GetBlock(sync->CreateBlock(BlockStart, BlockLength, group));
        // The tracker is opened through the root's menu and fetched back from the root; the frame
        // afterwards lays it out before any test selects a cell.
        Choose(nullptr, "Tracker");
        tracker = dynamic_cast<Tracker*>(root->GetTracker());
        ASSERT_NE(tracker, nullptr);
        tracker->EditBlock(block);
        root->Frame();
    }

    // Sends every character as a character event, then runs one Update so all are handled in a
    // single pass, then a frame; Type("") therefore only runs the pass and the frame, which the
    // tests use to flush keys sent with Key directly.
    void Type(const std::string& text)
    {
        for (char c : text)
            Key(static_cast<unsigned char>(c), Input::KeyActionCharacter);
        ASSERT_TRUE(app->Update());
        root->Frame();  // the text box reports its new text when it draws
    }
    // Down and up in one pass; unlike Type no frame follows, so callers that need the grid redrawn
    // call root->Frame themselves.
    void Press(int key)
    {
        Key(key, Input::KeyActionDown);
        Key(key, Input::KeyActionUp);
        ASSERT_TRUE(app->Update());
    }
    // std::nullopt when the column's pattern reports no key at that time, otherwise a copy of the
    // key.
    std::optional<SyncKey> KeyAt(int column, int time) const
    {
        SyncKey key;
        if (!block->GetPattern(column)->GetKey(time, key))
            return std::nullopt;
        return key;
    }
    // Block column and row of the cell whose text box is being edited.
    std::pair<int, int> EditedCell() const
    {
        // Scans only the visible cells and turns the view position of the active text box into
        // block coordinates by adding the first column and row; {-1, -1} means no visible cell is
        // being edited.
        for (int c = 0; c < tracker->GetVisibleColumns(); ++c)
            for (int r = 0; r < tracker->GetVisibleRows(); ++r)
                if (tracker->GetCell(c, r)->GetTextBox()->IsActive())
                    return {tracker->GetFirstColumn() + c, tracker->GetFirstRow() + r};
        return {-1, -1};
    }
    // Reads the probe's current value through its index in the global probe proxy.
    float Probe(const char* name)
    {
        Utils::ProbeProxy* probes = Utils::ProbeProxy::GetGlobal();
        return probes->GetValue(probes->GetProbeIndex(name));
    }

    Block* block = nullptr;
    Tracker* tracker = nullptr;
};

TEST_F(TrackerTest, ATypedValueLandsInThePatternAndDrivesTheProbeOnTheNextFrame)
{
    // At 16 qticks a row, row 2 is block time 32; a key typed in a fresh cell comes out cosine,
    // with "1.5" as left and "2" as right value.
    tracker->SelectCell(0, 2);
    Type("1.5, 2");
    EXPECT_EQ(KeyAt(0, 32), (SyncKey{Utils::Studio::InterpolationCosine, 1.5f, 2.0f, 32}));
    EXPECT_STREQ(tracker->GetCell(0, 2)->GetTextBox()->GetText().CStr(), "1.5, 2");

    // 100 qticks into the block lies past the key at 32, and with no later key the probe reads
    // that key's right value.
    root->SetTimeQticks(BlockStart + 100);
    root->Frame();
    EXPECT_EQ(Probe("cam.Position.x"), 2.0f) << "after the only key the curve holds its right value";

    // The three backspaces strip ", 2" from "1.5, 2"; Type("") handles them in one pass, and the
    // key follows the shortened text at once, both values becoming 1.5.
    for (int i = 0; i < 3; ++i)
        Key(Input::KeyBackspace, Input::KeyActionDown);
    Type("");
    EXPECT_EQ(KeyAt(0, 32), (SyncKey{Utils::Studio::InterpolationCosine, 1.5f, 1.5f, 32})) << "\"1.5\" while deleting";
    // Appending ", 3" sets the right value again while the left one stays 1.5.
    Type(", 3");
    EXPECT_EQ(KeyAt(0, 32)->rightValue, 3.0f);
}

TEST_F(TrackerTest, ATypedValueSavedFromTheMenuDrivesTheProbeInAFreshStudio)
{
    // The project goes to a real temporary folder so that the new root made afterwards reads back
    // the same files.
    Testing::TempFolder temp;
    Managed<IO::NativeFileSystem> folder(IO::NativeFileSystem::Create((temp.Path() + "/").c_str()));
    root->SetDataFolder(Utils::Studio::FolderResource(folder.Get()));
    tracker->SelectCell(0, 3);
    // Row 3 is block time 48.
    Type("-2.75");
    Choose("Project", "Save Project");
    ASSERT_EQ(root->GetErrorWindow(), nullptr);
    CloseRoot();

    root = MakeRoot();
    root->SetDataFolder(Utils::Studio::FolderResource(folder.Get()));
    root->Load();
    ASSERT_NE(dynamic_cast<Tracker*>(root->GetTracker()), nullptr) << "the layout brings the tracker back";
    // 64 + 3 * 16 + 8 = 120 global qticks, halfway into row 3 and after the only key, so the probe
    // holds -2.75.
    root->SetTimeQticks(BlockStart + 3 * 16 + 8);
    root->Frame();
    EXPECT_EQ(Probe("cam.Position.x"), -2.75f);
}

// A value typed character by character is one step: Ctrl+Z undoes it, Ctrl+Shift+Z and Ctrl+Y
// redo, the grid and the title follow. Escape while typing takes the value back and leaves the
// cell instead of ending the program; the next Escape asks about the unsaved work.
TEST_F(TrackerTest, ATypedValueIsOneStepThatTheKeysUndoRedoAndEscapeTakeBack)
{
    app->SetExitOnEscape(true);
    // Clearing the history makes the undo counts below count only this test's edits.
    root->GetHistory()->Clear();
    const SyncKey typed{Utils::Studio::InterpolationCosine, 1.5f, 2.0f, 32};
    tracker->SelectCell(0, 2);
    // Three Type calls, each with its own pass and frame, still add up to a single undo step.
    for (const char* piece : {"1", ".5", ", 2"})
        Type(piece);
    EXPECT_EQ(root->GetHistory()->GetUndoCount(), 1);
    // Moving to another cell ends the first value; the next value typed is a second step.
    tracker->SelectCell(0, 3);
    Type("4");
    EXPECT_EQ(root->GetHistory()->GetUndoCount(), 2);
    // The " *" marks unsaved work; it goes once both steps are undone.
    EXPECT_STREQ(tracker->GetTitle().CStr(), "Tracker - .cam *");

    // Holds Control, and Shift when asked, around one press, releases in reverse order, then runs
    // one pass and one frame so the grid shows the result.
    const auto withControl = [this](int key, bool shift) {
        Key(Input::KeyControl, Input::KeyActionDown);
        if (shift)
            Key(Input::KeyShift, Input::KeyActionDown);
        Key(key, Input::KeyActionDown);
        Key(key, Input::KeyActionUp);
        if (shift)
            Key(Input::KeyShift, Input::KeyActionUp);
        Key(Input::KeyControl, Input::KeyActionUp);
        ASSERT_TRUE(app->Update());
        root->Frame();
    };
    // Undo takes the latest step first: the "4" at row 3 (time 48) goes before the value at row 2.
    withControl('Z', false);
    EXPECT_EQ(KeyAt(0, 48), std::nullopt);
    EXPECT_STREQ(tracker->GetCell(0, 3)->GetTextBox()->GetText().CStr(), "") << "the grid shows the undo";
    withControl('Z', false);
    EXPECT_EQ(KeyAt(0, 32), std::nullopt);
    EXPECT_STREQ(tracker->GetTitle().CStr(), "Tracker - .cam") << "back to the saved state";
    // Ctrl+Shift+Z redoes the first step and Ctrl+Y the second, so both redo shortcuts are
    // covered.
    withControl('Z', true);
    EXPECT_EQ(KeyAt(0, 32), typed);
    withControl('Y', false);
    EXPECT_EQ(KeyAt(0, 48)->leftValue, 4.0f);
    EXPECT_STREQ(tracker->GetCell(0, 2)->GetTextBox()->GetText().CStr(), "1.5, 2");

    tracker->SelectCell(0, 2);
    // Typing "7" changes the stored key at once, before the value is finished.
    Type("7");
    EXPECT_EQ(KeyAt(0, 32)->leftValue, 7.0f);
    // With SetExitOnEscape(true) an Escape the tracker did not take would end the loop, so Update
    // returning true shows the cell consumed it.
    Press(Input::KeyEscape);  // asserts that Update goes on
    root->Frame();
    // The key and the text go back to the value before "7", and no redo step remains.
    EXPECT_EQ(KeyAt(0, 32), typed);
    EXPECT_STREQ(tracker->GetCell(0, 2)->GetTextBox()->GetText().CStr(), "1.5, 2");
    EXPECT_EQ(EditedCell(), std::make_pair(-1, -1)) << "the cell is left";
    EXPECT_EQ(root->GetHistory()->GetUndoCount(), 2);
    EXPECT_FALSE(root->GetHistory()->CanRedo()) << "a cancelled value is no step";
    EXPECT_EQ(root->GetDialog(), nullptr);
    // With no cell being edited this Escape reaches the program, and the unsaved work makes it
    // open a dialog.
    Press(Input::KeyEscape);
    EXPECT_NE(root->GetDialog(), nullptr) << "leaving with unsaved work asks first";
}

// Ctrl+S in the middle of a value leaves the text being typed as it is.
TEST_F(TrackerTest, SavingWhileTypingKeepsTheTextBeingTyped)
{
    // An in-memory file system takes the save so the test can check which file was written.
    Managed<Testing::MemoryFileSystem> disk(new Testing::MemoryFileSystem());
    root->SetDataFolder(Utils::Studio::FolderResource(disk.Get()));
    tracker->SelectCell(0, 1);
    // Row 1 is block time 16; "1." is still unfinished text.
    Type("1.");
    Key(Input::KeyControl, Input::KeyActionDown);
    // Press runs its pass while Control is still down, so the pass sees Ctrl+S.
    Press('S');
    Key(Input::KeyControl, Input::KeyActionUp);
    root->Frame();
    ASSERT_TRUE(disk->Has("syncdata.bin"));
    EXPECT_FALSE(root->HasUnsavedWork());
    // "5" continues the kept text to "1.5"; a box reset by the save would have given 5.
    Type("5");
    EXPECT_EQ(KeyAt(0, 16)->leftValue, 1.5f);
    EXPECT_TRUE(root->HasUnsavedWork());
}

TEST_F(TrackerTest, InvalidTextTurnsTheCellRedAndChangesNothing)
{
    // A valid key is stored first so every rejected text can be checked against it.
    tracker->SelectCell(1, 0);
    Type("4");
    const SyncKey stored = *KeyAt(1, 0);
    TrackerCell* cell = tracker->GetCell(1, 0);
    // Plain letters, three values, a doubled point, a missing left value, a trailing letter and
    // "nan" are each typed after selecting the cell again.
    for (const char* bad : {"x", "1, 2, 3", "1..2", ", 5", "2x", "nan"}) {
        tracker->SelectCell(1, 0);
        Type(bad);
        // Rejection shows on the cell only: its state and red background change while the key and
        // the key count stay.
        EXPECT_EQ(cell->GetState(), TrackerCell::StateRejected) << bad;
        EXPECT_EQ(cell->GetBackground()->GetColor(), Color(207, 0, 0, 255)) << bad;
        EXPECT_EQ(KeyAt(1, 0), stored) << bad;
        EXPECT_EQ(block->GetPattern(1)->GetKeyCount(), 1) << bad;
    }
    tracker->SelectCell(1, 0);
    // This check passes only if the new text replaces what the rejected typing left in the box,
    // and a valid text resets the cell's state.
    Type("3");
    EXPECT_EQ(cell->GetState(), TrackerCell::StateNormal);
    EXPECT_EQ(KeyAt(1, 0)->leftValue, 3.0f);
}

TEST_F(TrackerTest, CellKeysMoveTheEditAndWrapAtTheEdges)
{
    // Each case selects a block cell, presses one key and names the block cell edited afterwards;
    // a first key of KeyShift stands for Shift+Tab. Up from row 0 wraps to row 31 of the 32 rows,
    // Tab past column 2 wraps to column 0, Page Down moves 16 rows (3 to 19) and Page Up from 3
    // wraps to 3 - 16 + 32 = 19.
    struct Case {
        int column, row;  // block cell selected first
        std::vector<int> keys;
        int wantColumn, wantRow;
    } cases[] = {
        {0, 0, {Input::KeyUp}, 0, 31},
        {0, 31, {Input::KeyDown}, 0, 0},
        {0, 5, {Input::KeyEnter}, 0, 6},
        {2, 4, {Input::KeyTab}, 0, 4},
        {0, 4, {Input::KeyShift}, 2, 4},  // Shift+Tab, below
        {1, 3, {Input::KeyPageDown}, 1, 19},
        {1, 3, {Input::KeyPageUp}, 1, 19},
        {1, 3, {Input::KeyRight}, 2, 3},  // an empty cell moves on the first press
    };
    for (const Case& c : cases) {
        // SelectCell takes view coordinates and earlier cases may have scrolled the grid, so the
        // block cell becomes a view cell by subtracting the first visible column and row.
        tracker->SelectCell(c.column - tracker->GetFirstColumn(), c.row - tracker->GetFirstRow());
        ASSERT_EQ(EditedCell(), std::make_pair(c.column, c.row));
        // Shift is held across the Tab press; the extra pass delivers the Shift release.
        if (c.keys[0] == Input::KeyShift) {
            Key(Input::KeyShift, Input::KeyActionDown);
            Press(Input::KeyTab);
            Key(Input::KeyShift, Input::KeyActionUp);
            ASSERT_TRUE(app->Update());
        } else {
            Press(c.keys[0]);
        }
        EXPECT_EQ(EditedCell(), std::make_pair(c.wantColumn, c.wantRow)) << c.column << "," << c.row << " key " << c.keys[0];
        // After a wrap such as row 0 to row 31 the grid must have scrolled so the edited row lies
        // within the visible rows.
        const int viewRow = c.wantRow - tracker->GetFirstRow();
        EXPECT_TRUE(viewRow >= 0 && viewRow < tracker->GetVisibleRows()) << "scrolled into view";
    }
}

TEST_F(TrackerTest, LeftAndRightLeaveACellWithAKeyOnTheSecondPressAtTheTextEdge)
{
    // The cell is empty before typing; after "12" it holds a key, so Right acts as on a cell with
    // a key, unlike the empty cell of the last move case.
    tracker->SelectCell(1, 0);
    Type("12");  // the caret is at the end
    Press(Input::KeyRight);
    EXPECT_EQ(EditedCell(), std::make_pair(1, 0)) << "the first press only arms";
    Press(Input::KeyRight);
    EXPECT_EQ(EditedCell(), std::make_pair(2, 0));
}

TEST_F(TrackerTest, FunctionKeysStoreTheKeyAgainWithTheirInterpolation)
{
    struct Case {
        int key;
        int interpolation;
        Color stripe;
    } cases[] = {
        {Input::KeyF5, Utils::Studio::InterpolationLinear, Color(0, 0, 255, 255)},
        {Input::KeyF7, Utils::Studio::InterpolationStep, Color(255, 0, 0, 255)},
        {Input::KeyF6, Utils::Studio::InterpolationCosine, Color(0, 255, 0, 255)},
        {Input::KeyF8, Utils::Studio::InterpolationSmooth, Color(255, 160, 0, 255)},
        {Input::KeyF9, Utils::Studio::InterpolationRamp, Color(200, 0, 255, 255)},
    };
    // Row 1 is time 16; every function key rewrites this one key with its interpolation, keeping
    // the values 7 and 8 and the time.
    tracker->SelectCell(0, 1);
    Type("7, 8");
    // Cases run in order on the same key, so each one changes the interpolation left by the one
    // before.
    for (const Case& c : cases) {
        Press(c.key);
        EXPECT_EQ(KeyAt(0, 16), (SyncKey{c.interpolation, 7.0f, 8.0f, 16})) << c.key;
        // The cell's stripe color follows the key's interpolation.
        EXPECT_EQ(tracker->GetCell(0, 1)->GetStripe()->GetColor(), c.stripe) << c.key;
    }
    // Down moves to the empty row 2; F7 there adds nothing, so column 0 keeps its single key at
    // 16.
    Press(Input::KeyDown);
    Press(Input::KeyF7);
    EXPECT_EQ(block->GetPattern(0)->GetKeyCount(), 1) << "an empty cell stores no key";
}

// Keys of a range: times of column 0 and 1 after each range key, from the same start each time:
// keys at rows 1, 2 and 3 (values 1, 2, 3, cosine) in both columns, rows 2 and 3 of column 0
// selected with Shift+Down. Each action is one step of the history, which Ctrl+Z takes back.
TEST_F(TrackerTest, RangeKeysInsertDeleteNudgeCutAndSetInterpolationAsOneStepEach)
{
    // With keys at 16, 32 and 48 and rows 2 and 3 (times 32 and 48) selected: inserting two rows
    // moves 32 and 48 to 64 and 80; deleting them leaves 16; nudging down gives 48 and 64; nudging
    // up moves 32 onto 16 and 48 onto 32, so row 1 then shows "2" and row 2 keeps a cosine key.
    struct Case {
        const char* what;
        int key;
        bool control;
        std::vector<int> column0;  // key times after the action
        int interpolationAtRow2;   // of column 0's key at row 2, -1 when none is there
        const char* row1Text;      // what the grid shows in row 1 of column 0 afterwards
    } cases[] = {
        {"Ctrl+Insert inserts as many rows as are selected", Input::KeyInsert, true, {16, 64, 80}, -1, "1"},
        {"Ctrl+Delete deletes them, the keys below follow", Input::KeyDelete, true, {16}, -1, "1"},
        {"Ctrl+Down nudges the keys a row down", Input::KeyDown, true, {16, 48, 64}, -1, "1"},
        {"Ctrl+Up nudges them up over the key above", Input::KeyUp, true, {16, 32}, Utils::Studio::InterpolationCosine, "2"},
        {"Ctrl+X cuts them", 'X', true, {16}, -1, "1"},
        {"F5 makes every key of the range linear", Input::KeyF5, false, {16, 32, 48}, Utils::Studio::InterpolationLinear, "1"},
        {"F7 makes them step", Input::KeyF7, false, {16, 32, 48}, Utils::Studio::InterpolationStep, "1"},
    };
    // Collects a column's key times in the order GetKeys returns them.
    const auto times = [this](int column) {
        std::vector<int> out;
        for (const SyncKey& key : block->GetPattern(column)->GetKeys())
            out.push_back(key.time);
        return out;
    };
    // The keys are set on the patterns directly, and the history is cleared afterwards, so only
    // the range action counts.
    for (int c = 0; c < 2; ++c)
        for (int r = 1; r <= 3; ++r)
            block->GetPattern(c)->SetKey(SyncKey{Utils::Studio::InterpolationCosine, float(r), float(r), r * 16});
    root->GetHistory()->Clear();
    for (const Case& c : cases) {
        // Every case rebuilds the same range: row 2 selected, then Shift+Down extends it over row
        // 3, giving column 0, row 2, one column, two rows.
        tracker->SelectCell(0, 2);
        Key(Input::KeyShift, Input::KeyActionDown);
        Press(Input::KeyDown);
        Key(Input::KeyShift, Input::KeyActionUp);
        ASSERT_TRUE(app->Update());
        root->Frame();
        const Tracker::Range range = tracker->GetSelection();
        ASSERT_EQ(std::vector<int>({range.column, range.row, range.columns, range.rows}), std::vector<int>({0, 2, 1, 2}))
            << c.what;
        EXPECT_TRUE(tracker->GetCell(0, 3)->IsSelected() && !tracker->GetCell(0, 1)->IsSelected()) << c.what;
        // Control is down only for the pass Press runs, which sees both keys.
        if (c.control)
            Key(Input::KeyControl, Input::KeyActionDown);
        Press(c.key);
        if (c.control)
            Key(Input::KeyControl, Input::KeyActionUp);
        ASSERT_TRUE(app->Update());
        root->Frame();
        EXPECT_EQ(times(0), c.column0) << c.what;
        // Column 1 holds the same keys but lies outside the range, so it must keep 16, 32 and 48.
        EXPECT_EQ(times(1), std::vector<int>({16, 32, 48})) << c.what << ": other columns stay";
        EXPECT_EQ(KeyAt(0, 32) ? KeyAt(0, 32)->interpolation : -1, c.interpolationAtRow2) << c.what;
        EXPECT_EQ(root->GetHistory()->GetUndoCount(), 1) << c.what;
        EXPECT_STREQ(tracker->GetCell(0, 1)->GetTextBox()->GetText().CStr(), c.row1Text) << c.what << ": the grid is refreshed";
        // Undo restores the starting keys for the next case, and clearing the history keeps each
        // case's count at one.
        Key(Input::KeyControl, Input::KeyActionDown);
        Press('Z');
        Key(Input::KeyControl, Input::KeyActionUp);
        ASSERT_TRUE(app->Update());
        root->Frame();
        ASSERT_EQ(times(0), std::vector<int>({16, 32, 48})) << c.what << ": undone";
        ASSERT_EQ(KeyAt(0, 32)->interpolation, Utils::Studio::InterpolationCosine) << c.what;
        root->GetHistory()->Clear();
    }
}

// Shift+Right and Shift+click extend the range across columns; Ctrl+C copies keys with their
// values and interpolation, Ctrl+V pastes them at the top left of the range in one step, and
// the pasted cells become the range. The menu's "Edit" entries do the same.
TEST_F(TrackerTest, CopiedRangesPasteWithTheirInterpolationByKeysAndByTheMenu)
{
    // Column 0 has a step key at row 1 and column 1 a linear key at row 2; column 2's cosine key
    // at row 1 must survive the later paste.
    block->GetPattern(0)->SetKey(SyncKey{Utils::Studio::InterpolationStep, 1.0f, 2.0f, 16});
    block->GetPattern(1)->SetKey(SyncKey{Utils::Studio::InterpolationLinear, 3.0f, 3.0f, 32});
    block->GetPattern(2)->SetKey(SyncKey{Utils::Studio::InterpolationCosine, 9.0f, 9.0f, 16});
    const auto withControl = [this](int key) {
        Key(Input::KeyControl, Input::KeyActionDown);
        Press(key);
        Key(Input::KeyControl, Input::KeyActionUp);
        ASSERT_TRUE(app->Update());
        root->Frame();
    };
    // Rows 1 and 2 of columns 0 and 1: a click, then Shift+Right on the cell's whole text and a
    // Shift+click.
    Click(Middle(tracker->GetCell(0, 1)));
    root->Frame();
    Key(Input::KeyShift, Input::KeyActionDown);
    Press(Input::KeyRight);
    root->Frame();
    // The edit moved to column 1 while Shift stays down for the Shift+click that follows.
    EXPECT_EQ(EditedCell(), std::make_pair(1, 1));
    Click(Middle(tracker->GetCell(1, 2)));
    Key(Input::KeyShift, Input::KeyActionUp);
    ASSERT_TRUE(app->Update());
    root->Frame();
    // The range spans columns 0 and 1, rows 1 and 2.
    Tracker::Range range = tracker->GetSelection();
    ASSERT_EQ(std::vector<int>({range.column, range.row, range.columns, range.rows}), std::vector<int>({0, 1, 2, 2}));
    withControl('C');
    EXPECT_EQ(tracker->GetClipboardColumns(), 2);

    // Pasting at cell (1, 10): the clipboard's column 0, row 1 key lands in column 1 at row 10
    // (time 160), its column 1, row 2 key in column 2 at row 11 (time 176), each keeping values
    // and interpolation.
    tracker->SelectCell(1, 10);
    root->GetHistory()->Clear();
    withControl('V');
    EXPECT_EQ(KeyAt(1, 160 + 0), (SyncKey{Utils::Studio::InterpolationStep, 1.0f, 2.0f, 160}));
    EXPECT_EQ(KeyAt(2, 176), (SyncKey{Utils::Studio::InterpolationLinear, 3.0f, 3.0f, 176}));
    EXPECT_EQ(root->GetHistory()->GetUndoCount(), 1);
    range = tracker->GetSelection();
    EXPECT_EQ(std::vector<int>({range.column, range.row, range.columns, range.rows}), std::vector<int>({1, 10, 2, 2}));

    // Pasting into the last column leaves the column with no track out; from the menu.
    tracker->SelectCell(2, 20);
    // The right-click on cell (0, 0) opens the context menu, yet the paste still lands at the
    // selected cell (2, 20), time 320.
    Click(Middle(tracker->GetCell(0, 0)), Input::MouseButtonRight);
    root->Frame();
    Utils::GUI::MenuItem* edit = Testing::FindMenuItem(tracker->GetContextMenu(), "Edit");
    ASSERT_NE(edit, nullptr);
    Click(Middle(edit));
    root->Frame();
    Click(Middle(Testing::FindMenuItem(edit->GetSubMenu(), "Paste")));
    root->Frame();
    EXPECT_EQ(KeyAt(2, 320), (SyncKey{Utils::Studio::InterpolationStep, 1.0f, 2.0f, 320}));
    // Column 2 ends with its own key at 16 and the pasted keys at 176 and 320; the clipboard's
    // second column has no track to its right.
    EXPECT_EQ(block->GetPattern(2)->GetKeyCount(), 3);
    // Choosing the item also closes the menu.
    EXPECT_FALSE(tracker->GetContextMenu()->IsVisible());
}

// A click puts the whole text of the cell under edit, so typing replaces it; a value typed and
// followed by Enter or Down in the same pass lands in the row it was typed in, also when the
// move scrolls the grid.
TEST_F(TrackerTest, AClickSelectsTheTextAndAValueTypedBeforeAMoveInOnePassLandsInItsRow)
{
    // Time 64 is row 4; the value 5 shows as the single character "5", so the whole text runs from
    // anchor 0 to caret 1.
    block->GetPattern(0)->SetKey(SyncKey{Utils::Studio::InterpolationCosine, 5.0f, 5.0f, 64});
    tracker->Refresh();
    Click(Middle(tracker->GetCell(0, 4)));
    root->Frame();
    Utils::GUI::TextBox* box = tracker->GetCell(0, 4)->GetTextBox();
    EXPECT_TRUE(box->HasSelection() && box->GetSelectionAnchor() == 0 && box->GetCaret() == 1);
    // The character and Enter go through one Update, so the value must be stored in row 4 before
    // the edit moves to row 5.
    Key('7', Input::KeyActionCharacter);
    Key(Input::KeyEnter, Input::KeyActionDown);
    Key(Input::KeyEnter, Input::KeyActionUp);
    ASSERT_TRUE(app->Update());
    root->Frame();
    EXPECT_EQ(KeyAt(0, 64)->rightValue, 7.0f);
    EXPECT_EQ(EditedCell(), std::make_pair(0, 5));

    // The grid has not scrolled yet, so this view row is also the block row.
    const int last = tracker->GetVisibleRows() - 1;
    tracker->SelectCell(1, last);
    for (char c : std::string("2.5"))
        Key(c, Input::KeyActionCharacter);
    // Down from the last visible row scrolls by one row, yet the value typed in the same pass must
    // land at block time last * 16 as column 1's only key.
    Key(Input::KeyDown, Input::KeyActionDown);
    Key(Input::KeyDown, Input::KeyActionUp);
    ASSERT_TRUE(app->Update());
    root->Frame();
    EXPECT_EQ(tracker->GetFirstRow(), 1) << "the move scrolled";
    EXPECT_EQ(KeyAt(1, last * 16), (SyncKey{Utils::Studio::InterpolationCosine, 2.5f, 2.5f, last * 16}));
    EXPECT_EQ(block->GetPattern(1)->GetKeyCount(), 1);
}

// Ctrl+L loops playback over the range's rows: a frame passing the loop's end goes back into it
// and the music seeks with the clock. Ctrl+B sets bookmarks, Ctrl+Page Down and Up jump between
// them. Each change is a step Ctrl+Z takes back; the layout file saved keeps them for the next
// Studio.
TEST_F(TrackerTest, ALoopOverTheRangeAndBookmarksPlaySaveAndUndo)
{
    const auto withControl = [this](int key) {
        Key(Input::KeyControl, Input::KeyActionDown);
        Press(key);
        Key(Input::KeyControl, Input::KeyActionUp);
        ASSERT_TRUE(app->Update());
        root->Frame();
    };
    tracker->SelectRange(0, 2, 1, 3);  // rows 2 and 3: 32 to 64 qticks into the block
    withControl('L');
    ASSERT_TRUE(root->GetMarks().HasLoop());
    EXPECT_EQ(root->GetMarks().GetLoopStart(), BlockStart + 32);
    EXPECT_EQ(root->GetMarks().GetLoopEnd(), BlockStart + 64);

    // Seconds per qtick from a tempo in beats per minute at 16 qticks a beat: 60 / (tempo * 16).
    const double secondsPerQtick = 60.0 / (root->GetTempo() * 16.0);
    // 64 + 60 = 124 global qticks, 4 before the loop's end at 128; ten qticks later is 134, six
    // past the end, which maps back to 96 + 6 = 102, that is BlockStart + 38.
    root->SetTimeQticks(BlockStart + 60);
    root->Play();
    root->Frame();
    // Calls made when playback started are dropped so the first call left is the loop's seek.
    music.calls.clear();
    Testing::StudioTestSeconds() += 10 * secondsPerQtick;  // 6 qticks past the end
    root->Frame();
    EXPECT_NEAR(root->GetTimeQticks(), BlockStart + 32 + 6, 1e-6);
    ASSERT_FALSE(music.calls.empty());
    EXPECT_EQ(music.calls[0], "Seek " + Testing::RecordingTransport::Format((BlockStart + 38) * secondsPerQtick))
        << "the music seeks with the loop";
    root->Pause();

    // Bookmarks go in at 300 and then 100; Page Down from 0 meets them in time order, not in the
    // order they were set.
    for (int at : {300, 100}) {
        root->SetTimeQticks(at);
        withControl('B');
    }
    ASSERT_EQ(root->GetMarks().GetBookmarks().Count(), 2);
    root->SetTimeQticks(0);
    withControl(Input::KeyPageDown);
    EXPECT_NEAR(root->GetTimeQticks(), 100, 1e-6);
    withControl(Input::KeyPageDown);
    EXPECT_NEAR(root->GetTimeQticks(), 300, 1e-6);
    withControl(Input::KeyPageUp);
    EXPECT_NEAR(root->GetTimeQticks(), 100, 1e-6);
    EXPECT_EQ(EditedCell(), std::make_pair(1, 3)) << "the jumps leave the Tracker's cells alone";

    Managed<Testing::MemoryFileSystem> disk(new Testing::MemoryFileSystem());
    root->SetDataFolder(Utils::Studio::FolderResource(disk.Get()));
    // Saved before the undos below, so the file keeps the loop from 96 to 128 and both bookmarks.
    root->Save();
    const std::string layout((*disk)["gui_layout.xml"].begin(), (*disk)["gui_layout.xml"].end());
    EXPECT_NE(layout.find("<loop end=\"128\" start=\"96\""), std::string::npos) << layout;
    EXPECT_NE(layout.find("<bookmark time=\"300\""), std::string::npos) << layout;

    // Undo walks back through the three mark steps: the bookmark at 100, then the one at 300, then
    // the loop.
    withControl('Z');
    EXPECT_EQ(root->GetMarks().GetBookmarks().Count(), 1);
    withControl('Z');
    withControl('Z');
    EXPECT_FALSE(root->GetMarks().HasLoop());
    EXPECT_TRUE(root->HasUnsavedWork()) << "the marks are the project's";

    CloseRoot();
    // A fresh root loading the saved layout gets the loop and both bookmarks back, although the
    // old root had undone them.
    root = MakeRoot();
    root->SetDataFolder(Utils::Studio::FolderResource(disk.Get()));
    root->Load();
    EXPECT_EQ(root->GetMarks().GetLoopEnd(), BlockStart + 64);
    EXPECT_EQ(root->GetMarks().GetBookmarks().Count(), 2);
}

TEST_F(TrackerTest, TheGridShowsKeysBetweenRowsAndCrowdedRows)
{
    // Time 20 lies between row 1 (16) and row 2 (32); times 36 and 40 both fall in row 2 of column
    // 1.
    block->GetPattern(0)->SetKey(SyncKey{Utils::Studio::InterpolationLinear, 1.0f, 1.0f, 20});
    block->GetPattern(1)->SetKey(SyncKey{Utils::Studio::InterpolationLinear, 2.0f, 2.0f, 36});
    block->GetPattern(1)->SetKey(SyncKey{Utils::Studio::InterpolationLinear, 5.0f, 5.0f, 40});
    tracker->Refresh();
    TrackerCell* between = tracker->GetCell(0, 1);
    EXPECT_EQ(between->GetState(), TrackerCell::StateBetweenRows);
    EXPECT_EQ(between->GetBackground()->GetColor(), Color(255, 255, 0, 255));
    EXPECT_STREQ(between->GetTextBox()->GetText().CStr(), "1");
    TrackerCell* crowded = tracker->GetCell(1, 2);
    EXPECT_EQ(crowded->GetState(), TrackerCell::StateSeveralKeys);
    EXPECT_EQ(crowded->GetBackground()->GetColor(), Color(255, 127, 0, 255));
    EXPECT_STREQ(crowded->GetTextBox()->GetText().CStr(), "5") << "the last key of the row shows";

    // Setting row 1 replaces the off-row key at 20 with one on the row at 16, cosine with both
    // values 4, and leaves row 2 empty.
    tracker->SetCellValue(0, 1, 4.0f);
    EXPECT_EQ(KeyAt(0, 20), std::nullopt);
    EXPECT_EQ(KeyAt(0, 16), (SyncKey{Utils::Studio::InterpolationCosine, 4.0f, 4.0f, 16}));
    EXPECT_EQ(tracker->GetCellValue(0, 1), 4.0f);
    EXPECT_EQ(tracker->GetCellValue(0, 2), std::nullopt);
}

TEST_F(TrackerTest, RightOnlyModeKeepsTheLeftValue)
{
    // Set while editing both values, so left and right are 1.
    tracker->SetCellValue(2, 3, 1.0f);
    Utils::GUI::Button* mode = tracker->GetModeButton();
    Click(Middle(mode));
    ASSERT_TRUE(tracker->IsRightOnly());
    // In right-only mode the new value replaces only the right one.
    tracker->SetCellValue(2, 3, 6.0f);
    EXPECT_EQ(KeyAt(2, 48), (SyncKey{Utils::Studio::InterpolationCosine, 1.0f, 6.0f, 48}));
    Click(Middle(mode));
    EXPECT_FALSE(tracker->IsRightOnly());
}

TEST_F(TrackerTest, CellTextAndRowLabelsAreFormattedExactly)
{
    // Equal values show once, unequal ones as "left, right"; values keep at most three decimals
    // with trailing zeros dropped, so 0.1234 reads "0.123" and -0.0001 reads "0" with no minus
    // sign.
    struct Values {
        float left, right;
        const char* text;
    } values[] = {{1.5f, 1.5f, "1.5"}, {2.0f, 2.0f, "2"}, {1.5f, 2.0f, "1.5, 2"}, {0.1234f, 0.1234f, "0.123"},
                  {-3.25f, 10.0f, "-3.25, 10"}, {100.0f, 100.0f, "100"}, {0.0f, 0.0f, "0"},
                  {-0.0001f, -0.0001f, "0"}};
    for (const Values& v : values)
        EXPECT_STREQ(TrackerCell::FormatValues(v.left, v.right).CStr(), v.text);
    // Times read as counts of 64, 16, 4 and 1 qticks: 83 = 1 * 64 + 1 * 16 + 0 * 4 + 3 gives
    // "1:1:0:3", and 4095 = 63 * 64 + 3 * 16 + 3 * 4 + 3.
    struct Time {
        int t;
        const char* text;
    } times[] = {{83, "1:1:0:3"}, {0, "0:0:0:0"}, {64, "1:0:0:0"}, {4095, "63:3:3:3"}};
    for (const Time& t : times)
        EXPECT_STREQ(Tracker::FormatTime(t.t).CStr(), t.text);
    // The cases fit dropping one leading dot and then everything up to and including the next dot:
    // ".camera1.Position.x" gives "Position.x", "a..b" gives ".b", and a name with no further dot
    // stays whole.
    struct Name {
        const char* name;
        const char* text;
    } names[] = {{".camera1.Position.x", "Position.x"}, {"fade", "fade"}, {".fade", "fade"}, {"a.b.c", "b.c"},
                  {"a..b", ".b"}, {"", ""}};
    for (const Name& n : names)
        EXPECT_STREQ(Tracker::ShortTrackName(n.name).CStr(), n.text);

    EXPECT_STREQ(tracker->GetRowLabel(1)->GetText().CStr(), "1:1:0:0") << "global time adds the block start";
    EXPECT_STREQ(tracker->GetHeaderLabel(0)->GetText().CStr(), "Position.x");
    // Local time drops the block start, so row 1 reads 16 qticks, "0:1:0:0".
    tracker->SetTimeMode(false);
    EXPECT_STREQ(tracker->GetRowLabel(1)->GetText().CStr(), "0:1:0:0");
}

TEST_F(TrackerTest, WheelResolutionAndPlaybackScrollTheRows)
{
    // A wheel delta of -120 over row 3 is one notch down.
    Mouse(Testing::MouseWheel(Middle(tracker->GetCell(0, 3)).x, Middle(tracker->GetCell(0, 3)).y, -120));
    ASSERT_TRUE(app->Update());
    EXPECT_EQ(tracker->GetFirstRow(), 4) << "one notch scrolls 4 rows";

    // Resolution is qticks per row: first row 4 at 16 a row is qtick 64, which at 64 a row is row
    // 1; back at 16 it is row 4 again and at 1 a row it is row 64.
    tracker->SetResolution(64);  // Bars
    EXPECT_EQ(tracker->GetFirstRow(), 1);
    tracker->SetResolution(16);
    tracker->SetResolution(1);
    EXPECT_EQ(tracker->GetFirstRow(), 64) << "Beats to Qticks multiplies by 16";

    tracker->SetResolution(16);
    // Playback at row rows + 2, 3 qticks in, lies below the view; the frame must scroll that row
    // into the visible ones, and going back to the block start scrolls to row 0.
    const int rows = tracker->GetVisibleRows();
    root->SetTimeQticks(BlockStart + 16 * (rows + 2) + 3);
    root->Play();
    root->Frame();
    EXPECT_LE(tracker->GetFirstRow(), rows + 2);
    EXPECT_GT(tracker->GetFirstRow() + rows, rows + 2) << "the playing row is in view";
    root->SetTimeQticks(BlockStart);
    root->Frame();
    EXPECT_EQ(tracker->GetFirstRow(), 0);
}

TEST_F(TrackerTest, AnEmptyBlockIgnoresCellSelection)
{
    // With no block the title loses the group's name, and an out-of-range selection, a resolution
    // change and playback must leave the grid at row 0 with no cell in edit.
    tracker->EditBlock(nullptr);
    EXPECT_STREQ(tracker->GetTitle().CStr(), "Tracker");
    tracker->SelectCell(3, -2);
    tracker->SetResolution(4);
    root->Play();
    root->Frame();
    EXPECT_EQ(tracker->GetFirstRow(), 0);
    EXPECT_EQ(EditedCell(), std::make_pair(-1, -1));
    tracker->EditBlock(block);
    EXPECT_STREQ(tracker->GetTitle().CStr(), "Tracker - .cam");
}

TEST_F(TrackerTest, TheRootKeepsOneTracker)
{
    Choose(nullptr, "Tracker");
    EXPECT_EQ(root->GetTracker(), tracker) << "chosen twice, the same window";
    // Held, so that a new window cannot take the closed one's address.
    Managed<Tracker> closed = Share(tracker);
    tracker->Close();
    EXPECT_EQ(root->GetTracker(), nullptr);
    Choose(nullptr, "Tracker");
    ASSERT_NE(root->GetTracker(), nullptr);
    EXPECT_NE(root->GetTracker(), tracker);

    Managed<Testing::MemoryFileSystem> memory(new Testing::MemoryFileSystem());
    root->SetDataFolder(Utils::Studio::FolderResource(memory.Get()));
    // The layout holds only the tracker's position and size; the sync data is saved beside it so
    // Load finds both files.
    const std::string layout = "<studio_root><tracker pos=\"(10, 20)\" size=\"(500, 250)\"/></studio_root>";
    (*memory)["gui_layout.xml"].assign(layout.begin(), layout.end());
    root->GetSyncData()->Save(memory.Get());
    root->Load();
    auto* loaded = dynamic_cast<Tracker*>(root->GetTracker());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetPosition(), Utils::GUI::Point(10, 20));
    // Counts the visible Tracker children of the root, which must be one after loading the layout.
    int trackers = 0;
    for (int i = 0; i < root->GetChildCount(); ++i)
        trackers += dynamic_cast<Tracker*>(root->GetChild(i)) && root->GetChild(i)->IsVisible() ? 1 : 0;
    EXPECT_EQ(trackers, 1);

    root->Save();
    const std::string saved((*memory)["gui_layout.xml"].begin(), (*memory)["gui_layout.xml"].end());
    // Saving writes the loaded position and size back, with a space before the closing "/>".
    EXPECT_NE(saved.find("<tracker pos=\"(10, 20)\" size=\"(500, 250)\" />"), std::string::npos) << saved;
}

TEST_F(TrackerTest, AFailedLayoutLoadLeavesNoTrackerBehind)
{
    Managed<Testing::MemoryFileSystem> memory(new Testing::MemoryFileSystem());
    root->SetDataFolder(Utils::Studio::FolderResource(memory.Get()));
    // The sync data is valid, so the throw comes from the layout's unknown element.
    root->GetSyncData()->Save(memory.Get());
    const std::string broken = "<studio_root><tracker/><nonsense/></studio_root>";
    (*memory)["gui_layout.xml"].assign(broken.begin(), broken.end());
    EXPECT_THROW(root->Load(), Exception);
    EXPECT_EQ(root->GetTracker(), nullptr) << "the discarded layout's tracker is not the root's";
    // After the throw the root still draws a frame, and choosing Tracker opens a window that is
    // the root's own child.
    root->Frame();
    Choose(nullptr, "Tracker");
    ASSERT_NE(root->GetTracker(), nullptr);
    EXPECT_EQ(root->GetTracker()->GetParent(), root);
}

TEST_F(TrackerTest, TheContextMenuSetsResolutionTimeModeAndEditMode)
{
    // Cases run in order and each changes one setting, so the expected values carry the earlier
    // choices: after "Bars" the resolution stays 64, and "Global" at the end takes back "Local".
    struct Case {
        const char* parent;
        const char* item;
        int resolution;
        bool global, rightOnly;
    } cases[] = {
        {"Resolution", "Qticks", 1, true, false}, {"Resolution", "Bars", 64, true, false},
        {"Time Mode", "Local", 64, false, false}, {"Edit Mode", "Right Only", 64, false, true},
        {"Edit Mode", "Both", 64, false, false},  {"Time Mode", "Global", 64, true, false},
    };
    Utils::GUI::Menu* menu = tracker->GetContextMenu();
    // Finds a menu item by its text and records a failure when none matches.
    auto item = [](Utils::GUI::Menu* in, const char* text) -> Utils::GUI::MenuItem* {
        for (int i = 0; i < in->GetItemCount(); ++i)
            if (in->GetItem(i)->GetText() == text)
                return in->GetItem(i);
        ADD_FAILURE() << "no menu item " << text;
        return nullptr;
    };
    for (const Case& c : cases) {
        // Every case opens the menu again with a right-click, since choosing an item closes it.
        Click(Middle(tracker->GetCell(1, 1)), Input::MouseButtonRight);
        root->Frame();
        ASSERT_TRUE(menu->IsVisible()) << c.item;
        Utils::GUI::MenuItem* parent = item(menu, c.parent);
        Click(Middle(parent));
        root->Frame();
        Click(Middle(item(parent->GetSubMenu(), c.item)));
        root->Frame();
        EXPECT_EQ(tracker->GetResolution(), c.resolution) << c.item;
        EXPECT_EQ(tracker->IsGlobalTime(), c.global) << c.item;
        EXPECT_EQ(tracker->IsRightOnly(), c.rightOnly) << c.item;
        // The mode button's label follows the edit mode.
        EXPECT_STREQ(dynamic_cast<Utils::GUI::DefaultButton*>(tracker->GetModeButton())->GetLabel()->GetText().CStr(), c.rightOnly ? "Right" : "Both");
        EXPECT_FALSE(menu->IsVisible()) << c.item;
    }
}

TEST_F(TrackerTest, ASteadyFrameWithTheTrackerFollowingPlaybackAllocatesNothing)
{
    if (!Testing::AllocationWatch::Available())
        GTEST_SKIP() << "no allocation hooks without AddressSanitizer";
    Testing::FakeDevice& device = *graphics.lastDevice;
    // A second root made with MakeDeviceRoot gets its own Tracker on the fixture's block, with one
    // key at row 1.
    auto* studio = MakeDeviceRoot(20000);
    auto* window = new Tracker(studio);
    studio->AddChild(window);
    window->EditBlock(block);
    window->SetCellValue(0, 1, 2.5f);
    studio->SetTimeQticks(BlockStart);
    device.recording = false;
    // Three warm-up frames run before the watch, so allocations made by the first frames are not
    // counted.
    for (int warm = 0; warm < 3; ++warm) {
        Testing::StudioTestSeconds() += 0.02;
        studio->Frame();
    }
    // The cursor line's height before the watched frames; the test clock then advances 20 * 0.02 =
    // 0.4 seconds.
    const int cursorBefore = window->GetCursorLine()->GetPosition().y;
    {
        Testing::AllocationWatch allocations;
        for (int i = 0; i < 20; ++i) {
            Testing::StudioTestSeconds() += 0.02;
            studio->Frame();
        }
        EXPECT_EQ(allocations.AllocationCount(), 0u);
    }
    EXPECT_GT(window->GetCursorLine()->GetPosition().y, cursorBefore) << "the cursor line followed the time";
    // Closing the second root and collecting widgets ends it within the test.
    studio->Close();
    Utils::GUI::Widget::Collect();
}

class TrackerJoystickTest : public TrackerTest {
protected:
    // Every test of this fixture gets a fake joystick, kept in pad for setting buttons and axes.
    void PrepareInput() override { pad = input.context->AddJoystick(10, 5); }
    // One press of the button, seen by the next frame.
    void Push(int button)
    {
        // Held for one pass and one frame, then released in a second pass, so the press is seen
        // once.
        pad->buttons[button] = true;
        ASSERT_TRUE(app->Update());
        root->Frame();
        pad->buttons[button] = false;
        ASSERT_TRUE(app->Update());
    }
    Testing::FakeJoystick* pad = nullptr;
};

TEST_F(TrackerJoystickTest, ButtonsRecordClearCycleAndJumpAtTheCursorRow)
{
    root->Pause();
    // Column 0 has linear keys 0 at time 0 and 4 at time 64, column 1 a step key inside row 2 at
    // 36, column 2 none.
    block->GetPattern(0)->SetKey(SyncKey{Utils::Studio::InterpolationLinear, 0.0f, 0.0f, 0});
    block->GetPattern(0)->SetKey(SyncKey{Utils::Studio::InterpolationLinear, 4.0f, 4.0f, 64});
    block->GetPattern(1)->SetKey(SyncKey{Utils::Studio::InterpolationStep, 9.0f, 9.0f, 36});
    root->SetTimeQticks(BlockStart + 32 + 5);  // row 2

    // Button 0 records at row 2's time 32 into all three columns: column 0's linear curve gives 0
    // + (4 - 0) * 32 / 64 = 2; column 1 takes 9 and loses its key at 36; column 2, with no keys,
    // gets 0.
    Push(0);
    EXPECT_EQ(root->GetHistory()->GetUndoCount(), 1) << "a press records into every track in one step";
    root->Undo();
    EXPECT_EQ(KeyAt(0, 32), std::nullopt);
    EXPECT_EQ(KeyAt(1, 36)->rightValue, 9.0f);
    root->Redo();
    EXPECT_EQ(KeyAt(0, 32), (SyncKey{Utils::Studio::InterpolationLinear, 2.0f, 2.0f, 32})) << "the curve's value, the earlier key's interpolation";
    EXPECT_EQ(KeyAt(1, 32), (SyncKey{Utils::Studio::InterpolationCosine, 9.0f, 9.0f, 32})) << "value before the row's inner key, cosine without an earlier key";
    EXPECT_EQ(KeyAt(1, 36), std::nullopt) << "the row's inner keys go";
    EXPECT_EQ(KeyAt(2, 32), (SyncKey{Utils::Studio::InterpolationCosine, 0.0f, 0.0f, 32}));
    EXPECT_STREQ(tracker->GetCell(0, 2)->GetTextBox()->GetText().CStr(), "2") << "the grid shows the new keys";

    // Button 2 steps column 0's recorded key, which starts linear, through cosine, step and back
    // to linear.
    const int cycle[] = {Utils::Studio::InterpolationCosine, Utils::Studio::InterpolationStep, Utils::Studio::InterpolationLinear};
    for (int want : cycle) {
        Push(2);
        EXPECT_EQ(KeyAt(0, 32)->interpolation, want);
    }
    Push(3);
    EXPECT_TRUE(tracker->IsRightOnly());

    // Button 4 jumps back to the latest key before row 2, column 0's at 0; button 5 then finds the
    // earliest key after row 0, the recorded one at 32.
    Push(4);
    EXPECT_NEAR(root->GetTimeQticks(), BlockStart + 0.0, 1e-6) << "the latest key before the row";
    Push(5);
    EXPECT_NEAR(root->GetTimeQticks(), BlockStart + 32.0, 1e-6) << "the earliest key after row 0";
    // Button 1 clears row 2 in every column.
    Push(1);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(KeyAt(column, 32), std::nullopt) << column;
    // From 32 the next key is column 0's at 64; with none after it, the second press goes to the
    // block's end, 64 + 512 = 576.
    Push(5);
    Push(5);
    EXPECT_NEAR(root->GetTimeQticks(), BlockStart + double(BlockLength), 1e-6) << "no later key: the block's end";
}

TEST_F(TrackerJoystickTest, TheStickFliesTheCameraOfTheRowIntoItsColumns)
{
    // Seven probes under "rig" are requested so the track group made from "rig" has the columns up
    // to 6 that the cases use; the new block starts at 0, so row 1 is time 16.
    Utils::ProbeProxy* probes = Utils::ProbeProxy::GetGlobal();
    for (const char* leaf : {"Position.x", "Position.y", "Position.z", "Turn", "Roll", "Pitch", "Fov"})
        probes->GetProbe((std::string("rig.") + leaf).c_str());
    Utils::Studio::SyncData* sync = root->GetSyncData();
    Utils::Studio::TrackGroup* group = sync->GetTrackGroup(Utils::Studio::ProbeBrowser::CreateTrackGroup(root, probes->GetProbe("rig")));
    Block* camera = sync->GetBlock(sync->CreateBlock(0, 256, group));
    tracker->EditBlock(camera);
    root->Pause();
    root->SetTimeQticks(16);  // row 1
    // Column 6 starts at 45 so the field-of-view case has a value to lower.
    tracker->SetCellValue(6, 1, 45.0f);

    // Each case sets one axis, and may hold one button, for a single frame and expects its column
    // to change by the rate times the frame time; the last case stays inside the dead zone and
    // expects no change.
    struct Case {
        int axis;
        float value;
        int held;  // button held, or -1
        int column;
        double perSecond;  // change of the column per second of frame time
    } cases[] = {
        {1, -1.0f, -1, 0, 0.421875 * 500.0},   // stick forward: along +x
        {0, 1.0f, -1, 1, -0.421875 * 500.0},   // right: towards -y
        {1, -1.0f, 9, 2, 0.421875 * 500.0},    // with button 9: up
        {3, 1.0f, -1, 3, 0.421875 * 360.0},    // turn
        {3, 1.0f, 8, 4, 0.421875 * 360.0},     // with button 8: roll
        {4, 1.0f, -1, 5, -0.421875 * 360.0},   // pitch
        {4, -1.0f, 8, 6, -0.421875 * 120.0},   // with button 8: field of view
        {0, 0.25f, -1, 0, 0.0},                // inside the dead zone
    };
    for (const Case& c : cases) {
        // Columns 0 to 2 are reset every case so the moves start from 0.
        tracker->SetCellValue(0, 1, 0.0f);
        tracker->SetCellValue(1, 1, 0.0f);
        tracker->SetCellValue(2, 1, 0.0f);
        // An empty cell counts as 0.
        const float before = tracker->GetCellValue(c.column, 1).value_or(0.0f);
        pad->axes[c.axis] = c.value;
        if (c.held >= 0)
            pad->buttons[c.held] = true;
        ASSERT_TRUE(app->Update());
        // The frame time is read after the pass that sees the stick and before the frame that
        // applies it.
        const double frameTime = app->GetFrameTime();
        root->Frame();
        pad->axes[c.axis] = 0.0f;
        if (c.held >= 0)
            pad->buttons[c.held] = false;
        EXPECT_NEAR(tracker->GetCellValue(c.column, 1).value_or(0.0f) - before, c.perSecond * frameTime, 1e-3)
            << "axis " << c.axis << " column " << c.column;
    }

    // A flight over several frames is one step.
    const int steps = root->GetHistory()->GetUndoCount();
    // Stick held forward over three frames and released in a fourth adds one history step in all.
    pad->axes[1] = -1.0f;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(app->Update());
        root->Frame();
    }
    pad->axes[1] = 0.0f;
    ASSERT_TRUE(app->Update());
    root->Frame();
    EXPECT_GT(tracker->GetCellValue(0, 1).value_or(0.0f), 0.0f);
    EXPECT_EQ(root->GetHistory()->GetUndoCount(), steps + 1);
    root->Undo();
    // Undo takes column 0 back to the 0 set before the flight; the -1 fallback tells a missing key
    // apart from a 0.
    EXPECT_EQ(tracker->GetCellValue(0, 1).value_or(-1.0f), 0.0f);
}

}  // namespace studio_tracker_test
