// The default skin and its widgets over the recording blitter, with the GUI clock set by hand:
// built-in bitmap bytes, nine-segment quads, labels, the button's pulse and clicks, slider,
// gauge and scroll bar values and layout.

#include "utils/gui/DefaultSkin.h"

#include "core/Exception.h"
#include "support/GuiFixtures.h"
#include "utils/gui/Button.h"
#include "utils/gui/DefaultButton.h"
#include "utils/gui/DefaultGauge.h"
#include "utils/gui/DefaultScrollBar.h"
#include "utils/gui/DefaultSlider.h"
#include "utils/gui/Image.h"
#include "utils/gui/Label.h"
#include "utils/gui/Panel.h"
#include "utils/gui/Rectangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::GUI;
using Nimbrel::Testing::MouseDown;
using Nimbrel::Testing::MouseMove;
using Nimbrel::Testing::MouseUp;

namespace default_skin_test {

// Fixture for the default skin tests; root, blitter, face, DrawFrame, Send and Click come from
// GuiTest, since nothing here declares them, and the skin draws through that same recording
// blitter.
class DefaultSkinTest : public Testing::GuiTest {
protected:
    // The quads the blitter holds for a group, as (x, y, width, height).
    static std::vector<std::vector<int>> Rects(const Testing::RecordingBlitter::Group* group)
    {
        // Only the geometry is kept, so these comparisons ignore color, bitmap and clipping, and
        // the expected lists must follow the group's own quad order.
        std::vector<std::vector<int>> rects;
        for (const Draw2D::Quad& q : group->quads)
            rects.push_back({q.x, q.y, q.width, q.height});
        return rects;
    }
    // Returns the newest group, so it describes whatever the latest DrawFrame built or rebuilt.
    Testing::RecordingBlitter::Group* LastGroup() { return blitter->Groups().back(); }
    int CountLog(const std::string& prefix)
    {
        // rfind(prefix, 0) can only match at position 0, so this counts the log entries that start
        // with the prefix, such as every CreateQuads or SetQuads call.
        return static_cast<int>(std::count_if(blitter->log.begin(), blitter->log.end(),
                                              [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }

    // The skin is built in a member initializer, which runs after the GuiTest base is constructed,
    // so the blitter it is given already exists.
    Managed<DefaultSkin> skin{new DefaultSkin(blitter.Get())};
};

std::vector<int> Bytes(const Bitmap2D* bitmap)
{
    // The raw bytes are copied into ints, so a mismatch prints as numbers and the vectors compare
    // element by element.
    return std::vector<int>(bitmap->GetData(), bitmap->GetData() + bitmap->GetDataSize());
}

TEST_F(DefaultSkinTest, BuiltInBitmapsHoldTheirPixelsInStoredOrder)
{
    // The 16 bytes are four R8G8B8A8 pixels, compared in the order they are stored.
    EXPECT_EQ(Bytes(skin->GetFrameSegment(0)),
              (std::vector<int>{182, 182, 182, 191, 210, 210, 210, 255, 182, 182, 182, 79, 182, 182, 182, 191}));
    // Segment 3 is checked only by its size: 2 wide and 4 tall.
    EXPECT_EQ(skin->GetFrameSegment(3)->GetSize(), Math::Vector2t<int>(2, 4));
    EXPECT_EQ(Bytes(skin->GetFrameSegment(4)),
              (std::vector<int>{239, 239, 239, 191, 218, 218, 218, 255, 194, 194, 194, 255, 182, 182, 182, 191}));
    EXPECT_EQ(Bytes(skin->GetFrameSegment(8)),
              (std::vector<int>{239, 239, 239, 191, 239, 239, 239, 79, 210, 210, 210, 255, 239, 239, 239, 191}));
    // The shadow segments differ in size: 8, 4 and 16 bytes are 2, 1 and 4 pixels.
    EXPECT_EQ(Bytes(skin->GetShadowSegment(3)), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 255}));
    EXPECT_EQ(Bytes(skin->GetShadowSegment(4)), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Bytes(skin->GetShadowSegment(6)), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}));
    // Every frame and shadow segment is checked to be R8G8B8A8, so the 4 bytes per pixel assumed
    // by the offsets below hold for all of them.
    for (int i = 0; i < DefaultSkin::SegmentCount; ++i) {
        EXPECT_EQ(skin->GetFrameSegment(i)->GetPixelFormat(), Graphics::PixelFormatR8G8B8A8);
        EXPECT_EQ(skin->GetShadowSegment(i)->GetPixelFormat(), Graphics::PixelFormatR8G8B8A8);
    }

