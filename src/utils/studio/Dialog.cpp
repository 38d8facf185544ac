/*
 * Builds a message label and up to MaxButtons skin buttons, lays them out in Arrange, and turns a
 * left click on a button into a single Answer. Arrange reads the label's measured text size, so it
 * is meant to run once the label can measure. The `answered` flag makes only the first Answer
 * reach the listener and close the dialog.
 */
#include "utils/studio/Dialog.h"

#include "core/Exception.h"
#include "input/Events.h"
#include "utils/gui/Button.h"
#include "utils/gui/Label.h"
#include "utils/gui/Skin.h"

#include <algorithm>

namespace Nimbrel::Utils::Studio {

namespace dialog_detail {

constexpr int ButtonWidth = 90;
constexpr int ButtonHeight = 22;
constexpr int Margin = 10;

}  // namespace dialog_detail

Dialog::Dialog(GUI::Skin* skin, Listener* listener, const String& title, const String& message, const char* const* labels,
               int count)
    : GUI::Applet(skin), listener(listener), buttonCount(count)
{
    if (count < 1 || count > MaxButtons)
        throw Exception("Studio::Dialog: A dialog has one to three buttons");
    SetTitle(title);
    label = new GUI::Label(GetPainter());
    AddChild(label);
    label->SetText(message);
    label->SetPosition(dialog_detail::Margin, dialog_detail::Margin);
    for (int i = 0; i < count; ++i) {
        buttons[i] = skin->CreateButton();
        AddChild(buttons[i]);
        buttons[i]->SetText(labels[i]);
        buttons[i]->SetSize(dialog_detail::ButtonWidth, dialog_detail::ButtonHeight);
    }
}

void Dialog::Arrange()
{
    using namespace dialog_detail;
    const GUI::Point text = label->GetTextSize();
    label->SetSize(text);
    // For example, three buttons give 3 * 90 + 2 * 10 = 290 pixels for the row.
    const int buttonsWidth = buttonCount * ButtonWidth + (buttonCount - 1) * Margin;
    // The dialog is as wide as the wider of the text and the button row, plus one margin on each
    // side.
    const int width = std::max(text.x, buttonsWidth) + 2 * Margin;
    SetSize(width, TitleHeight + text.y + ButtonHeight + 4 * Margin);
    // The buttons sit one margin above the bottom of the client area.
    const int top = GetClient()->GetSize().y - ButtonHeight - Margin;
    for (int i = 0; i < buttonCount; ++i)
        buttons[i]->SetPosition(width - Margin - buttonsWidth + i * (ButtonWidth + Margin), top);
}

Dialog::~Dialog() = default;

void Dialog::Answer(int choice)
{
    if (answered)
        return;
    answered = true;
    // The listener hears first: closing makes the parent forget the dialog.
    AddRef();
    // The dialog holds a reference to itself until the call returns, so it still exists while the
    // listener runs and after Close.
    Managed<Widget> keep(this);
    if (listener)
        listener->OnDialogAnswer(this, choice);
    Close();
}

void Dialog::OnClick(Widget* sender, const Input::MouseEvent& event)
{
    GUI::Applet::OnClick(sender, event);
    // The base applet sees every click; only the left button picks an answer.
    if (!(event.buttons & Input::MouseButtonLeft))
        return;
    for (int i = 0; i < buttonCount; ++i)
        if (sender->IsWithin(buttons[i])) {
            Answer(i);
            return;
        }
}

}  // namespace Nimbrel::Utils::Studio
