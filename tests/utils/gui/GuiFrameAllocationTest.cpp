// A steady frame of a window full of widgets allocates nothing, pulsing button and blinking
// caret included: the tree drawn by the device blitter over the fake device.

#include "support/AllocationWatch.h"
#include "support/FakeDevice.h"
#include "support/GuiFixtures.h"
#include "utils/draw2d/GraphicsDeviceBlitter.h"
#include "utils/gui/Applet.h"
#include "utils/gui/Button.h"
#include "utils/gui/DefaultSkin.h"
#include "utils/gui/Gauge.h"
#include "utils/gui/Label.h"
#include "utils/gui/ListBox.h"
#include "utils/gui/Menu.h"
#include "utils/gui/MenuItem.h"
#include "utils/gui/Panel.h"
#include "utils/gui/ScrollBar.h"
#include "utils/gui/Slider.h"
#include "utils/gui/Table.h"
#include "utils/gui/TextBox.h"
#include "utils/gui/TreeWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::GUI;
using Nimbrel::Testing::MouseMove;

namespace gui_frame_allocation_test {

// Builds a window holding each kind of widget here, runs warm-up frames, then counts heap
// allocations across 20 timed frames.
TEST(GuiFrameAllocation, ASteadyFrameOfAWindowFullOfWidgetsAllocatesNothing)
{
    // Skipped before any widget is made: a skip halfway would leave them to the next test.
    if (!Testing::AllocationWatch::Available())
        GTEST_SKIP() << "no allocation hooks without AddressSanitizer";
    Testing::GuiTestTime() = 0.0;
    // The GUI clock reads GuiTestTime, so each frame can be drawn at a chosen time; it is reset to
    // nullptr at the end.
    SetTimeSource([] { return Testing::GuiTestTime(); });
    // Compared after Collect, this shows that every widget made below is freed.
    const int widgetsBefore = Widget::GetWidgetCount();
    Managed<Testing::FakeDevice> device(new Testing::FakeDevice());
    Managed<Draw2D::GraphicsDeviceBlitter> blitter(new Draw2D::GraphicsDeviceBlitter(device.Get(), 2000));
    Managed<Typography::FontFace> face = Testing::MonospaceFace();
    {
        Managed<DefaultSkin> skin(new DefaultSkin(blitter.Get()));
        Managed<Widget> root(new Widget(blitter.Get()));
        root->SetSize(800, 600);
        root->SetFont(FontResource(face.Get()));
        Applet* applet = new Applet(skin.Get());
        root->AddChild(applet);
        applet->SetSize(600, 500);
        Button* button = skin->CreateButton();
        applet->AddChild(button);
        button->SetPosition(10, 10);
        int y = 50;
        for (Widget* widget : {static_cast<Widget*>(skin->CreateSlider()), static_cast<Widget*>(skin->CreateGauge()),
                               static_cast<Widget*>(skin->CreateScrollBar())}) {
            applet->AddChild(widget);
            // The prefix += makes the three widgets sit at y 75, 100 and 125.
            widget->SetPosition(200, y += 25);
            widget->SetSize(150, 20);
        }
        ListBox* list = new ListBox(skin.Get());
        applet->AddChild(list);
        list->SetPosition(10, 100);
        for (int i = 0; i < 20; ++i)
            list->AddItem(String("item ") + String(i));
        TreeWidget* tree = new TreeWidget(skin.Get(), "tree");
        applet->AddChild(tree);
        tree->SetPosition(200, 100);
        tree->AddChild(new TreeWidget(skin.Get(), "node"));
        tree->SetExpanded(true);
        Table* table = new Table(blitter.Get(), 3, 3);
        applet->AddChild(table);
        table->SetPosition(400, 100);
        Menu* menu = new Menu(skin.Get(), root.Get(), nullptr);
        menu->AddItem("File")->GetSubMenu()->AddItem("New");
        menu->SetPosition(650, 10);
        menu->Show();
        TextBox* text = new TextBox(blitter.Get());
        applet->AddChild(text);
        text->SetPosition(300, 300);
        text->SetText("caret");
        // With the text box active, its caret blinks as the frames advance.
        text->Activate();
        // A label whose text changes every frame, as a probe's value does, longer and shorter.
        Label* reading = new Label(blitter.Get());
        applet->AddChild(reading);
        reading->SetPosition(300, 350);

        const Point over = button->GetScreenPosition() + Point(50, 12);
        // The point 50,12 is inside the 100 by 25 button, so it stays hovered and pulses through
        // the counted frames.
        root->HandleMouse(over, MouseMove(over.x, over.y));
        // Recording is turned off, so the fake device's own draw log adds no allocations to the
        // count.
        device->recording = false;
        auto frame = [&](double time) {
            Testing::GuiTestTime() = time;
            device->draws.clear();
            char value[32];
            // "%g" of the time in milliseconds gives text of varying length (0.01, 100.01, 1070,
            // ...); snprintf fills the stack buffer and returns the length passed on.
            const int length = std::snprintf(value, sizeof(value), "%g", time * 1000.0);
            reading->SetText(value, length);
            // Begin, Frame, End and Draw run in that order on every frame.
            blitter->Begin();
            root->Frame();
            blitter->End();
            blitter->Draw();
        };
        for (int warm = 0; warm < 3; ++warm)
            frame(0.1 * warm + 1.0e-5);
        // Child 0 of the skin button is taken to be its panel, whose alpha shows the pulse.
        Panel* buttonPanel = static_cast<Panel*>(button->GetChild(0));
        uint8_t alphas[20] = {};
        {
            Testing::AllocationWatch allocations;
            for (int i = 0; i < 20; ++i) {
                // The 20 frames are 0.07 s apart and span 1.0 to 2.33 s.
                frame(1.0 + 0.07 * i);
                alphas[i] = buttonPanel->GetColor().alpha;
            }
            EXPECT_EQ(allocations.AllocationCount(), 0u);
        }
        // The frames did animate: the hovered button pulsed.
        EXPECT_GT(*std::max_element(alphas, alphas + 20), *std::min_element(alphas, alphas + 20));
        EXPECT_TRUE(text->IsActive());
        root->Close();
        root.Detach();
    }
    Widget::Collect();
    // Once collected, the widget count returns to its value from before the test.
    EXPECT_EQ(Widget::GetWidgetCount(), widgetsBefore);
    SetTimeSource(nullptr);
}

TEST(GuiFrameAllocation, ANewFontLaysOutHiddenTextAtOnceSoShowingItLaterAllocatesNothing)
{
    if (!Testing::AllocationWatch::Available())
        GTEST_SKIP() << "no allocation hooks without AddressSanitizer";
    Managed<Testing::FakeDevice> device(new Testing::FakeDevice());
    device->recording = false;  // the fake device's log of draws is not the GUI's
    Managed<Draw2D::GraphicsDeviceBlitter> blitter(new Draw2D::GraphicsDeviceBlitter(device.Get(), 2000));
    Managed<Typography::FontFace> before = Testing::MonospaceFace();
    Managed<Typography::FontFace> after = Testing::MonospaceFace();
    // The face's reference count before any widget holds it, which the reload must restore.
    const int unheld = before->GetRefCount();
    {
        Managed<Widget> root(new Widget(blitter.Get()));
        root->SetSize(400, 300);
        root->SetFont(FontResource(before.Get()));
        Widget* panel = new Widget(blitter.Get());
        root->AddChild(panel);
        panel->SetSize(300, 200);
        Label* label = new Label(blitter.Get(), "12.5");
        panel->AddChild(label);
        TextBox* box = new TextBox(blitter.Get());
        panel->AddChild(box);
        box->SetPosition(0, 20);
        box->SetText("0.25");
        auto frame = [&] {
            device->draws.clear();
            blitter->Begin();
            root->Frame();
            blitter->End();
            blitter->Draw();
        };
        frame();
        panel->SetVisible(false);
        // The second frame is drawn with the panel hidden, so the label and box are not shown.
        frame();
        // A reloaded font: the hidden label and box let go of the old face at once.
        root->SetFont(FontResource(after.Get()));
        blitter->ReleaseUnpinned();
        // The old face is released even though the widgets are hidden and have not drawn since the
        // font changed.
        EXPECT_EQ(before->GetRefCount(), unheld);
        frame();  // the frame of the reload, which lays the atlas out anew
        {
            Testing::AllocationWatch allocations;
            panel->SetVisible(true);
            label->SetText("7.25", 4);
            box->SetText("1.5", 3);
            frame();
            // The text laid out while hidden lets showing it and changing to short strings of
            // known length pass without a single allocation.
            EXPECT_EQ(allocations.AllocationCount(), 0u);
        }
        EXPECT_EQ(label->GetText(), "7.25");
        root->Close();
        root.Detach();
    }
    Widget::Collect();
}

}  // namespace gui_frame_allocation_test