    // The icon: a white ring, transparent pixels all zero. Row 3 and the first row:
    const Bitmap2D* icon = skin->GetIconBitmap();
    ASSERT_EQ(icon->GetSize(), Math::Vector2t<int>(8, 8));
    const std::vector<int> icon_ = Bytes(icon);
    // One row of 8 pixels takes 32 bytes, so the first 16 bytes are the first four pixels of row
    // 0.
    EXPECT_EQ(std::vector<int>(icon_.begin(), icon_.begin() + 16),
              (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 127}));
    std::vector<int> row3Alpha;
    for (int x = 0; x < 8; ++x)
        row3Alpha.push_back(icon_[(3 * 8 + x) * 4 + 3]);
    EXPECT_EQ(row3Alpha, (std::vector<int>{127, 255, 127, 0, 0, 127, 255, 127}));
    // Offset (3 * 8 + 1) * 4 = 100 is the red byte of that same pixel.
    EXPECT_EQ(icon_[(3 * 8 + 1) * 4], 255);

    const Bitmap2D* arrow = skin->GetArrowBitmap();
    // The arrow is 9 rows tall, so row 4 is its middle row.
    ASSERT_EQ(arrow->GetSize(), Math::Vector2t<int>(8, 9));
    const std::vector<int> arrow_ = Bytes(arrow);
    std::vector<int> middle;
    for (int x = 0; x < 8; ++x)
        middle.push_back(arrow_[(4 * 8 + x) * 4 + 3]);
    EXPECT_EQ(middle, (std::vector<int>{0, 50, 50, 50, 50, 50, 50, 0}));
    // Steps one pixel at a time; a zero sum of the first three bytes means every color channel is
    // zero, whatever the alpha.
    for (size_t i = 0; i < arrow_.size(); i += 4)
        EXPECT_EQ(arrow_[i] + arrow_[i + 1] + arrow_[i + 2], 0);
}

TEST_F(DefaultSkinTest, PanelCutsItsRectangleIntoNineCellsByItsBorders)
{
    // The holder sits at screen 5,5 and is 300 by 300 with clipping on, so its clip rectangle runs
    // from 5 to 305.
    Widget* holder = Testing::AddTo<Widget>(root.Get(), nullptr);
    holder->SetPosition(5, 5);
    holder->SetSize(300, 300);
    holder->SetClipping(true);
    Panel* panel = skin->CreatePanel();
    holder->AddChild(panel);
    // Inside the holder, the panel's screen origin is 5+5, 5+15 = 10,20; being 50 by 30, it ends
    // at 60,50.
    panel->SetPosition(5, 15);
    panel->SetSize(50, 30);
    panel->SetColor(Color(1, 2, 3, 4));
    DrawFrame();
    // With borders of 2, the middle column is 50-2-2 = 46 wide and starts at 12, the right column
    // starts at 10+50-2 = 58, and the middle row is 30-4 = 26 tall.
    const std::vector<std::vector<int>> plain = {
        {10, 20, 2, 2},  {12, 20, 46, 2},  {58, 20, 2, 2},  {10, 22, 2, 26}, {12, 22, 46, 26},
        {58, 22, 2, 26}, {10, 48, 2, 2},   {12, 48, 46, 2}, {58, 48, 2, 2},
    };
    EXPECT_EQ(Rects(LastGroup()), plain);
    // Every one of the nine cells carries the panel's color and the holder's clip.
    for (const Draw2D::Quad& q : LastGroup()->quads) {
        EXPECT_EQ(q.color, Draw2D::PackColor(1, 2, 3, 4));
        EXPECT_EQ((std::vector<int>{q.clipLeft, q.clipTop, q.clipRight, q.clipBottom}),
                  (std::vector<int>{5, 5, 305, 305}));  // the parent's clip rectangle
    }

    Panel* shadow = skin->CreateShadowPanel();
    root->AddChild(shadow);
    shadow->SetSize(40, 30);
    DrawFrame();
    // The shadow's borders are 10: at the root origin and 40 by 30, its middle cells are 40-20 =
    // 20 wide and 30-20 = 10 tall.
    const std::vector<std::vector<int>> wide = {
        {0, 0, 10, 10},  {10, 0, 20, 10},  {30, 0, 10, 10},  {0, 10, 10, 10}, {10, 10, 20, 10},
        {30, 10, 10, 10}, {0, 20, 10, 10}, {10, 20, 20, 10}, {30, 20, 10, 10},
    };
    EXPECT_EQ(Rects(LastGroup()), wide);

    // A later build rewrites the same group.
    const size_t groups = blitter->Groups().size();
    shadow->SetSize(60, 30);
    DrawFrame();
    // The resize rebuilds the existing group instead of adding one, so the group count is
    // unchanged.
    EXPECT_EQ(blitter->Groups().size(), groups);
    // Quad 2 is the top-right corner, now at 60 - 10 = 50.
    EXPECT_EQ(LastGroup()->quads[2].x, 50);
}

TEST_F(DefaultSkinTest, PanelWithoutEverySegmentRefusesToDraw)
{
    // A bare Panel with only one segment set, unlike a skin-made panel.
    Panel* panel = Testing::AddTo<Panel>(root.Get(), blitter.Get());
    panel->SetSegment(0, skin->GetFrameSegment(0));
    // Begin and End are called by hand around Frame, rather than through DrawFrame, so the throw
    // can be caught and End still runs after it.
    blitter->Begin();
    try {
        root->Frame();
        // Reached only if Frame returns without throwing.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.GetMessage().CStr(), "GUI::Panel::Build(): All segment bitmaps not set");
    }
    blitter->End();
}

TEST_F(DefaultSkinTest, ImageAndRectangleFillTheirRectangleWithTheirBitmap)
{
    Image* icon = skin->CreateIcon();
    root->AddChild(icon);
    icon->SetPosition(30, 40);
    // CreateIcon sizes the image to its 8x8 bitmap.
    EXPECT_EQ(icon->GetSize(), Point(8, 8));
    Rectangle* rect = Testing::AddTo<Rectangle>(root.Get(), blitter.Get());
    rect->SetSize(20, 3);
    rect->SetColor(Color(10, 20, 30, 40));
    Image* blank = Testing::AddTo<Image>(root.Get(), blitter.Get());
    DrawFrame();
    const std::vector<Draw2D::Quad> drawn = blitter->DrawnQuads();
    // Quads arrive in the order the widgets were added: the icon first, then the rectangle.
    ASSERT_EQ(drawn.size(), 2u);  // the image without a bitmap draws nothing
    EXPECT_EQ((std::vector<int>{drawn[0].x, drawn[0].y, drawn[0].width, drawn[0].height}),
              (std::vector<int>{30, 40, 8, 8}));
    // The icon's quad is textured by a bitmap that the blitter holds pinned once.
    EXPECT_EQ(blitter->Pins(drawn[0].bitmap), 1);
    // The rectangle is untextured: bitmap 0 and only its color.
    EXPECT_EQ(drawn[1].bitmap, 0);
    EXPECT_EQ(drawn[1].color, Draw2D::PackColor(10, 20, 30, 40));
    (void)blank;
}

TEST_F(DefaultSkinTest, LabelAlignsItsTextAndRebuildsOnlyOnChange)
{
    // With 'W' set to advance 10, "WWWW" measures 40 wide.
    face->SetAdvance('W', 10);
    Label* label = Testing::AddTo<Label>(root.Get(), blitter.Get(), "WWWW");
    label->SetPosition(100, 50);
    // The label keeps its default 100 by 15 box, separate from the 40 by 13 text inside it.
    EXPECT_EQ(label->GetSize(), Point(100, 15));
    EXPECT_EQ(label->GetTextSize(), Point(40, 13));
    label->SetAlignment(1, 1);
    DrawFrame();
    std::vector<Draw2D::Quad> drawn = blitter->DrawnQuads();
    ASSERT_EQ(drawn.size(), 4u);
    // Centered horizontally: 100 + (100 - 40) / 2 = 130.
    EXPECT_EQ(drawn[0].x, 100 + 30);
    EXPECT_EQ(blitter->DrawnText(), "WWWW");

    const int builds = CountLog("CreateQuads");
    const int layouts = CountLog("SetQuads");
    label->SetText("WWWW");
    DrawFrame();
    // Setting text equal to the current text triggers no new layout.
    EXPECT_EQ(CountLog("SetQuads"), layouts);
    label->SetText("W\x01");  // a control code shows as "?"; laid out again in the same quads
    DrawFrame();
    // Both strings are two glyphs long, so the quads already created are laid out again instead of
    // new ones being created.
    EXPECT_EQ(CountLog("SetQuads"), layouts + 1);
    EXPECT_EQ(CountLog("CreateQuads"), builds);
    EXPECT_EQ(blitter->DrawnText(), "W?");
    label->SetText("WW");
    label->FitToText();
    // FitToText shrinks the box to the text: 2 * 10 wide and 13 tall.
    EXPECT_EQ(label->GetSize(), Point(20, 13));
}

TEST_F(DefaultSkinTest, HoveredButtonPulsesWithinItsAlphaRangeAndFadesWhenLeft)
{
    Button* button = skin->CreateButton();
    root->AddChild(button);
    button->SetPosition(10, 10);
    // A skin button defaults to 100 by 25.
    EXPECT_EQ(button->GetSize(), Point(100, 25));
    Panel* panel = static_cast<DefaultButton*>(button)->GetPanel();

    // The hover starts at clock 2.0, and the pulse phase t is measured from it.
    Testing::GuiTestTime() = 2.0;
    Send(MouseMove(20, 20));
    // Worked value: at t = 1.0, sin 4 is about -0.757, so a is 0.243, int(12.16) = 12 and the
    // alpha is 243; at t = 0, a is 1 and the alpha is 205.
    for (double t = 0.0; t < 3.2; t += 0.05) {
        Testing::GuiTestTime() = 2.0 + t;
        DrawFrame();
        const double a = std::min(std::sin(4.0 * t) + 1.0, 1.0);
        EXPECT_EQ(panel->GetColor().alpha, 255 - static_cast<int>(a * 50)) << t;
        // Since a is capped at 1, the alpha never drops below 255 - 50.
        EXPECT_GE(panel->GetColor().alpha, 205);
    }
    // Going back to 2.1 makes t = 0.1, the last hovered frame, which the fade below starts from.
    Testing::GuiTestTime() = 2.1;
    DrawFrame();
    EXPECT_EQ(panel->GetColor().alpha, 205);  // sin(0.4) + 1 is above 1

    Send(MouseMove(300, 300));  // the pointer leaves
    Testing::GuiTestTime() = 2.2;
    DrawFrame();
    // The pulse of the last hovered frame (t = 0.1) fades over a quarter second: 60 % left.
    EXPECT_EQ(panel->GetColor().alpha, 255 - static_cast<int>(std::min((std::sin(0.4) + 1.0) * 0.6, 1.0) * 50));
    Testing::GuiTestTime() = 2.36;
    DrawFrame();
    // At 2.36, 0.26 s have passed since 2.1, past the quarter second, so the fade is complete.
    EXPECT_EQ(panel->GetColor().alpha, 255);

    // Held down, the panel is opaque.
    Send(MouseMove(20, 20));
    Send(MouseDown(20, 20));
    Testing::GuiTestTime() = 4.0;
    DrawFrame();
    // While the button is pressed, the clock has no effect on the alpha.
    EXPECT_EQ(panel->GetColor().alpha, 255);
    Send(MouseUp(20, 20));
}

TEST_F(DefaultSkinTest, ButtonClickReachesTheOwnerAsAClickOnTheButton)
{
    // A local owner that records the sender of every OnClick it receives.
    struct Owner : Widget {
        explicit Owner(Draw2D::Blitter* painter) : Widget(painter) {}
        void OnClick(Widget* sender, const Input::MouseEvent&) override { senders.push_back(sender); }
        std::vector<Widget*> senders;
    };
    Owner* owner = Testing::AddTo<Owner>(root.Get(), blitter.Get());
    owner->SetSize(400, 400);
    Button* button = skin->CreateButton();
    owner->AddChild(button);
    button->SetText("OK");
    EXPECT_EQ(static_cast<DefaultButton*>(button)->GetLabel()->GetText(), "OK");
    Click(50, 12);  // on the label, which covers the button
    // The owner hears one click, and the sender is the button, not the label that was hit.
    EXPECT_EQ(owner->senders, (std::vector<Widget*>{button}));
    EXPECT_TRUE(button->WasClicked());
    // WasClicked reports a click once and then reads false until the next click.
    EXPECT_FALSE(button->WasClicked());
}

TEST_F(DefaultSkinTest, SliderPlacesItsKnobByValueAndDragsOneStepPerPixel)
{
    DefaultSlider* slider = static_cast<DefaultSlider*>(skin->CreateSlider());
    root->AddChild(slider);
    // A skin slider defaults to 150 by 20, with a 10 by 18 knob one pixel in from the top.
    EXPECT_EQ(slider->GetSize(), Point(150, 20));
    slider->SetValue(50);
    DrawFrame();
    EXPECT_EQ(slider->GetKnob()->GetPosition(), Point(75, 1));
    EXPECT_EQ(slider->GetKnob()->GetSize(), Point(10, 18));

    // The press at x 78 falls on the knob, which spans 75 to 85.
    Send(MouseDown(78, 10));
    Send(MouseMove(83, 10, Input::MouseButtonLeft));
    Send(MouseMove(88, 40, Input::MouseButtonLeft));  // off the slider: the drag goes on
    // Two moves of 5 pixels each make 10 pixels, so 10 steps: 50 + 10 = 60.
    EXPECT_FLOAT_EQ(slider->GetValue(), 60.0f);
    Send(MouseUp(88, 40));
    Send(MouseMove(120, 10));
    // After the release, moving the pointer no longer changes the value.
    EXPECT_FLOAT_EQ(slider->GetValue(), 60.0f);

    slider->SetValue(20);
    slider->SetMinimum(50);
    // Raising the minimum above the value pulls the value up to the new minimum.
    EXPECT_FLOAT_EQ(slider->GetValue(), 50.0f);
    slider->SetMinimum(0);
    slider->SetValue(20);
    slider->SetMaximum(10);
    // Lowering the maximum below the value pulls the value down to it.
    EXPECT_FLOAT_EQ(slider->GetValue(), 10.0f);
    slider->SetMinimum(30);  // the limits cross: the minimum wins
    EXPECT_FLOAT_EQ(slider->GetValue(), 30.0f);

    slider->SetMinimum(5);
    // Both limits at 5 leave an empty range.
    slider->SetMaximum(5);
    DrawFrame();
    EXPECT_EQ(slider->GetKnob()->GetPosition(), Point(1, 1));  // an empty range has fraction 0
}

TEST_F(DefaultSkinTest, GaugeBarIsTheValuesShareOfTheWidth)
{
    DefaultGauge* gauge = static_cast<DefaultGauge*>(skin->CreateGauge());
    root->AddChild(gauge);
    // A full value gives 148, so each width is 148 times (value - minimum) / (maximum - minimum),
    // truncated: 25 gives 37, and 0 in -50..50 gives 74; an empty range and NaN both give 0.
    const struct {
        float minimum, maximum, value;
        int width;
    } cases[] = {{0, 100, 25, 37}, {0, 100, 100, 148}, {0, 100, 0, 0}, {-50, 50, 0, 74}, {3, 3, 3, 0},
                 {0, 100, std::nanf(""), 0}};
    for (const auto& c : cases) {
        gauge->SetMinimum(c.minimum);
        gauge->SetMaximum(c.maximum);
        gauge->SetValue(c.value);
        DrawFrame();
        EXPECT_EQ(gauge->GetBar()->GetSize(), Point(c.width, 18)) << c.minimum << " " << c.maximum << " " << c.value;
    }
    gauge->SetBarColor(Color(1, 2, 3, 255));
    // The color set on the gauge is read back unchanged from the bar.
    EXPECT_EQ(gauge->GetBar()->GetColor(), Color(1, 2, 3, 255));
}

TEST_F(DefaultSkinTest, ScrollBarPositionsReadBackClampedAndExactOverLongRanges)
{
    ScrollBar* bar = skin->CreateScrollBar();
    root->AddChild(bar);
    // A range below 1 reads back as 1, and a position is clamped to 0..range-1: 15 in a range of
    // 10 reads 9, and -3 reads 0. 16777217 is 2^24 + 1, beyond which a float cannot hold every
    // integer, yet the readback must still be exact.
    const struct {
        int range, set, expected;
    } cases[] = {
        {0, 5, 0},  {-5, 3, 0},  {1, 0, 0},         {10, 15, 9},       {10, -3, 0},
        {10, 4, 4}, {10, 0, 0},  {10, 9, 9},        {16777217, 16777215, 16777215},
        {2000000000, 1999999998, 1999999998},
    };
    for (const auto& c : cases) {
        bar->SetRange(c.range);
        EXPECT_EQ(bar->GetRange(), std::max(c.range, 1));
        bar->SetScrollPosition(c.set);
        EXPECT_EQ(bar->GetScrollPosition(), c.expected) << c.range << " " << c.set;
    }
}

TEST_F(DefaultSkinTest, ScrollBarKnobShowsThePageAndDragsAlongTheTrack)
{
    DefaultScrollBar* bar = static_cast<DefaultScrollBar*>(skin->CreateScrollBar());
    root->AddChild(bar);
    // The knob sits 2 pixels in on each side, so it is 10-4 = 6 wide and runs along a track 104-4
    // tall.
    bar->SetSize(10, 104);  // a track of 100 pixels
    bar->SetRange(301);
    bar->SetPageSize(100);  // a quarter of the content: a knob of 25
    DrawFrame();
    EXPECT_EQ(bar->GetKnob()->GetPosition(), Point(2, 2));
    EXPECT_EQ(bar->GetKnob()->GetSize(), Point(6, 25));

    // Dragged by 30 pixels of its 75 of travel: 40 % of the range.
    Send(MouseDown(5, 10));
    Send(MouseMove(5, 40, Input::MouseButtonLeft));
    Send(MouseMove(200, 40, Input::MouseButtonLeft));  // off the bar sideways: still dragging
    DrawFrame();
    EXPECT_EQ(bar->GetKnob()->GetPosition(), Point(2, 32));
    // Traced: 30 / (100 - 25) = 0.4, and 0.4 * 300 = 120; the knob moves to 2 + 30 = 32.
    EXPECT_EQ(bar->GetScrollPosition(), 120);
    Send(MouseMove(5, 500, Input::MouseButtonLeft));  // past the end: the knob stops
    // The position is clamped to range - 1 = 300.
    EXPECT_EQ(bar->GetScrollPosition(), 300);
    Send(MouseUp(5, 500));

    // A position set is shown at its place after the next layout.
    bar->SetScrollPosition(149);
    bar->SetSize(10, 204);
    DrawFrame();
    // Traced: a 200-pixel track gives a knob of max(50, 8) = 50 and a travel of 150; int(150 *
    // 150.0 / 301.0) = 74, so the knob sits at y 76.
    const int travel = 200 - std::max(100 * 200 / 400, 8);
    EXPECT_EQ(bar->GetKnob()->GetPosition(), Point(2, 2 + static_cast<int>(travel * 150.0 / 301.0)));

    // A knob that fills its track has nowhere to go.
    bar->SetRange(1);
    DrawFrame();
    Send(MouseDown(5, 10));
    Send(MouseMove(5, 60, Input::MouseButtonLeft));
    EXPECT_EQ(bar->GetScrollPosition(), 0);
    Send(MouseUp(5, 60));
}

}  // namespace default_skin_test
